#!/usr/bin/env python3
"""Generates the logic graphs from their `.graph` files (under Game/Graphs/, Tests/Game/ and
Benchmarks/Game/).

Each file gives `Game::<Graph>` (the graph logic class), `Game::<Graph>Component` (the component
that owns one logic object in its field `logic` and forwards the script messages to it) and
`<Graph>.literals.inc` (an X-macro of every literal, which the game code and tarvo-datagen both
include). CMake runs this at configure time; a malformed file fails configuration with its file
and line. The generated code carries `#line` marks, so an unknown node class or socket fails
compiling at the graph's own line.

A file holds one declaration a line (`#` starts a comment):
    graph NAME                          the class names: Game::NAME and Game::NAMEComponent
    friendly "TEXT"                     the graph's friendly name (default: NAME); the logic class
                                        carries it with the node path "Graphs", the component the
                                        menu path "Nodeloom/Graphs/NAME"
    version "TEXT"                      the runtime version the graph was made for (default: the
                                        runtime's own, from RuntimeLiterals.inc)
    include PATH                        a header the node classes need
    literal ID "TEXT" ROLE              a literal (ROLE: object, text, message, clip, key, ...)
    [public] var TYPE NAME = VALUE      a graph variable; a public one is a serialized field of the
                                        component, copied into `logic` in Awake, and a property
    shown var TYPE NAME = VALUE         a graph variable the component shows as a property over the
                                        logic's field, neither serialized nor saved
    object NAME LITERAL                 a scene object bound by name (a Ref<GameObject> variable)
    component NAME CLASS LITERAL        the CLASS component of a scene object found by name (null
                                        without the object or the component); no shadow
    node NAME CLASS [update|update bool]  a node object; `update`: a driven update every frame;
                                        `update bool`: driven while its active flag is set
    nested NAME GRAPH                   a nested graph logic object (another .graph's NAME)
    property NAME TYPE OBJECT CLASS.FIELD  a variable bound to the field of OBJECT's CLASS component:
                                        read when passed (the default without object or component:
                                        an empty text, else zero), written back when `out`/`ref`
    input NAME -> NODE.INPUT            an exposed input socket: the method NAME() runs the relays
    event NAME                          an exposed event (add_NAME/remove_NAME, GraphEventHandler);
                                        its relay NAME.Raise raises it
    relay NODE.INPUT(ARGS)              the relay of one input socket; an argument is a variable, a
                                        constant (a number, true, false, @LITERAL), `out VAR` /
                                        `ref VAR` (the node writes the variable) or an object list
                                        `[VAR, ...]` (element k from the k-th variable)
    call NAME OBJECT CLASS.METHOD(ARGS)  a component-call step, relay NAME.Call: a null OBJECT
                                        raises NullReferenceException, a missing component skips
                                        the call; its output Out is always true. `OBJECT?` skips
                                        the call for a null object too
    link NODE.INPUT OUTPUT -> NODE.INPUT   after the relay NODE.INPUT (or the driven update, with
                                        INPUT `Update`), run the linked relay when OUTPUT is true;
                                        every linked output is read before any runs
    on NODE.EVENT -> NODE.INPUT         a node's event runs the relay; without '-> ...' the handler
                                        is subscribed and runs nothing
    subscribe master|OBJECT CLASS.EVENT -> NODE.INPUT   an event of a component on the master
                                        object or on a bound scene object runs the relay; a missing
                                        event component (an EventNode) is added, a missing game
                                        script is not (its events are not heard); without
                                        '-> ...' the handler runs nothing. `keep VAR = FIELD, ...`
                                        before the arrow first stores fields of the event's
                                        arguments into variables (null arguments: the chain fails)
Links, handlers and subscriptions keep the file's order. A relay that passes a scene object with
subscriptions first moves them when the object changed. Every entry point (handler, subscription,
exposed input, driven update) logs a managed exception of its chain once and returns.

Usage: gen-graph.py --out DIR --root DIR FILE.graph...
"""
import os
import re
import sys

IDENT = r"[A-Za-z_]\w*"
QUALIFIED = r"[A-Za-z_][\w:]*"


class GraphError(Exception):
    pass


def cxx_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def runtime_version(root):
    path = os.path.join(root, "Game/VisualScripting/Runtime/RuntimeLiterals.inc")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*GRAPH_RUNTIME_LITERAL\(Version,\s*"((?:[^"\\]|\\.)*)",', line)
            if m:
                return m.group(1)
    raise GraphError(f"{path}: no Version literal")


class Relay:
    def __init__(self, node, socket, args, line, kind="node", target=None):
        self.node, self.socket, self.args, self.line = node, socket, args, line
        self.kind = kind  # node, call (target: (object, class, method)) or event
        self.target = target
        self.links = []  # (output, target key, line)

    def key(self):
        return f"{self.node}.{self.socket}"

    def method(self):
        return f"Relay_{self.node}_{self.socket}"


class Graph:
    def __init__(self, path, rel):
        self.path, self.rel = path, rel
        self.name = None
        self.version = None
        self.friendly = None
        self.includes = []
        self.literals = []  # (id, text, role, line)
        self.vars = []  # (public, type, name, value, line)
        self.objects = []  # (name, literal, line)
        self.components = []  # (name, class, literal, line)
        self.nodes = []  # (name, class, update kind, line)
        self.nested = []  # (name, graph, line)
        self.relays = {}
        self.relay_order = []
        self.update_links = {}  # node -> [(output, target, line)]
        self.handlers = []  # (node, event, [targets], line)
        self.subscriptions = []  # (source, class, event, [targets], line)
        self.properties = {}  # name -> (type, object, class, field, line)
        self.inputs = []  # (name, [targets], line)
        self.events = []  # (name, line)
        self.shown = []  # variables the component shows as properties
        self.kept = {}  # subscription index -> [(variable, args field)]

    def where(self, n):
        return f"{self.rel}:{n}"

    def fail(self, n, message):
        raise GraphError(f"{self.where(n)}: {message}")

    def parse(self):
        with open(self.path, encoding="utf-8") as f:
            lines = f.readlines()
        names = {}
        literal_ids = set()
        links_seen = {}

        def declare(name, what, n):
            if name in names:
                self.fail(n, f"'{name}' is already declared at line {names[name]}")
            names[name] = n

        for n, raw in enumerate(lines, 1):
            line = strip_comment(raw).strip()
            if not line:
                continue
            word = line.split()[0]
            rest = line[len(word):].strip()
            if word == "graph":
                if self.name is not None or not re.fullmatch(IDENT, rest):
                    self.fail(n, "expected one 'graph NAME' line")
                self.name = rest
            elif word == "version":
                m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', rest)
                if not m or self.version is not None:
                    self.fail(n, 'expected one \'version "TEXT"\' line')
                self.version = m.group(1)
            elif word == "friendly":
                m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', rest)
                if not m or self.friendly is not None:
                    self.fail(n, 'expected one \'friendly "TEXT"\' line')
                self.friendly = m.group(1)
            elif word == "include":
                if not re.fullmatch(r"[\w./-]+\.h", rest):
                    self.fail(n, "expected 'include PATH.h'")
                self.includes.append(rest)
            elif word == "literal":
                m = re.fullmatch(rf'({IDENT})\s+"((?:[^"\\]|\\.)*)"\s+({IDENT})', rest)
                if not m:
                    self.fail(n, "expected 'literal ID \"TEXT\" ROLE'")
                if m.group(1) in literal_ids:
                    self.fail(n, f"literal '{m.group(1)}' is already declared")
                literal_ids.add(m.group(1))
                self.literals.append((m.group(1), m.group(2), m.group(3), n))
            elif word in ("var", "public", "shown"):
                public = word == "public"
                text = rest[len("var"):].strip() if word != "var" else rest
                if word != "var" and not rest.startswith("var "):
                    self.fail(n, f"expected '{word} var TYPE NAME = VALUE'")
                m = re.fullmatch(rf"(.+?)\s+({IDENT})\s*=\s*(.+)", text)
                if not m:
                    self.fail(n, "expected 'var TYPE NAME = VALUE'")
                declare(m.group(2), "variable", n)
                self.vars.append((public, m.group(1).strip(), m.group(2), m.group(3).strip(), n))
                if word == "shown":
                    self.shown.append(m.group(2))
            elif word == "object":
                m = re.fullmatch(rf"({IDENT})\s+({IDENT})", rest)
                if not m:
                    self.fail(n, "expected 'object NAME LITERAL'")
                declare(m.group(1), "object", n)
                self.objects.append((m.group(1), m.group(2), n))
            elif word == "component":
                m = re.fullmatch(rf"({IDENT})\s+({QUALIFIED})\s+({IDENT})", rest)
                if not m:
                    self.fail(n, "expected 'component NAME CLASS LITERAL'")
                declare(m.group(1), "component", n)
                self.components.append((m.group(1), m.group(2), m.group(3), n))
            elif word == "node":
                m = re.fullmatch(rf"({IDENT})\s+({QUALIFIED})(?:\s+(update(?:\s+bool)?))?", rest)
                if not m:
                    self.fail(n, "expected 'node NAME CLASS [update|update bool]'")
                declare(m.group(1), "node", n)
                kind = {None: None, "update": "void"}.get(m.group(3), "bool")
                self.nodes.append((m.group(1), m.group(2), kind, n))
            elif word == "nested":
                m = re.fullmatch(rf"({IDENT})\s+({IDENT})", rest)
                if not m:
                    self.fail(n, "expected 'nested NAME GRAPH'")
                declare(m.group(1), "nested graph", n)
                self.nested.append((m.group(1), m.group(2), n))
            elif word == "relay":
                m = re.fullmatch(rf"({IDENT})\.({IDENT})\s*\((.*)\)", rest)
                if not m:
                    self.fail(n, "expected 'relay NODE.INPUT(ARGS)'")
                self.add_relay(Relay(m.group(1), m.group(2), split_args(self, m.group(3), n), n), n)
            elif word == "call":
                m = re.fullmatch(rf"({IDENT})\s+({IDENT})(\?)?\s+({QUALIFIED})\.({IDENT})\s*\((.*)\)", rest)
                if not m:
                    self.fail(n, "expected 'call NAME OBJECT[?] CLASS.METHOD(ARGS)'")
                declare(m.group(1), "call step", n)
                self.add_relay(Relay(m.group(1), "Call", split_args(self, m.group(6), n), n, "call",
                                     (m.group(2), m.group(4), m.group(5), m.group(3) is not None)), n)
            elif word == "property":
                m = re.fullmatch(rf"({IDENT})\s+(.+?)\s+({IDENT})\s+({QUALIFIED})\.({IDENT})", rest)
                if not m:
                    self.fail(n, "expected 'property NAME TYPE OBJECT CLASS.FIELD'")
                declare(m.group(1), "property", n)
                self.properties[m.group(1)] = (m.group(2), m.group(3), m.group(4), m.group(5), n)
            elif word == "input":
                m = re.fullmatch(rf"({IDENT})\s*->\s*(.+)", rest)
                if not m:
                    self.fail(n, "expected 'input NAME -> NODE.INPUT'")
                declare(m.group(1), "input", n)
                self.inputs.append((m.group(1), targets(self, m.group(2), n), n))
            elif word == "event":
                if not re.fullmatch(IDENT, rest):
                    self.fail(n, "expected 'event NAME'")
                declare(rest, "event", n)
                self.events.append((rest, n))
                self.add_relay(Relay(rest, "Raise", [], n, "event"), n)
            elif word == "link":
                m = re.fullmatch(rf"({IDENT})\.({IDENT})\s+({IDENT})\s*->\s*({IDENT}\.{IDENT})", rest)
                if not m:
                    self.fail(n, "expected 'link NODE.INPUT OUTPUT -> NODE.INPUT'")
                key = f"{m.group(1)}.{m.group(2)}"
                # The same link twice would run its relay twice: branches merged into one file can
                # each bring it.
                if (key, m.group(3), m.group(4)) in links_seen:
                    self.fail(n, f"link {key} {m.group(3)} -> {m.group(4)} is already declared at line "
                                 f"{links_seen[(key, m.group(3), m.group(4))]}")
                links_seen[(key, m.group(3), m.group(4))] = n
                if m.group(2) == "Update":
                    self.update_links.setdefault(m.group(1), []).append((m.group(3), m.group(4), n))
                elif key not in self.relays:
                    self.fail(n, f"link from {key}, which no relay line declares")
                else:
                    self.relays[key].links.append((m.group(3), m.group(4), n))
            elif word == "on":
                m = re.fullmatch(rf"({IDENT})\.({IDENT})\s*(?:->\s*(.+))?", rest)
                if not m:
                    self.fail(n, "expected 'on NODE.EVENT [-> NODE.INPUT]'")
                ts = targets(self, m.group(3), n) if m.group(3) is not None else []
                self.handlers.append((m.group(1), m.group(2), ts, n))
            elif word == "subscribe":
                m = re.fullmatch(rf"({IDENT})\s+({QUALIFIED})\.({IDENT})(?:\s+keep\s+([^>]+?))?\s*(?:->\s*(.+))?",
                                 rest)
                if not m:
                    self.fail(n, "expected 'subscribe master|OBJECT CLASS.EVENT [keep VAR = FIELD] [-> NODE.INPUT]'")
                kept = []
                for item in (m.group(4).split(",") if m.group(4) else []):
                    km = re.fullmatch(rf"\s*({IDENT})\s*=\s*({IDENT})\s*", item)
                    if not km:
                        self.fail(n, f"'{item.strip()}' is not VAR = FIELD")
                    kept.append((km.group(1), km.group(2)))
                ts = targets(self, m.group(5), n) if m.group(5) is not None else []
                self.subscriptions.append((m.group(1), m.group(2), m.group(3), ts, n))
                self.kept[len(self.subscriptions) - 1] = kept
            else:
                self.fail(n, f"unknown declaration '{word}'")
        if self.name is None:
            raise GraphError(f"{self.rel}:1: no 'graph NAME' line")
        self.check(literal_ids)

    def add_relay(self, relay, n):
        if relay.key() in self.relays:
            self.fail(n, f"relay {relay.key()} is already declared at line {self.relays[relay.key()].line}")
        self.relays[relay.key()] = relay
        self.relay_order.append(relay)

    def check(self, literal_ids):
        nodes = {name: (cls, kind) for name, cls, kind, _ in self.nodes}
        nested = {name for name, _, _ in self.nested}
        objects = {name for name, _, _ in self.objects}
        variables = {name for _, _, name, _, _ in self.vars} | objects | set(self.properties)
        variables |= {name for name, _, _, _ in self.components}
        for name, literal, n in self.objects:
            if literal not in literal_ids:
                self.fail(n, f"object {name} names the literal '{literal}', which no literal line declares")
        for name, _, literal, n in self.components:
            if literal not in literal_ids:
                self.fail(n, f"component {name} names the literal '{literal}', which no literal line declares")
        for name, (_, obj, _, _, n) in self.properties.items():
            if obj not in objects:
                self.fail(n, f"property {name}: '{obj}' is no scene object")
        for relay in self.relay_order:
            if relay.kind == "node" and relay.node not in nodes and relay.node not in nested:
                self.fail(relay.line, f"relay of '{relay.node}', which no node line declares")
            if relay.kind == "call" and relay.target[0] not in objects:
                self.fail(relay.line, f"call {relay.node}: '{relay.target[0]}' is no scene object")
            for a in relay.args:
                kind, value = classify(a)
                if kind == "list":
                    for item in value:
                        if item not in variables:
                            self.fail(relay.line, f"list element '{item}' names no variable")
                    continue
                if kind in ("out", "ref") and relay.kind == "call":
                    self.fail(relay.line, f"argument '{a}': a call step takes no out or ref argument")
                if kind in ("out", "ref", "var") and value not in variables:
                    self.fail(relay.line, f"argument '{a}' names no variable")
                if kind == "literal" and value not in literal_ids:
                    self.fail(relay.line, f"argument '{a}' names no literal")
                if kind == "bad":
                    self.fail(relay.line, f"argument '{a}' is not a variable, a constant or out/ref VARIABLE")
        for node, links in self.update_links.items():
            if node not in nodes or nodes[node][1] != "bool":
                self.fail(links[0][2], f"link from {node}.Update: {node} is no node with 'update bool'")
        all_links = [(t, n) for r in self.relay_order for _, t, n in r.links]
        all_links += [(t, n) for links in self.update_links.values() for _, t, n in links]
        all_links += [(t, n) for _, _, ts, n in self.handlers for t in ts]
        all_links += [(t, n) for _, _, _, ts, n in self.subscriptions for t in ts]
        all_links += [(t, n) for _, ts, n in self.inputs for t in ts]
        for target, n in all_links:
            if target not in self.relays:
                self.fail(n, f"{target} has no relay line")
        for relay in self.relay_order:
            for output, _, n in relay.links:
                if relay.kind == "call" and output != "Out":
                    self.fail(n, f"a call step's only output is Out, not {output}")
        for node, _, _, n in self.handlers:
            if node not in nodes and node not in nested:
                self.fail(n, f"'{node}' is no node")
        for source, _, _, _, n in self.subscriptions:
            if source != "master" and source not in objects:
                self.fail(n, f"'{source}' is neither master nor a scene object")
        for i, kept in self.kept.items():
            for var, _ in kept:
                if var not in variables:
                    self.fail(self.subscriptions[i][4], f"keep: '{var}' names no variable")


def strip_comment(raw):
    out, quoted = "", False
    for ch in raw:
        if ch == '"':
            quoted = not quoted
        if ch == "#" and not quoted:
            break
        out += ch
    return out


def targets(graph, text, n):
    ts = [t.strip() for t in text.split(",")]
    for t in ts:
        if not re.fullmatch(rf"{IDENT}\.{IDENT}", t):
            graph.fail(n, f"'{t}' is not NODE.INPUT")
    return ts


def split_args(graph, text, n):
    """Splits at the commas outside object lists."""
    if not text.strip():
        return []
    args, depth, cur = [], 0, ""
    for ch in text:
        if ch == "[":
            depth += 1
        elif ch == "]":
            depth -= 1
        if ch == "," and depth == 0:
            args.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if depth != 0:
        graph.fail(n, "an object list '[' ... ']' is not closed")
    args.append(cur.strip())
    return args


def classify(arg):
    m = re.fullmatch(r"\[(.*)\]", arg)
    if m:
        return "list", [i.strip() for i in m.group(1).split(",")] if m.group(1).strip() else []
    m = re.fullmatch(rf"(out|ref)\s+({IDENT})", arg)
    if m:
        return m.group(1), m.group(2)
    if re.fullmatch(r"@" + IDENT, arg):
        return "literal", arg[1:]
    if arg in ("true", "false") or re.fullmatch(r"-?(\d+\.?\d*|\.\d+)(e-?\d+)?[fF]?", arg):
        return "constant", arg
    if re.fullmatch(IDENT, arg):
        return "var", arg
    return "bad", arg


class Writer:
    """Generated text with `#line` marks back to the graph file."""

    def __init__(self, out_path, graph_path):
        self.lines = []
        self.out_path = out_path
        self.graph_path = graph_path

    def add(self, text=""):
        self.lines.extend(text.split("\n"))

    def at(self, n, text):
        self.lines.append(f'#line {n} "{self.graph_path}"')
        self.lines.extend(text.split("\n"))
        self.lines.append("#line RESET")

    def text(self):
        out = []
        for line in self.lines:
            if line == "#line RESET":
                out.append(f'#line {len(out) + 2} "{self.out_path}"')
            else:
                out.append(line)
        return "\n".join(out) + "\n"


def generate_graph(g, graphs, runtime_ver, out_rel_dir):
    name = g.name
    comp = f"{name}Component"
    version = g.version if g.version is not None else runtime_ver
    nodes = {nname: (cls, kind) for nname, cls, kind, _ in g.nodes}
    for nname, other, _ in g.nested:
        nodes[nname] = (other, None)
    macro = "GAME_GRAPH_" + re.sub(r"(?<!^)(?=[A-Z])", "_", name).upper()
    hdr_rel = f"{out_rel_dir}/{name}.graph.h"
    src_rel = f"{out_rel_dir}/{name}.graph.cpp"
    lit_rel = f"{out_rel_dir}/{name}.literals.inc"
    banner = f"// Generated by tools/gen-graph.py from {g.rel}: do not edit."

    # The literal table.
    lit = [banner, f"// GRAPH_LITERAL(graph, id, text, role): every literal of {name}."]
    lit.append(f"GRAPH_LITERAL({name}, Version, {cxx_string(version)}, version)")
    for lid, text, role, _ in g.literals:
        lit.append(f"GRAPH_LITERAL({name}, {lid}, {cxx_string(text)}, {role})")
    literal_text = "\n".join(lit) + "\n"

    # Socket fields: one per relay argument that is not out/ref.
    var_types = {vname: vtype for _, vtype, vname, _, _ in g.vars}
    for oname, _, _ in g.objects:
        var_types[oname] = "qv::Ref<TarvoEngine::GameObject>"
    for pname, (ptype, _, _, _, _) in g.properties.items():
        var_types[pname] = ptype
    for cname, ccls, _, _ in g.components:
        var_types[cname] = f"qv::Ref<{ccls}>"
    socket_fields = []  # (field, type, init)
    for r in g.relay_order:
        for i, a in enumerate(r.args):
            kind, value = classify(a)
            field = f"{r.node}_{r.socket}_{i}"
            if kind == "list":
                socket_fields.append((field, "qv::Ref<GraphObjectList>", "GraphObjectList::New(0)"))
            elif kind == "var":
                socket_fields.append((field, var_types[value], ""))
            elif kind == "constant":
                socket_fields.append((field, f"decltype({value})", value))
            elif kind == "literal":
                socket_fields.append((field, "qv::Ref<System::String>", f"Literal_{value}()"))

    h = Writer(hdr_rel, g.rel)
    h.add(banner)
    h.add("#pragma once")
    h.add('#include "Game/VisualScripting/Runtime/GraphSupport.h"')
    for inc in g.includes:
        h.add(f'#include "{inc}"')
    for _, other, n in g.nested:
        if other not in graphs:
            g.fail(n, f"nested graph '{other}' has no .graph file")
        h.add(f'#include "{graphs[other][1]}/{other}.graph.h"')
    h.add("")
    h.add("namespace Game\n{")
    # Each node's class under a name of its own, at its graph line: an unknown class fails there.
    for nname, cls, kind, n in g.nodes:
        h.at(n, f"using {name}_{nname}_Node = {cls};")
    fields = []
    for nname, cls, kind, n in g.nodes:
        alias = f"{name}_{nname}_Node"
        fields.append(("private_nonserialized", f"qv::Ref<{alias}>", nname, f"qv::New<{alias}>()", n))
    for nname, other, n in g.nested:
        fields.append(("private_nonserialized", f"qv::Ref<{other}>", nname, f"qv::New<{other}>()", n))
    # Only the exposed variables are public: a saver stores public fields, and a restored binding
    # state (objects, shadows, flags) would corrupt the graph.
    for public, vtype, vname, value, n in g.vars:
        fields.append(("public" if public else "private_nonserialized", vtype, vname, value, n))
    for oname, _, n in g.objects:
        fields.append(("private_nonserialized", "qv::Ref<TarvoEngine::GameObject>", oname, "", n))
    for cname, ccls, _, n in g.components:
        fields.append(("private_nonserialized", f"qv::Ref<{ccls}>", cname, "", n))
    for ename, n in g.events:
        fields.append(("private_nonserialized", "qv::Ref<GraphEventHandler>", ename, "", n))
    for f, t, init in socket_fields:
        fields.append(("private_nonserialized", t, f, init, None))
    master_subs = [s for s in g.subscriptions if s[0] == "master"]
    object_subs = [s for s in g.subscriptions if s[0] != "master"]
    sub_classes = []  # (source, class): one cached component each
    for source, cls, _, _, _ in g.subscriptions:
        if (source, cls) not in sub_classes:
            sub_classes.append((source, cls))

    def cache_field(source, cls):
        return f"m_{source}_{cls.split('::')[-1]}"

    fields.append(("private_nonserialized", "qv::Ref<TarvoEngine::GameObject>", "m_Parent", "", None))
    fields.append(("private_nonserialized", "bool", "registered", "", None))
    if master_subs:
        fields.append(("private_nonserialized", "qv::Ref<TarvoEngine::GameObject>", "m_master", "", None))
    for source, cls in sub_classes:
        fields.append(("private_nonserialized", f"qv::Ref<{cls}>", cache_field(source, cls), "", None))
    for oname in sorted({s[0] for s in object_subs}):
        fields.append(("private_nonserialized", "qv::Ref<TarvoEngine::GameObject>", f"m_{oname}_bound", "", None))
    for nname, _, kind, _ in g.nodes:
        if kind == "bool":
            fields.append(("private_nonserialized", "bool", f"{nname}_active", "", None))

    def field_line(access, ftype, fname, init):
        t = f"({ftype})" if "," in ftype else ftype
        return f"    F({access}, {t}, {fname}, {init})"

    h.add(f"#define {macro}_FIELDS(F) \\")
    h.add(" \\\n".join(field_line(a, t, f, i) for a, t, f, i, _ in fields))
    h.add(f"class {name} final : public LogicNode\n{{")
    h.add(f"    QV_CLASS({name}, LogicNode)")
    if g.events:
        h.add("  public:")
        h.add(f"    class GraphEventArgs final : public System::EventArgs\n    {{")
        h.add("        QV_CLASS(GraphEventArgs, System::EventArgs)\n      public:\n        GraphEventArgs() = default;\n    };")
        h.add("    struct GraphEventHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<GraphEventArgs>)>")
        h.add("    {\n        QV_DELEGATE(GraphEventHandler, void(qv::Ref<System::Object>, qv::Ref<GraphEventArgs>))\n    };")
    h.add(f"    QV_FIELDS({name}, {macro}_FIELDS)")
    h.add("  public:")
    for ename, n in g.events:
        h.add(f"    void add_{ename}(qv::Ref<GraphEventHandler> h)\n    {{")
        h.add(f"        qv::CasUpdate({ename}, [&](qv::Ref<GraphEventHandler> c) {{ return qv::Combine<GraphEventHandler>(c, h); }});\n    }}")
        h.add(f"    void remove_{ename}(qv::Ref<GraphEventHandler> h)\n    {{")
        h.add(f"        qv::CasUpdate({ename}, [&](qv::Ref<GraphEventHandler> c) {{ return qv::Remove<GraphEventHandler>(c, h); }});\n    }}")
    for iname, _, n in g.inputs:
        h.add(f"    void {iname}();")
    for public, vtype, vname, _, n in g.vars:
        if not public:
            h.add(f"    {vtype} Value_{vname}() const\n    {{\n        return {vname};\n    }}")
        if vname in g.shown:
            h.add(f"    void Set_{vname}({vtype} value)\n    {{\n        {vname} = value;\n    }}")
    for oname, _, n in g.objects:
        h.add(f"    qv::Ref<TarvoEngine::GameObject> Value_{oname}() const\n    {{\n        return {oname};\n    }}")
    for cname, ccls, _, n in g.components:
        h.add(f"    qv::Ref<{ccls}> Value_{cname}() const\n    {{\n        return {cname};\n    }}")
    h.add("    // The runtime version this graph was generated for.")
    h.add("    static qv::Ref<System::String> Version()\n    {\n        return Literal_Version();\n    }")
    h.add("    static qv::Ref<System::String> Literal_Version();")
    for lid, _, _, _ in g.literals:
        h.add(f"    static qv::Ref<System::String> Literal_{lid}();")
    h.add("    void SetParent(qv::Ref<TarvoEngine::GameObject> parent) override;")
    h.add("    void Awake();\n    void Start();\n    void OnEnable();\n    void OnDisable();\n    void Update();")
    h.add("    void OnDestroy();")
    h.add("    void SetRegistered(bool value)\n    {\n        registered = value;\n    }")
    for r in g.relay_order:
        h.add(f"    void {r.method()}();")
    for i, (node, event, _, n) in enumerate(g.handlers):
        h.at(n, f"    void Handle{i}(qv::Ref<System::Object> sender, "
                f"qv::Ref<HandlerArgsOf<AddedHandlerOf<&{nodes[node][0]}::add_{event}>>> args);")
    for i, (source, cls, event, _, n) in enumerate(g.subscriptions):
        h.at(n, f"    void Subscribed{i}(qv::Ref<System::Object> sender, "
                f"qv::Ref<HandlerArgsOf<AddedHandlerOf<&{cls}::add_{event}>>> args);")
    h.add("\n  private:")
    h.add("    void BindSceneObjects();\n    void BindMasterEvents();\n    void RebindSceneObjects();")
    h.add("    void UnbindSceneObjects();")
    for oname in sorted({s[0] for s in g.subscriptions if s[0] != "master"}):
        h.add(f"    void Rebind_{oname}();")
    h.add("};")
    h.add(f"#undef {macro}_FIELDS")
    h.add("")
    # The component.
    cfields = [("public_nonserialized", f"qv::Ref<{name}>", "logic", f"qv::New<{name}>()")]
    for public, vtype, vname, value, n in g.vars:
        if public:
            cfields.append(("public", vtype, vname, value))
    h.add(f"#define {macro}_COMPONENT_FIELDS(F) \\")
    h.add(" \\\n".join(field_line(a, t, f, i) for a, t, f, i in cfields))
    h.add(f"class {comp} final : public GraphComponent\n{{")
    h.add(f"    QV_CLASS({comp}, GraphComponent)")
    h.add(f"    QV_FIELDS({comp}, {macro}_COMPONENT_FIELDS)")
    h.add("  public:")
    h.add("    void Awake();\n    void Start();\n    void OnEnable();\n    void OnDisable();\n    void Update();")
    h.add("    void OnDestroy();")
    for public, vtype, vname, _, n in g.vars:
        if public:
            # Without a logic object (a failed version check) the property reads the type's zero.
            h.add(f"    {vtype} get_{vname}()\n    {{\n        return logic.IsNull() ? {vtype}{{}} : logic->{vname};\n    }}")
            h.add(f"    void set_{vname}({vtype} value)\n    {{\n        if (!logic.IsNull())\n            logic->{vname} = value;\n    }}")
        elif vname in g.shown:
            h.add(f"    {vtype} get_{vname}()\n    {{\n        return logic.IsNull() ? {vtype}{{}} : logic->Value_{vname}();\n    }}")
            h.add(f"    void set_{vname}({vtype} value)\n    {{\n        if (!logic.IsNull())\n            logic->Set_{vname}(value);\n    }}")
    h.add("};")
    h.add(f"#undef {macro}_COMPONENT_FIELDS")
    h.add("} // namespace Game")

    # The source.
    c = Writer(src_rel, g.rel)
    c.add(banner)
    c.add(f'#include "{hdr_rel}"')
    c.add("")
    c.add('#include "Game/VisualScripting/Runtime/NodeMetadata.h"')
    c.add('#include "Managed/TarvoEngine/Attributes.h"')
    c.add('#include "Platform/Qorvex/Reflection.h"')
    c.add("")
    # Descriptive metadata: the graph's friendly name and path, its inputs' and events' names.
    c.add(f'QV_DEFINE_TYPE(Game::{name}, "", "{name}")\n{{')
    c.add('    t.Attr(&MetaNodePath::s_Type, "Graphs");')
    c.add(f'    t.Attr(&MetaFriendlyName::s_Type, {cxx_string(g.friendly if g.friendly is not None else name)});')
    c.add('    t.Attr(&MetaDescription::s_Type, "");')
    for ename, _ in g.events:
        c.add(f'    t.FieldAttr("{ename}", &MetaFriendlyName::s_Type, "{ename}");')
    for iname, _, _ in g.inputs:
        c.add(f'    t.Method<&{name}::{iname}>("{iname}");')
        c.add(f'    t.Attr(&MetaFriendlyName::s_Type, "{iname}");')
        c.add('    t.Attr(&MetaDescription::s_Type, "");')
    c.add("}")
    if g.events:
        c.add(f'QV_DEFINE_NESTED_TYPE(Game::{name}::GraphEventArgs, Game::{name}, "GraphEventArgs") {{}}')
        c.add(f'QV_DEFINE_NESTED_DELEGATE(Game::{name}::GraphEventHandler, "", "GraphEventHandler", Game::{name})')
    c.add(f'QV_DEFINE_TYPE(Game::{comp}, "", "{comp}")\n{{')
    c.add(f'    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Nodeloom/Graphs/{name}");')
    for msg in ("Awake", "Start", "OnEnable", "OnDisable", "Update", "OnDestroy"):
        c.add(f'    t.Method<&{comp}::{msg}>("{msg}", qv::kMethodAttrPrivate);')
    c.add("}\n\nnamespace Game\n{")
    c.add("// The literals, from the table tarvo-datagen reads too.")
    c.add("#define GRAPH_LITERAL(graph, id, text, role) \\")
    c.add("    qv::Ref<System::String> graph::Literal_##id() \\")
    c.add("    { \\")
    c.add('        return QV_STR(u"" text); \\')
    c.add("    }")
    c.add(f'#include "{lit_rel}"')
    c.add("#undef GRAPH_LITERAL")
    c.add("")

    def relay_call(key):
        return f"{g.relays[key].method()}();"

    def run_links(links, node, indent="    ", always_out=False):
        """Reads every linked output first, then runs the linked relays of the true ones."""
        out = []
        for i, (output, _, n) in enumerate(links):
            read = "true" if always_out else f"{node}->get_{output}()"
            out.append((n, f"{indent}const bool link{i} = {read};"))
        for i, (_, target, n) in enumerate(links):
            out.append((n, f"{indent}if (link{i})\n{indent}    {relay_call(target)}"))
        return out

    def guarded(n, body, indent="    "):
        """An entry point's chain: a managed exception is logged once and the call returns."""
        c.at(n, f"{indent}try\n{indent}{{\n{indent}    {body}\n{indent}}}\n{indent}catch (System::Exception* failure)\n"
                f"{indent}{{\n{indent}    ReportChainFailure(m_Parent, failure);\n{indent}}}")

    subscribed_objects = sorted({s[0] for s in object_subs})

    # SetParent
    c.add(f"void {name}::SetParent(qv::Ref<TarvoEngine::GameObject> parent)\n{{")
    c.add("    m_Parent = parent;")
    for nname, _, _, n in g.nodes:
        c.add(f"    {nname}->SetParent(parent);")
    for nname, _, n in g.nested:
        c.add(f"    {nname}->SetParent(parent);")
    c.add("}\n")
    # Awake wiring: node events (and the nested graphs' own wiring).
    c.add(f"void {name}::Awake()\n{{")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->Awake();")
    for i, (node, event, _, n) in enumerate(g.handlers):
        c.at(n, f"    {node}->add_{event}(qv::MakeDelegate<AddedHandlerOf<&{nodes[node][0]}::add_{event}>, "
                f"&{name}::Handle{i}>(this));")
    c.add("}\n")
    # Scene objects by name.
    c.add(f"void {name}::BindSceneObjects()\n{{")
    for oname, literal, n in g.objects:
        c.add(f"    if ({oname} == nullptr || !registered)")
        c.add(f"        {oname} = TarvoEngine::GameObject::Find(Literal_{literal}());")
    for cname, ccls, literal, n in g.components:
        c.add(f"    if ({cname} == nullptr || !registered)\n    {{")
        c.add(f"        qv::Ref<TarvoEngine::GameObject> found = TarvoEngine::GameObject::Find(Literal_{literal}());")
        c.at(n, f"        {cname} = found == nullptr ? qv::Ref<{ccls}>() : found->GetComponent<{ccls}>();")
        c.add("    }")
    c.add("}\n")
    # Master-object events.
    c.add(f"void {name}::BindMasterEvents()\n{{")
    if master_subs:
        c.add("    if (m_master != nullptr && registered)\n        return;")
        c.add("    m_master = GraphRuntime::GetMasterGameObject();")
        c.add("    if (m_master == nullptr)\n        return;")
        for source, cls in sub_classes:
            if source != "master":
                continue
            cf = cache_field(source, cls)
            c.add(f"    if (!{cf}.IsNull())\n    {{")
            for i, s in enumerate(g.subscriptions):
                if s[0] == source and s[1] == cls:
                    c.at(s[4], f"        {cf}->remove_{s[2]}(qv::MakeDelegate<AddedHandlerOf<&{cls}::add_{s[2]}>, "
                               f"&{name}::Subscribed{i}>(this));")
            c.add("    }")
            c.add(f"    {cf} = BindEventSource<{cls}>(m_master);")
            c.add(f"    if (!{cf}.IsNull())\n    {{")
            for i, s in enumerate(g.subscriptions):
                if s[0] == source and s[1] == cls:
                    c.at(s[4], f"        {cf}->add_{s[2]}(qv::MakeDelegate<AddedHandlerOf<&{cls}::add_{s[2]}>, "
                               f"&{name}::Subscribed{i}>(this));")
            c.add("    }")
    c.add("}\n")
    # Events of bound scene objects: moved when the object changes (the shadow differs) or on the
    # first binding after enable.
    for oname in subscribed_objects:
        c.add(f"void {name}::Rebind_{oname}()\n{{")
        c.add(f"    if ({oname} == m_{oname}_bound && registered)\n        return;")
        for source, cls in sub_classes:
            if source != oname:
                continue
            cf = cache_field(source, cls)
            c.add(f"    if (!{cf}.IsNull())\n    {{")
            for i, s in enumerate(g.subscriptions):
                if s[0] == source and s[1] == cls:
                    c.at(s[4], f"        {cf}->remove_{s[2]}(qv::MakeDelegate<AddedHandlerOf<&{cls}::add_{s[2]}>, "
                               f"&{name}::Subscribed{i}>(this));")
            c.add(f"        {cf} = nullptr;\n    }}")
            c.add(f"    if ({oname} != nullptr)\n    {{")
            c.add(f"        {cf} = BindEventSource<{cls}>({oname});")
            c.add(f"        if (!{cf}.IsNull())\n        {{")
            for i, s in enumerate(g.subscriptions):
                if s[0] == source and s[1] == cls:
                    c.at(s[4], f"            {cf}->add_{s[2]}(qv::MakeDelegate<AddedHandlerOf<&{cls}::add_{s[2]}>, "
                               f"&{name}::Subscribed{i}>(this));")
            c.add("        }")
            c.add("    }")
        c.add(f"    m_{oname}_bound = {oname};\n}}\n")
    c.add(f"void {name}::RebindSceneObjects()\n{{")
    for oname in subscribed_objects:
        c.add(f"    Rebind_{oname}();")
    c.add("}\n")
    # Unbinding (disable): the event components forget this graph's handlers.
    c.add(f"void {name}::UnbindSceneObjects()\n{{")
    for source, cls in sub_classes:
        cf = cache_field(source, cls)
        c.add(f"    if (!{cf}.IsNull())\n    {{")
        for i, s in enumerate(g.subscriptions):
            if s[0] == source and s[1] == cls:
                c.at(s[4], f"        {cf}->remove_{s[2]}(qv::MakeDelegate<AddedHandlerOf<&{cls}::add_{s[2]}>, "
                           f"&{name}::Subscribed{i}>(this));")
        c.add(f"        {cf} = nullptr;\n    }}")
    if master_subs:
        c.add("    m_master = nullptr;")
    for oname in subscribed_objects:
        c.add(f"    m_{oname}_bound = nullptr;")
    c.add("}\n")
    # Lifecycle.
    c.add(f"void {name}::Start()\n{{")
    c.add("    BindMasterEvents();\n    BindSceneObjects();\n    RebindSceneObjects();\n    registered = true;")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->Start();\n    {nname}->SetRegistered(true);")
    c.add("}\n")
    c.add(f"void {name}::OnEnable()\n{{")
    c.add("    RebindSceneObjects();")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->OnEnable();\n    {nname}->SetRegistered(true);")
    c.add("}\n")
    c.add(f"void {name}::OnDisable()\n{{")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->OnDisable();\n    {nname}->SetRegistered(false);")
    c.add("    UnbindSceneObjects();\n    registered = false;\n}\n")
    # Each driven update is an entry point of its own: a failing chain leaves the others running.
    c.add(f"void {name}::Update()\n{{")
    if master_subs:
        c.add("    BindMasterEvents();")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->Update();")
    for nname, cls, kind, n in g.nodes:
        if kind == "void":
            guarded(n, f"{nname}->Update();")
    for nname, cls, kind, n in g.nodes:
        if kind != "bool":
            continue
        c.add(f"    if ({nname}_active)\n    {{")
        links = g.update_links.get(nname, [])
        if links:
            body = f"{nname}_active = {nname}->Update(); if ({nname}_active) {{ "
            body += " ".join(text.strip().replace("\n", " ") for _, text in run_links(links, nname, ""))
            body += " }"
            guarded(links[0][2], body, "        ")
        else:
            guarded(n, f"{nname}_active = {nname}->Update();", "        ")
        c.add("    }")
    c.add("}\n")
    c.add(f"void {name}::OnDestroy()\n{{")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->OnDestroy();")
    for nname, _, _, n in g.nodes:
        c.at(n, f"    ForwardOnDestroy({nname});")
    for i, (node, event, _, n) in enumerate(g.handlers):
        c.at(n, f"    {node}->remove_{event}(qv::MakeDelegate<AddedHandlerOf<&{nodes[node][0]}::add_{event}>, "
                f"&{name}::Handle{i}>(this));")
    c.add("}\n")

    def pass_variable(r, value, target):
        """Stores a variable into a socket target: a subscribed object first moves its handlers, a
        property reads its component field."""
        if value in subscribed_objects:
            c.at(r.line, f"    Rebind_{value}();")
        if value in g.properties:
            ptype, pobj, pcls, pfield, _ = g.properties[value]
            return (f"ReadComponentField<{pcls}, {ptype}>({pobj}, [](const qv::Ref<{pcls}>& component) "
                    f"{{ return component->{pfield}; }})")
        return value

    # Relays.
    for r in g.relay_order:
        c.add(f"void {name}::{r.method()}()\n{{")
        if r.kind == "event":
            c.at(r.line, f"    RaiseEvent({r.node}, this, [] {{ return qv::New<GraphEventArgs>(); }});")
            c.add("}\n")
            continue
        call_args = []
        write_backs = []
        for i, a in enumerate(r.args):
            kind, value = classify(a)
            field = f"{r.node}_{r.socket}_{i}"
            if kind == "var":
                c.at(r.line, f"    {field} = {pass_variable(r, value, field)};")
                call_args.append(field)
            elif kind == "list":
                for k, item in enumerate(value):
                    c.at(r.line, f"    SetListElement({field}, {k}, {pass_variable(r, item, field)});")
                call_args.append(field)
            elif kind in ("out", "ref") and value in g.properties:
                ptype, pobj, pcls, pfield, _ = g.properties[value]
                init = pass_variable(r, value, field) if kind == "ref" else f"PropertyDefault<{ptype}>()"
                c.at(r.line, f"    {ptype} {field}_value = {init};")
                call_args.append(f"{field}_value")
                write_backs.append(f"    WriteComponentField<{pcls}>({pobj}, [&](const qv::Ref<{pcls}>& component) "
                                   f"{{ component->{pfield} = {field}_value; }});")
            elif kind in ("out", "ref"):
                call_args.append(value)
            else:
                call_args.append(field)
        if r.kind == "call":
            obj, cls, method, if_present = r.target
            helper = "CallComponentIfPresent" if if_present else "CallComponent"
            c.at(r.line, f"    {helper}<{cls}>({obj}, [&](const qv::Ref<{cls}>& component) "
                         f"{{ component->{method}({', '.join(call_args)}); }});")
        else:
            c.at(r.line, f"    {r.node}->{r.socket}({', '.join(call_args)});")
        for wb in write_backs:
            c.at(r.line, wb)
        if r.kind == "node" and nodes[r.node][1] == "bool":
            c.add(f"    {r.node}_active = true;")
        for ln, text in run_links(r.links, r.node, always_out=(r.kind == "call")):
            c.at(ln, text)
        c.add("}\n")
    # Entry points: handlers, subscriptions and exposed inputs.
    for i, (node, event, ts, n) in enumerate(g.handlers):
        c.add(f"void {name}::Handle{i}(qv::Ref<System::Object>, "
              f"qv::Ref<HandlerArgsOf<AddedHandlerOf<&{nodes[node][0]}::add_{event}>>>)\n{{")
        if ts:
            guarded(n, " ".join(relay_call(t) for t in ts))
        c.add("}\n")
    for i, (source, cls, event, ts, n) in enumerate(g.subscriptions):
        kept = g.kept.get(i, [])
        c.add(f"void {name}::Subscribed{i}(qv::Ref<System::Object>, "
              f"qv::Ref<HandlerArgsOf<AddedHandlerOf<&{cls}::add_{event}>>> {'args' if kept else ''})\n{{")
        body = "if (args.IsNull()) qv::ThrowNullReference(); " if kept else ""
        body += " ".join(f"{var} = args->{field};" for var, field in kept)
        body += (" " if kept else "") + " ".join(relay_call(t) for t in ts)
        if body.strip():
            guarded(n, body)
        c.add("}\n")
    for iname, ts, n in g.inputs:
        c.add(f"void {name}::{iname}()\n{{")
        guarded(n, " ".join(relay_call(t) for t in ts))
        c.add("}\n")
    # The component: forwards the script messages to its logic object; after a failed version check
    # it has none and forwards nothing (the one error line stays the only one).
    c.add(f"void {comp}::Awake()\n{{")
    c.add("    set_useGUILayout(false);")
    for public, vtype, vname, _, n in g.vars:
        if public:
            c.add(f"    logic->{vname} = {vname};")
    c.add("    logic->Awake();\n    logic->SetParent(get_gameObject());")
    c.add(f"    if (!qv::StringEquals({name}::Version(), GraphRuntime::get_Version()))\n    {{")
    c.add("        GraphRuntime::Log(System::String::Concat(GraphRuntimeLiterals::VersionMismatch(), "
          "GraphRuntime::get_Version()), 2);")
    c.add("        logic = nullptr;\n        TarvoEngine::Debug::Break();\n    }\n}\n")
    c.add(f"void {comp}::Start()\n{{\n    if (logic.IsNull())\n        return;\n    logic->Start();\n    logic->SetRegistered(true);\n}}\n")
    c.add(f"void {comp}::OnEnable()\n{{\n    if (logic.IsNull())\n        return;\n    logic->OnEnable();\n    logic->SetRegistered(true);\n}}\n")
    c.add(f"void {comp}::OnDisable()\n{{\n    if (logic.IsNull())\n        return;\n    logic->OnDisable();\n    logic->SetRegistered(false);\n}}\n")
    c.add(f"void {comp}::Update()\n{{\n    if (!logic.IsNull())\n        logic->Update();\n}}\n")
    c.add(f"void {comp}::OnDestroy()\n{{\n    if (!logic.IsNull())\n        logic->OnDestroy();\n}}")
    c.add("} // namespace Game")
    return {hdr_rel: h.text(), src_rel: c.text(), lit_rel: literal_text}


def write(path, text, written):
    written.add(os.path.abspath(path))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# The folders whose graphs make one class list each (the library or suite that registers them).
LIST_ROOTS = ("Game/Graphs", "Tests/Game", "Benchmarks/Game")


def generate(root, out, paths):
    runtime_ver = runtime_version(root)
    graphs = {}
    parsed = []
    for p in sorted(paths, key=lambda p: os.path.relpath(p, root)):
        rel = os.path.relpath(p, root)
        g = Graph(p, rel)
        g.parse()
        if g.name in graphs:
            raise GraphError(f"{rel}:1: graph {g.name} is already declared in {graphs[g.name][0].rel}")
        graphs[g.name] = (g, os.path.dirname(rel))
        parsed.append(g)
    written = set()
    lists = {r: [] for r in LIST_ROOTS}
    for g in parsed:
        out_dir = os.path.dirname(g.rel)
        for rel, text in generate_graph(g, graphs, runtime_ver, out_dir).items():
            write(os.path.join(out, rel), text, written)
        for r in LIST_ROOTS:
            if g.rel.startswith(r + "/"):
                lists[r].append(g)
    for r, gs in lists.items():
        text = [f"// Generated by tools/gen-graph.py: every graph below {r}.", "#pragma once"]
        text += [f'#include "{os.path.dirname(g.rel)}/{g.name}.graph.h"' for g in gs]
        text += ["", "// X(graph class) for every graph; its component is the class name + Component.",
                 "#define GAME_GRAPH_CLASSES(X)" + "".join(f" X({g.name})" for g in gs), ""]
        write(os.path.join(out, r, "GraphClasses.inc"), "\n".join(text), written)
    # Files of graphs that are gone go too.
    for r in LIST_ROOTS:
        for dirpath, _, names in os.walk(os.path.join(out, r)):
            for n in names:
                p = os.path.abspath(os.path.join(dirpath, n))
                if n.endswith((".graph.h", ".graph.cpp", ".literals.inc")) and p not in written:
                    os.remove(p)


def main(argv):
    args = argv[1:]
    if len(args) < 4 or args[0] != "--out" or args[2] != "--root":
        print("usage: gen-graph.py --out DIR --root DIR FILE.graph...", file=sys.stderr)
        return 2
    try:
        generate(args[3], args[1], args[4:])
    except GraphError as e:
        print(f"gen-graph: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
