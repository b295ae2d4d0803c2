/*
 * Gives a test its own folder for as long as a TempDir lives, with helpers that write and read
 * files byte for byte. The constructor throws when it gets no folder, while the destructor drops
 * its errors, since an exception there would end the test program.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace ostrevane::testing {

// A name nobody else took: creating the folder is the test, as mkdtemp does it, on every system.
TempDir::TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("ostrevane-test-" + std::to_string(random()));
        // False means the name is already taken, so another number is tried; other failures throw.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("no fresh temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Without the owner's rights, which a test may have taken away, remove_all could not empty the
    // folder.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view data) const {
    auto p = path_ / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write test file");
    return p;
}

bool links_can_be_made() {
    // One trial link per process: later calls return the kept answer.
    static const bool answer = [] {
        TempDir dir;
        std::error_code ec;
        std::filesystem::create_symlink(dir / "target", dir / "link", ec);
        return !ec;
    }();
    return answer;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ostrevane::testing
