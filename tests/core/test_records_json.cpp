// The JSON form of the records: exact keys and order one way, the kind tests and their
// sentences the other.
#include "core/files.h"
#include "core/records_json.h"
#include "support/expect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

using namespace ostrevane::core;

namespace {

constexpr const char* BAD_PATH_SENTENCE = "Choose a valid local file path.";
constexpr const char* BAD_PLAN_SENTENCE = "Invalid or unsupported plan. Preview the replacement again.";
constexpr const char* UNREADABLE = "The file worker returned an unreadable result. Nothing was changed.";

// The keys stand in the order the writer must use, since tests compare dumps. Bold and italic
// differ so that a mix-up of the two would show.
Json row(int depth, const std::string& title, int page, const std::string& color = "#000000") {
    return Json{{"depth", depth}, {"title", title}, {"page", page}, {"color", color}, {"bold", false}, {"italic", true}};
}

// Has the length of a SHA-256 digest in hex but belongs to no real file.
const std::string DIGEST(64, 'a');

// A plan that reads without error. Fault cases change one key of it at a time, so the sentence
// they get can only come from that key.
Json plan_record() {
    return Json{{"version", 1},
                {"target_path", "/tmp/target.pdf"},
                {"target_sha256", DIGEST},
                {"pages", 5},
                {"rows", Json::array({row(1, "Intro", 2), row(2, "Part", 3)})},
                {"offset", -1},
                {"existing_bookmarks", 4},
                {"input_pdf_version", "1.3"},
                {"output_pdf_version", "1.4"}};
}

// The row sits on page 3 of 3, the last page allowed; the fault case with page 4 is one beyond it.
Json source_record() {
    return Json{{"path", "/tmp/source.pdf"}, {"sha256", DIGEST}, {"pages", 3}, {"rows", Json::array({row(1, "Intro", 3)})}};
}

// The PDF form is the only one of the three stage records with a page count and a version.
Json pdf_stage_record() {
    return Json{{"output_path", "/tmp/.ostrevane-1.pdf"},
                {"sha256", DIGEST},
                {"bytes", 1234},
                {"row_count", 2},
                {"pages", 5},
                {"pdf_version", "1.7"},
                {"kind", "PDF"}};
}

Json csv_stage_record() {
    return Json{{"output_path", "/tmp/.ostrevane-2.csv"}, {"sha256", DIGEST}, {"bytes", 99}, {"row_count", 1}, {"kind", "CSV"}};
}

// A row count of 0 is accepted in a stage result.
Json json_stage_record() {
    return Json{{"output_path", "/tmp/.ostrevane-3.json"}, {"sha256", DIGEST}, {"bytes", 7}, {"row_count", 0}, {"kind", "JSON"}};
}

// `record` with `key` set to `value`, or without `key` when `value` is discarded.
Json with(Json record, const char* key, const Json& value) {
    // A discarded value marks a key to be removed, because null is a JSON value in its own right
    // and could not stand for absence. The record is a copy, so the caller's stays as it was.
    if (value.is_discarded()) {
        record.erase(key);
    } else {
        // Also adds a key the record lacks, which is how a CSV record is given a page count
        // further down.
        record[key] = value;
    }
    return record;
}

const Json ABSENT = Json(Json::value_t::discarded);

// One change to a good record and the sentence it must cause; the value ABSENT removes the key.
struct Fault {
    const char* key;
    Json value;
    std::string sentence;
};

}  // namespace

TEST(RecordsJson, EachRecordWritesItsKeysInOrderAndReadsBackEqual) {
    const Plan plan = plan_from_json(plan_record());
    EXPECT_EQ(plan.target_path, std::filesystem::path("/tmp/target.pdf"));
    EXPECT_EQ(plan.rows.size(), 2u);
    EXPECT_EQ(plan.offset, -1);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(plan.input_pdf_version, (PdfVersion{1, 3}));
    // The dump compares the key order and the kinds as well.
    EXPECT_EQ(to_json(plan).dump(), plan_record().dump());
    // Equal dumps prove the writer; this proves that reading its output loses no field of the
    // plan.
    EXPECT_EQ(plan_from_json(to_json(plan)), plan);

    const SourceInfo info = source_info_from_json(source_record());
    EXPECT_EQ(info.pages, 3);
    EXPECT_EQ(to_json(info).dump(), source_record().dump());
    EXPECT_EQ(source_info_from_json(to_json(info)), info);

    for (const Json& record : {pdf_stage_record(), csv_stage_record(), json_stage_record()}) {
        SCOPED_TRACE(record.dump());
        const StageResult result = stage_result_from_json(record);
        EXPECT_EQ(to_json(result).dump(), record.dump());
        EXPECT_EQ(stage_result_from_json(to_json(result)), result);
    }
    EXPECT_EQ(stage_result_from_json(pdf_stage_record()).kind, StagedKind::pdf);
    EXPECT_EQ(stage_result_from_json(csv_stage_record()).kind, StagedKind::csv);
    EXPECT_EQ(stage_result_from_json(json_stage_record()).kind, StagedKind::json);
}

TEST(RecordsJson, ReadingRowsNormalisesThemAsTheRowGateDoes) {
    // The lower-case colour must come back in upper case, so a plan read from JSON has the same
    // form of rows as one made by build_plan.
    const Plan plan = plan_from_json(with(plan_record(), "rows", Json::array({row(1, "Intro", 2, "#1f4e79")})));
    EXPECT_EQ(plan.rows[0].color, "#1F4E79");
}

TEST(RecordsJson, APlanKeepsTheSentenceOfEachFaultAsTheSaveGivesIt) {
    const std::string BAD_PAGE_COUNT = "The plan page count does not match the target PDF.";
    // The sentence depends on the key: path, digest, page count and rows have their own, and the
    // rest share the general one. The kind of a value counts as well as its amount. The JSON
    // library compares 1.0 equal to 1 and can convert true to the int 1, so a reader that only
    // compared or converted would let both through. A page count of 2^40 is a whole number but
    // does not fit a 32-bit int.
    const std::vector<Fault> faults{
        {"version", 2, BAD_PLAN_SENTENCE},
        {"version", "1", BAD_PLAN_SENTENCE},
        {"version", true, BAD_PLAN_SENTENCE},
        {"version", 1.0, BAD_PLAN_SENTENCE},
        {"version", ABSENT, BAD_PLAN_SENTENCE},
        {"target_path", ABSENT, BAD_PATH_SENTENCE},
        {"target_path", 5, BAD_PATH_SENTENCE},
        {"target_sha256", Json::array(), "The target PDF changed after preview. Build a new plan before saving."},
        {"pages", "5", BAD_PAGE_COUNT},
        {"pages", true, BAD_PAGE_COUNT},
        {"pages", 5.0, BAD_PAGE_COUNT},
        {"pages", Json(std::uint64_t{1} << 40), BAD_PAGE_COUNT},
        {"rows", Json::array(), "Provide 1 to 10,000 bookmarks; an empty replacement is refused."},
        {"rows", Json::array({row(2, "Deep", 1)}),
         "Bookmark row 1: depth must start at 1 and increase by at most one, up to 32."},
        {"rows", Json::object(), "Bookmarks must be supplied as a list of rows."},
        {"offset", true, BAD_PLAN_SENTENCE},
        {"offset", 3001, BAD_PLAN_SENTENCE},
        {"existing_bookmarks", "4", BAD_PLAN_SENTENCE},
        {"existing_bookmarks", -1, BAD_PLAN_SENTENCE},
        {"input_pdf_version", "1.10", BAD_PLAN_SENTENCE},
        {"output_pdf_version", 1.4, BAD_PLAN_SENTENCE},
        {"output_pdf_version", ABSENT, BAD_PLAN_SENTENCE},
    };
    for (const Fault& f : faults) {
        // Several faults share a key, so the trace names the value too.
        SCOPED_TRACE(std::string(f.key) + " = " + (f.value.is_discarded() ? "absent" : f.value.dump()));
        EXPECT_PATCH_ERROR(plan_from_json(with(plan_record(), f.key, f.value)), f.sentence);
    }
    // An array, a string and null have no keys to look up, so they get the general sentence and
    // not that of a missing path.
    for (const Json& not_a_record : {Json::array({1}), Json("plan"), Json()}) {
        EXPECT_PATCH_ERROR(plan_from_json(not_a_record), BAD_PLAN_SENTENCE);
    }
}

TEST(RecordsJson, ASourceInfoOfAnotherShapeIsUnreadable) {
    // Wrong kinds, missing keys and a page count of 0 make the whole result unreadable. A row past
    // the end is different: the record has the right shape, so the sentence of the row check comes
    // through, here for page 4 of 3.
    const std::vector<Fault> faults{
        {"path", 5, UNREADABLE},
        {"sha256", ABSENT, UNREADABLE},
        {"pages", "many", UNREADABLE},
        {"pages", 0, UNREADABLE},
        {"rows", Json::array({row(1, "Beyond", 4)}), "Bookmark row 1: page is outside the physical PDF page range."},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.key);
        EXPECT_PATCH_ERROR(source_info_from_json(with(source_record(), f.key, f.value)), f.sentence);
    }
    EXPECT_PATCH_ERROR(source_info_from_json(Json::array()), UNREADABLE);
    // A PDF without bookmarks has none.
    EXPECT_TRUE(source_info_from_json(with(source_record(), "rows", Json::array())).rows.empty());
}

TEST(RecordsJson, AStageResultKeepsTheSentencesOfPublication) {
    const std::string OTHER = "The worker returned a different staging path. No file was published.";
    const std::string SIZE = "Prepared file size changed. No file was published.";
    const std::string DIGEST_SENTENCE = "Prepared file verification failed. No file was published.";
    // Path, size and digest faults each have a sentence saying that no file was published; other
    // keys give the unreadable one. A size of 1234.0 is refused although it equals the good value,
    // because it is a real number. The base is the PDF record, so leaving out the page count is a
    // fault here, though the CSV and JSON forms do without it.
    const std::vector<Fault> faults{
        {"output_path", ABSENT, OTHER},
        {"output_path", 7, OTHER},
        {"bytes", ABSENT, SIZE},
        {"bytes", "1234", SIZE},
        {"bytes", 1234.0, SIZE},
        {"bytes", -1, SIZE},
        {"sha256", ABSENT, DIGEST_SENTENCE},
        {"sha256", 5, DIGEST_SENTENCE},
        {"row_count", true, UNREADABLE},
        {"pages", ABSENT, UNREADABLE},
        {"pdf_version", "1.8", UNREADABLE},
        {"kind", "XLS", UNREADABLE},
        {"kind", ABSENT, UNREADABLE},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.key);
        EXPECT_PATCH_ERROR(stage_result_from_json(with(pdf_stage_record(), f.key, f.value)), f.sentence);
    }
    // A CSV or JSON rows carry no page count or version.
    EXPECT_PATCH_ERROR(stage_result_from_json(with(csv_stage_record(), "pages", 5)), UNREADABLE);
    EXPECT_PATCH_ERROR(stage_result_from_json(with(json_stage_record(), "pdf_version", "1.7")), UNREADABLE);
    // A result that is no object gets the sentence of a wrong path, not the unreadable one that a
    // source info gives.
    EXPECT_PATCH_ERROR(stage_result_from_json(Json::array()), OTHER);
}

TEST(RecordsJson, OffsetIsAWholeNumberWithinThePageBound) {
    struct Case {
        const char* name;
        Json offset;
        std::optional<std::int64_t> value;
    };
    // Both bounds are included. The unsigned 2^63 is one more than the largest std::int64_t, so a
    // careless conversion would make it negative. True, 2.0 and "2" are refused by kind, although
    // each could be converted to a number within range.
    const Case cases[] = {
        {"zero", 0, 0},
        {"lowest", -3000, -3000},
        {"highest", 3000, 3000},
        {"below the bound", -3001, std::nullopt},
        {"above the bound", 3001, std::nullopt},
        {"a huge unsigned number", Json(std::uint64_t{1} << 63), std::nullopt},
        {"a truth value", true, std::nullopt},
        {"a whole real number", 2.0, std::nullopt},
        {"a digit string", "2", std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            // The value is compared as well, so a reader that accepted an offset but clamped or
            // altered it would fail.
            EXPECT_EQ(offset_from_json(c.offset), *c.value);
        } else {
            EXPECT_PATCH_ERROR(offset_from_json(c.offset), "Page offset must be a whole number between -3000 and 3000.");
        }
    }
}

TEST(RecordsJson, APathIsText) {
    // One sample of each kind other than text, with both whole and real numbers. The sentence is
    // passed in by the caller, so the same reader can serve records that report a bad path
    // differently.
    for (const Json& bad : {Json(), Json(5), Json(2.5), Json(true), Json::binary({1, 2}), Json::array(), Json::object()}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_PATCH_ERROR(path_from_json(bad, BAD_PATH_SENTENCE), BAD_PATH_SENTENCE);
    }
    // A non-ASCII name shows that the text is taken as UTF-8. Building a path straight from a
    // narrow string would use the system code page on Windows and could change the name. The next
    // line checks the way back, which must give the same text.
    EXPECT_EQ(path_from_json("caf\u00e9/a.pdf", BAD_PATH_SENTENCE), path_from_utf8("caf\u00e9/a.pdf"));
    EXPECT_EQ(path_json(path_from_utf8("caf\u00e9/a.pdf")), Json("caf\u00e9/a.pdf"));
}
