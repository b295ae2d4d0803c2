#pragma once

// Where the self-check finds the three sample files that ship with the program.
//
// Two layouts exist:
// - installed: all three files in the folder "samples" beside the program's executable;
// - development: a build run from its own build tree uses the committed samples of the source
//   tree it was built from, the PDFs in <source>/output/pdf and the CSV in <source>/output.
//
// The program tells them apart at run time: a "samples" folder beside the executable means an
// installed program (so an installation made inside a build tree is still tested as installed);
// otherwise an executable that lies inside the build tree it was compiled in is a development
// build; anything else is taken as installed, and its missing samples then fail the check with
// the path that was looked at. Locating never tests that the files exist or are readable:
// reading them does, with the program's own sentences.

#include <filesystem>

namespace ostrevane::diagnostics {

inline constexpr const char* SAMPLES_FOLDER = "samples";
inline constexpr const char* SOURCE_SAMPLE = "source-report.pdf";
inline constexpr const char* TARGET_SAMPLE = "revised-report.pdf";
inline constexpr const char* CSV_SAMPLE = "sample-edited-bookmarks.csv";

enum class SampleLayout { installed, development };

struct SamplePaths {
    SampleLayout layout;
    std::filesystem::path source_pdf;   // "source-report.pdf"
    std::filesystem::path target_pdf;   // "revised-report.pdf"
    std::filesystem::path edited_csv;   // "sample-edited-bookmarks.csv"
};

// The decision itself, with every input given: the absolute path of the running executable,
// and the source and build folders of the build that made it. Never throws; file-system
// errors while looking count as "not there".
SamplePaths locate_samples(const std::filesystem::path& executable, const std::filesystem::path& source_root,
                           const std::filesystem::path& build_root);

// For this program: its own executable (platform::executable_path()) and the folders it was
// built from. Throws std::system_error when the executable's path cannot be read.
SamplePaths locate_samples();

}  // namespace ostrevane::diagnostics
