// What a user waits for between selecting a row and seeing its page: a render child of this
// program started, the file read, hashed and opened by Poppler, the page rendered at the
// panel's size, the PNG sent back and decoded. Run by hand, in a Release build:
//   bench_render [--runs N] [FILE.pdf ...]
// Renders the first, middle and last page of the committed samples, of a generated 3,000-page
// file with content on every page (the tests' rich document), and of every 3,000-page FILE given
// (the file that `bench_read --write-source FILE` writes), at two panel sizes: the
// default window's (220 x 300) and the same at scale factor 2 (440 x 600). The goal is under
// 300 ms for each.

#include "core/digest.h"
#include "render/page_render.h"
#include "render/poppler_render.h"
#include "worker/worker.h"

#include "support/rich_pdf.h"
#include "support/temp_dir.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ostrevane::core::Json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace render = ostrevane::render;

struct Box {
    int width;
    int height;
};

// One render as the window does it; milliseconds, or a negative number when it failed.
double one_render(const fs::path& file, const std::string& digest, int page, Box box) {
    const auto start = Clock::now();
    auto child = ostrevane::worker::make_worker(render::RENDER_OPERATION,
                                                Json::array({file.string(), digest, page, box.width, box.height}));
    std::string error;
    if (!child->start(error)) return -1;
    auto message = child->receive(render::RENDER_TIME_LIMIT);
    if (!message || !(*message)["ok"].get<bool>()) return -1;
    const std::string png = (*message)["payload"][render::KEY_PNG].get<std::string>();
    const QImage image =
        QImage::fromData(QByteArray::fromBase64(QByteArray(png.data(), static_cast<qsizetype>(png.size()))), "PNG");
    const auto end = Clock::now();
    child->join(std::chrono::seconds(5));
    if (image.isNull()) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void measure(const std::string& label, const fs::path& file, int pages, int runs) {
    const std::string digest = ostrevane::core::file_sha256(file);
    for (const Box box : {Box{220, 300}, Box{440, 600}}) {
        for (const int page : {1, (pages + 1) / 2, pages}) {
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) times.push_back(one_render(file, digest, page, box));
            std::sort(times.begin(), times.end());
            if (times.front() < 0) {
                std::printf("%-28s page %4d  %3dx%-3d  FAILED\n", label.c_str(), page, box.width, box.height);
                continue;
            }
            std::printf("%-28s page %4d  %3dx%-3d  median %6.1f ms  max %6.1f ms  (%d runs)\n", label.c_str(), page,
                        box.width, box.height, times[times.size() / 2], times.back(), runs);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv, render::operations())) return *code;
    QCoreApplication application(argc, argv);
    int runs = 15;
    std::vector<fs::path> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            given.emplace_back(arg);
        }
    }

    const fs::path samples = fs::path(OSTREVANE_SOURCE_ROOT) / "output" / "pdf";
    measure("source-report.pdf", samples / "source-report.pdf", 4, runs);
    measure("revised-report.pdf", samples / "revised-report.pdf", 5, runs);

    ostrevane::testing::TempDir dir;
    ostrevane::testing::RichPdf rich;
    rich.pages = 3000;
    rich.outline = false;
    const fs::path generated = dir.write("rich-3000.pdf", ostrevane::testing::rich_pdf(rich));
    std::printf("(generated 3,000-page file: %ju bytes)\n", static_cast<std::uintmax_t>(fs::file_size(generated)));
    measure("rich 3,000 pages", generated, 3000, runs);

    for (const fs::path& file : given) measure(file.filename().string(), file, 3000, runs);
    return 0;
}
