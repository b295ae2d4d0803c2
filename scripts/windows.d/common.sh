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

# The versions of Debian's source package PACKAGE that the build may take, best first: the
# installed version of the host package HOST when one is named (a library whose build tools
# run on the host must be the host's own version), otherwise every version Debian's source
# index offers today, newest first. Debian drops a revision from its archive once an update
# replaces it, and a mirror may list a revision before it serves it, so no revision is pinned
# and win_download_source takes the first one the archive serves. The upstream version must be
# UPSTREAM, the one the script was written for, or the build stops here.
win_source_versions() {
  local package=$1 upstream=$2 host=${3:-} versions=
  if [ -n "$host" ]; then
    versions=$(dpkg-query -W -f='${Version}' "$host" 2>/dev/null) ||
      { echo "windows: the host package $host, whose version $package must match, is not installed" >&2; return 1; }
  else
    versions=$(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | win_sort_versions)
    [ -n "$versions" ] ||
      { echo "windows: Debian's source index has no package $package (are the source entries there? scripts/setup --windows adds them)" >&2; return 1; }
  fi
  local newest=${versions%%$'\n'*}
  if [ "$(win_upstream "$newest")" != "$upstream" ]; then
    echo "windows: Debian offers $package $newest, but its build script was written for $upstream;" \
      "check the Windows build with the new version and update the script's source line" >&2
    return 1
  fi
  local v
  for v in $versions; do
    [ "$(win_upstream "$v")" = "$upstream" ] && echo "$v"
  done
  return 0
}

# Debian versions from standard input, newest first, in dpkg's order.
win_sort_versions() {
  local sorted=() v i
  while read -r v; do
    [ -n "$v" ] || continue
    i=${#sorted[@]}
    while [ "$i" -gt 0 ] && dpkg --compare-versions "$v" gt "${sorted[i-1]}"; do
      sorted[i]=${sorted[i-1]}
      i=$((i - 1))
    done
    sorted[i]=$v
  done
  printf '%s\n' "${sorted[@]}"
}

# Downloads, into the current folder, the first of the source versions given ("PACKAGE" then
# versions best first) that Debian's archive serves, and prints it.
win_download_source() {
  local package=$1 v
  shift
  for v in "$@"; do
    if apt-get source -qq --download-only "$package=$v" >/dev/null 2>&1; then
      echo "$v"
      return 0
    fi
    echo "windows: Debian's archive does not serve $package $v today; trying the next version it lists" >&2
    rm -f ./*.dsc ./*.tar.* ./*.diff.gz
  done
  echo "windows: no version of $package that Debian lists could be downloaded; check the network and the source entries" >&2
  return 1
}

# Unpacks the source package that the running dependency script builds (its "# source:" line,
# downloaded by dependencies.sh into its work folder) into the current folder, its patches
# applied. The archive's signed index has vouched for the files' digests already.
win_fetch_source() {
  dpkg-source -q --no-check -x "$WIN_SOURCE_DSC" >/dev/null
}
