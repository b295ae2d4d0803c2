// Reading a large source PDF: read_pdf against a bare QPDF walk over the same file.
//
// The file has 3,000 pages and 10,000 bookmarks nested up to six levels, with colours, styles
// and a mix of explicit /Dest arrays, /A GoTo actions and named destinations (legacy /Dests and
// a /Names name tree). The bare walk parses the file leniently, follows /First and /Next and
// touches every entry of every item, and hashes the bytes: the least any reader must do.
// read_pdf should cost at most twice that.

#include "core/digest.h"
#include "core/extraction.h"
#include "support/pdf_builder.h"

#include <benchmark/benchmark.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using ostrevane::testing::PdfBuilder;
using ostrevane::testing::ref;
namespace fs = std::filesystem;

constexpr int PAGES = 3000;
constexpr int BOOKMARKS = 10000;
constexpr int NAMED = 2000;  // names in each of the two sources

std::string name_of(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "n%05d", i);
    return buf;
}

std::string generate() {
    PdfBuilder b("%PDF-1.7");
    const int first_page = 3;
    auto page = [&](int i) { return ref(first_page + (i % PAGES)); };
    std::string kids;
    for (int i = 0; i < PAGES; ++i) {
        kids += page(i) + " ";
        b.set(first_page + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(PAGES) + " >>");

    // Legacy names n00000.. and name-tree names n02000.., 100 to a leaf.
    std::string legacy;
    for (int i = 0; i < NAMED; ++i) legacy.append("/").append(name_of(i)).append(" [").append(page(i * 7)).append(" /Fit] ");
    std::string leaves;
    for (int leaf = 0; leaf < NAMED / 100; ++leaf) {
        std::string pairs;
        for (int i = NAMED + leaf * 100; i < NAMED + (leaf + 1) * 100; ++i) {
            pairs.append("(").append(name_of(i)).append(") << /D [").append(page(i * 11)).append(" /XYZ 0 792 0] >> ");
        }
        leaves += ref(b.add("<< /Names [" + pairs + "] /Limits [(" + name_of(NAMED + leaf * 100) + ") (" +
                            name_of(NAMED + leaf * 100 + 99) + ")] >>")) +
                  " ";
    }
    int tree = b.add("<< /Kids [" + leaves + "] >>");

    // Depths follow a saw-tooth 1..6 so that every level has children and siblings.
    const int outline = b.reserve();
    std::vector<int> numbers(BOOKMARKS);
    std::vector<int> depth(BOOKMARKS);
    for (int i = 0; i < BOOKMARKS; ++i) {
        numbers[i] = b.reserve();
        depth[i] = 1 + (i % 6);
        if (i % 6 != 0 && (i / 6) % 3 == 1) depth[i] = depth[i - 1];  // some runs of siblings
    }
    std::vector<std::string> body(BOOKMARKS);
    std::vector<int> parent(BOOKMARKS), prev(BOOKMARKS, -1), next(BOOKMARKS, -1), first(BOOKMARKS, -1),
        last(BOOKMARKS, -1), count(BOOKMARKS, 0);
    std::vector<int> open = {-1};
    std::vector<int> last_at(BOOKMARKS + 1, -1);  // last child by container index + 1
    int root_first = -1, root_last = -1, root_count = 0;
    for (int i = 0; i < BOOKMARKS; ++i) {
        open.resize(static_cast<std::size_t>(depth[i]));
        int p = open.back();
        parent[i] = p;
        int& lc = last_at[static_cast<std::size_t>(p + 1)];
        if (lc < 0) {
            (p < 0 ? root_first : first[p]) = i;
        } else {
            next[lc] = i;
            prev[i] = lc;
        }
        lc = i;
        (p < 0 ? root_last : last[p]) = i;
        ++(p < 0 ? root_count : count[p]);
        open.push_back(i);
    }
    const char* colors[] = {"", "/C [0.3 0.7 0.1] ", "/C [1 0 0] ", "/C [0.5 0.5 0.5] "};
    for (int i = 0; i < BOOKMARKS; ++i) {
        std::string s = "<< /Title (Bookmark " + std::to_string(i + 1) + ") ";
        s += "/Parent " + (parent[i] < 0 ? ref(outline) : ref(numbers[parent[i]])) + " ";
        if (prev[i] >= 0) s += "/Prev " + ref(numbers[prev[i]]) + " ";
        if (next[i] >= 0) s += "/Next " + ref(numbers[next[i]]) + " ";
        if (first[i] >= 0) {
            s += "/First " + ref(numbers[first[i]]) + " /Last " + ref(numbers[last[i]]) + " /Count " +
                 std::to_string(i % 2 ? count[i] : -count[i]) + " ";
        }
        s += colors[(i / 3) % 4];
        if (i % 5) s += "/F " + std::to_string(i % 4) + " ";
        switch (i % 4) {
            case 0: s += "/Dest [" + page(i) + " /Fit] "; break;
            case 1: s += "/A << /S /GoTo /D [" + page(i) + " /XYZ 72 700 null] >> "; break;
            case 2: s += "/Dest /" + name_of(i % NAMED) + " "; break;
            default: s += "/A << /S /GoTo /D (" + name_of(NAMED + i % NAMED) + ") >> "; break;
        }
        b.set(numbers[i], s + ">>");
    }
    b.set(outline, "<< /Type /Outlines /First " + ref(numbers[root_first]) + " /Last " + ref(numbers[root_last]) +
                       " /Count " + std::to_string(root_count) + " >>");
    b.set(1, "<< /Type /Catalog /Pages 2 0 R /Outlines " + ref(outline) + " /Dests << " + legacy +
                 ">> /Names << /Dests " + ref(tree) + " >> >>");
    return b.build();
}

// The generated file, written once per run and removed at exit.
struct Source {
    fs::path path;
    std::size_t bytes = 0;
    Source() {
        std::string data = generate();
        bytes = data.size();
        path = fs::temp_directory_path() / ("ostrevane-bench-" + std::to_string(::getpid()) + ".pdf");
        std::ofstream(path, std::ios::binary) << data;
    }
    ~Source() { fs::remove(path); }
};

const Source& source() {
    static Source s;
    return s;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Touches every entry of every outline item, following /First and /Next as QPDF resolves them.
long long touch(QPDFObjectHandle container, int depth) {
    long long n = 0;
    for (QPDFObjectHandle item = container.getKey("/First"); item.isDictionary(); item = item.getKey("/Next")) {
        for (auto& [key, value] : item.ditems()) {
            benchmark::DoNotOptimize(value.getTypeCode());
        }
        ++n;
        if (depth < 64 && item.hasKey("/First")) n += touch(item, depth + 1);
    }
    return n;
}

void bare_walk_and_sha256(const fs::path& path) {
    std::string data = slurp(path);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("bench", data.data(), data.size());
    long long items = touch(q.getRoot().getKey("/Outlines"), 1);
    if (items != BOOKMARKS) throw std::runtime_error("bare walk missed items");
    std::string digest = ostrevane::core::sha256_hex(data);
    benchmark::DoNotOptimize(digest);
}

void read(const fs::path& path) {
    const ostrevane::core::SourceInfo info = ostrevane::core::read_pdf(path);
    if (info.rows.size() != BOOKMARKS) throw std::runtime_error("read_pdf missed rows");
    benchmark::DoNotOptimize(info);
}

void BM_BareWalkAndSha256(benchmark::State& state) {
    for (auto _ : state) bare_walk_and_sha256(source().path);
}

void BM_Sha256(benchmark::State& state) {
    std::string data = slurp(source().path);
    for (auto _ : state) benchmark::DoNotOptimize(ostrevane::core::sha256_hex(data));
}

void BM_ReadPdf(benchmark::State& state) {
    for (auto _ : state) read(source().path);
    state.counters["file_MB"] = static_cast<double>(source().bytes) / 1e6;
}

}  // namespace

// The machine is shared: the fastest repetition is the steadiest figure to compare.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_BareWalkAndSha256)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPdf)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ComputeStatistics("min", fastest);

// For profiling, and for counting instructions under valgrind where timings are unsteady:
//   bench_read --write-source FILE     writes the generated file and exits;
//   bench_read --once bare|read FILE   runs one bare walk or one read_pdf of FILE.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-source") {
        std::ofstream(argv[2], std::ios::binary) << generate();
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--once") {
        std::string what = argv[2];
        if (what == "bare") bare_walk_and_sha256(argv[3]);
        if (what == "read") read(argv[3]);
        return what == "bare" || what == "read" ? 0 : 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
