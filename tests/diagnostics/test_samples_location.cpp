/*
 * Checks where the self-check looks for its sample files, given the path of the running program,
 * the source tree and the build tree. Each test lays out a small installation and build tree in a
 * temporary folder, asks for the paths and compares them with the expected layout. A samples
 * folder beside the program is preferred; without one, a program inside the build tree uses the
 * source tree's output, and one outside it still looks beside itself.
 */
#include "diagnostics/samples.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace ostrevane::diagnostics;
using ostrevane::testing::TempDir;

struct Layout {
    // Must stay the first member, because the two paths below are initialised from it in order of
    // declaration.
    TempDir dir;
    fs::path source = dir / "src";
    fs::path build = dir / "src" / "build";
    Layout() {
        fs::create_directories(build / "gui");
        fs::create_directories(dir / "prefix" / "lib" / "ostrevane");
    }
};

// Takes the PDF and CSV folders separately, as they are the same folder in an installation but
// differ in the source tree.
void expect_paths(const SamplePaths& found, SampleLayout layout, const fs::path& pdfs, const fs::path& csv) {
    EXPECT_EQ(found.layout, layout);
    EXPECT_EQ(found.source_pdf, pdfs / "source-report.pdf");
    EXPECT_EQ(found.target_pdf, pdfs / "revised-report.pdf");
    EXPECT_EQ(found.edited_csv, csv / "sample-edited-bookmarks.csv");
}

TEST(SampleLocation, InstalledProgramUsesTheSamplesBesideIt) {
    Layout l;
    const fs::path program_dir = l.dir / "prefix" / "lib" / "ostrevane";
    // The folder is left empty: its presence decides the layout, and the paths are returned
    // without the files existing.
    fs::create_directory(program_dir / "samples");
    expect_paths(locate_samples(program_dir / "ostrevane", l.source, l.build), SampleLayout::installed,
                 program_dir / "samples", program_dir / "samples");
}

TEST(SampleLocation, BuildTreeProgramUsesTheSourceTreeOutput) {
    Layout l;
    expect_paths(locate_samples(l.build / "gui" / "ostrevane", l.source, l.build), SampleLayout::development,
                 l.source / "output" / "pdf", l.source / "output");
}

TEST(SampleLocation, AnInstallationInsideTheBuildTreeCountsAsInstalled) {
    Layout l;
    const fs::path program_dir = l.build / "stage" / "lib" / "ostrevane";
    // Without this folder the same program path would count as part of the build tree.
    fs::create_directories(program_dir / "samples");
    expect_paths(locate_samples(program_dir / "ostrevane", l.source, l.build), SampleLayout::installed,
                 program_dir / "samples", program_dir / "samples");
}

TEST(SampleLocation, ProgramOutsideItsBuildTreeWithoutSamplesLooksBesideItself) {
    // A copied or broken installation must not quietly test the developer's files instead.
    Layout l;
    const fs::path program_dir = l.dir / "prefix" / "lib" / "ostrevane";
    expect_paths(locate_samples(program_dir / "ostrevane", l.source, l.build), SampleLayout::installed,
                 program_dir / "samples", program_dir / "samples");
    // A sibling folder whose name merely starts like the build folder is outside it.
    fs::create_directories(l.dir / "src" / "build-other");
    // Compared as plain text, "build-other" begins with "build", so the test of being inside has
    // to go by whole path components.
    EXPECT_EQ(locate_samples(l.dir / "src" / "build-other" / "ostrevane", l.source, l.build).layout,
              SampleLayout::installed);
}

TEST(SampleLocation, ABuildTreeReachedThroughALinkIsStillTheBuildTree) {
    if (!ostrevane::testing::links_can_be_made()) GTEST_SKIP() << ostrevane::testing::NO_LINKS;
    Layout l;
    // As written, the program's path lies outside the build tree; only resolving the link shows
    // that it is inside.
    fs::create_directory_symlink(l.build, l.dir / "link");
    expect_paths(locate_samples(l.dir / "link" / "gui" / "ostrevane", l.source, l.build),
                 SampleLayout::development, l.source / "output" / "pdf", l.source / "output");
}

TEST(SampleLocation, ThisBuildFindsTheCommittedSamples) {
    // Without arguments the running test program's own place is used, so this passes only when it
    // is run from its build tree.
    const SamplePaths found = locate_samples();
    EXPECT_EQ(found.layout, SampleLayout::development);
    const fs::path output = fs::path(OSTREVANE_SOURCE_ROOT) / "output";
    EXPECT_EQ(found.source_pdf, output / "pdf" / "source-report.pdf");
    for (const fs::path& p : {found.source_pdf, found.target_pdf, found.edited_csv}) {
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
    }
}

}  // namespace
