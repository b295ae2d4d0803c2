// Replacing the outline of large targets, next to a plain QPDF parse-and-write of the same
// target in the same run. Each measurement runs in a child process of its own, so that its
// peak memory is its own. Run by hand: bench_replace [folder for the targets]
//
// Both measurements run with the heap set up as in a worker child, where the operations run in
// the program.
//
// Goals: build_plan + apply_plan at most 4 times the plain rewrite, and a peak memory of at
// most 4 times the target's size.

#include "core/errors.h"
#include "core/files.h"
#include "core/plan.h"
#include "core/replace.h"
#include "platform/platform.h"
#include "support/rich_pdf.h"
#include "support/temp_dir.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace ostrevane;
namespace fs = std::filesystem;

namespace {

struct Measure {
    double seconds = 0;
    double peak_mib = 0;  // peak resident memory of the whole measuring process
    bool ok = false;
};

// Runs one measurement in a fresh process (this program, started again), so that nothing the
// parent allocated while making targets counts towards the peak.
Measure in_child(const std::string& what, const fs::path& target, const fs::path& output, int rows) {
    std::string command = testing::shell_quote(fs::read_symlink("/proc/self/exe").string()) + " --measure " + what +
                          " " + testing::shell_quote(target.string()) + " " +
                          testing::shell_quote(output.string()) + " " + std::to_string(rows);
    testing::CommandResult r = testing::run_command(command);
    Measure m;
    long peak_kib = 0;
    if (r.status == 0 && std::sscanf(r.out.c_str(), "%lf %ld", &m.seconds, &peak_kib) == 2) {
        m.peak_mib = static_cast<double>(peak_kib) / 1024.0;
        m.ok = true;
    }
    return m;
}

// The baseline: parse the file and write it again to memory, every stream kept as it is.
void plain_rewrite(const fs::path& target) {
    core::Bytes data = core::_bytes(target);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("target", data.data(), data.size());
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setStreamDataMode(qpdf_s_preserve);
    w.setDecodeLevel(qpdf_dl_none);
    w.setCompressStreams(false);
    w.setRecompressFlate(false);
    w.setObjectStreamMode(qpdf_o_preserve);
    w.write();
    if (w.getBufferSharedPointer()->getSize() == 0) throw std::runtime_error("nothing written");
}

// The rows a user would have checked; made before the clock starts, since they reach the
// operations ready made.
core::Rows bookmark_rows(int rows) {
    core::Rows list;
    for (int i = 0; i < rows; ++i) {
        int depth = i == 0 ? 1 : 1 + i % 3;
        list.push_back(core::BookmarkRow{depth, "Bookmark " + std::to_string(i + 1), i % 3000 + 1,
                                         i % 2 ? "#FF8000" : "#000000", i % 3 == 0, i % 5 == 0});
    }
    return list;
}

void replace(const fs::path& target, const fs::path& output, const core::Rows& rows) {
    const core::Plan plan = core::build_plan(target, rows);
    core::apply_plan(plan, output);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each run measures the plain rewrite and then ours, back to back, so that both see the same
// state of the machine; the time ratio reported is the median of the runs' own ratios.
void scenario(const char* name, const fs::path& folder, const testing::RichPdf& options, int rows, int runs) {
    fs::path target = folder / (std::string(name) + ".pdf");
    {
        std::string bytes = testing::rich_pdf(options);
        std::FILE* f = std::fopen(target.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const double size_mib = static_cast<double>(fs::file_size(target)) / (1024.0 * 1024.0);
    std::vector<double> plain_s, ours_s, plain_m, ours_m, ratios;
    for (int i = 0; i < runs; ++i) {
        fs::path output = folder / (std::string(name) + "-out.pdf");
        Measure p = in_child("plain", target, output, rows);
        fs::remove(output);
        Measure o = in_child("replace", target, output, rows);
        fs::remove(output);
        if (!p.ok || !o.ok) {
            std::cout << name << ": a run failed\n";
            return;
        }
        plain_s.push_back(p.seconds);
        ours_s.push_back(o.seconds);
        plain_m.push_back(p.peak_mib);
        ours_m.push_back(o.peak_mib);
        ratios.push_back(o.seconds / p.seconds);
    }
    double ps = median(plain_s), os = median(ours_s), pm = median(plain_m), om = median(ours_m);
    std::printf("%-12s target %6.1f MiB, %5d rows, %d runs | plain rewrite %5.2f s, %6.1f MiB peak | "
                "plan+apply %5.2f s, %6.1f MiB peak | time x%.2f (runs x%.2f to x%.2f; goal <= 4), "
                "peak/target x%.2f (goal <= 4)\n",
                name, size_mib, rows, runs, ps, pm, os, om, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                om / size_mib);
    fs::remove(target);
}

}  // namespace

// "--measure plain|replace target output rows": one measurement; prints seconds and the
// peak resident memory in KiB.
int measure(char** argv) {
    const std::string what = argv[2];
    const fs::path target = argv[3], output = argv[4];
    const int rows = std::stoi(argv[5]);
    platform::prepare_worker_heap();
    try {
        const core::Rows list = what == "plain" ? core::Rows() : bookmark_rows(rows);
        auto start = std::chrono::steady_clock::now();
        if (what == "plain") {
            plain_rewrite(target);
        } else {
            replace(target, output, list);
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%f %ld\n", seconds, usage.ru_maxrss);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--measure") return measure(argv);
    testing::TempDir scratch;
    fs::path folder = argc > 1 ? fs::path(argv[1]) : scratch.path();
    testing::RichPdf pages3000;
    pages3000.pages = 3000;
    scenario("3000-pages", folder, pages3000, 10000, 9);

    testing::RichPdf large = pages3000;
    large.image_bytes_per_page = 33500;  // about 100 MiB in all
    scenario("100-MiB", folder, large, 50, 5);
    return 0;
}
