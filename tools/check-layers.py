#!/usr/bin/env python3
"""Fails on any #include edge between engine folders that the layer table of docs/ARCHITECTURE.md
does not allow. The table is read from the document itself (the rows between the two
"layer-table" markers), so the map and the check cannot drift apart.

Usage: check-layers.py [REPO_ROOT]
"""
import os
import re
import sys

ROOTS = ("Runtime", "Platform", "Managed", "Game", "Classes")
# The engine's folders never see the game, whatever the table says: the player (Classes/) adds it.
ENGINE = ("Runtime", "Platform", "Managed")
GAME = "Game"


def is_under(path, top):
    return path == top or path.startswith(top + "/")


def engine_to_game(src, dst):
    return any(is_under(src, e) for e in ENGINE) and is_under(dst, GAME)
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:Runtime|Platform|Managed|Game|Classes|Tests|Benchmarks)/[^"]+)"')
SOURCE = (".h", ".hpp", ".cpp", ".c", ".inl")


def read_table(doc_path):
    rows = {}
    inside = False
    with open(doc_path, encoding="utf-8") as doc:
        for line in doc:
            if "<!-- layer-table:begin -->" in line:
                inside = True
                continue
            if "<!-- layer-table:end -->" in line:
                break
            if not inside or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            folder = cells[0].strip("`")
            if not folder or folder.startswith("-") or folder == "folder":
                continue
            allowed = {a.strip().strip("`") for a in cells[-1].split(",") if a.strip() not in ("", "—", "-")}
            rows[folder] = allowed
    return rows


def owner(path, rows):
    """The table row of a path: the longest folder that holds it."""
    best = None
    for folder in rows:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    rows = read_table(os.path.join(root, "docs", "ARCHITECTURE.md"))
    if not rows:
        print("check-layers: no layer table found in docs/ARCHITECTURE.md")
        return 1
    problems = []
    for folder in sorted(rows):
        for allowed in sorted(rows[folder]):
            if engine_to_game(folder, allowed):
                problems.append(f"docs/ARCHITECTURE.md: the row of {folder} allows {allowed}, but the engine never "
                                f"includes the game")
    checked = 0
    for top in ROOTS:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(SOURCE):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                src = owner(rel, rows)
                if src is None:
                    problems.append(f"{rel}: its folder has no row in the layer table")
                    continue
                checked += 1
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        dst = owner(target, rows)
                        if dst == src:
                            continue
                        if engine_to_game(rel, target):
                            problems.append(f"{rel}:{number}: the engine may not include the game ({target})")
                        elif dst is None:
                            problems.append(f"{rel}:{number}: includes {target}, which no layer holds")
                        elif dst not in rows[src]:
                            problems.append(f"{rel}:{number}: {src} may not include {dst} ({target})")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} edges the layer table does not allow")
        return 1
    print(f"check-layers: {checked} files, every include edge allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
