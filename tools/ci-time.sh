#!/usr/bin/env bash
# Times the whole check (.ci/run) on a few CPUs from fresh clones of one commit: first with an
# empty compiler cache (cold), then from a second clone in another folder with the cache the first
# filled (warm). Prints build, test and total seconds of each run, the cache's hit counts, and the
# ten longest compiles and CTest entries of each run (the run's ninja log and CTest timings are
# kept in the work folder as RUN.ninja_log and RUN.costs).
# Usage: tools/ci-time.sh [--cpus LIST] [--keep] [COMMIT]   (default: CPUs 0,1 and HEAD)
# The caches (compiler, format check) and both clones live in a temporary folder (removed unless
# --keep), so that the machine's own caches are neither read nor filled.
set -euo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
cpus=0,1
keep=0
commit=HEAD
while (($#)); do
  case "$1" in
  --cpus) cpus=$2; shift 2 ;;
  --keep) keep=1; shift ;;
  -h | --help) sed -n '2,9p' "$0"; exit 0 ;;
  *) commit=$1; shift ;;
  esac
done
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-ci-time.XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache" TARVO_FORMAT_CACHE="$work/format-cache"
mkdir -p "$CCACHE_DIR"
echo "commit ${sha:0:10}, CPUs $cpus, work folder $work"
status=0
results=()
for run in cold warm; do
  clone="$work/$run"
  git clone -q --no-checkout "$repo" "$clone"
  git -C "$clone" checkout -q --detach "$sha"
  ccache -z >/dev/null 2>&1 || true
  start=$(date +%s)
  if taskset -c "$cpus" bash "$clone/.ci/run" >"$work/$run.log" 2>&1; then result=passed; else result=FAILED; status=1; fi
  end=$(date +%s)
  line=$(grep -E '^Build: [0-9]+ s, tests and benchmarks: [0-9]+ s' "$work/$run.log" | tail -1 || true)
  build=$(sed -E 's/^Build: ([0-9]+) s.*/\1/' <<<"$line")
  tests=$(sed -E 's/.*benchmarks: ([0-9]+) s.*/\1/' <<<"$line")
  hits=$(ccache --print-stats 2>/dev/null |
    awk '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} $1=="cache_miss"{m+=$2} END{print h+0 " hits, " m+0 " misses"}')
  passed=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$work/$run.log" | tail -1 || true)
  results+=("$(printf '%-5s %-7s build %5s s  tests %5s s  total %5s s  (cache: %s; %s)' "$run" "$result" \
    "${build:-?}" "${tests:-?}" "$((end - start))" "$hits" "${passed:-no CTest summary}")")
  echo "${results[-1]}"
  if [ "$result" != passed ]; then
    echo "  log: $work/$run.log"
    tail -20 "$work/$run.log"
  fi
  cp "$clone/build/ci/.ninja_log" "$work/$run.ninja_log" 2>/dev/null || true
  cp "$clone/build/ci/Testing/Temporary/CTestCostData.txt" "$work/$run.costs" 2>/dev/null || true
  echo "  ten longest compiles (s):"
  awk 'NR > 1 && $4 ~ /\.o$/ {printf "    %7.1f %s\n", ($2 - $1) / 1000, $4}' "$work/$run.ninja_log" 2>/dev/null |
    sort -rn | head -10 || true
  echo "  ten longest CTest entries (s):"
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$work/$run.log" |
    sort -rn | head -10 | awk '{printf "    %7.1f %s\n", $1, $2}' || true
  rm -rf "$clone/build" # only the cache carries objects from the cold run to the warm one
done
echo "---"
printf '%s\n' "${results[@]}"
exit $status
