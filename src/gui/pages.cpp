// The page panel: for the tree's current row, the source page it came from and the planned
// page of the target. Renders run in worker children (page_renders.h); this file only decides
// what each side should show.
#include "gui/app.h"

#include "gui/output_paths.h"
#include "gui/page_panel.h"
#include "gui/bookmark_tree.h"
#include "render/page_render.h"

#include <QRegularExpression>

namespace ostrevane::gui {
namespace {

QString signed_offset(std::int64_t offset) {
    return offset > 0 ? "+" + QString::number(offset) : QString::number(offset);
}

PageView* view_of(PagePanel* panel, Lane lane) {
    return lane == Lane::source ? panel->source_view : panel->target_view;
}

}  // namespace

std::optional<int> App::current_row() const {
    const int row = table->current_row();
    if (row < 0) return std::nullopt;
    return row;
}

void App::select_row(int index) { table->set_current_row(index, QAbstractItemView::PositionAtCenter); }

bool App::select_named_row(const QString& text) {
    static const QRegularExpression named(QStringLiteral("^Bookmark row ([0-9]{1,9}): "));
    const QRegularExpressionMatch match = named.match(text);
    if (!match.hasMatch()) return false;
    const int number = match.captured(1).toInt();
    if (number < 1 || number > static_cast<int>(rows.shown().size())) return false;
    select_row(number - 1);
    // So that F2 edits the row named at once.
    table->setFocus(Qt::OtherFocusReason);
    return true;
}

void App::show_pages() {
    if (!page_panel || !renders_) return;
    if (page_panel->isHidden()) {
        renders_->drop(Lane::source);
        renders_->drop(Lane::target);
        on_show_ = {};
        return;
    }
    const std::optional<int> row = current_row();
    PageView* source = page_panel->source_view;
    PageView* target = page_panel->target_view;
    auto nothing = [this](Lane lane, const char* caption, const char* sentence) {
        renders_->drop(lane);
        on_show_[static_cast<std::size_t>(lane)].reset();
        view_of(page_panel, lane)->show_caption(caption);
        view_of(page_panel, lane)->show_text(sentence);
    };

    if (!row) {
        nothing(Lane::source, SOURCE_CAPTION, SELECT_A_ROW);
    } else if (!rows_source || static_cast<std::size_t>(*row) >= rows.list().size()) {
        nothing(Lane::source, SOURCE_CAPTION, NO_SOURCE_PAGES);
    } else {
        const int page = rows.list()[static_cast<std::size_t>(*row)].page;
        source->show_caption(QStringLiteral("%1 %2").arg(SOURCE_CAPTION).arg(page));
        _want_page(Lane::source, {rows_source->path, rows_source->sha256, page, source->box()});
    }

    if (!row) {
        nothing(Lane::target, TARGET_CAPTION, SELECT_A_ROW);
        return;
    }
    if (!plan) {
        nothing(Lane::target, TARGET_CAPTION, PREVIEW_FOR_TARGET);
        return;
    }
    // The plan's rows are the tree's rows.
    if (static_cast<std::size_t>(*row) >= plan->rows.size()) {
        nothing(Lane::target, TARGET_CAPTION, PAGE_UNAVAILABLE);
        return;
    }
    const int page = plan->rows[static_cast<std::size_t>(*row)].page;
    target->show_caption(
        QStringLiteral("%1 %2 (offset %3)").arg(TARGET_CAPTION).arg(page).arg(signed_offset(plan->offset)));
    _want_page(Lane::target, {path_text(plan->target_path), plan->target_sha256, page, target->box()});
}

void App::_want_page(Lane lane, const PageRequest& request) {
    // What is on show stays while the same page is asked for again (a resize, a repeat).
    std::optional<PageRequest>& shown = on_show_[static_cast<std::size_t>(lane)];
    const bool same_page = shown && shown->path == request.path && shown->sha256 == request.sha256 &&
                           shown->page == request.page;
    if (!same_page) {
        shown.reset();
        view_of(page_panel, lane)->show_text(QString());
    }
    renders_->want(lane, request);
}

void App::_page_shown(Lane lane, const PageRequest& request, const std::optional<QImage>& image) {
    on_show_[static_cast<std::size_t>(lane)] = request;
    if (image) {
        view_of(page_panel, lane)->show_image(lane == Lane::target ? _marked(request, *image) : *image);
    } else {
        view_of(page_panel, lane)->show_text(PAGE_UNAVAILABLE);
    }
}

}  // namespace ostrevane::gui
