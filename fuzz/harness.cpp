/*
 * Ends a fuzz run by printing one line on standard error and aborting, for an exception that got
 * out or a condition that came out false.
 */
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

namespace ostrevane::fuzz {

void escaped(std::string_view context) {
    std::string kind = "a value that is no exception";
    std::string text;
    try {
        // Rethrows the caller's exception to sort it by type, so this works only inside a catch
        // block; with none in flight it ends in std::terminate.
        throw;
    } catch (const core::PatchError& refusal) {
        kind = "a refusal";
        text = refusal.what();
    } catch (const std::exception& failure) {
        kind = typeid(failure).name();
        text = failure.what();
    } catch (...) {
    }
    std::fprintf(stderr, "\n%.*s: %s escaped: %s\n", static_cast<int>(context.size()), context.data(), kind.c_str(),
                 text.c_str());
    std::abort();
}

void require(bool condition, std::string_view what) {
    if (condition) return;
    std::fprintf(stderr, "\nbroken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace ostrevane::fuzz
