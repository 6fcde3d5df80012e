#!/usr/bin/env bash
# Installs what is missing, builds the optimised player (the build also generates the default Data
# folder next to it with tools/datagen) and runs it there. Arguments go to the player, e.g.
# "--frames 300" (quit after 300 frames) or "--help".
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarvo-player
exec build/release/Classes/tarvo-player "$@"
