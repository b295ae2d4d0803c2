// The bookmark CSV round trip at its largest: 10,000 rows with 200-character titles of mixed
// scripts, exported to a new file (written, flushed to disk, read back) and loaded again.
// Each benchmark also times one SHA-256 over the same CSV bytes and reports the ratio; the
// round trip should cost at most ten such hashes.
#include "core/csv.h"
#include "core/digest.h"
#include "core/rows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace ostrevane::core;
namespace fs = std::filesystem;

namespace {

// Pieces of text from several scripts, with the characters that force quoting.
const char* const PIECES[] = {"Résumé ", "Ελληνικά ", "Кириллица ", "日本語の章 ", "العربية ", "\xF0\x9F\x93\x96 ",
                              "a, b ", "\"quoted\" ", "=formula ", "Chapter "};

std::string title(int i) {
    std::string t;
    std::size_t points = 0;
    for (int k = i; points < 200; ++k) {
        const std::string piece = PIECES[static_cast<std::size_t>(k) % std::size(PIECES)];
        for (std::size_t b = 0; b < piece.size() && points < 200;) {
            std::size_t len = 1;
            auto c = static_cast<unsigned char>(piece[b]);
            if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
            t.append(piece, b, len);
            b += len;
            ++points;
        }
    }
    return t;
}

Rows rows_of_titles() {
    Rows rows;
    for (int i = 0; i < 10000; ++i) {
        int depth = 1 + i % 3;
        rows.push_back(BookmarkRow{depth, title(i), 1 + i % 3000, "#1F4E79", i % 2 == 0, i % 5 == 0});
    }
    return rows;
}

// Wall-clock and CPU-time stopwatches: on a shared machine the CPU time of this thread is the
// steadier figure, while the wall clock also counts the wait for the storage device.
struct Times {
    double wall = 0;
    double cpu = 0;
};

double cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class Work>
Times timed(Work&& work) {
    auto wall = std::chrono::steady_clock::now();
    double cpu = cpu_seconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), cpu_seconds() - cpu};
}

// One SHA-256 over `data`, the best of several runs by each clock.
Times hash_times(std::string_view data) {
    Times best{1e9, 1e9};
    for (int i = 0; i < 20; ++i) {
        Times t = timed([&] { benchmark::DoNotOptimize(sha256_hex(data)); });
        best.wall = std::min(best.wall, t.wall);
        best.cpu = std::min(best.cpu, t.cpu);
    }
    return best;
}

// Counters: the size of the CSV, one round trip and one SHA-256 of the same bytes, and their
// ratios by wall clock and by CPU time.
void report(benchmark::State& state, std::string_view data, Times total) {
    auto n = static_cast<double>(state.iterations());
    Times hash = hash_times(data);
    state.counters["csv_bytes"] = static_cast<double>(data.size());
    state.counters["round_trip_ms"] = total.wall / n * 1e3;
    state.counters["sha256_ms"] = hash.wall * 1e3;
    state.counters["ratio"] = total.wall / n / hash.wall;
    state.counters["round_trip_cpu_ms"] = total.cpu / n * 1e3;
    state.counters["sha256_cpu_ms"] = hash.cpu * 1e3;
    state.counters["cpu_ratio"] = total.cpu / n / hash.cpu;
}

void BM_CsvFileRoundTrip(benchmark::State& state) {
    const Rows rows = rows_of_titles();
    Bytes data = csv_bytes(_validate_rows(rows));
    fs::path dir = fs::temp_directory_path() / "ostrevane-bench-csv";
    fs::create_directories(dir);
    fs::path file = dir / "rows.csv";
    fs::remove(file);
    Times total;
    for (auto _ : state) {
        Rows back;
        Times t = timed([&] {
            export_csv(rows, file);
            back = load_csv(file);
        });
        total.wall += t.wall;
        total.cpu += t.cpu;
        if (back.size() != rows.size()) throw std::runtime_error("round trip lost rows");
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    report(state, data, total);
}

// The same without the file system: text built, then decoded, parsed, converted and gated.
void BM_CsvMemoryRoundTrip(benchmark::State& state) {
    const Rows rows = rows_of_titles();
    Bytes data = csv_bytes(_validate_rows(rows));
    Times total;
    for (auto _ : state) {
        Rows back;
        Times t = timed([&] {
            Bytes text = csv_bytes(_validate_rows(rows));
            back = rows_from_csv(text);
        });
        total.wall += t.wall;
        total.cpu += t.cpu;
        benchmark::DoNotOptimize(back);
    }
    report(state, data, total);
}

}  // namespace

BENCHMARK(BM_CsvFileRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvMemoryRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
