#!/usr/bin/env python3
"""The layer check over a small tree with the map's own layer table: an include from Game/ into
Game/Graphs/ is refused, one from Game/Graphs/ into Game/ is allowed; the engine (Runtime/, Platform/,
Managed/) never includes the game, not even where a row of the table would allow it."""
import os
import shutil
import subprocess
import sys
import tempfile


def run(root, tree, edit_table=None):
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "docs"))
        shutil.copy(os.path.join(root, "docs", "ARCHITECTURE.md"), os.path.join(tmp, "docs"))
        if edit_table is not None:
            doc = os.path.join(tmp, "docs", "ARCHITECTURE.md")
            with open(doc, encoding="utf-8") as f:
                text = f.read()
            with open(doc, "w", encoding="utf-8") as f:
                f.write(edit_table(text))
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
                           "Classes/GameRegistration.cpp": '#include "Game/Graphs/Lab/LabGraph.h"\n'})
    if code != 0:
        failures.append(f"Game/Graphs -> Game or Classes -> Game/Graphs was refused:\n{out}")
    # Every engine folder into every game folder, one file each.
    game = {"Game/Core/Controller.h": "#pragma once\n", "Game/Graphs/Lab/LabGraph.h": "#pragma once\n",
            "Game/Bindings/CloudBindings.h": "#pragma once\n"}
    engine = {"Runtime/Bindings/CloudBindings.cpp": "Game/Core/Controller.h",
              "Runtime/Registration/EngineRegistration.cpp": "Game/Graphs/Lab/LabGraph.h",
              "Runtime/Core/Base.h": "Game/Bindings/CloudBindings.h",
              "Platform/Qorvex/Object.h": "Game/Core/Controller.h",
              "Managed/TarvoEngine/Physics.h": "Game/Core/Controller.h"}
    for source, target in engine.items():
        code, out = run(root, {**game, source: f'#include "{target}"\n'})
        if code == 0 or f"{source}:1: the engine may not include the game ({target})" not in out:
            failures.append(f"{source} -> {target} was not refused:\n{out}")
    # A row that would allow the edge is itself refused, and does not let the edge through.
    def allow_game(text):
        return text.replace("| `Runtime/Core`, `Runtime/Jobs`, `Runtime/FileSystem`, `Runtime/Serialization`, "
                            "`Platform/Qorvex`, `Platform/ClassLibrary`, `Runtime/Objects`, `Runtime/Input`, ",
                            "| `Game`, `Runtime/Core`, `Runtime/Jobs`, `Runtime/FileSystem`, `Runtime/Serialization`, "
                            "`Platform/Qorvex`, `Platform/ClassLibrary`, `Runtime/Objects`, `Runtime/Input`, ")
    code, out = run(root, {**game, "Runtime/Bindings/CloudBindings.cpp": '#include "Game/Core/Controller.h"\n'},
                    edit_table=allow_game)
    if code == 0 or "the row of Runtime/Bindings allows Game" not in out or \
            "Runtime/Bindings/CloudBindings.cpp:1: the engine may not include the game" not in out:
        failures.append(f"a row allowing Runtime/Bindings -> Game was not refused:\n{out}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
