#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, then runs each benchmark once so they keep working.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
start=$(date +%s)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
built=$(date +%s)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
bash tools/run-benchmarks.sh build/ci || status=1
ctest --preset ci -j "$jobs" || status=1
end=$(date +%s)
echo "Build: $((built - start)) s, tests and benchmarks: $((end - built)) s"
exit $status
