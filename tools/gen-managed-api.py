#!/usr/bin/env python3
"""Generates the managed API from the classes' member lists (`*.api` files under Managed/ and Game/).

One list per class, one line per member. From it come the internal-call stubs, the managed
forwarding methods, the native adaptors and the registration tables; the signature texts are
derived from the C++ types when the stubs are first used (Platform/Qorvex/InternalCalls.h).
CMake runs this at configure time; the outputs live in the build tree and are never edited.
Lists under Game/ are the game's: their tables go to Game/Bindings/GameInternalCallTables.h
(QV_GENERATED_GAME_INTERNAL_CALL_TABLES) and their shared natives to Game/Bindings, so the engine's
Runtime/Bindings/InternalCallTables.h and natives never name a game class.

Managed-only members (no internal call): `static field TYPE NAME [= INITIAL]` (a static field: the
list makes the class's statics block, QV_STATICS, from these lines and the static events),
`event DELEGATE NAME` (add_NAME/remove_NAME over the delegate field NAME; a static event's field is
made in the statics block), `raise NAME(PARAMS) = FIELD` (calls the delegate in FIELD when there is
one; registered for reflection; a static raiser's FIELD that no line declares is a public
System::Action<PARAMS> static field; the engine calls a static raiser through its typed caller in
X.raisers.h, `NS::ManagedRaise::Class_NAME(ARGS[, logContextInstanceID])`, which logs an exception
and never lets it unwind, plus a form taking the engine object when the first parameter is a listed
class with an engine class) and `method RET NAME(PARAMS) => EXPRESSION`
(an overload or convenience whose body is one expression; `method template<class T> RET NAME(PARAMS)
=> EXPRESSION` makes a member template, in the class body). `method RET NAME(PARAMS) const => EXPRESSION`
reads a value type without changing it (a struct's Equals, GetHashCode and ToString, used boxed). `ctor(PARAMS) => STATEMENT` is a constructor
with arguments, `new Class(PARAMS)`: the static `Create(PARAMS)` makes the object, runs the statement on it
(`self`) and answers it.

A native written as one expression: `method RET NAME(PARAMS) := EXPRESSION` or `get TYPE NAME :=
EXPRESSION` (the receiver is `self`; a parameter the expression does not name is left unnamed; the
result is converted to RET by BindingResult). It compiles at global scope in the natives-in file, so it
may use that file's helpers, and names its types as seen from there; its own signature is the stub's.

A list file:
    managed Managed/TarvoEngine/Physics.h       header that declares the classes (includes X.api.h)
    native  Runtime/Physics/Rigidbody.h         headers the native adaptors need
    members-in Managed/TarvoEngine/Physics.cpp  optional: the file whose end includes X.api.inc (the
                                                forwarding methods); else a shared generated file
    natives-in Runtime/Bindings/PhysicsBindings.cpp  optional: likewise with X.natives.inc
    values  Vector3 Quaternion RaycastHit       value types: by reference to the natives
    class TarvoEngine.Rigidbody                 then its members, indented (a nested class is
                                                "Ns.Outer/Inner"; include X.api.h after Outer
                                                declares Inner)
      prop   Vector3 velocity = GetVelocity SetVelocity
      get    float mass = GetMass
      method void AddForce(Vector3 force, ForceMode mode = ForceMode::Force) = AddForce
      private static method bool Internal_RaycastTest(Vector3 origin) -> INTERNAL_CALL_Internal_RaycastTest
    struct TarvoEngine.ContactPoint             (a value type with members)
    enum TarvoEngine.ForceMode                  an enum (`enum NAME : TYPE` for another type than int32_t):
      Force = 0                                 its C++ declaration (in X.enums.h, which X.api.h includes) and
      Acceleration = 5                          its managed registration come from its entries, NAME [= VALUE]
    class TarvoEngine.SceneManager : System::Object   (the list defines the whole class: its body
                                                and type registration; no hand part)

Members: [private] [static] [inline] get|set|prop TYPE NAME, or [private] [static] [inline] method
RET NAME(PARAMS); `inline` puts the forwarding body in the class body (hot paths).
`-> NAME` names the internal call when it differs from what the member gives (get_x, set_x;
INTERNAL_get_x/INTERNAL_set_x for a value type; INTERNAL_CALL_M for a method that takes or returns
a value type, the receiver then explicit). The target after `=`: the native member functions of
the receiver's engine class (one, or getter and setter for prop), `field m_X` for a property that
reads a managed field (no internal call; `field S().m_X` for a static one; a static method whose first
parameter is a `Ref<T>` names a member of T's engine class), or nothing: a native written by hand in Runtime/Bindings
as `Class_Name` with the stub's exact signature. `Ref<T>` stands for `qv::Ref<T>`.
"""
import os
import re
import sys

PRIMITIVES = {"bool", "int8_t", "uint8_t", "int16_t", "uint16_t", "int32_t", "uint32_t", "int64_t", "uint64_t",
              "float", "double", "char16_t", "void", "qv::IntPtr"}


# Where each side's shared natives and table header go: the engine's lists, and the game's (Game/).
SIDES = {
    "engine": ("Runtime/Bindings", "InternalCallTables.h", "QV_GENERATED_INTERNAL_CALL_TABLES"),
    "game": ("Game/Bindings", "GameInternalCallTables.h", "QV_GENERATED_GAME_INTERNAL_CALL_TABLES"),
}


class ApiError(Exception):
    pass


def split_top(text, sep=","):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "<({":
            depth += 1
        elif ch in ">)}":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def cxx_type(t):
    t = t.strip()
    return re.sub(r"(?<![\w:])Ref<", "qv::Ref<", t)


class Param:
    def __init__(self, text, where):
        default = None
        if "=" in text:
            text, default = [x.strip() for x in text.split("=", 1)]
        m = re.match(r"^(.*?)\s*([A-Za-z_]\w*)$", text)
        if not m or not m.group(1):
            raise ApiError(f"{where}: parameter '{text}' needs a type and a name")
        self.type = cxx_type(m.group(1))
        self.name = m.group(2)
        self.default = default


class Member:
    def __init__(self, cls, line, where, values):
        self.cls = cls
        self.where = where
        m = re.match(r"^((?:(?:private|static|inline)\s+)*)(get|set|prop|method|event|raise|field|ctor)\b\s*(.*)$",
                     line)
        if not m:
            raise ApiError(f"{where}: '{line}' is not [private] [static] [inline] "
                           "get|set|prop|method|event|raise|field|ctor ...")
        self.private = "private" in m.group(1).split()
        self.static = "static" in m.group(1).split()
        self.inline = "inline" in m.group(1).split()
        self.kind = m.group(2)
        rest = m.group(3)
        target = None
        self.forward = None
        self.native_expr = None
        if self.kind in ("method", "get") and ":=" in rest:
            rest, self.native_expr = [x.strip() for x in rest.split(":=", 1)]
        if self.kind in ("method", "ctor") and "=>" in rest:
            rest, self.forward = [x.strip() for x in rest.split("=>", 1)]
        if self.kind == "ctor":
            # `new Class(PARAMS)`: the static Create(PARAMS) makes the object, then runs the statement on it.
            if self.forward is None or self.static or not rest.startswith("("):
                raise ApiError(f"{where}: '{line}' is not ctor(PARAMS) => STATEMENT")
            self.static = True
            rest = f"Ref<{cls.cxx_name.split('::')[-1]}> Create{rest}"
        if self.kind == "raise":
            rest = "void " + rest
        self.initial = ""
        if self.kind == "field":
            if not self.static:
                raise ApiError(f"{where}: only static fields are listed (instance fields are the class's layout)")
            if "=" in rest:
                rest, self.initial = [x.strip() for x in rest.split("=", 1)]
        if self.forward is None and "=" in rest and (self.kind != "method" or rest.rfind("=") > rest.rfind(")")):
            rest, target = [x.strip() for x in rest.rsplit("=", 1)]
        icall = None
        if "->" in rest:
            rest, icall = [x.strip() for x in rest.split("->", 1)]
        self.target = target.split() if target else []
        self.values = values
        if self.kind in ("event", "field"):
            m = re.match(r"^(.*?)\s*([A-Za-z_]\w*)$", rest.strip())
            if not m or not m.group(1) or target or icall:
                raise ApiError(f"{where}: '{line}' is not {self.kind} TYPE NAME")
            self.type = cxx_type(m.group(1))
            self.name = m.group(2)
        elif self.kind in ("get", "set", "prop"):
            m = re.match(r"^(.*?)\s*([A-Za-z_]\w*)$", rest.strip())
            if not m:
                raise ApiError(f"{where}: '{line}' is not TYPE NAME")
            self.type = cxx_type(m.group(1))
            self.name = m.group(2)
            if icall:
                raise ApiError(f"{where}: a property's internal calls are named after it")
            if self.native_expr is not None and (target or self.is_value(self.type)):
                raise ApiError(f"{where}: a native expression (:=) is the whole native, and returns no value type")
        else:
            self.template = None
            t = re.match(r"^template\s*<(.*?)>\s*(.*)$", rest.strip())
            if t:
                if self.forward is None:
                    raise ApiError(f"{where}: a template member has a managed body (=>)")
                self.template, rest = f"template <{t.group(1).strip()}>", t.group(2)
                self.inline = True
            m = re.match(r"^(.*?)\s*([A-Za-z_]\w*)\s*\((.*)\)\s*(const)?\s*$", rest.strip())
            if not m:
                raise ApiError(f"{where}: '{line}' is not RET NAME(PARAMS)")
            self.ret = cxx_type(m.group(1))
            self.name = m.group(2)
            self.params = [Param(p, where) for p in split_top(m.group(3))]
            # `const`: a value type's member that reads it (its Equals, GetHashCode and ToString
            # then compare, hash and print it boxed, Platform/Qorvex/Reflection.h).
            self.const = " const" if m.group(4) else ""
            if self.const and (self.static or self.forward is None):
                raise ApiError(f"{where}: only an instance method with a managed body (=>) is const")
            has_value = any(self.is_value(p.type) for p in self.params) or self.is_value(self.ret)
            self.icall = icall or (("INTERNAL_CALL_" if has_value else "") + self.name)
            if self.kind == "raise" and (len(self.target) != 1 or icall):
                raise ApiError(f"{where}: '{line}' is not raise NAME(PARAMS) = DELEGATE_FIELD")
            if self.forward is not None and (target or icall):
                raise ApiError(f"{where}: a method with a managed body (=>) has no native")
            if self.native_expr is not None and (target or self.forward is not None or self.is_value(self.ret)):
                raise ApiError(f"{where}: a native expression (:=) is the whole native, and returns no value type")

    def managed_only(self):
        return self.kind in ("event", "raise", "field") or self.forward is not None

    def static_field(self):
        """(access, type, name, initial) of the statics block entry this member makes, or None."""
        if self.kind == "field":
            return ("private" if self.private else "public", self.type, self.name, self.initial)
        if self.kind == "event" and self.static:
            return ("private", f"qv::Ref<{self.type}>", self.name, "")
        return None

    def field(self, name):
        """A delegate field of the class: in its statics block for a static member."""
        return f"S().{name}" if self.static else name

    def is_value(self, t):
        return t in self.values

    def receiver(self):
        return f"qv::Ref<{self.cls.cxx}>"

    # The internal calls of this member: (icall name, form, return, [stub param types], managed decl,
    # managed body, native kind).
    def calls(self):
        out = []
        if self.managed_only():
            return out
        if self.kind in ("get", "set", "prop"):
            if self.target and self.target[0] == "field":
                return out
            value = self.is_value(self.type)
            recv = [] if self.static else [self.receiver()]
            form = "Static" if self.static else "Instance"
            natives = self.target or []
            if self.kind == "prop" and natives and len(natives) != 2:
                raise ApiError(f"{self.where}: prop {self.name} needs a getter and a setter")
            if self.kind in ("get", "prop"):
                nat = natives[0] if natives else None
                if value:
                    out.append(("INTERNAL_get_" + self.name, form, "void", recv + [self.type + "&"], "get",
                                ("out", nat)))
                else:
                    out.append(("get_" + self.name, form, self.type, recv, "get", ("call", nat)))
            if self.kind in ("set", "prop"):
                nat = (natives[1] if self.kind == "prop" else natives[0]) if natives else None
                if value:
                    out.append(("INTERNAL_set_" + self.name, form, "void", recv + [self.type + "&"], "set",
                                ("call", nat)))
                else:
                    out.append(("set_" + self.name, form, "void", recv + [self.type], "set", ("call", nat)))
            return out
        explicit = self.icall.startswith("INTERNAL_CALL_") and not self.static
        form = "Static" if self.static else ("StaticWithReceiver" if explicit else "Instance")
        params = [] if self.static else [self.receiver()]
        for p in self.params:
            params.append(p.type + "&" if self.is_value(p.type) else p.type)
        ret = self.ret
        kind = "call"
        if self.is_value(self.ret):
            params.append(self.ret + "&")
            ret = "void"
            kind = "out"
        if len(self.target) > 1:
            raise ApiError(f"{self.where}: a method has one native target")
        # A static method names a native member only when its first parameter is the receiver.
        if self.static and self.target and not (self.params and "Ref<" in self.params[0].type):
            raise ApiError(f"{self.where}: a static method's native is written in Runtime/Bindings")
        out.append((self.icall, form, ret, params, "method", (kind, self.target[0] if self.target else None)))
        return out

    def native_definition(self, ident, ret, params, stub):
        """The native of a `:=` member: its expression, the result converted to the managed type. Its
        types are the stub's (the list names them as seen from the class's namespace)."""
        names = ([] if self.static else ["self"]) + [p.name for p in getattr(self, "params", [])]
        sig = f"decltype({stub})::Function"
        # A parameter the expression does not use is left unnamed.
        ps = ", ".join(f"BindingParamOf<{sig}, {i}>" + (f" {n}" if re.search(rf"\b{n}\b", self.native_expr) else "")
                       for i, n in enumerate(names[:len(params)]))
        result = f"BindingReturnOf<{sig}>"
        body = f"{self.native_expr};" if ret == "void" else f"return BindingResult<{result}>({self.native_expr});"
        return f"{result} {ident}({ps})\n{{\n    {body}\n}}"

    def declarations(self, stubs=None):
        ind = "    "
        if self.inline and stubs is not None:
            # The forwarding bodies in the class body: a hot member costs no extra call.
            ns = "::" + self.cls.ns_cxx + "::"
            prefix = (self.template + " " if getattr(self, "template", None) else "") + ("static " if self.static else "")
            return [ind + prefix + d.replace(f"{self.cls.cxx_name}::", "", 1)
                    .replace("icall::", ns + "icall::") for d in self.definitions(stubs)]
        decls = []
        st = "static " if self.static else ""
        if self.kind == "field":
            return decls
        if self.kind == "event":
            decls.append(f"{st}void add_{self.name}(qv::Ref<{self.type}> value);")
            decls.append(f"{st}void remove_{self.name}(qv::Ref<{self.type}> value);")
        elif self.kind in ("get", "set", "prop"):
            field = self.target[1] if self.target and self.target[0] == "field" else None
            const = "" if self.static else " const"
            if self.kind in ("get", "prop"):
                if field:
                    decls.append(f"{st}{self.type} get_{self.name}(){const} {{ return {field}; }}")
                else:
                    decls.append(f"{st}{self.type} get_{self.name}();")
            if self.kind in ("set", "prop"):
                if field:
                    decls.append(f"{st}void set_{self.name}({self.type} value) {{ {field} = value; }}")
                else:
                    decls.append(f"{st}void set_{self.name}({self.type} value);")
        else:
            ps = ", ".join(f"{p.type} {p.name}" + (f" = {p.default}" if p.default else "") for p in self.params)
            decls.append(f"{st}{self.ret} {self.name}({ps}){getattr(self, 'const', '')};")
        return [ind + d for d in decls]

    def definitions(self, stubs):
        """Forwarding bodies; `stubs` maps (kind) to the stub identifiers of calls()."""
        q = self.cls.cxx_name
        defs = []
        if self.kind == "field":
            return defs
        this = [] if self.static else ["this"]
        ps = ", ".join(f"{p.type} {p.name}" for p in getattr(self, "params", []))
        if self.kind == "event":
            for op, fn in (("add", "Combine"), ("remove", "Remove")):
                defs.append(f"void {q}::{op}_{self.name}(qv::Ref<{self.type}> value)\n{{\n"
                            f"    ::qv::CasUpdate({self.field(self.name)}, [&](qv::Ref<{self.type}> current)\n"
                            f"                    {{ return ::qv::{fn}<{self.type}>(current, value); }});\n}}")
            return defs
        if self.kind == "raise":
            args = ", ".join(p.name for p in self.params)
            defs.append(f"void {q}::{self.name}({ps})\n{{\n"
                        f"    ::qv::InvokeIfAny({self.field(self.target[0])}{', ' if args else ''}{args});\n}}")
            return defs
        if self.kind == "ctor":
            defs.append(f"{self.ret} {q}::{self.name}({ps})\n{{\n    {self.ret} self = ::qv::New<{q}>();\n"
                        f"    {self.forward};\n    return self;\n}}")
            return defs
        if self.forward is not None:
            ret = "" if self.ret == "void" else "return "
            defs.append(f"{self.ret} {q}::{self.name}({ps}){self.const}\n{{\n    {ret}{self.forward};\n}}")
            return defs
        for (icall, form, ret, params, role, native), stub in zip(self.calls(), stubs):
            if stub is None:  # a call left out (--only-calls): declared, not defined
                continue
            if role == "get":
                if self.is_value(self.type):
                    defs.append(f"{self.type} {q}::get_{self.name}()\n{{\n    {self.type} value{{}};\n"
                                f"    icall::{stub}({', '.join(this + ['value'])});\n    return value;\n}}")
                else:
                    defs.append(f"{self.type} {q}::get_{self.name}()\n{{\n"
                                f"    return icall::{stub}({', '.join(this)});\n}}")
            elif role == "set":
                defs.append(f"void {q}::set_{self.name}({self.type} value)\n{{\n"
                            f"    icall::{stub}({', '.join(this + ['value'])});\n}}")
            else:
                ps = ", ".join(f"{p.type} {p.name}" for p in self.params)
                args = this + [p.name for p in self.params]
                if self.is_value(self.ret):
                    defs.append(f"{self.ret} {q}::{self.name}({ps})\n{{\n    {self.ret} value{{}};\n"
                                f"    icall::{stub}({', '.join(args + ['value'])});\n    return value;\n}}")
                else:
                    ret = "" if self.ret == "void" else "return "
                    defs.append(f"{self.ret} {q}::{self.name}({ps})\n{{\n    {ret}icall::{stub}({', '.join(args)});\n}}")
        return defs


class ApiClass:
    def __init__(self, keyword, full, where):
        self.keyword = keyword
        self.full = full
        parts = full.split(".")
        self.ns = parts[:-1]
        nested = parts[-1].split("/")
        self.nested = len(nested) > 1
        # A nested class ("Outer/Inner") is Outer::Inner in C++; its stubs are Outer_Inner_name.
        self.name = "_".join(nested)
        self.cxx_name = "::".join(nested)
        self.cxx = "::" + "::".join(self.ns + nested)
        self.ns_cxx = "::".join(self.ns)
        self.members = []
        self.where = where
        self.native = None
        self.base = None  # `class NAME : BASE`: the list defines the whole class

    def macro(self):
        return "QV_API_" + self.full.replace(".", "_").replace("/", "_")


UNDERLYING = {"int32_t": "qv::g_Int32Type", "uint32_t": "qv::g_UInt32Type", "int16_t": "qv::g_Int16Type",
              "uint16_t": "qv::g_UInt16Type", "uint8_t": "qv::g_ByteType", "int8_t": "qv::g_SByteType",
              "int64_t": "qv::g_Int64Type", "uint64_t": "qv::g_UInt64Type"}


class ApiEnum:
    """`enum Ns.Name [: TYPE]` and its entries `NAME [= VALUE]` (a value one more than the last when not
    given): the C++ enum and its managed type registration. A nested name "Outer/Inner" is OuterInner
    in C++."""

    def __init__(self, full, underlying, where):
        self.full = full
        self.where = where
        parts = full.split(".")
        self.ns = parts[:-1]
        nested = parts[-1].split("/")
        self.managed_name = parts[-1]
        self.name = "".join(nested)
        self.ns_cxx = "::".join(self.ns)
        self.cxx = "::".join(self.ns + [self.name])
        if underlying not in UNDERLYING:
            raise ApiError(f"{where}: an enum's type is one of {', '.join(sorted(UNDERLYING))}")
        self.underlying = underlying
        self.entries = []

    def add(self, line, where):
        m = re.match(r"^([A-Za-z_]\w*)(?:\s*=\s*(-?(?:0[xX][0-9A-Fa-f]+|\d+)))?$", line)
        if not m:
            raise ApiError(f"{where}: '{line}' is not NAME [= INTEGER]")
        if any(n == m.group(1) for n, _ in self.entries):
            raise ApiError(f"{where}: {self.full} already has {m.group(1)}")
        value = int(m.group(2), 0) if m.group(2) else (self.entries[-1][1] + 1 if self.entries else 0)
        self.entries.append((m.group(1), value))

    def declaration(self):
        body = "\n".join(f"    {n} = {v}," for n, v in self.entries)
        return (f"namespace {self.ns_cxx}\n{{\nenum class {self.name} : {self.underlying}\n{{\n{body}\n}};\n"
                f"}} // namespace {self.ns_cxx}\n"
                f'QV_ENUM({self.cxx}, "{".".join(self.ns)}", "{self.managed_name}")\n')

    def definition(self):
        table = ", ".join(f'{{{v}, "{n}"}}' for n, v in self.entries)
        return (f'QV_DEFINE_ENUM({self.cxx}, "{".".join(self.ns)}", "{self.managed_name}", '
                f"{UNDERLYING[self.underlying]}, {{{table}}})\n")


class ApiFile:
    def __init__(self, root, path):
        self.rel = os.path.relpath(path, root)
        self.managed = []
        self.natives = []
        self.root = root
        self.members_in = None
        self.natives_in = None
        self.values = set()
        self.classes = []
        self.enums = []
        with open(path) as f:
            lines = f.readlines()
        self.lines = lines

    def parse(self, values):
        cls = None
        for n, raw in enumerate(self.lines, 1):
            where = f"{self.rel}:{n}"
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            if not line[0].isspace():
                words = line.split()
                if words[0] == "managed":
                    self.managed.extend(words[1:])
                elif words[0] == "native":
                    self.natives.extend(words[1:])
                elif words[0] == "values":
                    pass
                elif words[0] in ("members-in", "natives-in") and len(words) == 2:
                    setattr(self, words[0].replace("-", "_"), words[1])
                elif words[0] == "enum" and (len(words) == 2 or (len(words) == 4 and words[2] == ":")):
                    cls = ApiEnum(words[1], words[3] if len(words) == 4 else "int32_t", where)
                    self.enums.append(cls)
                elif words[0] in ("class", "struct"):
                    cls = ApiClass(words[0], words[1], where)
                    rest = words[2:]
                    if len(rest) >= 2 and rest[0] == ":" and words[0] == "class" and not cls.nested:
                        cls.base, rest = rest[1], rest[2:]
                    if len(rest) == 2 and rest[0] == "native":
                        cls.native = rest[1]
                    elif rest:
                        raise ApiError(f"{where}: '{line}' is not class NAME [: BASE] [native ENGINECLASS]")
                    self.classes.append(cls)
                else:
                    raise ApiError(f"{where}: unknown directive '{words[0]}'")
                continue
            if cls is None:
                raise ApiError(f"{where}: member outside a class")
            if isinstance(cls, ApiEnum):
                cls.add(line.strip(), where)
                continue
            cls.members.append(Member(cls, line.strip(), where, values))
        if not self.managed:
            raise ApiError(f"{self.rel}: no 'managed' header")
        for e in self.enums:
            if not e.entries:
                raise ApiError(f"{e.where}: enum {e.full} has no entries")

    def collect_values(self, values):
        for raw in self.lines:
            line = raw.split("#", 1)[0]
            if line.startswith("values"):
                values.update(line.split()[1:])

    def stem(self):
        return os.path.splitext(self.rel)[0]

    def side(self):
        return "game" if self.rel.startswith("Game" + os.sep) else "engine"

    def include_in(self, source, suffix):
        """The generated part `suffix` compiles inside `source`, which must include it."""
        line = f'#include "{self.stem()}{suffix}"'
        path = os.path.join(self.root, source)
        if not os.path.exists(path) or line not in open(path).read():
            raise ApiError(f"{self.rel}: {source} must have the line {line}")


def assign_stubs(cls):
    """Stub identifiers per member, checking that no two calls have one text."""
    seen = {}
    names = set()
    result = []
    for m in cls.members:
        ids = []
        for icall, form, ret, params, role, native in m.calls():
            key = (icall, tuple(p.replace(" ", "") for p in (params[1:] if form == "Instance" else params)))
            if key in seen:
                raise ApiError(f"{m.where}: {cls.full}::{icall} with these parameters is already listed at {seen[key]}")
            seen[key] = m.where
            base = f"{cls.name}_{icall}"
            ident, k = base, 2
            while ident in names:
                ident, k = f"{base}_{k}", k + 1
            names.add(ident)
            ids.append(ident)
        result.append(ids)
    return result


def write(path, text, written):
    written.add(os.path.abspath(path))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
    with open(path, "w") as f:
        f.write(text)


def generate(root, out, paths, only=None):
    """`only`: the stub identifiers (Class_call) to generate; the other internal calls are left out
    (their stubs, forwarding bodies, adaptors and table entries; the members stay declared)."""
    files = [ApiFile(root, p) for p in sorted(paths)]
    values = set()
    for f in files:
        f.collect_values(values)
    for f in files:
        f.parse(values)
    if only is not None:
        known = {i for f in files for cls in f.classes for ids in assign_stubs(cls) for i in ids if i is not None}
        unknown = sorted(set(only) - known)
        if unknown:
            raise ApiError(f"--only-calls names calls no list has: {', '.join(unknown)}")
    # The engine classes of the listed classes, by the names a raise parameter gives them.
    engine_classes = {}
    for f in files:
        for cls in f.classes:
            if cls.native:
                engine_classes[cls.cxx_name] = engine_classes[cls.cxx[2:]] = cls.native
    written = set()
    # The engine's tables and shared natives stay in Runtime/Bindings; the game's (lists under Game/)
    # go to Game/Bindings, so the engine never compiles or names a game class.
    tables = {side: [] for side in SIDES}
    sources = {}
    natives = {side: [] for side in SIDES}
    for f in files:
        stem = f.stem()
        side = f.side()
        banner = f"// Generated by tools/gen-managed-api.py from {f.rel}: do not edit.\n"
        hdr = [banner, "#pragma once", '#include "Platform/Qorvex/InternalCalls.h"', ""]
        src = [banner] + [f'#include "{m}"' for m in f.managed] + [""]
        nat = [banner, '#include "Runtime/Bindings/BindingAdaptors.h"'] + [f'#include "{m}"' for m in f.managed]
        nat += [f'#include "{n}"' for n in f.natives] + [""]
        # The list's enums have their own header, which the members' header includes first; a managed
        # header that takes them before its members' part includes it itself.
        if f.enums:
            enums = [banner, "#pragma once", '#include "Platform/Qorvex/Primitives.h"', ""]
            write(os.path.join(out, stem + ".enums.h"), "\n".join(enums + [e.declaration() for e in f.enums]), written)
            hdr.insert(3, f'#include "{stem}.enums.h"')
        src += [e.definition() for e in f.enums]
        for cls in f.classes:
            stubs = assign_stubs(cls)
            if only is not None:
                stubs = [[i if i in only else None for i in ids] for ids in stubs]
            hdr.append(f"namespace {cls.ns_cxx}\n{{")
            if not cls.nested:
                hdr.append(f"{cls.keyword} {cls.name};")
            hdr.append("namespace icall\n{")
            entries = []
            stub_defs = []
            for m, ids in zip(cls.members, stubs):
                for (icall, form, ret, params, role, native), ident in zip(m.calls(), ids):
                    if ident is None:
                        continue
                    sig = f"{ret}({', '.join(params)})"
                    # Declared in the header, defined once with the forwarding methods: a declaration does
                    # not instantiate the stub's class, so a file that includes the header without calling
                    # the stub (the assembly's list, another class's natives) does not compile it.
                    stub_type = f"::qv::InternalCallStub<{cls.cxx}, ::qv::IcallForm::{form}, {sig}>"
                    hdr.append(f"extern {stub_type} {ident};")
                    stub_defs.append(f"constinit {stub_type} {ident}{{\"{icall}\"}};")
                    stub = f"{cls.ns_cxx}::icall::{ident}"
                    kind, member = native
                    # An entry is a constant (no function per entry, no code to fill the table): the stub's
                    # state (which names its signature), and the native converted to the stub's exact function
                    # type (the declared one of a hand-written native; another signature does not convert).
                    if m.native_expr is not None:
                        nat.insert(-1, m.native_definition(ident, ret, params, stub))
                        function = f"static_cast<decltype({stub})::Function*>(&{ident})"
                    elif member is None:
                        nat.insert(-1, f"decltype({stub})::Function {ident};")
                        function = f"static_cast<decltype({stub})::Function*>(&{ident})"
                    else:
                        call = "CallOut" if kind == "out" else "Call"
                        owner = member_owner(m, member)
                        # The receiver is the named class, also when the member is its base class's.
                        function = (f"&BindingCall<decltype({stub})::Function, "
                                    f"&::{owner}, ::{owner.rsplit('::', 1)[0]}>::{call}")
                    entries.append(f"{{{stub}.State(), reinterpret_cast<const void*>({function})}}")
            hdr.append("} // namespace icall")
            hdr.append(f"}} // namespace {cls.ns_cxx}")
            # An inline member whose call is left out is only declared.
            inline = [None if None in ids else ids for ids in stubs]
            public = [d for m, ids in zip(cls.members, inline) if not m.private for d in m.declarations(ids)]
            private = [d for m, ids in zip(cls.members, inline) if m.private for d in m.declarations(ids)]
            body = ["  public:"] + public + (["  private:"] + private + ["  public:"] if private else [])
            statics = [m.static_field() for m in cls.members if m.static_field()]
            # A static raiser whose delegate no line declares gets it: a public System::Action field.
            for m in cls.members:
                if m.kind == "raise" and m.static and m.target[0] not in [n for _, _, n, _ in statics]:
                    action = "System::Action<" + ", ".join(p.type for p in m.params) + ">"
                    statics.append(("public", f"qv::Ref<{action}>", m.target[0], ""))
            if statics:
                hdr.append(f"#define {cls.macro()}_STATICS(F) " +
                           " ".join(f"F({a}, ({t}), {n}, {i})" for a, t, n, i in statics))
                body = [f"    QV_STATICS({cls.cxx_name.split('::')[-1]}, {cls.macro()}_STATICS)"] + body
            raisers = [m.name for m in cls.members if m.kind == "raise"]
            if raisers:
                hdr.append(f"#define {cls.macro()}_METHODS(M) " + " ".join(f"M(private, {n})" for n in raisers))
                body = [f"    QV_METHODS({cls.cxx_name.split('::')[-1]}, {cls.macro()}_METHODS)"] + body
            body += accessor_registration(cls, stubs)
            body = [line for d in body for line in d.split("\n")]
            hdr.append(f"// Declarations of the members of {cls.full}, in its class body (access ends public).")
            hdr.append(f"#define {cls.macro()} \\\n" + " \\\n".join(body) + "\n")
            if cls.base:
                hdr.append(f"namespace {cls.ns_cxx}\n{{\nclass {cls.name} : public {cls.base}\n{{\n"
                           f"    QV_CLASS({cls.name}, {cls.base})\n    {cls.macro()}\n}};\n}} // namespace {cls.ns_cxx}\n")
                src.append(f'QV_DEFINE_TYPE({cls.cxx[2:]}, "{".".join(cls.ns)}", "{cls.name}") {{}}\n')
            if stub_defs:
                src.append(f"namespace {cls.ns_cxx}::icall\n{{\n" + "\n".join(stub_defs) +
                           f"\n}} // namespace {cls.ns_cxx}::icall\n")
            defs = []
            for m, ids in zip(cls.members, stubs):
                if not m.inline:
                    defs.extend(m.definitions(ids))
            if defs:
                src.append(f"namespace {cls.ns_cxx}\n{{")
                src.append("\n".join(defs))
                src.append(f"}} // namespace {cls.ns_cxx}\n")
            table = f"{cls.name}InternalCalls"
            if entries:
                if any(t[0] == table for side_tables in tables.values() for t in side_tables):
                    raise ApiError(f"{cls.where}: a second class named {cls.name} has internal calls")
                tables[side].append((table, cls.name))
                nat.append(f"const qv::InternalCallEntry* {table}(size_t* count)\n{{\n"
                           f"    static const qv::InternalCallSource sources[] = {{\n        " +
                           ",\n        ".join(entries) +
                           ",\n    };\n    constexpr size_t kCount = sizeof(sources) / sizeof(sources[0]);\n"
                           "    static qv::InternalCallEntry entries[kCount];\n"
                           "    return qv::FillInternalCallTable(sources, entries, kCount, count);\n}\n")
        write(os.path.join(out, stem + ".api.h"), "\n".join(hdr) + "\n", written)
        # A list's forwarding methods and natives compile inside the files it names (members-in,
        # natives-in), which parse its headers anyway; the others share one translation unit per folder
        # and one for every native, so a clean build parses the shared headers once, not once per list.
        if f.members_in:
            f.include_in(f.members_in, ".api.inc")
            write(os.path.join(out, stem + ".api.inc"), "\n".join(src) + "\n", written)
        else:
            sources.setdefault(os.path.dirname(f.rel), []).append("\n".join(src))
        raisers = [m for cls in f.classes for m in cls.members if m.kind == "raise" and m.static]
        if raisers:
            write(os.path.join(out, stem + ".raisers.h"), raisers_header(f, banner, raisers, engine_classes), written)
        if f.natives_in:
            f.include_in(f.natives_in, ".natives.inc")
            write(os.path.join(out, stem + ".natives.inc"), "\n".join(nat) + "\n", written)
        else:
            natives[side].append("\n".join(nat))
    for folder, parts in sources.items():
        write(os.path.join(out, folder, "ApiMembers.api.cpp"), "\n".join(parts) + "\n", written)
    natives_banner = "// Generated by tools/gen-managed-api.py: the natives of lists that name no file for them.\n"
    for side, (folder, header, macro) in SIDES.items():
        write(os.path.join(out, folder, "ApiNatives.natives.cpp"), natives_banner + "\n".join(natives[side]) + "\n",
              written)
        decl = ["// Generated by tools/gen-managed-api.py: every internal-call table of these member lists.",
                "#pragma once", '#include "Platform/Qorvex/InternalCalls.h"', ""]
        decl += [f"const qv::InternalCallEntry* {t}(size_t* count);" for t, _ in tables[side]]
        decl += ["", "// X(table function, class name) for every table.", f"#define {macro}(X) \\"]
        decl += [f"    X({t}, \"{c}\") \\" for t, c in tables[side]] + [""]
        write(os.path.join(out, folder, header), "\n".join(decl) + "\n", written)
    # Files of lists that are gone go too.
    for dirpath, _, names in os.walk(out):
        for n in names:
            p = os.path.abspath(os.path.join(dirpath, n))
            if n.endswith((".api.h", ".api.cpp", ".natives.cpp", ".api.inc", ".natives.inc", ".raisers.h", ".enums.h")) and \
                    p not in written:
                os.remove(p)


def raisers_header(f, banner, raisers, engine_classes):
    """The engine's typed callers of a list's static raisers: `NS::ManagedRaise::Class_Name(ARGS, logContext)`
    runs the raiser at the boundary (BindingAdaptors.h: RaiseInScripts); when its first parameter is a listed
    class with an engine class, a second form takes the engine object (none, or no script runtime: nothing
    raised; the log context is its instance ID)."""
    out = [banner, "#pragma once", '#include "Runtime/Bindings/BindingAdaptors.h"']
    out += [f'#include "{m}"' for m in f.managed] + [f'#include "{n}"' for n in f.natives] + [""]
    for cls in f.classes:
        mine = [m for m in raisers if m.cls is cls]
        if not mine:
            continue
        out.append(f"namespace {cls.ns_cxx}::ManagedRaise\n{{")
        for m in mine:
            ident = f"{cls.name}_{m.name}"
            ps = [f"{p.type} {p.name}" for p in m.params]
            args = ", ".join(p.name for p in m.params)
            out.append(f"inline bool {ident}({', '.join(ps + ['int32_t logContextInstanceID = 0'])})\n{{\n"
                       f"    return RaiseInScripts(logContextInstanceID, [&] {{ {cls.cxx}::{m.name}({args}); }});\n}}")
            first = m.params[0] if m.params else None
            held = re.match(r"^qv::Ref<(.*)>$", first.type) if first else None
            native = engine_classes.get(held.group(1).strip()) if held else None
            if native:
                managed = held.group(1).strip()
                rest = m.params[1:]
                nps = [f"::{native}* {first.name}"] + [f"{p.type} {p.name}" for p in rest]
                wrapped = ", ".join(["wrapper"] + [p.name for p in rest])
                out.append(f"inline bool {ident}({', '.join(nps)})\n{{\n"
                           f"    qv::Ref<{managed}> wrapper = RaiseArgumentOf<{managed}>({first.name});\n"
                           f"    return !wrapper.IsNull() && {ident}({wrapped}, {first.name}->GetInstanceID());\n}}")
        out.append(f"}} // namespace {cls.ns_cxx}::ManagedRaise\n")
    return "\n".join(out) + "\n"


def accessor_registration(cls, stubs):
    """The class's property accessors as reflectable methods (get_X, set_X), in list order: the class's
    describe step runs QvRegisterApi (Platform/Qorvex/Reflection.h). A value type's list registers none,
    and neither is an accessor whose call --only-calls leaves out."""
    if cls.keyword != "class":
        return []
    owner = "QvApiOwner"
    regs = []
    for m, ids in zip(cls.members, stubs):
        if m.kind not in ("get", "set", "prop") or None in ids:
            continue
        flags = "::qv::kMethodAttrPrivate" if m.private else "::qv::kMethodAttrPublic"
        field = bool(m.target) and m.target[0] == "field"
        const = " const" if field and not m.static else ""
        if m.kind in ("get", "prop"):
            ptr = f"{m.type} (*)()" if m.static else f"{m.type} ({owner}::*)(){const}"
            regs.append(f"        t.template Method<static_cast<{ptr}>(&{owner}::get_{m.name})>(\"get_{m.name}\", {flags});")
        if m.kind in ("set", "prop"):
            ptr = f"void (*)({m.type})" if m.static else f"void ({owner}::*)({m.type})"
            regs.append(f"        t.template Method<static_cast<{ptr}>(&{owner}::set_{m.name})>(\"set_{m.name}\", {flags});")
    if not regs:
        return []
    return ["  public:", f"    using {owner} = {cls.cxx_name.split('::')[-1]};",
            "    template <class QvBuilder> static void QvRegisterApi(QvBuilder& t)", "    {"] + regs + ["    }"]


def member_owner(m, member):
    if "::" in member:
        return member
    if m.cls.native is None:
        raise ApiError(f"{m.where}: {member} of which engine class? (class NAME native ENGINECLASS)")
    return f"{m.cls.native}::{member}"


def main(argv):
    args = argv[1:]
    if len(args) < 2 or args[0] != "--out":
        print("usage: gen-managed-api.py --out DIR [--root DIR] [--only-calls FILE] LIST.api...", file=sys.stderr)
        return 2
    out = args[1]
    args = args[2:]
    root = os.getcwd()
    if args and args[0] == "--root":
        root = args[1]
        args = args[2:]
    only = None
    if args and args[0] == "--only-calls":
        # One stub identifier (Class_call) a line: a tree restricted to these calls, for comparisons.
        with open(args[1]) as f:
            only = set(f.read().split())
        args = args[2:]
    try:
        generate(root, out, args, only)
    except ApiError as e:
        print(f"gen-managed-api: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
