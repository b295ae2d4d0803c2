#pragma once

// Rows read from a scripted source PDF, a scripted plan at offset 1, and scripted answers of
// page render children: what the page panel's and the large view's tests start from.

#include "gui/fakes.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace ostrevane::testing {

inline constexpr const char* SOURCE_DIGEST = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
inline constexpr const char* TARGET_DIGEST = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

inline Json record(int depth, const std::string& title, int page) {
    return Json{{"depth", depth}, {"title", title}, {"page", page}, {"color", "#000000"}, {"bold", false},
                {"italic", false}};
}

inline Json source_info(const std::string& path) {
    return Json{{"path", path},
                {"sha256", SOURCE_DIGEST},
                {"pages", 5},
                {"rows", Json::array({record(1, "Intro", 1), record(2, "Detail", 2), record(1, "End", 4)})}};
}

inline Json plan_record() {
    return Json{{"version", 1},
                {"target_path", "/tmp/revised.pdf"},
                {"target_sha256", TARGET_DIGEST},
                {"pages", 5},
                {"rows", Json::array({record(1, "Intro", 2), record(2, "Detail", 3), record(1, "End", 5)})},
                {"offset", 1},
                {"existing_bookmarks", 4},
                {"input_pdf_version", "1.7"},
                {"output_pdf_version", "1.7"}};
}

// Rows read from a source PDF.
inline void loaded(AppHarness& h) {
    h.dialogs->answers.push_back("/tmp/source.pdf");
    h.app->open_source();
    finish_job(h, true, source_info("/tmp/source.pdf"));
}

// Rows read from a source PDF, then a preview at offset 1 shown in the tree.
inline void loaded_and_previewed(AppHarness& h) {
    loaded(h);
    h.app->offset.set("1");
    h.app->preview();
    finish_job(h, true, plan_record());
    ASSERT_TRUE(h.app->plan);
}

// What the render operation answers: a real PNG of the given size.
inline Json render_result(int page, int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Json{{"page", page}, {"width", width}, {"height", height}, {"png", png.toBase64().toStdString()}};
}

// Lets a render child answer and end, and gives the renders' polls the time to see it.
inline void render_answers(ChildScript& script, bool ok, const Json& payload) {
    script.message = Json{{"ok", ok}, {"payload", payload}};
    script.end(0);
    AppHarness::pump_until([&] { return script.channel_closed; }, 2000);
}

}  // namespace ostrevane::testing
