#!/usr/bin/env bash
# The format check's record of passed files: a clone of the same code in another folder reuses it
# (through the compiler cache's folder by default), and it never passes a file that changed on disk
# or a style file changed in any way (edited and not committed, or a new one in a subfolder).
set -euo pipefail
tool="$(cd "$(dirname "$0")" && pwd)/check-format.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/check-format-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
expect() { # expect pass|fail CHECKED DIR LABEL: the check's outcome and how many files it checked
  local want=$1 checked=$2 dir=$3 label=$4 out status=0
  out=$(cd "$dir" && bash tools/check-format.sh 2>&1) || status=$?
  local got=pass
  [ "$status" -eq 0 ] || got=fail
  if [ "$got" != "$want" ] || { [ "$want" = pass ] && ! grep -q "($checked checked" <<<"$out"; }; then
    echo "FAIL: $label: wanted $want with $checked checked, got $got: $out"
    failures=$((failures + 1))
  fi
}
repo="$work/repo"
mkdir -p "$repo/tools" "$repo/sub"
cp "$tool" "$repo/tools/"
printf 'BasedOnStyle: LLVM\nColumnLimit: 100\n' >"$repo/.clang-format"
printf 'int f(int a, int b) { return a + b; }\n' >"$repo/a.cpp"
printf 'int g(int a) { return a; }\n' >"$repo/sub/b.cpp"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=t -c user.email=t@t commit -qm files
export CCACHE_DIR="$work/ccache"
unset TARVO_FORMAT_CACHE
mkdir -p "$CCACHE_DIR"
command -v ccache >/dev/null || export TARVO_FORMAT_CACHE="$work/format-cache"
expect pass 2 "$repo" "first run"
expect pass 0 "$repo" "second run"
if command -v ccache >/dev/null; then
  [ -d "$CCACHE_DIR/tarvo-check-format" ] || { echo "FAIL: no record in the compiler cache's folder"; failures=$((failures + 1)); }
fi
git clone -q "$repo" "$work/clone"
expect pass 0 "$work/clone" "a clone in another folder"
# A file changed on disk is checked again, never passed from the record.
printf 'int f(int a,int b){return a+b;}\n' >"$work/clone/a.cpp"
expect fail 0 "$work/clone" "an unformatted edit"
git -C "$work/clone" checkout -q a.cpp
expect pass 0 "$work/clone" "the edit undone"
# A style edit not committed: every file is checked against it.
printf 'BasedOnStyle: LLVM\nColumnLimit: 20\n' >"$work/clone/.clang-format"
expect fail 0 "$work/clone" "a narrower style, not committed"
git -C "$work/clone" checkout -q .clang-format
# A new style file in a subfolder, not tracked.
printf 'BasedOnStyle: LLVM\nColumnLimit: 100\nAllowShortFunctionsOnASingleLine: None\n' >"$work/clone/sub/.clang-format"
expect fail 0 "$work/clone" "a new style file in a subfolder"
[ "$failures" -eq 0 ] && echo "check-format-test: all cases passed"
exit "$failures"
