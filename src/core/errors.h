#pragma once

// The one refusal type of the program and the guard convention built on it.

#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace ostrevane::core {

// A refusal: what() is one finished sentence for the user. It may carry the failure it
// replaced as a cause, which is never shown.
class PatchError : public std::runtime_error {
public:
    explicit PatchError(const std::string& sentence, std::exception_ptr cause = nullptr)
        : std::runtime_error(sentence), cause_(std::move(cause)) {}

    const std::exception_ptr& cause() const noexcept { return cause_; }

private:
    std::exception_ptr cause_;
};

// Runs `body`. A PatchError passes unchanged; any other failure becomes a PatchError with
// `sentence` (a text, or a function that makes one only when needed), the original attached
// as its cause. This is the only place that catches everything.
template <class Sentence, class Body>
decltype(auto) guarded(const Sentence& sentence, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const PatchError&) {
        throw;
    } catch (...) {
        if constexpr (std::is_invocable_v<const Sentence&>) {
            throw PatchError(std::string(sentence()), std::current_exception());
        } else {
            throw PatchError(std::string(sentence), std::current_exception());
        }
    }
}

}  // namespace ostrevane::core
