#!/usr/bin/env bash
# Times the whole check (.ci/run) on a few CPUs from fresh clones of one commit: first with an
# empty compiler cache (cold), then from a second clone in another folder with the cache the first
# filled (warm). Prints build, test and total seconds of each run and the cache's hit counts.
# Usage: tools/ci-time.sh [--cpus LIST] [--keep] [COMMIT]   (default: CPUs 0,1 and HEAD)
# The cache and both clones live in a temporary folder (removed unless --keep), so the machine's
# own compiler cache is neither read nor filled.
set -euo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
cpus=0,1
keep=0
commit=HEAD
while (($#)); do
  case "$1" in
  --cpus) cpus=$2; shift 2 ;;
  --keep) keep=1; shift ;;
  -h | --help) sed -n '2,7p' "$0"; exit 0 ;;
  *) commit=$1; shift ;;
  esac
done
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-ci-time.XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache"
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
  rm -rf "$clone/build" # only the cache carries objects from the cold run to the warm one
done
echo "---"
printf '%s\n' "${results[@]}"
exit $status
