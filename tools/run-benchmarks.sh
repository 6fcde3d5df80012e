#!/usr/bin/env bash
# Runs every benchmark executable of a build folder once, briefly (CI: do they still work?; one
# iteration where a benchmark fixes its count), as many at a time as there are CPUs
# (TARVO_BENCHMARK_JOBS overrides); every failure is reported.
# With --full, for figures: one process per benchmark, several rounds, and one table of each
# benchmark's ratio to its baseline (Benchmarks/peers.txt); further options go to
# tools/benchmark-table.py (--rounds N, --filter REGEX, --cpus LIST, --update-docs).
set -euo pipefail
dir=${1:-build/release}
shift || true
if [ "${1:-}" = "--full" ]; then
  shift
  exec python3 "$(dirname "$0")/benchmark-table.py" "$dir" "$@"
fi
exes=()
for exe in "$dir"/Benchmarks/*/*_bench "$dir"/Benchmarks/*/*/*_bench "$dir"/Benchmarks/*/*/*/*_bench; do
  [ -x "$exe" ] && exes+=("$exe")
done
if ((${#exes[@]} == 0)); then
  echo "no benchmarks built"
  exit 0
fi
# One run: its standard error is shown once it ends, so that parallel runs do not interleave.
run_one() {
  local exe=$1 err
  err=$(mktemp)
  if TARVO_BENCHMARK_BRIEF=1 "$exe" --benchmark_min_time=0.001 >/dev/null 2>"$err"; then
    echo "== $(basename "$exe")"
    cat "$err"
    rm -f "$err"
  else
    echo "== $(basename "$exe")"
    cat "$err"
    rm -f "$err"
    echo "benchmark failed: $exe"
    return 1
  fi
}
export -f run_one
printf '%s\0' "${exes[@]}" | xargs -0 -n 1 -P "${TARVO_BENCHMARK_JOBS:-$(nproc)}" bash -c 'run_one "$1"' _
