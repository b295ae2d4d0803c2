#pragma once

// The check of planned rows against their target's text, run as a series of worker jobs, one
// per range of pages (text_protocol.h), for any front end: the command line runs them one
// after the other; the window runs each as a job of its own, shows progress between them
// (taken() of jobs().size()) and cancels by dropping the check. Needs neither Qt nor Poppler.
//
//   TitleCheck check = TitleCheck::of_plan(plan);
//   for (std::size_t i = 0; i < check.jobs().size(); ++i) {
//       check.take(i, payload of a worker running check.jobs()[i].operation with .args);
//   }
//   std::vector<core::RowCheck> rows = check.result();

#include "core/page_check.h"
#include "core/records.h"
#include "core/title_finding.h"
#include "core/values.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ostrevane::pagetext {

struct TextJob {
    std::string operation;  // FIND_TITLES_OPERATION
    core::Json args;
    int first = 1;  // pages first..last
    int last = 1;
};

class TitleCheck {
public:
    // `path` and `sha256` name the target as planned, `pages` is its page count and `rows` the
    // rows as planned (the offset added). Throws std::invalid_argument for a page count outside
    // 1..MAX_PAGES or a row's page outside the target.
    TitleCheck(std::string path, std::string sha256, int pages, std::vector<core::CheckRow> rows);

    // The same for a Plan.
    static TitleCheck of_plan(const core::Plan& plan);

    const std::vector<TextJob>& jobs() const { return jobs_; }

    // Takes the payload of jobs()[index]. Throws std::invalid_argument when it is not the
    // findings of that job's pages.
    void take(std::size_t index, const core::Json& payload);

    // Jobs whose findings are in, and whether all are.
    std::size_t taken() const { return taken_; }
    bool complete() const { return taken_ == jobs_.size(); }

    // The checked rows, in order. Throws std::logic_error before every job's findings are in.
    std::vector<core::RowCheck> result() const;

private:
    std::vector<core::CheckRow> rows_;
    std::vector<TextJob> jobs_;
    std::vector<core::PageFindings> pages_;  // by page, filled as jobs are taken
    std::vector<bool> done_;
    std::size_t taken_ = 0;
};

}  // namespace ostrevane::pagetext
