#!/usr/bin/env python3
"""The graph generator: the same files give the same output, a malformed file is refused naming its
file and line, and the generated code marks each graph line it comes from: with --compile CXX
INCLUDE..., an unknown node class or socket fails compiling at its graph line.

Usage: GenGraphTests.py ROOT [--compile CXX INCLUDE_DIR...]"""
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile

GOOD = """graph Sample
include Tests/Game/VisualScripting/TestNodes.h
literal Label "label" text
var int32_t count = 0
node rec GameTest::RecordNode
relay rec.In(@Label)
"""

# A file that names its handlers: one subscription (line 6) with its handler (line 5).
HANDLED = """graph G
literal D "d" object
object door D
node r GameTest::RecordNode
handler h
subscribe door Some::E.OnX handler h
"""

# (what is wrong, file text, line named, words of the message)
MALFORMED = [
    ("no graph line", "node rec GameTest::RecordNode\n", 1, "no 'graph NAME' line"),
    ("an unknown declaration", "graph G\n\nwire a -> b\n", 3, "unknown declaration 'wire'"),
    ("a relay of no node", "graph G\nrelay ghost.In()\n", 2, "no node line declares"),
    ("a link from no relay", "graph G\nnode a GameTest::RecordNode\nlink a.In Out -> a.In\n", 3,
     "which no relay line declares"),
    ("a link twice", "graph G\nnode a GameTest::RecordNode\nrelay a.In()\nrelay a.Other()\nlink a.In Out -> a.Other\n"
     "link a.In Out -> a.Other\n", 6, "link a.In Out -> a.Other is already declared at line 5"),
    ("a link to no relay", "graph G\nnode a GameTest::RecordNode\nrelay a.In()\nlink a.In Out -> a.Other\n", 4,
     "a.Other has no relay line"),
    ("an argument naming nothing", "graph G\nnode a GameTest::RecordNode\nrelay a.In(missing)\n", 3,
     "names no variable"),
    ("an unknown literal", "graph G\nnode a GameTest::RecordNode\nrelay a.In(@Nope)\n", 3, "names no literal"),
    ("an object of no literal", "graph G\nobject door Door\n", 2, "which no literal line declares"),
    ("a name twice", "graph G\nvar int32_t x = 0\nnode x GameTest::RecordNode\n", 3, "already declared at line 2"),
    ("a malformed variable", "graph G\nvar int32_t\n", 2, "expected 'var TYPE NAME = VALUE'"),
    ("a subscription to nothing", "graph G\nnode a GameTest::RecordNode\nrelay a.In()\n"
     "subscribe door Some::Event.OnX -> a.In\n", 4, "neither master nor a scene object"),
    ("a nested graph without file", "graph G\nnested inner Missing\n", 2, "has no .graph file"),
    ("an update link of a plain node", "graph G\nnode a GameTest::RecordNode\nrelay a.In()\n"
     "link a.Update Out -> a.In\n", 4, "is no node with 'update bool'"),
    ("a driven update given a value", "graph G\nvar float v = 0\nnode a GameTest::OuterTickNode update bool\n"
     "relay a.Update(v)\n", 4, "a driven update takes only out or ref VARIABLE"),
    ("a link to a driven update", "graph G\nvar float v = 0\nnode a GameTest::OuterTickNode update bool\n"
     "node r GameTest::RecordNode\nrelay a.Update(out v)\nrelay r.In()\nlink r.In Out -> a.Update\n", 7,
     "is a driven update, which the graph calls every frame: no link target"),
    ("an object list left open", "graph G\nnode a GameTest::ListNode\nrelay a.In([x)\n", 3, "is not closed"),
    ("a list element naming nothing", "graph G\nnode a GameTest::ListNode\nrelay a.In([ghost])\n", 3,
     "list element 'ghost' names no variable"),
    ("a call on no scene object", "graph G\ncall poke ghost Some::C.M()\n", 2, "'ghost' is no scene object"),
    ("a call with an out argument", 'graph G\nliteral D "d" object\nobject door D\nvar int32_t x = 0\n'
     "call poke door Some::C.M(out x)\n", 5, "a call step takes no out or ref argument"),
    ("a call step's other output", 'graph G\nliteral D "d" object\nobject door D\nnode r GameTest::RecordNode\n'
     "relay r.In()\ncall poke door Some::C.M()\nlink poke.Call Done -> r.In\n", 7, "only output is Out"),
    ("a property of no scene object", "graph G\nproperty p int32_t ghost Some::C.f\n", 2, "'ghost' is no scene object"),
    ("a getter property written", 'graph G\nliteral D "d" object\nobject door D\nnode r GameTest::RecordNode\n'
     "property p int32_t door Some::C.Get()\nrelay r.In(out p)\n", 6, "reads a getter and is not written"),
    ("an input to no relay", "graph G\ninput Open -> a.In\n", 2, "a.In has no relay line"),
    ("a component of no literal", "graph G\ncomponent c Some::C Nope\n", 2, "which no literal line declares"),
    ("a kept argument naming nothing", "graph G\nsubscribe master Some::E.OnX keep ghost = Item\n", 2,
     "keep: 'ghost' names no variable"),
    ("a kept argument that is no assignment", "graph G\nsubscribe master Some::E.OnX keep Item\n", 2,
     "'Item' is not VAR = FIELD"),
    ("a kept getter given arguments", "graph G\nvar int v = 0\nsubscribe master Some::E.OnX keep v = get_Value(1)\n", 3,
     "'v = get_Value(1)' is not VAR = FIELD or VAR = GETTER()"),
    # Once a file names its handlers, each subscription has exactly one and each handler one subscription.
    ("a subscription without its handler", HANDLED + "subscribe door Some::E.OnY\n", 7, "names no handler"),
    ("a subscription with two handlers", HANDLED + "subscribe door Some::E.OnY handler h, h2\n", 7,
     "names 2 handlers (h, h2)"),
    ("a subscription with two handler clauses", HANDLED + "subscribe door Some::E.OnY handler h handler h2\n", 7,
     "names 2 handlers"),
    ("a handler serving two subscriptions", HANDLED + "subscribe door Some::E.OnY handler h\n", 7,
     "already serves the subscription at line 6"),
    ("a handler serving none", HANDLED + "handler h3\n", 7, "handler 'h3' serves no subscription"),
    ("a handler of no handler line", HANDLED + "handler h2\nsubscribe door Some::E.OnY handler ghost\n", 8,
     "handler 'ghost' has no 'handler' line"),
    ("a paired subscription with its own steps", HANDLED.replace("handler h\n", "handler h -> r.In\n", 1) +
     "handler h2\nsubscribe door Some::E.OnY handler h2 -> r.In\n", 8, "takes no 'keep' or '->'"),
    ("a subscription on a look-up-only object", 'graph G\nliteral D "d" object\nlookup door D\n'
     "subscribe door Some::E.OnX\n", 4, "is a look-up-only reference"),
    ("an accessor on no shadowed object", 'graph G\nliteral D "d" object\nlookup door D\n'
     "var int32_t v = 0\naccessor a v door Some::C.f\n", 5, "'door' is no looked-up object with a shadow"),
    ("an accessor of no variable", 'graph G\nliteral D "d" object\nobject door D\naccessor a v door Some::C.f\n', 4,
     "accessor a: 'v' is no variable"),
    ("a listener source of no literal", "graph G\nsource dial Nope\n", 2, "which no literal line declares"),
    ("a listener source bound by something else", 'graph G\nliteral D "d" object\nsource dial D later\n', 3,
     "expected 'source NAME LITERAL' [rebind]"),
    ("a GUI mark before the update", "graph G\nnode a GameTest::OuterTickNode gui update\n", 2,
     "expected 'node NAME CLASS [update|update bool] [gui]'"),
    ("an input named after a lifecycle step", "graph G\nnode r GameTest::RecordNode\nrelay r.In()\n"
     "input Start -> r.In\n", 4, "input 'Start' would hide the graph's own Start"),
]


def generate(root, out, files):
    return subprocess.run([sys.executable, os.path.join(root, "tools", "gen-graph.py"), "--out", out, "--root", root]
                          + files, capture_output=True, text=True)


def scratch_root(root, tmp):
    os.makedirs(os.path.join(tmp, "tools"))
    shutil.copy(os.path.join(root, "tools", "gen-graph.py"), os.path.join(tmp, "tools"))
    lit = "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
    os.makedirs(os.path.dirname(os.path.join(tmp, lit)))
    shutil.copy(os.path.join(root, lit), os.path.join(tmp, lit))
    os.makedirs(os.path.join(tmp, "Tests", "Game"))


# (what is wrong, file text, line the compiler must name)
UNCOMPILABLE = [
    ("an unknown socket", GOOD.replace("relay rec.In(@Label)", "relay rec.Missing(@Label)"), 6),
    ("an unknown node class", GOOD.replace("GameTest::RecordNode", "GameTest::NoSuchNode"), 5),
    ("a GUI node without OnGUI", GOOD.replace("GameTest::RecordNode", "GameTest::RecordNode gui"), 5),
]


def check_compile_errors(root, compiler, includes, failures):
    with tempfile.TemporaryDirectory() as tmp:
        scratch_root(root, tmp)
        path = os.path.join(tmp, "Tests", "Game", "Sample.graph")
        out = os.path.join(tmp, "out")
        # The sample compiles; each fault fails at its own graph line.
        for what, text, line in [("the sample", GOOD, None)] + UNCOMPILABLE:
            with open(path, "w") as f:
                f.write(text)
            p = generate(tmp, out, [path])
            if p.returncode != 0:
                failures.append(f"{what}: refused by the generator: {p.stderr}")
                continue
            source = os.path.join(out, "Tests", "Game", "Sample.graph.cpp")
            args = [compiler, "-std=c++20", "-fsyntax-only", "-I", out] + [f"-I{d}" for d in includes] + [source]
            c = subprocess.run(args, capture_output=True, text=True, cwd=tmp)
            if line is None:
                if c.returncode != 0:
                    failures.append(f"the sample does not compile:\n{c.stderr[:3000]}")
            elif c.returncode == 0 or f"Tests/Game/Sample.graph:{line}:" not in c.stderr:
                failures.append(f"{what}: the compiler does not name Sample.graph:{line}:\n{c.stderr[:3000]}")


def main():
    root = sys.argv[1]
    failures = []
    if len(sys.argv) > 3 and sys.argv[2] == "--compile":
        check_compile_errors(root, sys.argv[3], sys.argv[4:], failures)
    graphs = sorted(glob.glob(os.path.join(root, "Game/Graphs/**/*.graph"), recursive=True) +
                    glob.glob(os.path.join(root, "Tests/Game/**/*.graph"), recursive=True) +
                    glob.glob(os.path.join(root, "Benchmarks/Game/**/*.graph"), recursive=True))
    with tempfile.TemporaryDirectory() as tmp:
        a, b = os.path.join(tmp, "a"), os.path.join(tmp, "b")
        for out in (a, b):
            p = generate(root, out, graphs)
            if p.returncode != 0:
                failures.append(f"the tree's graphs are refused: {p.stderr}")
        cmp = filecmp.dircmp(a, b)

        def differing(c):
            found = list(c.diff_files) + list(c.left_only) + list(c.right_only)
            for sub in c.subdirs.values():
                found += differing(sub)
            return found
        if differing(cmp):
            failures.append(f"two runs differ: {differing(cmp)}")
        # A second run over the same folder rewrites nothing.
        stamps = {p: os.stat(p).st_mtime_ns for p in glob.glob(os.path.join(a, "**/*"), recursive=True)}
        generate(root, a, graphs)
        if any(os.stat(p).st_mtime_ns != t for p, t in stamps.items()):
            failures.append("a second run rewrote unchanged files")

    with tempfile.TemporaryDirectory() as tmp:
        scratch_root(root, tmp)
        path = os.path.join(tmp, "Tests", "Game", "Sample.graph")
        with open(path, "w") as f:
            f.write(GOOD)
        out = os.path.join(tmp, "out")
        p = generate(tmp, out, [path])
        if p.returncode != 0:
            failures.append(f"the sample is refused: {p.stderr}")
        else:
            with open(os.path.join(out, "Tests", "Game", "Sample.graph.cpp")) as f:
                text = f.read()
            mark = '#line 6 "Tests/Game/Sample.graph"\n    rec->In(rec_In_0);'
            if mark not in text:
                failures.append("the relay's call is not marked with its graph line")
            with open(os.path.join(out, "Tests", "Game", "Sample.literals.inc")) as f:
                lits = f.read()
            if 'GRAPH_LITERAL(Sample, Label, "label", text)' not in lits or "Sample, Version," not in lits:
                failures.append(f"the literal table lacks a literal:\n{lits}")
        for what, text, line, words in MALFORMED:
            with open(path, "w") as f:
                f.write(text)
            p = generate(tmp, out, [path])
            expected = f"Tests/Game/Sample.graph:{line}: "
            if p.returncode == 0 or expected not in p.stderr or words not in p.stderr:
                failures.append(f"{what}: expected '{expected}... {words}', got rc {p.returncode}: {p.stderr.strip()}")
        # A graph nested in another binds no master object: that is its master's.
        inner = os.path.join(tmp, "Tests", "Game", "Inner.graph")
        with open(inner, "w") as f:
            f.write("graph Inner\nnode r GameTest::RecordNode\nrelay r.In()\nsubscribe master Some::E.OnX -> r.In\n")
        with open(path, "w") as f:
            f.write("graph Sample\nnested inner Inner\n")
        p = generate(tmp, out, [path, inner])
        if p.returncode == 0 or "Tests/Game/Inner.graph:4: " not in p.stderr or "nested in Sample" not in p.stderr:
            failures.append(f"a nested graph's master subscription is not refused: rc {p.returncode}: {p.stderr}")
        # A kept getter's value is stored through KeepArgument (an object into a text only as a text).
        with open(path, "w") as f:
            f.write("graph Sample\nvar qv::Ref<System::String> said = nullptr\n"
                    "subscribe master Some::E.OnX keep said = get_Value()\n")
        p = generate(tmp, out, [path])
        if p.returncode != 0:
            failures.append(f"a kept getter is refused: {p.stderr}")
        else:
            with open(os.path.join(out, "Tests", "Game", "Sample.graph.cpp")) as f:
                if "KeepArgument(said, args->get_Value());" not in f.read():
                    failures.append("a kept getter is not stored through KeepArgument")
        check_gui_pass(tmp, path, out, failures)
        check_shared_table(tmp, path, out, failures)
    check_master_lookups(root, graphs, failures)
    for f in failures:
        print(f)
    return 1 if failures else 0


def check_gui_pass(tmp, path, out, failures):
    """Only a graph with a `gui` node, or nesting one at any depth, has a GUI pass: its component
    joins the GUI module's list with OnGUI, which calls the sub-graphs' pass first, then each
    marked node's OnGUI as an entry point of its own; the dump shows the mark."""
    folder = os.path.dirname(path)
    files = {
        "Inner": "graph Inner\nnode t GameTest::OuterTickNode update bool gui\n",
        "Middle": "graph Middle\nnested inner Inner\n",
        "Sample": "graph Sample\nnode plain GameTest::RecordNode\nnested middle Middle\nnested other Other\n"
                  "node label GameTest::RecordNode gui\n",
        "Other": "graph Other\nnode r GameTest::RecordNode\n",
    }
    paths = []
    for gname, text in files.items():
        paths.append(os.path.join(folder, f"{gname}.graph"))
        with open(paths[-1], "w") as f:
            f.write(text)
    p = generate(tmp, out, paths)
    if p.returncode != 0:
        failures.append(f"graphs with GUI nodes are refused: {p.stderr}")
    else:
        def generated(gname):
            with open(os.path.join(out, "Tests", "Game", f"{gname}.graph.cpp")) as f:
                return f.read()
        sample = generated("Sample")
        body = sample[sample.find("void Sample::OnGUI()"):]
        body = body[:body.find("\n}\n")]
        calls = [line.strip() for line in body.splitlines() if "->OnGUI();" in line]
        if calls != ["middle->OnGUI();", "label->OnGUI();"] or "ReportChainFailure" not in body:
            failures.append(f"the master's GUI pass is not its GUI sub-graph's, then its guarded node's:\n{body}")
        if '#line 5 "Tests/Game/Sample.graph"\n        label->OnGUI();' not in body:
            failures.append("the GUI node's call is not marked with its graph line")
        for gname, expected in (("Sample", True), ("Middle", True), ("Inner", True), ("Other", False)):
            text = generated(gname)
            registered = f'&{gname}Component::OnGUI>("OnGUI"' in text
            if registered != expected or ("OnGUI" in text) != expected:
                failures.append(f"{gname} {'lacks' if expected else 'has'} a GUI pass")
    p = subprocess.run([sys.executable, os.path.join(tmp, "tools", "gen-graph.py"), "--dump", paths[0]],
                       capture_output=True, text=True)
    if "  t GameTest::OuterTickNode update bool gui\n" not in p.stdout:
        failures.append(f"the dump does not show the GUI mark:\n{p.stdout}")
    for extra in paths:
        if extra != path:
            os.remove(extra)


# A name table two graphs share: rows by id, text and role, comments between them.
TABLE = """// Shared names.
ROW(Door, "room.door", object) // the door
ROW(Lamp, "room.lamp", object)

// Texts.
ROW(Hello, "hello, // not a comment", text)
"""


def check_shared_table(tmp, path, out, failures):
    """A graph takes the shared table's rows it names, in the table's order, and only those; a bad
    table row fails naming the table's line, a literal redeclaring a row fails at the graph's."""
    table = os.path.join(os.path.dirname(path), "Names.def")
    uses = 'graph Sample\nliterals "Names.def"\nnode r GameTest::RecordNode\nrelay r.In(@Hello)\nobject door Door\n'
    with open(table, "w") as f:
        f.write(TABLE)
    with open(path, "w") as f:
        f.write(uses)
    p = generate(tmp, out, [path])
    if p.returncode != 0:
        failures.append(f"a graph on a shared table is refused: {p.stderr}")
    else:
        with open(os.path.join(out, "Tests", "Game", "Sample.literals.inc")) as f:
            rows = [line for line in f if line.startswith("GRAPH_LITERAL(Sample, ") and ", Version," not in line]
        if rows != ['GRAPH_LITERAL(Sample, Door, "room.door", object)\n',
                    'GRAPH_LITERAL(Sample, Hello, "hello, // not a comment", text)\n']:
            failures.append(f"the graph's literals are not the rows it names in table order: {rows}")
    # A variable's value that names a row through its getter takes that row too.
    with open(path, "w") as f:
        f.write('graph Sample\nliterals "Names.def"\nvar qv::Ref<System::String> lamp = Literal_Lamp()\n')
    p = generate(tmp, out, [path])
    if p.returncode != 0:
        failures.append(f"a row named by a variable's value is refused: {p.stderr}")
    else:
        with open(os.path.join(out, "Tests", "Game", "Sample.literals.inc")) as f:
            if 'GRAPH_LITERAL(Sample, Lamp, "room.lamp", object)\n' not in f.readlines():
                failures.append("a row named only by a variable's value is not the graph's literal")
    # A check graph one folder down takes a table one folder up, or in a sibling folder, by "../"; a
    # table two folders up is refused.
    below = os.path.join(os.path.dirname(path), "Check", "Below.graph")
    os.makedirs(os.path.dirname(below), exist_ok=True)
    os.makedirs(os.path.join(os.path.dirname(path), "Room"), exist_ok=True)
    shutil.copy(table, os.path.join(os.path.dirname(path), "Room", "Names.def"))
    for table_path, accepted in (("../Names.def", True), ("../Room/Names.def", True), ("../../Names.def", False),
                                 ("../Room/../../Names.def", False)):
        with open(below, "w") as f:
            f.write(uses.replace("Sample", "Below").replace('"Names.def"', '"%s"' % table_path))
        p = generate(tmp, out, [below])
        if accepted and p.returncode != 0:
            failures.append(f"a table at {table_path} is refused: {p.stderr}")
        elif not accepted and (p.returncode == 0 or "Tests/Game/Check/Below.graph:2: " not in p.stderr):
            failures.append(f"a table at {table_path} is not refused at its line: rc {p.returncode}: {p.stderr}")
        elif accepted:
            with open(os.path.join(out, "Tests", "Game", "Check", "Below.literals.inc")) as f:
                if 'GRAPH_LITERAL(Below, Door, "room.door", object)\n' not in f.readlines():
                    failures.append(f"a table at {table_path}: the row it names is not the graph's literal")
    os.remove(below)
    for what, text, graph, where, words in (
            ("a malformed row", TABLE + "ROW(Bad, unquoted, text)\n", uses, "Tests/Game/Names.def:7: ", "expected"),
            ("a row twice", TABLE + 'ROW(Lamp, "again", object)\n', uses, "Tests/Game/Names.def:7: ",
             "already at Tests/Game/Names.def:3"),
            ("a literal redeclaring a row", TABLE, uses + 'literal Lamp "lamp" object\n', "Tests/Game/Sample.graph:6: ",
             "also the row at Tests/Game/Names.def:3"),
            ("no table", None, uses, "Tests/Game/Sample.graph:2: ", "cannot read Names.def")):
        if text is None:
            os.remove(table)
        else:
            with open(table, "w") as f:
                f.write(text)
        with open(path, "w") as f:
            f.write(graph)
        p = generate(tmp, out, [path])
        if p.returncode == 0 or where not in p.stderr or words not in p.stderr:
            failures.append(f"{what}: expected '{where}... {words}', got rc {p.returncode}: {p.stderr.strip()}")


def check_master_lookups(root, graphs, failures):
    """Only a master (or a graph that hears the master object's events) asks for the master object;
    the test master's sub-graphs and the standalone form graph never do."""
    with tempfile.TemporaryDirectory() as tmp:
        p = generate(root, tmp, graphs)
        if p.returncode != 0:
            return
        form = os.path.join(tmp, "Tests", "Game", "Graphs", "Form")
        for name, expected in (("FormMaster", True), ("FormFirst", False), ("FormSecond", False),
                               ("FormGraph", False)):
            with open(os.path.join(form, f"{name}.graph.cpp")) as f:
                calls = "GetMasterGameObject" in f.read()
            if calls != expected:
                failures.append(f"{name} {'does not call' if expected else 'calls'} GetMasterGameObject")
        # An input's method and its friendly name.
        with open(os.path.join(form, "FormGraph.graph.cpp")) as f:
            text = f.read()
        if 't.Method<&FormGraph::StartInput>("StartInput");\n    t.Attr(&MetaFriendlyName::s_Type, "Start");' not in text:
            failures.append("the input StartInput does not carry the friendly name Start")


if __name__ == "__main__":
    sys.exit(main())
