// The cost of the worker protocol itself: start a child of this program, send it 10,000 rows,
// and receive a 10,000-row result. Run by hand, in a Release build:
//   bench_worker [--benchmark_repetitions=N]
//
// BM_EchoTenThousandRows measures the protocol alone: the child (this program, with a private
// flag) reads the request exactly as a worker does and posts its rows back in one framed
// message. BM_CsvStageAndLoadTenThousandRows runs the real operations export_csv_stage and
// load_csv in two workers. BM_StartOnly is the floor: a refused name, no rows.

#include "worker/framing.h"
#include "worker/worker.h"
#include "worker/worker_process.h"
#include "platform/platform.h"


#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using ostrevane::core::Json;
using namespace std::chrono_literals;

constexpr const char* ECHO_FLAG = "--ostrevane-bench-echo-child";

Json ten_thousand_rows() {
    Json rows = Json::array();
    for (int i = 0; i < 10000; ++i) {
        rows.push_back({{"depth", 1 + (i % 3 == 0 ? 0 : 1)}, {"title", "Section " + std::to_string(i) + " of the annual report"},
                        {"page", 1 + i % 3000}, {"color", "#1A2B3C"}, {"bold", i % 2 == 0}, {"italic", false}});
    }
    rows[0]["depth"] = 1;
    return rows;
}

// The echo child: the worker's own reading (from the channel its parent made) and posting, with
// the rows as the result.
int echo_child(const char* channel_argument) {
    auto channel = ostrevane::platform::InputFile::from_parent(channel_argument);
    if (!channel) return 2;
    std::string input;
    char chunk[65536];
    while (const std::size_t n = channel->read(chunk, sizeof chunk)) input.append(chunk, n);
    Json request = Json::parse(input);
    Json message = ostrevane::worker::outcome_message([&] { return request["args"][0]; }, std::nullopt);
    std::string frame = ostrevane::worker::encode_frame(message);
    std::fwrite(frame.data(), 1, frame.size(), stdout);
    std::fflush(stdout);
    return 0;
}

Json run(ostrevane::worker::Child& child) {
    std::string error;
    if (!child.start(error)) throw std::runtime_error(error);
    auto message = child.receive(60s);
    if (!message || !child.join(10s) || child.exit_code() != 0) throw std::runtime_error("worker failed");
    child.close_channel();
    return *message;
}

void BM_StartOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto child = ostrevane::worker::make_worker("export_csv", Json::array());
        benchmark::DoNotOptimize(run(*child));
    }
}
BENCHMARK(BM_StartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EchoTenThousandRows(benchmark::State& state) {
    const Json rows = ten_thousand_rows();
    const auto program = ostrevane::platform::executable_path();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Serialising the request is part of the round trip, as in make_worker.
        std::string request = Json{{"operation", "echo"}, {"args", Json::array({rows})}}.dump();
        bytes = request.size();
        ostrevane::worker::WorkerProcess child(program, {ECHO_FLAG}, std::move(request));
        Json message = run(child);
        if (message["payload"].size() != 10000) state.SkipWithError("rows lost");
    }
    state.counters["request_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EchoTenThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvStageAndLoadTenThousandRows(benchmark::State& state) {
    const Json rows = ten_thousand_rows();
    const auto folder = std::filesystem::temp_directory_path();
    int round = 0;
    for (auto _ : state) {
        const auto stage = folder / (".ostrevane-bench-" + std::to_string(::getpid()) + "-" + std::to_string(round++) + ".csv");
        auto writer = ostrevane::worker::make_worker("export_csv_stage", Json::array({rows, stage.string()}));
        Json staged = run(*writer);
        auto reader = ostrevane::worker::make_worker("load_csv", Json::array({stage.string()}));
        Json loaded = run(*reader);
        std::filesystem::remove(stage);
        if (!staged["ok"].get<bool>() || !loaded["ok"].get<bool>() || loaded["payload"].size() != 10000) {
            state.SkipWithError(("operation failed: " + (staged["ok"].get<bool>() ? loaded : staged)["payload"].dump()).c_str());
            break;
        }
    }
}
BENCHMARK(BM_CsvStageAndLoadTenThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv)) return *code;
    if (argc >= 3 && std::strcmp(argv[1], ECHO_FLAG) == 0) return echo_child(argv[argc - 1]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
