// The self-check's own files, its report format, its window check and the runs that fail.
// The complete, passing run is the installed program's business (see CMakeLists.txt).
#include "core/errors.h"
#include "core/extraction.h"
#include "core/values.h"
#include "diagnostics/self_check.h"
#include "diagnostics/window_check.h"
#include "support/expect.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using namespace ostrevane::diagnostics;
using ostrevane::core::Json;
using ostrevane::testing::read_file;
using ostrevane::testing::TempDir;

const fs::path OUTPUT = fs::path(OSTREVANE_SOURCE_ROOT) / "output";

// The two PDFs lie in the "pdf" folder, while the CSV lies one level higher, in the output folder
// itself.
SamplePaths committed_samples() {
    return {SampleLayout::development, OUTPUT / "pdf" / SOURCE_SAMPLE, OUTPUT / "pdf" / TARGET_SAMPLE,
            OUTPUT / CSV_SAMPLE};
}

Environment with_samples(SamplePaths samples) {
    Environment environment;
    // The paths are captured by value because the returned environment outlives this function's
    // parameter. Only the sample lookup is replaced; the other settings keep their defaults.
    environment.locate = [samples] { return samples; };
    return environment;
}

// Parsing throws on malformed JSON, so a half-written report fails the test here.
Json report_in(const fs::path& dir) { return Json::parse(read_file(dir / REPORT_NAME)); }

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// `data` keeps the bytes the document is parsed from.
std::unique_ptr<QPDF> parsed(const fs::path& path, std::string& data) {
    data = read_file(path);
    auto pdf = std::make_unique<QPDF>();
    // Without recovery a damaged cross-reference table throws instead of being quietly rebuilt,
    // which would hide a badly written sample.
    pdf->setAttemptRecovery(false);
    // This only keeps warnings from being printed; they are still counted for the check below.
    pdf->setSuppressWarnings(true);
    pdf->processMemoryFile(path.string().c_str(), data.data(), data.size());
    // qpdf reads objects lazily. Loading all of them brings up their warnings before the count is
    // taken.
    pdf->getAllObjects();
    EXPECT_EQ(pdf->numWarnings(), 0u);
    return pdf;
}

// The signature field hangs only on the page's annotations: there is no /AcroForm that lists it,
// and its type is stored behind a reference. The gate must find it all the same.
TEST(SelfCheckFiles, UnsignedOrphanIsASignatureFieldTheGateRefuses) {
    TempDir dir;
    const fs::path path = dir / "orphan.pdf";
    unsigned_orphan(path);

    // Declared before the document so that it is destroyed after it, as the parsed document still
    // reads from these bytes.
    std::string data;
    const auto owner = parsed(path, data);
    QPDF& pdf = *owner;
    EXPECT_FALSE(pdf.getRoot().hasKey("/AcroForm"));
    QPDFObjectHandle page = pdf.getRoot().getKey("/Pages").getKey("/Kids").getArrayItem(0);
    EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 595 842 ]");
    QPDFObjectHandle widget = page.getKey("/Annots").getArrayItem(0);
    EXPECT_TRUE(widget.isIndirect());
    EXPECT_EQ(widget.getKey("/Subtype").unparse(), "/Widget");
    EXPECT_EQ(widget.getKey("/Rect").unparse(), "[ 10 10 100 40 ]");
    EXPECT_TRUE(widget.getKey("/FT").isIndirect());
    EXPECT_EQ(widget.getKey("/FT").getName(), "/Sig");

    EXPECT_PATCH_ERROR(ostrevane::core::read_pdf(path), "PDF signature fields are unsupported.");
}

TEST(SelfCheckFiles, VersionSamplesCarryTheirHeaderAndCatalogVersion) {
    TempDir dir;
    struct Case {
        const char* header;
        std::optional<std::string> catalog;
    };
    // The last case gives header and catalog different versions, so a sample that wrote one value
    // in both places would fail.
    for (const Case& c : {Case{"1.3", std::nullopt}, Case{"2.0", std::nullopt}, Case{"1.4", "1.7"}}) {
        SCOPED_TRACE(c.header);
        const fs::path path = dir / (std::string("v") + c.header + ".pdf");
        version_sample(path, c.header, c.catalog);
        std::string data;
        const auto owner = parsed(path, data);
        QPDF& pdf = *owner;
        // The first line is compared whole, up to the line feed, so trailing characters after the
        // version would show up.
        EXPECT_EQ(data.substr(0, data.find('\n')), std::string("%PDF-") + c.header);
        if (c.catalog) {
            EXPECT_EQ(pdf.getRoot().getKey("/Version").getName(), "/" + *c.catalog);
        } else {
            EXPECT_FALSE(pdf.getRoot().hasKey("/Version"));
        }
    }
}

TEST(SelfCheckFiles, SamplesNeverReplaceAFile) {
    TempDir dir;
    const fs::path taken = dir.write("taken.pdf", "mine");
    // Both writers must fail on a name already in use, and the file's content must be untouched
    // after the two attempts.
    EXPECT_THROW(unsigned_orphan(taken), std::system_error);
    EXPECT_THROW(version_sample(taken, "1.4", std::nullopt), std::system_error);
    EXPECT_EQ(read_file(taken), "mine");
}

TEST(SelfCheckReport, TwoSpaceIndentedAsciiWithRealsAndAFinalLineBreak) {
    Json report = Json::object();
    report["result"] = "PASS";
    report["cases"] = Json::object();
    report["layout"] = {{"pixels_per_inch", 96.0}, {"controls", {{"save", true}}}};
    report["versions"] = Json::array({Json{{"input_catalog", nullptr}}});
    report["seconds"] = 12.0;
    report["note"] = "Caf\xC3\xA9 \xE2\x80\x93 ok";
    report["bookmarks"] = 7;
    // Keys keep the order in which they were added, reals keep their ".0" while the integer 7 has
    // none, and an empty object stays on one line.
    EXPECT_EQ(report_text(report),
              "{\n"
              "  \"result\": \"PASS\",\n"
              "  \"cases\": {},\n"
              "  \"layout\": {\n"
              "    \"pixels_per_inch\": 96.0,\n"
              "    \"controls\": {\n"
              "      \"save\": true\n"
              "    }\n"
              "  },\n"
              "  \"versions\": [\n"
              "    {\n"
              "      \"input_catalog\": null\n"
              "    }\n"
              "  ],\n"
              "  \"seconds\": 12.0,\n"
              "  \"note\": \"Caf\\u00e9 \\u2013 ok\",\n"
              "  \"bookmarks\": 7\n"
              "}\n");
}

// Makes two rows per root, the root at level 1 and its child at level 2. roots(4) thus has eight
// rows but four roots, and a count of rows would not pass for a count of roots.
ostrevane::core::Rows roots(int count) {
    ostrevane::core::Rows rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({1, "Root " + std::to_string(i), 1, "#000000", false, false});
        rows.push_back({2, "Child " + std::to_string(i), 1, "#000000", false, false});
    }
    return rows;
}

TEST(SelfCheckWindow, FourRootsShownWithEveryControlInside) {
    const Json entry = window_check((OUTPUT / "pdf" / TARGET_SAMPLE).string(), roots(4), roots(4));
    EXPECT_EQ(entry.at("geometry"), "860x670");
    EXPECT_TRUE(entry.at("pixels_per_inch").is_number_float());
    EXPECT_GT(entry.at("pixels_per_inch").get<double>(), 0.0);
    EXPECT_EQ(entry.at("controls").dump(), R"({"confirm":true,"save":true,"cancel":true})");
    EXPECT_EQ(entry.at("manual_clicks"), false);
}

TEST(SelfCheckWindow, OtherRootCountsFail) {
    // One below and one above four, so the check must be exact and not just a minimum. Only the
    // last argument changes.
    for (int count : {3, 5}) {
        SCOPED_TRACE(count);
        try {
            window_check((OUTPUT / "pdf" / TARGET_SAMPLE).string(), roots(4), roots(count));
            ADD_FAILURE();
        } catch (const CheckFailure& failure) {
            EXPECT_STREQ(failure.what(), "GUI outline roots differ");
        }
    }
}

// An existing path makes run() throw instead of returning false, since a failure report written
// there would replace the earlier one.
TEST(SelfCheckRun, AnExistingFolderIsRefusedAndLeftAlone) {
    TempDir dir;
    const fs::path earlier = dir / "earlier";
    fs::create_directory(earlier);
    const fs::path kept = dir.write(std::string("earlier/") + REPORT_NAME, "{\"result\": \"PASS\"}\n");
    // Appending an empty path adds a trailing separator, so the same folder is given in two
    // spellings and both must be recognised.
    for (const fs::path& given : {earlier, earlier / ""}) {
        SCOPED_TRACE(given.string());
        EXPECT_THROW(run(given, with_samples(committed_samples())), CheckFailure);
        EXPECT_EQ(names_in(earlier), std::set<std::string>{REPORT_NAME});
        EXPECT_EQ(read_file(kept), "{\"result\": \"PASS\"}\n");
    }
    // Not a folder either: a file by that name.
    const fs::path file = dir.write("plain", "x");
    EXPECT_THROW(run(file, with_samples(committed_samples())), CheckFailure);
    EXPECT_EQ(read_file(file), "x");
}

TEST(SelfCheckRun, MissingParentsAreCreatedAndAMissingSampleFailsTheReport) {
    TempDir dir;
    const fs::path nowhere = dir / "no-samples";
    SamplePaths missing{SampleLayout::installed, nowhere / SOURCE_SAMPLE, nowhere / TARGET_SAMPLE, nowhere / CSV_SAMPLE};
    const fs::path check = dir / "a" / "b" / "check";
    // Once the folder has been created, a failure is told by the return value and a report in that
    // folder, not by an exception.
    EXPECT_FALSE(run(check, with_samples(missing)));

    EXPECT_EQ(names_in(check), std::set<std::string>{REPORT_NAME});
    const Json report = report_in(check);
    EXPECT_EQ(report.at("result"), "FAIL");
    EXPECT_EQ(report.at("cases"), Json::object());
    // All three samples are missing; the error must name the full path of the source PDF.
    EXPECT_NE(report.at("error").get<std::string>().find((nowhere / SOURCE_SAMPLE).string()), std::string::npos)
        << report.at("error");
    // The seven opening keys and the error, nothing else.
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"result", "external_customer", "version", "build_id", "qpdf", "cases",
                                              "scope", "error"}));
    EXPECT_EQ(report.at("scope"), SCOPE);
    EXPECT_EQ(report.at("qpdf"), QPDF::QPDFVersion());
}

TEST(SelfCheckRun, AnEightRowSampleCsvFailsTheCounts) {
    TempDir dir;
    SamplePaths samples = committed_samples();
    // The longer CSV is written to the temporary folder, so the committed one stays as it is. The
    // row is simply appended, which relies on the committed file ending in a line break. It is
    // well formed, so only the count is wrong.
    samples.edited_csv = dir.write("eight.csv", read_file(samples.edited_csv) + "2,'One more,4,#000000,false,false\r\n");
    const fs::path check = dir / "check";
    const std::string source_before = read_file(samples.source_pdf);
    EXPECT_FALSE(run(check, with_samples(samples)));

    const Json report = report_in(check);
    EXPECT_EQ(report.at("result"), "FAIL");
    EXPECT_EQ(report.at("error"), "Sample counts differ");
    EXPECT_EQ(report.at("cases"), Json::object());
    // A failed report has no "seconds" entry, and its cases stay empty although part of the work
    // was done.
    EXPECT_FALSE(report.contains("seconds"));
    // The chain got as far as publishing; the samples were only read.
    EXPECT_TRUE(fs::is_regular_file(check / "self-check-output.pdf"));
    // The stage file must be gone even though the run failed after publishing.
    EXPECT_FALSE(fs::exists(check / "self-check-stage.pdf"));
    EXPECT_EQ(read_file(samples.source_pdf), source_before);
}

}  // namespace
