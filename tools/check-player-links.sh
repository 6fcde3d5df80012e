#!/usr/bin/env bash
# Fails unless the player holds every global function or object that the engine libraries define:
# engine libraries are linked whole, so that a static initialiser or registration in a file that
# nothing references is never dropped.
# Usage: check-player-links.sh PLAYER ARCHIVE...
set -euo pipefail
player=$1
shift
have=$(mktemp)
want=$(mktemp)
trap 'rm -f "$have" "$want"' EXIT
nm --defined-only --format=just-symbols "$player" | sort -u >"$have"
for a in "$@"; do
  # Strong global text and data symbols; weak and inline definitions may be merged away.
  nm -g --defined-only "$a" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3}'
done | sort -u >"$want"
missing=$(comm -23 "$want" "$have")
if [ -n "$missing" ]; then
  echo "tarvo-player lacks $(echo "$missing" | wc -l) engine symbols, e.g.:"
  echo "$missing" | head -10
  exit 1
fi
echo "tarvo-player holds all $(wc -l <"$want") engine symbols"
