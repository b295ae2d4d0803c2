// Saves pictures of the main window at its first size and at 860 x 670, with a few rows shown,
// for a person to look at. Run by hand under a display server: gui_snapshot OUTPUT_FOLDER
#include "gui/app.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include "gui/bookmark_tree.h"

#include <cstdio>

namespace {

// The widget's own corner is mapped up through its parents, because its geometry() would be
// relative to its direct parent only. `window` must be an ancestor of `widget`.
QRect on_window(QWidget* widget, QWidget* window) { return {widget->mapTo(window, QPoint(0, 0)), widget->size()}; }

void save(ostrevane::gui::App& app, const QString& file) {
    // Pending layout and resize events are handled first, so the picture and the printed positions
    // match the new size.
    QApplication::processEvents();
    app.root->grab().save(file);
    // The first entry names the pair type for the whole list; the braces after it convert to that
    // type.
    for (auto [name, control] : {std::pair<const char*, QWidget*>{"confirm", app.check}, {"save", app.save_button},
                                 {"cancel", app.cancel_button}}) {
        const QRect box = on_window(control, app.root);
        std::printf("%s: %s at %d,%d %dx%d in %dx%d\n", qPrintable(file), name, box.x(), box.y(), box.width(),
                    box.height(), app.root->width(), app.root->height());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString(argv[1]) : QString(".");
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root);
    app.display({{1, "Executive summary", 2, "#000000", true, false},
                  {2, "Scope of the review", 3, "#1F4E79", false, false},
                  {3, "Sources and method", 4, "#1F4E79", false, true},
                  {1, "Findings", 5, "#7F0000", true, true},
                  {2, "Budget", 6, "#000000", false, false},
                  {1, "Appendix", 9, "#000000", false, false}});
    app.rows_loaded_from("Source PDF: annual-report.pdf");
    app.source_label.set("annual-report.pdf - 12 pages, 6 bookmarks");
    app.target.set("/home/me/Documents/annual-report-revised.pdf");
    // The first picture is taken before any resize, so it shows the size the window chooses
    // itself.
    root->show();
    save(app, folder + "/window-initial.png");
    root->resize(860, 670);
    save(app, folder + "/window-860x670.png");
    // Qt keeps a window at or above its minimum size, so the printed "in WxH" tells the size
    // really reached, whatever the file name says.
    root->resize(760, 520);
    save(app, folder + "/window-760x520.png");
    return 0;
}
