#!/usr/bin/env bash
# Fails when a C++ file differs from the project's clang-format style. With --changed REV, only
# the files changed since REV (and uncommitted ones); otherwise every tracked C++ file (a few
# seconds). Fix with: clang-format -i FILE...
# Files whose content, path, style files and clang-format version once passed are not checked again:
# the record is a list in TARVO_FORMAT_CACHE, outside the checkout, so that a fresh clone of the
# same code (CI) reuses it. By default it lives in the compiler cache's folder (else
# ~/.cache/tarvo-check-format): a CI that keeps the compiler cache between clones keeps it too.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--changed" ]; then
  files=$( (git diff --name-only --diff-filter=ACMR "${2:?--changed needs a revision}"; git diff --name-only --diff-filter=ACMR) | sort -u | grep -E '\.(cpp|h|c)$' || true)
else
  files=$(git ls-files '*.cpp' '*.h' '*.c')
fi
[ -n "$files" ] || { echo "check-format: no C++ files to check"; exit 0; }
total=$(echo "$files" | wc -l)
if [ -z "${TARVO_FORMAT_CACHE:-}" ] && command -v ccache >/dev/null && ccache_dir=$(ccache -k cache_dir 2>/dev/null) &&
  [ -n "$ccache_dir" ]; then
  cache="$ccache_dir/tarvo-check-format"
else
  cache=${TARVO_FORMAT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvo-check-format}
fi
# Hashed as they are on disk (no input filters), every style file clang-format could read
# included, tracked or not, committed or not.
styles=$(git ls-files --cached --others --exclude-standard '.clang-format' '*/.clang-format' | sort -u)
style=$( (clang-format --version; paste -d ' ' <(echo "$styles" | git hash-object --no-filters --stdin-paths) \
  <(echo "$styles")) | sha1sum | cut -c1-16)
record="$cache/$style"
# "BLOB PATH" of each file as it is on disk now.
keys=$(paste -d ' ' <(echo "$files" | git hash-object --no-filters --stdin-paths) <(echo "$files"))
todo=$(echo "$keys" | awk -v record="$record" 'BEGIN {while ((getline line < record) > 0) seen[line] = 1}
  !($0 in seen) {print substr($0, index($0, " ") + 1)}')
# The whole report is taken before it is cut: a pipe closed early by `head` would fail the pipeline
# and read as success.
status=0
report=""
if [ -n "$todo" ]; then
  report=$(echo "$todo" | xargs -d '\n' -P "$(nproc)" -n 40 clang-format --dry-run --Werror 2>&1) || status=$?
fi
if [ "$status" -eq 0 ] && [ -z "$report" ]; then
  # Every file passed: the record gains their keys (written whole, then moved into place); past
  # 100,000 keys (about 6 MB) it starts again from this tree's.
  if [ -n "$todo" ] && mkdir -p "$cache" 2>/dev/null; then
    old=$record
    [ "$(wc -l <"$record" 2>/dev/null || echo 0)" -lt 100000 ] || old=/dev/null
    { cat "$old" 2>/dev/null || true; echo "$keys"; } | sort -u >"$record.$$" 2>/dev/null &&
      mv "$record.$$" "$record" 2>/dev/null || rm -f "$record.$$"
  fi
  echo "check-format: $total files follow .clang-format ($(echo -n "$todo" | grep -c '^' || true) checked, the rest passed before)"
  exit 0
fi
echo "$report" | head -40
echo "check-format: files above are not formatted (clang-format -i FILE)"
exit 1
