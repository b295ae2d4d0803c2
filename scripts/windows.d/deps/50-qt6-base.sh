#!/usr/bin/env bash
# part: window
# source: qt6-base 6.4.2+dfsg host=qt6-base-dev
# Qt 6 (Core, Gui, Widgets, Test, the windows platform plugin and the vista style) from Debian's
# qt6-base source package, shared, with the host's Qt of the same version as its build tools
# (moc, uic, rcc run on the host). About 30 minutes on two cores: the longest step of a cold
# set-up, and the reason everything lives in a cache.
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
win_fetch_source
src=$WIN_SOURCE_DIR

# With Direct2D off, Qt Gui leaves out the DirectWrite font database but the windows platform
# plugin still refers to it when DirectWrite 3 is on, and qwindows.dll fails to link. Guard the
# plugin's two uses as Gui guards the class; fonts then come from the GDI database, 6.4's
# default anyway.
file=$src/src/plugins/platforms/windows/qwindowsintegration.cpp
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$file"
[ "$(grep -c '^#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)$' "$file")" = 2 ] ||
  { echo "windows: the DirectWrite guard in $file no longer matches; check the Qt source" >&2; exit 1; }

# Only what the window and its tests use. Debian's "+dfsg" source has no wintab (tablet events
# off) and its cross-build patch turns androiddeployqt on (off again). Image formats, fonts and
# regular expressions come from Qt's own copies, so Qt needs nothing else from the prefix.
# Widgets and features the window does not use are left out, which shortens the cold build:
# a window that wants one (a graphics view, say) must add it back here, or the Linux build
# passes and the Windows one does not link. FreeType stays: the offscreen platform, which the
# tests run on, draws text with it.
# The compiler cache, when there is one, keeps what was compiled when a set-up is cut short, so
# that the next one starts where this one stopped; it takes Qt's precompiled headers only with
# these relaxations (the sources are unpacked fresh, so their times say nothing anyway).
cache=()
if command -v ccache >/dev/null; then
  cache=(-ccache)
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

unused=(
  graphicsview graphicseffect mdiarea calendarwidget datetimeedit dial lcdnumber fontcombobox fontdialog
  keysequenceedit syntaxhighlighter undoview wizard columnview datawidgetmapper commandlinkbutton splashscreen
  toolbox pdf textodfwriter textmarkdownreader textmarkdownwriter movie sessionmanager systemtrayicon
  undocommand undostack undogroup jalalicalendar hijricalendar islamiccivilcalendar sharedmemory
  systemsemaphore
)

# A failure shows the end of the log, not a thousand lines of progress.
log=$PWD/build.log
mkdir build
(cd build && "../$src/configure" -prefix "$WIN_PREFIX" -xplatform win32-g++ -release -shared "${cache[@]}" \
  -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -no-zstd -no-vulkan \
  -qt-zlib -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent -no-feature-xml \
  -no-feature-androiddeployqt -no-feature-tabletevent -no-feature-direct2d -no-feature-windeployqt \
  "${unused[@]/#/-no-feature-}" \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DWIN_PREFIX="$WIN_PREFIX" -DOSTREVANE_MINGW_SHARED_RUNTIME=ON \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$log" 2>&1) ||
  { tail -n 40 "$log"; exit 1; }
cmake --build build -j "$WIN_JOBS" >>"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
cmake --install build >/dev/null
# Qt's DLLs use the MinGW runtime as DLLs; the ones they were built with go beside them, so that
# the prefix's bin folder runs as it is and a deployment takes all its DLLs from one place.
for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  cp "$("$MINGW-g++-posix" -print-file-name="$dll")" "$WIN_PREFIX/bin/"
done
