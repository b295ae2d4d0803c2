#!/usr/bin/env bash
# Whether the sixteen-bytes-a-step UTF-8 check pays for itself in whole user operations: the
# largest bookmark CSV the limits admit (10,000 rows of 4,096-character titles in several
# scripts, about 72 MB) imported (`load-csv`) and planned onto a 5-page PDF (`plan`), by two
# command lines built alike but for the check, in alternating pairs.
#
#   bench/utf8_whole.sh FAST_CLI PLAIN_CLI TARGET.pdf [ROUNDS]
#
# PLAIN_CLI is ostrevane-cli built with -DOSTREVANE_PLAIN_UTF8 (CMAKE_CXX_FLAGS); TARGET.pdf has
# at least 5 pages (output/pdf/revised-report.pdf does). Prints the median processor time of
# each (command and its workers), which moves less than the wall clock on a shared machine.
set -euo pipefail
fast=$1 plain=$2 target=$3 rounds=${4:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/rows.csv" <<'PY'
import sys
base = "Résumé Ελληνικά Кириллица 日本語の章 العربية Chapter "
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    f.write("depth,title,page,color,bold,italic\r\n")
    for i in range(10000):
        title = (base * 100)[i % len(base):][:4096].strip()
        depth = 1 + (i % 3 if i else 0)
        f.write(f'{depth},{title},{1 + i % 5},#1F4E79,{"true" if i % 2 == 0 else "false"},false\r\n')
PY
for ((r = 0; r < rounds; r++)); do
  for which in fast plain; do
    cli=${!which}
    /usr/bin/time -f "$which load-csv %U %S" "$cli" load-csv "$work/rows.csv" >/dev/null 2>>"$work/times"
    /usr/bin/time -f "$which plan %U %S" "$cli" plan "$target" "$work/rows.csv" >/dev/null 2>>"$work/times"
  done
done
for key in "fast load-csv" "plain load-csv" "fast plan" "plain plan"; do
  grep "^$key " "$work/times" | awk '{print $3 + $4}' | sort -n |
    awk -v k="$key" '{a[NR] = $1} END {printf "%-15s median %.2f s of processor time (%d runs)\n", k, (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2, NR}'
done
