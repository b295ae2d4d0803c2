#pragma once

// The window's fixed look and the pure rules behind its geometry, kept apart from the widgets
// so that a table of cases can test them.

#include <QSize>
#include <QString>
#include <QStringList>

namespace ostrevane::gui {

inline constexpr const char* BACKGROUND = "#edf1f6";
inline constexpr const char* FOREGROUND = "#15243b";
inline constexpr const char* PREFERRED_FONT = "Segoe UI";
inline constexpr int BODY_POINTS = 10;
inline constexpr int TITLE_POINTS = 19;
inline constexpr int BUTTON_PADDING = 8;
inline constexpr int TREE_ROW_HEIGHT = 28;
inline constexpr int CONTENT_MARGIN = 14;
inline constexpr int WRAP_WIDTH = 950;

inline constexpr QSize MINIMUM_SIZE{760, 520};

// "Ostrevane 1.0.1 - Personal edition [20260912-repair1]", from the release identity.
QString window_title();

// The first size of the window on a screen whose available area has the given size.
QSize initial_size(QSize available);

// Room kept for the window's title bar, which the window's own size does not count.
inline constexpr int TITLE_BAR_ALLOWANCE = 40;

// The least size of the window: MINIMUM_SIZE, or the available area less the title bar where
// that is smaller, so that the whole window with its frame fits the screen.
QSize minimum_size(QSize available);

// Wrap width of the footer's texts for a footer of the given width.
int wrap_width(int footer_width);

// The tree's part of `width`, the room it shares with the page panel: three fifths, or more
// where that is what every column of the tree needs whole (`tree_whole`), as long as the panel
// keeps its least width (`panel_least`). The panel has the rest.
int tree_share(int width, int tree_whole, int panel_least);

// "Segoe UI" where it is installed, otherwise the fallback family.
QString font_family(const QStringList& installed, const QString& fallback);

// The folder beside the program whose font files stand in where Segoe UI is missing. The
// Windows build ships one: a system without Segoe UI may offer the toolkit no font at all (Wine
// does so), and text would then be measured in a fallback box font several times too wide.
inline constexpr const char* SHIPPED_FONTS = "fonts";

// Registers every TrueType file in `folder` for this run and gives the family of the first
// that loads (in name order); empty when none does.
QString shipped_family(const QString& folder);

// The family of the window's texts: Segoe UI, else the family shipped beside the program, else
// the platform's general family. Worked out once per run.
QString window_font_family();

}  // namespace ostrevane::gui

namespace ostrevane::gui {

// The style column's text: "Bold", "Italic", "Bold / Italic" or empty.
QString style_text(bool bold, bool italic);

}  // namespace ostrevane::gui
