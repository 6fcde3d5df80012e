#!/usr/bin/env bash
# Runs every benchmark executable of a build folder once, briefly. With --full, for figures.
set -euo pipefail
dir=${1:-build/release}
shift || true
args=(--benchmark_min_time=0.001)
[ "${1:-}" = "--full" ] && args=()
found=0
for exe in "$dir"/Benchmarks/*/*_bench "$dir"/Benchmarks/*/*/*_bench "$dir"/Benchmarks/*/*/*/*_bench; do
  [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" "${args[@]}" >/dev/null || { echo "benchmark failed: $exe"; exit 1; }
done
[ "$found" = 1 ] || echo "no benchmarks built"
