#!/bin/bash
# Compiler time of a clean build of the managed engine classes and their natives (tarvo_managed_engine
# and tarvo_bindings: the member lists generated, unity batches of 24, the ci preset's flags, two
# compilers at a time, no compiler cache) for the tree at TREE, in the scratch folder OUT.
# Prints user+sys CPU seconds (less sensitive to the machine's load than wall time) and the number of
# internal calls compiled, so trees with different class sets compare per call. Compare two trees by
# alternating runs: tools/managed-build-time.sh <tree> <scratch>.
# With a third argument BASE (an earlier tree), only the classes BASE has are compiled: TREE's files
# named as in BASE's two folders and the natives' shared adaptors (Runtime/Bindings/Binding*.cpp),
# closed over the member lists they include (a list's forwarding methods and natives come with it),
# so a tree compares with an earlier one on the same classes.
# A fourth argument `calls` also drops from the generated code every internal call BASE lacks (its
# stub, forwarding body, native adaptor and table entry; hand-written code stays): the same calls.
set -u
[ $# -ge 2 ] && [ $# -le 4 ] && [ -n "$2" ] && { [ $# -lt 4 ] || [ "$4" = calls ]; } ||
  { echo "usage: $0 <tree> <scratch folder> [<base tree> [calls]]" >&2; exit 2; }
TREE=$(realpath "$1"); OUT=$2; BASE=${3:+$(realpath "$3")}; SAME_CALLS=${4:-}
rm -rf $OUT; mkdir -p $OUT/gen $OUT/u
LISTS=$(cd "$TREE" && git ls-files '*.api' | grep -v CompileChecks | sed "s|^|$TREE/|")
[ -f $TREE/tools/gen-managed-api.py ] && { python3 $TREE/tools/gen-managed-api.py --out $OUT/gen --root $TREE $LISTS || exit 1; }
FLAGS="-O1 -g1 -gz -fno-pie -pipe -Wall -Wextra -mcx16 -Werror -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -std=c++20 -I$TREE -I$OUT/gen"
mk() { # name files...
  local n=$1; shift; for f in "$@"; do echo "#include \"$f\""; done > $OUT/u/$n.cxx; }
# Prints the files to compile ("M path" / "B path") and then "CALLS n", the internal calls among them.
select_files() {
  python3 - "$TREE" "$OUT/gen" "$BASE" "$SAME_CALLS" <<'PY'
import glob, os, re, sys
tree, gen, base, same_calls = sys.argv[1:5]
folders = {"M": "Managed/TarvoEngine", "B": "Runtime/Bindings"}
files = {k: sorted(glob.glob(f"{tree}/{d}/*.cpp")) for k, d in folders.items()}
generated = {"M": sorted(glob.glob(f"{gen}/Managed/TarvoEngine/*.api.cpp")),
             "B": sorted(glob.glob(f"{gen}/Runtime/Bindings/*.natives.cpp"))}
lists = {}
for path in glob.glob(f"{tree}/Managed/**/*.api", recursive=True):
    text = open(path).read()
    lists[os.path.basename(path)[:-4]] = {k: re.findall(rf"^{k}\s+(\S+)", text, re.M) for k in ("members-in", "natives-in")}
def stubs(name):
    header = f"{gen}/Managed/TarvoEngine/{name}.api.h"
    return open(header).read().count("InternalCallStub<") if os.path.exists(header) else 0
def trim(stem, keep):
    """Drops the internal calls not in keep from a list's generated files."""
    stub = re.compile(r"InternalCallStub<.*> (\w+)(?:\{\"|;)")  # a stub's declaration or definition
    header = open(stem + ".api.h").read().split("\n")
    drop = {m.group(1) for line in header for m in [stub.search(line)] if m} - keep
    used = lambda text: set(re.findall(r"icall::(\w+)", text)) & drop
    header = [line for line in header if not (stub.search(line) and stub.search(line).group(1) in drop)]
    if any(used(line) for line in header):
        sys.exit(f"{stem}.api.h: an inline member calls a dropped internal call")
    open(stem + ".api.h", "w").write("\n".join(header))
    for ext in (".api.inc", ".natives.inc"):
        if not os.path.exists(stem + ext):
            continue
        lines, out, i = open(stem + ext).read().split("\n"), [], 0
        while i < len(lines):  # a definition: an unindented line, "{", ..., "}"
            j = i
            if (i + 1 < len(lines) and lines[i + 1] == "{" and lines[i][:1].strip()
                    and lines[i] not in ("{", "}") and not lines[i].startswith("namespace")):
                j = lines.index("}", i + 2)
            part = lines[i:j + 1]
            named = re.search(r"(\w+)\(", part[0])
            defined = stub.search(part[0])
            if not (used("\n".join(part)) or (j > i and named and named.group(1) in drop)
                    or (defined and defined.group(1) in drop)):
                out += part
            i = j + 1
        open(stem + ext, "w").write("\n".join(out))
if not base:
    chosen = {k: files[k] + generated[k] for k in files}
    calls = sum(stubs(n) for n in lists) if lists else sum(
        len(re.findall(r"^\s+QV_ICALL\(", open(f).read(), re.M))
        for f in glob.glob(f"{tree}/Managed/**/*.h", recursive=True))
else:
    # the adaptors the natives share (Runtime/Bindings/Binding*.cpp) come whatever their names
    chosen = {k: [f for f in files[k] if os.path.exists(f"{base}/{folders[k]}/{os.path.basename(f)}")
                  or (k == "B" and os.path.basename(f).startswith("Binding"))] for k in files}
    seen, changed = set(), True
    while changed:  # a list included by a chosen file brings its other files
        changed = False
        for k in chosen:
            for f in chosen[k]:
                for name in re.findall(r'#include "Managed/TarvoEngine/(\w+)\.(?:api|natives)\.inc"', open(f).read()):
                    if name in seen:
                        continue
                    seen.add(name)
                    changed = True
                    homes = lists[name]["members-in"] + lists[name]["natives-in"]
                    if len(homes) != 2:
                        sys.exit(f"{name}.api compiles in the shared generated files: not separable")
                    for home in homes:
                        kind = "M" if home.startswith("Managed/") else "B"
                        if f"{tree}/{home}" not in chosen[kind]:
                            chosen[kind].append(f"{tree}/{home}")
    if same_calls:
        if os.path.exists(f"{base}/tools/gen-managed-api.py"):
            sys.exit("calls: only a base from before the member lists is supported")
        keep = set()
        for f in glob.glob(f"{base}/Managed/**/*.h", recursive=True):
            keep |= {f"{c}_{n}" for c, n in re.findall(r"^\s+QV_ICALL\(\s*\"[^\"]*\",\s*(\w+),\s*(\w+)", open(f).read(), re.M)}
        for name in seen:
            trim(f"{gen}/Managed/TarvoEngine/{name}", keep)
    calls = sum(stubs(n) for n in seen)
for k in chosen:
    for f in chosen[k]:
        print(k, f)
print("CALLS", calls)
PY
}
SEL=$(select_files) || exit 1
M=( $(echo "$SEL" | awk '$1=="M"{print $2}') ); B=( $(echo "$SEL" | awk '$1=="B"{print $2}') )
CALLS=$(echo "$SEL" | awk '$1=="CALLS"{print $2}')
mk m0 "${M[@]:0:24}"; [ ${#M[@]} -gt 24 ] && mk m1 "${M[@]:24}"
mk b0 "${B[@]:0:24}"; [ ${#B[@]} -gt 24 ] && mk b1 "${B[@]:24}"
cmds=$OUT/cmds; : > $cmds
for u in $OUT/u/*.cxx; do
  case $(basename $u) in m*) extra="-ffp-contract=off";; b*) extra="-isystem /usr/include/bullet -isystem /usr/include/opus";; esac
  echo "/usr/bin/c++ $FLAGS $extra -c $u -o $u.o" >> $cmds
done
/usr/bin/time -o $OUT/time -f "%U %S %e" xargs -P2 -I{} sh -c "{}" < $cmds > $OUT/log 2>&1 || { cat $OUT/log >&2; exit 1; }
awk -v t=$(basename $TREE) -v n=$CALLS -v f=$(( ${#M[@]} + ${#B[@]} )) '{c=$1+$2; printf "%s cpu %.1f (user %s sys %s) wall %s; %d files, %d internal calls, %.1f ms per call\n", t, c, $1, $2, $3, f, n, 1000*c/n}' $OUT/time
