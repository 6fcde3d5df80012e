#!/usr/bin/env bash
# Runs every benchmark executable of a build folder once, briefly (CI: do they still work?).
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
args=(--benchmark_min_time=0.001)
found=0
for exe in "$dir"/Benchmarks/*/*_bench "$dir"/Benchmarks/*/*/*_bench "$dir"/Benchmarks/*/*/*/*_bench; do
  [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" "${args[@]}" >/dev/null || { echo "benchmark failed: $exe"; exit 1; }
done
[ "$found" = 1 ] || echo "no benchmarks built"
