#!/usr/bin/env python3
"""Fails when the map (docs/ARCHITECTURE.md) or a folder's README.md names something the tree does
not hold: every backticked path and every backticked `Class::member` must exist. Folders of layer
rows marked planned are exempt until they land.

A path is a backticked name that starts at a top folder (`Runtime/...`), ends in a file extension
(`PlayerLoop.h`, `ObjectTestSupport.{h,cpp}`) or ends in a slash (`GLES/`); it may end in a `*`.
It exists when some file or folder of the tree ends with it. A `A::B` name exists when the text
`A::B` occurs in a source file, or a file that declares `A` (class, struct, namespace, enum) names
`B`; a managed signature text (`Ns.Class::method(...)`) needs only its class, its methods being
generated. A generated file or a placeholder is written without backticks.

A hop is written `file:function` (`PlayerLoop.cpp:PlayerLoop`, `Camera.cpp:Camera::Render`): the file
must exist and hold the name. In the sections on the path of a frame and of a scene load (in
whichever document holds them), every backticked function or member name must be such a hop, so the
paths read as checked steps.

A header's lead comment (the comment lines before its first line of code) that names a file
(`CameraRender.cpp`, `Runtime/Bindings/ResourceBindings.cpp`) must name one that exists; example
lines (indented code) and quoted texts are skipped.

Usage: check-map.py [REPO_ROOT]      check the tree
       check-map.py --self-test      show that a stale name fails and a good one passes
"""
import fnmatch
import os
import re
import sys

TOPS = ("Runtime", "Platform", "Managed", "Game", "Classes", "Tests", "Benchmarks", "tools", "cmake", "docs")
EXTENSIONS = (".h", ".hpp", ".cpp", ".c", ".inl", ".py", ".sh", ".md", ".txt", ".cmake", ".json", ".cs", ".supp")
SOURCE = (".h", ".hpp", ".cpp", ".c", ".inl", ".cmake", ".txt", ".py", ".sh")
SKIP_DIRS = {"build", ".git", ".cache", "node_modules"}
SPAN = re.compile(r"`([^`\n]+)`")
QUALIFIED = re.compile(r"^~?[A-Za-z_][\w.]*(?:::~?[A-Za-z_]\w*)+(?:<[^>]*>)?(?:\(.*\))?$")
EXTERNAL = ("std::", "testing::", "benchmark::", "__")


def walk_tree(root):
    files, dirs = [], []
    for dirpath, dirnames, names in os.walk(root):
        dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS and not d.startswith(".") and not d.startswith("build")]
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir != ".":
            dirs.append(rel_dir.replace(os.sep, "/"))
        for name in names:
            rel = os.path.join(rel_dir, name) if rel_dir != "." else name
            files.append(rel.replace(os.sep, "/"))
    return files, dirs


def documents(root, files):
    docs = ["docs/ARCHITECTURE.md"]
    docs += sorted(f for f in files if f.endswith("/README.md") and f.split("/")[0] in TOPS)
    return [d for d in docs if os.path.exists(os.path.join(root, d))]


def planned_folders(root):
    """Folders of layer rows whose `holds` cell starts with *planned*."""
    planned = []
    inside = False
    with open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8") as doc:
        for line in doc:
            if "<!-- layer-table:begin -->" in line:
                inside = True
            elif "<!-- layer-table:end -->" in line:
                break
            elif inside and line.startswith("|"):
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                if len(cells) >= 3 and cells[2].startswith("*planned*"):
                    planned.append(cells[0].strip("`"))
    return planned


def expand_braces(name):
    m = re.search(r"\{([^{}]*)\}", name)
    if not m:
        return [name]
    out = []
    for part in m.group(1).split(","):
        out += expand_braces(name[: m.start()] + part + name[m.end():])
    return out


def is_path(span):
    if " " in span or span.startswith(("-", "/", ".", "http")) or "::" in span or "<" in span:
        return False
    if span.split("/")[0] in TOPS and "/" in span:
        return True
    bare = span.rstrip("*")
    for name in expand_braces(bare):
        if name.endswith(EXTENSIONS):
            return True
    return span.endswith("/") and re.match(r"^[\w./-]+/$", span) is not None


class Tree:
    def __init__(self, root):
        self.root = root
        self.files, self.dirs = walk_tree(root)
        self.sources = {}
        self.declares = {}
        self._tokens = {}
        declaration = re.compile(r"\b(?:class|struct|namespace|enum(?:\s+class)?|union)\s+(?:alignas\([^)]*\)\s+)?([A-Za-z_]\w*)")
        for f in self.files:
            if not f.endswith(SOURCE) or f.startswith("docs/"):
                continue
            with open(os.path.join(root, f), encoding="utf-8", errors="replace") as src:
                text = src.read()
            self.sources[f] = text
            for name in set(declaration.findall(text)):
                self.declares.setdefault(name, []).append(f)
            for name in set(re.findall(r"\b(?:using|typedef)\b[^;]*?\b([A-Za-z_]\w*)\s*(?:=|;)", text)):
                self.declares.setdefault(name, []).append(f)

    def tokens(self, f):
        if f not in self._tokens:
            self._tokens[f] = set(re.findall(r"~?[A-Za-z_]\w*", self.sources[f]))
        return self._tokens[f]

    def path_exists(self, span):
        for name in expand_braces(span):
            pattern = name.rstrip("/")
            want_dir = name.endswith("/")
            pool = self.dirs if want_dir else self.files + self.dirs
            wild = "*" in pattern
            if not any(
                (fnmatch.fnmatchcase(p, pattern) or fnmatch.fnmatchcase(p, "*/" + pattern))
                if wild
                else (p == pattern or p.endswith("/" + pattern))
                for p in pool
            ):
                return False
        return True

    def hop_exists(self, path, name):
        """`file:function`: the file exists and names the function (`A::B`: the text, or A and B)."""
        matches = [f for f in self.files if f == path or f.endswith("/" + path)]
        parts = name.split("::")
        return any(
            f in self.sources and (name in self.sources[f] or all(p in self.tokens(f) for p in parts)) for f in matches
        )

    def qualified_exists(self, span):
        name = re.sub(r"(<[^>]*>)?(\(.*\))?$", "", span)
        parts = name.split("::")
        if "." in parts[0]:
            # A managed signature text (`TarvoEngine.Transform::get_position`): its methods are
            # generated from member lists, so only the class is looked for.
            return parts[0].rsplit(".", 1)[1] in self.declares
        for owner, member in zip(parts, parts[1:]):
            literal = owner + "::" + member
            if any(literal in text for text in self.sources.values()):
                continue
            if not any(member in self.tokens(f) for f in self.declarers_and_includes(owner)):
                return False
        return True

    def declarers_and_includes(self, owner):
        """Files that declare `owner` and the tree files they include (members made by X-macros)."""
        out = list(self.declares.get(owner, []))
        for f in list(out):
            for target in re.findall(r'^\s*#\s*include\s+"([^"]+)"', self.sources[f], re.M):
                if target in self.sources and target not in out:
                    out.append(target)
        return out


HOP = re.compile(r"^([\w./-]+\.\w+):(~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*)$")
BARE_NAME = re.compile(r"^~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*(?:\(\))?$")
PATH_SECTIONS = ("## The path of a frame", "## The path of a scene load")
LEAD_FILE = re.compile(r"(?<![\w/.-])((?:[\w-]+/)*[A-Za-z_][\w-]*\.(?:h|cpp|inl|api|py|sh|md|json))(?!\w|\.\w)")


def is_function_name(span, tree):
    """A name that reads as a function or member: qualified, or CamelCase and not a type of the tree."""
    if not BARE_NAME.match(span):
        return False
    if "::" in span or span.endswith("()"):
        return True
    return re.match(r"^[A-Z]\w*[a-z]\w*$", span) is not None and "_" not in span and span not in tree.declares


def lead_comment_problems(tree):
    """Files named in headers' lead comments that the tree does not hold."""
    basenames = {f.rsplit("/", 1)[-1] for f in tree.files}
    problems = []
    for f, text in tree.sources.items():
        if not f.endswith((".h", ".hpp")):
            continue
        lead = []
        for number, line in enumerate(text.split("\n"), 1):
            stripped = line.strip()
            if stripped.startswith("#pragma") or not stripped:
                continue
            if not stripped.startswith("//"):
                break
            body = stripped[2:]
            if body.startswith("   "):
                continue  # an example, indented as code
            lead.append((number, re.sub(r'"[^"]*"', "", body)))
        for number, body in lead:
            for name in LEAD_FILE.findall(body):
                found = name in basenames if "/" not in name else any(p == name or p.endswith("/" + name) for p in tree.files)
                if not found:
                    problems.append(f"{f}:{number}: the lead comment names no file `{name}`")
    return problems


def check(root):
    tree = Tree(root)
    planned = planned_folders(root)
    problems = [f"docs/ARCHITECTURE.md: `{p}` exists: drop its row's planned mark" for p in planned if p in tree.dirs]
    count = 0
    for doc in documents(root, tree.files):
        fence = False
        in_path = False
        with open(os.path.join(root, doc), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                if line.startswith("## "):
                    in_path = line.strip() in PATH_SECTIONS
                if line.lstrip().startswith("```"):
                    fence = not fence
                    continue
                if fence:
                    continue
                for span in SPAN.findall(line):
                    span = span.strip()
                    if any(span == p or span.startswith(p + "/") for p in planned):
                        continue
                    hop = HOP.match(span)
                    if in_path and not hop and is_function_name(span, tree):
                        count += 1
                        problems.append(f"{doc}:{number}: write the hop `{span}` as `file:{span}`")
                    elif hop:
                        count += 1
                        if not tree.hop_exists(hop.group(1), hop.group(2)):
                            problems.append(f"{doc}:{number}: no `{hop.group(2)}` in `{hop.group(1)}`")
                    elif is_path(span):
                        count += 1
                        if not tree.path_exists(span):
                            problems.append(f"{doc}:{number}: no file or folder `{span}`")
                    elif QUALIFIED.match(span) and not span.startswith(EXTERNAL):
                        count += 1
                        if not tree.qualified_exists(span):
                            problems.append(f"{doc}:{number}: no member `{span}`")
    lead = lead_comment_problems(tree)
    count += sum(1 for _ in lead)
    problems += lead
    for p in problems:
        print(p)
    if problems:
        print(f"check-map: {len(problems)} of {count} names are stale")
        return 1
    print(f"check-map: {count} names, all in the tree")
    return 0


TABLE = (
    "<!-- layer-table:begin -->\n| folder | library | holds | may include |\n|---|---|---|---|\n"
    "| `Runtime/Core` | `tarvo_core` | core | — |\n"
    "| `Runtime/Later` | `tarvo_later` | *planned*: later | `Runtime/Core` |\n"
    "<!-- layer-table:end -->\n"
)
GOOD = TABLE + "`Runtime/Core/Thing.h`, `Thing.{h,cpp}`, `Thing::Run`, `Runtime/Later/Soon.h`, `Core/`, `Thing.cpp:Run`\n"
TREE = {
    "Runtime/Core/Thing.h": "class Thing { void Run(); };\n",
    "Runtime/Core/Thing.cpp": '#include "Runtime/Core/Thing.h"\nvoid Thing::Run() {}\n',
}


def case(label, doc, expected, **extra):
    return (label, {"docs/ARCHITECTURE.md": doc, **TREE, **extra}, expected)


CASES = [
    case("good", GOOD, 0),
    case("stale path", GOOD + "`Runtime/Core/Gone.h`\n", 1),
    case("stale member", GOOD + "`Thing::Walk`\n", 1),
    case("stale class", GOOD + "`Nothing::Run`\n", 1),
    case("stale README", GOOD, 1, **{"Runtime/Core/README.md": "`Missing.cpp`\n"}),
    case("stale hop", GOOD + "`Runtime/Core/Thing.cpp:Walk`\n", 1),
    case("hop in the wrong file", GOOD + "`Runtime/Core/Other.cpp:Thing::Run`\n", 1,
         **{"Runtime/Core/Other.cpp": "void Other() {}\n"}),
    case("qualified hop", GOOD + "## The path of a frame\n1. `Runtime/Core/Thing.cpp:Thing::Run` runs.\n", 0),
    case("bare name on a path", GOOD + "## The path of a frame\n1. `Thing::Run` runs.\n", 1),
    case("bare name elsewhere", GOOD + "## Other\n1. `Thing::Run` runs.\n", 0),
    case("bare name on a path in a README", GOOD, 1,
         **{"Runtime/Core/README.md": "## The path of a scene load\n1. `Thing::Run` runs.\n"}),
    case("stale lead comment", GOOD, 1, **{"Runtime/Core/Lead.h": "#pragma once\n// Drawn in Gone.cpp.\nint x;\n"}),
    case("good lead comment", GOOD, 0,
         **{"Runtime/Core/Lead.h": '#pragma once\n// Run in Thing.cpp; "File.cpp:12" is a text.\n//   Example.cpp\nint x;\n'}),
    case("planned folder landed", GOOD, 1, **{"Runtime/Later/": ""}),
]

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import treecheck

    sys.exit(treecheck.main("check-map", check, CASES, "a stale name fails, a good map passes"))
