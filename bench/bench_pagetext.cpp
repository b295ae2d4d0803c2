// The text of every page of a file as a front end gets it: worker children of this program
// run the page-text operation, one per range of pages, and their records are read back;
// against Poppler's own pdftotext on the same file, run as pairs, one after the other. Run by
// hand, in a Release build:
//   bench_pagetext [--runs N] FILE.pdf
// Prints each pair's times and ratio, the median ratio, and the largest peak memory of a
// worker child beside the file's size. bench/pagetext/speed.py makes the 3,000-page file.
#include "core/digest.h"
#include "core/files.h"
#include "core/page_text.h"
#include "core/values.h"
#include "pagetext/text_operations.h"
#include "pagetext/text_protocol.h"
#include "worker/worker.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ostrevane::core::Json;
using Clock = std::chrono::steady_clock;
namespace pagetext = ostrevane::pagetext;
namespace core = ostrevane::core;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The longest one job took, over every run.
double slowest_job = 0;

// Every page's words through worker children; returns the number of words read back.
std::size_t all_text(const std::string& path, const std::string& digest, int pages) {
    std::size_t words = 0;
    for (int first = 1; first <= pages; first += pagetext::PAGES_PER_JOB) {
        const auto job_start = Clock::now();
        const int last = std::min(pages, first + pagetext::PAGES_PER_JOB - 1);
        auto child = ostrevane::worker::make_worker(pagetext::PAGE_TEXT_OPERATION, Json::array({path, digest, first, last}));
        std::string error;
        if (!child->start(error)) throw std::runtime_error(error);
        const auto message = child->receive(ostrevane::worker::TIME_LIMIT);
        child->join(std::chrono::seconds(5));
        child->close_channel();
        if (!message || !(*message)["ok"].get<bool>()) {
            throw std::runtime_error("pages " + std::to_string(first) + "-" + std::to_string(last) + ": " +
                                     (message ? (*message)["payload"].dump() : std::string("no message")));
        }
        for (const Json& page : (*message)["payload"]) {
            for (const core::PageLine& line : core::page_text_from(page).lines) words += line.words.size();
        }
        slowest_job = std::max(slowest_job, seconds_since(job_start));
    }
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv, pagetext::operations())) return *code;
    int runs = 5;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else {
            file = arg;
        }
    }
    if (file.empty() || runs < 1) {
        std::fprintf(stderr, "usage: bench_pagetext [--runs N] FILE.pdf\n");
        return 2;
    }
    const std::string digest = core::file_sha256(file);
    int pages = 0;
    {
        // The page count, from the file's reading in a worker child.
        auto child = ostrevane::worker::make_worker("read_pdf", Json::array({file}));
        std::string error;
        child->start(error);
        const auto message = child->receive(ostrevane::worker::TIME_LIMIT);
        child->join(std::chrono::seconds(5));
        child->close_channel();
        if (!message || !(*message)["ok"].get<bool>()) {
            std::fprintf(stderr, "%s\n", message ? (*message)["payload"].dump().c_str() : "no message");
            return 1;
        }
        pages = (*message)["payload"]["pages"].get<int>();
    }
    const std::string pdftotext = "pdftotext -q '" + file + "' /dev/null";
    std::vector<double> ratios, ours_times, peer_times;
    std::size_t words = 0;
    for (int run = 0; run < runs; ++run) {
        const auto peer_start = Clock::now();
        if (std::system(pdftotext.c_str()) != 0) {
            std::fprintf(stderr, "pdftotext failed\n");
            return 1;
        }
        const double peer = seconds_since(peer_start);
        const auto ours_start = Clock::now();
        words = all_text(file, digest, pages);
        const double ours = seconds_since(ours_start);
        ratios.push_back(ours / peer);
        ours_times.push_back(ours);
        peer_times.push_back(peer);
        std::printf("pair %d: pdftotext %.2f s, ours %.2f s, ratio %.2f\n", run + 1, peer, ours, ours / peer);
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const double file_mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1e3;
    std::printf("%d pages, %zu words; median pdftotext %.2f s, ours %.2f s, median ratio %.2f (goal <= 1.5)\n", pages,
                words, median(peer_times), median(ours_times), median(ratios));
    std::printf("jobs of %d pages; the slowest took %.1f s (limit 60)\n", pagetext::PAGES_PER_JOB, slowest_job);
    std::printf("largest child peak %.0f MB (pdftotext's included), file %.1f MB: %.2f x (goal <= 3)\n", peak_mb, file_mb,
                peak_mb / file_mb);
    return 0;
}
