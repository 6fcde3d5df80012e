#!/usr/bin/env bash
# Installs what is missing, builds the optimised player and runs it on the bundled default data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarvo-player
exec build/release/Classes/tarvo-player "$@"
