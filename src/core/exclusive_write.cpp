#include "core/exclusive_write.h"

#include "core/errors.h"
#include "core/files.h"
#include "platform/platform.h"

#include <optional>
#include <system_error>

namespace ostrevane::core {
namespace fs = std::filesystem;

namespace {

// The refusal for a failure of the write: our own sentences and _bytes's pass unchanged; a
// creation that met an existing entry is "already exists"; everything else is the folder or
// the disk.
PatchError refusal(const std::exception_ptr& failure, bool created) {
    try {
        std::rethrow_exception(failure);
    } catch (const PatchError& e) {
        return e;
    } catch (const std::system_error& e) {
        if (!created && e.code() == std::errc::file_exists) return PatchError(OUTPUT_EXISTS, failure);
        return PatchError(CANNOT_CREATE, failure);
    } catch (...) {
        return PatchError(CANNOT_CREATE, failure);
    }
}

}  // namespace

namespace detail {

void exclusive_write_observed(const fs::path& path, std::string_view data,
                              const std::function<void()>& before_read_back) {
    std::optional<platform::NewFile> file;
    std::optional<platform::FileIdentity> identity;
    try {
        file.emplace(platform::NewFile::create_new(path));
        identity = file->identity();
        file->write_all(data);
        file->sync();
        file->close();
        if (before_read_back) before_read_back();
        // The read-back goes through the same door as every input, so the file is proved to be
        // what a later reader will get, limits included. Comparing the bytes themselves decides
        // exactly as comparing their SHA-256 digests would, at a fraction of the cost, and
        // comparing them piece by piece as they arrive needs no second copy of the file.
        std::size_t compared = 0;
        bool same = true;
        _read_pieces(path, [&](std::string_view piece) {
            same = same && piece.size() <= data.size() - compared && data.substr(compared, piece.size()) == piece;
            compared += piece.size();
        });
        if (!same || compared != data.size()) throw PatchError(OUTPUT_MISMATCH);
    } catch (...) {
        bool created = file.has_value();
        file.reset();  // closes a file a failed write left open; a close error changes nothing now
        // Remove only what this call made: if the path has changed hands since, the file that
        // stands there now belongs to someone else. Errors here cannot improve the outcome.
        if (identity && platform::path_identity(path) == identity) (void)platform::remove_file(path);
        throw refusal(std::current_exception(), created);
    }
}

}  // namespace detail

void _exclusive_write(const fs::path& path, std::string_view data) {
    detail::exclusive_write_observed(path, data, {});
}

}  // namespace ostrevane::core
