#!/usr/bin/env bash
# Rejects forms that hide managed references from the collector in managed code (see
# docs/ARCHITECTURE.md, "Managed runtime"): standard containers or std::function holding managed
# references, thread_local references, and catch (...) that would swallow engine faults.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
dirs=()
for d in Managed Game Platform/ClassLibrary; do
  [ -d "$root/$d" ] && dirs+=("$root/$d")
done
[ ${#dirs[@]} -eq 0 ] && { echo "lint-managed-refs: nothing to check"; exit 0; }
patterns=(
  'std::(vector|deque|list|set|unordered_set|array)[[:space:]]*<[^;]*(Ref[[:space:]]*<|System::[A-Za-z]+[[:space:]]*\*)'
  'std::(map|unordered_map|multimap)[[:space:]]*<[^;]*(Ref[[:space:]]*<|System::[A-Za-z]+[[:space:]]*\*)'
  'std::function[[:space:]]*<'
  'thread_local[^;]*(Ref[[:space:]]*<|\*)'
  'catch[[:space:]]*\([[:space:]]*\.\.\.[[:space:]]*\)'
  '(dynamic_array|core::vector)[[:space:]]*<[^;]*Ref[[:space:]]*<'
)
status=0
for p in "${patterns[@]}"; do
  if out=$(grep -rnE --include='*.h' --include='*.cpp' "$p" "${dirs[@]}"); then
    echo "$out"
    status=1
  fi
done
[ $status -eq 0 ] && echo "lint-managed-refs: clean" || echo "lint-managed-refs: managed references hidden from the collector (see above)"
exit $status
