#pragma once

// How the one message travels on a worker child's standard output. A frame is a header line
//   "OSTREVANE-MESSAGE 1 <length> <sha256 of the body>\n"
// followed by exactly <length> bytes of JSON. The length tells a truncated message from a whole
// one, and the digest tells a garbled one, so neither is ever taken for a message.

#include "core/values.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrevane::worker {

// The largest body accepted; a header that announces more is garbage, not a message.
inline constexpr std::size_t MAX_MESSAGE_BYTES = std::size_t{1} << 30;

// Whether `value` has exactly one of the two shapes a worker posts, keys in this order:
// {ok, payload} or {job_id, ok, payload}, with `ok` a truth value and `job_id` text. Nothing
// else is a message, however it arrives.
bool is_message(const core::Json& value);

// The frame for a message. Throws nlohmann::json::type_error when the message holds text that
// is not UTF-8.
std::string encode_frame(const core::Json& message);

// Reads a frame from the start of a growing buffer.
class FrameDecoder {
public:
    enum class State { incomplete, complete, garbled };

    // Adds bytes as they arrive; ignored once the frame is complete or found garbled.
    void feed(std::string_view bytes);
    State state() const { return state_; }
    // The message once state() is complete.
    const std::optional<core::Json>& message() const { return message_; }
    // The memory the decoder holds for bytes not yet judged: it follows what has arrived, never
    // what a header announces.
    std::size_t held() const { return buffer_.capacity(); }

private:
    void advance();

    std::string buffer_;
    std::size_t header_size_ = 0;  // bytes of the header line, once it has been read
    std::size_t body_size_ = 0;
    std::string digest_;
    State state_ = State::incomplete;
    std::optional<core::Json> message_;
};

}  // namespace ostrevane::worker
