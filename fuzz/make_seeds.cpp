// Writes the first inputs of every fuzz target, one folder per target under the folder given:
// the committed sample files and documents and rows built as the tests build theirs.

#include "core/csv.h"
#include "core/outline_fixture.h"
#include "core/rows.h"
#include "sample_files.h"
#include "support/outlines.h"
#include "support/pdf_builder.h"
#include "support/rich_pdf.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ostrevane;
namespace fs = std::filesystem;

// Numbers one target's seeds from seed-1 up in the order added, so a second run over the same root
// rewrites the same files; higher numbers from a longer earlier run stay.
class Seeds {
public:
    Seeds(const fs::path& root, const char* target) : folder_(root / target) { fs::create_directories(folder_); }

    void add(const std::string& bytes) {
        const fs::path path = folder_ / ("seed-" + std::to_string(++count_));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check because buffered bytes may be written only now: a full disk
        // would otherwise go unseen and leave a cut-off seed.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }

private:
    fs::path folder_;
    int count_ = 0;
};

std::vector<core::Rows> row_lists() {
    core::Rows styled = testing::outline({"Intro, part \"one\"", "-=SUM(A1)", "--\xC3\x89t\xC3\xA9", "Next\tline"});
    // The edits index up to styled[3], so the outline above must give at least four rows.
    styled[0].color = "#ff8000";
    styled[0].bold = true;
    styled[1].italic = true;
    styled[2].page = 3;
    styled[3].title = "Emoji \xF0\x9F\x93\x96 'quoted'";
    return {testing::outline({"A"}), testing::outline({"A", "-A1", "--A1a", "-A2", "B"}), styled};
}

void write_seeds(const fs::path& root) {
    Seeds pdf(root, "read_pdf");
    pdf.add(tools::source_report_pdf());
    pdf.add(tools::revised_report_pdf());
    pdf.add(testing::simple_pdf(1).build());
    testing::PdfBuilder streamed = testing::simple_pdf(2, "", "%PDF-1.5");
    streamed.xref_stream = true;
    pdf.add(streamed.build());
    testing::RichPdf rich;
    rich.pages = 3;
    pdf.add(testing::rich_pdf(rich));
    pdf.add(testing::every_kind_of_item().build());

    Seeds csv(root, "load_csv");
    Seeds json(root, "rows_json");
    Seeds plan(root, "build_plan");
    csv.add(tools::edited_bookmarks_csv());
    const core::Rows edited = core::rows_from_csv(tools::edited_bookmarks_csv());
    plan.add("[" + core::row_records(edited).dump() + ", 1]");
    // Each list gives one CSV seed, one JSON seed and two plan seeds, bare and as the first item
    // of a pair: three lists make six for build_plan, seven with the one above.
    for (const core::Rows& rows : row_lists()) {
        csv.add(core::csv_bytes(rows).str());
        const std::string records = core::row_records(rows).dump();
        json.add(records);
        plan.add(records);
        plan.add("[" + records + ", 2]");
    }
    json.add(R"([{"depth": 1, "title": "\u00c9t\u00e9 \ud83d\udcd6", "page": 2, "color": "#00FF00",
                 "bold": false, "italic": true}])");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        write_seeds(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
