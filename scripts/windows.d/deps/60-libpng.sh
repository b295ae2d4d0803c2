#!/usr/bin/env bash
# part: window
# source: libpng1.6 1.6.39
# libpng from Debian's source package, static, for Poppler; zlib is Debian's MinGW build
# (libz-mingw-w64-dev).
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
win_fetch_source
cmake -S "$WIN_SOURCE_DIR" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DWIN_PREFIX="$WIN_PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF >/dev/null
cmake --build build --target install -j "$WIN_JOBS" >/dev/null
