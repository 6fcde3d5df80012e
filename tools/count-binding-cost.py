#!/usr/bin/env python3
"""C++ lines a managed class costs per member: its member-list lines, its hand-written managed lines,
its hand natives and its registration, counted together and divided by its member-list members.

A line counts when it is neither blank nor only a comment. A class's share of a file is named by
selectors: `all` (the whole file), `block:REGEX` (the line matching REGEX through the line that
closes its braces, or the class line of a member list through its indented members), `lines:REGEX`
(each matching line) and `except:REGEX` (with `all`: that block left out, for another class's part
of a shared file).

    count-binding-cost.py ROOT            prints each class's figure; fails when one exceeds its aim
"""
import os
import re
import sys

# (class, aim in lines per member, member list, [(file, [selectors])]).
CLASSES = [
    ("TarvoEngine.Camera", 4.0, "Managed/TarvoEngine/Camera.api", [
        ("Managed/TarvoEngine/Camera.api", ["block:^class TarvoEngine\\.Camera\\b"]),
        ("Managed/TarvoEngine/Camera.h", ["block:^class Camera\\b"]),
        ("Managed/TarvoEngine/Camera.cpp", ["lines:TarvoEngine::Camera\\b"]),
        ("Runtime/Bindings/CameraBindings.h", ["all"]),
        ("Runtime/Bindings/CameraBindings.cpp", ["all", "except:^qv::Ref<TarvoEngine::GUIElement> GUILayer_"]),
        ("Runtime/Registration/EngineRegistration.cpp", ["lines:CameraScripting|CameraBindings"]),
    ]),
    ("TarvoEngine.SceneManagement.SceneManager", 3.0, "Managed/TarvoEngine/SceneManagement.api", [
        ("Managed/TarvoEngine/SceneManagement.api", ["block:^class TarvoEngine\\.SceneManagement\\.SceneManager\\b"]),
        ("Managed/TarvoEngine/SceneManagement.h", ["lines:SceneManager\\b"]),
        ("Managed/TarvoEngine/SceneManagement.cpp", ["lines:SceneManagement::SceneManager\\b|SceneManager::"]),
        ("Runtime/Bindings/ResourceBindings.cpp",
         ["block:^void InstallSceneScriptingHooks", "lines:SceneManagement.raisers.h"]),
        ("Runtime/Bindings/ResourceBindings.h", ["lines:InstallSceneScriptingHooks"]),
        ("Classes/PlayerStartup.cpp", ["lines:InstallSceneScriptingHooks|ResourceBindings.h"]),
    ]),
]


def counted(line, api):
    s = line.strip()
    if not s:
        return False
    if api:
        return not s.startswith("#")
    return not s.startswith("//")


def block(lines, start, api):
    """The line range [start, end) of the block that begins at `start`."""
    if api:
        end = start + 1
        while end < len(lines) and (not lines[end].strip() or lines[end][0].isspace()):
            end += 1
        return start, end
    depth, seen = 0, False
    for n in range(start, len(lines)):
        code = lines[n].split("//", 1)[0]
        depth += code.count("{") - code.count("}")
        seen = seen or "{" in code
        if seen and depth <= 0:
            return start, n + 1
        if not seen and code.rstrip().endswith(";"):
            return start, n + 1
    return start, len(lines)


def share(path, selectors):
    """The line numbers of `path` that the selectors give its class."""
    with open(path) as f:
        lines = f.read().split("\n")
    api = path.endswith(".api")
    taken, left_out = set(), set()
    for sel in selectors:
        kind, _, pattern = sel.partition(":")
        if kind == "all":
            taken.update(range(len(lines)))
            continue
        found = False
        for n, line in enumerate(lines):
            if not re.search(pattern, line):
                continue
            found = True
            if kind == "lines":
                taken.add(n)
            else:
                s, e = block(lines, n, api)
                (left_out if kind == "except" else taken).update(range(s, e))
        if not found and kind != "lines":
            raise SystemExit(f"count-binding-cost: {path}: nothing matches '{pattern}'")
    return [lines[n] for n in sorted(taken - left_out) if counted(lines[n], api)]


def members(path, name):
    """The member lines of class `name` in its list."""
    with open(path) as f:
        lines = f.read().split("\n")
    out, inside = 0, False
    for line in lines:
        code = line.split("#", 1)[0].rstrip()
        if not code:
            continue
        if not code[0].isspace():
            inside = code.split()[:2] == ["class", name] or code.split()[:2] == ["struct", name]
        elif inside:
            out += 1
    return out


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    failed = False
    for name, aim, api, parts in CLASSES:
        count = members(os.path.join(root, api), name)
        per_file = [(f, len(share(os.path.join(root, f), sels))) for f, sels in parts]
        total = sum(n for _, n in per_file)
        ratio = total / count if count else float("inf")
        verdict = "ok" if ratio <= aim else "OVER"
        print(f"{name}: {total} lines / {count} members = {ratio:.2f} (aim {aim:g}) {verdict}")
        for f, n in per_file:
            print(f"    {n:4d}  {f}")
        failed = failed or ratio > aim
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
