#pragma once

// The paths of the files a command writes: the final name the user chose and the stage file
// beside it. Shared by the PDF save and the CSV export so both refuse and stage alike.

#include <QString>

#include <filesystem>
#include <string_view>

namespace ostrevane::gui {

// A path as the file system takes it, and back; the text is kept exactly (no resolution).
std::filesystem::path file_path(const QString& text);
QString path_text(const std::filesystem::path& path);

// Whether anything at all is at `path`: a file, a folder, or a link, even one that leads
// nowhere. A path whose state cannot be read counts as free; publication refuses it later.
bool anything_at(const QString& path);

// A new stage name beside `chosen`: its folder + ".ostrevane-" + 32 lower-case hexadecimal
// digits + `extension` (".pdf" or ".csv").
QString new_stage_path(const QString& chosen, std::string_view extension);

}  // namespace ostrevane::gui
