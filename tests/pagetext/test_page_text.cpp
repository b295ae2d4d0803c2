// Page text and title finds in worker children: what a page's words are and where they stand,
// pages without text, the gate's refusals, a file changed since it was planned, arguments of
// the wrong shape, and the largest requests the limits allow.
#include "core/digest.h"
#include "core/files.h"
#include "core/gate.h"
#include "core/limits.h"
#include "core/page_text.h"
#include "core/title_finding.h"
#include "pagetext/text_protocol.h"
#include "worker/worker.h"

#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ostrevane::pagetext {
namespace {

using core::Json;
using namespace std::chrono_literals;

// Page 1: a bold 18-point heading at (72, 720) and a line of 10-point text under it. Page 2:
// nothing but a filled rectangle (no text). Page 3: turned by /Rotate 90, one word.
std::string three_pages() {
    // Object numbers tie the file together: 1 is the catalog, 2 the page tree, 3 to 5 the pages, 6
    // to 8 their content streams in the same order, 9 and 10 the plain and the bold font. A new
    // page needs its own objects as well as an entry in /Kids and a higher /Count.
    testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    const std::string resources = "/Resources << /Font << /F1 9 0 R /F2 10 0 R >> >>";
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 6 0 R >>");
    // No /Resources here: the content draws a rectangle and names no font.
    b.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>");
    // The media box stays 612 by 792 as on the other pages; only the turn makes the page 792 wide
    // and 612 high when shown.
    b.set(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 " + resources + " /Contents 8 0 R >>");
    b.set(6, testing::PdfBuilder::stream("", "BT /F2 18 Tf 72 720 Td (Methods and Results) Tj ET\n"
                                             "BT /F1 10 Tf 72 690 Td (We measured things.) Tj ET"));
    b.set(7, testing::PdfBuilder::stream("", "0 g 100 100 200 200 re f"));
    b.set(8, testing::PdfBuilder::stream("", "BT /F1 12 Tf 72 500 Td (Turned) Tj ET"));
    b.set(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.set(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    return b.build();
}

// The message of a child of this program, after its clean exit.
Json message_of(const char* operation, const Json& args) {
    // The child is this same test program started again, which main hands to the worker code
    // before any test runs. The message is received before the join, so a child with a long answer
    // is not waited for while it still has something to send. EXPECT is used throughout because
    // the ASSERT macros return without a value and cannot stand in a function that returns Json.
    auto child = worker::make_worker(operation, args);
    std::string error;
    EXPECT_TRUE(child->start(error)) << error;
    auto message = child->receive(worker::TIME_LIMIT);
    EXPECT_TRUE(child->join(5s));
    EXPECT_EQ(child->exit_code(), 0);
    child->close_channel();
    // The test is marked failed here and a null Json goes back, so that dereferencing an empty
    // optional is avoided.
    if (!message) {
        ADD_FAILURE() << "no message from the child";
        return Json();
    }
    return *message;
}

// A PDF on disk together with the digest a request must carry. The members are initialised in the
// order of their declaration, and path is made by calling dir, so dir has to stay first. The
// digest is taken from the bytes in memory, not read back from the file.
struct File {
    testing::TempDir dir;
    std::filesystem::path path;
    std::string digest;

    explicit File(const std::string& bytes) : path(dir.write("target.pdf", bytes)), digest(core::sha256_hex(bytes)) {}
};

TEST(PageText, WordsStandWhereThePageShowsThem) {
    File file(three_pages());
    // The arguments are path, digest, first page and last page. Both ends are included: 1 to 3
    // gives three payload entries, with page 1 at index 0.
    const Json message = message_of(PAGE_TEXT_OPERATION, Json::array({file.path.string(), file.digest, 1, 3}));
    ASSERT_TRUE(message["ok"].get<bool>()) << message.dump();
    const Json& payload = message["payload"];
    ASSERT_EQ(payload.size(), 3u);
    const core::PageText first = core::page_text_from(payload[0]);
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(first.width, 612);
    EXPECT_EQ(first.height, 792);
    ASSERT_EQ(first.lines.size(), 2u);
    // "Methods and Results" is drawn by one Tj but comes back as three words, each with its own
    // box, size and weight.
    ASSERT_EQ(first.lines[0].words.size(), 3u);
    const core::PageWord& heading = first.lines[0].words[0];
    EXPECT_EQ(heading.text, "Methods");
    EXPECT_EQ(heading.size, 18);
    EXPECT_TRUE(heading.bold);
    // From the top-left corner: the baseline at 792 - 720 = 72 points from the top.
    EXPECT_NEAR(heading.box.x0, 72, 0.5);
    // The PDF counts y upwards and the result counts it downwards. An 18-point word must straddle
    // its baseline at 72: the top edge lies between 54 and 72, the bottom edge between 72 and
    // 79.2. The ranges leave room for how the font's height is measured.
    EXPECT_GT(heading.box.y0, 72 - 18);
    EXPECT_LT(heading.box.y0, 72);
    EXPECT_GT(heading.box.y1, 72);
    EXPECT_LT(heading.box.y1, 72 + 18 * 0.4);
    EXPECT_EQ(first.lines[1].words[0].text, "We");
    EXPECT_EQ(first.lines[1].words[0].size, 10);
    EXPECT_FALSE(first.lines[1].words[0].bold);

    const core::PageText second = core::page_text_from(payload[1]);
    EXPECT_EQ(second.page, 2);
    // A page without text still has its entry, so the index in the payload keeps matching the page
    // asked for.
    EXPECT_FALSE(second.has_text());

    const core::PageText third = core::page_text_from(payload[2]);
    // Width and height are those of the turned page, the reverse of page 1.
    EXPECT_EQ(third.width, 792);
    EXPECT_EQ(third.height, 612);
    ASSERT_EQ(third.lines.size(), 1u);
    EXPECT_EQ(third.lines[0].words[0].text, "Turned");
}

TEST(PageText, TitlesAreFoundOnTheirPages) {
    File file(three_pages());
    // Finds refer to titles by their index in this list: "We measured" is 0, "2 Methods and
    // Results" is 1 and "Absent" is 2. The heading on the page has no "2" before it, so title 1 is
    // found only if its leading number may be missing.
    const Json titles = Json::array({"We measured", "2 Methods and Results", "Absent"});
    const Json message = message_of(FIND_TITLES_OPERATION, Json::array({file.path.string(), file.digest, titles, 1, 2}));
    ASSERT_TRUE(message["ok"].get<bool>()) << message.dump();
    ASSERT_EQ(message["payload"].size(), 2u);
    const core::PageFindings first = core::findings_from(message["payload"][0]);
    ASSERT_EQ(first.finds.size(), 2u);
    // The finds follow the page from top to bottom, not the order of the titles: the heading at
    // 720 comes before the line at 690, so index 1 comes before index 0.
    EXPECT_EQ(first.finds[0].title, 1);
    EXPECT_TRUE(first.finds[0].line_end);
    EXPECT_TRUE(first.finds[0].bold);
    // One box for each word found: "Methods", "and", "Results". The "2" has none.
    EXPECT_EQ(first.finds[0].boxes.size(), 3u);
    EXPECT_EQ(first.finds[1].title, 0);
    // On the page this title runs straight on into "things." in the same line.
    EXPECT_FALSE(first.finds[1].set_apart);
    const core::PageFindings second = core::findings_from(message["payload"][1]);
    EXPECT_EQ(second.lines, 0);
    EXPECT_TRUE(second.finds.empty());
}

// A refusal is an ordinary answer: ok is false and the payload is the sentence itself. As
// message_of also expects exit code 0, a child that crashed on bad input would fail here even if
// its sentence had arrived.
TEST(PageText, RefusalsKeepTheirSentences) {
    File file(three_pages());
    testing::TempDir other;
    // The request for this file carries the true digest of these bytes, so the refusal must come
    // from reading it as a PDF and not from the digest check.
    const std::string damaged = other.write("damaged.pdf", "%PDF-1.7\nnot a PDF at all\n").string();
    const std::string missing = (other / "missing.pdf").string();
    struct Case {
        const char* name;
        const char* operation;
        Json args;
        std::string text;
    };
    const std::string path = file.path.string();
    const Json titles = Json::array({"Methods"});
    // The sentences also show which check speaks. Pages 3 to 2 are refused with the bound 3000,
    // which does not depend on the file, while 2 to 4 is refused with the file's own count of 3.
    // The missing file is sent with a digest that belongs to another file and is still reported as
    // missing. The size cases go one past the limit: 4,097 characters and 10,001 titles.
    const std::vector<Case> cases = {
        {"a damaged file", PAGE_TEXT_OPERATION, Json::array({damaged, core::sha256_hex("%PDF-1.7\nnot a PDF at all\n"), 1, 1}),
         core::UNSAFE_PDF},
        {"a missing file", FIND_TITLES_OPERATION, Json::array({missing, file.digest, titles, 1, 1}), core::NOT_A_FILE},
        {"a file changed since it was planned", PAGE_TEXT_OPERATION,
         Json::array({path, core::sha256_hex("something else"), 1, 1}), core::FILE_CHANGED},
        {"a digest that is none", PAGE_TEXT_OPERATION, Json::array({path, "ABC", 1, 1}),
         "The digest must be 64 lower-case hexadecimal digits."},
        {"pages past the end", PAGE_TEXT_OPERATION, Json::array({path, file.digest, 2, 4}),
         "The last page must lie within the file's 3 pages."},
        {"pages the wrong way round", PAGE_TEXT_OPERATION, Json::array({path, file.digest, 3, 2}),
         "The last page must lie between 3 and 3000."},
        {"a page as text", PAGE_TEXT_OPERATION, Json::array({path, file.digest, "1", 2}), "The first page must be a whole number."},
        {"too few arguments", PAGE_TEXT_OPERATION, Json::array({path, file.digest, 1}),
         "page_text takes 4 arguments but 3 were given."},
        {"titles not a list", FIND_TITLES_OPERATION, Json::array({path, file.digest, "Methods", 1, 1}), "The titles must be a list."},
        {"a title that is no text", FIND_TITLES_OPERATION, Json::array({path, file.digest, Json::array({7}), 1, 1}),
         "The title must be text."},
        {"a title over 4,096 characters", FIND_TITLES_OPERATION,
         Json::array({path, file.digest, Json::array({std::string(core::MAX_TITLE + 1, 'x')}), 1, 1}),
         "A title must be at most 4,096 characters long."},
        {"more than 10,000 titles", FIND_TITLES_OPERATION,
         Json::array({path, file.digest, Json(std::vector<std::string>(core::MAX_BOOKMARKS + 1, "x")), 1, 1}),
         "At most 10,000 titles can be searched at once."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json message = message_of(c.operation, c.args);
        EXPECT_FALSE(message["ok"].get<bool>());
        EXPECT_EQ(message["payload"], c.text);
    }
}

TEST(PageText, TheLargestRequestStaysWithinTheLimits) {
    File file(three_pages());
    // 10,000 titles of 4,096 characters each, every one distinct; one of them is on page 1.
    std::vector<std::string> titles;
    // The number goes in before the padding, so cutting or filling to MAX_TITLE leaves the titles
    // distinct. The 9,999 titles made here come to 40,955,904 characters, all of which have to
    // reach the child as one request.
    for (int i = 0; i < core::MAX_BOOKMARKS - 1; ++i) {
        std::string title = "Title " + std::to_string(i) + " ";
        title.resize(static_cast<std::size_t>(core::MAX_TITLE), 'w');
        titles.push_back(std::move(title));
    }
    titles.push_back("Methods and Results");
    const Json message = message_of(FIND_TITLES_OPERATION, Json::array({file.path.string(), file.digest, titles, 1, 3}));
    // Only the first 200 characters are printed, as a failing payload could be very long.
    ASSERT_TRUE(message["ok"].get<bool>()) << message["payload"].dump().substr(0, 200);
    const core::PageFindings first = core::findings_from(message["payload"][0]);
    ASSERT_EQ(first.finds.size(), 1u);
    // The one title on the page was added last, so its index is 9,999: the whole list arrived, in
    // order.
    EXPECT_EQ(first.finds[0].title, core::MAX_BOOKMARKS - 1);
}

}  // namespace
}  // namespace ostrevane::pagetext
