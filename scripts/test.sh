#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=${ORVEL_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"

# GUI tests need a display; xvfb-run gives them a virtual one. The live soak
# (label "live": the editor against its own JACK server for a minute) runs on
# its own afterwards, so no other test competes with its real-time measurements.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE live
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure -L live

# The same sources cross-built for 64-bit Windows, their headless tests under
# Wine, and files exchanged with the Linux build above (ORVEL_WINDOWS=0 skips
# it).
if [ "${ORVEL_WINDOWS:-1}" != 0 ]; then
  ORVEL_LINUX_BUILD_DIR="$build" ./scripts/windows-build.sh
fi

# Sanitizer builds and a short fuzzing run, each in its own build folder.
./scripts/sanitizers.sh address
./scripts/fuzz-smoke.sh
./scripts/sanitizers.sh thread
