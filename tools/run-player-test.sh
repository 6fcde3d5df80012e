#!/usr/bin/env bash
# tools/run-player.sh from another folder: the player runs in the checkout, and every relative path
# given to its options is the caller's (made absolute first); absolute paths, "--control -" and
# other arguments pass unchanged. The build and the package step are stubbed: a copy of the script in
# a scratch checkout whose player prints its folder and arguments.
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/run-player.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/run-player-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
repo="$work/checkout"
mkdir -p "$repo/tools" "$repo/build/release/Classes" "$work/bin" "$work/caller/sub"
cp "$script" "$repo/tools/run-player.sh"
printf '#!/usr/bin/env bash\n' >"$repo/tools/install-deps.sh"
touch "$repo/build/release/build.ninja"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/bin/cmake"
printf '#!/usr/bin/env bash\necho "cwd $PWD"\nfor a in "$@"; do echo "arg $a"; done\n' \
  >"$repo/build/release/Classes/tarvo-player"
chmod +x "$work/bin/cmake" "$repo/build/release/Classes/tarvo-player"
out=$(cd "$work/caller" && PATH="$work/bin:$PATH" bash "$repo/tools/run-player.sh" -j 2 --frames 10 \
  --screenshot out.png --touches sub/replay.touches --frames-out frames --frame-stats /tmp/stats.txt \
  --control - --data ../data --audio-wav a.wav --frame-digests d.txt --cloud-folder cloud \
  --fixed-frame-time 1/60 2>/dev/null)
want="cwd $repo
arg --frames
arg 10
arg --screenshot
arg $work/caller/out.png
arg --touches
arg $work/caller/sub/replay.touches
arg --frames-out
arg $work/caller/frames
arg --frame-stats
arg /tmp/stats.txt
arg --control
arg -
arg --data
arg $work/caller/../data
arg --audio-wav
arg $work/caller/a.wav
arg --frame-digests
arg $work/caller/d.txt
arg --cloud-folder
arg $work/caller/cloud
arg --fixed-frame-time
arg 1/60"
if [ "$out" != "$want" ]; then
  echo "FAIL: the player did not get the caller's paths:"
  diff <(echo "$want") <(echo "$out") || true
  exit 1
fi
echo "run-player: the caller's relative paths reach the player resolved"
