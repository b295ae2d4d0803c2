#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace ostrevane::platform {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throw_error(int code, const char* what) { throw std::system_error(code, std::generic_category(), what); }

void close_fd(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The parent's environment, with glibc told to grow the child's heap in huge pages where the
// system offers them (see allocate_large): parsing a 3,000-page document then took half the
// time. glibc reads its tunables only when a process starts, so the parent sets them for the
// child it starts. This is a detail between the program and its own children, not
// configuration: no user choice reaches it. Tunables already in the parent's environment come
// after ours and so keep the last word.
std::vector<std::string> child_environment() {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
#if defined(__GLIBC__)
    constexpr std::string_view NAME = "GLIBC_TUNABLES=";
    std::string tunables = std::string(NAME) + "glibc.malloc.hugetlb=1";
    auto own = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) { return e.starts_with(NAME); });
    if (own != entries.end()) {
        if (own->size() > NAME.size()) tunables += ":" + own->substr(NAME.size());
        entries.erase(own);
    }
    entries.push_back(std::move(tunables));
#endif
    return entries;
}

// Where a child started with Input::channel finds its input.
constexpr int CHANNEL_FD = 3;

// Moves a descriptor of the child's to CHANNEL_FD + 1 or above, so that none of the child's own
// places (0 to CHANNEL_FD) is taken by a pipe end that has yet to be moved there: with this
// process's standard descriptors closed, a new pipe gets their numbers.
void clear_of_child_places(int& fd) {
    if (fd > CHANNEL_FD) return;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, CHANNEL_FD + 1);
    if (moved < 0) throw_error(errno, "fcntl");
    ::close(fd);
    fd = moved;
}

int poll_msecs(Clock::duration d) {
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

// A pidfd makes the child's end something poll() can wait for, next to its output; without
// one (a kernel before 5.3) waits fall back to short sleeps.
int open_pidfd(pid_t pid) noexcept {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Writes to a pipe whose reader may be gone without letting SIGPIPE end this process: the
// signal is blocked for the call, and one raised by it is taken back before it is unblocked.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    const int saved = errno;
    if (n < 0 && saved == EPIPE && !was_pending) {
        const timespec zero{};
        while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
    return n;
}

}  // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    int pidfd = -1;
    int input = -1;   // our end of the child's standard input, non-blocking
    int output = -1;  // our end of the child's standard output, non-blocking
    std::string pending;
    std::size_t written = 0;
    bool reaped = false;
    int status = 0;
    bool stopped = false;  // ended by terminate() or kill()

    ~State() {
        close_fd(input);
        close_fd(output);
        close_fd(pidfd);
    }

    // Hands the child as much of its input as the pipe takes now; closes it when all is written
    // or the child stopped reading.
    void feed() {
        while (input >= 0 && written < pending.size()) {
            ssize_t n = write_without_sigpipe(input, pending.data() + written, pending.size() - written);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                break;  // EPIPE: the child will never read the rest
            }
            written += static_cast<std::size_t>(n);
        }
        close_fd(input);
        std::string().swap(pending);
    }

    bool reap(int options) {
        if (reaped) return true;
        int st = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &st, options);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            reaped = true;
            status = st;
            close_fd(pidfd);
        } else if (r < 0 && errno == ECHILD) {
            reaped = true;  // reaped elsewhere; its status is lost
            status = -1;
            close_fd(pidfd);
        }
        return reaped;
    }

    void signal(int sig) {
        if (reap(WNOHANG)) return;
        int r = -1;
#ifdef SYS_pidfd_send_signal
        // By pidfd, so that a process id reused after the child ended is never signalled.
        if (pidfd >= 0) r = static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
        else
#endif
            r = ::kill(pid, sig);
        if (r != 0 && errno != ESRCH) throw_error(errno, "signal child");
        stopped = true;
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::~ChildProcess() {
    if (!state_->reap(WNOHANG)) {
        try {
            state_->signal(SIGKILL);
        } catch (const std::system_error&) {
        }
        state_->reap(0);
    }
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments, std::string input,
                                                  const std::filesystem::path* error_file, Input route) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw_error(errno, "pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(in[0]);
        ::close(in[1]);
        throw_error(e, "pipe");
    }
    auto state = std::make_unique<State>();
    state->input = in[1];
    state->output = out[0];
    int child_in = in[0];
    int child_out = out[1];
    struct Closer {
        int* fds[2];
        ~Closer() {
            for (int* fd : fds) close_fd(*fd);
        }
    } closer{{&child_in, &child_out}};
    clear_of_child_places(child_in);
    clear_of_child_places(child_out);
    ::fcntl(state->input, F_SETFL, ::fcntl(state->input, F_GETFL) | O_NONBLOCK);
    ::fcntl(state->output, F_SETFL, ::fcntl(state->output, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The pipes become the child's standard input (or its channel) and output; the descriptors
    // this process has open stay out of it.
    if (route == Input::channel) {
        posix_spawn_file_actions_adddup2(&actions, child_in, CHANNEL_FD);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, child_in, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
    if (error_file != nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, route == Input::channel ? CHANNEL_FD + 1 : STDERR_FILENO + 1);
#endif
    // Whatever this process blocks or ignores (an interrupt watch, SIGPIPE), the child starts
    // with the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 2);
    owned.push_back(program.string());
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    if (route == Input::channel) owned.push_back(std::to_string(CHANNEL_FD));
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment = child_environment();
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, owned[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) throw_error(spawned, "start child");

    state->pid = pid;
    state->pidfd = open_pidfd(pid);
    state->pending = std::move(input);
    state->feed();
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

bool ChildProcess::read_output(std::string& output) {
    state_->feed();
    if (state_->output < 0) return false;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(state_->output, chunk, sizeof chunk);
        if (n > 0) {
            output.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {
            close_fd(state_->output);
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        throw_error(errno, "read child output");
    }
}

void ChildProcess::wait_output(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        state_->feed();
        if (state_->output < 0 || state_->reap(WNOHANG)) return;
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {state_->output, POLLIN, 0};
        if (state_->input >= 0) fds[count++] = {state_->input, POLLOUT, 0};
        if (state_->pidfd >= 0) fds[count++] = {state_->pidfd, POLLIN, 0};
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return;
        // Without a pidfd the end of the child is looked for every few milliseconds.
        const int wait_ms = state_->pidfd >= 0 ? poll_msecs(left) : std::min(poll_msecs(left), 10);
        int r = ::poll(fds, count, wait_ms);
        if (r < 0 && errno != EINTR) throw_error(errno, "poll");
        if (r > 0 && (fds[0].revents != 0 || (state_->pidfd >= 0 && fds[count - 1].revents != 0))) return;
    }
}

void ChildProcess::close_output() noexcept { close_fd(state_->output); }

bool ChildProcess::running() { return !state_->reap(WNOHANG); }

std::optional<int> ChildProcess::exit_code() {
    if (!state_->reap(WNOHANG) || state_->stopped || state_->status < 0 || !WIFEXITED(state_->status)) return std::nullopt;
    return WEXITSTATUS(state_->status);
}

void ChildProcess::terminate() { state_->signal(SIGTERM); }

void ChildProcess::kill() { state_->signal(SIGKILL); }

bool ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!state_->reap(WNOHANG)) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        if (state_->pidfd >= 0) {
            pollfd fd{state_->pidfd, POLLIN, 0};
            if (::poll(&fd, 1, poll_msecs(left)) < 0 && errno != EINTR) throw_error(errno, "poll");
        } else {
            std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(5)));
        }
    }
    return true;
}

}  // namespace ostrevane::platform
