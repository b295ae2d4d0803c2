#include "publication/publication.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "platform/platform.h"


namespace ostrevane::publication {
namespace fs = std::filesystem;

namespace {

// Absolute, with symbolic links resolved; the empty path is the current folder. A failure of
// the file system passes on, to be told in the caller's words.
fs::path resolved(const fs::path& path) {
    if (path.empty()) return fs::weakly_canonical(fs::current_path());
    return fs::weakly_canonical(fs::absolute(path));
}

// The checks against the StageResult: same path, same size, same digest.
void verify(const fs::path& stage, const core::StageResult& expected) {
    if (!platform::same_path(resolved(expected.output_path), resolved(stage))) throw core::PatchError(OTHER_STAGE);
    if (fs::file_size(stage) != expected.bytes) throw core::PatchError(SIZE_CHANGED);
    if (core::file_sha256(stage) != expected.sha256) throw core::PatchError(DIGEST_CHANGED);
}

}  // namespace

Publication publish_stage(const fs::path& stage, const fs::path& destination, const std::optional<core::StageResult>& expected) {
    return publish_stage(stage, destination, expected, &platform::remove_file);
}

Publication publish_stage(const fs::path& stage, const fs::path& destination, const std::optional<core::StageResult>& expected,
                          const RemoveName& remove_name) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(stage, ec);
    if (ec || fs::is_symlink(status) || !fs::is_regular_file(status)) throw core::PatchError(STAGE_NOT_REGULAR);

    if (expected) core::guarded(STAGE_UNCHECKABLE, [&] { verify(stage, *expected); });

    // The commit point: the link itself is the existence test, so nothing is ever replaced.
    try {
        platform::hard_link(stage, destination);
    } catch (const std::system_error& failure) {
        if (failure.code() == std::errc::file_exists) throw core::PatchError(OUTPUT_EXISTS, std::current_exception());
        throw core::PatchError(platform::link_failure_sentence(failure.code()), std::current_exception());
    }

    // The output is complete from here on; a stage name left behind is only a warning.
    if (std::error_code removal = remove_name(stage)) {
        return Publication(destination, stage, CLEANUP_FAILED + removal.message());
    }
    return Publication(destination);
}

}  // namespace ostrevane::publication
