/*
 * Checks how a bookmark plan is saved into a new PDF, from the bytes written to the sentence given
 * when a save is refused. A typical test writes a generated target into a temporary directory,
 * turns rows into a Plan with build_plan and hands that to apply_plan. What was written is then
 * read back twice, by the project's own reader and by qpdf, so that a mistake shared by writer and
 * reader still shows. The plan carries the digest of the target, so the target has to stay the
 * same from build_plan to the end of the save; some tests break this on purpose. _apply_plan also
 * takes hooks that run in the middle of a save, which lets a test alter the target or the
 * serialised bytes at that point.
 */
#include "core/digest.h"
#include "core/extraction.h"
#include "core/gate.h"
#include "core/plan.h"
#include "core/records_json.h"
#include "core/replace.h"
#include "core/versions.h"
#include "support/expect.h"
#include "support/pdf_builder.h"
#include "support/rich_pdf.h"
#include "support/temp_dir.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QUtil.hh>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

using namespace ostrevane::core;
using namespace ostrevane::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* PLAN_SENTENCE = "Invalid or unsupported plan. Preview the replacement again.";
constexpr const char* OVERWRITE = "Choose a new output filename. Source and target files cannot be overwritten.";

// Depth and page both count from 1. The defaults are the plain look, black and neither bold nor
// italic, so a test names a colour or style only where it matters.
BookmarkRow row(int depth, const std::string& title, int page, const std::string& color = "#000000", bool bold = false,
                bool italic = false) {
    return BookmarkRow{depth, title, page, color, bold, italic};
}

// Depths 1, 2, 3, 2, 1 with every colour, style and kind of title that must come back exactly.
Rows nested_rows() {
    // The first title holds parentheses and a backslash, which have a meaning of their own inside
    // a literal PDF string, and characters outside ASCII. The pages run from 1 to 5, so a target
    // for these rows needs at least five pages.
    return Rows({row(1, "Chapter \xe2\x98\xba (one) \\ done", 1, "#ff8000", true, false),
                        row(2, "Caf\xc3\xa9 \xf0\x9f\x8f\xb3\xef\xb8\x8f", 2, "#000000", false, true),
                        row(3, "Tab\tand line\nbreak", 3, "#1F4E79", true, true),
                        row(2, "\xef\xbf\xbd replacement", 4, "#FFFFFF"),
                        row(1, std::string(4096, 'x'), 5, "#808080")});
}

// The outline as the qpdf tool sees it, flattened depth first: (depth, title, page).
void flatten(const nlohmann::json& items, int depth, Json& out) {
    // A parent is appended before its kids are visited, which gives the same order as the rows of
    // a plan. Since the depth comes from the recursion, a wrongly linked item shows up as a wrong
    // depth or position.
    for (const auto& item : items) {
        out.push_back(Json::array({depth, item.at("title"), item.at("destpageposfrom1")}));
        flatten(item.at("kids"), depth + 1, out);
    }
}

Json qpdf_outline(const fs::path& pdf) {
    // Having qpdf read the file in a separate process keeps this check independent of the
    // project's reader. The exit status must be 0, so a file that qpdf reads only with warnings
    // fails here too.
    CommandResult r = run_command("qpdf --json=2 --json-key=outlines " + shell_quote(pdf.string()));
    EXPECT_EQ(r.status, 0);
    Json flat = Json::array();
    // The walk starts at depth 1 because plan rows count depth from 1, and destpageposfrom1 counts
    // pages from 1 as well, so neither number needs converting.
    flatten(nlohmann::json::parse(r.out).at("outlines"), 1, flat);
    return flat;
}

// Builds the same triples as qpdf_outline so that the two can be compared directly. Colour, bold
// and italic are not part of them; those are covered by comparing the rows from read_pdf with the
// plan's.
Json planned_outline(const Rows& rows) {
    Json flat = Json::array();
    for (const auto& r : rows) flat.push_back(Json::array({r.depth, r.title, r.page}));
    return flat;
}

}  // namespace

TEST(ApplyPlan, WritesAVerifiedOutlineThatQpdfAccepts) {
    TempDir dir;
    RichPdf old_header;
    old_header.header = "%PDF-1.3";
    struct Case {
        const char* name;
        std::string target;
        const char* version;
    };
    const Case cases[] = {
        {"a plain target", rich_pdf(), "1.7"},
        {"a target with object and cross-reference streams", with_object_streams(rich_pdf(), dir), "1.7"},
        {"a 1.3 target, raised to 1.4", rich_pdf(old_header), "1.4"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own target and output. A shared output name would make
        // the second case fail, since apply_plan refuses an output that already exists.
        auto target = dir.write("target" + std::to_string(++n) + ".pdf", c.target);
        auto output = dir / ("output" + std::to_string(n) + ".pdf");
        const Plan plan = build_plan(target, nested_rows());

        const StageResult result = apply_plan(plan, output);

        const std::string written = read_file(output);
        // The digest and the size are computed from the file read back from disk, so the result
        // has to describe what was really written and not just what was meant to be written.
        Json expected = {{"output_path", output.string()},
                         {"sha256", sha256_hex(written)},
                         {"bytes", written.size()},
                         {"row_count", 5},
                         {"pages", 5},
                         {"pdf_version", c.version},
                         {"kind", "PDF"}};
        // As a worker sends it.
        EXPECT_EQ(to_json(result).dump(), expected.dump());
        EXPECT_EQ(header_line(written), std::string("%PDF-") + c.version);
        // Saving works on a copy: the target must still hold the bytes it had before.
        EXPECT_EQ(read_file(target), c.target);

        // Our own reader gives back exactly the planned rows, colours and styles included.
        EXPECT_EQ(read_pdf(output).rows, plan.rows);
        // An outside judge: the file is sound and its outline is the plan's.
        CommandResult check = run_command("qpdf --check " + shell_quote(output.string()) + " 2>&1");
        // The shell command joins the error stream to the output, so qpdf's complaints appear in
        // the failure message.
        EXPECT_EQ(check.status, 0) << check.out;
        // The expectation comes from plan.rows and not from nested_rows(), because the plan's rows
        // are the ones being saved and the row gate may normalise a value, such as the case of a
        // colour's letters.
        EXPECT_EQ(qpdf_outline(output), planned_outline(plan.rows));

        // Attributes that pages inherit stay on the page-tree root.
        QPDF q;
        // QPDF reads from this buffer without copying it, so written has to outlive q.
        q.processMemoryFile("output", written.data(), written.size());
        QPDFObjectHandle tree = q.getRoot().getKey("/Pages");
        EXPECT_TRUE(tree.getKey("/MediaBox").isArray());
        EXPECT_TRUE(tree.getKey("/Resources").isDictionary());
        // The root's /Count is the number of items visible when the outline opens. With nested
        // items open it is 5; with them closed it would be 2, for the two rows at depth 1.
        EXPECT_EQ(q.getRoot().getKey("/Outlines").getKey("/Count").getIntValue(), 5);
        // #ff8000 as reals with six places, so that 1 and 0 stay reals and 128 reads back as 128.
        EXPECT_EQ(q.getRoot().getKey("/Outlines").getKey("/First").getKey("/C").unparse(),
                  "[ 1.000000 0.501961 0.000000 ]");
    }
}

namespace {

// The trailer's /ID of a PDF file, each element as hexadecimal text.
std::pair<std::string, std::string> file_identifier(const std::string& pdf) {
    QPDF q;
    q.processMemoryFile("output", pdf.data(), pdf.size());
    QPDFObjectHandle id = q.getTrailer().getKey("/ID");
    return {QUtil::hex_encode(id.getArrayItem(0).getStringValue()), QUtil::hex_encode(id.getArrayItem(1).getStringValue())};
}

}  // namespace

TEST(ApplyPlan, TheFileIdentifierFollowsTheContent) {
    TempDir dir;
    RichPdf without_identifier;
    without_identifier.info = false;
    const std::string fixed = "31415926535897932384626433832795";  // the writer's placeholder
    // The first identifier expected in targets that have one, written as the hexadecimal text that
    // file_identifier returns.
    const std::string own = "00112233445566778899aabbccddeeff";
    struct Case {
        const char* name;
        std::string target;
        bool has_identifier;
    };
    const Case cases[] = {
        {"a target with an identifier", rich_pdf(), true},
        {"a target with object and cross-reference streams", with_object_streams(rich_pdf(), dir), true},
        {"a target without one", rich_pdf(without_identifier), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = dir.write("target" + std::to_string(++n) + ".pdf", c.target);
        const Plan plan = build_plan(target, nested_rows());
        // Same target but other rows, so a difference in the identifier can come only from the
        // outline.
        const Plan other_plan = build_plan(target, Rows{row(1, "other", 2)});
        const std::string base = "out" + std::to_string(n);
        // Files a and b come from one plan and c from the other. Because a and b have different
        // names and are saved one after the other, their equality also shows that neither the
        // output's name nor the time of saving reaches the bytes.
        apply_plan(plan, dir / (base + "a.pdf"));
        apply_plan(plan, dir / (base + "b.pdf"));
        apply_plan(other_plan, dir / (base + "c.pdf"));
        const std::string first = read_file(dir / (base + "a.pdf"));

        // Equal saves give equal files; other rows give another identifier.
        EXPECT_EQ(read_file(dir / (base + "b.pdf")), first);
        auto [id1, id2] = file_identifier(first);
        auto [other_id1, other_id2] = file_identifier(read_file(dir / (base + "c.pdf")));
        // The second identifier must differ from the placeholder, from the target's own identifier
        // and from that of the save with other rows. Together these show that it was computed for
        // this content.
        EXPECT_NE(id2, fixed);
        EXPECT_NE(id2, own);
        EXPECT_NE(other_id2, id2);
        if (c.has_identifier) {
            // The target's first identifier is kept: the output is another version of it.
            EXPECT_NE(c.target.find(own), std::string::npos);
            EXPECT_EQ(id1, own);
            EXPECT_EQ(other_id1, own);
        } else {
            // A file written for the first time has both identifiers equal.
            EXPECT_EQ(id1, id2);
            EXPECT_EQ(other_id1, other_id2);
        }
        // Searches the whole file, since a placeholder left anywhere, and not only in the parsed
        // /ID, would mean that the replacement was incomplete.
        EXPECT_EQ(first.find(fixed), std::string::npos);
    }
}

namespace {

// The raw bytes of every stream a PDF file holds, but those the writer makes anew (object and
// cross-reference streams).
std::multiset<std::string> raw_streams(const std::string& pdf) {
    QPDF q;
    q.processMemoryFile("pdf", pdf.data(), pdf.size());
    // A multiset because object numbers may change in a save, so streams are matched by content
    // alone, while two equal streams must still count as two.
    std::multiset<std::string> streams;
    for (QPDFObjectHandle& object : q.getAllObjects()) {
        if (!object.isStream()) continue;
        QPDFObjectHandle type = object.getDict().getKey("/Type");
        // The name is asked for only after isName, since many streams have no /Type and getKey
        // then gives a null object.
        if (type.isName() && (type.getName() == "/ObjStm" || type.getName() == "/XRef")) continue;
        // Raw data is the stream as stored, before filters are undone. Decoded data would be equal
        // even if the writer had stored the stream in another form, which is the very change to be
        // noticed.
        std::shared_ptr<Buffer> raw = object.getRawStreamData();
        streams.insert(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()));
    }
    return streams;
}

}  // namespace

// Many producers compress their XMP metadata; the writer would store it decoded, and the
// preservation check would then refuse every such save.
TEST(ApplyPlan, EveryStreamKeepsItsBytesCompressedMetadataIncluded) {
    TempDir dir;
    RichPdf compressed;
    compressed.compressed_metadata = true;
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"compressed metadata", rich_pdf(compressed)},
        {"compressed metadata in object streams", with_object_streams(rich_pdf(compressed), dir)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = dir.write("target" + std::to_string(++n) + ".pdf", c.target);
        auto output = dir / ("output" + std::to_string(n) + ".pdf");
        apply_plan(build_plan(target.string(), nested_rows()), output.string());
        // Equality works both ways: no stream may be lost or altered, and none may be added, so
        // the new outline must consist of plain objects without streams.
        EXPECT_EQ(raw_streams(read_file(output)), raw_streams(c.target));
    }
}

TEST(ApplyPlan, ShiftedRowsLandOnTheirShiftedPages) {
    TempDir dir;
    auto target = dir.write("target.pdf", rich_pdf());
    Rows rows{row(1, "a", 1), row(1, "b", 2), row(2, "c", 3), row(1, "d", 4)};
    // The third argument is added to each row's page, so 1, 2, 3, 4 become 2, 3, 4, 5. Page 5 is
    // the last page of the target, so the shift goes right up to the limit.
    const Plan plan = build_plan(target, rows, 1);
    auto output = dir / "out.pdf";
    apply_plan(plan, output);
    EXPECT_EQ(qpdf_outline(output), Json::parse(R"([[1,"a",2],[1,"b",3],[2,"c",4],[1,"d",5]])"));
}

TEST(ApplyPlan, ItemsOnOnePageOrOfOneColourKeepTheirOwnValues) {
    TempDir dir;
    auto target = dir.write("target.pdf", rich_pdf());
    // Four of the five items point to page 2, and a, b and d share one colour with different
    // styles. A value carried over from one item to another with the same page or colour would
    // show up in the comparison.
    Rows rows{row(1, "a", 2, "#FF8000"), row(1, "b", 2, "#FF8000", true), row(2, "c", 2, "#00FF00"),
              row(2, "d", 3, "#FF8000", false, true), row(1, "e", 2)};
    const Plan plan = build_plan(target, rows);
    auto output = dir / "out.pdf";
    apply_plan(plan, output);
    EXPECT_EQ(read_pdf(output).rows, plan.rows);
    EXPECT_EQ(qpdf_outline(output), planned_outline(plan.rows));
}

// The output's header is the highest of 1.4, the target's header and its catalog /Version. The
// catalog entry itself is left as it was: header 1.7 with /Version /1.4 gives header 1.7 and still
// 1.4 in the catalog, while header 1.4 with /Version /1.7 raises the header to 1.7.
TEST(ApplyPlan, VersionsOfTheOutput) {
    TempDir dir;
    struct Case {
        std::string header;
        std::string catalog;
        std::string output_header;
        std::optional<PdfVersion> output_catalog;
    };
    const Case cases[] = {
        {"%PDF-1.3", "", "%PDF-1.4", std::nullopt},
        {"%PDF-1.4", "", "%PDF-1.4", std::nullopt},
        {"%PDF-1.7", "", "%PDF-1.7", std::nullopt},
        {"%PDF-2.0", "", "%PDF-2.0", std::nullopt},
        {"%PDF-1.4", "/Version /1.7", "%PDF-1.7", PdfVersion{1, 7}},
        {"%PDF-1.7", "/Version /1.4", "%PDF-1.7", PdfVersion{1, 4}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header + " " + c.catalog);
        auto target = dir.write("t" + std::to_string(++n) + ".pdf", simple_pdf(2, c.catalog, c.header).build());
        auto output = dir / ("o" + std::to_string(n) + ".pdf");
        const StageResult result = apply_plan(build_plan(target, Rows{row(1, "x", 2)}), output);
        // An ASSERT, because the next line dereferences result.pdf.
        ASSERT_TRUE(result.pdf);
        EXPECT_EQ("%PDF-" + _version_text(result.pdf->pdf_version), c.output_header);
        auto written = _reader(read_file(output));
        VersionPair versions = _pdf_versions(*written);
        EXPECT_EQ(written->header_text, c.output_header);
        // An empty optional means that the catalog has no /Version, so this also checks that a
        // save which raises the header from 1.3 to 1.4 does not add one.
        EXPECT_EQ(versions.catalog, c.output_catalog);
    }
}

TEST(ApplyPlan, TenThousandRowsAtDepthOne) {
    TempDir dir;
    auto target = dir.write("target.pdf", rich_pdf());
    Rows rows;
    // 10,000 is the largest number of rows the gate admits. The pages cycle through the five of
    // the target: i = 0 gives page 1, i = 4 gives 5 and i = 5 gives 1 again.
    for (int i = 0; i < 10000; ++i) rows.push_back(row(1, "Row " + std::to_string(i), i % 5 + 1));
    auto output = dir / "out.pdf";
    const StageResult result = apply_plan(build_plan(target, rows), output);
    EXPECT_EQ(result.row_count, 10000);
    QPDF q;
    q.processFile(output.string().c_str());
    EXPECT_EQ(q.getRoot().getKey("/Outlines").getKey("/Count").getIntValue(), 10000);
}

// Each case differs from an acceptable save in one respect, so the sentence identifies the check
// that refused. The cases share the output path, so a file left behind by one would make later
// ones fail with the overwrite sentence instead of their own.
TEST(ApplyPlan, RefusesAndLeavesNothingBehind) {
    TempDir dir;
    const std::string bytes = rich_pdf();
    const auto target = dir.write("target.pdf", bytes);
    const Plan good = build_plan(target, Rows{row(1, "a", 1), row(1, "b", 5)});
    const auto output = dir / "out.pdf";
    const auto existing = dir.write("existing.pdf", "keep me");
    fs::create_directory(dir / "folder");

    struct Case {
        const char* name;
        std::function<Plan()> plan;
        fs::path output;
        std::string sentence;
    };
    // Kinds that a plan's JSON form may get wrong are its conversion's to refuse (records_json).
    auto changed = [&good](auto field, auto value) {
        return [&good, field, value] {
            Plan p = good;
            p.*field = value;
            return p;
        };
    };
    auto same = [&good] { return good; };
    const Case cases[] = {
        {"a plan of another version", changed(&Plan::version, 2), output, PLAN_SENTENCE},
        {"the output is the target", same, target, OVERWRITE},
        {"the output exists", same, existing, OVERWRITE},
        {"the output is a folder", same, dir / "folder", OVERWRITE},
        {"another target digest", changed(&Plan::target_sha256, sha256_hex("other")), output,
         "The target PDF changed after preview. Build a new plan before saving."},
        {"another page count", changed(&Plan::pages, 4), output, "The plan page count does not match the target PDF."},
        {"a row beyond the target", changed(&Plan::rows, Rows{row(1, "a", 1), row(1, "b", 6)}), output,
         "Bookmark row 2: page is outside the physical PDF page range."},
        {"a row the gate refuses", changed(&Plan::rows, Rows{row(2, "a", 1)}), output,
         "Bookmark row 1: depth must start at 1 and increase by at most one, up to 32."},
        {"no rows", changed(&Plan::rows, Rows()), output,
         "Provide 1 to 10,000 bookmarks; an empty replacement is refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PATCH_ERROR(apply_plan(c.plan(), c.output), c.sentence);
        EXPECT_FALSE(fs::exists(output));
        // This matters most for the case where the output is the target itself: the refusal has to
        // come before anything is written there.
        EXPECT_EQ(read_file(target), bytes);
        EXPECT_EQ(read_file(existing), "keep me");
    }
}

TEST(ApplyPlan, TargetChangedAfterPreview) {
    TempDir dir;
    std::string bytes = rich_pdf();
    auto target = dir.write("target.pdf", bytes);
    const Plan plan = build_plan(target, Rows{row(1, "a", 1)});
    // The + 1 steps over the parenthesis, so one r becomes R inside the string. Length and
    // structure stay the same and the file is still a valid PDF; only the digest in the plan can
    // reveal the change.
    bytes[bytes.find("(raw bytes)") + 1] = 'R';
    dir.write("target.pdf", bytes);
    auto output = dir / "out.pdf";
    EXPECT_PATCH_ERROR(apply_plan(plan, output),
                       "The target PDF changed after preview. Build a new plan before saving.");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(read_file(target), bytes);
}

TEST(ApplyPlan, TargetChangedWhileSaving) {
    TempDir dir;
    std::string bytes = rich_pdf();
    auto target = dir.write("target.pdf", bytes);
    const Plan plan = build_plan(target, Rows{row(1, "a", 1)});
    auto output = dir / "out.pdf";
    ApplyHooks hooks;
    bool ran = false;
    // Runs inside the save, after the target has passed the comparison with the plan's digest. The
    // expected sentence therefore differs from that of a target changed before the save: it is the
    // second hash that notices the edit.
    hooks.before_target_rehash = [&] {
        ran = true;
        std::string edited = bytes;
        edited[edited.find("(raw bytes)") + 1] = 'R';
        dir.write("target.pdf", edited);
    };
    EXPECT_PATCH_ERROR(_apply_plan(plan, output, hooks),
                       "The target PDF changed while saving. Preview again; no output was created.");
    // Without this the test could not show that the refusal followed from the edit made in the
    // hook.
    EXPECT_TRUE(ran);
    EXPECT_FALSE(fs::exists(output));
}

TEST(ApplyPlan, EachCheckOfTheReadBackOutputCanRefuse) {
    TempDir dir;
    const std::string bytes = rich_pdf();
    const auto target = dir.write("target.pdf", bytes);
    const Plan plan = build_plan(target, Rows{row(1, "Intro", 1, "#FF8000", true)});
    const auto output = dir / "out.pdf";

    // Each case changes the written bytes in place, at the same length, so the file still
    // passes the gate and only the check named fails.
    auto replace_once = [](Bytes& written, const std::string& from, const std::string& to) {
        std::string_view view(written.data(), written.size());
        std::size_t at = view.find(from);
        ASSERT_NE(at, std::string_view::npos) << from;
        ASSERT_EQ(view.find(from, at + 1), std::string_view::npos) << from;
        ASSERT_EQ(from.size(), to.size());
        std::copy(to.begin(), to.end(), written.data() + at);
    };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> tamper;
        const char* sentence;
    };
    // The title is stored as UTF-16 in hexadecimal behind the mark feff, so changing the final
    // 006f to 006e turns Intro into Intrn. The colour 0.401961 reads back as about 102.5 of 255
    // instead of 128. The last case throws an ordinary exception, whose text must not reach the
    // user: a general sentence takes its place.
    const Case cases[] = {
        {"another header version", [&](Bytes& b) { replace_once(b, "%PDF-1.7", "%PDF-1.6"); },
         "PDF version preservation verification failed; no output was created."},
        {"another title", [&](Bytes& b) { replace_once(b, "<feff0049006e00740072006f>", "<feff0049006e00740072006e>"); },
         "Output bookmark verification failed; no output was created."},
        {"another colour", [&](Bytes& b) { replace_once(b, "0.501961", "0.401961"); },
         "Output bookmark verification failed; no output was created."},
        {"another document information value", [&](Bytes& b) { replace_once(b, "(raw bytes)", "(raw bytez)"); },
         "PDF preservation verification failed; no output was created."},
        {"a failure that names no reason", [](Bytes&) { throw std::runtime_error("disk on fire"); },
         "The PDF could not be cloned and verified safely; no output was created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyHooks hooks;
        hooks.after_serialise = c.tamper;
        EXPECT_PATCH_ERROR(_apply_plan(plan, output, hooks), c.sentence);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(read_file(target), bytes);
    }
    // Untouched, the same plan is written.
    EXPECT_NO_THROW(apply_plan(plan, output));
}

TEST(ApplyPlan, RefusesAnOutputWhoseCatalogTheWriterWouldChange) {
    // The writer rewrites the ADBE extension's base version to the header it writes, so this
    // catalog cannot be kept unchanged, and the preservation check must catch it.
    TempDir dir;
    // The header is 1.4 and the catalog has no /Version, so the output is written as 1.4, and
    // /BaseVersion /1.7 would become /1.4.
    auto target = dir.write(
        "target.pdf",
        simple_pdf(1, "/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 >> >>", "%PDF-1.4").build());
    auto output = dir / "out.pdf";
    EXPECT_PATCH_ERROR(apply_plan(build_plan(target, Rows{row(1, "a", 1)}), output),
                       "PDF preservation verification failed; no output was created.");
    EXPECT_FALSE(fs::exists(output));
}

TEST(ApplyPlan, RefusesAResultAbove100MiB) {
    // One page whose image fills the target to just below the limit; twenty long titles then
    // push the result over it. Built in one buffer, since copies of 100 MiB are slow.
    TempDir dir;
    // 104857600 is 100 * 1024 * 1024. The 2,000 bytes held back leave room for the other objects,
    // the cross-reference table and the trailer.
    const std::size_t image = 104857600 - 2000;
    std::string bytes;
    bytes.reserve(104857600);
    std::vector<std::size_t> offsets;
    // The offset is stored first, so offsets.size() is then the object's number: the first call
    // writes object 1. The calls must stay in this order, because the bodies refer to each other
    // by number.
    auto object = [&](const std::string& body) {
        offsets.push_back(bytes.size());
        bytes += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    bytes += "%PDF-1.7\n";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The large stream hangs from the page through /PieceInfo. It has to be reachable, since qpdf
    // leaves out objects that nothing refers to and the output would then be small.
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /PieceInfo << /Big 4 0 R >> >>");
    // Object 4 is written by hand, because passing its body to the lambda would build further
    // strings of about 100 MiB.
    offsets.push_back(bytes.size());
    bytes += "4 0 obj\n<< /Length " + std::to_string(image) + " >>\nstream\n";
    bytes.append(image, 'A');
    bytes += "\nendstream\nendobj\n";
    const std::size_t xref = bytes.size();
    bytes += "xref\n0 5\n0000000000 65535 f\r\n";
    for (std::size_t offset : offsets) {
        char line[24];
        // A cross-reference entry is exactly 20 bytes: ten digits, a space, five digits, a space,
        // a letter and two line-end characters. With the closing null that makes 21, which fits in
        // 24.
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
        bytes += line;
    }
    bytes += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // The target itself has to be within the limit, so that it is the result, and not the input,
    // that is too large.
    ASSERT_LE(bytes.size(), 104857600U);
    auto target = dir.write("target.pdf", bytes);

    // The plan as build_plan makes it, without parsing the target once more.
    Plan plan;
    plan.target_path = target;
    // The digest has to match the file just written, or the save would be refused because of a
    // changed target before the size of the result mattered.
    plan.target_sha256 = sha256_hex(bytes);
    plan.pages = 1;
    // Twenty titles of 4,096 characters make 81,920 characters, far more than the 2,000 bytes
    // left, even at one byte each.
    plan.rows = Rows(20, row(1, std::string(4096, 'x'), 1));
    plan.input_pdf_version = plan.output_pdf_version = PdfVersion{1, 7};
    auto output = dir / "out.pdf";
    EXPECT_PATCH_ERROR(apply_plan(plan, output), "The resulting PDF exceeds 100 MiB; no output was created.");
    EXPECT_FALSE(fs::exists(output));
}
