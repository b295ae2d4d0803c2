// The main window's widgets and layout, built in named steps: theme, then the five areas
// from top to bottom, then the commands behind the buttons and the tree's editing commands.
#include "gui/app.h"

#include "gui/bookmark_tree.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/page_panel.h"
#include "gui/widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QAction>
#include <QPalette>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyleFactory>
#include <QTimer>


namespace ostrevane::gui {
namespace {

// Stands in for the available area when the window has no screen, so that the initial and minimum
// sizes can still be worked out.
constexpr int FIRST_PICK_SCREEN_W = 1100;
constexpr int FIRST_PICK_SCREEN_H = 850;
// Once the user has moved the splitter's handle, the tree keeps most of what the window gains
// or loses.
constexpr int TREE_SHARE = 3;
constexpr int PANEL_SHARE = 2;
// A resize of the panel asks for new renders only once it has settled.
constexpr int RESIZE_SETTLE_MS = 150;

// What each command's tooltip says besides its key.
constexpr const char* OPEN_SOURCE_TIP = "Open the PDF whose bookmarks you want";
constexpr const char* OPEN_TARGET_TIP = "Choose the PDF that gets the bookmarks";
constexpr const char* EXPORT_TIP = "Export the rows as a new CSV file";
constexpr const char* IMPORT_TIP = "Import an edited CSV file";
constexpr const char* PREVIEW_TIP = "Preview the mapping";
constexpr const char* SAVE_TIP = "Save the new PDF";
constexpr const char* CANCEL_TIP = "Cancel the running operation";
// Replaces the key's own name in the preview tooltip, because Enter in either field runs the
// preview too (see _connect_commands).
constexpr const char* PREVIEW_KEYS = "F5, or Enter in the offset or target field";
// Each command's name in the menu bar.
constexpr const char* OPEN_SOURCE_TEXT = "&Open source PDF\u2026";
// The letter after an ampersand is the access key in the menu. Here these are O, T, E, I, P, S and
// C, all different, so a command added to the same menu needs a letter of its own.
constexpr const char* OPEN_TARGET_TEXT = "Choose &target PDF\u2026";
constexpr const char* EXPORT_TEXT = "&Export CSV\u2026";
constexpr const char* IMPORT_TEXT = "&Import edited CSV\u2026";
constexpr const char* PREVIEW_TEXT = "&Preview mapping";
constexpr const char* SAVE_TEXT = "&Save new PDF\u2026";
constexpr const char* CANCEL_TEXT = "&Cancel operation";

QFont body_font() { return QFont(window_font_family(), BODY_POINTS); }

QLineEdit* read_only_field(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    // Its text can still be selected with the mouse, but Tab passes it by: nothing to type.
    field->setFocusPolicy(Qt::ClickFocus);
    // Read-only fields sit on the window's colour so they do not invite typing.
    QPalette palette = field->palette();
    // Derived from the palette the field has at this moment, so _build_theme must have coloured
    // the window first. The factor 104 makes the shade 4 percent brighter than the window.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window).lighter(104));
    field->setPalette(palette);
    return field;
}

// A window shortcut that is live exactly while its button is enabled, so a key never runs a
// command its button would not (and Escape stays free for editors while nothing runs).
class FollowsButton : public QObject {
public:
    // The button is the parent, so the filter lives as long as what it watches. The first state is
    // copied by hand, since no EnabledChange event arrives for a state the button already has.
    FollowsButton(QPushButton* button, QAction* action) : QObject(button), action_(action) {
        button->installEventFilter(this);
        action_->setEnabled(button->isEnabled());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event does not carry the new state, so it is read back from the button. A button
        // also gets this event when a parent is disabled or enabled, and the action then follows
        // too.
        if (event->type() == QEvent::EnabledChange) action_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

private:
    // Not owned here: _command_action makes the window its parent.
    QAction* action_;
};

// Resizes of the footer reset the wrap width of its two texts.
class FooterWatcher : public QObject {
public:
    FooterWatcher(QWidget* footer, WrapLabel* first, WrapLabel* second)
        : QObject(footer), first_(first), second_(second) {
        footer->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // Rewrapping can change the labels' height and so resize the footer again. That second
            // event brings the same width, set_wrap_width returns early, and the exchange ends
            // there.
            const int width = wrap_width(static_cast<QWidget*>(watched)->width());
            first_->set_wrap_width(width);
            second_->set_wrap_width(width);
        }
        return false;
    }

private:
    WrapLabel* first_;
    WrapLabel* second_;
};

// Shares the splitter between the tree and the page panel at every size of the window (see
// tree_share), until the user moves the handle: from then on the split is the user's.
class TreeShareKeeper : public QObject {
public:
    // Watches two widgets: a resized splitter has new room to share, and a panel that appears
    // needs its part again. The splitter owns the keeper.
    TreeShareKeeper(QSplitter* splitter, BookmarkTree* tree, QWidget* panel)
        : QObject(splitter), splitter_(splitter), tree_(tree), panel_(panel) {
        splitter->installEventFilter(this);
        panel->installEventFilter(this);
        // setSizes does not emit splitterMoved, so the keeper's own changes leave the flag alone.
        // Nothing clears it again: one drag ends the automatic split for as long as the keeper
        // lives.
        connect(splitter, &QSplitter::splitterMoved, this, [this] { moved_ = true; });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool resized = watched == splitter_ && event->type() == QEvent::Resize;
        const bool shown = watched == panel_ && event->type() == QEvent::Show;
        // isVisibleTo asks whether the panel would show if the splitter did, so the split is also
        // set before the window is on screen. While the panel is hidden, there is nothing to
        // share.
        if ((resized || shown) && !moved_ && panel_->isVisibleTo(splitter_)) {
            // The handle takes room too, so it comes off first. With a splitter 1000 wide and a
            // handle of 6, 994 pixels are shared; if tree_share answers 600, the panel gets 394.
            const int width = splitter_->width() - splitter_->handleWidth();
            const int tree = tree_share(width, tree_->whole_width(), panel_->minimumSizeHint().width());
            splitter_->setSizes({tree, width - tree});
        }
        return false;
    }

private:
    QSplitter* splitter_;
    BookmarkTree* tree_;
    QWidget* panel_;
    bool moved_ = false;
};

}  // namespace

// The order matters. The theme comes first, since child widgets inherit its font and palette and
// read_only_field derives a colour from it. The areas come next, because _connect_commands and
// _build_shortcuts use the buttons and fields these steps create.
void App::_build_window() {
    _build_theme();
    root->setWindowTitle(window_title());
    // The screen's available area, in the window's own (scaled) pixels: at any scale factor
    // the window fits, and where even the minimum layout does not, the content scrolls.
    const QScreen* screen = root->screen();
    const QSize available =
        screen ? screen->availableGeometry().size() : QSize(FIRST_PICK_SCREEN_W, FIRST_PICK_SCREEN_H);
    root->resize(initial_size(available));
    root->setMinimumSize(minimum_size(available));

    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(root);
    scroller->setFrameShape(QFrame::NoFrame);
    // Stretches the content to the viewport; scroll bars appear only once the viewport is smaller
    // than the content's minimum size.
    scroller->setWidgetResizable(true);
    outer->addWidget(scroller);
    auto* content = new QWidget(scroller);
    scroller->setWidget(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN);
    column->setSpacing(0);
    column->addWidget(_build_header(content));
    column->addWidget(_build_files(content));
    column->addWidget(_build_toolbar(content));
    // The one area with a stretch factor: it takes the height the others do not ask for.
    column->addWidget(_build_tree(content), 1);
    column->addWidget(_build_find(content));
    column->addWidget(_build_check_bar(content));
    column->addWidget(_build_footer(content));

    _connect_commands();
    _build_shortcuts();
    _build_edit_actions();
    _build_check_commands();
    // Set on the outer layout and not on the content, so the menu bar stays in place when the
    // content scrolls.
    outer->setMenuBar(_build_menu_bar());
}

void App::_build_theme() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    root->setFont(body_font());
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(BACKGROUND));
    palette.setColor(QPalette::WindowText, QColor(FOREGROUND));
    root->setPalette(palette);
    root->setAutoFillBackground(true);
}

QWidget* App::_build_header(QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    title_label = new QLabel(QStringLiteral("Edit bookmarks. Check pages. Save a copy."), area);
    QFont title_font = title_label->font();
    title_font.setPointSize(TITLE_POINTS);
    title_font.setBold(true);
    title_label->setFont(title_font);
    caption_label = new QLabel(QStringLiteral("PERSONAL EDITION | Offline processing. No subscription."), area);

    stack->addWidget(title_label, 0, Qt::AlignLeft);
    stack->addSpacing(4);
    stack->addWidget(caption_label, 0, Qt::AlignLeft);
    stack->addSpacing(6);
    return area;
}

QWidget* App::_build_files(QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Column 1 takes the spare width, so the fields grow with the window while the buttons keep
    // their size.
    grid->setColumnStretch(1, 1);
    const QMargins beside_field(10, 0, 10, 0);
    const QMargins around_button(0, 4, 0, 4);

    open_source_button = make_button(QStringLiteral("1  Open source PDF"), area, BUTTON_PADDING);
    source_field = read_only_field(area);
    grid->addWidget(padded(open_source_button, around_button), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(padded(source_field, beside_field), 0, 1, Qt::AlignVCenter);

    open_target_button = make_button(QStringLiteral("2  Choose target PDF"), area, BUTTON_PADDING);
    target_entry = new CharsWideEdit(68, area);
    grid->addWidget(padded(open_target_button, around_button), 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(padded(target_entry, beside_field), 1, 1, Qt::AlignVCenter);

    auto* rows_label = new QLabel(QStringLiteral("Applied rows:"), area);
    rows_origin_field = read_only_field(area);
    grid->addWidget(rows_label, 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(padded(rows_origin_field, beside_field), 2, 1, Qt::AlignVCenter);

    // Each call also puts the variable's current text in its field at once. Only the target can be
    // typed, so only it is bound both ways; the other two merely follow their variables.
    source_label.show_in(source_field);
    target.bind(target_entry);
    rows_origin.show_in(rows_origin_field);
    return area;
}

QWidget* App::_build_toolbar(QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 8, 0, 8);
    grid->setSpacing(0);
    // Column 3 takes the spare width. The pages and preview buttons span columns 2 and 3 and are
    // right-aligned, so they stay at the right edge however wide the window gets.
    grid->setColumnStretch(3, 1);

    export_button = make_button(QStringLiteral("Export CSV"), area, BUTTON_PADDING);
    import_button = make_button(QStringLiteral("Import edited CSV"), area, BUTTON_PADDING);
    grid->addWidget(export_button, 0, 0, Qt::AlignLeft);
    grid->addWidget(padded(import_button, QMargins(5, 0, 5, 0)), 0, 1, Qt::AlignLeft);

    auto* offset_box = new QWidget(area);
    auto* offset_row = new QHBoxLayout(offset_box);
    offset_row->setContentsMargins(0, 6, 0, 0);
    offset_row->setSpacing(0);
    auto* offset_label = new QLabel(QStringLiteral("Page offset:"), offset_box);
    offset_entry = new CharsWideEdit(6, offset_box);
    // Line edits expand sideways by default; fixed, this one stays at its size hint, made for six
    // average characters.
    offset_entry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    offset_row->addWidget(offset_label);
    offset_row->addSpacing(4);
    offset_row->addWidget(offset_entry);
    grid->addWidget(offset_box, 1, 0, 1, 2, Qt::AlignLeft);

    pages_button = make_button(QString::fromUtf8(HIDE_PAGES), area, BUTTON_PADDING);
    pages_button->setCheckable(true);
    // Checked goes with the HIDE_PAGES text: the pages start out shown. The toggled handler is
    // connected later, in _connect_commands, so this call does not run it.
    pages_button->setChecked(true);
    grid->addWidget(pages_button, 0, 2, 1, 2, Qt::AlignRight);

    preview_button = make_button(QStringLiteral("3  Preview mapping"), area, BUTTON_PADDING);
    grid->addWidget(padded(preview_button, QMargins(0, 6, 0, 0)), 1, 2, 1, 2, Qt::AlignRight);

    offset.bind(offset_entry);
    return area;
}

QWidget* App::_build_tree(QWidget* parent) {
    tree_and_pages = new QSplitter(Qt::Horizontal, parent);
    tree_and_pages->setChildrenCollapsible(false);
    auto* tree = new BookmarkTree(&rows, tree_and_pages);
    QFont heading = tree->header()->font();
    heading.setBold(true);
    tree->header()->setFont(heading);
    table = tree;
    page_panel = new PagePanel(tree_and_pages);
    tree_and_pages->addWidget(tree);
    tree_and_pages->addWidget(page_panel);
    tree_and_pages->setStretchFactor(0, TREE_SHARE);
    tree_and_pages->setStretchFactor(1, PANEL_SHARE);
    new TreeShareKeeper(tree_and_pages, tree, page_panel);

    pages_after_resize_ = new QTimer(this);
    pages_after_resize_->setSingleShot(true);
    pages_after_resize_->setInterval(RESIZE_SETTLE_MS);
    connect(pages_after_resize_, &QTimer::timeout, this, [this] { show_pages(); });
    for (PageView* view : {page_panel->source_view, page_panel->target_view}) {
        // Calling start() on a running timer begins the wait anew. Resizes at 0, 50 and 100 ms
        // therefore lead to one show_pages call at 250 ms, not three.
        view->on_resized = [this] { pages_after_resize_->start(); };
    }
    page_panel->source_view->on_clicked = [this] { open_large_page(Lane::source); };
    page_panel->target_view->on_clicked = [this] { open_large_page(Lane::target); };
    return tree_and_pages;
}

QWidget* App::_build_footer(QWidget* parent) {
    footer = new QWidget(parent);
    auto* stack = new QVBoxLayout(footer);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // WRAP_WIDTH counts only until the footer's first resize; from then on FooterWatcher derives
    // the width from the footer.
    auto* mapping_text = new WrapLabel(mapping.get(), WRAP_WIDTH, footer);
    mapping_label = mapping_text;
    check = new QCheckBox(QStringLiteral("I checked physical pages. Replace all target bookmarks in a NEW file."), footer);
    auto* note_text = new WrapLabel(
        QStringLiteral("Fit page only; no automatic page changes. Use authorized, supported PDFs. See GUIDE.md."),
        WRAP_WIDTH, footer);
    note_label = note_text;

    auto* actions = new QWidget(footer);
    auto* action_row = new QHBoxLayout(actions);
    action_row->setContentsMargins(0, 7, 0, 0);
    action_row->setSpacing(0);
    cancel_button = make_button(QStringLiteral("Cancel operation"), actions, BUTTON_PADDING);
    save_button = make_button(QStringLiteral("4  Save new PDF"), actions, BUTTON_PADDING);
    busy_bar = new QProgressBar(actions);
    busy_bar->setRange(0, 0);  // no known end: it only says that something runs
    busy_bar->setTextVisible(false);
    busy_bar->setMaximumWidth(160);
    busy_bar->hide();
    action_row->addWidget(busy_bar);
    // The stretch pushes the two buttons to the right edge, so showing or hiding the bar does not
    // move them while there is room to spare.
    action_row->addStretch(1);
    action_row->addSpacing(6);
    action_row->addWidget(cancel_button);
    action_row->addSpacing(6);
    action_row->addWidget(save_button);
    // Both commands are marked to follow their button, so this also turns off Ctrl+S and Escape at
    // the start: FollowsButton copies the state it finds when _build_shortcuts runs.
    save_button->setEnabled(false);
    cancel_button->setEnabled(false);

    status_field = read_only_field(footer);

    stack->addSpacing(6);
    stack->addWidget(mapping_label, 0, Qt::AlignLeft);
    stack->addSpacing(6 + 3);
    stack->addWidget(check, 0, Qt::AlignLeft);
    stack->addSpacing(3 + 4);
    stack->addWidget(note_label, 0, Qt::AlignLeft);
    stack->addSpacing(4);
    stack->addWidget(actions);
    stack->addSpacing(6);
    stack->addWidget(status_field);

    new FooterWatcher(footer, mapping_text, note_text);
    mapping.show_in(mapping_label);
    confirm.bind(check);
    status.show_in(status_field);
    return footer;
}

void App::_connect_commands() {
    connect(open_source_button, &QPushButton::clicked, this, [this] { open_source(); });
    connect(open_target_button, &QPushButton::clicked, this, [this] { open_target(); });
    connect(export_button, &QPushButton::clicked, this, [this] { export_rows(); });
    connect(import_button, &QPushButton::clicked, this, [this] { import_rows(); });
    connect(preview_button, &QPushButton::clicked, this, [this] { preview(); });
    connect(save_button, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel(); });
    connect(pages_button, &QPushButton::toggled, this, [this](bool shown) {
        // Making the panel visible sends it a Show event, at which TreeShareKeeper divides the
        // splitter again unless the user has moved the handle.
        page_panel->setVisible(shown);
        pages_button->setText(QString::fromUtf8(shown ? HIDE_PAGES : SHOW_PAGES));
        show_pages();
    });
    connect(table, &BookmarkTree::current_row_changed, this, [this] { show_pages(); });
    connect(offset_entry, &QLineEdit::returnPressed, this, [this] { preview(); });
    connect(target_entry, &QLineEdit::returnPressed, this, [this] { preview(); });
    // Files dropped on the fields go to the window's own drop handling, not into their text.
    target_entry->setAcceptDrops(false);
    offset_entry->setAcceptDrops(false);
    root->on_drop([this](const QStringList& paths, QWidget* under) { drop_files(paths, under); });
}

QAction* App::_command_action(const CommandKey& key) {
    auto* action = new QAction(QString::fromUtf8(key.text), root);
    action->setShortcut(key.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action is added to a widget; having the window as parent is
    // not enough.
    root->addAction(action);
    // The member pointer is copied into the handler, because `key` refers to a local table of
    // _build_shortcuts that is gone by the time the action fires.
    connect(action, &QAction::triggered, this, [this, command = key.command] { (this->*command)(); });
    if (key.follows_button) new FollowsButton(key.button, action);
    // A text given in the table wins over the platform's name for the key. Preview then reads
    // "Preview the mapping (F5, or Enter in the offset or target field)", while export falls back
    // to its key sequence, such as Ctrl+E.
    const QString named = key.keys_text ? QString::fromUtf8(key.keys_text) : key.keys.toString(QKeySequence::NativeText);
    key.button->setToolTip(QString::fromUtf8(key.tip) + " (" + named + ")");
    return action;
}

void App::_build_shortcuts() {
    struct Key {
        QAction** action;
        CommandKey command;
    };
    ButtonActions& b = button_actions_;
    // Each row pairs the place in button_actions_ that receives the action with what
    // _command_action needs to make it. The rows copy button pointers, so the areas must be built
    // before this runs. Only save and cancel set the last value, which ties the action to the
    // button's enabled state.
    const Key keys[] = {
        {&b.open_source,
         {open_source_button, OPEN_SOURCE_TEXT, QKeySequence(Qt::CTRL | Qt::Key_O), OPEN_SOURCE_TIP, nullptr, &App::open_source, false}},
        {&b.open_target,
         {open_target_button, OPEN_TARGET_TEXT, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), OPEN_TARGET_TIP, nullptr, &App::open_target, false}},
        {&b.export_csv,
         {export_button, EXPORT_TEXT, QKeySequence(Qt::CTRL | Qt::Key_E), EXPORT_TIP, nullptr, &App::export_rows, false}},
        {&b.import_csv,
         {import_button, IMPORT_TEXT, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), IMPORT_TIP, nullptr, &App::import_rows, false}},
        {&b.preview,
         {preview_button, PREVIEW_TEXT, QKeySequence(Qt::Key_F5), PREVIEW_TIP, PREVIEW_KEYS, &App::preview, false}},
        {&b.save,
         {save_button, SAVE_TEXT, QKeySequence(Qt::CTRL | Qt::Key_S), SAVE_TIP, nullptr, &App::save, true}},
        {&b.cancel,
         {cancel_button, CANCEL_TEXT, QKeySequence(Qt::Key_Escape), CANCEL_TIP, "Escape", &App::_cancel_command, true}},
    };
    for (const Key& key : keys) *key.action = _command_action(key.command);
}

}  // namespace ostrevane::gui
