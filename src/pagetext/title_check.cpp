/*
 * Spreads the search for planned titles over jobs by page range and joins their findings to the
 * rows. The constructor prepares all the jobs at once; take() files each job's findings under
 * their pages, in whatever order the jobs finish; result() needs them all.
 */
#include "pagetext/title_check.h"

#include "core/files.h"
#include "core/limits.h"
#include "core/record_fields.h"
#include "pagetext/text_protocol.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ostrevane::pagetext {

TitleCheck::TitleCheck(std::string path, std::string sha256, int pages, std::vector<core::CheckRow> rows)
    : rows_(std::move(rows)) {
    if (pages < 1 || pages > core::MAX_PAGES) throw std::invalid_argument("The target's page count is out of range.");
    for (const core::CheckRow& row : rows_) {
        if (row.page < 1 || row.page > pages) throw std::invalid_argument("A row's page lies outside the target.");
    }
    // A title shared by several rows is searched once. Finds name titles by index, so each job
    // carries this same list.
    const core::Json titles = core::distinct_titles(rows_).titles;
    // 1,200 pages give three jobs: 1 to 500, 501 to 1000 and 1001 to 1200.
    for (int first = 1; first <= pages; first += PAGES_PER_JOB) {
        const int last = std::min(pages, first + PAGES_PER_JOB - 1);
        jobs_.push_back(TextJob{FIND_TITLES_OPERATION, core::Json::array({path, sha256, titles, first, last}), first, last});
    }
    pages_.resize(static_cast<std::size_t>(pages));
    done_.assign(jobs_.size(), false);
}

TitleCheck TitleCheck::of_plan(const core::Plan& plan) {
    std::vector<core::CheckRow> rows;
    rows.reserve(plan.rows.size());
    for (const core::BookmarkRow& row : plan.rows) rows.push_back(core::CheckRow{row.title, row.page});
    return TitleCheck(core::utf8_from_path(plan.target_path), plan.target_sha256, plan.pages, std::move(rows));
}

void TitleCheck::take(std::size_t index, const core::Json& payload) {
    if (index >= jobs_.size()) throw std::invalid_argument("There is no such job.");
    const TextJob& job = jobs_[index];
    const core::Json& list = core::fields::list(payload, "findings");
    if (list.size() != static_cast<std::size_t>(job.last - job.first + 1)) {
        throw std::invalid_argument("The findings do not cover the job's pages.");
    }
    // Collected apart from pages_, so a payload refused halfway leaves the earlier findings and
    // the count as they were.
    std::vector<core::PageFindings> found;
    for (std::size_t i = 0; i < list.size(); ++i) {
        found.push_back(core::findings_from(list[i]));
        if (found.back().page != job.first + static_cast<int>(i)) {
            throw std::invalid_argument("The findings do not cover the job's pages.");
        }
    }
    // Page p lives at index p - 1: a job starting at page 501 fills from index 500.
    std::move(found.begin(), found.end(), pages_.begin() + job.first - 1);
    // Taking a job again replaces its findings but counts once, otherwise complete() could be true
    // with another job still out.
    if (!done_[index]) ++taken_;
    done_[index] = true;
}

std::vector<core::RowCheck> TitleCheck::result() const {
    if (!complete()) throw std::logic_error("The check has jobs still to run.");
    return core::check_rows(rows_, pages_);
}

}  // namespace ostrevane::pagetext
