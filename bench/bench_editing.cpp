// The cost of editing a large outline in the window: indenting and moving a
// 1,000-row subtree of a 10,000-row list, first as row edits alone and then
// through the window (the rows model, the tree's relayout and repaint, and the
// commands' enabled states), and how long the window takes to show, scroll and
// select in such a list.
//
// Runs without a display (the offscreen platform) unless one is chosen. Each
// figure is the median of its runs, with the slowest. Run by hand:
// bench_editing [runs]

#include "core/row_editing.h"
#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace ostrevane;

namespace {

// Ten top-level bookmarks, each with 999 descendants between depths 2 and 4 and titles of about
// thirty characters: a long report's outline.
core::Rows outline() {
    core::Rows rows;
    for (int chapter = 0; chapter < 10; ++chapter) {
        rows.push_back({1, "Chapter " + std::to_string(chapter + 1) + " of the annual report", chapter * 300 + 1,
                        "#1F4E79", true, false});
        for (int k = 1; k < 1000; ++k) {
            rows.push_back({2 + (k % 4 == 0 ? 0 : (k % 4) - 1), "Section " + std::to_string(k) + " with a longer title",
                            chapter * 300 + 1 + k % 300, "#000000", false, k % 7 == 0});
        }
    }
    return rows;
}

struct Figure {
    double median_ms;
    double slowest_ms;
};

// Times `step`; `after`, untimed, puts things back for the next run.
Figure measure(int runs, const std::function<void()>& step, const std::function<void()>& after = {}) {
    std::vector<double> times;
    for (int k = 0; k < runs; ++k) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (after) after();
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void report(const char* what, Figure f) {
    std::printf("%-62s %8.2f ms  (slowest %.2f)\n", what, f.median_ms, f.slowest_ms);
}

// Lets the tree lay itself out and paint, as the event loop would before the next key.
void settle(gui::App& app) {
    QCoreApplication::processEvents();
    app.table->viewport()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const core::Rows rows = outline();
    std::printf("%zu rows; subtree of rows 5000 to 5999; %d runs each\n", rows.size(), runs);

    // Row edits alone: judged, applied and recorded for undo.
    core::EditedRows edited(rows);
    const auto undo = [&] { edited.undo(); };
    const auto indent = [&] { edited.apply(*core::indent(edited.rows(), 5000)); };
    const auto move_down = [&] { edited.apply(*core::move_down(edited.rows(), 5000)); };
    const auto to_end = [&] { edited.apply(*core::move_subtree(edited.rows(), 5000, 10000, 1)); };
    report("core: indent the subtree", measure(runs, indent, undo));
    report("core: move the subtree down past its sibling", measure(runs, move_down, undo));
    report("core: drag the subtree to the end of the list", measure(runs, to_end, undo));
    indent();
    report("core: undo the indent", measure(runs, undo, [&] { edited.redo(); }));

    // Through the window, shown at its first size: the command, the tree's relayout and
    // repaint, and the enabled states of the commands for the new current row.
    gui::App app(new gui::MainWindow());
    app.root->show();
    // On a real display the window paints only once the server has exposed it; until then a
    // repaint would draw nothing and the figures would leave the painting out.
    for (int k = 0; k < 500 && !(app.root->windowHandle() && app.root->windowHandle()->isExposed()); ++k) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto show_all = [&] {
        app.rows.load(rows);
        app.display(app.rows.list());
        settle(app);
    };
    report("window: load and show 10,000 rows, expanded", measure(std::max(3, runs / 4), show_all));
    app.table->set_current_row(5000);
    settle(app);
    const auto then = [&app](void (gui::App::*command)()) {
        return [&app, command] {
            (app.*command)();
            settle(app);
        };
    };
    report("window: indent the subtree (Tab)", measure(runs, then(&gui::App::indent_row), then(&gui::App::undo)));
    report("window: move the subtree down (Alt+Down)",
           measure(runs, then(&gui::App::move_row_down), then(&gui::App::move_row_up)));
    then(&gui::App::indent_row)();
    report("window: undo an indent of the subtree (Ctrl+Z)",
           measure(runs, then(&gui::App::undo), then(&gui::App::redo)));
    then(&gui::App::undo)();

    const auto to_bottom = [&] {
        app.table->scrollToBottom();
        settle(app);
    };
    const auto to_top = [&] {
        app.table->scrollToTop();
        settle(app);
    };
    report("window: scroll to the end and paint", measure(runs, to_bottom, to_top));
    int row = 4000;
    const auto next_row = [&] {
        app.table->set_current_row(++row);
        settle(app);
    };
    const auto chapter = [&] {
        app.table->set_current_row(++row % 2 == 0 ? 5000 : 6000);
        settle(app);
    };
    report("window: select the next row (Down), commands updated", measure(runs, next_row));
    report("window: select a chapter of 1,000 rows, commands updated", measure(runs, chapter));
    return 0;
}
