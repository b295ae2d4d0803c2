// The main window: identity, geometry, texts, control states, the tree and the wrap rule.
#include "gui/fakes.h"
#include "core/records_json.h"
#include "gui/look.h"
#include "gui/page_panel.h"
#include "gui/widgets.h"
#include "version/version.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace ostrevane::testing {
namespace {

using gui::App;

// Builds the window in an AppHarness, drives it through its App members and reads the live widgets
// back, while the layout helpers such as tree_share and wrap_width are also checked directly by
// number. The geometry tests first call show_at, because positions mean little until the window is
// shown and laid out, and then use on_window to bring widgets from different parents into one
// coordinate system. The hierarchy and footer tests pass the rows made here to display, which
// fills the tree. The behaviour tests start from the state that previewed sets up and check which
// writes undo it.
core::BookmarkRow row(int depth, const std::string& title, int page, bool bold = false, bool italic = false) {
    return {depth, title, page, "#1F4E79", bold, italic};
}

// The window laid out at a size as a person would see it.
void show_at(App& app, int width, int height) {
    // The events are processed last, so that the layout has settled before a caller measures. The
    // size is a request: Qt raises it to the window's minimum size, so callers that need an exact
    // size must ask for one at or above it.
    app.root->show();
    app.root->resize(width, height);
    QApplication::processEvents();
}

// Both corners are inclusive, as always with QRect: right() is left() + width() - 1. A widget that
// ends at a 14 pixel margin in an 860 pixel window therefore has right() == 845, which is where
// the "- 1" in the expectations comes from.
QRect on_window(QWidget* widget, QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

TEST(WindowLook, TitleCarriesVersionAndBuild) {
    AppHarness h;
    // The literal has to be changed with each new version or build id. The two checks after it tie
    // the title to the constants, so a title with a stale hard-coded number fails as well.
    EXPECT_EQ(h.app->root->windowTitle(), "Ostrevane 1.0.1 - Personal edition [20260912-repair1]");
    EXPECT_TRUE(h.app->root->windowTitle().contains(VERSION));
    EXPECT_TRUE(h.app->root->windowTitle().contains(BUILD_ID));
}

TEST(WindowLook, InitialSizeFollowsTheScreen) {
    struct Case {
        QSize screen;
        QSize window;
    };
    // The window takes the screen less 40 in width and 100 in height, up to 1060 x 750. 1024 x 768
    // gives 984 x 668. 1100 x 850 is the smallest screen that reaches both limits, and one pixel
    // less each way gives 1059 x 749.
    for (const auto& c : {Case{{1024, 768}, {984, 668}}, Case{{1920, 1080}, {1060, 750}},
                          Case{{1100, 850}, {1060, 750}}, Case{{1099, 849}, {1059, 749}}}) {
        SCOPED_TRACE(QString("%1x%2").arg(c.screen.width()).arg(c.screen.height()).toStdString());
        EXPECT_EQ(gui::initial_size(c.screen), c.window);
        EXPECT_EQ(gui::minimum_size(c.screen), QSize(760, 520));
    }
    // 1600 x 1000 at scale factor 2 less a task bar: the minimum shrinks to what is there,
    // with room for the title bar.
    EXPECT_EQ(gui::minimum_size({800, 470}), QSize(760, 430));
    // The height is the screen's less 40, so 400 gives 360, as 470 gave 430 above. The width keeps
    // no such margin: 700 is taken whole because it is below 760.
    EXPECT_EQ(gui::minimum_size({700, 400}), QSize(700, 360));
    AppHarness h;
    // The expected size is computed from the available area of the screen the test runs on, so the
    // check does not depend on one particular display.
    EXPECT_EQ(h.app->root->size(), gui::initial_size(h.app->root->screen()->availableGeometry().size()));
}

// On the smallest screen a scale factor leaves, every control can be reached: what does not fit
// scrolls, nothing is cut off or squeezed to nothing.
TEST(WindowLook, EveryControlFitsOrScrollsOnASmallScreen) {
    AppHarness h;
    App& app = *h.app;
    // The minimum has to be lowered before the resize. With the usual 520 the requested height of
    // 470 would be raised, and the small screen would not be tested at all.
    app.root->setMinimumSize(gui::minimum_size({800, 470}));
    show_at(app, 760, 470);
    EXPECT_EQ(app.root->size(), QSize(760, 470));
    const std::pair<const char*, QWidget*> controls[] = {
        {"open source", app.open_source_button}, {"open target", app.open_target_button},
        {"target", app.target_entry}, {"export", app.export_button}, {"import", app.import_button},
        {"offset", app.offset_entry}, {"preview", app.preview_button}, {"pages", app.pages_button},
        {"tree", app.table}, {"confirm", app.check}, {"cancel", app.cancel_button}, {"save", app.save_button},
        {"status", app.status_field}};
    // Two levels above the title is the content that scrolls. Controls are measured against it and
    // not against the window, because one that lies below the visible part can still be reached by
    // scrolling.
    QWidget* content = app.title_label->parentWidget()->parentWidget();
    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(control->isVisible());
        // isVisible() stays true for a widget that is scrolled out of view or squeezed flat, so
        // the height needs its own check.
        EXPECT_GT(control->height(), 8);
        const QRect place(control->mapTo(content, QPoint(0, 0)), control->size());
        EXPECT_TRUE(content->rect().contains(place)) << place.top() << " in " << content->height();
    }
}

TEST(WindowLook, CannotBeMadeSmallerThanTheMinimum) {
    AppHarness h;
    // This holds where the test's screen leaves room for the full minimum. On a lower screen
    // minimum_size returns a smaller height.
    EXPECT_EQ(h.app->root->minimumSize(), QSize(760, 520));
    // Both requested sides are below the minimum, so both must be raised, to 760 and to 520.
    show_at(*h.app, 500, 400);
    EXPECT_EQ(h.app->root->size(), QSize(760, 520));
}

TEST(WindowLook, ColoursFontsAndStyle) {
    AppHarness h;
    App& app = *h.app;
    // The name is lowered first because only the style matters here, not how it spells its name.
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(app.root->palette().color(QPalette::Window), QColor("#edf1f6"));
    EXPECT_EQ(app.caption_label->palette().color(QPalette::WindowText), QColor("#15243b"));
    EXPECT_EQ(app.caption_label->font().pointSize(), 10);
    EXPECT_EQ(app.open_source_button->font().pointSize(), 10);
    EXPECT_EQ(app.title_label->font().pointSize(), 19);
    EXPECT_TRUE(app.title_label->font().bold());
    EXPECT_FALSE(app.caption_label->font().bold());
    EXPECT_TRUE(app.table->header()->font().bold());
    EXPECT_EQ(app.table->header()->font().pointSize(), 10);

    // "Segoe UI" is chosen although it is not first in the list, so the order of the installed
    // families does not matter. Without it the second argument is used, as the next check shows.
    EXPECT_EQ(gui::font_family({"Arial", "Segoe UI"}, "DejaVu Sans"), "Segoe UI");
    EXPECT_EQ(gui::font_family({"Arial", "DejaVu Sans"}, "DejaVu Sans"), "DejaVu Sans");
    // This compares the family that was asked for. Qt may still draw with another one, which is
    // why the next check goes through QFontInfo, the font actually in use.
    EXPECT_EQ(app.caption_label->font().family(), gui::window_font_family());
    // The texts are drawn in a font the toolkit really has, not in its fallback box font, which
    // is all that is left where the system offers no font at all (as Wine does).
    EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(app.caption_label->font()).family()))
        << QFontInfo(app.caption_label->font()).family().toStdString();
}

TEST(WindowLook, ShippedFontsAreRegisteredAndNamedByTheirFamily) {
    // A registered font file must outlive every window that may draw with it: where the system
    // loads it from the file (Windows), text drawn after its removal falls back to a box font.
    static const TempDir with_font;
    // A file that cannot be loaded as a font must be passed over, not end the search. Its name
    // sorts before the real font's, so a search in name order meets it first.
    with_font.write("b-not-a-font.ttf", "not a font");
    std::filesystem::copy_file(OSTREVANE_TEST_FONT, (with_font / "c-sans.ttf"));
    // The answer is the family name stored inside the font, not the file name "c-sans".
    EXPECT_EQ(gui::shipped_family(QString::fromStdString(with_font.path().string())), "DejaVu Sans");
    EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));

    // This folder needs no static lifetime, because no font is registered from it.
    TempDir without;
    without.write("a-not-a-font.ttf", "not a font");
    EXPECT_EQ(gui::shipped_family(QString::fromStdString(without.path().string())), "");
    // A folder that does not exist gives the same empty answer as one without a usable font, so a
    // caller has one case to handle.
    EXPECT_EQ(gui::shipped_family(QString::fromStdString((without / "missing").string())), "");
}

TEST(WindowLook, TextsAreExact) {
    AppHarness h;
    App& app = *h.app;
    EXPECT_EQ(app.title_label->text(), "Edit bookmarks. Check pages. Save a copy.");
    EXPECT_EQ(app.caption_label->text(), "PERSONAL EDITION | Offline processing. No subscription.");
    EXPECT_EQ(app.open_source_button->text(), "1  Open source PDF");
    EXPECT_EQ(app.open_target_button->text(), "2  Choose target PDF");
    EXPECT_EQ(app.export_button->text(), "Export CSV");
    EXPECT_EQ(app.import_button->text(), "Import edited CSV");
    EXPECT_EQ(app.preview_button->text(), "3  Preview mapping");
    EXPECT_EQ(app.save_button->text(), "4  Save new PDF");
    EXPECT_EQ(app.cancel_button->text(), "Cancel operation");
    EXPECT_EQ(app.check->text(), "I checked physical pages. Replace all target bookmarks in a NEW file.");
    EXPECT_EQ(app.note_label->text(),
              "Fit page only; no automatic page changes. Use authorized, supported PDFs. See GUIDE.md.");
    // From here on the fields show values that the window also holds as state.
    // InitialStateAndControls checks the same wording on the state side, so a change of text has
    // to be made in both tests.
    EXPECT_EQ(app.source_field->text(), "No bookmark source loaded");
    EXPECT_EQ(app.rows_origin_field->text(), "No rows loaded");
    EXPECT_EQ(app.target_entry->text(), "");
    EXPECT_EQ(app.offset_entry->text(), "0");
    EXPECT_EQ(app.mapping_label->text(),
              "Load a PDF or CSV to begin. Pages are counted from 1, including cover pages.");
    EXPECT_EQ(app.status_field->text(), "Ready. No files leave this computer.");
    // These two captions are looked up by their text among all labels below the root. The flag
    // stays true after the first match, whatever labels follow, and has to be cleared before the
    // second search.
    bool found = false;
    for (auto* label : app.root->findChildren<QLabel*>()) found = found || label->text() == "Applied rows:";
    EXPECT_TRUE(found);
    found = false;
    for (auto* label : app.root->findChildren<QLabel*>()) found = found || label->text() == "Page offset:";
    EXPECT_TRUE(found);
}

TEST(WindowLook, InitialStateAndControls) {
    AppHarness h;
    App& app = *h.app;
    // Nothing is loaded, planned or running yet. Each optional or pointer is empty, and later code
    // tells the states apart by that.
    EXPECT_TRUE(app.rows.list().empty());
    EXPECT_FALSE(app.plan);
    EXPECT_FALSE(app.source_path);
    EXPECT_FALSE(app.job);
    EXPECT_FALSE(app.staging);
    EXPECT_TRUE(app.residual_stages.empty());
    EXPECT_FALSE(app.last_publication);
    EXPECT_FALSE(app._poll_after);
    EXPECT_EQ(app.rows_origin.get(), "No rows loaded");
    EXPECT_EQ(app.source_label.get(), "No bookmark source loaded");
    EXPECT_EQ(app.target.get(), "");
    EXPECT_EQ(app.offset.get(), "0");
    EXPECT_EQ(app.mapping.get(), "Load a PDF or CSV to begin. Pages are counted from 1, including cover pages.");
    EXPECT_FALSE(app.confirm.get());
    EXPECT_EQ(app.status.get(), "Ready. No files leave this computer.");
    EXPECT_EQ(app.table->model()->rowCount(), 0);

    EXPECT_TRUE(app.target_entry->isEnabled());
    EXPECT_FALSE(app.target_entry->isReadOnly());
    EXPECT_TRUE(app.offset_entry->isEnabled());
    EXPECT_FALSE(app.offset_entry->isReadOnly());
    // These three fields only report, so typing into them must not be possible, unlike the target
    // and the offset above.
    EXPECT_TRUE(app.source_field->isReadOnly());
    EXPECT_TRUE(app.rows_origin_field->isReadOnly());
    EXPECT_TRUE(app.status_field->isReadOnly());
    // Save stays off until there is a plan, and Cancel has nothing to stop while no job runs.
    EXPECT_FALSE(app.save_button->isEnabled());
    EXPECT_FALSE(app.cancel_button->isEnabled());
    for (QWidget* other : std::initializer_list<QWidget*>{app.open_source_button, app.open_target_button,
                                                          app.export_button, app.import_button, app.preview_button,
                                                          app.check}) {
        EXPECT_TRUE(other->isEnabled());
    }
}

TEST(WindowLook, TreeColumns) {
    AppHarness h;
    gui::BookmarkTree* table = h.app->table;
    ASSERT_EQ(table->model()->columnCount(), 4);
    const QStringList headings{"Bookmark title / hierarchy", "Physical PDF page", "Color", "Style"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(table->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
    }
    // The three fixed widths add up to 145 + 90 + 110 = 345, the number subtracted from the
    // viewport in the checks further down. Changing one of them means changing that sum too.
    EXPECT_EQ(table->columnWidth(1), 145);
    EXPECT_EQ(table->columnWidth(2), 90);
    EXPECT_EQ(table->columnWidth(3), 110);
    // Column 0 is left out because its width is calculated from the space that remains.
    for (int column = 1; column <= 3; ++column) {
        EXPECT_EQ(table->header()->sectionResizeMode(column), QHeaderView::Fixed);
    }
    // Several rows can be chosen for the commands that act on all of them.
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The first column takes the width the others leave, but never less than 300; with the
    // page panel beside it the tree takes what its columns need whole, and only where the
    // window is too narrow for that it scrolls sideways.
    show_at(*h.app, 1060, 750);
    // The floor of 300 takes over once the viewport is narrower than 300 + 345 = 645. At 700 the
    // column would get 355.
    EXPECT_EQ(table->columnWidth(0), std::max(300, table->viewport()->width() - 345));
    ASSERT_TRUE(h.app->page_panel->isVisible());
    // The left side is the right edge of the last column in viewport coordinates. If it is within
    // the viewport, nothing has to be scrolled sideways.
    EXPECT_LE(table->header()->sectionViewportPosition(3) + table->columnWidth(3), table->viewport()->width());
    EXPECT_GE(h.app->page_panel->width(), h.app->page_panel->minimumSizeHint().width());
    // The button switches the page panel off and, on the second click, on again. With the panel
    // gone the tree has the full width, so the first column must be above its floor and take
    // exactly what remains.
    h.app->pages_button->click();
    QApplication::processEvents();
    EXPECT_EQ(table->columnWidth(0), table->viewport()->width() - 345);
    EXPECT_GT(table->columnWidth(0), 300);
    h.app->pages_button->click();
    QApplication::processEvents();
    EXPECT_LE(table->header()->sectionViewportPosition(3) + table->columnWidth(3), table->viewport()->width());
    // This is the narrow case, at the window's minimum size. The tree may need to scroll here, but
    // neither the first column nor the panel may fall below its own least width.
    show_at(*h.app, 760, 520);
    EXPECT_EQ(table->columnWidth(0), std::max(300, table->viewport()->width() - 345));
    EXPECT_GE(table->columnWidth(0), 300);
    EXPECT_GE(h.app->page_panel->width(), h.app->page_panel->minimumSizeHint().width());
}

TEST(WindowLook, TreeShareOfTheSplit) {
    struct Case {
        int width, tree_whole, panel_least, tree;
    };
    // The expected values follow one rule: the larger of three fifths of the width and the smaller
    // of tree_whole and width - panel_least. For 800 that is max(480, min(660, 600)) = 600. For
    // 700 it is max(420, min(660, 300)) = 420, which leaves the panel 280 of the 400 it wants. At
    // width 0 the difference is negative, and the three fifths keep the result at 0.
    for (const Case& c : {
             Case{1000, 500, 200, 600},   // three fifths are more than the columns need
             Case{1000, 660, 200, 660},   // the columns need more: they get it
             Case{800, 660, 200, 600},    // as much as the panel can spare
             Case{700, 660, 400, 420},    // never less than three fifths
             Case{0, 660, 200, 0},
         }) {
        EXPECT_EQ(gui::tree_share(c.width, c.tree_whole, c.panel_least), c.tree) << c.width << " " << c.tree_whole;
    }
}

TEST(WindowLook, AreasStackInOrderAndOnlyTheTreeGrows) {
    AppHarness h;
    App& app = *h.app;
    show_at(app, 860, 670);
    QWidget* w = app.root;
    // Only the top edges are compared, so the order is checked without fixing any height, which
    // would depend on the fonts.
    const int title = on_window(app.title_label, w).top();
    const int source = on_window(app.open_source_button, w).top();
    const int target = on_window(app.open_target_button, w).top();
    const int exporting = on_window(app.export_button, w).top();
    const int preview = on_window(app.preview_button, w).top();
    const int tree = on_window(app.table, w).top();
    const int mapping = on_window(app.mapping_label, w).top();
    const int check = on_window(app.check, w).top();
    const int note = on_window(app.note_label, w).top();
    const int save = on_window(app.save_button, w).top();
    const int status = on_window(app.status_field, w).top();
    // The content's margin begins under the menu bar.
    QMenuBar* menu_bar = w->findChild<QMenuBar*>();
    ASSERT_NE(menu_bar, nullptr);
    // The menu bar is part of the window's own coordinates, so its height has to be added to the
    // margin of 14 for the title.
    EXPECT_EQ(on_window(menu_bar, w).top(), 0);
    EXPECT_EQ(title, menu_bar->height() + 14);
    EXPECT_EQ(on_window(app.title_label, w).left(), 14);
    EXPECT_LT(title, source);
    EXPECT_LT(source, target);
    EXPECT_LT(target, exporting);
    EXPECT_LT(exporting, preview);
    EXPECT_LT(preview, tree);
    EXPECT_LT(tree, mapping);
    EXPECT_LT(mapping, check);
    EXPECT_LT(check, note);
    EXPECT_LT(note, save);
    EXPECT_LT(save, status);
    // Right edges: the preview and save buttons and the status line end at the content margin.
    EXPECT_EQ(on_window(app.preview_button, w).right(), 860 - 14 - 1);
    EXPECT_EQ(on_window(app.save_button, w).right(), 860 - 14 - 1);
    EXPECT_EQ(on_window(app.status_field, w).right(), 860 - 14 - 1);
    // The tree and the page panel share the full width, the tree on the left.
    EXPECT_EQ(on_window(app.tree_and_pages, w).width(), 860 - 28);
    // The share of the split may change, so only the outer edges of the pair are fixed here, plus
    // the rule that the two do not overlap.
    EXPECT_EQ(on_window(app.table, w).left(), 14);
    EXPECT_LT(on_window(app.table, w).right(), on_window(app.page_panel, w).left());
    EXPECT_EQ(on_window(app.page_panel, w).right(), 860 - 14 - 1);
    // right() is the last pixel inside the Cancel button, so + 1 gives the first one after it, and
    // 6 is the gap to Save.
    EXPECT_EQ(on_window(app.cancel_button, w).right() + 1 + 6, on_window(app.save_button, w).left());
    EXPECT_EQ(on_window(app.status_field, w).bottom(), 670 - 14 - 1);

    // These are taken before the window grows, so the checks below compare differences. All of the
    // 100 extra pixels must go to the tree: the footer moves down by 100 and the buttons above the
    // tree stay where they were.
    const int tree_height = app.table->height();
    const int footer_top = on_window(app.footer, w).top();
    show_at(app, 860, 770);
    EXPECT_EQ(app.table->height(), tree_height + 100);
    EXPECT_EQ(on_window(app.footer, w).top(), footer_top + 100);
    EXPECT_EQ(on_window(app.open_source_button, w).top(), source);
}

TEST(WindowLook, FooterControlsInsideTheWindowAt860x670) {
    AppHarness h;
    App& app = *h.app;
    // The tree is filled before the window is shown, so that its content has a chance to push the
    // footer out of the window.
    app.display({row(1, "One", 1), row(2, "Two", 2), row(1, "Three", 3), row(1, "Four", 4)});
    show_at(app, 860, 670);
    for (QWidget* control : std::initializer_list<QWidget*>{app.check, app.save_button, app.cancel_button}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(control->isVisible());
        const QRect box = on_window(control, app.root);
        EXPECT_TRUE(app.root->rect().contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x"
                                                    << box.height();
    }
}

TEST(WindowLook, DisplayBuildsTheHierarchy) {
    AppHarness h;
    App& app = *h.app;
    // The depth alone decides the parent. A row of depth 2 goes under the last row of depth 1, so
    // "B.1" lands under "B" and not under "A", and a return to depth 1 starts a new top item.
    app.display({row(1, "A", 1), row(2, "A.1", 2, true), row(3, "A.1.a", 3, false, true), row(1, "B", 4, true, true),
                 row(2, "B.1", 5)});
    const QAbstractItemModel* t = app.table->model();
    ASSERT_EQ(t->rowCount(), 2);
    // The path lists zero-based positions from the top down: {0, 0, 0} is the first child of the
    // first child of the first item, here "A.1.a".
    const QModelIndex a = tree_index(app, {0});
    const QModelIndex b = tree_index(app, {1});
    ASSERT_EQ(t->rowCount(a), 1);
    ASSERT_EQ(t->rowCount(tree_index(app, {0, 0})), 1);
    EXPECT_EQ(t->rowCount(tree_index(app, {0, 0, 0})), 0);
    ASSERT_EQ(t->rowCount(b), 1);
    EXPECT_EQ(tree_text(app, {0}, 0), "A");
    EXPECT_EQ(tree_text(app, {0, 0}, 0), "A.1");
    EXPECT_EQ(tree_text(app, {0, 0, 0}, 0), "A.1.a");
    EXPECT_EQ(tree_text(app, {1, 0}, 0), "B.1");
    // Leaves are included, so the whole tree must be open right after display, with the page
    // numbers centred at every level.
    for (const QModelIndex& item : {a, tree_index(app, {0, 0}), tree_index(app, {0, 0, 0}), b, tree_index(app, {1, 0})}) {
        EXPECT_TRUE(app.table->isExpanded(item)) << item.data().toString().toStdString();
        EXPECT_EQ(item.siblingAtColumn(1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    EXPECT_EQ(tree_text(app, {0}, 1), "1");
    EXPECT_EQ(tree_text(app, {0}, 2), "#1F4E79");
    EXPECT_EQ(tree_text(app, {0}, 3), "");
    EXPECT_EQ(tree_text(app, {0, 0}, 3), "Bold");
    EXPECT_EQ(tree_text(app, {0, 0, 0}, 3), "Italic");
    EXPECT_EQ(tree_text(app, {1}, 3), "Bold / Italic");
    EXPECT_EQ(tree_text(app, {1, 0}, 1), "5");

    // The rows of the state are not touched, and a new list replaces the old one.
    EXPECT_TRUE(app.rows.list().empty());
    // t was fetched before this call and is read again after it, so display has to refill the same
    // model. Replacing the model would leave the pointer stale.
    app.display({});
    EXPECT_EQ(t->rowCount(), 0);
}

TEST(WindowLook, StyleText) {
    EXPECT_EQ(gui::style_text(false, false), "");
    EXPECT_EQ(gui::style_text(true, false), "Bold");
    EXPECT_EQ(gui::style_text(false, true), "Italic");
    EXPECT_EQ(gui::style_text(true, true), "Bold / Italic");
}

// A state after a successful preview: a plan, the box ticked and Save enabled.
void previewed(App& app) {
    // A default-constructed plan is enough, since the tests look only at whether there is one. The
    // parts are set directly, so no preview has to run.
    app.plan = core::Plan{};
    app.confirm.set(true);
    app.save_button->setEnabled(true);
}

TEST(WindowBehaviour, TypingInTheOffsetDropsThePlan) {
    AppHarness h;
    App& app = *h.app;
    previewed(app);
    ASSERT_TRUE(app.check->isChecked());
    // Key events take the same path as a user's typing, unlike offset.set in the next test.
    QTest::keyClicks(app.offset_entry, "1");
    // The new character goes in after the "0" already there, so the field holds "01".
    EXPECT_EQ(app.offset.get(), "01");
    EXPECT_FALSE(app.plan);
    EXPECT_FALSE(app.confirm.get());
    EXPECT_FALSE(app.check->isChecked());
    EXPECT_FALSE(app.save_button->isEnabled());
}

TEST(WindowBehaviour, EveryWriteToTargetOrOffsetInvalidates) {
    AppHarness h;
    App& app = *h.app;
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // The last two cases write the value that is already there. They must drop the plan too, so
    // the reaction has to follow the write itself and not a comparison of old and new text.
    const std::vector<Case> cases{
        {"typed target", [&] { QTest::keyClicks(app.target_entry, "x"); }},
        {"program target", [&] { app.target.set("/tmp/a.pdf"); }},
        {"same target again", [&] { app.target.set(app.target.get()); }},
        {"same offset again", [&] { app.offset.set(app.offset.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every write clears the state, so it has to be set up again for each case. Otherwise the
        // later cases would pass without testing anything.
        previewed(app);
        c.write();
        EXPECT_FALSE(app.plan);
        EXPECT_FALSE(app.check->isChecked());
        EXPECT_FALSE(app.save_button->isEnabled());
    }
    app.target.set("/tmp/b.pdf");
    EXPECT_EQ(app.target_entry->text(), "/tmp/b.pdf");
}

TEST(WindowBehaviour, ConfirmationIsBoundToTheCheckBox) {
    AppHarness h;
    App& app = *h.app;
    // The binding is checked in both directions: a click on the box changes the value, then a
    // write to the value changes the box.
    app.check->click();
    EXPECT_TRUE(app.confirm.get());
    app.confirm.set(false);
    EXPECT_FALSE(app.check->isChecked());
}

TEST(WindowBehaviour, RestoreControls) {
    AppHarness h;
    App& app = *h.app;
    for (bool with_plan : {false, true}) {
        SCOPED_TRACE(with_plan ? "with a plan" : "without a plan");
        app.target_entry->setEnabled(false);
        app.offset_entry->setEnabled(false);
        app.cancel_button->setEnabled(true);
        // Save starts out as the opposite of what is expected, so each pass succeeds only if
        // _restore_controls really sets it. Without a plan it starts enabled and must end
        // disabled.
        app.save_button->setEnabled(!with_plan);
        // The pass without a plan has to come first, because it relies on the new window having
        // none and nothing here removes one.
        if (with_plan) app.plan = core::Plan{};
        app._restore_controls();
        EXPECT_TRUE(app.target_entry->isEnabled());
        EXPECT_TRUE(app.offset_entry->isEnabled());
        EXPECT_FALSE(app.cancel_button->isEnabled());
        EXPECT_EQ(app.save_button->isEnabled(), with_plan);
    }
}

TEST(WindowBehaviour, WrapWidthFollowsTheFooter) {
    // The wrap width is the footer's less 8, but at least 200. 207 would give 199 and is raised,
    // 208 gives exactly 200, and 209 is the first width to pass it with 201.
    for (auto [footer, wrap] : {std::pair{150, 200}, {207, 200}, {208, 200}, {209, 201}, {832, 824}}) {
        SCOPED_TRACE(footer);
        EXPECT_EQ(gui::wrap_width(footer), wrap);
    }
    AppHarness h;
    App& app = *h.app;
    // static_cast does not check the type, so both labels must really be created as WrapLabel
    // objects.
    auto* mapping = static_cast<gui::WrapLabel*>(app.mapping_label);
    auto* note = static_cast<gui::WrapLabel*>(app.note_label);
    // Until the window has been laid out, the label keeps this starting width. The footer's own
    // width counts only after show_at.
    EXPECT_EQ(mapping->wrap_width(), 950);
    show_at(app, 860, 670);
    EXPECT_EQ(mapping->wrap_width(), app.footer->width() - 8);
    EXPECT_EQ(note->wrap_width(), app.footer->width() - 8);
    // The footer is resized directly, since the window's minimum width would not let it get this
    // narrow. Qt sends the resize event to a visible widget at once, so no event processing is
    // needed before the checks. 150 - 8 is 142, which the floor raises to 200.
    app.footer->resize(150, app.footer->height());
    EXPECT_EQ(mapping->wrap_width(), 200);
    EXPECT_EQ(note->wrap_width(), 200);
    // The label itself must be held to the wrap width as well, or it could grow wider than its
    // wrapped text.
    EXPECT_LE(app.mapping_label->maximumWidth(), 200);
}

}  // namespace
}  // namespace ostrevane::testing
