// A look inside the page check, for tuning it on real documents by hand. Runs the operations in
// this process, without worker children (the command line runs them as users do):
//   text_probe text FILE.pdf FIRST LAST         page text records, as the worker returns them
//   text_probe find FILE.pdf SOURCE.pdf P       findings of SOURCE's titles on page P of FILE
//   text_probe read SOURCE.pdf                  SOURCE's bookmarks, as `ostrevane-cli read` prints them
//   text_probe check TARGET.pdf ROWS.json       the rows checked against TARGET, as `ostrevane-cli
//                                               check` prints them (pages past the end are cut)
//   text_probe findings FILE.pdf ROWS.json      findings of the rows' titles on every page of FILE
//   text_probe decide FINDINGS.json ROWS.json   the rows checked against findings made before, so
//                                               that editions assembled from the findings of
//                                               their pages are checked without reading a PDF
#include "core/digest.h"
#include "core/extraction.h"
#include "core/files.h"
#include "core/page_check.h"
#include "core/records_json.h"
#include "core/title_finding.h"
#include "pagetext/text_operations.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using ostrevane::core::Json;
namespace core = ostrevane::core;

std::string digest_of(const std::string& path) { return core::file_sha256(core::_path(std::string_view(path))); }

std::vector<core::CheckRow> check_rows_of(const Json& records) {
    std::vector<core::CheckRow> rows;
    for (const Json& row : records) rows.push_back({row["title"].get<std::string>(), row["page"].get<int>()});
    return rows;
}

core::SourceInfo read(const std::string& path) { return core::read_pdf(core::path_from_utf8(path)); }

std::vector<core::CheckRow> rows_of(const std::string& source) {
    std::vector<core::CheckRow> rows;
    for (const core::BookmarkRow& row : read(source).rows) rows.push_back({row.title, row.page});
    return rows;
}

int page_count(const std::string& path) { return read(path).pages; }

Json json_file(const std::string& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

Json all_findings(const std::string& path, const std::vector<std::string>& titles) {
    return ostrevane::pagetext::find_titles(Json::array({path, digest_of(path), titles, 1, page_count(path)}));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "text") {
            std::cout << ostrevane::pagetext::page_text(
                             Json::array({args[1], digest_of(args[1]), std::stoi(args[2]), std::stoi(args[3])}))
                             .dump(1)
                      << '\n';
            return 0;
        }
        if (args.size() == 4 && args[0] == "find") {
            const core::TitleList list = core::distinct_titles(rows_of(args[2]));
            const int page = std::stoi(args[3]);
            Json found = ostrevane::pagetext::find_titles(Json::array({args[1], digest_of(args[1]), list.titles, page, page}));
            for (Json& find : found[0]["finds"]) find["text"] = list.titles[find["title"].get<std::size_t>()];
            std::cout << found.dump(1) << '\n';
            return 0;
        }
        if (args.size() == 2 && args[0] == "read") {
            std::cout << core::to_json(read(args[1])).dump(1) << '\n';
            return 0;
        }
        if (args.size() == 3 && args[0] == "findings") {
            const core::TitleList list = core::distinct_titles(check_rows_of(json_file(args[2])));
            std::cout << all_findings(args[1], list.titles).dump() << '\n';
            return 0;
        }
        if (args.size() == 3 && (args[0] == "check" || args[0] == "decide")) {
            const std::vector<core::CheckRow> rows = check_rows_of(json_file(args[2]));
            const Json found =
                args[0] == "check" ? all_findings(args[1], core::distinct_titles(rows).titles) : json_file(args[1]);
            std::vector<core::PageFindings> findings;
            for (const Json& page : found) findings.push_back(core::findings_from(page));
            const int pages = static_cast<int>(findings.size());
            std::vector<core::CheckRow> planned = rows;
            for (core::CheckRow& row : planned) row.page = std::min(row.page, pages);
            Json out = Json::array();
            for (const core::RowCheck& check : core::check_rows(planned, findings)) out.push_back(core::check_record(check));
            std::cout << out.dump(1) << '\n';
            return 0;
        }
        std::cerr << "usage: text_probe text FILE FIRST LAST | find FILE SOURCE PAGE | read SOURCE | check TARGET ROWS |"
                     " findings FILE ROWS | decide FINDINGS ROWS\n";
        return 2;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    }
}
