#!/usr/bin/env python3
"""Refuses hand-written natives that only forward: a `Class_member` function in Runtime/Bindings
whose body is one call of a member of the receiver's engine class, with the managed arguments as
they are or through ToNative, and the result as it is, through ManagedValueOf or WrapperOf. The
member list says that in one line (`= Member`, tools/gen-managed-api.py), and the generated
adaptor does the same conversions, so such a native is written twice.

A native that must stay by hand although it reads as a forwarder (an overloaded member the list
cannot name) says why on the line before it: `// By hand: ...`.

Usage: lint-forwarders.py [REPO_ROOT]     check Runtime/Bindings
       lint-forwarders.py --self-test     show that a planted forwarder fails and real work passes
"""
import os
import re
import sys

NATIVE = re.compile(r"^[A-Za-z_][\w:<>,\s*&]*?\s+([A-Z]\w*_\w+)\(([^)]*)\)\s*\n\{\n(.*?)\n\}", re.M | re.S)
RECEIVER = r"(?:NativeReceiverOf|NativeRecordOf)<[\w:]+>\((\w+)\)\.(\w+)\(([^()]*(?:\([^()]*\)[^()]*)*)\)"
FORMS = (
    re.compile(r"^(?:return )?" + RECEIVER + r";$"),
    re.compile(r"^(?:return |\w+ = )(?:ManagedValueOf|WrapperOf<[\w:]+>)\(" + RECEIVER + r"\);$"),
)
ARGUMENT = re.compile(r"^(?:ToNative\((\w+)\)|(\w+))$")


def parameter_names(text):
    names = []
    for p in text.split(","):
        p = p.split("=")[0].strip()
        if p:
            names.append(p.split()[-1].lstrip("&*"))
    return names


def forwarders(text):
    """(line, name) of each native in the text whose body is one forwarding call."""
    found = []
    for m in NATIVE.finditer(text):
        name, params, body = m.group(1), parameter_names(m.group(2)), " ".join(m.group(3).split())
        before = text[: m.start()].rstrip("\n").rsplit("\n", 1)[-1]
        if before.lstrip().startswith("// By hand:"):
            continue
        for form in FORMS:
            call = form.match(body)
            if call is None:
                continue
            receiver, _, args = call.groups()
            if not params or receiver != params[0]:
                continue
            arguments = [a.strip() for a in args.split(",") if a.strip()]
            matches = [ARGUMENT.match(a) for a in arguments]
            if all(a is not None and (a.group(1) or a.group(2)) in params[1:] for a in matches):
                found.append((text.count("\n", 0, m.start()) + 1, name))
            break
    return found


def check(root):
    folder = os.path.join(root, "Runtime", "Bindings")
    problems = []
    count = 0
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not name.endswith(".cpp"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        count += len(NATIVE.findall(text))
        for line, native in forwarders(text):
            problems.append(f"Runtime/Bindings/{name}:{line}: {native} only forwards: name its member in the list")
    for p in problems:
        print(p)
    if problems:
        print(f"lint-forwarders: {len(problems)} hand natives only forward")
        return 1
    print(f"lint-forwarders: {count} hand natives, none only forwards")
    return 0


def case(label, text, expected):
    return (label, {"Runtime/Bindings/ThingBindings.cpp": text}, expected)


WORK = (
    "void Thing_Stop(qv::Ref<TarvoEngine::Thing> self, qv::Ref<System::String> name)\n{\n"
    "    ThingOf(self).Stop(StateName(name).c_str());\n}\n"
    "int32_t Thing_get_width(qv::Ref<TarvoEngine::Thing> self)\n{\n"
    "    return NativeReceiverOf<Thing>(self).GetRect().width;\n}\n"
)
CASES = [
    case("real work", WORK, 0),
    case("planted forwarder", WORK + "void Thing_set_size(qv::Ref<TarvoEngine::Thing> self, float value)\n{\n"
         "    NativeReceiverOf<Thing>(self).SetSize(value);\n}\n", 1),
    case("planted value forwarder", WORK + "void Thing_INTERNAL_get_color(qv::Ref<TarvoEngine::Thing> self, "
         "TarvoEngine::Color& value)\n{\n    value = ManagedValueOf(NativeReceiverOf<Thing>(self).GetColor());\n}\n", 1),
    case("constant argument", WORK + "void Thing_Stop2(qv::Ref<TarvoEngine::Thing> self)\n{\n"
         "    NativeReceiverOf<Thing>(self).Stop(true);\n}\n", 0),
    case("said why", WORK + "// By hand: SetSize is overloaded.\nvoid Thing_set_size(qv::Ref<TarvoEngine::Thing> self, "
         "float value)\n{\n    NativeReceiverOf<Thing>(self).SetSize(value);\n}\n", 0),
]

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import treecheck

    sys.exit(treecheck.main("lint-forwarders", check, CASES, "a planted forwarder fails, real work passes"))
