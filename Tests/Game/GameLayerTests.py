#!/usr/bin/env python3
"""The layer check over a small tree with the map's own layer table: an include from Game/ into
Game/Graphs/ is refused, one from Game/Graphs/ into Game/ is allowed."""
import os
import shutil
import subprocess
import sys
import tempfile


def run(root, tree):
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "docs"))
        shutil.copy(os.path.join(root, "docs", "ARCHITECTURE.md"), os.path.join(tmp, "docs"))
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, path)), exist_ok=True)
            with open(os.path.join(tmp, path), "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, os.path.join(root, "tools", "check-layers.py"), tmp],
                           capture_output=True, text=True)
        return p.returncode, p.stdout


def main():
    root = sys.argv[1]
    failures = []
    code, out = run(root, {"Game/Core/Controller.h": '#include "Game/Graphs/Lab/LabGraph.h"\n',
                           "Game/Graphs/Lab/LabGraph.h": "#pragma once\n"})
    if code == 0 or "Game may not include Game/Graphs" not in out:
        failures.append(f"Game -> Game/Graphs was not refused:\n{out}")
    code, out = run(root, {"Game/Graphs/Lab/LabGraph.h": '#include "Game/VisualScripting/Runtime/LogicNode.h"\n',
                           "Game/VisualScripting/Runtime/LogicNode.h": "#pragma once\n",
                           "Runtime/Registration/Unit.cpp": '#include "Game/Graphs/Lab/LabGraph.h"\n'})
    if code != 0:
        failures.append(f"Game/Graphs -> Game or Runtime/Registration -> Game/Graphs was refused:\n{out}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
