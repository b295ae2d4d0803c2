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

// Only a positive number needs its sign added: 12 gives "+12", -3 gives "-3" and 0 gives "0".
QString signed_offset(std::int64_t offset) {
    return offset > 0 ? "+" + QString::number(offset) : QString::number(offset);
}

// Every lane but source maps to the target view, so Lane::view must be dealt with before calling
// this.
PageView* view_of(PagePanel* panel, Lane lane) {
    return lane == Lane::source ? panel->source_view : panel->target_view;
}

}  // namespace

// Page 15 of a 320-page target with offset 3 reads "Target page 15 of 320 (offset +3)" with the
// count, and "Target page 15 (offset +3)" without it. A page count of 0 is left out.
QString page_caption(const ShownPage& shown, bool with_count) {
    QString text = QStringLiteral("%1 %2").arg(shown.side == Lane::source ? SOURCE_CAPTION : TARGET_CAPTION).arg(shown.page);
    if (with_count && shown.file.pages > 0) text += QString::fromUtf8(OF_PAGES).arg(shown.file.pages);
    if (shown.offset) text += QString::fromUtf8(OFFSET_NOTE).arg(signed_offset(*shown.offset));
    return text;
}

std::optional<int> App::current_row() const {
    const int row = table->current_row();
    if (row < 0) return std::nullopt;
    return row;
}

void App::select_row(int index) { table->set_current_row(index, QAbstractItemView::PositionAtCenter); }

bool App::select_named_row(const QString& text) {
    // Nine digits at most keep the number within an int. The text counts rows from 1 and the table
    // from 0, so "Bookmark row 5: " selects index 4; a number beyond the shown rows leaves the
    // selection alone.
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
        // Renders already running still end up in the cache. Forgetting what was on show makes the
        // next visible pass blank each view before asking again.
        renders_->drop(Lane::source);
        renders_->drop(Lane::target);
        on_show_ = {};
        return;
    }
    for (const Lane lane : {Lane::source, Lane::target}) {
        PageView* view = view_of(page_panel, lane);
        const std::variant<ShownPage, const char*> side = _side_page(lane);
        view->set_clickable(std::holds_alternative<ShownPage>(side));
        if (const auto* shown = std::get_if<ShownPage>(&side)) {
            view->show_caption(page_caption(*shown, false));
            _want_page(lane, {shown->file.path, shown->file.sha256, shown->page, view->box()});
            continue;
        }
        renders_->drop(lane);
        // The view now holds a sentence, not a page. If the old page stayed recorded, selecting it
        // again would count as already on show and leave this sentence up until the render
        // arrived.
        on_show_[static_cast<std::size_t>(lane)].reset();
        view->show_caption(lane == Lane::source ? SOURCE_CAPTION : TARGET_CAPTION);
        view->show_text(std::get<const char*>(side));
    }
}

std::variant<ShownPage, const char*> App::_side_page(Lane side) const {
    const std::optional<int> row = current_row();
    if (!row) return SELECT_A_ROW;
    const auto at = static_cast<std::size_t>(*row);
    if (side == Lane::source) {
        // Rows without a source file, or an index past the list, have no source page to name.
        if (!rows_source || at >= rows.list().size()) return NO_SOURCE_PAGES;
        return ShownPage{Lane::source, *rows_source, rows.list()[at].page, std::nullopt};
    }
    if (!plan) return PREVIEW_FOR_TARGET;
    // The plan's rows are the tree's rows.
    if (at >= plan->rows.size()) return PAGE_UNAVAILABLE;
    return ShownPage{Lane::target, {path_text(plan->target_path), plan->target_sha256, plan->pages},
                     plan->rows[at].page, plan->offset};
}

void App::_want_page(Lane lane, const PageRequest& request) {
    // What is on show stays while the same page is asked for again (a resize, a repeat).
    std::optional<PageRequest>& shown = on_show_[static_cast<std::size_t>(lane)];
    // The box is left out of the comparison: going from 600x900 to 800x1200 is the same page, so
    // the old picture stays up until the new render replaces it.
    const bool same_page = shown && shown->path == request.path && shown->sha256 == request.sha256 &&
                           shown->page == request.page;
    if (!same_page) {
        // Blanking comes before want, which calls back before it returns when the image is cached.
        shown.reset();
        view_of(page_panel, lane)->show_text(QString());
    }
    renders_->want(lane, request);
}

void App::_page_shown(Lane lane, const PageRequest& request, const std::optional<QImage>& image,
                      const QString& sentence) {
    if (lane == Lane::view) {
        _show_large_page(request, image, sentence);
        return;
    }
    // Recorded for failures too, so asking for the same page again leaves its sentence up while
    // the new request runs.
    on_show_[static_cast<std::size_t>(lane)] = request;
    if (image) {
        // Only the target picture passes through _marked; the source is shown as rendered.
        view_of(page_panel, lane)->show_image(lane == Lane::target ? _marked(request, *image) : *image);
    } else {
        // The panel shows one fixed sentence for any failure; the specific reason is passed on
        // only to the large page.
        view_of(page_panel, lane)->show_text(PAGE_UNAVAILABLE);
    }
}

}  // namespace ostrevane::gui
