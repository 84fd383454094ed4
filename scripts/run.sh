#!/usr/bin/env bash
# Installs what is missing (as root), builds the editor and starts it.
# Arguments are passed on to the editor. ORVEL_BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  ./scripts/install-deps.sh
else
  echo "Not running as root: skipping the package check." >&2
fi

build=${ORVEL_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target orvel-editor

if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
Orvel Sampler Editor is built, but it needs a graphical display (X11) and
DISPLAY is not set. Start it from a desktop session, or on a virtual display:

  xvfb-run -a -s "-screen 0 1920x1080x24" ./scripts/run.sh
MSG
  exit 1
fi

exec "$build/src/orvel-editor" "$@"
