#include "platform/platform.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrevane::platform {
namespace {

using Clock = std::chrono::steady_clock;
using windows::throw_last_error;

// The exit code Windows gives a process that ended by an unhandled exception (an access
// violation, a stack overflow, ...) is an NTSTATUS error value; such an end is a crash.
bool is_crash(DWORD code) { return code >= 0xC0000000u; }

DWORD msecs(Clock::duration d) {
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<DWORD>(std::clamp<long long>(ms, 0, INFINITE - 1));
}

void close_handle(HANDLE& h) noexcept {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
}

// One argument as the C runtime's command-line parser reads it back: in double quotes, with
// the backslashes before a quote (or before the closing quote) doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The writer thread's whole work: the child's input, then the end of it.
struct Feed {
    HANDLE pipe = nullptr;
    std::string data;
};

DWORD WINAPI write_input(void* parameter) {
    auto* feed = static_cast<Feed*>(parameter);
    std::size_t done = 0;
    while (done < feed->data.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(feed->data.size() - done, 1u << 20));
        if (!WriteFile(feed->pipe, feed->data.data() + done, chunk, &n, nullptr)) break;  // the child stopped reading
        done += n;
    }
    close_handle(feed->pipe);
    return 0;
}

}  // namespace

struct ChildProcess::State {
    HANDLE process = nullptr;
    HANDLE job = nullptr;     // kills the child when this process ends and its handles close
    HANDLE output = nullptr;  // our end of the child's standard output
    HANDLE writer = nullptr;  // the thread that writes the child's input (blocking, so its own)
    Feed feed;
    bool stopped = false;

    ~State() {
        if (writer != nullptr) {
            // The child has ended, so the write has failed or finished; a write that somehow
            // still blocks is cancelled.
            if (WaitForSingleObject(writer, 1000) == WAIT_TIMEOUT) {
                CancelSynchronousIo(writer);
                WaitForSingleObject(writer, INFINITE);
            }
            close_handle(writer);
        }
        close_handle(feed.pipe);
        close_handle(output);
        close_handle(process);
        close_handle(job);
    }

    bool ended(DWORD wait_ms = 0) const { return WaitForSingleObject(process, wait_ms) == WAIT_OBJECT_0; }

    void end() {
        if (ended()) return;
        if (!TerminateProcess(process, 1) && !ended()) throw_last_error("TerminateProcess");
        stopped = true;
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::~ChildProcess() {
    if (!state_->ended()) {
        TerminateProcess(state_->process, 1);
        state_->ended(5000);
    }
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments, std::string input,
                                                  const std::filesystem::path* error_file, Input route) {
    auto state = std::make_unique<State>();
    // The child's ends are inherited; ours are not.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    HANDLE child_err = nullptr;
    HANDLE null_input = nullptr;  // the standard input of a child whose input comes on its channel
    struct Closer {
        HANDLE* handles[4];
        ~Closer() {
            for (HANDLE* h : handles) close_handle(*h);
        }
    } closer{{&child_in, &child_out, &child_err, &null_input}};
    if (!CreatePipe(&child_in, &state->feed.pipe, &inherit, 0)) throw_last_error("CreatePipe");
    if (!CreatePipe(&state->output, &child_out, &inherit, 1u << 16)) throw_last_error("CreatePipe");
    if (!SetHandleInformation(state->feed.pipe, HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(state->output, HANDLE_FLAG_INHERIT, 0)) {
        throw_last_error("SetHandleInformation");
    }
    // Standard error is the file asked for, or this process's as an inheritable copy (the
    // original may not be inheritable).
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (error_file != nullptr) {
        child_err = CreateFileW(error_file->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (child_err == INVALID_HANDLE_VALUE) throw_last_error("CreateFile");
    } else if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        DuplicateHandle(GetCurrentProcess(), err, GetCurrentProcess(), &child_err, 0, TRUE, DUPLICATE_SAME_ACCESS);
    }

    state->job = CreateJobObjectW(nullptr, nullptr);
    if (state->job == nullptr) throw_last_error("CreateJobObject");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(state->job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        throw_last_error("SetInformationJobObject");
    }

    std::vector<std::string> all = arguments;
    if (route == Input::channel) {
        // The channel is the inherited reading end of the input pipe, under the same handle
        // value in the child.
        null_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (null_input == INVALID_HANDLE_VALUE) throw_last_error("CreateFile NUL");
        all.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(child_in)));
    }
    std::wstring line;
    append_quoted(line, program.wstring());
    for (const std::string& argument : all) {
        line += L' ';
        append_quoted(line, windows::wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = route == Input::channel ? null_input : child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = child_err;
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so that not one instruction runs outside it.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &info)) {
        throw_last_error("CreateProcess");
    }
    state->process = info.hProcess;
    if (!AssignProcessToJobObject(state->job, info.hProcess)) {
        const DWORD e = GetLastError();
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
        CloseHandle(info.hThread);
        windows::throw_error(e, "AssignProcessToJobObject");
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);

    state->feed.data = std::move(input);
    state->writer = CreateThread(nullptr, 0, &write_input, &state->feed, 0, nullptr);
    if (state->writer == nullptr) throw_last_error("CreateThread");
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

bool ChildProcess::read_output(std::string& output) {
    if (state_->output == nullptr) return false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(state_->output, nullptr, 0, nullptr, &available, nullptr)) {
            const DWORD e = GetLastError();
            if (e == ERROR_BROKEN_PIPE) {
                close_handle(state_->output);
                return false;
            }
            windows::throw_error(e, "PeekNamedPipe");
        }
        if (available == 0) return true;
        const std::size_t before = output.size();
        output.resize(before + available);
        DWORD n = 0;
        if (!ReadFile(state_->output, output.data() + before, available, &n, nullptr)) {
            output.resize(before);
            const DWORD e = GetLastError();
            if (e == ERROR_BROKEN_PIPE) {
                close_handle(state_->output);
                return false;
            }
            windows::throw_error(e, "ReadFile");
        }
        output.resize(before + n);
    }
}

void ChildProcess::wait_output(std::chrono::milliseconds timeout) {
    // An anonymous pipe cannot be waited on; it is looked at every few milliseconds, and the
    // wait in between returns at once when the child ends.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (state_->output == nullptr) return;
        DWORD available = 0;
        if (!PeekNamedPipe(state_->output, nullptr, 0, nullptr, &available, nullptr) || available > 0) return;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return;
        if (state_->ended(std::min<DWORD>(msecs(left), 5))) return;
    }
}

void ChildProcess::close_output() noexcept { close_handle(state_->output); }

bool ChildProcess::running() { return !state_->ended(); }

std::optional<int> ChildProcess::exit_code() {
    DWORD code = 0;
    if (!state_->ended() || state_->stopped || !GetExitCodeProcess(state_->process, &code) || is_crash(code)) {
        return std::nullopt;
    }
    return static_cast<int>(code);
}

void ChildProcess::terminate() { state_->end(); }

void ChildProcess::kill() { state_->end(); }

bool ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (state_->ended(msecs(deadline - Clock::now()))) return true;
        if (Clock::now() >= deadline) return false;
    }
}

}  // namespace ostrevane::platform
