/*
 * Works out the window's title, sizes and font family, and the words for a row's style. Sizes
 * follow from the space the caller passes in. The font is the preferred family if installed, else
 * the first one shipped, else the system's general font.
 */
#include "gui/look.h"

#include "version/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

#include <algorithm>

namespace ostrevane::gui {

QString window_title() {
    return QStringLiteral("Ostrevane ") + VERSION + " - " + "Personal edition" + " [" + BUILD_ID + "]";
}

QSize initial_size(QSize available) {
    // 1920x1040 available gives 1060x750; 1024x740 gives 984x640.
    return {std::min(1060, available.width() - 40), std::min(750, available.height() - 100)};
}

QSize minimum_size(QSize available) {
    return MINIMUM_SIZE.boundedTo(QSize(available.width(), available.height() - TITLE_BAR_ALLOWANCE));
}

int wrap_width(int footer_width) { return std::max(200, footer_width - 8); }

int tree_share(int width, int tree_whole, int panel_least) {
    const int share = width * 3 / 5;
    // The tree may pass three fifths only while the panel keeps its least: width 1000, whole tree
    // 700 and panel 350 give max(600, 650) = 650. At width 500 the three fifths win and the panel
    // gets 200.
    return std::max(share, std::min(tree_whole, width - panel_least));
}

QString font_family(const QStringList& installed, const QString& fallback) {
    return installed.contains(PREFERRED_FONT, Qt::CaseInsensitive) ? QString(PREFERRED_FONT) : fallback;
}

QString shipped_family(const QString& folder) {
    const QDir dir(folder);
    QString first;
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        // Every file is registered, even after the first family is found. One that fails to load
        // yields no families and is passed over.
        const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(dir.filePath(name)));
        if (first.isEmpty() && !families.isEmpty()) first = families.first();
    }
    return first;
}

QString window_font_family() {
    // Worked out on the first call and kept, so fonts are registered once; that call needs the
    // application object to exist.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        // Nothing is registered where Segoe UI is there to be used.
        QString fallback = installed.contains(PREFERRED_FONT, Qt::CaseInsensitive)
                               ? QString()
                               : shipped_family(QCoreApplication::applicationDirPath() + "/" + SHIPPED_FONTS);
        if (fallback.isEmpty()) fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        return font_family(installed, fallback);
    }();
    return family;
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
