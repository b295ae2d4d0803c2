# Sourced by scripts/windows and by every script in scripts/windows.d: where the Windows build
# keeps what it makes outside the clone, and the helpers the dependency scripts share.
#
# Cache layout (one folder per layout version; a new layout gets a new version):
#   $WIN_CACHE/prefix/          every cross-built library, installed (include, lib, lib/pkgconfig,
#                               lib/cmake, bin); the one WIN_PREFIX the toolchain file searches
#   $WIN_CACHE/stamps/NAME      written when deps/NN-NAME.sh has installed NAME; holds the key
#                               of that script and of the stamps it needs
#   $WIN_CACHE/work/NAME/       sources and build folder of NAME while it builds; removed after
#   $WIN_CACHE/wine/            the private Wine prefix the tests run in
ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
WIN_CACHE=${OSTREVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ostrevane-windows/v1}
WIN_PREFIX=$WIN_CACHE/prefix
WIN_STAMPS=$WIN_CACHE/stamps
WIN_WORK=$WIN_CACHE/work
WIN_TOOLCHAIN=$ROOT/cmake/toolchain-mingw64.cmake
WIN_JOBS=${WIN_JOBS:-$(nproc)}
MINGW=x86_64-w64-mingw32
export WIN_PREFIX WINEPREFIX=$WIN_CACHE/wine

win_log() { echo "windows: $*"; }

# Unpacks Debian's source package PACKAGE=VERSION (its patches applied) into the current folder.
win_fetch_source() {
  apt-get source -qq "$1" >/dev/null
}
