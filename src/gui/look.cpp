#include "gui/look.h"

#include "version/version.h"

#include <algorithm>

namespace ostrevane::gui {

QString window_title() {
    return QStringLiteral("Ostrevane ") + VERSION + " - " + "Personal edition" + " [" + BUILD_ID + "]";
}

QSize initial_size(QSize available) {
    return {std::min(1060, available.width() - 40), std::min(750, available.height() - 100)};
}

QSize minimum_size(QSize available) { return MINIMUM_SIZE.boundedTo(available); }

int wrap_width(int footer_width) { return std::max(200, footer_width - 8); }

QString font_family(const QStringList& installed, const QString& platform_sans) {
    return installed.contains(PREFERRED_FONT, Qt::CaseInsensitive) ? QString(PREFERRED_FONT) : platform_sans;
}

}  // namespace ostrevane::gui

namespace ostrevane::gui {

QString style_text(bool bold, bool italic) {
    if (bold && italic) return QStringLiteral("Bold / Italic");
    if (bold) return QStringLiteral("Bold");
    if (italic) return QStringLiteral("Italic");
    return {};
}

}  // namespace ostrevane::gui
