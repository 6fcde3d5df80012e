#!/usr/bin/env bash
# The player-path scene load against its peer, round by round: one root holding 10,000 nodes with
# one child each. Engine side: BM_PlayerPathSceneLoad of tarvo_assets_bench (LoadScene completed by
# the next frame's preload step, the player's heap policy), a fresh process per round: its first
# load (fresh) and the mean of the later ones (warm), with the page faults of a later load. Peer
# side: the Debian package godot3-server, run headless on the same shape saved in its binary scene
# form, timing a load without cache plus instancing into the tree, first and warm, also a fresh
# process per round. When the package is not installed the script says so and shows the engine
# side alone.
#   tools/scene-load-peer.sh [BUILD_DIR] [--rounds N] [--cpus LIST]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
rounds=5
cpus=""
while (($#)); do
  case "$1" in
  --rounds) rounds=${2:?"--rounds needs a number"}; shift 2 ;;
  --cpus) cpus=${2:?"--cpus needs a CPU list, e.g. 2,3"}; shift 2 ;;
  -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) build=$1; shift ;;
  esac
done
case "$rounds" in '' | *[!0-9]*) echo "--rounds needs a number" >&2; exit 2 ;; esac
bench="$build/Benchmarks/Runtime/Assets/tarvo_assets_bench"
if [ ! -x "$bench" ]; then
  echo "$bench is not built (cmake --preset release && cmake --build --preset release --target tarvo_assets_bench)" >&2
  exit 1
fi
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

peer=""
if dpkg-query -W -f='${Status}' godot3-server 2>/dev/null | grep -q "install ok installed"; then
  peer=$(command -v godot3-server || true)
fi
work=$(mktemp -d /tmp/tarvo-scene-peer-XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ -n "$peer" ]; then
  # The same shape in the peer's text form, converted once to its binary form by the peer itself.
  python3 - "$work/shape.tscn" <<'EOF'
import sys
with open(sys.argv[1], "w") as f:
    f.write('[gd_scene format=2]\n\n[node name="Root" type="Spatial"]\n')
    for i in range(10000):
        f.write('\n[node name="Node%d" type="Spatial" parent="."]\n' % i)
        f.write("transform = Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, %d, 0, 0 )\n" % i)
        f.write('\n[node name="Child" type="Spatial" parent="Node%d"]\n' % i)
EOF
  printf 'config_version=4\n' >"$work/project.godot"
  cat >"$work/convert.gd" <<'EOF'
extends SceneTree
func _init():
    var err = ResourceSaver.save("res://shape.scn", load("res://shape.tscn"))
    quit(0 if err == OK else 1)
EOF
  cat >"$work/measure.gd" <<'EOF'
extends SceneTree
# Prints "first MS warm MS" (warm: the median of 9 further loads), each a load without cache
# plus instancing into the tree.
func _one():
    var start = OS.get_ticks_usec()
    var packed = ResourceLoader.load("res://shape.scn", "", true)
    var node = packed.instance()
    root.add_child(node)
    var ms = (OS.get_ticks_usec() - start) / 1000.0
    root.remove_child(node)
    node.free()
    return ms
func _init():
    var first = _one()
    var warm = []
    for i in range(9):
        warm.append(_one())
    warm.sort()
    print("first %f warm %f" % [first, warm[4]])
    quit(0)
EOF
  "$peer" --path "$work" --script res://convert.gd >/dev/null 2>&1 || { echo "the peer could not convert the scene" >&2; exit 1; }
else
  echo "godot3-server is not installed (Debian package godot3-server): showing the engine side only."
fi

echo "Machine: $(nproc) CPUs allowed; pinned to: ${cpus:-none}. $(date -u '+%Y-%m-%d %H:%M UTC')."
printf '| round | load average | engine fresh ms | engine warm ms | faults per warm load | peer fresh ms | peer warm ms | fresh ratio | warm ratio |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
results="$work/rounds.txt"
: >"$results"
for ((r = 1; r <= rounds; r++)); do
  loadavg=$(cut -d' ' -f1-3 /proc/loadavg)
  json="$work/engine-$r.json"
  "${pin[@]}" "$bench" --benchmark_filter='^BM_PlayerPathSceneLoad$' --benchmark_repetitions=1 \
    --benchmark_format=json >"$json" 2>/dev/null
  read -r efresh ewarm faults < <(python3 - "$json" <<'EOF'
import json, sys
b = [x for x in json.load(open(sys.argv[1]))["benchmarks"] if x["name"] == "BM_PlayerPathSceneLoad"][0]
if b.get("error_occurred"):
    sys.exit("engine benchmark failed: " + b.get("error_message", ""))
print(b["first_load_ms"], b["real_time"], b["faults_per_load"])
EOF
  ) || { echo "round $r: the engine benchmark gave no figure" >&2; exit 1; }
  pfresh="-" pwarm="-" rfresh="-" rwarm="-"
  if [ -n "$peer" ]; then
    read -r _ pfresh _ pwarm < <("${pin[@]}" "$peer" --path "$work" --script res://measure.gd 2>/dev/null | grep '^first ') ||
      { echo "round $r: the peer gave no figure" >&2; exit 1; }
    rfresh=$(awk -v a="$efresh" -v b="$pfresh" 'BEGIN{printf "%.3f", a/b}')
    rwarm=$(awk -v a="$ewarm" -v b="$pwarm" 'BEGIN{printf "%.3f", a/b}')
  fi
  printf '| %d | %s | %.1f | %.1f | %.0f | %s | %s | %s | %s |\n' "$r" "$loadavg" "$efresh" "$ewarm" "$faults" \
    "$pfresh" "$pwarm" "$rfresh" "$rwarm"
  echo "$efresh $ewarm $faults $rfresh $rwarm" >>"$results"
done
# Medians with the smallest and largest figure of the rounds.
python3 - "$results" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
names = ["engine fresh ms", "engine warm ms", "faults per warm load", "fresh ratio", "warm ratio"]
for i, name in enumerate(names):
    values = [float(r[i]) for r in rows if r[i] != "-"]
    if values:
        print("%s: %.3g (%.3g-%.3g)" % (name, statistics.median(values), min(values), max(values)))
EOF
