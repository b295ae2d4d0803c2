#include "platform/platform.h"
#include "platform/windows_text.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <new>
#include <share.h>
#include <sys/stat.h>

namespace ostrevane::platform {

namespace windows {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    if (utf8.size() > INT_MAX) throw std::system_error(std::make_error_code(std::errc::value_too_large), "UTF-8 to UTF-16");
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0) throw_last_error("UTF-8 to UTF-16");
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, text.data(), n);
    return text;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    if (text.size() > INT_MAX) throw std::system_error(std::make_error_code(std::errc::value_too_large), "UTF-16 to UTF-8");
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) throw_last_error("UTF-16 to UTF-8");
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::error_code error(unsigned long code) noexcept {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_ACCESS_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_NOT_SAME_DEVICE:
            return std::make_error_code(std::errc::cross_device_link);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::make_error_code(std::errc::filename_too_long);
        default:
            return std::error_code(static_cast<int>(code), std::system_category());
    }
}

void throw_error(unsigned long code, const char* what) { throw std::system_error(error(code), what); }

void throw_last_error(const char* what) { throw_error(GetLastError(), what); }

}  // namespace windows

namespace {

using windows::throw_last_error;

// The C runtime reports errno; the Win32 error behind it says more (a full disk, a sharing
// violation), so it is preferred when the runtime kept it.
[[noreturn]] void throw_crt_error(const char* what) {
    const int e = errno;
    const unsigned long win32 = _doserrno;
    if (win32 != 0) windows::throw_error(win32, what);
    throw std::system_error(e, std::generic_category(), what);
}

HANDLE os_handle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

FileIdentity identity_of(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) throw_last_error("GetFileInformationByHandle");
    return FileIdentity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// A path as Windows compares it: one kind of separator.
std::wstring comparable(const std::filesystem::path& path) {
    std::wstring text = path.lexically_normal().wstring();
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    return text;
}

}  // namespace

std::optional<std::filesystem::path> home_directory() {
    // The profile folder, as the shell and every Windows program take it.
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0') {
        return std::filesystem::path(profile);
    }
    const wchar_t* drive = _wgetenv(L"HOMEDRIVE");
    const wchar_t* folder = _wgetenv(L"HOMEPATH");
    if (drive != nullptr && folder != nullptr && *folder != L'\0') return std::filesystem::path(std::wstring(drive) + folder);
    return std::nullopt;
}

std::filesystem::path executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) throw_last_error("GetModuleFileName");
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring x = comparable(a);
    const std::wstring y = comparable(b);
    if (x.size() > INT_MAX || y.size() > INT_MAX) return false;
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

std::optional<FileIdentity> path_identity(const std::filesystem::path& path) noexcept {
    // No access asked for: the status of anything, folders too (backup semantics), links followed.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity;
    try {
        identity = identity_of(h);
    } catch (const std::system_error&) {
    }
    CloseHandle(h);
    return identity;
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) _close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) _close(fd_);
}

void FileHandle::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (_close(fd) != 0) throw_crt_error("close");
}

// The C runtime's descriptors keep FileHandle an int on both systems; underneath, _O_CREAT with
// _O_EXCL is CreateFileW with CREATE_NEW, which fails on any name that exists.
NewFile NewFile::create_new(const std::filesystem::path& path) {
    int fd = -1;
    _doserrno = 0;
    if (_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0) {
        throw_crt_error("create-new open");
    }
    return NewFile(fd);
}

FileIdentity NewFile::identity() const { return identity_of(os_handle(file_.get())); }

void NewFile::write_all(std::string_view data) {
    // WriteFile on the system handle: the runtime's _write takes at most INT_MAX bytes a call
    // and would report a full disk only as errno.
    HANDLE h = os_handle(file_.get());
    while (!data.empty()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), std::size_t{1} << 30));
        if (!WriteFile(h, data.data(), chunk, &n, nullptr)) throw_last_error("write");
        data.remove_prefix(n);
    }
}

void NewFile::sync() {
    if (!FlushFileBuffers(os_handle(file_.get()))) throw_last_error("FlushFileBuffers");
}

InputFile InputFile::open(const std::filesystem::path& path) {
    int fd = -1;
    _doserrno = 0;
    if (_wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0) throw_crt_error("open");
    return InputFile(fd);
}

std::optional<InputFile> InputFile::from_parent(std::string_view argument) {
    std::uintptr_t value = 0;
    const char* end = argument.data() + argument.size();
    auto [stop, ec] = std::from_chars(argument.data(), end, value);
    if (ec != std::errc() || stop != end || value == 0) return std::nullopt;
    HANDLE h = reinterpret_cast<HANDLE>(value);
    // A handle value this process does not have is of no type at all.
    if (GetFileType(h) != FILE_TYPE_PIPE) return std::nullopt;
    // Nothing this process starts needs it.
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    const int fd = _open_osfhandle(static_cast<std::intptr_t>(value), _O_RDONLY | _O_BINARY);
    if (fd < 0) return std::nullopt;
    return InputFile(fd);
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
    if (!ReadFile(os_handle(file_.get()), buffer, chunk, &n, nullptr)) {
        // A pipe whose writer has closed it has simply come to its end.
        if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
        throw_last_error("read");
    }
    return n;
}

HeldFolder HeldFolder::open(const std::filesystem::path& folder) {
    // Listing access takes part in sharing, so that without FILE_SHARE_DELETE no one can open
    // the folder to move, rename or remove it while it is held; files in it are made and
    // removed as ever.
    HANDLE h = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw_last_error("open folder");
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_RDONLY);
    if (fd < 0) {
        CloseHandle(h);
        throw std::system_error(std::make_error_code(std::errc::too_many_files_open), "open folder");
    }
    return HeldFolder(folder, fd);
}

bool HeldFolder::still_in_place() const noexcept {
    try {
        const std::optional<FileIdentity> named = path_identity(path_);
        return named && *named == identity_of(os_handle(folder_.get()));
    } catch (const std::system_error&) {
        return false;
    }
}

std::error_code HeldFolder::remove(const std::filesystem::path& name) const noexcept {
    // The folder cannot have moved: its path still leads to it.
    try {
        return remove_file(path_ / name);
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

const char* link_failure_sentence(const std::error_code& failure) noexcept {
    // Hard links need NTFS; FAT and exFAT drives and most network shares lack them.
    constexpr const char* CANNOT_LINK = "Could not publish the file. Choose a local NTFS folder with write permission.";
    return failure == std::errc::filename_too_long ? NAME_TOO_LONG : CANNOT_LINK;
}

// The longest name one folder entry can have on NTFS, FAT and exFAT alike, in UTF-16 units.
constexpr std::size_t MAX_NAME_UNITS = 255;

void hard_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    if (CreateHardLinkW(link.c_str(), target.c_str(), nullptr)) return;
    const DWORD code = GetLastError();
    // Such a name is refused as an invalid name or, under Wine, as a missing path; it is too long.
    if (link.filename().native().size() > MAX_NAME_UNITS) {
        throw std::system_error(std::make_error_code(std::errc::filename_too_long), "CreateHardLink");
    }
    windows::throw_error(code, "CreateHardLink");
}

std::error_code remove_file(const std::filesystem::path& path) noexcept {
    if (!DeleteFileW(path.c_str())) return windows::error(GetLastError());
    return {};
}

// The heap of the C runtime serves large blocks straight from the system already.
void* allocate_large(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release_large(void* block, std::size_t) noexcept { std::free(block); }

void prepare_worker_heap() noexcept {}

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> result;
    try {
        for (int i = 0; i < count; ++i) result.push_back(windows::utf8(wide[i]));
    } catch (const std::system_error&) {
        // An argument that is no text (an unpaired surrogate) keeps the runtime's reading.
        result.assign(argv, argv + argc);
    }
    LocalFree(wide);
    return result;
}

void utf8_console() noexcept { SetConsoleOutputCP(CP_UTF8); }

std::int64_t current_process_id() noexcept { return static_cast<std::int64_t>(GetCurrentProcessId()); }

void binary_standard_streams() noexcept {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// The parent's job object ends this process with it.
void end_with_parent(std::int64_t) {}

namespace {

std::atomic<bool> interrupt_seen{false};

// The system ends the process once this returns from a close, log-off or shut-down event, and
// allows about five seconds in all: the main thread uses them to stop its worker and remove its
// stage, and ends the process itself.
constexpr DWORD CLOSE_GRACE_MS = 4500;

BOOL WINAPI note_interrupt(DWORD event) {
    interrupt_seen.store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(CLOSE_GRACE_MS);
    return TRUE;
}

}  // namespace

void watch_interrupts() {
    if (!SetConsoleCtrlHandler(note_interrupt, TRUE)) throw_last_error("SetConsoleCtrlHandler");
}

bool interrupted() noexcept { return interrupt_seen.load(); }

}  // namespace ostrevane::platform
