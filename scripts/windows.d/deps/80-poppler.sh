#!/usr/bin/env bash
# part: window
# needs: qt6-base libpng freetype libjpeg-turbo
# source: poppler 22.12.0
# Poppler's core and its Qt 6 interface from Debian's source package, shared (beside the Qt
# DLLs, on the same MinGW runtime DLLs), with the Splash backend the window's page renders use.
# FreeType, libpng, libjpeg-turbo and zlib (Debian's MinGW build) are linked into the DLL from
# their static archives. Fonts are found through Windows' own font folder, as Poppler does
# there by default.
#
# Left out: cairo, glib, NSS, curl, lcms, openjpeg, tiff and boost have no MinGW build here and
# no part in a Splash render (colour management is then Poppler's own device conversion, and
# JPEG 2000 images use Poppler's built-in decoder); the utilities, the C++ and glib interfaces,
# the tests and demos are not needed by the program. Poppler's core headers are installed: the
# page-text operation of the command line and the window uses its text device directly,
# without Qt.
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
win_fetch_source
src=$WIN_SOURCE_DIR

# FreeType's static archive needs zlib, which CMake's FreeType target does not name: the zlib
# archive closes every link, before the Windows libraries CMake puts there for MinGW.
zlib=/usr/$MINGW/lib/libz.a
windows_libraries="-lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32"

log=$PWD/build.log
cmake -S "$src" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DWIN_PREFIX="$WIN_PREFIX" \
  -DOSTREVANE_MINGW_SHARED_RUNTIME=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" \
  -DBUILD_SHARED_LIBS=ON -DENABLE_UNSTABLE_API_ABI_HEADERS=ON -DENABLE_QT6=ON -DENABLE_QT5=OFF -DENABLE_CPP=OFF -DENABLE_GLIB=OFF \
  -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_UTILS=OFF -DENABLE_BOOST=OFF -DENABLE_LIBCURL=OFF \
  -DENABLE_DCTDECODER=libjpeg -DENABLE_LIBOPENJPEG=unmaintained -DENABLE_CMS=none -DENABLE_ZLIB=ON \
  -DZLIB_LIBRARY="$zlib" -DCMAKE_CXX_STANDARD_LIBRARIES="$zlib $windows_libraries" \
  -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF -DBUILD_MANUAL_TESTS=OFF \
  -DRUN_GPERF_IF_PRESENT=OFF -DCMAKE_DISABLE_FIND_PACKAGE_NSS3=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Cairo=ON -DCMAKE_DISABLE_FIND_PACKAGE_ECM=ON -DTESTDATADIR="$PWD/no-test-data" \
  >"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
# What the window needs must be there: a Poppler without its Qt 6 interface or without the
# JPEG and PNG libraries would still build, and render less than the Linux one.
for feature in 'qt6 wrapper: +yes' 'use libjpeg: +yes' 'use libpng: +yes' 'use zlib compress: +yes'; do
  grep -Eq "$feature" "$log" ||
    { tail -n 40 "$log"; echo "windows: Poppler's configuration lacks '$feature'" >&2; exit 1; }
done
cmake --build build -j "$WIN_JOBS" >>"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
cmake --install build >/dev/null
