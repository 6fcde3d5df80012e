#!/usr/bin/env bash
# Installs what is missing, builds the optimised player (the build also generates the default Data
# folder next to it with tools/datagen) and runs it there. A leading "-j N" sets the build's jobs
# (else CMAKE_BUILD_PARALLEL_LEVEL, else every core); the other arguments go to the player, e.g.
# "--frames 300" (quit after 300 frames) or "--help".
set -euo pipefail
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
