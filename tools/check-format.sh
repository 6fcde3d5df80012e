#!/usr/bin/env bash
# Fails when a C++ file differs from the project's clang-format style. With --changed REV, only
# the files changed since REV (and uncommitted ones); otherwise every tracked C++ file (a few
# seconds). Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--changed" ]; then
  files=$( (git diff --name-only --diff-filter=ACMR "${2:?--changed needs a revision}"; git diff --name-only --diff-filter=ACMR) | sort -u | grep -E '\.(cpp|h|c)$' || true)
else
  files=$(git ls-files '*.cpp' '*.h' '*.c')
fi
[ -n "$files" ] || { echo "check-format: no C++ files to check"; exit 0; }
# The whole report is taken before it is cut: a pipe closed early by `head` would fail the pipeline
# and read as success.
status=0
report=$(echo "$files" | xargs -P "$(nproc)" -n 40 clang-format --dry-run --Werror 2>&1) || status=$?
if [ "$status" -eq 0 ] && [ -z "$report" ]; then
  echo "check-format: $(echo "$files" | wc -l) files follow .clang-format"
  exit 0
fi
echo "$report" | head -40
echo "check-format: files above are not formatted (clang-format -i FILE)"
exit 1
