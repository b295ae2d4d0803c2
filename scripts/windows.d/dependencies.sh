#!/usr/bin/env bash
# Cross-builds every library of the Windows build into $WIN_PREFIX, one script per library
# (deps/NN-NAME.sh, run in name order, each in a fresh work folder). A library whose stamp holds
# the current key is skipped; the key covers its script and the keys of what it needs (a line
# "# needs: NAME ..." in the script), so changing a script rebuilds that library and every
# library built on it, and nothing else.
#
#   dependencies.sh          what the command line and the tests without Qt need
#   dependencies.sh window   that and what the window needs too (scripts with a line
#                            "# part: window": Qt and Poppler's libraries, the long part)
set -euo pipefail
part=${1:-core}
source "$(dirname "$0")/common.sh"
export ROOT WIN_TOOLCHAIN WIN_JOBS
mkdir -p "$WIN_PREFIX" "$WIN_STAMPS" "$WIN_WORK"

for script in "$ROOT"/scripts/windows.d/deps/[0-9]*.sh; do
  name=$(basename "$script" .sh)
  name=${name#*-}
  if [ "$part" != window ] && grep -q '^# part: window$' "$script"; then
    continue
  fi
  key=$( {
    cat "$script"
    for need in $(sed -n 's/^# needs://p' "$script"); do
      cat "$WIN_STAMPS/$need" 2>/dev/null || { echo "windows: $name needs $need, which no script builds" >&2; exit 1; }
    done
  } | sha256sum | cut -c1-64)
  if [ "$(cat "$WIN_STAMPS/$name" 2>/dev/null)" = "$key" ]; then
    continue
  fi
  win_log "building $name for Windows"
  start=$SECONDS
  rm -f "$WIN_STAMPS/$name"
  rm -rf "${WIN_WORK:?}/$name"
  mkdir -p "$WIN_WORK/$name"
  (cd "$WIN_WORK/$name" && bash "$script")
  rm -rf "${WIN_WORK:?}/$name"
  echo "$key" > "$WIN_STAMPS/$name"
  win_log "$name done in $((SECONDS - start)) s"
done
