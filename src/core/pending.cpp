// Operations whose real implementation has not landed yet. Each one refuses plainly; remove
// an entry when its implementation arrives.
#include "core/operations.h"

namespace ostrevane::core {
namespace {
[[noreturn]] void pending() { throw PatchError("This operation is not available in this build."); }
}  // namespace

Json read_pdf(const Json&) { pending(); }

}  // namespace ostrevane::core
