/*
 * Wraps a JSON message in a checked frame and, on the reading side, rebuilds it from bytes that
 * arrive in pieces of any size. The decoder buffers them, reads the header once its line break is
 * there, waits for the announced body, then checks digest, JSON and shape in that order. A failed
 * check leaves it garbled, and feed ignores whatever follows that or a complete message, so one
 * decoder serves one frame.
 */
#include "worker/framing.h"

#include "core/digest.h"
#include "core/json_text.h"

#include <charconv>
#include <variant>

namespace ostrevane::worker {
namespace {

constexpr std::string_view MAGIC = "OSTREVANE-MESSAGE 1 ";
// Magic, a length of at most 10 digits, a space, 64 hexadecimal digits and the line break.
constexpr std::size_t MAX_HEADER = MAGIC.size() + 10 + 1 + 64 + 1;

bool is_lower_hex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

// The member count is tested before a key is read, so the iterator always stands on a member; an
// empty object is refused there. The payload may be any value.
bool is_message(const core::Json& value) {
    if (!value.is_object()) return false;
    auto it = value.begin();
    if (value.size() == 3) {
        if (it.key() != "job_id" || !it.value().is_string()) return false;
        ++it;
    } else if (value.size() != 2) {
        return false;
    }
    if (it.key() != "ok" || !it.value().is_boolean()) return false;
    ++it;
    return it.key() == "payload";
}

std::string encode_frame(const core::Json& message) {
    std::string body = message.dump();
    std::string frame(MAGIC);
    frame += std::to_string(body.size());
    frame += ' ';
    frame += core::sha256_hex(body);
    frame += '\n';
    frame += body;
    return frame;
}

void FrameDecoder::feed(std::string_view bytes) {
    if (state_ != State::incomplete || bytes.empty()) return;
    buffer_.append(bytes);
    advance();
}

void FrameDecoder::advance() {
    if (header_size_ == 0) {
        // Judge the magic as soon as its first bytes are here, so a stray text is refused early.
        std::size_t known = std::min(buffer_.size(), MAGIC.size());
        if (std::string_view(buffer_).substr(0, known) != MAGIC.substr(0, known)) {
            state_ = State::garbled;
            return;
        }
        std::size_t end = buffer_.find('\n');
        if (end == std::string::npos) {
            // The longest header is 20 + 10 + 1 + 64 + 1 = 96 bytes with its line break, so 96
            // bytes without one can never become a header.
            if (buffer_.size() >= MAX_HEADER) state_ = State::garbled;
            return;
        }
        std::string_view rest = std::string_view(buffer_).substr(MAGIC.size(), end - MAGIC.size());
        std::size_t space = rest.find(' ');
        if (space == std::string_view::npos || space == 0 || space > 10) {
            state_ = State::garbled;
            return;
        }
        std::string_view length = rest.substr(0, space);
        std::string_view digest = rest.substr(space + 1);
        std::size_t size = 0;
        auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), size);
        // from_chars stops at the first non-digit, so "12a" leaves ptr short of the end and is
        // refused.
        if (ec != std::errc() || ptr != length.data() + length.size() || size > MAX_MESSAGE_BYTES ||
            digest.size() != 64 || !is_lower_hex(digest)) {
            state_ = State::garbled;
            return;
        }
        header_size_ = end + 1;
        body_size_ = size;
        digest_ = std::string(digest);
    }
    if (buffer_.size() < header_size_ + body_size_) return;

    std::string_view body = std::string_view(buffer_).substr(header_size_, body_size_);
    if (core::sha256_hex(body) != digest_) {
        state_ = State::garbled;
        return;
    }
    auto parsed = core::parse_json(body);
    if (!std::holds_alternative<core::Json>(parsed) || !is_message(std::get<core::Json>(parsed))) {
        state_ = State::garbled;
        return;
    }
    message_ = std::move(std::get<core::Json>(parsed));
    state_ = State::complete;
    // Swapping frees the memory that held() reports; clear() could keep the capacity.
    std::string().swap(buffer_);
}

}  // namespace ostrevane::worker
