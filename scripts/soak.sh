#!/usr/bin/env bash
# Plays the editor's live audio path against its own JACK server (dummy
# driver) for MINUTES minutes (default 1) and prints the figures: xruns,
# dropouts, callback time as a share of the block, RSS and open files.
# Exits non-zero when the run found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-1}
if ! [[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  echo "usage: $0 [MINUTES]" >&2
  exit 2
fi

build=${ORVEL_BUILD_DIR:-build/release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)" --target orvel_live_tests

seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
echo "Soak: ${minutes} min (${seconds} s)"
ORVEL_SOAK_SECONDS=$seconds xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$build/tests/orvel_live_tests" --gtest_filter='LiveSoak.TheLivePathHoldsUnderADenseScenarioWithEdits'
