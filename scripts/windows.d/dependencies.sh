#!/usr/bin/env bash
# Cross-builds every library of the Windows build into $WIN_PREFIX, one script per library
# (deps/NN-NAME.sh, run in name order, each in a fresh work folder). A library whose stamp holds
# the current key is skipped. The key covers its script, the exact versions of the Debian
# packages it is built from, and the keys of what it needs, so that changing a script or a new
# Debian revision rebuilds that library and every library built on it, and nothing else.
#
# Lines a script may hold:
#   # part: window                   built only for the window (Qt and Poppler's libraries)
#   # needs: NAME ...                libraries it is built on
#   # source: PACKAGE UPSTREAM [host=HOSTPACKAGE]
#                                    the Debian source package it unpacks (win_fetch_source);
#                                    see win_source_versions in common.sh
#   # host: PACKAGE ...              host packages whose files it copies or builds
#
#   dependencies.sh          what the command line and the tests without Qt need
#   dependencies.sh window   that and what the window needs too (the long part)
set -euo pipefail
part=${1:-core}
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/lib/cpu_time.sh"
export ROOT WIN_TOOLCHAIN WIN_JOBS
mkdir -p "$WIN_PREFIX" "$WIN_STAMPS" "$WIN_WORK"

# The key of the running script when built from the source version given (empty for none).
key_of() {
  {
    cat "$script"
    echo "${1:+$package=$1}"
    for host in $(sed -n 's/^# host://p' "$script"); do
      echo "$host=$(dpkg-query -W -f='${Version}' "$host")"
    done
    for need in $(sed -n 's/^# needs://p' "$script"); do
      cat "$WIN_STAMPS/$need" 2>/dev/null || { echo "windows: $name needs $need, which no script builds" >&2; exit 1; }
    done
  } | sha256sum | cut -c1-64
}

for script in "$ROOT"/scripts/windows.d/deps/[0-9]*.sh; do
  name=$(basename "$script" .sh)
  name=${name#*-}
  if [ "$part" != window ] && grep -q '^# part: window$' "$script"; then
    continue
  fi
  package= versions=("")
  source_line=$(sed -n 's/^# source: //p' "$script")
  if [ -n "$source_line" ]; then
    read -r package upstream host <<<"$source_line"
    mapfile -t versions < <(win_source_versions "$package" "$upstream" "${host#host=}")
    [ "${#versions[@]}" -gt 0 ] || exit 1
  fi
  # Built already from a version Debian still offers: nothing to do.
  built=$(cat "$WIN_STAMPS/$name" 2>/dev/null || true)
  for version in "${versions[@]}"; do
    [ "$built" = "$(key_of "$version")" ] && continue 2
  done
  rm -f "$WIN_STAMPS/$name"
  rm -rf "${WIN_WORK:?}/$name"
  mkdir -p "$WIN_WORK/$name"
  WIN_SOURCE= WIN_SOURCE_DIR= WIN_SOURCE_DSC= version=
  if [ -n "$package" ]; then
    version=$(cd "$WIN_WORK/$name" && win_download_source "$package" "${versions[@]}")
    WIN_SOURCE=$package=$version
    WIN_SOURCE_DIR=$package-$upstream
    WIN_SOURCE_DSC=$(cd "$WIN_WORK/$name" && ls "$package"_*.dsc)
  fi
  export WIN_SOURCE WIN_SOURCE_DIR WIN_SOURCE_DSC
  win_log "building $name for Windows${WIN_SOURCE:+ from $WIN_SOURCE}"
  start=$SECONDS
  cpu_time_of_children
  cpu_before=$CPU_TIME
  (cd "$WIN_WORK/$name" && bash "$script")
  rm -rf "${WIN_WORK:?}/$name"
  key_of "$version" > "$WIN_STAMPS/$name"
  cpu_time_of_children
  win_log "$name done in $((SECONDS - start)) s (processor $((CPU_TIME - cpu_before)) s)"
done
