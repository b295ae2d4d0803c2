#!/usr/bin/env bash
# source: libjpeg-turbo 2.1.5
# libjpeg-turbo from Debian's source package, static, for QPDF's DCT filter.
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
win_fetch_source
cmake -S "$WIN_SOURCE_DIR" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DWIN_PREFIX="$WIN_PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build build --target install -j "$WIN_JOBS" >/dev/null
