// Page renders in worker children: the image's size, what it shows, and every refusal.
#include "core/digest.h"
#include "render/page_render.h"
#include "worker/worker.h"

#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace ostrevane::render {
namespace {

using core::Json;
using namespace std::chrono_literals;

// Page 1: 400 x 200 points, its left half filled black. Page 2: the same, turned by /Rotate 90.
std::string two_pages() {
    // Both pages use content object 5, which fills x 0 to 200 of a 400 point wide page, so they
    // differ in /Rotate alone.
    testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 5 0 R >>");
    b.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Rotate 90 /Contents 5 0 R >>");
    b.set(5, testing::PdfBuilder::stream("", "0 g 0 0 200 200 re f"));
    return b.build();
}

// The render's message from a child of this program, after its clean exit.
Json rendered(const Json& args) {
    // The message is fetched before the join and the channel is closed last. EXPECT is used
    // because the ASSERT macros need a function returning void, and this one returns the message.
    auto child = worker::make_worker(RENDER_OPERATION, args);
    std::string error;
    EXPECT_TRUE(child->start(error)) << error;
    auto message = child->receive(RENDER_TIME_LIMIT);
    EXPECT_TRUE(child->join(5s));
    EXPECT_EQ(child->exit_code(), 0);
    child->close_channel();
    if (!message) {
        ADD_FAILURE() << "no message from the render child";
        return Json();
    }
    return *message;
}

Json request(const std::filesystem::path& path, const std::string& digest, int page, int width, int height) {
    return Json::array({path.string(), digest, page, width, height});
}

// at() throws when the payload has no image entry, while data that is no PNG gives a null QImage,
// which callers can test with isNull().
QImage image_of(const Json& payload) {
    const std::string text = payload.at(KEY_PNG).get<std::string>();
    return QImage::fromData(QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size()))), "PNG");
}

// A 400 x 200 page in a 100 x 100 box is scaled by min(100/400, 100/200) = 0.25 to 100 x 50. The
// long side must match exactly; the short one may be off by a pixel.
TEST(Render, APageIsFittedIntoTheBoxWithItsShapeAndContent) {
    testing::TempDir dir;
    const std::string pdf = two_pages();
    const auto path = dir.write("two.pdf", pdf);
    const std::string digest = core::sha256_hex(pdf);

    const Json wide = rendered(request(path, digest, 1, 100, 100));
    ASSERT_EQ(wide["ok"], true) << wide.dump();
    const QImage first = image_of(wide["payload"]);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(wide["payload"][KEY_PAGE], 1);
    EXPECT_EQ(first.width(), wide["payload"][KEY_WIDTH].get<int>());
    EXPECT_EQ(first.height(), wide["payload"][KEY_HEIGHT].get<int>());
    EXPECT_EQ(first.width(), 100);
    EXPECT_NEAR(first.height(), 50, 1);
    // The filled half is dark and the other light: the page was drawn, not only sized.
    EXPECT_LT(QColor(first.pixel(25, 25)).lightness(), 64);
    // At a scale of 0.25, pixel x = 75 is point 300, beyond the fill's edge at 200; x = 25 is
    // point 100, inside it.
    EXPECT_GT(QColor(first.pixel(75, 25)).lightness(), 192);

    // /Rotate 90 makes the page 200 x 400 as shown, so the same scale of 0.25 gives 50 x 100.
    const Json tall = rendered(request(path, digest, 2, 100, 100));
    ASSERT_EQ(tall["ok"], true) << tall.dump();
    const QImage second = image_of(tall["payload"]);
    EXPECT_NEAR(second.width(), 50, 1);
    EXPECT_EQ(second.height(), 100);
}

TEST(Render, ACommittedSamplePageFillsThePanelBox) {
    const std::filesystem::path sample = std::filesystem::path(OSTREVANE_SOURCE_ROOT) / "output/pdf/revised-report.pdf";
    const std::string digest = core::file_sha256(sample);
    const Json message = rendered(request(sample, digest, 5, 300, 400));
    ASSERT_EQ(message["ok"], true) << message.dump().substr(0, 300);
    const QImage page = image_of(message["payload"]);
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(page.width(), 300);
    EXPECT_LE(page.height(), 400);
    // The fit must be tight as well as inside the box: one side comes within a pixel of its limit,
    // whichever the page's shape decides.
    EXPECT_TRUE(page.width() >= 299 || page.height() >= 399) << page.width() << "x" << page.height();
}

TEST(Render, RefusalsCarryTheirSentence) {
    testing::TempDir dir;
    const std::string pdf = two_pages();
    const auto path = dir.write("two.pdf", pdf);
    const std::string digest = core::sha256_hex(pdf);
    const auto garbage = dir.write("garbage.pdf", "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\n%%EOF\n");
    const auto empty = dir.write("empty.pdf", "");
    struct Case {
        const char* name;
        Json args;
        std::string text;
    };
    // The garbage file comes with its own digest, so its refusal cannot be about a changed file.
    // The empty file comes with the digest of two.pdf and still reports emptiness, so that check
    // goes before the comparison of digests. The sides 15 and 4097 lie one step outside 16 to
    // 4096.
    const Case cases[] = {
        {"changed since it was read", request(path, core::sha256_hex(pdf + " "), 1, 100, 100), FILE_CHANGED},
        {"not a PDF Poppler can open", request(garbage, core::file_sha256(garbage), 1, 100, 100), PAGE_NOT_RENDERED},
        {"page beyond the last", request(path, digest, 3, 100, 100), PAGE_NOT_RENDERED},
        {"missing file", request(dir / "none.pdf", digest, 1, 100, 100), "The selected input is not an existing file."},
        {"empty file", request(empty, digest, 1, 100, 100), "The input file is empty."},
        {"digest of another shape", request(path, "ABC", 1, 100, 100),
         "The digest must be 64 lower-case hexadecimal digits."},
        {"page 0", request(path, digest, 0, 100, 100), "The page must lie between 1 and 3000."},
        {"box too small", request(path, digest, 1, 15, 100), "The width must lie between 16 and 4096."},
        {"box too large", request(path, digest, 1, 100, 4097), "The height must lie between 16 and 4096."},
        {"page as text", Json::array({path.string(), digest, "1", 100, 100}), "The page must be a whole number."},
        {"four arguments", Json::array({path.string(), digest, 1, 100}),
         "render_page takes 5 arguments but 4 were given."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json message = rendered(c.args);
        // Whole messages are compared, so an extra key fails too. rendered() also expects exit
        // code 0: a refusal is a normal answer, not a crash of the child.
        EXPECT_EQ(message, Json({{"ok", false}, {"payload", c.text}}));
    }
}

// Only the executable that offers renders runs them; a plain worker refuses the name.
TEST(Render, APlainWorkerDoesNotOfferIt) {
    // This calls the worker in the test's own process, with no child. The empty argument list must
    // not matter: the name is refused first.
    EXPECT_EQ(worker::worker(RENDER_OPERATION, Json::array()),
              Json({{"ok", false}, {"payload", "Unsupported file operation."}}));
}

}  // namespace
}  // namespace ostrevane::render
