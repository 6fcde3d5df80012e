#!/usr/bin/env python3
"""The member lists generated with --only-calls hold exactly the named internal calls: each kept call
keeps its stub (declared and defined), its native and its table entry, a left-out call leaves no trace,
and naming every call generates what a plain run does. Runs over the tree's own lists."""
import filecmp
import glob
import os
import re
import subprocess
import sys
import tempfile

root, gen = sys.argv[1], os.path.join(sys.argv[1], "tools", "gen-managed-api.py")
# The lists the build generates (Managed/ and Game/).
lists = sorted(glob.glob(f"{root}/Managed/**/*.api", recursive=True) + glob.glob(f"{root}/Game/**/*.api", recursive=True))
work = tempfile.mkdtemp()


def generate(name, only=None):
    out = os.path.join(work, name)
    extra = []
    if only is not None:
        with open(out + ".calls", "w") as f:
            f.write("\n".join(sorted(only)) + "\n")
        extra = ["--only-calls", out + ".calls"]
    subprocess.run([sys.executable, gen, "--out", out, "--root", root] + extra + lists, check=True)
    texts = {}
    for d, _, names in os.walk(out):
        for n in names:
            texts[os.path.relpath(os.path.join(d, n), out)] = open(os.path.join(d, n)).read()
    return out, texts


def tables(texts):
    """{class: [stub identifiers of its table's entries]}"""
    found = {}
    for text in texts.values():
        for cls, body in re.findall(r"InternalCallEntry\* (\w+)InternalCalls\(size_t\* count\)\n\{\n(.*?)\n\}", text, re.S):
            found[cls] = re.findall(r"^\s+\{[\w:]*icall::(\w+)\.State\(\)", body, re.M)
    return found


full_out, full = generate("full")
every = {m for t in full.values() for m in re.findall(r"^extern ::qv::InternalCallStub<.*> (\w+);$", t, re.M)}
full_tables = tables(full)
failures = []
if not every or sum(map(len, full_tables.values())) != len(every):
    failures.append(f"plain run: {len(every)} stubs, {sum(map(len, full_tables.values()))} table entries")

# Every other call of each class (partial tables, a property's getter without its setter, natives by
# hand, by member and by expression, inline members), all but one class's calls, and none.
alternate = {ident for ids in full_tables.values() for ident in ids[::2]}
one_class_out = set(every) - set(full_tables["Object"])
cases = [("every", set(every)), ("alternate", alternate), ("without_Object", one_class_out), ("none", set())]
for name, keep in cases:
    out, texts = generate(name, keep)
    if keep == every:
        same = filecmp.dircmp(full_out, out)
        if same.diff_files or same.left_only or same.right_only or any(
                full[p] != texts.get(p) for p in full):
            failures.append("every call named: output differs from the plain run")
        continue
    allt = "\n".join(texts.values())
    got = tables(texts)
    # Each text scanned once (a search per call took half a minute): the declared and defined stubs
    # and every whole word.
    declared = set(re.findall(r"^extern ::qv::InternalCallStub<.*> (\w+);$", allt, re.M))
    defined = {ident for rest in re.findall(r"^constinit ::qv::InternalCallStub<(.*)$", allt, re.M)
               for ident in re.findall(r"> (\w+)\{", rest)}
    words = set(re.findall(r"\w+", allt))
    for ident in sorted(keep):
        if ident not in declared:
            failures.append(f"{name}: {ident} not declared")
        if ident not in defined:
            failures.append(f"{name}: {ident} not defined")
    for cls, ids in full_tables.items():
        kept = [i for i in ids if i in keep]
        if got.get(cls, []) != kept:
            failures.append(f"{name}: table {cls} has {got.get(cls)} instead of {kept}")
        # The engine's tables, or the game's (the lists under Game/): one header each.
        listed = any(f"X({cls}InternalCalls, " in texts[h] for h in
                     ("Runtime/Bindings/InternalCallTables.h", "Game/Bindings/GameInternalCallTables.h"))
        if listed != bool(kept):
            failures.append(f"{name}: table {cls} {'listed' if listed else 'not listed'} with {len(kept)} calls")
    for ident in sorted(every - keep):
        if ident in words:
            failures.append(f"{name}: left-out {ident} still generated")

# A call no list has is refused, not quietly left out of a smaller tree.
with open(os.path.join(work, "unknown.calls"), "w") as f:
    f.write("\n".join(sorted(alternate) + ["NoSuchClass_NoSuchCall"]) + "\n")
refused = subprocess.run([sys.executable, gen, "--out", os.path.join(work, "unknown"), "--root", root, "--only-calls",
                          os.path.join(work, "unknown.calls")] + lists, capture_output=True, text=True)
if refused.returncode == 0 or "NoSuchClass_NoSuchCall" not in refused.stderr:
    failures.append(f"an unknown call: exit {refused.returncode}, {refused.stderr.strip()!r}")

print("\n".join(failures) if failures else f"{len(cases)} selections of {len(every)} calls generated exactly")
sys.exit(1 if failures else 0)
