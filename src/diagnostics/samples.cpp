/*
 * Decides between the two layouts by asking first whether the samples folder stands beside the
 * executable and only then whether the resolved executable path lies under the resolved build
 * root. The file-system look-ups take an error code, so a failed one counts as a plain no.
 */
#include "diagnostics/samples.h"

#include "platform/platform.h"

#include <system_error>

namespace ostrevane::diagnostics {
namespace fs = std::filesystem;

namespace {

bool folder_exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Symbolic links resolved where the path exists, so that a build tree reached through a link
// still contains its own executables.
fs::path real(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

// Compares whole path elements, not characters, so "/b/build2/app" does not lie within "/b/build".
// An empty folder is refused first: the loop would otherwise run zero times and answer true for
// every path.
bool lies_within(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;   // the trailing empty element of "dir/"
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

SamplePaths locate_samples(const fs::path& executable, const fs::path& source_root, const fs::path& build_root) {
    const fs::path program_dir = executable.parent_path();
    const fs::path beside = program_dir / SAMPLES_FOLDER;
    if (!folder_exists(beside) && !source_root.empty() && lies_within(real(executable), real(build_root))) {
        const fs::path output = source_root / "output";
        return {SampleLayout::development, output / "pdf" / SOURCE_SAMPLE, output / "pdf" / TARGET_SAMPLE,
                output / CSV_SAMPLE};
    }
    return {SampleLayout::installed, beside / SOURCE_SAMPLE, beside / TARGET_SAMPLE, beside / CSV_SAMPLE};
}

SamplePaths locate_samples() {
    return locate_samples(platform::executable_path(), OSTREVANE_SOURCE_ROOT, OSTREVANE_BUILD_ROOT);
}

}  // namespace ostrevane::diagnostics
