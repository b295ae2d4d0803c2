#!/usr/bin/env bash
# The whole-operation comparison: builds ostrevane-cli in Release and times it against the
# tools a user would otherwise pick (bench/peers/README.md), printing one ratio per task.
#   bench/peer.sh            set up the peers, build, run
#   BUILD=dir bench/peer.sh  use another build folder (default build/release)
# The inputs (about 110 MB) are made once into the system's temporary folder, or the folder
# named by PEER_INPUTS. Exit status 0 when every ratio meets its goal.
set -euo pipefail
cd "$(dirname "$0")/.."
bench/peers/setup
build=${BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREVANE_BUILD_TESTS=OFF -DOSTREVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target ostrevane-cli
cli=$(find "$build" -name ostrevane-cli -type f -perm -u+x | head -n 1)
exec /usr/bin/python3 bench/peers/peer_pairs.py "$cli"
