#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test and each benchmark once (CTest entries labelled "benchmark") so they keep working.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
# The compiler cache (the build sets its base directory to this checkout, so that another clone's
# objects are reused): the machine's size limit holds unless it has none (a whole ci build takes
# about 0.2 GB).
cache_counts() {
  command -v ccache >/dev/null || return 0
  ccache --print-stats 2>/dev/null |
    awk '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} $1=="cache_miss"{m+=$2} END{print h+0, m+0}'
}
if command -v ccache >/dev/null && [ "$(ccache -k max_size 2>/dev/null)" = 0 ]; then
  export CCACHE_MAXSIZE=5G
fi
read -r hits0 misses0 <<<"$(cache_counts || echo 0 0)"
start=$(date +%s)
cmake --preset ci >/dev/null
# The changed files compiled alone first: the unity batches below would hide a missing #include
# that the release and asan presets stop at. Changed since the merge base with main, else since the
# last commit's parent (on main, or in a clone without it); TARVO_INCLUDES_BASE names another.
base=${TARVO_INCLUDES_BASE:-$(git merge-base HEAD main 2>/dev/null || true)}
if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
  base=$(git rev-parse -q --verify HEAD~1 || true)
fi
if [ -n "$base" ]; then
  python3 tools/check-includes.py build/ci --changed "$base" -j "$jobs"
fi
cmake --build --preset ci -j "$jobs"
built=$(date +%s)
read -r hits1 misses1 <<<"$(cache_counts || echo 0 0)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# A failed entry runs once more (a real failure fails twice); the log still shows every first
# failure.
ctest --preset ci -j "$jobs" --repeat until-pass:2 || status=1
end=$(date +%s)
echo "Compiler cache: $((${hits1:-0} - ${hits0:-0})) compiles reused, $((${misses1:-0} - ${misses0:-0})) compiled"
echo "Build: $((built - start)) s, tests and benchmarks: $((end - built)) s"
exit $status
