# Sourced by scripts/windows and by every script in scripts/windows.d: where the Windows build
# keeps what it makes outside the clone, and the helpers the dependency scripts share.
#
# Cache layout (one folder per layout version; a new layout gets a new version):
#   $WIN_CACHE/prefix/          every cross-built library, installed (include, lib, lib/pkgconfig,
#                               lib/cmake, bin); the one WIN_PREFIX the toolchain file searches
#   $WIN_CACHE/stamps/NAME      written when deps/NN-NAME.sh has installed NAME; holds the key
#                               of that script, of the source and host packages it was built
#                               from, and of the stamps it needs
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

# A Debian version without its epoch and its Debian revision: "1:2.1.5-2" gives "2.1.5".
win_upstream() {
  local v=${1#*:}
  echo "${v%-*}"
}

# The version of Debian's source package PACKAGE that the build takes: the installed version of
# the host package HOST when one is named (a library whose build tools run on the host must be
# the host's own version), otherwise the newest version Debian's source index offers today.
# Debian drops a revision from its archive once an update replaces it, so no revision is
# pinned; the upstream version must be UPSTREAM, the one the script was written for, or the
# build stops here.
win_source_version() {
  local package=$1 upstream=$2 host=${3:-} version=
  if [ -n "$host" ]; then
    version=$(dpkg-query -W -f='${Version}' "$host" 2>/dev/null) ||
      { echo "windows: the host package $host, whose version $package must match, is not installed" >&2; return 1; }
  else
    local v
    for v in $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p'); do
      if [ -z "$version" ] || dpkg --compare-versions "$v" gt "$version"; then version=$v; fi
    done
    [ -n "$version" ] ||
      { echo "windows: Debian's source index has no package $package (are the source entries there? scripts/setup --windows adds them)" >&2; return 1; }
  fi
  if [ "$(win_upstream "$version")" != "$upstream" ]; then
    echo "windows: Debian offers $package $version, but its build script was written for $upstream;" \
      "check the Windows build with the new version and update the script's source line" >&2
    return 1
  fi
  echo "$version"
}

# Unpacks the source package that the running dependency script builds (its "# source:" line,
# resolved by dependencies.sh into WIN_SOURCE) into the current folder, its patches applied.
win_fetch_source() {
  apt-get source -qq "$WIN_SOURCE" >/dev/null
}
