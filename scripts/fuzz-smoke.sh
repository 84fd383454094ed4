#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, starting from seeds written by the
# project's own writers plus the shared fixture files where present. Exits
# non-zero on the first finding and prints where its input was kept.
#
#   scripts/fuzz-smoke.sh [BUILD_DIR] [SECONDS_PER_TARGET]
#
# BUILD_DIR is a build configured with -DORVEL_FUZZ=ON (see sanitizers.sh);
# SECONDS_PER_TARGET defaults to ORVEL_FUZZ_SECONDS or 15. For a long run by
# hand, keep the corpus between runs with ORVEL_FUZZ_CORPUS=folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-${ORVEL_ASAN_BUILD_DIR:-build/asan}}
seconds=${2:-${ORVEL_FUZZ_SECONDS:-15}}
targets=(project_file exported_instrument exs_import wave_file layout_reader sfz_import)

cmake --build "$build" --target orvel_fuzz_seeds "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds=$work/seeds
"$build/fuzz/orvel_fuzz_seeds" "$seeds"

# Real files from elsewhere, where the shared fixtures are present. Large WAV
# files only slow the fuzzer down; names get a hash so that none collide.
fixtures=${ORVEL_FIXTURES_DIR:-../shared/fixtures}
add_fixtures() { # target, find arguments...
  local target=$1
  shift
  find "$fixtures" -type f "$@" -print0 | while IFS= read -r -d '' f; do
    cp "$f" "$seeds/$target/fixture-$(printf '%s' "$f" | md5sum | cut -c1-12)"
  done
}
if [ -d "$fixtures" ]; then
  add_fixtures wave_file -iname '*.wav' -size -64k
  add_fixtures exs_import -iname '*.exs'
fi

corpus=${ORVEL_FUZZ_CORPUS:-$work/corpus}
artifacts=${ORVEL_FUZZ_ARTIFACTS:-$build/fuzz-artifacts}
mkdir -p "$artifacts"

for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  echo "== fuzz_$target: ${seconds}s"
  log=$work/$target.log
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=30 \
      -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$corpus/$target" "$seeds/$target" > "$log" 2>&1; then
    grep -v '^  0x' "$log" | tail -60
    echo "fuzz_$target found a fault; the input is in $artifacts (replay: $build/fuzz/fuzz_$target FILE)"
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log"
done
echo "fuzzing: ${#targets[@]} targets, no findings"
