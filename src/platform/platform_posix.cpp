#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ostrevane::platform {
namespace {

// Set from a signal handler, so lock-free by requirement.
std::atomic<bool> interrupt_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Signals that the system raises for a fault of the process's own (a bad address, a bad
// instruction, a division by zero, a breakpoint, a forbidden system call): sent by the system
// (si_code above zero), they are no request to stop.
bool fault_signal(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP ||
           signal == SIGSYS;
}

extern "C" void note_interrupt(int signal, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code > 0 && fault_signal(signal)) {
        // The process ends as it would have without us: the default action, raised again to be
        // delivered once this handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    interrupt_seen.store(true, std::memory_order_relaxed);
}

// Every signal whose default action ends the process and that can be caught.
std::vector<int> ending_signals() {
    std::vector<int> signals{SIGHUP, SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
                             SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPOLL
    signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
    return signals;
}

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

std::optional<std::filesystem::path> home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && *result->pw_dir != '\0') {
        return std::filesystem::path(result->pw_dir);
    }
    return std::nullopt;
}

std::filesystem::path executable_path() { return std::filesystem::read_symlink("/proc/self/exe"); }

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

std::optional<FileIdentity> path_identity(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

void FileHandle::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw_errno("close");
}

NewFile NewFile::create_new(const std::filesystem::path& path) {
    // O_EXCL with O_CREAT also refuses a dangling symbolic link at the path.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) throw_errno("create-new open");
    return NewFile(fd);
}

FileIdentity NewFile::identity() const {
    struct stat st {};
    if (::fstat(file_.get(), &st) != 0) throw_errno("fstat");
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void NewFile::write_all(std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(file_.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno("write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void NewFile::sync() {
    if (::fsync(file_.get()) != 0) throw_errno("fsync");
}

InputFile InputFile::open(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw_errno("open");
    return InputFile(fd);
}

std::optional<InputFile> InputFile::from_parent(std::string_view argument) {
    int fd = -1;
    const char* end = argument.data() + argument.size();
    auto [stop, ec] = std::from_chars(argument.data(), end, fd);
    if (ec != std::errc() || stop != end || fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return std::nullopt;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) return std::nullopt;
    // Nothing this process starts needs it.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return InputFile(fd);
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(file_.get(), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw_errno("read");
    }
}

HeldFolder HeldFolder::open(const std::filesystem::path& folder) {
#ifdef O_PATH
    // Only a way to the folder: no permission to read it is needed.
    constexpr int FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int fd;
    do {
        fd = ::open(folder.c_str(), FLAGS);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw_errno("open folder");
    return HeldFolder(folder, fd);
}

bool HeldFolder::still_in_place() const noexcept {
    struct stat held {};
    struct stat named {};
    return ::fstat(folder_.get(), &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

std::error_code HeldFolder::remove(const std::filesystem::path& name) const noexcept {
    if (::unlinkat(folder_.get(), name.c_str(), 0) != 0) return std::error_code(errno, std::generic_category());
    return {};
}

const char* link_failure_sentence(const std::error_code& failure) noexcept {
    // What a folder needs here: hard links (which FAT and exFAT drives and many network shares
    // lack) and permission to write. Naming NTFS, as on Windows, would mislead.
    constexpr const char* CANNOT_LINK =
        "Could not publish the file. Choose a local folder that supports hard links with write permission.";
    return failure == std::errc::filename_too_long ? NAME_TOO_LONG : CANNOT_LINK;
}

void hard_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    if (::link(target.c_str(), link.c_str()) != 0) throw_errno("link");
}

namespace {

// The huge page size of x86-64 and of 4 KiB-page ARM systems; elsewhere the alignment is merely
// generous.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

std::size_t whole_huge_pages(std::size_t size) { return (size + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1); }

}  // namespace

void* allocate_large(std::size_t size) {
    // Below one huge page there is nothing to align; the C heap serves it best.
    if (size < HUGE_PAGE) {
        void* block = std::malloc(size == 0 ? 1 : size);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    const std::size_t length = whole_huge_pages(size);
    if (length < size || length > SIZE_MAX - HUGE_PAGE) throw std::bad_alloc();
    // Map one huge page more than needed and give back what lies outside the aligned span.
    void* raw = ::mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + HUGE_PAGE - 1) & ~static_cast<std::uintptr_t>(HUGE_PAGE - 1);
    const std::uintptr_t end = begin + length + HUGE_PAGE;
    if (aligned > begin) (void)::munmap(raw, aligned - begin);
    if (end > aligned + length) (void)::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
#ifdef MADV_HUGEPAGE
    // Only a hint: a kernel without transparent huge pages refuses it, and that changes nothing.
    (void)::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void release_large(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size < HUGE_PAGE) {
        std::free(block);
        return;
    }
    (void)::munmap(block, whole_huge_pages(size));
}

std::error_code remove_file(const std::filesystem::path& path) noexcept {
    if (::unlink(path.c_str()) != 0) return std::error_code(errno, std::generic_category());
    return {};
}

void prepare_worker_heap() noexcept {
#if defined(__GLIBC__)
    // A parsed PDF is tens of thousands of small blocks. glibc keeps freed small blocks apart in
    // fast bins and merges them all in one pass when a larger block is next asked for; a worker
    // frees and parses whole documents in turn, so those passes cost more than merging each
    // block as it is freed. Without fast bins, replacing a 10,000-item outline measured 5 to 8
    // percent faster (bench_replace), and reading one no slower.
    ::mallopt(M_MXFAST, 0);
    // Touching fresh memory is what costs most here (see allocate_large), and QPDF's writer
    // asks for a buffer per stream, up to a few MiB each. By default glibc maps each such block
    // afresh and gives freed heap memory back, so every stream of a 100 MiB file came in fresh
    // memory: writing that file took 1.6 s of the worker's 2.3 s. Served from the heap, with
    // freed memory kept for the next stream, it took 0.25 s. A worker lives for one operation,
    // so nothing is lost by holding on to its memory.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void utf8_console() noexcept {}

std::int64_t current_process_id() noexcept { return static_cast<std::int64_t>(::getpid()); }

void binary_standard_streams() noexcept {}

void end_with_parent(std::int64_t expected_parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the signal was armed.
    if (static_cast<std::int64_t>(::getppid()) != expected_parent) std::_Exit(1);
}

void watch_interrupts() {
    for (int signal : ending_signals()) {
        struct sigaction action {};
        action.sa_sigaction = note_interrupt;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        struct sigaction before {};
        if (::sigaction(signal, &action, &before) != 0) throw_errno("sigaction");
        if (before.sa_handler == SIG_IGN && ::sigaction(signal, &before, nullptr) != 0) throw_errno("sigaction");
    }
}

bool interrupted() noexcept { return interrupt_seen.load(std::memory_order_relaxed); }

}  // namespace ostrevane::platform
