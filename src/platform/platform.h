#pragma once

// The operating-system seam. Everything here talks to the OS beyond standard C++; a Windows
// build supplies another implementation file for the same declarations.
//
// Failures are reported as std::system_error carrying the OS error code, unless a function
// says otherwise.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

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

    // Reads up to `size` bytes into `buffer`, straight from the system; 0 at the end of the
    // file. Throws std::system_error.
    std::size_t read(char* buffer, std::size_t size);
    // Closes the file; later calls do nothing. Throws std::system_error when close fails.
    void close() { file_.close(); }

private:
    explicit InputFile(int fd) : file_(fd) {}
    FileHandle file_;
};

// Creates a hard link at `link` to `target`; fails with std::errc::file_exists when something
// exists at `link`. Throws std::system_error.
void hard_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Removes a directory entry (not a folder); returns the OS error, empty on success.
std::error_code remove_file(const std::filesystem::path& path) noexcept;

// Memory for one large buffer (a whole file, up to 100 MiB), released with release_large and
// the same size. A large block is aligned to, and advised as, whole huge pages where the system
// has them: filling fresh memory one small page at a time costs several times more than
// copying the bytes into it. Throws std::bad_alloc.
void* allocate_large(std::size_t size);
void release_large(void* block, std::size_t size) noexcept;

// Sets up the heap of a process that parses whole documents and frees them again, as a worker
// child does. Call it before the work starts; it changes no result, only how fast freed memory
// is reused.
void prepare_worker_heap() noexcept;

// Makes the calling process end when its parent ends. `expected_parent` is the process id the
// parent had when it started this child; if the parent is already gone, the process ends now.
void end_with_parent(std::int64_t expected_parent);

}  // namespace ostrevane::platform
