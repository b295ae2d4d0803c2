// The cost of admitting a file: _bytes + _reader on a 3,000-page file and on a file of about
// 100 MiB, against SHA-256 over the same bytes, with the peak memory of each run.
//
// Each measurement runs in a child process of its own, so that its peak resident size
// (getrusage ru_maxrss) belongs to that one file. Run by hand: bench_gate [repetitions [folder]]

#include "core/digest.h"
#include "core/files.h"
#include "core/gate.h"
#include "core/limits.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ostrevane::core;

namespace {

// Writes a PDF of `pages` pages, each with an uncompressed content stream of `content_bytes`
// bytes, straight to disk (the generator keeps only the offsets in memory).
std::uintmax_t write_pdf(const fs::path& path, int pages, std::size_t content_bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<long> offsets;
    long at = 0;
    auto put = [&](const std::string& s) {
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
        at += static_cast<long>(s.size());
    };
    auto object = [&](int n, const std::string& body) {
        if (offsets.size() <= static_cast<std::size_t>(n)) offsets.resize(static_cast<std::size_t>(n) + 1, -1);
        offsets[static_cast<std::size_t>(n)] = at;
        put(std::to_string(n) + " 0 obj\n" + body + "\nendobj\n");
    };
    // A content stream of text-drawing operators, as a real page would carry.
    std::string content;
    const std::string line = "BT /F1 12 Tf 72 712 Td (The quick brown fox jumps over the lazy dog.) Tj ET\n";
    while (content.size() + line.size() <= content_bytes) content += line;
    content.resize(content_bytes, ' ');

    put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        int page = 4 + 2 * i;
        object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents " + std::to_string(page + 1) + " 0 R >>");
        object(page + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    long xref = at;
    put("xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f\r\n");
    char entry[32];
    for (std::size_t n = 1; n < offsets.size(); ++n) {
        std::snprintf(entry, sizeof entry, "%010ld 00000 n\r\n", offsets[n]);
        put(entry);
    }
    put("trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    out.close();
    return fs::file_size(path);
}

long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// CPU time of this process (user and system), which the other processes on a shared machine
// do not inflate the way they inflate wall time.
double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Run {
    double read_ms = 0, gate_ms = 0, sha_ms = 0;           // wall time
    double read_cpu = 0, gate_cpu = 0, sha_cpu = 0;        // CPU time
    double again_ms = 0, again_cpu = 0;                    // _bytes + _reader once more, same process
    long base_kib = 0, peak_kib = 0;
    int pages = 0;
};

// One measurement in a child process; the figures come back through a pipe.
Run measure(const fs::path& path) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Run r;
        r.base_kib = peak_kib();
        double c0 = cpu_ms();
        auto t0 = std::chrono::steady_clock::now();
        Bytes data = _bytes(_path(path));
        r.read_ms = ms_since(t0);
        double c1 = cpu_ms();
        r.read_cpu = c1 - c0;
        auto t1 = std::chrono::steady_clock::now();
        auto doc = _reader(std::move(data));
        r.gate_ms = ms_since(t1);
        double c2 = cpu_ms();
        r.gate_cpu = c2 - c1;
        r.peak_kib = peak_kib();  // the gate's peak, before hashing touches anything
        r.pages = doc->page_count();
        auto t2 = std::chrono::steady_clock::now();
        std::string digest = sha256_hex(doc->data);
        r.sha_ms = ms_since(t2);
        r.sha_cpu = cpu_ms() - c2;
        if (digest.size() != 64) std::_Exit(3);
        // Once more in the same process, whose heap is now grown and faulted in: the difference
        // to the first pass is what fresh memory costs on this machine.
        doc.reset();
        double c3 = cpu_ms();
        auto t3 = std::chrono::steady_clock::now();
        doc = _reader(_bytes(_path(path)));
        r.again_ms = ms_since(t3);
        r.again_cpu = cpu_ms() - c3;
        ssize_t written = write(fds[1], &r, sizeof r);
        std::_Exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 4);
    }
    close(fds[1]);
    Run r;
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "measurement failed for %s\n", path.c_str());
        std::exit(1);
    }
    return r;
}

// How long this machine takes to fault in and fill fresh memory of `bytes` bytes with small
// pages, the way any buffer without the large-page hint is filled: on some virtual machines
// this alone costs several times the hash of the same bytes.
double first_touch_ms(std::size_t bytes) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        auto t0 = std::chrono::steady_clock::now();
        std::vector<char> buffer(bytes, 'x');
        double ms = ms_since(t0);
        ssize_t written = write(fds[1], &ms, sizeof ms);
        std::_Exit(written == static_cast<ssize_t>(sizeof ms) && buffer[bytes / 2] == 'x' ? 0 : 4);
    }
    close(fds[1]);
    double ms = -1;
    if (read(fds[0], &ms, sizeof ms) != static_cast<ssize_t>(sizeof ms)) ms = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return ms;
}

// `targets` marks the file the goals are set for (the one of about 100 MiB); for a small file
// the fixed cost of parsing dwarfs the hash, and the ratios are only for comparison.
void report(const char* name, const fs::path& path, std::uintmax_t size, int repetitions, bool targets) {
    std::vector<Run> runs;
    for (int i = 0; i < repetitions; ++i) runs.push_back(measure(path));
    auto median = [&](auto field) {
        std::vector<double> v;
        for (const Run& r : runs) v.push_back(field(r));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto m = [&](double Run::*field) { return median([field](const Run& r) { return r.*field; }); };
    double total_ms = median([](const Run& r) { return r.read_ms + r.gate_ms; });
    double total_cpu = median([](const Run& r) { return r.read_cpu + r.gate_cpu; });
    double peak_mib = median([](const Run& r) { return static_cast<double>(r.peak_kib) / 1024; });
    double delta_mib = median([](const Run& r) { return static_cast<double>(r.peak_kib - r.base_kib) / 1024; });
    double size_mib = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("%s: %.1f MiB, %d pages, median of %d runs\n", name, size_mib, runs.front().pages, repetitions);
    std::printf("  wall: _bytes %.1f ms + _reader %.1f ms = %.1f ms; SHA-256 %.1f ms; ratio %.2f%s\n",
                m(&Run::read_ms), m(&Run::gate_ms), total_ms, m(&Run::sha_ms), total_ms / m(&Run::sha_ms),
                targets ? " (target <= 2)" : "");
    std::printf("  CPU:  _bytes %.1f ms + _reader %.1f ms = %.1f ms; SHA-256 %.1f ms; ratio %.2f\n",
                m(&Run::read_cpu), m(&Run::gate_cpu), total_cpu, m(&Run::sha_cpu), total_cpu / m(&Run::sha_cpu));
    std::printf("  again in the same process: wall %.1f ms, CPU %.1f ms; ratio to SHA-256 %.2f (wall), %.2f (CPU)\n",
                m(&Run::again_ms), m(&Run::again_cpu), m(&Run::again_ms) / m(&Run::sha_ms),
                m(&Run::again_cpu) / m(&Run::sha_cpu));
    std::printf("  peak resident %.1f MiB (%.1f MiB above the child's start); ratio to file %.2f%s\n",
                peak_mib, delta_mib, delta_mib / size_mib, targets ? " (target < 2)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // A second argument names an existing folder in which the generated files are kept.
    bool keep = argc > 2;
    fs::path dir;
    if (keep) {
        dir = argv[2];
    } else {
        std::string pattern = (fs::temp_directory_path() / "ostrevane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return 2;
        dir = pattern;
    }

    fs::path pages = dir / "pages-3000.pdf";
    std::uintmax_t pages_size = write_pdf(pages, MAX_PAGES, 200);
    fs::path large = dir / "large.pdf";
    // 3,000 content streams sized so that the whole file stays just under MAX_BYTES.
    std::uintmax_t large_size = write_pdf(large, MAX_PAGES, 34600);
    if (large_size > static_cast<std::uintmax_t>(MAX_BYTES)) {
        std::fprintf(stderr, "generated file is over the limit: %ju bytes\n", large_size);
        return 2;
    }

    std::printf("filling %.1f MiB of fresh memory in small pages: %.1f ms\n",
                static_cast<double>(large_size) / (1024.0 * 1024.0), first_touch_ms(large_size));
    report("3,000 pages", pages, pages_size, repetitions, false);
    report("about 100 MiB", large, large_size, repetitions, true);
    if (!keep) fs::remove_all(dir);
    return 0;
}
