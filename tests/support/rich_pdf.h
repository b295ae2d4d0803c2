#pragma once

// Targets that carry what files from real producers carry, built from raw bytes, plus the
// qpdf command-line tool as an outside judge of the files the program writes.

#include "support/temp_dir.h"

#include <string>

namespace ostrevane::testing {

struct RichPdf {
    int pages = 5;
    std::string header = "%PDF-1.7";
    std::string catalog_extra;  // more catalog entries, e.g. "/Version /1.7"
    bool info = true;           // a document information dictionary in the trailer
    bool outline = true;        // an existing outline: A (children B, C), then D
    // Bytes of an unfiltered image of its own on every page, to make large files.
    long image_bytes_per_page = 0;
    // The XMP metadata Flate-compressed, in the catalog and on the shared image, as many
    // producers store it.
    bool compressed_metadata = false;
};

// The document has: a page tree with intermediate nodes whose root carries inherited
// /MediaBox and /Resources; a font and an image shared by every page (odd pages name the
// shared resources themselves, even pages inherit them); a Flate-compressed content stream per
// page; a link annotation per page whose /P is its page and whose /Dest is another page;
// named destinations in a /Names tree, /PageLabels, XMP /Metadata and an /OpenAction in the
// catalog; /Info strings in PDFDocEncoding and in UTF-16BE.
std::string rich_pdf(const RichPdf& options = {});

// `data` compressed as a /FlateDecode stream holds it.
std::string deflate(const std::string& data);

struct CommandResult {
    int status = -1;  // exit status, -1 when the command did not run
    std::string out;  // its standard output
};
CommandResult run_command(const std::string& command);

// The exit code of a command from std::system's status.
int exit_status(int system_status);

// Appended to a command: its output and diagnostics go nowhere.
#ifdef _WIN32
inline constexpr const char* DISCARD_OUTPUT = " >NUL 2>&1";
#else
inline constexpr const char* DISCARD_OUTPUT = " >/dev/null 2>&1";
#endif

// The same document rewritten by qpdf with object streams and a cross-reference stream (and
// every object renumbered); every stream keeps its raw bytes.
std::string with_object_streams(const std::string& pdf, const TempDir& dir);

// Quoted for the shell: single quotes for a POSIX shell, double quotes for cmd.exe (where a
// path holds none).
std::string shell_quote(const std::string& text);

}  // namespace ostrevane::testing
