/*
 * Checks the framing between parent and child from both ends: encode_frame builds the bytes and
 * FrameDecoder takes them in pieces of any size. A frame is a header line with a magic word,
 * version, body length and SHA-256 digest, followed by the JSON body. The tests tell apart
 * incomplete, where more bytes could still help, and garbled, where none can.
 */
#include "worker/framing.h"

#include "core/digest.h"

#include <gtest/gtest.h>

namespace ostrevane::worker {
namespace {

using core::Json;
using State = FrameDecoder::State;

const Json MESSAGE = {{"job_id", "j1"}, {"ok", true}, {"payload", {{"rows", Json::array({1, 2.5, "\u00e9"})}}}};

// Feeds everything in one piece to a new decoder, so no case inherits state from another.
State decode(const std::string& bytes, std::optional<Json>* message = nullptr) {
    FrameDecoder decoder;
    decoder.feed(bytes);
    if (message != nullptr) *message = decoder.message();
    return decoder.state();
}

TEST(Framing, AFrameFedByteByByteGivesTheMessage) {
    const std::string frame = encode_frame(MESSAGE);
    FrameDecoder decoder;
    // Stops one byte short, since every shorter prefix must stay incomplete and only the last byte
    // may complete the frame.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        decoder.feed(frame.substr(i, 1));
        ASSERT_EQ(decoder.state(), State::incomplete) << "after byte " << i;
    }
    decoder.feed(frame.substr(frame.size() - 1));
    ASSERT_EQ(decoder.state(), State::complete);
    EXPECT_EQ(*decoder.message(), MESSAGE);
    EXPECT_TRUE((*decoder.message())["payload"]["rows"][1].is_number_float());
}

TEST(Framing, AnythingButAWholeGoodFrameIsNoMessage) {
    const std::string frame = encode_frame(MESSAGE);
    // Index of the first body byte. The newline is at body - 1, so body - 2 is the last digit of
    // the digest.
    const std::size_t body = frame.find('\n') + 1;
    auto changed = [&](std::size_t at) {
        std::string f = frame;
        // Flipping this bit changes the case of a letter, so the first byte goes from 'O' to 'o'.
        f[at] ^= 0x20;
        return f;
    };
    // Length and digest are both right here, so a refusal can only come from the content itself.
    auto framed = [](const std::string& text) {
        return "OSTREVANE-MESSAGE 1 " + std::to_string(text.size()) + " " + core::sha256_hex(text) + "\n" + text;
    };
    // The length is right but the digest is not computed from the text, which leaves the digest as
    // the only fault.
    auto with_body = [](const std::string& text) {
        return "OSTREVANE-MESSAGE 1 " + std::to_string(text.size()) + " " + std::string(64, '0') + "\n" + text;
    };
    struct Case {
        const char* name;
        std::string bytes;
        State state;
    };
    // Only the first two cases could still become good frames. The bad headers must be refused at
    // once, even the one with no newline yet, or the parent would go on waiting for a body or a
    // line end.
    const Case cases[] = {
        {"truncated body", frame.substr(0, frame.size() - 1), State::incomplete},
        {"header only", frame.substr(0, body), State::incomplete},
        {"stray text first", "warning: something\n" + frame, State::garbled},
        {"magic changed", changed(0), State::garbled},
        {"body byte changed", changed(body + 3), State::garbled},
        {"digest changed", changed(body - 2), State::garbled},
        {"length too large", "OSTREVANE-MESSAGE 1 99999999999 " + std::string(64, '0') + "\n", State::garbled},
        {"length not a number", "OSTREVANE-MESSAGE 1 12x " + std::string(64, '0') + "\n", State::garbled},
        {"header never ends", "OSTREVANE-MESSAGE 1 " + std::string(200, '1'), State::garbled},
        {"wrong digest", with_body("{\"ok\":true,\"payload\":1}"), State::garbled},
        {"not a message shape", encode_frame(Json{{"payload", 1}, {"ok", true}}), State::garbled},
        {"ok not a truth value", encode_frame(Json{{"ok", 1}, {"payload", 1}}), State::garbled},
        {"job id not text", encode_frame(Json{{"job_id", 5}, {"ok", true}, {"payload", 1}}), State::garbled},
        {"not an object", encode_frame(Json::array({true, 1})), State::garbled},
        {"nested too deep", framed("{\"ok\":true,\"payload\":" + std::string(60000, '[') + std::string(60000, ']') + "}"),
         State::garbled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Json> message;
        EXPECT_EQ(decode(c.bytes, &message), c.state);
        EXPECT_FALSE(message.has_value());
    }
}

// A header may announce up to MAX_MESSAGE_BYTES before a single byte of the body has come; the
// decoder takes memory as the bytes arrive, so a child that announces much and sends little
// costs the parent little.
TEST(Framing, MemoryFollowsTheBytesThatArriveNotTheAnnouncedLength) {
    FrameDecoder decoder;
    decoder.feed("OSTREVANE-MESSAGE 1 " + std::to_string(MAX_MESSAGE_BYTES) + " " + std::string(64, '0') + "\n");
    ASSERT_EQ(decoder.state(), State::incomplete);
    // With only the header fed, the decoder may hold less than 64 KiB, whatever length was
    // announced.
    EXPECT_LT(decoder.held(), std::size_t{1} << 16);
    const std::string piece(std::size_t{1} << 20, ' ');
    for (int i = 0; i < 4; ++i) decoder.feed(piece);
    ASSERT_EQ(decoder.state(), State::incomplete);
    // Four pieces of 1 MiB have come. The 16 MiB limit leaves room for a buffer that grows in
    // steps, yet rules out reserving far ahead.
    EXPECT_LT(decoder.held(), std::size_t{16} << 20);
}

TEST(Framing, TextThatIsNotUtf8CannotBeFramed) {
    // The bytes FF and FE occur nowhere in UTF-8, so the JSON library throws while writing the
    // text and no frame is made.
    EXPECT_THROW(encode_frame(Json{{"ok", false}, {"payload", std::string("\xff\xfe")}}), Json::type_error);
}

}  // namespace
}  // namespace ostrevane::worker
