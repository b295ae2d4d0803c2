// Link-time stand-in while the worker module is being built on its own branch: the window's
// tests supply their own children, so nothing here runs. Removed when the worker lands.
#include "worker/worker.h"

#include <stdexcept>

namespace ostrevane::worker {

std::optional<int> run_if_worker_child(int, char**) { return std::nullopt; }

std::unique_ptr<Child> make_worker(const std::string&, const Json&, const std::optional<std::string>&) {
    throw std::runtime_error("The worker module is not part of this build.");
}

}  // namespace ostrevane::worker
