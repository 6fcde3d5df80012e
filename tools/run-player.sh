#!/usr/bin/env bash
# Installs what is missing, builds the optimised player (the build also generates the default Data
# folder next to it with tools/datagen) and runs it there. A leading "-j N" sets the build's jobs
# (else CMAKE_BUILD_PARALLEL_LEVEL, else every core); the other arguments go to the player, e.g.
# "--frames 300" (quit after 300 frames) or "--help". Relative paths given to the player's options
# are the caller's: they are made absolute before the script changes into the checkout.
set -euo pipefail
caller=$PWD
args=()
while (($#)); do
  case "$1" in
  --data | --touches | --control | --screenshot | --frame-stats | --frames-out | --frame-digests | --audio-wav | \
    --cloud-folder)
    args+=("$1")
    if (($# > 1)); then
      case "$2" in
      /* | -) args+=("$2") ;; # absolute, or --control's standard input
      *) args+=("$caller/$2") ;;
      esac
      shift
    fi
    ;;
  *) args+=("$1") ;;
  esac
  shift
done
set -- ${args[@]+"${args[@]}"}
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
case "${1:-}" in
-j) jobs=${2:?"-j needs a number"}; shift 2 ;;
-j*) jobs=${1#-j}; shift ;;
esac
echo "== packages" >&2
bash tools/install-deps.sh
if [ ! -f build/release/build.ninja ]; then
  # Later builds configure again by themselves when a CMake file changes.
  echo "== configuring build/release" >&2
  cmake --preset release >/dev/null
fi
echo "== building the player with $jobs jobs" >&2
cmake --build --preset release -j "$jobs" --target tarvo-player
echo "== running build/release/Classes/tarvo-player $*" >&2
exec build/release/Classes/tarvo-player "$@"
