#!/usr/bin/env bash
# host: nlohmann-json3-dev
# nlohmann/json: header-only, so the host package's headers and its CMake package (which finds
# itself relative to its own folder) serve the Windows build as they are.
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
mkdir -p "$WIN_PREFIX/include" "$WIN_PREFIX/share/cmake"
cp -r /usr/include/nlohmann "$WIN_PREFIX/include/"
cp -r /usr/share/cmake/nlohmann_json "$WIN_PREFIX/share/cmake/"
