#!/usr/bin/env bash
# part: window
# source: freetype 2.12.1+dfsg
# FreeType from Debian's source package, static, for Poppler's font rasteriser. Compressed font
# files are read with Debian's MinGW zlib, the one Poppler links: FreeType's own copy of inflate
# defines zlib's public names too, and the two copies in one DLL do not link. No other optional
# libraries: colour bitmap, WOFF2 and HarfBuzz hinting support play no part in drawing a PDF's
# fonts.
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
win_fetch_source
cmake -S "$WIN_SOURCE_DIR" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DWIN_PREFIX="$WIN_PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" -DBUILD_SHARED_LIBS=OFF \
  -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="/usr/$MINGW/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
cmake --build build --target install -j "$WIN_JOBS" >/dev/null
