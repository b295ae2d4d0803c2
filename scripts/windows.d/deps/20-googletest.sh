#!/usr/bin/env bash
# host: googletest
# GoogleTest, cross-built from the source that Debian's googletest package ships, installed with
# its CMake package so that the project's find_package(GTest) finds it.
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
cmake -S /usr/src/googletest -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DWIN_PREFIX="$WIN_PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
cmake --build build -j "$WIN_JOBS" >/dev/null
cmake --install build >/dev/null
