// Writes the three sample files where a development build looks for them:
//   <root>/output/pdf/source-report.pdf
//   <root>/output/pdf/revised-report.pdf
//   <root>/output/sample-edited-bookmarks.csv
// The files are committed; run this (target `update_samples`) after changing the generator,
// and the samples test will hold the committed bytes to it.
#include "sample_files.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

namespace {

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    std::printf("wrote %s (%zu bytes)\n", path.string().c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROJECT_ROOT\n", argv[0]);
        return 2;
    }
    try {
        namespace tools = ostrevane::tools;
        const std::filesystem::path output = std::filesystem::path(argv[1]) / "output";
        write_file(output / "pdf" / tools::SOURCE_PDF_NAME, tools::source_report_pdf());
        write_file(output / "pdf" / tools::TARGET_PDF_NAME, tools::revised_report_pdf());
        write_file(output / tools::EDITED_CSV_NAME, tools::edited_bookmarks_csv());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_samples: %s\n", e.what());
        return 1;
    }
    return 0;
}
