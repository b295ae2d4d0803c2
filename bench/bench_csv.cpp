// The bookmark CSV round trip at its largest: 10,000 rows with 200-character titles of mixed
// scripts, exported to a new file (written, flushed to disk, read back) and loaded again.
// Each benchmark also times one SHA-256 over the same CSV bytes and reports the ratio; the
// round trip should cost at most ten such hashes.
#include "core/csv.h"
#include "core/digest.h"
#include "core/rows.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

Json rows_json() {
    Json rows = Json::array();
    for (int i = 0; i < 10000; ++i) {
        int depth = 1 + i % 3;
        rows.push_back(row_record(BookmarkRow{depth, title(i), 1 + i % 3000, "#1F4E79", i % 2 == 0, i % 5 == 0}));
    }
    return rows;
}

// Seconds of one SHA-256 over `data`, the best of several runs.
double hash_seconds(const std::string& data) {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sha256_hex(data));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Counters: the size of the CSV, one round trip and one SHA-256 of the same bytes, and their ratio.
void report(benchmark::State& state, const std::string& data, double total_seconds) {
    double round = total_seconds / static_cast<double>(state.iterations());
    double hash = hash_seconds(data);
    state.counters["csv_bytes"] = static_cast<double>(data.size());
    state.counters["round_trip_ms"] = round * 1e3;
    state.counters["sha256_ms"] = hash * 1e3;
    state.counters["ratio_to_sha256"] = round / hash;
}

void BM_CsvFileRoundTrip(benchmark::State& state) {
    Json rows = rows_json();
    std::string data = csv_bytes(_validate_rows(rows));
    fs::path dir = fs::temp_directory_path() / "ostrevane-bench-csv";
    fs::create_directories(dir);
    fs::path file = dir / "rows.csv";
    fs::remove(file);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        export_csv(rows, Json(file.string()));
        Json back = load_csv(Json(file.string()));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    Json rows = rows_json();
    std::string data = csv_bytes(_validate_rows(rows));
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string text = csv_bytes(_validate_rows(rows));
        Json back = row_records(rows_from_csv(text));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(back);
    }
    report(state, data, total);
}

}  // namespace

BENCHMARK(BM_CsvFileRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvMemoryRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
