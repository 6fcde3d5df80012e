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
    literals "FILE"                     a name table several graphs and tarvo-datagen share (FILE beside
                                        the graph, or "../FILE" or "../FOLDER/FILE" for a check graph
                                        on a room's table; rows `MACRO(ID, "TEXT", ROLE)` one a line, `//`
                                        comments): a row is the graph's literal once the graph names
                                        its ID (also as `Literal_ID()` in a variable's value); the
                                        graph's table keeps the rows' order
    [public] var TYPE NAME = VALUE      a graph variable; a public one is a serialized field of the
                                        component, copied into `logic` in Awake, and a property
    shown var TYPE NAME = VALUE         an exposed variable the component shows as a property over the
                                        logic's (public, so saved) field, not serialized
    saved var TYPE NAME = VALUE         a public field of the logic class only: a saver keeps it (a
                                        progress flag that must survive a reload), no component
                                        field or property
    silent skips                        the graph's `OBJECT?` steps skip a null object without a warning
    object NAME LITERAL                 a scene object bound by name (a Ref<GameObject> variable) with
                                        a shadow: the object last bound. A name no object carries at
                                        Start (objects, look-ups, components) is asserted and warned
                                        about once per graph and name
    lookup NAME LITERAL                 a look-up-only scene object: no shadow, no subscription;
                                        RebindSceneObjects skips it
    component NAME CLASS LITERAL        the CLASS component of a scene object found by name (null when
                                        the object lacks it; kept when no object is found); no shadow
    chain NAME                          a game-object variable with a shadow that is not looked up
                                        (written by `out NAME` or `keep NAME = FIELD`); it may carry
                                        subscriptions, which the next relay passing it moves
    source NAME LITERAL                 a listener source bound by name in the frame step (Start and
                                        every Update) while it is null: its subscriptions are made
                                        there, after the handlers are taken off the object bound before;
                                        `source NAME LITERAL rebind`: the enabling binds it too, first
                                        (while not registered), so it is heard from OnEnable on
    node NAME CLASS [update|update bool] [gui]  a node object; `update`: a driven update every
                                        frame; `update bool`: driven while its active flag is set;
                                        `gui`: the graph's GUI pass (its component's OnGUI, a master's
                                        after its sub-graphs') calls the node's OnGUI(), an entry
                                        point of its own. A graph without one has no OnGUI
    nested NAME GRAPH                   a nested graph logic object (another .graph's NAME); NAME may
                                        be GRAPH itself (the master names the class ::Game::GRAPH)
    property NAME TYPE OBJECT CLASS.FIELD [cached [VAR]]  a variable bound to the field of OBJECT's CLASS
                                        component: read when passed (the default without object or
                                        component: an empty text, else zero), written back when
                                        `out`/`ref` (a missing component is warned about once for the
                                        reference). `cached`: a missing component gives the last value
                                        read, a null OBJECT fails the chain (NullReferenceException);
                                        `cached VAR` keeps that value in the variable VAR (of the
                                        property's type: a `saved var` keeps it across a reload).
                                        FIELD may be a getter `METHOD()`: read only
    accessor NAME VAR OBJECT CLASS.FIELD  a property-accessor pair of the logic class: get_NAME() reads
                                        the field of the `object` OBJECT's CLASS component (an empty
                                        text, else zero, without either), set_NAME() stores VAR there;
                                        passing NAME reads the getter. OBJECT's shadow step runs in the
                                        frame step
    input NAME ["FRIENDLY"] [(TYPE VAR, ...)] -> NODE.INPUT   an exposed input socket: the method
                                        NAME(...) stores its parameters in the variables VAR (of their
                                        types), then runs the relays; its friendly name is FRIENDLY
                                        (default NAME). NAME may not be one of the class's own steps (an
                                        input "Start": StartInput). A master's `relay NESTED.NAME(VAR)`
                                        passes its variable's value
    event NAME ["FRIENDLY"]             an exposed event (add_NAME/remove_NAME, GraphEventHandler);
                                        its relay NAME.Raise raises it; its friendly name is
                                        FRIENDLY (default NAME)
    relay NODE.INPUT(ARGS)              the relay of one input socket; an argument is a variable, a
                                        constant (a number, true, false, @LITERAL), `out VAR` /
                                        `ref VAR` (the node writes the variable) or an object list
                                        `[VAR, ...]` (element k from the k-th variable). For a node
                                        with `update`, `relay NODE.Update(out VAR, ...)` gives its
                                        driven update's out and ref arguments (no relay of its own)
    call NAME OBJECT CLASS.METHOD(ARGS)  a component-call step, relay NAME.Call: a null OBJECT
                                        raises NullReferenceException, a missing component skips
                                        the call (warned once for the reference, naming the object
                                        and the component); its output Out is always true.
                                        `OBJECT?` skips the call for a null object too, warned once for
                                        the reference (naming the graph and the reference) unless the
                                        graph has `silent skips`
    link NODE.INPUT OUTPUT -> NODE.INPUT   after the relay NODE.INPUT (or the driven update, with
                                        INPUT `Update`), run the linked relay when OUTPUT is true;
                                        every linked output is read before any runs
    on NODE.EVENT -> NODE.INPUT         a node's event runs the relay; without '-> ...' the handler
                                        is subscribed and runs nothing
    subscribe master|OBJECT CLASS.EVENT -> NODE.INPUT   an event of a component on the master
                                        object or on a bound scene object (`object`, `chain`, `source`)
                                        runs the relay; a missing event component (an EventNode) is
                                        added, a missing game script is not (its events are not
                                        heard); without '-> ...' the handler runs nothing.
                                        `keep VAR = FIELD, ...` before the arrow first stores fields of
                                        the event's arguments into variables (null arguments: the
                                        chain fails); `VAR = GETTER()` stores a getter's value, and a
                                        text variable given an object stores it only when it is a
                                        text (else the empty text). A graph nested in another subscribes nothing
                                        on master: its master does
    handler NAME [uncaught] [keep VAR = FIELD, ...] [-> NODE.INPUT, ...]   a scene handler method of
                                        its own; `uncaught`: a managed exception of its chain is not
                                        caught there but ends the event's raise (the later handlers
                                        of that raise do not run) and is logged once where the
                                        engine called the raising script
    subscribe SOURCE CLASS.EVENT handler NAME   pairs a subscription with its handler. Once a file
                                        has a `handler` line, every subscription names exactly one
                                        (none or two fail at the subscribe line) and carries no
                                        `keep`/`->` itself, and every handler serves exactly one
Links, handlers and subscriptions keep the file's order (a master's handlers of its sub-graphs'
events before those of its own nodes). A relay that passes a reference with a shadow first takes
its shadow step: one comparison when unchanged, its subscriptions moved when it changed. Every
entry point (handler, subscription, exposed input, driven update) logs a managed exception of its
chain once and returns, except an `uncaught` scene handler. A graph with `nested` lines is a master: its sub-graphs
and nodes keep the file's order in its fields (the constructor, SetParent, the saver's walk; the dump
lists that order as `construction` when nodes come between sub-graphs); its sub-graphs come first in
its Start, OnEnable, Update and OnDestroy, last in its OnDisable.

Usage: gen-graph.py --out DIR --root DIR FILE.graph...
       gen-graph.py --dump FILE.graph [--expect FIXTURE]   a stable listing of the graph (nodes with
                                        their relays and links, nested graphs, calls, look-ups with
                                        the counts of names and shadows, chains, properties, accessors,
                                        inputs, events, scene and node subscriptions with their
                                        handlers, the delays' first arguments); with --expect it must
                                        equal FIXTURE (the difference is printed, exit 1)
"""
import difflib
import os
import re
import sys

IDENT = r"[A-Za-z_]\w*"
QUALIFIED = r"[A-Za-z_][\w:]*"


class GraphError(Exception):
    pass


# The logic class's own methods, which no input may be named after.
GRAPH_METHODS = {"Awake", "Start", "OnEnable", "OnDisable", "Update", "OnDestroy", "SetParent", "SetRegistered",
                 "BindSceneObjects", "RebindSceneObjects", "BindMasterEvents", "UnbindSceneObjects", "Version"}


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
        self.driven = False  # the arguments of a driven update (NODE.Update), no relay method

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
        self.table = {}  # shared-table rows: id -> (text, role, where, directive line)
        self.vars = []  # (public, type, name, value, line)
        self.objects = []  # (name, literal, line)
        self.components = []  # (name, class, literal, line)
        self.nodes = []  # (name, class, update kind, line)
        self.gui_nodes = []  # the nodes whose OnGUI the graph's GUI pass calls, in file order
        self.nested = []  # (name, graph, line)
        self.relays = {}
        self.relay_order = []
        self.update_links = {}  # node -> [(output, target, line)]
        self.handlers = []  # (node, event, [targets], line)
        self.subscriptions = []  # (source, class, event, [targets], line)
        self.properties = {}  # name -> (type, object, class, field, line)
        self.inputs = []  # (name, [targets], line)
        self.input_friendly = {}  # input name -> its friendly name
        self.event_friendly = {}  # event name -> its friendly name
        self.events = []  # (name, line)
        self.shown = []  # variables the component shows as properties
        self.saved = []  # public fields of the logic class only (a saver keeps them; no property)
        self.cache_vars = {}  # cached property -> the variable that is its cache, when one is named
        self.input_params = {}  # input name -> [(type, variable)]: the method's parameters
        self.silent_skips = False  # `silent skips`: OBJECT? steps skip a null object without a warning
        self.kept = {}  # subscription index -> [(variable, args field)]
        self.lookups = []  # look-up-only references: (name, literal, line)
        self.chains = []  # chain references: (name, line)
        self.sources = []  # frame-bound listener sources: (name, literal, line)
        self.rebind_sources = set()  # sources the enabling binds too (`rebind`)
        self.accessors = {}  # name -> (variable, object, class, field, line)
        self.cached = set()  # properties with a property cache
        self.named_handlers = []  # (name, kept, targets, line)
        self.sub_handler = {}  # subscription index -> handler names named by its `handler` clause
        self.uncaught = set()  # scene handlers whose chain's exception ends the event's raise
        self.references = []  # (kind, name, line) of every scene reference, in file order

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
            elif word == "silent":
                if rest != "skips" or self.silent_skips:
                    self.fail(n, "expected one 'silent skips' line")
                self.silent_skips = True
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
            elif word == "literals":
                m = re.fullmatch(r'"((?:\.\./(?:[\w-]+/)?)?[\w-][\w.-]*)"', rest)
                if not m:
                    self.fail(n, 'expected \'literals "FILE"\' (a file beside the graph, or "../[FOLDER/]FILE" '
                              'one folder up)')
                self.read_table(m.group(1), n)
            elif word in ("var", "public", "shown", "saved"):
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
                if word == "saved":
                    self.saved.append(m.group(2))
            elif word in ("object", "lookup", "source"):
                m = re.fullmatch(rf"({IDENT})\s+({IDENT})" + (r"(\s+rebind)?" if word == "source" else ""), rest)
                if not m:
                    self.fail(n, f"expected '{word} NAME LITERAL'" + (" [rebind]" if word == "source" else ""))
                if word == "source" and m.group(3):
                    self.rebind_sources.add(m.group(1))
                declare(m.group(1), word, n)
                {"object": self.objects, "lookup": self.lookups, "source": self.sources}[word].append(
                    (m.group(1), m.group(2), n))
                self.references.append((word, m.group(1), n))
            elif word == "chain":
                if not re.fullmatch(IDENT, rest):
                    self.fail(n, "expected 'chain NAME'")
                declare(rest, "chain reference", n)
                self.chains.append((rest, n))
                self.references.append(("chain", rest, n))
            elif word == "accessor":
                m = re.fullmatch(rf"({IDENT})\s+({IDENT})\s+({IDENT})\s+({QUALIFIED})\.({IDENT})", rest)
                if not m:
                    self.fail(n, "expected 'accessor NAME VARIABLE OBJECT CLASS.FIELD'")
                declare(m.group(1), "accessor", n)
                self.accessors[m.group(1)] = (m.group(2), m.group(3), m.group(4), m.group(5), n)
            elif word == "handler":
                m = re.fullmatch(rf"({IDENT})(\s+uncaught)?(?:\s+keep\s+([^>]+?))?\s*(?:->\s*(.+))?", rest)
                if not m:
                    self.fail(n, "expected 'handler NAME [uncaught] [keep VAR = FIELD, ...] [-> NODE.INPUT, ...]'")
                declare(m.group(1), "handler", n)
                if m.group(2):
                    self.uncaught.add(m.group(1))
                self.named_handlers.append((m.group(1), parse_kept(self, m.group(3), n),
                                            targets(self, m.group(4), n) if m.group(4) is not None else [], n))
            elif word == "component":
                m = re.fullmatch(rf"({IDENT})\s+({QUALIFIED})\s+({IDENT})", rest)
                if not m:
                    self.fail(n, "expected 'component NAME CLASS LITERAL'")
                declare(m.group(1), "component", n)
                self.components.append((m.group(1), m.group(2), m.group(3), n))
                self.references.append(("component", m.group(1), n))
            elif word == "node":
                m = re.fullmatch(rf"({IDENT})\s+({QUALIFIED})(?:\s+(update(?:\s+bool)?))?(\s+gui)?", rest)
                if not m:
                    self.fail(n, "expected 'node NAME CLASS [update|update bool] [gui]'")
                declare(m.group(1), "node", n)
                kind = {None: None, "update": "void"}.get(m.group(3), "bool")
                self.nodes.append((m.group(1), m.group(2), kind, n))
                if m.group(4):
                    self.gui_nodes.append(m.group(1))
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
                m = re.fullmatch(rf"({IDENT})\s+(.+?)\s+({IDENT})\s+({QUALIFIED})\.({IDENT}(?:\(\))?)"
                                 rf"(\s+cached(?:\s+({IDENT}))?)?", rest)
                if not m:
                    self.fail(n, "expected 'property NAME TYPE OBJECT CLASS.FIELD [cached [VARIABLE]]'")
                declare(m.group(1), "property", n)
                self.properties[m.group(1)] = (m.group(2), m.group(3), m.group(4), m.group(5), n)
                if m.group(6):
                    self.cached.add(m.group(1))
                if m.group(7):
                    self.cache_vars[m.group(1)] = m.group(7)
            elif word == "input":
                m = re.fullmatch(rf'({IDENT})(?:\s+"((?:[^"\\]|\\.)*)")?(?:\s*\(([^)]*)\))?\s*->\s*(.+)', rest)
                if not m:
                    self.fail(n, "expected 'input NAME [\"FRIENDLY\"] [(TYPE VARIABLE, ...)] -> NODE.INPUT'")
                if m.group(1) in GRAPH_METHODS:
                    self.fail(n, f"input '{m.group(1)}' would hide the graph's own {m.group(1)}: name the method "
                                 f"otherwise and give the text as its friendly name (input NAME \"{m.group(1)}\" -> ...)")
                declare(m.group(1), "input", n)
                self.inputs.append((m.group(1), targets(self, m.group(4), n), n))
                params = []
                for item in (m.group(3).split(",") if m.group(3) and m.group(3).strip() else []):
                    pm = re.fullmatch(rf"\s*(.+?)\s+({IDENT})\s*", item)
                    if not pm:
                        self.fail(n, f"input parameter '{item.strip()}' is not TYPE VARIABLE")
                    params.append((pm.group(1), pm.group(2)))
                self.input_params[m.group(1)] = params
                self.input_friendly[m.group(1)] = m.group(2) if m.group(2) is not None else m.group(1)
            elif word == "event":
                m = re.fullmatch(rf'({IDENT})(?:\s+"((?:[^"\\]|\\.)*)")?', rest)
                if not m:
                    self.fail(n, "expected 'event NAME [\"FRIENDLY\"]'")
                declare(m.group(1), "event", n)
                self.events.append((m.group(1), n))
                self.event_friendly[m.group(1)] = m.group(2) if m.group(2) is not None else m.group(1)
                self.add_relay(Relay(m.group(1), "Raise", [], n, "event"), n)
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
                m = re.fullmatch(rf"({IDENT})\s+({QUALIFIED})\.({IDENT})((?:\s+handler\s+[^>]*?)*)"
                                 rf"(?:\s+keep\s+([^>]+?))?\s*(?:->\s*(.+))?", rest)
                if not m:
                    self.fail(n, "expected 'subscribe master|OBJECT CLASS.EVENT [handler NAME | "
                                 "[keep VAR = FIELD] [-> NODE.INPUT]]'")
                kept = parse_kept(self, m.group(5), n)
                ts = targets(self, m.group(6), n) if m.group(6) is not None else []
                self.subscriptions.append((m.group(1), m.group(2), m.group(3), ts, n))
                self.kept[len(self.subscriptions) - 1] = kept
                if m.group(4).strip():
                    names_given = [h.strip() for part in re.split(r"\bhandler\b", m.group(4))
                                   for h in part.split(",") if h.strip()]
                    self.sub_handler[len(self.subscriptions) - 1] = names_given
            else:
                self.fail(n, f"unknown declaration '{word}'")
        if self.name is None:
            raise GraphError(f"{self.rel}:1: no 'graph NAME' line")
        self.pair_handlers()
        self.take_table_rows(literal_ids)
        self.check(literal_ids)

    def read_table(self, file, n):
        path = os.path.join(os.path.dirname(self.path), file)
        shown = os.path.normpath(os.path.join(os.path.dirname(self.rel), file))
        try:
            with open(path, encoding="utf-8") as f:
                rows = f.readlines()
        except OSError as e:
            self.fail(n, f"literals: cannot read {file}: {e.strerror}")
        for k, raw in enumerate(rows, 1):
            text = raw.strip()
            if not text or text.startswith("//"):
                continue
            m = re.fullmatch(rf'{IDENT}\(\s*({IDENT})\s*,\s*"((?:[^"\\]|\\.)*)"\s*,\s*({IDENT})\s*\)\s*(//.*)?', text)
            if not m:
                raise GraphError(f"{shown}:{k}: expected 'MACRO(ID, \"TEXT\", ROLE)'")
            if m.group(1) in self.table:
                raise GraphError(f"{shown}:{k}: row '{m.group(1)}' is already at {self.table[m.group(1)][2]}")
            self.table[m.group(1)] = (m.group(2), m.group(3), f"{shown}:{k}", n)

    def take_table_rows(self, literal_ids):
        """The shared table's rows the graph names become its literals, in the table's order."""
        if not self.table:
            return
        for lid, _, _, n in self.literals:
            if lid in self.table:
                self.fail(n, f"literal '{lid}' is also the row at {self.table[lid][2]}")
        named = {lit for _, lit, _ in self.objects + self.lookups + self.sources}
        named |= {lit for _, _, lit, _ in self.components}
        for relay in self.relay_order:
            for a in relay.args:
                kind, value = classify(a)
                if kind == "literal":
                    named.add(value)
        # A variable's initial value may name a row through its literal's getter.
        for _, _, _, value, _ in self.vars:
            named.update(re.findall(rf"\bLiteral_({IDENT})\(\)", value))
        for lid, (text, role, _, n) in self.table.items():
            if lid in named and lid not in literal_ids:
                literal_ids.add(lid)
                self.literals.append((lid, text, role, n))

    def pair_handlers(self):
        """Once a file names its handlers, every subscription names exactly one, and every handler
        serves exactly one subscription: the pairing is the file's, never the generator's guess."""
        if not self.named_handlers:
            for i, (_, _, _, _, n) in enumerate(self.subscriptions):
                if i in self.sub_handler:
                    self.fail(n, f"handler '{', '.join(self.sub_handler[i])}' has no 'handler' line")
            return
        by_name = {h[0]: h for h in self.named_handlers}
        used = {}
        for i, (source, cls, event, ts, n) in enumerate(self.subscriptions):
            given = self.sub_handler.get(i, [])
            if not given:
                self.fail(n, f"subscription {source} {cls}.{event} names no handler ('handler NAME')")
            if len(given) > 1:
                self.fail(n, f"subscription {source} {cls}.{event} names {len(given)} handlers "
                             f"({', '.join(given)}): it takes one")
            if ts or self.kept.get(i):
                self.fail(n, "a subscription with a handler takes no 'keep' or '->': its handler line does")
            hname = given[0]
            if hname not in by_name:
                self.fail(n, f"handler '{hname}' has no 'handler' line")
            if hname in used:
                self.fail(n, f"handler '{hname}' already serves the subscription at line {used[hname]}")
            used[hname] = n
            _, kept, hts, _ = by_name[hname]
            self.subscriptions[i] = (source, cls, event, hts, n)
            self.kept[i] = kept
        for hname, _, _, n in self.named_handlers:
            if hname not in used:
                self.fail(n, f"handler '{hname}' serves no subscription")

    def add_relay(self, relay, n):
        if relay.key() in self.relays:
            self.fail(n, f"relay {relay.key()} is already declared at line {self.relays[relay.key()].line}")
        self.relays[relay.key()] = relay
        self.relay_order.append(relay)

    def check(self, literal_ids):
        nodes = {name: (cls, kind) for name, cls, kind, _ in self.nodes}
        nested = {name for name, _, _ in self.nested}
        objects = {name for name, _, _ in self.objects}
        lookups = {name for name, _, _ in self.lookups}
        chains = {name for name, _ in self.chains}
        sources = {name for name, _, _ in self.sources}
        variables = {name for _, _, name, _, _ in self.vars} | objects | set(self.properties)
        variables |= {name for name, _, _, _ in self.components} | lookups | chains | sources | set(self.accessors)
        # Every scene object a call or property may name: each holds a GameObject.
        holders = objects | lookups | chains | sources
        for kind, refs in (("object", self.objects), ("lookup", self.lookups), ("source", self.sources)):
            for name, literal, n in refs:
                if literal not in literal_ids:
                    self.fail(n, f"{kind} {name} names the literal '{literal}', which no literal line declares")
        var_names = {name for _, _, name, _, _ in self.vars}
        declared = {name: vtype for _, vtype, name, _, _ in self.vars}
        for iname, _, n in self.inputs:
            for ptype, var in self.input_params.get(iname, []):
                if var not in declared:
                    self.fail(n, f"input {iname}: parameter '{var}' is no variable")
                if declared[var] != ptype:
                    self.fail(n, f"input {iname}: parameter '{var}' is a {declared[var]}, not a {ptype}")
        for pname, var in self.cache_vars.items():
            n = self.properties[pname][4]
            if var not in declared:
                self.fail(n, f"property {pname}: its cache '{var}' is no variable")
            if declared[var] != self.properties[pname][0]:
                self.fail(n, f"property {pname}: its cache '{var}' is a {declared[var]}, not a {self.properties[pname][0]}")
        for name, (var, obj, _, _, n) in self.accessors.items():
            if var not in var_names:
                self.fail(n, f"accessor {name}: '{var}' is no variable")
            if obj not in objects:
                self.fail(n, f"accessor {name}: '{obj}' is no looked-up object with a shadow ('object')")
        for name, _, literal, n in self.components:
            if literal not in literal_ids:
                self.fail(n, f"component {name} names the literal '{literal}', which no literal line declares")
        for name, (_, obj, _, _, n) in self.properties.items():
            if obj not in holders:
                self.fail(n, f"property {name}: '{obj}' is no scene object")
        for relay in self.relay_order:
            if relay.kind == "node" and relay.node not in nodes and relay.node not in nested:
                self.fail(relay.line, f"relay of '{relay.node}', which no node line declares")
            if relay.kind == "call" and relay.target[0] not in holders:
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
                if kind in ("out", "ref") and value in self.properties and self.properties[value][3].endswith("()"):
                    self.fail(relay.line, f"argument '{a}': the property '{value}' reads a getter and is not written")
                if kind in ("out", "ref", "var") and value not in variables:
                    self.fail(relay.line, f"argument '{a}' names no variable")
                if kind == "literal" and value not in literal_ids:
                    self.fail(relay.line, f"argument '{a}' names no literal")
                if kind == "bad":
                    self.fail(relay.line, f"argument '{a}' is not a variable, a constant or out/ref VARIABLE")
        for relay in self.relay_order:
            if relay.kind != "node" or relay.socket != "Update" or nodes.get(relay.node, (None, None))[1] is None:
                continue
            relay.driven = True
            for a in relay.args:
                kind, value = classify(a)
                if kind not in ("out", "ref") or value in self.properties:
                    self.fail(relay.line, f"argument '{a}': a driven update takes only out or ref VARIABLE")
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
            if self.relays[target].driven:
                self.fail(n, f"{target} is a driven update, which the graph calls every frame: no link target")
        for relay in self.relay_order:
            for output, _, n in relay.links:
                if relay.kind == "call" and output != "Out":
                    self.fail(n, f"a call step's only output is Out, not {output}")
        for node, _, _, n in self.handlers:
            if node not in nodes and node not in nested:
                self.fail(n, f"'{node}' is no node")
        for source, _, _, _, n in self.subscriptions:
            if source in lookups:
                self.fail(n, f"'{source}' is a look-up-only reference: it has no shadow to carry a subscription")
            if source != "master" and source not in objects | chains | sources:
                self.fail(n, f"'{source}' is neither master nor a scene object")
        for i, kept in self.kept.items():
            for var, _ in kept:
                if var not in variables:
                    self.fail(self.subscriptions[i][4], f"keep: '{var}' names no variable")


def parse_kept(graph, text, n):
    kept = []
    for item in (text.split(",") if text else []):
        km = re.fullmatch(rf"\s*({IDENT})\s*=\s*({IDENT}(?:\(\))?)\s*", item)
        if not km:
            graph.fail(n, f"'{item.strip()}' is not VAR = FIELD or VAR = GETTER()")
        kept.append((km.group(1), km.group(2)))
    return kept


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


def construction_order(g):
    """The sub-graphs and nodes as the file declares them, (name, line): the fields', the
    constructor's and SetParent's order."""
    return sorted([(nname, n) for nname, _, n in g.nested] + [(nname, n) for nname, _, _, n in g.nodes],
                  key=lambda item: item[1])


def interleaved(g):
    """Whether a node line comes before a nested graph's (the dump then lists the construction
    order)."""
    first_node = min((n for _, _, _, n in g.nodes), default=None)
    return first_node is not None and any(n > first_node for _, _, n in g.nested)


def generate_graph(g, graphs, runtime_ver, out_rel_dir):
    name = g.name
    comp = f"{name}Component"
    version = g.version if g.version is not None else runtime_ver
    nodes = {nname: (cls, kind) for nname, cls, kind, _ in g.nodes}
    # A sub-graph's field may take its graph's own name (the saver's paths then read "LAB_Hub/..."),
    # so the master names the class qualified: inside the class the bare name is the field.
    for nname, other, _ in g.nested:
        nodes[nname] = (f"::Game::{other}", None)
    nested_classes = {nname: other for nname, other, _ in g.nested}
    gui = has_gui(g, graphs)
    gui_nested = [nname for nname, other, _ in g.nested if has_gui(graphs[other][0], graphs)]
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
    for _, oname, _ in g.references:
        var_types[oname] = "qv::Ref<TarvoEngine::GameObject>"
    for pname, (ptype, _, _, _, _) in g.properties.items():
        var_types[pname] = ptype
    for aname, (avar, _, _, _, _) in g.accessors.items():
        var_types[aname] = var_types[avar]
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
    # A master's sub-graphs and nodes keep the file's order: it creates them so, and SetParent and
    # the saver's walk follow the field order.
    fields = []
    for nname, n in construction_order(g):
        if nname in nested_classes:
            other = nested_classes[nname]
            fields.append(("private_nonserialized", f"qv::Ref<::Game::{other}>", nname, f"qv::New<::Game::{other}>()",
                           n))
        else:
            alias = f"{name}_{nname}_Node"
            fields.append(("private_nonserialized", f"qv::Ref<{alias}>", nname, f"qv::New<{alias}>()", n))
    # A call or property step whose object lacks its component warns once for the reference: one flag
    # per object and component class.
    def missing_field(obj, cls):
        return f"m_{obj}_{cls.split('::')[-1]}_missing"

    # The names looked up by Start, each with a once-flag: a name no object carries is warned about
    # once per graph and name.
    def unfound_field(literal):
        return f"m_{literal}_unfound"

    def unfound_names():
        lits = [lit for nm, lit, _ in g.objects + g.lookups] + [lit for _, _, lit, _ in g.components]
        return list(dict.fromkeys(lits))

    def cache_of(pname):
        return g.cache_vars.get(pname, f"{pname}_cache")

    def input_signature(iname):
        return ", ".join(f"{ptype} {var}_value" for ptype, var in g.input_params.get(iname, []))

    def missing_keys():
        keys = []
        for r in g.relay_order:
            if r.kind == "call" and (r.target[0], r.target[1]) not in keys:
                keys.append((r.target[0], r.target[1]))
        for pname in g.properties:
            _, pobj, pcls, _, _ = g.properties[pname]
            if (pobj, pcls) not in keys:
                keys.append((pobj, pcls))
        return keys

    # An `OBJECT?` step's object: a null one is warned about once per reference (naming the graph and
    # the reference), unless the graph keeps its skips silent.
    def skipped_field(obj):
        return f"m_{obj}_skipped"

    def skipped_objects():
        if g.silent_skips:
            return []
        return list(dict.fromkeys(r.target[0] for r in g.relay_order if r.kind == "call" and r.target[3]))

    # Only the exposed variables are public: a saver stores public fields, and a restored binding
    # state (objects, shadows, flags) would corrupt the graph.
    for public, vtype, vname, value, n in g.vars:
        exposed = public or vname in g.shown or vname in g.saved
        fields.append(("public" if exposed else "private_nonserialized", vtype, vname, value, n))
    components = {cname: ccls for cname, ccls, _, _ in g.components}
    shadowed = [oname for kind, oname, _ in g.references if kind in ("object", "chain")]
    for kind, oname, n in g.references:
        rtype = f"qv::Ref<{components[oname]}>" if kind == "component" else "qv::Ref<TarvoEngine::GameObject>"
        fields.append(("private_nonserialized", rtype, oname, "", n))
    for pname in sorted(g.cached):
        if pname in g.cache_vars:
            continue
        ptype, _, _, _, n = g.properties[pname]
        fields.append(("private_nonserialized", ptype, f"{pname}_cache", f"PropertyDefault<{ptype}>()", n))
    for ename, n in g.events:
        fields.append(("private_nonserialized", "qv::Ref<GraphEventHandler>", ename, "", n))
    for obj, cls in missing_keys():
        fields.append(("private_nonserialized", "bool", missing_field(obj, cls), "", None))
    for literal in unfound_names():
        fields.append(("private_nonserialized", "bool", unfound_field(literal), "", None))
    for obj in skipped_objects():
        fields.append(("private_nonserialized", "bool", skipped_field(obj), "", None))
    for f, t, init in socket_fields:
        fields.append(("private_nonserialized", t, f, init, None))
    master_subs = [s for s in g.subscriptions if s[0] == "master"]
    source_names = [sname for sname, _, _ in g.sources]
    object_subs = [s for s in g.subscriptions if s[0] != "master" and s[0] not in source_names]
    sub_classes = []  # (source, class): one cached component each
    for source, cls, _, _, _ in g.subscriptions:
        if (source, cls) not in sub_classes:
            sub_classes.append((source, cls))

    def cache_field(source, cls):
        return f"m_{source}_{cls.split('::')[-1]}"

    def sub_method(i):
        given = g.sub_handler.get(i)
        return given[0] if given else f"Subscribed{i}"

    if g.named_handlers:
        by_handler = {g.sub_handler[i][0]: i for i in range(len(g.subscriptions))}
        handler_order = [by_handler[hname] for hname, _, _, _ in g.named_handlers]
    else:
        handler_order = list(range(len(g.subscriptions)))

    fields.append(("private_nonserialized", "qv::Ref<TarvoEngine::GameObject>", "m_Parent", "", None))
    fields.append(("private_nonserialized", "bool", "registered", "", None))
    if master_subs:
        fields.append(("private_nonserialized", "qv::Ref<TarvoEngine::GameObject>", "m_master", "", None))
        fields.append(("private_nonserialized", "bool", "m_master_unfound", "", None))
    for source, cls in sub_classes:
        fields.append(("private_nonserialized", f"qv::Ref<{cls}>", cache_field(source, cls), "", None))
    for oname in shadowed:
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
        h.add(f"    void {iname}({input_signature(iname)});")
    for public, vtype, vname, _, n in g.vars:
        if not public and vname not in g.shown:
            h.add(f"    {vtype} Value_{vname}() const\n    {{\n        return {vname};\n    }}")
    for kind, oname, n in g.references:
        rtype = f"qv::Ref<{components[oname]}>" if kind == "component" else "qv::Ref<TarvoEngine::GameObject>"
        h.add(f"    {rtype} Value_{oname}() const\n    {{\n        return {oname};\n    }}")
    for cname in sorted(g.cached):
        h.add(f"    {var_types[cname]} Value_{cname}_cache() const\n    {{\n        return {cache_of(cname)};\n    }}")
    # Property-accessor pairs: the component's field on the target, the type's default (an empty
    # text) without the target or the component; the setter stores the graph's variable there.
    for aname, (avar, aobj, acls, afield, n) in g.accessors.items():
        atype = var_types[avar]
        h.at(n, f"    {atype} get_{aname}()\n    {{\n        return ReadComponentField<{acls}, {atype}>({aobj}, "
                f"[](const qv::Ref<{acls}>& component) {{ return component->{afield}; }});\n    }}")
        h.at(n, f"    void set_{aname}()\n    {{\n        WriteComponentField<{acls}>({aobj}, "
                f"[this](const qv::Ref<{acls}>& component) {{ component->{afield} = {avar}; }});\n    }}")
    h.add("    // The runtime version this graph was generated for.")
    h.add("    static qv::Ref<System::String> Version()\n    {\n        return Literal_Version();\n    }")
    h.add("    static qv::Ref<System::String> Literal_Version();")
    for lid, _, _, _ in g.literals:
        h.add(f"    static qv::Ref<System::String> Literal_{lid}();")
    h.add("    void SetParent(qv::Ref<TarvoEngine::GameObject> parent) override;")
    h.add("    void Awake();\n    void Start();\n    void OnEnable();\n    void OnDisable();\n    void Update();")
    h.add("    void OnDestroy();")
    if gui:
        h.add("    void OnGUI();")
    h.add("    void SetRegistered(bool value)\n    {\n        registered = value;\n    }")
    for r in g.relay_order:
        if not r.driven:
            h.add(f"    void {r.method()}();")
    for i, (node, event, _, n) in enumerate(g.handlers):
        h.at(n, f"    void Handle{i}(qv::Ref<System::Object> sender, "
                f"qv::Ref<HandlerArgsOf<AddedHandlerOf<&{nodes[node][0]}::add_{event}>>> args);")
    # Scene handlers in the order of their `handler` lines, else of their subscriptions.
    for i in handler_order:
        source, cls, event, _, n = g.subscriptions[i]
        h.at(n, f"    void {sub_method(i)}(qv::Ref<System::Object> sender, "
                f"qv::Ref<HandlerArgsOf<AddedHandlerOf<&{cls}::add_{event}>>> args);")
    h.add("\n  private:")
    h.add("    void BindSceneObjects();\n    void BindMasterEvents();\n    void RebindSceneObjects();")
    h.add("    void UnbindSceneObjects();")
    for oname in shadowed:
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
    if gui:
        h.add("    void OnGUI();")
    for public, vtype, vname, _, n in g.vars:
        if public:
            # Without a logic object (a failed version check) the property reads the type's zero.
            h.add(f"    {vtype} get_{vname}()\n    {{\n        return logic.IsNull() ? {vtype}{{}} : logic->{vname};\n    }}")
            h.add(f"    void set_{vname}({vtype} value)\n    {{\n        if (!logic.IsNull())\n            logic->{vname} = value;\n    }}")
        elif vname in g.shown:
            h.add(f"    {vtype} get_{vname}()\n    {{\n        return logic.IsNull() ? {vtype}{{}} : logic->{vname};\n    }}")
            h.add(f"    void set_{vname}({vtype} value)\n    {{\n        if (!logic.IsNull())\n            logic->{vname} = value;\n    }}")
    h.add("};")
    h.add(f"#undef {macro}_COMPONENT_FIELDS")
    h.add("} // namespace Game")
    # The logic class's constructor sets every field of a graph (thousands in a room): its one
    # creation is compiled with the graph, not again in every file that creates one.
    h.add(f"extern template qv::Ref<Game::{name}> qv::New<Game::{name}>();")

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
        c.add(f'    t.FieldAttr("{ename}", &MetaFriendlyName::s_Type, {cxx_string(g.event_friendly[ename])});')
    for iname, _, _ in g.inputs:
        c.add(f'    t.Method<&{name}::{iname}>("{iname}");')
        c.add(f'    t.Attr(&MetaFriendlyName::s_Type, {cxx_string(g.input_friendly[iname])});')
        c.add('    t.Attr(&MetaDescription::s_Type, "");')
    c.add("}")
    if g.events:
        c.add(f'QV_DEFINE_NESTED_TYPE(Game::{name}::GraphEventArgs, Game::{name}, "GraphEventArgs") {{}}')
        c.add(f'QV_DEFINE_NESTED_DELEGATE(Game::{name}::GraphEventHandler, "", "GraphEventHandler", Game::{name})')
    c.add(f'QV_DEFINE_TYPE(Game::{comp}, "", "{comp}")\n{{')
    c.add(f'    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Nodeloom/Graphs/{name}");')
    # Only a graph with a GUI pass joins the GUI module's list (every OnGUI costs a call per event).
    for msg in ("Awake", "Start", "OnEnable", "OnDisable", "Update", "OnDestroy") + (("OnGUI",) if gui else ()):
        c.add(f'    t.Method<&{comp}::{msg}>("{msg}", qv::kMethodAttrPrivate);')
    c.add("}")
    c.add(f"template qv::Ref<Game::{name}> qv::New<Game::{name}>();")
    c.add("\nnamespace Game\n{")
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

    subscribed_objects = [o for o in shadowed if any(s[0] == o for s in object_subs)]

    def sub_delegate(i, s):
        return (f"qv::MakeDelegate<AddedHandlerOf<&{s[1]}::add_{s[2]}>, &{name}::{sub_method(i)}>(this)")

    def subscribe_lines(source, cls, verb, indent):
        for i, s in enumerate(g.subscriptions):
            if s[0] == source and s[1] == cls:
                c.at(s[4], f"{indent}{cache_field(source, cls)}->{verb}_{s[2]}({sub_delegate(i, s)});")

    # SetParent: the sub-graphs and the nodes in field order.
    c.add(f"void {name}::SetParent(qv::Ref<TarvoEngine::GameObject> parent)\n{{")
    c.add("    m_Parent = parent;")
    for nname, _ in construction_order(g):
        c.add(f"    SetParentOf({nname}.get(), parent);")
    c.add("}\n")
    # Awake wiring: the sub-graphs' own wiring, then the handlers of their events, then the node
    # events (each group in file order).
    nested_names = {nname for nname, _, _ in g.nested}
    node_handler_order = [i for i, hd in enumerate(g.handlers) if hd[0] in nested_names]
    node_handler_order += [i for i, hd in enumerate(g.handlers) if hd[0] not in nested_names]
    c.add(f"void {name}::Awake()\n{{")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->Awake();")
    for i in node_handler_order:
        node, event, _, n = g.handlers[i]
        c.at(n, f"    {node}->add_{event}(qv::MakeDelegate<AddedHandlerOf<&{nodes[node][0]}::add_{event}>, "
                f"&{name}::Handle{i}>(this));")
    c.add("}\n")
    # Look-ups by name, in file order: only a reference that is null, or every one while the graph
    # is not registered. A component reference keeps its value when no object is found.
    c.add(f"void {name}::BindSceneObjects()\n{{")
    literal_of = {nm: lit for nm, lit, _ in g.objects + g.lookups}
    for kind, oname, n in g.references:
        if kind in ("object", "lookup"):
            lit = literal_of[oname]
            c.add(f"    BindByName({oname}, registered, &Literal_{lit}, {unfound_field(lit)}, m_Parent, \"{name}\", \"{oname}\");")
        elif kind == "component":
            ccls = components[oname]
            literal = next(lit for cn, _, lit, _ in g.components if cn == oname)
            c.add(f"    if ({oname} == nullptr || !registered)\n    {{")
            c.add(f"        qv::Ref<TarvoEngine::GameObject> found = TarvoEngine::GameObject::Find(Literal_{literal}());")
            c.add("        if (found != nullptr)")
            c.at(n, f"            {oname} = found->GetComponent<{ccls}>();")
            c.add("        else")
            c.add(f"            ReportUnfoundName(&Literal_{literal}, {unfound_field(literal)}, m_Parent, \"{name}\", \"{oname}\");")
            c.add("    }")
    c.add("}\n")
    # The frame step (Start and every Update): the accessor targets' shadows, the listener sources
    # bound by name, and in a master the master object's events.
    c.add(f"void {name}::BindMasterEvents()\n{{")
    for target in dict.fromkeys(a[1] for a in g.accessors.values()):
        c.add(f"    Rebind_{target}();")
    def source_step(sname, literal):
        c.add(f"    if ({sname} == nullptr || !registered)\n    {{")
        # Rebinding to another object first takes the handlers off the one bound before.
        for source, cls in sub_classes:
            if source != sname:
                continue
            c.add(f"        if (!{cache_field(source, cls)}.IsNull())\n        {{")
            subscribe_lines(source, cls, "remove", "            ")
            c.add(f"            {cache_field(source, cls)} = nullptr;\n        }}")
        c.add(f"        {sname} = TarvoEngine::GameObject::Find(Literal_{literal}());")
        c.add(f"        if ({sname} != nullptr)\n        {{")
        for source, cls in sub_classes:
            if source != sname:
                continue
            c.add(f"            {cache_field(source, cls)} = BindEventSource<{cls}>({sname});")
            c.add(f"            if (!{cache_field(source, cls)}.IsNull())\n            {{")
            subscribe_lines(source, cls, "add", "                ")
            c.add("            }")
        c.add("        }\n    }")

    for sname, literal, n in g.sources:
        source_step(sname, literal)
    if master_subs:
        c.add("    if (m_master == nullptr || !registered)\n    {")
        c.add("        m_master = GraphRuntime::GetMasterGameObject();")
        # No master object: nothing begins; the scene is warned about once, and every frame looks again.
        c.add("        if (m_master == nullptr)")
        c.add(f"            ReportUnfoundName(&GraphRuntimeLiterals::MasterObjectName, m_master_unfound, m_Parent, \"{name}\", \"master object\");")
        for source, cls in sub_classes:
            if source != "master":
                continue
            cf = cache_field(source, cls)
            c.add(f"        if (!{cf}.IsNull())\n        {{")
            subscribe_lines(source, cls, "remove", "            ")
            c.add(f"            {cf} = nullptr;\n        }}")
            c.add(f"        if (m_master != nullptr)\n        {{")
            c.add(f"            {cf} = BindEventSource<{cls}>(m_master);")
            c.add(f"            if (!{cf}.IsNull())\n            {{")
            subscribe_lines(source, cls, "add", "                ")
            c.add("            }\n        }")
        c.add("    }")
    c.add("}\n")
    # The shadow step of each reference with a shadow: one engine-object comparison when nothing
    # changed; a changed reference that carries events moves its handlers to the new object.
    for oname in shadowed:
        c.add(f"void {name}::Rebind_{oname}()\n{{")
        if not any(source == oname for source, _ in sub_classes):
            c.add(f"    FollowShadow(m_{oname}_bound, {oname}, registered);\n}}\n")
            continue
        c.add(f"    if ({oname} == m_{oname}_bound && registered)\n        return;")
        for source, cls in sub_classes:
            if source != oname:
                continue
            cf = cache_field(source, cls)
            c.add(f"    if (!{cf}.IsNull())\n    {{")
            subscribe_lines(source, cls, "remove", "        ")
            c.add(f"        {cf} = nullptr;\n    }}")
            c.add(f"    if ({oname} != nullptr)\n    {{")
            c.add(f"        {cf} = BindEventSource<{cls}>({oname});")
            c.add(f"        if (!{cf}.IsNull())\n        {{")
            subscribe_lines(source, cls, "add", "            ")
            c.add("        }")
            c.add("    }")
        c.add(f"    m_{oname}_bound = {oname};\n}}\n")
    # Every shadowed reference in file order; look-up-only and component references are skipped. The
    # unchanged case stays one inline pointer comparison per reference (the shadow step itself makes
    # the engine-object comparison: a destroyed object against null).
    c.add(f"void {name}::RebindSceneObjects()\n{{")
    for oname in shadowed:
        c.add(f"    if ({oname}.get() != m_{oname}_bound.get() || !registered)\n        Rebind_{oname}();")
    c.add("}\n")
    # Unbinding (disable): the event components forget this graph's handlers; the frame step binds
    # the master object and the listener sources again.
    c.add(f"void {name}::UnbindSceneObjects()\n{{")
    for source, cls in sub_classes:
        cf = cache_field(source, cls)
        c.add(f"    if (!{cf}.IsNull())\n    {{")
        subscribe_lines(source, cls, "remove", "        ")
        c.add(f"        {cf} = nullptr;\n    }}")
    if master_subs:
        c.add("    m_master = nullptr;")
    for sname in source_names:
        c.add(f"    {sname} = nullptr;")
    for oname in subscribed_objects:
        c.add(f"    m_{oname}_bound = nullptr;")
    c.add("}\n")
    # Lifecycle, with the master's fan-out: its own step first, the sub-graphs' after (OnDisable:
    # theirs first); in Update its frame step, the sub-graphs, then its own nodes.
    c.add(f"void {name}::Start()\n{{")
    c.add("    BindMasterEvents();\n    BindSceneObjects();\n    RebindSceneObjects();\n    registered = true;")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->Start();")
    c.add("}\n")
    c.add(f"void {name}::OnEnable()\n{{")
    # A master binds the master object's events from its enable when the object holds every event
    # component it hears: a scene's load ends after its objects woke and before any Start, and the
    # master must hear it. A missing one is left to the frame step, which adds it (a component added
    # to an object of a scene that is still waking fails that object's load check).
    if master_subs:
        present = " && ".join(f"EventSourcePresent<{cls}>(master)"
                              for source, cls in dict.fromkeys(sub_classes) if source == "master")
        c.add("    if (!registered)\n    {")
        c.add("        qv::Ref<TarvoEngine::GameObject> master = GraphRuntime::GetMasterGameObject();")
        c.add(f"        if (master != nullptr && {present})\n            BindMasterEvents();\n    }}")
    # The sources marked `rebind` are bound by the enabling too (the rebind pass), before the others.
    for sname, literal, n in g.sources:
        if sname in g.rebind_sources:
            source_step(sname, literal)
    c.add("    RebindSceneObjects();\n    registered = true;")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->OnEnable();")
    c.add("}\n")
    c.add(f"void {name}::OnDisable()\n{{")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->OnDisable();")
    c.add("    UnbindSceneObjects();\n    registered = false;\n}\n")
    # Each driven update is an entry point of its own: a failing chain leaves the others running.
    c.add(f"void {name}::Update()\n{{")
    c.add("    BindMasterEvents();")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->Update();")
    def update_call(nname):
        """The driven update's call: its out and ref arguments write the graph's variables."""
        r = g.relays.get(f"{nname}.Update")
        args = [classify(a)[1] for a in r.args] if r is not None and r.driven else []
        return f"{nname}->Update({', '.join(args)})"

    for nname, cls, kind, n in g.nodes:
        if kind == "void":
            guarded(n, f"{update_call(nname)};")
    for nname, cls, kind, n in g.nodes:
        if kind != "bool":
            continue
        c.add(f"    if ({nname}_active)\n    {{")
        links = g.update_links.get(nname, [])
        if links:
            body = f"{nname}_active = {update_call(nname)}; if ({nname}_active) {{ "
            body += " ".join(text.strip().replace("\n", " ") for _, text in run_links(links, nname, ""))
            body += " }"
            guarded(links[0][2], body, "        ")
        else:
            guarded(n, f"{nname}_active = {update_call(nname)};", "        ")
        c.add("    }")
    c.add("}\n")
    c.add(f"void {name}::OnDestroy()\n{{")
    for nname, _, _ in g.nested:
        c.add(f"    {nname}->OnDestroy();")
    for nname, _, _, n in g.nodes:
        c.at(n, f"    ForwardOnDestroy({nname});")
    for i in node_handler_order:
        node, event, _, n = g.handlers[i]
        c.at(n, f"    {node}->remove_{event}(qv::MakeDelegate<AddedHandlerOf<&{nodes[node][0]}::add_{event}>, "
                f"&{name}::Handle{i}>(this));")
    c.add("}\n")
    # The GUI pass: the sub-graphs' first, then each marked node's, an entry point of its own.
    if gui:
        c.add(f"void {name}::OnGUI()\n{{")
        for nname in gui_nested:
            c.add(f"    {nname}->OnGUI();")
        for nname, _, _, n in g.nodes:
            if nname in g.gui_nodes:
                # The call itself carries the node's line: a class without OnGUI fails there.
                c.add("    try\n    {")
                c.at(n, f"        {nname}->OnGUI();")
                c.add("    }\n    catch (System::Exception* failure)\n    {\n"
                      "        ReportChainFailure(m_Parent, failure);\n    }")
        c.add("}\n")

    def pass_variable(r, value, target):
        """Stores a variable into a socket target: a shadowed reference first takes its shadow step
        (moving its handlers when it changed), a property reads its component field, an accessor
        its getter."""
        if value in shadowed:
            c.at(r.line, f"    Rebind_{value}();")
        if value in g.accessors:
            return f"get_{value}()"
        if value in g.properties:
            ptype, pobj, pcls, pfield, _ = g.properties[value]
            if value in g.cached:
                return (f"ReadComponentFieldCached<{pcls}>({pobj}, {cache_of(value)}, {missing_field(pobj, pcls)}, "
                        f"[](const qv::Ref<{pcls}>& component) "
                        f"{{ return component->{pfield}; }})")
            return (f"ReadComponentField<{pcls}, {ptype}>({pobj}, {missing_field(pobj, pcls)}, "
                    f"[](const qv::Ref<{pcls}>& component) "
                    f"{{ return component->{pfield}; }})")
        return value

    # Relays.
    for r in g.relay_order:
        if r.driven:
            continue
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
                write_backs.append(f"    WriteComponentField<{pcls}>({pobj}, {missing_field(pobj, pcls)}, "
                                   f"[&](const qv::Ref<{pcls}>& component) "
                                   f"{{ component->{pfield} = {field}_value; }});")
            elif kind in ("out", "ref"):
                call_args.append(value)
            else:
                call_args.append(field)
        if r.kind == "call":
            obj, cls, method, if_present = r.target
            helper = "CallComponentIfPresent" if if_present else "CallComponent"
            skip = ""
            if if_present and not g.silent_skips:
                skip = f'{skipped_field(obj)}, m_Parent, "{name}", "{obj}", '
            c.at(r.line, f"    {helper}<{cls}>({obj}, {missing_field(obj, cls)}, {skip}[&](const qv::Ref<{cls}>& component) "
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
    handler_lines = {hname: hn for hname, _, _, hn in g.named_handlers}
    for i in handler_order:
        source, cls, event, ts, n = g.subscriptions[i]
        n = handler_lines.get(sub_method(i), n)
        kept = g.kept.get(i, [])
        c.add(f"void {name}::{sub_method(i)}(qv::Ref<System::Object>, "
              f"qv::Ref<HandlerArgsOf<AddedHandlerOf<&{cls}::add_{event}>>> {'args' if kept else ''})\n{{")
        body = "if (args.IsNull()) qv::ThrowNullReference(); " if kept else ""
        body += " ".join(f"KeepArgument({var}, args->{field});" for var, field in kept)
        body += (" " if kept else "") + " ".join(relay_call(t) for t in ts)
        if body.strip() and sub_method(i) in g.uncaught:
            c.at(n, f"    {body}")
        elif body.strip():
            guarded(n, body)
        c.add("}\n")
    for iname, ts, n in g.inputs:
        c.add(f"void {name}::{iname}({input_signature(iname)})\n{{")
        # The parameters are stored before the relays run.
        for _, var in g.input_params.get(iname, []):
            c.at(n, f"    {var} = {var}_value;")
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
    if gui:
        c.add(f"\nvoid {comp}::OnGUI()\n{{\n    if (!logic.IsNull())\n        logic->OnGUI();\n}}")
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
    check_masters(graphs)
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
                 "#define GAME_GRAPH_CLASSES(X)" + "".join(f" X({g.name})" for g in gs),
                 "// X(graph class) for every graph with events: its nested GraphEventArgs joins the assembly too.",
                 "#define GAME_GRAPH_EVENT_CLASSES(X)" + "".join(f" X({g.name})" for g in gs if g.events), ""]
        write(os.path.join(out, r, "GraphClasses.inc"), "\n".join(text), written)
    # Files of graphs that are gone go too.
    for r in LIST_ROOTS:
        for dirpath, _, names in os.walk(os.path.join(out, r)):
            for n in names:
                p = os.path.abspath(os.path.join(dirpath, n))
                if n.endswith((".graph.h", ".graph.cpp", ".literals.inc")) and p not in written:
                    os.remove(p)


def has_gui(g, graphs):
    """A graph has a GUI pass when a node of its own or of a sub-graph (at any depth) is marked `gui`."""
    return bool(g.gui_nodes) or any(has_gui(graphs[other][0], graphs) for _, other, _ in g.nested)


def check_masters(graphs):
    """Only a master binds the master object: a graph that another nests gets its start from it."""
    for g, _ in graphs.values():
        for _, other, n in g.nested:
            if other not in graphs:
                g.fail(n, f"nested graph '{other}' has no .graph file")
            inner = graphs[other][0]
            for source, cls, event, _, sn in inner.subscriptions:
                if source == "master":
                    inner.fail(sn, f"{other} is nested in {g.name} (line {n}): a sub-graph subscribes to no "
                                   f"master-object event; its master does")


def number_text(arg):
    """A numeric constant as a reader writes it (0.5f and 0.50 are 0.5, 0.0f is 0); others as written."""
    try:
        value = float(arg.rstrip("fF"))
    except ValueError:
        return arg
    return str(int(value)) if value.is_integer() else repr(value)


def dump_construction(g, out):
    """A master whose nodes and sub-graphs interleave: the construction order, one name a line."""
    if not interleaved(g):
        return
    order = construction_order(g)
    out.append(f"construction {len(order)}")
    out.extend(f"  {nname}" for nname, _ in order)


def dump(g):
    """A stable listing of what the graph holds, in file order, with the counts first."""
    out = [f"graph {g.name}"]
    relays_of = {}
    for r in g.relay_order:
        relays_of.setdefault(r.node, []).append(r)
    out.append(f"nodes {len(g.nodes)}")
    for nname, cls, kind, _ in g.nodes:
        out.append(f"  {nname} {cls}" + {None: "", "void": " update", "bool": " update bool"}[kind]
                   + (" gui" if nname in g.gui_nodes else ""))
        for r in relays_of.get(nname, []):
            out.append(f"    relay {r.socket}({', '.join(r.args)})")
            for output, target, _ in r.links:
                out.append(f"      link {output} -> {target}")
        for output, target, _ in g.update_links.get(nname, []):
            out.append(f"    update link {output} -> {target}")
    out.append(f"nested {len(g.nested)}")
    for nname, other, _ in g.nested:
        out.append(f"  {nname} {other}")
        for r in relays_of.get(nname, []):
            out.append(f"    relay {r.socket}({', '.join(r.args)})")
    dump_construction(g, out)
    steps = [r for r in g.relay_order if r.kind == "call"]
    out.append(f"calls {len(steps)}")
    for r in steps:
        obj, cls, method, if_present = r.target
        out.append(f"  {r.node} {obj}{'?' if if_present else ''} {cls}.{method}({', '.join(r.args)})")
        for output, target, _ in r.links:
            out.append(f"    link {output} -> {target}")
    texts = {lid: text for lid, text, _, _ in g.literals}
    literal_of = {nm: lit for nm, lit, _ in g.objects + g.lookups + g.sources}
    literal_of.update({nm: lit for nm, _, lit, _ in g.components})
    looked = [(k, nm) for k, nm, _ in g.references if k != "chain"]
    names = {literal_of[nm] for _, nm in looked}
    out.append(f"lookups {len(looked)} of {len(names)} names ({len(g.objects)} shadowed)")
    components = {nm: cls for nm, cls, _, _ in g.components}
    for kind, nm in looked:
        what = {"object": "object", "lookup": "lookup", "source": "source"}.get(kind, f"component {components.get(nm)}")
        lit = literal_of[nm]
        out.append(f'  {what} {nm} {lit} "{texts[lit]}"')
    out.append(f"chains {len(g.chains)}")
    for nm, _ in g.chains:
        out.append(f"  {nm}")
    out.append(f"properties {len(g.properties)}")
    for nm, (ptype, obj, cls, field, _) in g.properties.items():
        cache = (' cached' + (' ' + g.cache_vars[nm] if nm in g.cache_vars else '')) if nm in g.cached else ''
        out.append(f"  {nm} {ptype} {obj} {cls}.{field}{cache}")
    out.append(f"accessors {len(g.accessors)}")
    for nm, (var, obj, cls, field, _) in g.accessors.items():
        out.append(f"  {nm} {var} {obj} {cls}.{field}")
    # Saved variables (listed only where a graph has them, so older listings stay as they were).
    if g.saved:
        out.append(f"saved {len(g.saved)}")
        for _, vtype, vname, value, _ in g.vars:
            if vname in g.saved:
                out.append(f"  {vtype} {vname} = {value}")
    out.append(f"inputs {len(g.inputs)}")
    for iname, ts, _ in g.inputs:
        friendly = g.input_friendly[iname]
        params = g.input_params.get(iname, [])
        signature = f" ({', '.join(f'{t} {v}' for t, v in params)})" if params else ""
        out.append(f"  {iname}{'' if friendly == iname else ' ' + chr(34) + friendly + chr(34)}{signature} -> {', '.join(ts)}")
    out.append(f"events {len(g.events)}")
    for ename, _ in g.events:
        friendly = g.event_friendly[ename]
        out.append(f"  {ename}" + ("" if friendly == ename else f' "{friendly}"'))
    pairs = list(dict.fromkeys((s[0], s[1]) for s in g.subscriptions))
    out.append(f"scene subscriptions {len(g.subscriptions)} on {len(pairs)} sources")
    for i, (source, cls, event, ts, _) in enumerate(g.subscriptions):
        handler = g.sub_handler.get(i)
        kept = g.kept.get(i, [])
        line = f"  {source} {cls}.{event}"
        if handler:
            line += f" handler {handler[0]}" + (" uncaught" if handler[0] in g.uncaught else "")
        if kept:
            line += " keep " + ", ".join(f"{v} = {f}" for v, f in kept)
        out.append(line + (f" -> {', '.join(ts)}" if ts else ""))
    out.append(f"node subscriptions {len(g.handlers)}")
    for node, event, ts, _ in g.handlers:
        out.append(f"  {node}.{event}" + (f" -> {', '.join(ts)}" if ts else ""))
    delays = [r.args[0] for nname, cls, _, _ in g.nodes if cls.split("::")[-1] == "DelayNode"
              for r in relays_of.get(nname, []) if r.socket == "In" and r.args]
    out.append("delays" + (" " + ", ".join(number_text(d) for d in delays) if delays else ""))
    return "\n".join(out) + "\n"


def main(argv):
    args = argv[1:]
    if len(args) in (2, 4) and args[0] == "--dump" and (len(args) == 2 or args[2] == "--expect"):
        try:
            g = Graph(args[1], args[1])
            g.parse()
        except GraphError as e:
            print(f"gen-graph: {e}", file=sys.stderr)
            return 1
        listing = dump(g)
        if len(args) == 2:
            sys.stdout.write(listing)
            return 0
        # --expect FIXTURE: the listing must equal the fixture; the difference is printed.
        with open(args[3], encoding="utf-8") as f:
            expected = f.read()
        if listing == expected:
            return 0
        sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), listing.splitlines(True),
                                                   args[3], "--dump " + args[1]))
        return 1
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
