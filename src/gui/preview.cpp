// Previewing the mapping: a plan built in a job against the target, shown in the tree.
#include "gui/app.h"

#include "core/errors.h"
#include "core/offset_text.h"
#include "core/records_json.h"
#include "gui/output_paths.h"

#include <QPushButton>

namespace ostrevane::gui {
namespace {

// A plan the window cannot read is the worker's fault, whichever of its fields is wrong.
core::Plan received_plan(const Json& received) {
    try {
        return core::plan_from_json(received);
    } catch (const core::PatchError&) {
        throw core::PatchError(UNREADABLE_RESULT, std::current_exception());
    }
}

}  // namespace

void App::preview() {
    if (!ready()) return;
    invalidate();
    std::int64_t shift = 0;
    try {
        shift = core::parse_offset(offset.get().toStdString());
    } catch (const core::PatchError& refusal) {
        error(QString::fromUtf8(refusal.what()));
        return;
    }
    // Without a target there is nothing to preview against: it is asked for first.
    if (target.get().trimmed().isEmpty()) {
        open_target();
        if (target.get().trimmed().isEmpty()) return;
    }
    run(worker::build_plan_request(file_path(target.get()), rows.list(), shift),
        [this](const Json& received) { planned(received_plan(received)); });
}

void App::planned(const core::Plan& received) {
    plan = received;
    display(received.rows);
    const QString input = QString::fromStdString(core::_version_text(received.input_pdf_version));
    const QString output = QString::fromStdString(core::_version_text(received.output_pdf_version));
    const QString version_note =
        input == output ? QString()
                        : " PDF declaration: " + input + QString::fromUtf8(" \u2192 ") + output +
                              " for bookmark styles/catalog requirements.";
    mapping.set("Ready: " + QString::number(received.rows.size()) + " bookmarks / " + QString::number(received.pages) +
                " pages. Replace " + QString::number(received.existing_bookmarks) +
                " existing bookmarks in a NEW file. Check every destination in your viewer." + version_note);
    status.set(PREVIEW_READY);
    status_says_ready_ = true;
    save_button->setEnabled(true);
}

}  // namespace ostrevane::gui
