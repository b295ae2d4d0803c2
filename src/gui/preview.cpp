// Previewing the mapping: a plan built in a job against the target, shown in the tree.
#include "gui/app.h"

#include "core/errors.h"
#include "worker/offset_text.h"

#include <QPushButton>

#include <tuple>

namespace ostrevane::gui {
void App::preview() {
    if (!ready()) return;
    invalidate();
    std::int64_t shift = 0;
    try {
        shift = worker::parse_offset(offset.get().toStdString());
    } catch (const core::PatchError& refusal) {
        error(QString::fromUtf8(refusal.what()));
        return;
    }
    run("build_plan", Json::array({target.get().toStdString(), core::row_records(rows.list()), shift}),
        [this](const Json& received) { planned(received); });
}

void App::planned(const Json& received) {
    // Everything the window shows is read before anything changes.
    auto [shown, pages, existing, input, output] = core::guarded(UNREADABLE_RESULT, [&received] {
        return std::tuple(core::_validate_rows(received.at("rows")), received.at("pages").get<std::int64_t>(),
                          received.at("existing_bookmarks").get<std::int64_t>(),
                          QString::fromStdString(received.at("input_pdf_version").get<std::string>()),
                          QString::fromStdString(received.at("output_pdf_version").get<std::string>()));
    });
    plan = received;
    display(shown);
    const QString version_note =
        input == output ? QString()
                        : " PDF declaration: " + input + QString::fromUtf8(" \u2192 ") + output +
                              " for bookmark styles/catalog requirements.";
    mapping.set("Ready: " + QString::number(shown.size()) + " bookmarks / " + QString::number(pages) +
                " pages. Replace " + QString::number(existing) +
                " existing bookmarks in a NEW file. Check every destination in your viewer." + version_note);
    status.set(PREVIEW_READY);
    save_button->setEnabled(true);
}

}  // namespace ostrevane::gui
