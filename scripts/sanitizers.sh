#!/usr/bin/env bash
# Builds the model, engine and tool test suites with sanitizers (one build
# folder each) and runs them. Exits non-zero on any failure or report.
#
#   scripts/sanitizers.sh address   AddressSanitizer + UndefinedBehaviorSanitizer
#                                   (clang): every model, engine, tool and
#                                   fuzz-replay test. The same build holds the
#                                   fuzz targets.
#   scripts/sanitizers.sh thread    ThreadSanitizer (gcc): the engine tests, the
#                                   concurrency tests among them.
#
# Build folders: build/asan and build/tsan, or ORVEL_ASAN_BUILD_DIR and
# ORVEL_TSAN_BUILD_DIR. The GUI is left out: it has its own tests.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
jobs=$(nproc)

case "$mode" in
  address)
    build=${ORVEL_ASAN_BUILD_DIR:-build/asan}
    # clang, so that the same build holds the libFuzzer targets.
    export CC=clang CXX=clang++
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_FUZZ=ON -DORVEL_BUILD_BENCH=OFF
    cmake --build "$build" -j"$jobs" --target orvel_model_tests orvel_engine_tests orvel_tool_tests orvel_layout_tests \
      orvel_fuzz_regression_tests
    export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # Programs that were not built (the GUI's) show up as *_NOT_BUILT.
    ctest --test-dir "$build" --output-on-failure -j"$jobs" -E '_NOT_BUILT$'
    ;;
  thread)
    build=${ORVEL_TSAN_BUILD_DIR:-build/tsan}
    # gcc: clang links its ThreadSanitizer runtime statically with operator new
    # and delete, which the engine test program replaces to count allocations.
    export CC=gcc CXX=g++
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_SANITIZE=thread \
      -DORVEL_BUILD_BENCH=OFF
    cmake --build "$build" -j"$jobs" --target orvel_engine_tests
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/engine/concurrency/tsan.supp"
    ctest --test-dir "$build" --output-on-failure -j"$jobs" -E '_NOT_BUILT$'
    ;;
  *)
    echo "usage: $0 address|thread" >&2
    exit 2
    ;;
esac
