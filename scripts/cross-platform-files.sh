#!/usr/bin/env bash
# Files across platforms: a project and an export written by one build of the
# orvel tool open in the other, with their samples found through the stored
# relative paths, and what each writes reads back the same in the other.
#
#   scripts/cross-platform-files.sh WINDOWS-ORVEL.exe LINUX-ORVEL
#
# The Windows tool runs under Wine (WINEPREFIX as the caller set it). Exits
# non-zero on any difference; skips (exit 0, with a note) when the Linux tool
# has not been built.
set -euo pipefail

windows_tool=$(realpath "$1")
linux_tool=${2:-}
wine=${ORVEL_WINE:-/usr/lib/wine/wine64}
if [ -z "$linux_tool" ] || [ ! -x "$linux_tool" ]; then
  echo "No Linux orvel tool at '${linux_tool}': files across platforms not checked"
  exit 0
fi
linux_tool=$(realpath "$linux_tool")

work=$(dirname "$windows_tool")/file-exchange
rm -rf "$work"
mkdir -p "$work/samples/Flügel" "$work/linux" "$work/windows" "$work/back"
cd "$work"

linux() { "$linux_tool" "$@"; }
windows() { WINEDEBUG=-all "$wine" "$windows_tool" "$@"; }
fail() { echo "files across platforms: $*" >&2; exit 1; }

# Two short tones, one in a folder with a non-ASCII name.
python3 - <<'EOF'
import math, struct, wave
for path, hz in (("samples/Flügel/Flügel C3.wav", 130.81), ("samples/Kick D3.wav", 146.83)):
    with wave.open(path, "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<h", int(9000 * math.sin(2 * math.pi * hz * i / 44100)))
                               for i in range(4410)))
EOF

# Linux writes a project (samples stored relative to it) and its export.
linux new linux/keys.qv2 >/dev/null
linux map linux/keys.qv2 "samples/Flügel/Flügel C3.wav" "samples/Kick D3.wav" --spread-keys >/dev/null
linux save linux/keys.qv2 linux/keys.qve >/dev/null

# Windows reads both, and loads the project's samples through the relative
# paths (save refuses when a sample is not found) to write its own copies.
linux info linux/keys.qv2 >linux/keys.qv2.json
linux info linux/keys.qve >linux/keys.qve.json
windows info linux/keys.qv2 >windows/linux-keys.qv2.json
windows info linux/keys.qve >windows/linux-keys.qve.json
cmp -s linux/keys.qv2.json windows/linux-keys.qv2.json \
  || { diff linux/keys.qv2.json windows/linux-keys.qv2.json | head -20; fail "Windows reads the Linux project differently"; }
cmp -s linux/keys.qve.json windows/linux-keys.qve.json \
  || { diff linux/keys.qve.json windows/linux-keys.qve.json | head -20; fail "Windows reads the Linux export differently"; }
windows save linux/keys.qv2 windows/keys.qv2 >/dev/null || fail "Windows cannot load the Linux project's samples"
windows save linux/keys.qv2 windows/keys.qve >/dev/null || fail "Windows cannot export the Linux project"

# And back: Linux reads what Windows wrote and finds the samples from there.
linux info windows/keys.qv2 >windows/keys.qv2.json
linux info windows/keys.qve >windows/keys.qve.json
cmp -s linux/keys.qv2.json windows/keys.qv2.json \
  || { diff linux/keys.qv2.json windows/keys.qv2.json | head -20; fail "the project Windows wrote differs"; }
cmp -s linux/keys.qve.json windows/keys.qve.json \
  || { diff linux/keys.qve.json windows/keys.qve.json | head -20; fail "the export Windows wrote differs"; }
linux save windows/keys.qv2 back/keys.qve >/dev/null || fail "Linux cannot load the Windows project's samples"
cmp -s linux/keys.qve back/keys.qve || fail "exports of the same project differ between the platforms"
echo "files across platforms: project and export read and written alike by Linux and Windows"
