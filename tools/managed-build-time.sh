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
# A fourth argument `calls` also leaves out every internal call BASE lacks: the member lists are generated
# with only BASE's calls (gen-managed-api.py --only-calls: no stub, forwarding body, adaptor or table
# entry for the others), a list left without calls brings none of its files, and the natives written by
# hand for the left-out calls (with the file-local helpers only they used) are cut from copies of the
# natives' files; hand-written managed code stays. After compiling, the objects are checked to hold
# exactly BASE's calls: each stub defined, each table entry present, no native of a kept call
# undefined, none of a left-out call compiled.
set -u
[ $# -ge 2 ] && [ $# -le 4 ] && [ -n "$2" ] && { [ $# -lt 4 ] || [ "$4" = calls ]; } ||
  { echo "usage: $0 <tree> <scratch folder> [<base tree> [calls]]" >&2; exit 2; }
TREE=$(realpath "$1"); OUT=$2; BASE=${3:+$(realpath "$3")}; SAME_CALLS=${4:-}
rm -rf $OUT; mkdir -p $OUT/gen $OUT/u
LISTS=$(cd "$TREE" && git ls-files '*.api' | grep -v CompileChecks | sed "s|^|$TREE/|")
gen() { local out=$1; shift; python3 $TREE/tools/gen-managed-api.py --out $out --root $TREE "$@"; }
if [ -n "$SAME_CALLS" ]; then
  [ -f $TREE/tools/gen-managed-api.py ] && [ ! -f $BASE/tools/gen-managed-api.py ] ||
    { echo "calls: TREE has member lists and BASE is from before them" >&2; exit 2; }
  # BASE's calls as stub identifiers (Class_call), from its registration lines
  python3 - "$BASE" > $OUT/keep <<'PY' || exit 1
import glob, re, sys
keep = set()
for f in glob.glob(f"{sys.argv[1]}/Managed/**/*.h", recursive=True):
    keep |= {f"{c}_{n}" for c, n in re.findall(r"^\s+QV_ICALL\(\s*\"[^\"]*\",\s*(\w+),\s*(\w+)", open(f).read(), re.M)}
print("\n".join(sorted(keep)))
PY
  gen $OUT/all $LISTS && gen $OUT/gen --only-calls $OUT/keep $LISTS || exit 1
elif [ -f $TREE/tools/gen-managed-api.py ]; then
  gen $OUT/gen $LISTS || exit 1
fi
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
def stub_names(folder):
    return {m for h in glob.glob(f"{folder}/**/*.api.h", recursive=True)
            for m in re.findall(r"^extern ::qv::InternalCallStub<.*> (\w+);$", open(h).read(), re.M)}
def definitions(lines):
    """(name, first line, last line) of each function defined at file scope or in a namespace block:
    the declarator's lines at column 0 (return type possibly on the line before), "{", ..., "}"."""
    found, i = [], 0
    while i < len(lines):
        m = re.match(r"^(?:(?:::)?[A-Za-z_].*?[\s*&>:])?([A-Za-z_]\w*)\(", lines[i])
        if m and not lines[i].startswith(("namespace", "#", "//", "return ")):
            j = i
            while j < len(lines) and lines[j] != "{" and not lines[j].rstrip().endswith((";", "}")):
                j += 1
            if j < len(lines) and lines[j] == "{":
                k = lines.index("}", j)
                first = i
                while first > 0 and re.match(r"^[A-Za-z_][\w:<>,*& ]*$", lines[first - 1]) \
                        and not lines[first - 1].startswith("namespace"):
                    first -= 1  # the return type on a line of its own
                found.append((m.group(1), first, k))
                i = k + 1
                continue
        i += 1
    return found
def cut_natives(path, dropped):
    """The file's text without the hand-written natives of left-out calls, then without the
    file-local helpers (in an unnamed namespace) nothing else uses any more."""
    lines = open(path).read().split("\n")
    incs = "".join(open(f"{gen}/{n}").read() for n in re.findall(r'#include "(Managed/\S+\.natives\.inc)"', "\n".join(lines))
                   if os.path.exists(f"{gen}/{n}"))
    cut = lambda spans: [l for i, l in enumerate(lines) if not any(a <= i <= b for a, b in spans)]
    lines = cut([(a, b) for n, a, b in definitions(lines) if n in dropped])
    while True:
        local, depth, spans = set(), 0, []
        for i, l in enumerate(lines):
            if l == "namespace" and lines[i + 1] == "{":
                depth, start = 1, i
            elif depth and l.startswith("} // namespace"):
                spans.append((start, i)); depth = 0
        text = "\n".join(lines)
        unused = [(a, b) for n, a, b in definitions(lines) if any(s <= a <= e for s, e in spans)
                  and len(re.findall(rf"\b{n}\b", text + incs)) == 1]
        if not unused:
            return "\n".join(lines)
        lines = cut(unused)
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
                    if same_calls and stubs(name) == 0:
                        continue  # no call of BASE: its files serve only left-out calls
                    for home in homes:
                        kind = "M" if home.startswith("Managed/") else "B"
                        if f"{tree}/{home}" not in chosen[kind]:
                            chosen[kind].append(f"{tree}/{home}")
    if same_calls:
        keep = set(open(f"{os.path.dirname(gen)}/keep").read().split())
        every = stub_names(f"{os.path.dirname(gen)}/all")
        if keep - every:
            sys.exit("calls: TREE lacks calls of BASE: " + " ".join(sorted(keep - every)))
        dropped = every - keep
        open(f"{os.path.dirname(gen)}/dropped", "w").write("\n".join(sorted(dropped)) + "\n")
        for i, f in enumerate(chosen["B"]):
            text = cut_natives(f, dropped)
            if text != open(f).read():
                copy = f"{os.path.dirname(gen)}/cut/{os.path.relpath(f, tree)}"
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                open(copy, "w").write(text)
                chosen["B"][i] = copy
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
# The same calls, no more and no fewer: every stub of BASE's calls and its table entry compiled, no native
# of such a call missing (one the tables name that no chosen file defines), none of a left-out call.
[ -z "$SAME_CALLS" ] || python3 - $OUT <<'PY' || exit 1
import glob, re, subprocess, sys
out = sys.argv[1]
keep, dropped = (set(open(f"{out}/{n}").read().split()) for n in ("keep", "dropped"))
stubs, entries, defined, needed = set(), 0, set(), set()
for obj in glob.glob(f"{out}/u/*.o"):
    for line in subprocess.run(["nm", "-SC", obj], capture_output=True, text=True, check=True).stdout.splitlines():
        m = re.match(r"^(?:[0-9a-f]+ )?(?:([0-9a-f]+) )?(\w) (.*)$", line.strip().rjust(1))
        if not m:
            m = re.match(r"^()(U) (.*)$", line.strip())
        size, kind, name = m.groups()
        if kind in "BbDdRr" and re.fullmatch(r"[\w:]*::icall::(\w+)", name):
            stubs.add(name.rsplit("::", 1)[1])
        if kind in "Rr" and name.endswith("InternalCalls(unsigned long*)::sources"):
            entries += int(size, 16) // 16  # an entry is two pointers
        call = re.match(r"^(\w+)\(", name)
        if call and kind in "TtWw":
            defined.add(call.group(1))
        elif call and kind == "U":
            needed.add(call.group(1))
faults = []
if stubs != keep:
    faults.append("stubs missing: " + " ".join(sorted(keep - stubs)) + "; stubs extra: " + " ".join(sorted(stubs - keep)))
if entries != len(keep):
    faults.append(f"{entries} table entries for {len(keep)} calls")
if (needed - defined) & keep:
    faults.append("natives not compiled: " + " ".join(sorted((needed - defined) & keep)))
if defined & dropped:
    faults.append("natives of left-out calls compiled: " + " ".join(sorted(defined & dropped)))
if faults:
    sys.exit("calls: not the same calls: " + "; ".join(faults))
PY
awk -v t=$(basename $TREE) -v n=$CALLS -v f=$(( ${#M[@]} + ${#B[@]} )) '{c=$1+$2; printf "%s cpu %.1f (user %s sys %s) wall %s; %d files, %d internal calls, %.1f ms per call\n", t, c, $1, $2, $3, f, n, 1000*c/n}' $OUT/time
