#include "publication/publication.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "platform/platform.h"

#include <cstdint>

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
void verify(const fs::path& stage, const core::Json& expected) {
    const core::Json* output_path = expected.is_object() && expected.contains("output_path") ? &expected["output_path"] : nullptr;
    fs::path described;
    if (output_path != nullptr) {
        // Only text names a path; any other value cannot name this stage.
        if (!output_path->is_string()) throw core::PatchError(OTHER_STAGE);
        described = core::path_from_utf8(output_path->get_ref<const std::string&>());
    }
    if (!platform::same_path(resolved(described), resolved(stage))) throw core::PatchError(OTHER_STAGE);

    const std::uintmax_t size = fs::file_size(stage);
    const core::Json* bytes = expected.is_object() && expected.contains("bytes") ? &expected["bytes"] : nullptr;
    if (bytes == nullptr || !bytes->is_number_integer() ||
        (bytes->is_number_unsigned() ? bytes->get<std::uint64_t>() != size
                                     : bytes->get<std::int64_t>() < 0 ||
                                           static_cast<std::uintmax_t>(bytes->get<std::int64_t>()) != size)) {
        throw core::PatchError(SIZE_CHANGED);
    }

    const std::string digest = core::file_sha256(stage);
    const core::Json* sha256 = expected.is_object() && expected.contains("sha256") ? &expected["sha256"] : nullptr;
    if (sha256 == nullptr || !sha256->is_string() || sha256->get_ref<const std::string&>() != digest) {
        throw core::PatchError(DIGEST_CHANGED);
    }
}

}  // namespace

Publication publish_stage(const fs::path& stage, const fs::path& destination, const std::optional<core::Json>& expected) {
    return publish_stage(stage, destination, expected, &platform::remove_file);
}

Publication publish_stage(const fs::path& stage, const fs::path& destination, const std::optional<core::Json>& expected,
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
