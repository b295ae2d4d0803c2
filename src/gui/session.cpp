/*
 * Maps each job phase to its fixed upper-case text through a switch that has no default label.
 */
#include "gui/session.h"

namespace ostrevane::gui {

std::string_view phase_name(JobPhase phase) {
    switch (phase) {
    case JobPhase::preparing:
        return "PREPARING";
    case JobPhase::stop_unconfirmed:
        return "STOP_UNCONFIRMED";
    case JobPhase::ready_to_commit:
        return "READY_TO_COMMIT";
    case JobPhase::committing:
        return "COMMITTING";
    case JobPhase::committed:
        return "COMMITTED";
    case JobPhase::committed_with_warning:
        return "COMMITTED_WITH_WARNING";
    case JobPhase::cancelled:
        return "CANCELLED";
    }
    // Reached only by a value that is none of the enumerators.
    return "PREPARING";
}

}  // namespace ostrevane::gui
