// The large page view: a page of the panel opened large, stepped through, zoomed, rendered by
// a worker child at the size the zoom needs, and "Use this page", which gives the selected row
// the page on show as one edit of the rows (so that it drops the plan as every edit does).
#include "gui/app.h"

#include "gui/large_page_dialog.h"
#include "gui/main_window.h"
#include "gui/output_paths.h"
#include "gui/page_panel.h"

#include "core/limits.h"

namespace ostrevane::gui {
namespace {

constexpr const char* SELECTED_ROW = "Selected row %1: %2";
constexpr const char* USED_PAGE = "Bookmark row %1 now points to source page %2. Preview the mapping before saving.";

}  // namespace

LargePageDialog* App::large_page() const { return large_page_; }

void App::open_large_page(Lane side) {
    if (large_page_ || side == Lane::view) return;
    const std::variant<ShownPage, const char*> page = _side_page(side);
    const std::optional<int> row = current_row();
    if (!std::holds_alternative<ShownPage>(page) || !row) return;
    large_shown_ = std::get<ShownPage>(page);

    auto* dialog = new LargePageDialog(root);
    large_page_ = dialog;
    dialog->show_caption(page_caption(*large_shown_, true));
    const auto at = static_cast<std::size_t>(*row);
    const QString title = at < rows.shown().size() ? QString::fromStdString(rows.shown()[at].title) : QString();
    dialog->show_row(QString::fromUtf8(SELECTED_ROW).arg(*row + 1).arg(title));
    dialog->on_step = [this](int step) { _step_large_page(step); };
    dialog->on_use = [this] { use_shown_page(); };
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        large_page_ = nullptr;
        large_shown_.reset();
        if (renders_) renders_->drop(Lane::view);
        dialog->deleteLater();
    });
    dialog->open();
    // From here on, since the view's first size is settled once it is shown.
    dialog->on_box_changed = [this] { _want_large_page(); };
    _want_large_page();
    _offer_shown_page();
}

void App::_want_large_page() {
    if (!large_page_ || !large_shown_) return;
    const PixelSize box = large_page_->wanted_box();
    renders_->want(Lane::view, {large_shown_->file.path, large_shown_->file.sha256, large_shown_->page,
                                QSize(box.width, box.height)});
}

void App::_step_large_page(int step) {
    if (!large_page_ || !large_shown_) return;
    const int pages = large_shown_->file.pages > 0 ? large_shown_->file.pages : core::MAX_PAGES;
    const int page = stepped_page(large_shown_->page, step, pages);
    if (page == large_shown_->page) return;
    large_shown_->page = page;
    large_page_->show_caption(page_caption(*large_shown_, true));
    // Another page: the last one's picture would mislead until this one arrives.
    large_page_->show_text(QString());
    _want_large_page();
    _offer_shown_page();
}

void App::_show_large_page(const PageRequest& request, const std::optional<QImage>& image, const QString& sentence) {
    if (!large_page_ || !large_shown_ || request.page != large_shown_->page) return;
    if (!image) {
        large_page_->show_text(sentence.isEmpty() ? QString::fromUtf8(PAGE_UNAVAILABLE) : sentence);
    } else {
        large_page_->show_image(large_shown_->side == Lane::target ? _marked(request, *image) : *image);
    }
}

std::optional<std::pair<std::size_t, int>> App::_shown_page_use() const {
    if (!large_shown_) return std::nullopt;
    const std::optional<int> row = current_row();
    if (!row || static_cast<std::size_t>(*row) >= rows.list().size()) return std::nullopt;
    const ShownPage& shown = *large_shown_;
    // The page means a row's page only while its file is still the rows' source, or the target
    // of the plan on show at the offset that placed it.
    if (shown.side == Lane::source) {
        if (!rows_source || rows_source->path != shown.file.path || rows_source->sha256 != shown.file.sha256) {
            return std::nullopt;
        }
    } else if (!plan || path_text(plan->target_path) != shown.file.path || plan->target_sha256 != shown.file.sha256 ||
               plan->offset != shown.offset) {
        return std::nullopt;
    }
    const std::optional<int> page =
        used_page(shown.side == Lane::source ? PageSide::source : PageSide::target, shown.page, shown.offset);
    if (!page) return std::nullopt;
    return std::pair{static_cast<std::size_t>(*row), *page};
}

namespace {

std::optional<core::RowEdit> page_edit(const core::Rows& rows, std::optional<std::pair<std::size_t, int>> use) {
    if (!use) return std::nullopt;
    return core::change_rows(rows, {use->first}, [page = use->second](core::BookmarkRow& row) { row.page = page; });
}

}  // namespace

void App::_offer_shown_page() {
    if (large_page_) large_page_->offer_use(rows.offers(page_edit(rows.list(), _shown_page_use())));
}

void App::use_shown_page() {
    const std::optional<std::pair<std::size_t, int>> use = _shown_page_use();
    std::optional<core::RowEdit> edit = page_edit(rows.list(), use);
    if (!large_page_ || !rows.offers(edit) || !rows.apply(std::move(edit))) return;
    status.set(QString::fromUtf8(USED_PAGE).arg(use->first + 1).arg(use->second));
    large_page_->accept();
}

}  // namespace ostrevane::gui
