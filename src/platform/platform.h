#pragma once

// The operating-system seam. Everything here talks to the OS beyond standard C++; a Windows
// build supplies another implementation file for the same declarations.
//
// Failures are reported as std::system_error carrying the OS error code, unless a function
// says otherwise.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ostrevane::platform {

// The user's home directory, or nothing when it cannot be determined.
std::optional<std::filesystem::path> home_directory();

// The absolute path of the running executable.
std::filesystem::path executable_path();

// Whether two absolute paths name the same entry, as this platform compares paths
// (exactly on POSIX; without regard to letter case on Windows).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Device and file number of a file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Identity of whatever the path names, symbolic links followed; nothing when the status
// cannot be read.
std::optional<FileIdentity> path_identity(const std::filesystem::path& path) noexcept;

// An open file's descriptor, owned: moving hands it over, destruction closes it and ignores
// errors (call close() to see them).
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) noexcept : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int get() const noexcept { return fd_; }
    // Closes the file; later calls do nothing. Throws std::system_error when close fails.
    void close();

private:
    int fd_ = -1;
};

// A file opened for writing that this process created. The only way to get one is
// create_new, which never opens, follows or replaces anything that already exists at the path.
// Move-only, closed as its FileHandle is.
class NewFile {
public:
    // Throws std::system_error; the code is std::errc::file_exists when anything exists at path.
    static NewFile create_new(const std::filesystem::path& path);

    // Identity taken from the open file itself, not from the path. Throws std::system_error.
    FileIdentity identity() const;
    // Writes every byte (retrying short writes). Throws std::system_error.
    void write_all(std::string_view data);
    // Flushes the file to the storage device. Throws std::system_error.
    void sync();
    // Closes the file; later calls do nothing. Throws std::system_error when close fails.
    void close() { file_.close(); }

private:
    explicit NewFile(int fd) : file_(fd) {}
    FileHandle file_;
};

// A file opened for reading, symbolic links followed. Move-only, closed as its FileHandle is.
class InputFile {
public:
    // Throws std::system_error.
    static InputFile open(const std::filesystem::path& path);
    // The channel a parent gave this process (ChildProcess::Input::channel), named by
    // `argument`, the argument the parent added for it. Nothing when `argument` names no such
    // channel here: not a number, nothing open under it, or no pipe. A program started by hand
    // has none, whatever its arguments say.
    static std::optional<InputFile> from_parent(std::string_view argument);

    // Reads up to `size` bytes into `buffer`, straight from the system; 0 at the end of the
    // file (or of a channel's data). Throws std::system_error.
    std::size_t read(char* buffer, std::size_t size);
    // Closes the file; later calls do nothing. Throws std::system_error when close fails.
    void close() { file_.close(); }

private:
    explicit InputFile(int fd) : file_(fd) {}
    FileHandle file_;
};

// A folder held open, so that what is written in it can be found again wherever it goes: on
// POSIX its descriptor keeps reaching the folder after it was moved; on Windows, where it is
// held without delete sharing, it cannot be moved, renamed or removed at all while it is held.
// Move-only, closed as its FileHandle is.
class HeldFolder {
public:
    // Throws std::system_error when the folder cannot be opened.
    static HeldFolder open(const std::filesystem::path& folder);

    // Whether the path it was opened by still names this very folder.
    bool still_in_place() const noexcept;
    // Removes the entry `name` (one name, no folder part) from this folder, wherever the folder
    // is now; the OS error, empty on success.
    std::error_code remove(const std::filesystem::path& name) const noexcept;

private:
    HeldFolder(std::filesystem::path path, int fd) : path_(std::move(path)), folder_(fd) {}
    std::filesystem::path path_;
    FileHandle folder_;
};

// Creates a hard link at `link` to `target`; fails with std::errc::file_exists when something
// exists at `link`. Throws std::system_error.
void hard_link(const std::filesystem::path& target, const std::filesystem::path& link);

// The sentence for a hard link that failed for a reason other than an existing destination:
// NAME_TOO_LONG when the file system refuses the name's length, otherwise a sentence that sends
// the user to a folder where this platform can publish (a local NTFS folder on Windows).
inline constexpr const char* NAME_TOO_LONG = "The file name is too long for this folder. Choose a shorter name.";
const char* link_failure_sentence(const std::error_code& failure) noexcept;

// Removes a directory entry (not a folder); returns the OS error, empty on success.
std::error_code remove_file(const std::filesystem::path& path) noexcept;

// SHA-256 over bytes given in pieces: OpenSSL's on POSIX, the system's (CNG) on Windows.
// Throws std::runtime_error when the implementation fails.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view data);
    // The 32 bytes of the digest; call once, after the last update.
    std::array<unsigned char, 32> finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Memory for one large buffer (a whole file, up to 100 MiB), released with release_large and
// the same size. A large block is aligned to, and advised as, whole huge pages where the system
// has them: filling fresh memory one small page at a time costs several times more than
// copying the bytes into it. Throws std::bad_alloc.
void* allocate_large(std::size_t size);
void release_large(void* block, std::size_t size) noexcept;

// Sets up the heap of a process that parses whole documents and frees them again, as a worker
// child does. Call it before the work starts; it changes no result, only how fast memory is
// found and reused.
void prepare_worker_heap() noexcept;

// The program's arguments as UTF-8 text, its own name first: argv as it is on POSIX; on Windows
// read from the wide command line, since argv holds the ANSI code page's lossy form.
std::vector<std::string> arguments(int argc, char** argv);

// Makes a console show the program's UTF-8 output as such (Windows); elsewhere nothing to do.
void utf8_console() noexcept;

// The id of the calling process.
std::int64_t current_process_id() noexcept;

// Makes the calling process end when its parent ends. `expected_parent` is the process id the
// parent had when it started this child; if the parent is already gone, the process ends now.
// Where the parent ties its children to itself (a job object on Windows), this does nothing.
void end_with_parent(std::int64_t expected_parent);

// Interruptions of a console program: Ctrl-C, a request to terminate, a closed terminal, and on
// POSIX every other signal that would end the process and can be caught (SIGQUIT, SIGUSR1,
// SIGPIPE, SIGALRM, SIGXFSZ, the real-time signals, ...; a fault of the process's own, such as a
// bad address, still ends it as before); on Windows the console's control events, which are all
// a console program can be asked to end by. After watch_interrupts() they no longer end the
// process at once: they are noted, and the program polls interrupted() to stop its work and
// clean up. A signal that the process was started ignoring (as under nohup) stays ignored.
// Throws std::system_error when the system refuses.
void watch_interrupts();
bool interrupted() noexcept;

// Puts the process's standard input, output and error in binary mode, so that the bytes written are
// the bytes read (Windows would otherwise turn line breaks into carriage return + line feed).
void binary_standard_streams() noexcept;

// A child process with a pipe on its standard input (or on a channel of its own, see Input),
// which receives `input` and is then closed, and a pipe on its standard output, which the parent
// reads without ever blocking; its standard error is the parent's. The child ends with the parent: a job object on Windows; on POSIX the
// child arms the parent-death signal itself (end_with_parent). Its environment is the parent's;
// with glibc, the child's heap is also asked to grow in huge pages (GLIBC_TUNABLES). Destruction
// kills a child that still runs and waits for it. Not for use from several threads at once.
class ChildProcess {
public:
    // Where the child receives `input`.
    enum class Input {
        standard,  // on its standard input
        // On a channel of its own, which one more argument after `arguments` names to it (the
        // child opens it with InputFile::from_parent); its standard input is then the null
        // device. Only a child started so has the channel: a child can tell by it that its
        // parent started it for this.
        channel,
    };

    // Starts `program` with `arguments` (UTF-8 text). With `error_file`, the child's standard
    // error goes to that file, created new, instead. Throws std::system_error when the program
    // cannot be started.
    static std::unique_ptr<ChildProcess> start(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments, std::string input,
                                               const std::filesystem::path* error_file = nullptr,
                                               Input route = Input::standard);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Appends to `output` what the child has written so far, without waiting, and hands the
    // child more of its input. False once the output has ended (the child closed it and every
    // byte has been read) or has been closed here. Throws std::system_error.
    bool read_output(std::string& output);
    // Waits at most `timeout` until output can be read, the output ends or the child ends.
    void wait_output(std::chrono::milliseconds timeout);
    // Stops reading: the child can write no more, and what it wrote is dropped.
    void close_output() noexcept;

    // Whether the child still runs; never waits.
    bool running();
    // The exit code once the child has ended by itself; nothing while it runs, and nothing when
    // it was ended by a signal, a crash, terminate() or kill().
    std::optional<int> exit_code();
    // Asks the child to end (SIGTERM; on Windows, where a console child cannot be asked, it is
    // ended at once). Throws std::system_error when the system refuses.
    void terminate();
    // Ends the child at once. Throws std::system_error when the system refuses.
    void kill();
    // Waits at most `timeout` for the child to end; true when it has ended.
    bool wait(std::chrono::milliseconds timeout);

    struct State;

private:
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace ostrevane::platform
