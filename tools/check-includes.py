#!/usr/bin/env python3
"""Fails on a C++ file that compiles only inside a unity batch: each .cpp given (or changed) is
compiled alone, and each header alone, with the flags of the target that builds it, front end only
(-fsyntax-only). The ci preset's unity batches hide a missing #include when an earlier file of the
batch brought it; the other presets compile every file alone and stop there.

Flags come from BUILD/compile_commands.json: a batch's entry gives the flags of every source it
includes, a header takes those of a source in its folder (or the nearest folder above).

Usage: check-includes.py BUILD [--changed REV | --all | FILE...] [-j N]
       check-includes.py --self-test   a file the batch's earlier file hides fails, a whole one passes
  --changed REV  the files changed since REV, uncommitted ones too (tools/test.sh passes the
                 merge base with main, or the last commit's parent)
  --all          every .cpp and header the compile database reaches
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

BATCH_INCLUDE = re.compile(r'^#include "([^"]+\.(?:cpp|cc|cxx))"')
HEADER = (".h", ".hpp")
SOURCE = (".cpp", ".cc", ".cxx")


def read_database(build):
    """{source path: (directory, argument list without output, input and dependency options)}."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    flags = {}
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        kept, skip = [], False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if a in ("-c", "-MD", "-MMD") or a == e["file"] or os.path.abspath(os.path.join(e["directory"], a)) == \
                    os.path.abspath(e["file"]):
                continue
            kept.append(a)
        # The launcher (ccache) would cache nothing useful for a syntax check.
        while kept and os.path.basename(kept[0]) in ("ccache", "sccache"):
            kept.pop(0)
        command = (e["directory"], kept)
        path = os.path.abspath(os.path.join(e["directory"], e["file"]))
        if "/unity/" in path:
            with open(path, encoding="utf-8") as batch:
                for line in batch:
                    m = BATCH_INCLUDE.match(line)
                    if m:
                        flags[os.path.abspath(os.path.join(os.path.dirname(path), m.group(1)))] = command
        else:
            flags[path] = command
    return flags


def flags_for_header(header, flags, root):
    folder = os.path.dirname(header)
    while True:
        for source in sorted(flags):
            if os.path.dirname(source) == folder:
                return flags[source]
        if folder == root or len(folder) <= len(root):
            return None
        folder = os.path.dirname(folder)


def changed_files(root, rev):
    def names(*args):
        out = subprocess.run(["git", "-C", root, "diff", "--name-only", "--diff-filter=ACMR", *args],
                             capture_output=True, text=True, check=True).stdout
        return out.split()

    return sorted({os.path.join(root, n) for n in names(rev) + names()})


def check(path, flags, root):
    command = flags.get(path) if path.endswith(SOURCE) else flags_for_header(path, flags, root)
    if command is None:
        return path, None
    directory, args = command
    if path.endswith(SOURCE):
        run = args + ["-fsyntax-only", path]
    else:
        run = args + ["-fsyntax-only", "-x", "c++", "-include", path, "/dev/null"]
    p = subprocess.run(run, cwd=directory, capture_output=True, text=True)
    return path, (p.returncode, p.stderr)


def self_test():
    """A batch of two files in a scratch tree: the second uses std::string, which only the first
    includes. Inside the batch both compile; alone, the second fails and the first passes, as does
    a header that includes what it uses, while one that does not fails."""
    import tempfile

    compiler = os.environ.get("CXX", "c++")
    with tempfile.TemporaryDirectory() as tmp:
        files = {"Tests/A.cpp": "#include <string>\nstd::string a() { return \"a\"; }\n",
                 "Tests/B.cpp": "std::string b() { return \"b\"; }\n",
                 "Tests/Whole.h": "#pragma once\n#include <string>\ninline std::string w() { return {}; }\n",
                 "Tests/Partial.h": "#pragma once\ninline std::string p() { return {}; }\n",
                 "build/unity/t/unity_0.cxx": '#include "../../../Tests/A.cpp"\n#include "../../../Tests/B.cpp"\n'}
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
            with open(os.path.join(tmp, rel), "w") as f:
                f.write(text)
        batch = os.path.join(tmp, "build/unity/t/unity_0.cxx")
        with open(os.path.join(tmp, "build", "compile_commands.json"), "w") as f:
            json.dump([{"directory": os.path.join(tmp, "build"), "file": batch,
                        "command": f"{compiler} -std=c++20 -o t.o -c {batch}"}], f)
        flags = read_database(os.path.join(tmp, "build"))
        expected = {"Tests/A.cpp": 0, "Tests/B.cpp": 1, "Tests/Whole.h": 0, "Tests/Partial.h": 1}
        wrong = []
        whole = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", batch], capture_output=True)
        if whole.returncode != 0:
            wrong.append("the batch itself does not compile")
        for rel, want in expected.items():
            _, result = check(os.path.join(tmp, rel), flags, tmp)
            if result is None or (result[0] != 0) != bool(want):
                wrong.append(f"{rel}: wanted {'a failure' if want else 'a pass'}, got {result}")
    for w in wrong:
        print(w)
    print("check-includes self-test: " + ("failed" if wrong else "a file only its batch completes fails alone"))
    return 1 if wrong else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__.split("\n\n")[-1], file=sys.stderr)
        return 2
    build = os.path.abspath(argv[1])
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    rest = argv[2:]
    jobs = min(3, os.cpu_count() or 1)
    if "-j" in rest:
        i = rest.index("-j")
        jobs = int(rest[i + 1])
        del rest[i:i + 2]
    flags = read_database(build)
    if rest[:1] == ["--changed"]:
        files = changed_files(root, rest[1])
    elif rest[:1] == ["--all"]:
        headers = set()
        for top in ("Runtime", "Platform", "Managed", "Game", "Classes", "Tests", "Benchmarks", "tools"):
            for dirpath, _, names in os.walk(os.path.join(root, top)):
                headers.update(os.path.join(dirpath, n) for n in names if n.endswith(HEADER))
        files = sorted(f for f in flags if f.startswith(root + "/") and "/build/" not in f[len(root):]) + \
            sorted(headers)
    else:
        files = [os.path.abspath(f) for f in rest]
    files = [f for f in files if f.endswith(SOURCE + HEADER) and os.path.exists(f)]
    failed = 0
    checked = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, result in pool.map(lambda f: check(f, flags, root), files):
            rel = os.path.relpath(path, root)
            if result is None:
                continue
            checked += 1
            code, errors = result
            if code != 0:
                failed += 1
                print(f"{rel}: does not compile alone (an #include it needs is missing?)\n{errors}")
    print(f"check-includes: {checked} files compiled alone, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
