#!/usr/bin/env python3
"""Refuses bare set/restore pairs of process-wide globals in tests: a test that calls the same
engine setter twice in one function (set, then put back) leaks the setting when an assertion
leaves early. Such a test uses ScopedGlobal (Tests/Common/ScopedGlobal.h) or a named scope built on
it; a test about a setter itself marks the second call with NOLINT(scoped-global) and says why.
A setter counts when an engine header declares it at namespace scope (`Set...(`) with a value,
pointer-to-service or const-reference parameter; setters of a caller's own object (a non-const
reference, a pointer to raw data) do not.

Usage: lint-scoped-globals.py [REPO_ROOT]     check Tests/
       lint-scoped-globals.py --self-test     show that a bare pair fails and a scoped one passes
"""
import os
import re
import sys

ENGINE = ("Runtime", "Platform", "Classes")
DECLARATION = re.compile(r"^(?:[\w:<>*&]+\s+)+\**(Set[A-Z]\w*)\s*\(([^)]*)\)\s*;", re.M)
RAW_DATA = re.compile(r"^\s*(?:const\s+)?(?:unsigned\s+)?(?:u?int\d+_t|char|float|double|int|unsigned|void)\s*\*")
CALL = re.compile(r"(?<![\w.>:])(Set[A-Z]\w*)\s*\(")


def global_setters(root):
    """Setter name -> whether its first argument picks a slot (an integral first parameter of
    several: SetManagerByIndex(slot, manager)), so that only calls of one slot pair up."""
    names = {}
    for top in ENGINE:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(".h"):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in DECLARATION.finditer(text):
                    first = m.group(2).split(",")[0]
                    own_object = "&" in first and not first.strip().startswith("const ")
                    if own_object or RAW_DATA.match(first):
                        continue
                    params = [p for p in m.group(2).split(",") if p.strip()]
                    keyed = len(params) > 1 and re.match(r"^\s*(?:const\s+)?(?:u?int\d*_t|int|unsigned|size_t)\b", first)
                    names[m.group(1)] = bool(keyed) or names.get(m.group(1), False)
    return names


def strip(text):
    """Comments and string literals out, line breaks kept."""
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'R"(\w*)\((?:.|\n)*?\)\1"', lambda m: "\n" * m.group(0).count("\n"), text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


MARK = "NOLINT(scoped-global)"


def bare_pairs(text, setters):
    """(line, name) of each second call of a setter within one function body. A test about the
    setter itself marks the line with NOLINT(scoped-global) and says why."""
    marked = {number for number, raw in enumerate(text.split("\n"), 1) if MARK in raw}
    text = strip(text)
    stack = []  # per open brace: True when it opens code (not a namespace or linkage block)
    function_start = None
    seen = {}
    found = []
    line = 1
    last_break = 0
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c == "{":
            head = text[last_break:i]
            # Namespaces, linkage blocks and class bodies hold functions; they are not one.
            code = not re.search(r"(\b(namespace|class|struct|union)\b[^;{}()]*|extern\s*\"\"\s*)$", head)
            if code and not any(stack):
                function_start = i
                seen = {}
            stack.append(code)
            last_break = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            last_break = i + 1
        elif c == ";":
            last_break = i + 1
        if c == "S" and any(stack) and function_start is not None:
            m = CALL.match(text, i)
            if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] in "_.>:")) and m.group(1) in setters:
                name = m.group(1)
                if setters[name]:
                    name += "(" + re.split(r"[,)]", text[m.end():], maxsplit=1)[0].strip()
                if name in seen and line not in marked:
                    found.append((line, name.split("(")[0]))
                seen.setdefault(name, line)
    return found


def check(root):
    setters = global_setters(root)
    problems = []
    for dirpath, _, files in os.walk(os.path.join(root, "Tests")):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root)
            if rel == os.path.join("Tests", "Common", "ScopedGlobal.h"):
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for line, setter in bare_pairs(f.read(), setters):
                    problems.append(f"{rel}:{line}: {setter} set and put back by hand: use ScopedGlobal")
    for p in problems:
        print(p)
    if problems:
        print(f"lint-scoped-globals: {len(problems)} bare set/restore pairs")
        return 1
    print(f"lint-scoped-globals: {len(setters)} process-wide setters, no bare pair in the tests")
    return 0


HEADER = (
    "#pragma once\nvoid SetThing(int value);\nvoid SetPixel(unsigned char* pixel, int v);\n"
    "void SetSlot(int slot, Object* o);\n"
)


def case(label, source, expected):
    return (label, {"Runtime/Core/Thing.h": HEADER, "Tests/Runtime/ThingTests.cpp": source}, expected)


CASES = [
    case("bare pair", "TEST(A, B)\n{\n    SetThing(1);\n    Work();\n    SetThing(0);\n}\n", 1),
    case("scoped", "TEST(A, B)\n{\n    ScopedGlobal<int> thing(&SetThing, 1, 0);\n    Work();\n}\n", 0),
    case("set up and tear down", "struct F\n{\n    void SetUp() { SetThing(1); }\n    void TearDown() { SetThing(0); }\n};\n", 0),
    case("own data", "TEST(A, B)\n{\n    SetPixel(p, 1);\n    SetPixel(p, 2);\n}\n", 0),
    case("two slots", "TEST(A, B)\n{\n    SetSlot(1, a);\n    SetSlot(2, b);\n}\n", 0),
    case("marked", "TEST(A, B)\n{\n    SetThing(1);\n    SetThing(0); // NOLINT(scoped-global): the setter's own test\n}\n", 0),
    case("one slot twice", "TEST(A, B)\n{\n    SetSlot(1, a);\n    SetSlot(1, nullptr);\n}\n", 1),
]

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import treecheck

    sys.exit(treecheck.main("lint-scoped-globals", check, CASES, "a bare pair fails, scoped settings pass"))
