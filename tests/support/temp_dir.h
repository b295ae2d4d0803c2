#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrevane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // Writes `data` to the named file (replacing it) and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view data) const;

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);

// Whether this system and user can make symbolic links (Windows under Wine cannot); tests of
// links skip only those cases where the answer is no.
bool links_can_be_made();
inline constexpr const char* NO_LINKS = "symbolic links cannot be made here";

}  // namespace ostrevane::testing
