// The main window's widgets and layout, built in named steps: theme, then the five areas
// from top to bottom, then the commands behind the buttons.
#include "gui/app.h"

#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>

namespace ostrevane::gui {
namespace {

constexpr int FIRST_PICK_SCREEN_W = 1100;
constexpr int FIRST_PICK_SCREEN_H = 850;

QFont body_font() {
    const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return QFont(font_family(QFontDatabase::families(), sans), BODY_POINTS);
}

QLineEdit* read_only_field(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    // Read-only fields sit on the window's colour so they do not invite typing.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window).lighter(104));
    field->setPalette(palette);
    return field;
}

// Resizes of the footer reset the wrap width of its two texts.
class FooterWatcher : public QObject {
public:
    FooterWatcher(QWidget* footer, WrapLabel* first, WrapLabel* second)
        : QObject(footer), first_(first), second_(second) {
        footer->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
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

}  // namespace

void App::_build_window() {
    _build_theme();
    root->setWindowTitle(window_title());
    const QScreen* screen = root->screen();
    root->resize(initial_size(screen ? screen->size() : QSize(FIRST_PICK_SCREEN_W, FIRST_PICK_SCREEN_H)));
    root->setMinimumSize(MINIMUM_SIZE);

    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(root);
    outer->addWidget(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN);
    column->setSpacing(0);
    column->addWidget(_build_header(content));
    column->addWidget(_build_files(content));
    column->addWidget(_build_toolbar(content));
    column->addWidget(_build_tree(content), 1);
    column->addWidget(_build_footer(content));

    _connect_commands();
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
    offset_entry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    offset_row->addWidget(offset_label);
    offset_row->addSpacing(4);
    offset_row->addWidget(offset_entry);
    grid->addWidget(offset_box, 1, 0, 1, 2, Qt::AlignLeft);

    preview_button = make_button(QStringLiteral("3  Preview mapping"), area, BUTTON_PADDING);
    grid->addWidget(padded(preview_button, QMargins(0, 6, 0, 0)), 1, 2, 1, 2, Qt::AlignRight);

    offset.bind(offset_entry);
    return area;
}

QWidget* App::_build_tree(QWidget* parent) {
    auto* tree = new BookmarkTree(parent);
    QFont heading = tree->header()->font();
    heading.setBold(true);
    tree->header()->setFont(heading);
    table = tree;
    return tree;
}

QWidget* App::_build_footer(QWidget* parent) {
    footer = new QWidget(parent);
    auto* stack = new QVBoxLayout(footer);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* mapping_text = new WrapLabel(mapping.get(), WRAP_WIDTH, footer);
    mapping_label = mapping_text;
    check = new QCheckBox(QStringLiteral("I checked physical pages. Replace all target bookmarks in a NEW file."), footer);
    auto* note_text = new WrapLabel(
        QStringLiteral("Fit page only; no automatic page matching. Use authorized, supported PDFs. See GUIDE.md."),
        WRAP_WIDTH, footer);
    note_label = note_text;

    auto* actions = new QWidget(footer);
    auto* action_row = new QHBoxLayout(actions);
    action_row->setContentsMargins(0, 7, 0, 0);
    action_row->setSpacing(0);
    cancel_button = make_button(QStringLiteral("Cancel operation"), actions, BUTTON_PADDING);
    save_button = make_button(QStringLiteral("4  Save new PDF"), actions, BUTTON_PADDING);
    action_row->addStretch(1);
    action_row->addSpacing(6);
    action_row->addWidget(cancel_button);
    action_row->addSpacing(6);
    action_row->addWidget(save_button);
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
}

}  // namespace ostrevane::gui
