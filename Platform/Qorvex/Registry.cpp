// Class registry, descriptors, type objects, casts and run-time object creation.
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/ArrayToFill.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Statics.h"
#include "Platform/Qorvex/Type.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qv
{
// Keeps the assemblies, the classes registered in them and the calls that turn a descriptor into a
// live object. RegisterType puts a class in its assembly, and the lookups walk those lists.
// Fields, methods and interfaces are filled in later, when a query reaches EnsureDescribed, and
// the flat interface list is built from them at the first interface question. One recursive lock
// guards the assembly and class lists, while finished results (description, interface list, array
// class, type object) are published through atomics that readers test without it. Creation follows
// a fixed order: class initialisation, allocation, SetPendingClass, then the constructor in place.
struct TypeObjectAccess
{
    // GetTypeObject calls this before it publishes the object, so a thread that picks the object
    // up from the descriptor's cache finds the class pointer already set.
    static void Bind(qv::Ref<System::Type> t, const TypeInfo* c) { t->m_Class = c; }
};

namespace
{
// Recursive because describe functions run with the lock held and may come back through
// EnsureDescribed, the lookups or an interface test on the same thread. Being a local static, it
// is built on first use, so a call during static initialisation finds it ready.
std::recursive_mutex& RegistryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Entries below count are valid and stay in creation order; nothing here removes one, so an index
// or pointer once handed out keeps its meaning.
struct AssemblyList
{
    Assembly* items[64];
    uint32_t count = 0;
};
AssemblyList s_Assemblies;

// Name without a trailing ".dll"/".exe".
std::string StripAssemblyName(const char* name)
{
    std::string s(name ? name : "");
    // The test is strictly greater than 4, so a name that is nothing but ".dll" is kept whole,
    // while "mscorlib.dll" (12 characters) becomes "mscorlib". The comparison is case-sensitive:
    // "Game.DLL" keeps its ending.
    if (s.size() > 4)
    {
        std::string tail = s.substr(s.size() - 4);
        if (tail == ".dll" || tail == ".exe")
            s.resize(s.size() - 4);
    }
    return s;
}
} // namespace

// Callers rely on the zero fill: a new Assembly starts with an empty class list, and a copied name
// gets its terminator from the last byte left untouched.
void* AllocMeta(size_t bytes)
{
    void* p = TARVO_MALLOC(kMemScriptingNativeRuntime, bytes);
    std::memset(p, 0, bytes);
    return p;
}

void FreeMeta(void* p)
{
    if (p != nullptr)
        TARVO_FREE(kMemScriptingNativeRuntime, p);
}

// Both sides are compared stripped, but the name is stored as the first caller spelled it: after
// "mscorlib.dll" is created, asking for "mscorlib" returns the same object. Returns null once the
// 64 slots are taken, and RegisterType then leaves the class unregistered.
Assembly* GetOrCreateAssembly(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    std::string key = StripAssemblyName(name);
    for (uint32_t i = 0; i < s_Assemblies.count; ++i)
        if (StripAssemblyName(s_Assemblies.items[i]->name) == key)
            return s_Assemblies.items[i];
    if (s_Assemblies.count == 64)
        return nullptr;
    auto* a = static_cast<Assembly*>(AllocMeta(sizeof(Assembly)));
    size_t n = std::strlen(name);
    char* copy = static_cast<char*>(AllocMeta(n + 1));
    std::memcpy(copy, name, n);
    a->name = copy;
    s_Assemblies.items[s_Assemblies.count++] = a;
    return a;
}

const Assembly* FindAssembly(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    std::string key = StripAssemblyName(name);
    for (uint32_t i = 0; i < s_Assemblies.count; ++i)
        if (StripAssemblyName(s_Assemblies.items[i]->name) == key)
            return s_Assemblies.items[i];
    return nullptr;
}

// The first registration wins: a class that already has an assembly is left where it is, so it
// appears in one list, once. A nested class goes into both the assembly's list and its outer
// class's nested list; the second is the one FindClassByPath walks.
void RegisterType(Assembly* assembly, TypeInfo& type)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    if (type.assembly != nullptr || assembly == nullptr)
        return;
    type.assembly = assembly;
    AppendMeta(assembly->types, &type);
    if (type.declaringType != nullptr)
        AppendMeta(const_cast<TypeInfo*>(type.declaringType)->nested, static_cast<const TypeInfo*>(&type));
}

int64_t ParseEnum(const TypeInfo* enumType, Ref<System::String> text, bool ignoreCase)
{
    if (text.IsNull())
        ThrowArgumentNull("value");
    EnsureDescribed(enumType);
    std::string name = text->ToUtf8();
    // Only spaces and tabs at the two ends are dropped. Text made of nothing else becomes the
    // empty name, which skips the number branch below and ends in the exception.
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    auto same = [&](const char* candidate)
    {
        // Lengths are compared first, so a prefix of an enumerator's name is no match and the loop
        // can index both strings up to n.
        const size_t n = std::strlen(candidate);
        if (n != name.size())
            return false;
        for (size_t i = 0; i < n; ++i)
        {
            char a = name[i], b = candidate[i];
            if (ignoreCase)
            {
                // The cast to unsigned char is required: tolower is undefined for negative values,
                // which the bytes of non-ASCII UTF-8 text are where char is signed.
                a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
                b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
            }
            if (a != b)
                return false;
        }
        return true;
    };
    // Names are tried before numbers, in the order the entries were added. With ignoreCase, two
    // names that differ only in case resolve to the earlier one.
    for (const EnumEntry& e : enumType->enumEntries)
        if (same(e.name))
            return e.value;
    if (!name.empty())
    {
        // A lone sign is not a number: for "-", at is 1 and equals the size, so digits starts
        // false.
        size_t at = name[0] == '-' || name[0] == '+' ? 1 : 0;
        bool digits = at < name.size();
        for (size_t i = at; i < name.size(); ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        // The limit of 18 characters, sign included, keeps the value inside int64_t (18 nines are
        // below 9.2e18), so stoll cannot raise its own out-of-range exception here. The number is
        // returned as it stands, without a check that an enumerator has that value.
        if (digits && name.size() < 19)
            return std::stoll(name);
    }
    const std::string message = "Requested value '" + name + "' was not found.";
    ThrowArgument(message.c_str());
}

void EnsureDescribed(const TypeInfo* type)
{
    // Fast path without the lock. The acquire pairs with the release store at the end, so a thread
    // that sees the flag also sees the finished lists.
    if (type == nullptr || type->registered.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    auto* t = const_cast<TypeInfo*>(type);
    // The flag is tested again because another thread may have finished while this one waited.
    // Since the lock is held during a description, finding describing set means this thread is
    // inside the class's own describe function; it returns with the lists as far as they have got.
    if (t->registered.load(std::memory_order_relaxed) || t->describing)
        return;
    t->describing = true; // a describe body may name its own class
    if (t->describe != nullptr)
        t->describe(*t);
    t->registered.store(true, std::memory_order_release);
}

// The callback runs with the registry lock held. It may use the lookups, since the lock is
// recursive, but it must not register classes: an append can move the list being walked and free
// the old storage.
void ForEachRegisteredClass(void (*fn)(const TypeInfo*, void*), void* user)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    for (uint32_t i = 0; i < s_Assemblies.count; ++i)
        for (const TypeInfo* t : s_Assemblies.items[i]->types)
            fn(t, user);
}

// Global classes are found with an empty namespace string; a null one finds nothing. Nested
// classes are skipped by their declaring type, since they sit in the same list and could share a
// simple name with a top-level class.
const TypeInfo* FindClass(const Assembly* assembly, const char* ns, const char* name)
{
    if (assembly == nullptr || ns == nullptr || name == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    for (const TypeInfo* t : assembly->types)
        if (t->declaringType == nullptr && std::strcmp(t->name, name) == 0 && std::strcmp(t->ns, ns) == 0)
            return t;
    return nullptr;
}

const TypeInfo* FindClassByPath(const Assembly* assembly, const char* ns, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = std::strchr(path, '/');
    if (slash == nullptr)
        return FindClass(assembly, ns, path);
    std::string outer(path, slash);
    const TypeInfo* t = FindClass(assembly, ns, outer.c_str());
    const char* rest = slash + 1;
    // Each turn resolves one part among the nested classes of the one before. For
    // "Outer/Inner/Leaf", FindClass gives Outer, then the loop finds Inner and then Leaf and
    // stops, as no slash is left. A part that is not found makes t null, which ends the walk with
    // a null result.
    while (t != nullptr)
    {
        const char* next = std::strchr(rest, '/');
        std::string part = next ? std::string(rest, next) : std::string(rest);
        const TypeInfo* found = nullptr;
        for (const TypeInfo* n : t->nested)
            if (part == n->name)
                found = n;
        t = found;
        if (next == nullptr)
            break;
        rest = next + 1;
    }
    return t;
}

// Appends in call order and looks for no duplicates. ValidateFields depends on that order matching
// the declaration order in the class.
void AddField(TypeInfo& t, const FieldInfo& f)
{
    AppendMeta(t.fields, f);
}
// Comparing addresses is enough because MethodOf gives each function one descriptor. Overloads
// under one name have descriptors of their own and are kept side by side.
void AddMethod(TypeInfo& t, const MethodInfo* m)
{
    // A method registered by its list and again by hand keeps its first place.
    for (const MethodInfo* known : t.methods)
        if (known == m)
            return;
    AppendMeta(t.methods, m);
}
// The field is given by index, not by pointer, because AddField can move the whole field array
// when it grows. A new attribute array one entry longer is filled before it replaces the old one.
void AddFieldAttribute(TypeInfo& t, uint32_t fieldIndex, const AttributeUse& use)
{
    FieldInfo& f = t.fields.items[fieldIndex];
    auto* items = static_cast<AttributeUse*>(AllocMeta(sizeof(AttributeUse) * (f.attributeCount + 1)));
    for (uint32_t i = 0; i < f.attributeCount; ++i)
        items[i] = f.attributes[i];
    items[f.attributeCount] = use;
    f.attributes = items;
    f.attributeCount++;
}
void AddMethodAttribute(const MethodInfo* method, const AttributeUse& use)
{
    auto* m = const_cast<MethodInfo*>(method);
    auto* items = static_cast<AttributeUse*>(AllocMeta(sizeof(AttributeUse) * (m->attributeCount + 1)));
    for (uint32_t i = 0; i < m->attributeCount; ++i)
        items[i] = m->attributes[i];
    items[m->attributeCount] = use;
    m->attributes = items;
    m->attributeCount++;
}

// Appends to what is there, so it is meant to run once per enum. The order of the entries is the
// order in which ParseEnum tries them.
void SetEnumEntries(TypeInfo& t, const EnumEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        AppendMeta(t.enumEntries, entries[i]);
}

// ---- descriptor queries ------------------------------------------------------------------------
bool FieldInfo::HasAttribute(const TypeInfo* attr) const
{
    for (uint32_t i = 0; i < attributeCount; ++i)
        if (attributes[i].type != nullptr && attributes[i].type->HasParent(attr))
            return true;
    return false;
}

bool MethodInfo::HasAttribute(const TypeInfo* attr) const
{
    for (uint32_t i = 0; i < attributeCount; ++i)
        if (attributes[i].type != nullptr && attributes[i].type->HasParent(attr))
            return true;
    return false;
}

namespace
{
void AppendInterfaceOnce(std::vector<const TypeInfo*>& list, const TypeInfo* type)
{
    for (const TypeInfo* known : list)
        if (known == type)
            return;
    list.push_back(type);
}

// Makes the class's flat interface list (registry lock held). False, leaving it unmade, while the
// class or one it takes interfaces from is still being described or is on the way here (a cycle):
// a list made then could miss interfaces.
bool FlattenInterfaces(const TypeInfo* type)
{
    if (type->interfacesFlat.load(std::memory_order_acquire))
        return true;
    // The interfaces come from the describe function, so that must have run first. If registered
    // is still false afterwards, this thread is in the middle of describing the class; if
    // flattening is set, the recursion has come back to a class it started from.
    EnsureDescribed(type);
    if (!type->registered.load(std::memory_order_acquire) || type->flattening)
        return false;
    type->flattening = true;
    std::vector<const TypeInfo*> list;
    bool complete = true;
    // Merges the finished list of a base or interface into this one. One failure marks the whole
    // result incomplete, but the walk goes on, so the others may still get their own lists made.
    auto take = [&](const TypeInfo* from)
    {
        if (!FlattenInterfaces(from))
            complete = false;
        else
            for (uint32_t i = 0; i < from->allInterfaceCount; ++i)
                AppendInterfaceOnce(list, from->allInterfaces[i]);
    };
    // The base comes first, then the class's own interfaces, each followed by what it inherits. If
    // the base has [I1] and the class adds I2, which itself takes in I1, the result is [I1, I2].
    if (type->parent != nullptr)
        take(type->parent);
    for (const InterfaceImpl& i : type->interfaces)
        if (i.type != nullptr && i.type != type)
        {
            AppendInterfaceOnce(list, i.type);
            take(i.type);
        }
    // Cleared before the early return, so that an attempt given up now can succeed later, once the
    // description has finished.
    type->flattening = false;
    if (!complete)
        return false;
    if (!list.empty())
    {
        auto* items = static_cast<const TypeInfo**>(AllocMeta(sizeof(const TypeInfo*) * list.size()));
        std::memcpy(items, list.data(), sizeof(const TypeInfo*) * list.size());
        type->allInterfaces = items;
    }
    // Array and count are written before the release store below; a reader that sees
    // interfacesFlat set may then read both without the lock.
    type->allInterfaceCount = uint32_t(list.size());
    type->interfacesFlat.store(true, std::memory_order_release);
    return true;
}
} // namespace

bool TypeInfo::ImplementsSlow(const TypeInfo* base) const
{
    {
        // With the flat list made, IsSubclassOf is asked again and can answer from it. If the list
        // could not be made, the lock is released and the slower walk below gives the answer.
        std::lock_guard<std::recursive_mutex> lock(RegistryLock());
        if (FlattenInterfaces(this))
            return IsSubclassOf(base);
    }
    // A class on the way is being described (a describe body asking): the walk over what is known.
    for (const TypeInfo* t = this; t != nullptr; t = t->parent)
    {
        EnsureDescribed(t);
        for (const InterfaceImpl& i : t->interfaces)
            if (i.type == base || (i.type != nullptr && i.type != this && i.type->IsSubclassOf(base)))
                return true;
    }
    return false;
}

// Class attributes are appended by the describe function, so it must have run before the list is
// read. The field and method versions need no such step, as those descriptors are themselves
// products of the description.
bool TypeInfo::HasAttribute(const TypeInfo* attr) const
{
    EnsureDescribed(this);
    for (const AttributeUse& a : attributes)
        if (a.type != nullptr && a.type->HasParent(attr))
            return true;
    return false;
}

int32_t TypeInfo::ArrayElementSize() const
{
    const TypeInfo* t = this;
    // An enum is stored as its underlying type, which its element descriptor names.
    if (t->IsEnum() && t->element != nullptr)
        t = t->element;
    switch (t->elementKind)
    {
    case kElemVoid:
        return 0;
    case kElemBoolean:
    case kElemI1:
    case kElemU1:
        return 1;
    case kElemChar:
    case kElemI2:
    case kElemU2:
        return 2;
    case kElemI4:
    case kElemU4:
    case kElemR4:
        return 4;
    // instanceSize is the boxed size, with a 16-byte object header in front of the value: a
    // 12-byte struct has instanceSize 28 and takes 12 bytes per element.
    case kElemValueType:
        return int32_t(t->instanceSize) - 16;
    case kElemI8:
    case kElemU8:
    case kElemR8:
    case kElemI:
    case kElemU:
    case kElemString:
    case kElemClass:
    case kElemObject:
    case kElemSZArray:
    case kElemGenericInst:
    case kElemArray:
    case kElemPtr:
        return 8;
    default:
        return -1;
    }
}

// Searches from the class towards its root, so a field in a derived class hides one of the same
// name in a base. Static and instance fields are both found; the caller must look at the flags.
const FieldInfo* TypeInfo::FindField(const char* fieldName) const
{
    for (const TypeInfo* t = this; t != nullptr; t = t->parent)
    {
        EnsureDescribed(t);
        for (const FieldInfo& f : t->fields)
            if (std::strcmp(f.name, fieldName) == 0)
                return &f;
    }
    return nullptr;
}

void* StaticFieldAddress(const FieldInfo* field, const TypeInfo* want)
{
    if (field == nullptr)
        ThrowArgumentNull("field");
    if (!field->IsStatic() || field->staticBlock == nullptr)
        ThrowArgument("The field is not static.");
    if (want != nullptr && want != field->type)
    {
        bool anyClass = want == &System::Object::s_Type && field->type != nullptr && !field->type->IsValueType() &&
                        !field->type->IsInterface();
        if (!anyClass)
            ThrowArgument(("Field " + std::string(field->name) + " is of class " + FullNameOf(field->type) + ", not " +
                           FullNameOf(want) + ".")
                              .c_str());
    }
    // Initialisation has to come before the address is handed out, otherwise a caller could read a
    // value the static constructor has not set yet, or write one that it then overwrites.
    field->declaring->EnsureClassInit();
    return static_cast<char*>(field->staticBlock()) + field->offset;
}

// Moves initState through 0 (not run), 1 (running) and 2 (done). A single lock serves all classes,
// so two threads initialising two classes that use each other cannot block one another on it.
void TypeInfo::RunClassInit() const
{
    if (classInit == nullptr)
    {
        const_cast<TypeInfo*>(this)->initState.store(2, std::memory_order_release);
        return;
    }
    // Recursive: a static constructor may touch its own class (C# allows that on one thread).
    static std::recursive_mutex initLock;
    std::lock_guard<std::recursive_mutex> lock(initLock);
    auto& state = const_cast<TypeInfo*>(this)->initState;
    // A non-zero state seen under the lock means either that another thread finished first, or,
    // for state 1, that this thread is already inside the class's static constructor. The second
    // case returns at once and lets the constructor work with its half-initialised class.
    if (state.load(std::memory_order_acquire) != 0)
        return;
    state.store(1, std::memory_order_relaxed);
    try
    {
        classInit();
    }
    catch (...)
    {
        // Back to 0, so that the next use runs the static constructor again; the exception itself
        // goes on to the caller.
        state.store(0, std::memory_order_release);
        throw;
    }
    state.store(2, std::memory_order_release);
}

const MethodInfo* FindMethod(const TypeInfo* type, const char* name, int paramCount)
{
    for (const TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        EnsureDescribed(t);
        for (const MethodInfo* m : t->methods)
            if (std::strcmp(m->name, name) == 0 && (paramCount < 0 || uint32_t(paramCount) == m->paramCount))
                return m;
    }
    return nullptr;
}

namespace
{
// Parameter types are compared by descriptor address. The return type plays no part, and a static
// method matches nothing.
bool SameSignature(const MethodInfo* a, const MethodInfo* b)
{
    if (a->paramCount != b->paramCount || !a->IsInstance() || !b->IsInstance())
        return false;
    for (uint32_t i = 0; i < a->paramCount; ++i)
        if (a->params[i] != b->params[i])
            return false;
    return true;
}
} // namespace

const MethodInfo* FindVirtualMethod(const TypeInfo* type, const MethodInfo* method)
{
    if (type == nullptr || method == nullptr)
        return method;
    const TypeInfo* declaring = method->declaring;
    // Explicit implementations are registered under "Namespace.Interface.Method".
    std::string qualified;
    // For an interface Game.IHint with a method Show this gives "Game.IHint.Show". It stays empty
    // for a class's method, so the second name test below is then skipped.
    if (declaring != nullptr && declaring->IsInterface())
        qualified = FullNameOf(declaring) + "." + method->name;
    // Goes from the object's class towards the root, so the most derived implementation wins.
    // Reaching the declaring class means nothing nearer overrides the method, and the method
    // itself is the answer; it is also the answer when the walk finds no match.
    for (const TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        if (t == declaring)
            return method;
        EnsureDescribed(t);
        for (const MethodInfo* m : t->methods)
        {
            if (!SameSignature(m, method))
                continue;
            if (std::strcmp(m->name, method->name) == 0 || (!qualified.empty() && qualified == m->name))
                return m;
        }
    }
    return method;
}

namespace
{
// Where a class's own members start: its base's data end.
uint32_t DataEndOf(const TypeInfo* type)
{
    // Without a base the members start after the 16-byte object header.
    if (type == nullptr)
        return 16;
    EnsureDescribed(type);
    // The two sizes differ by tail padding, which a derived class may reuse: a base whose last
    // bool sits at offset 24 has dataSize 25 but instanceSize 32, and a bool of the derived class
    // goes at 25. A dataSize of 0 means it was not measured.
    return type->dataSize != 0 ? type->dataSize : type->instanceSize;
}
// Rounds up to a multiple of a: (25 + 7) / 8 * 8 = 32, and 32 stays 32.
uint32_t AlignUp(uint32_t v, uint32_t a)
{
    return a <= 1 ? v : (v + a - 1) / a * a;
}
} // namespace

bool ValidateFields(const TypeInfo* type, std::string* problems)
{
    EnsureDescribed(type);
    bool ok = true;
    auto report = [&](const char* field, const std::string& what)
    {
        ok = false;
        if (problems != nullptr)
            *problems += FullNameOf(type) + "." + field + ": " + what + "\n";
    };
    if (type->flags & (kTypePrimitive | kTypeEnum | kTypeInterface))
        return true;
    bool valueType = type->IsValueType();
    uint32_t start = valueType ? 16 : DataEndOf(type->parent);
    // Each interface a class adds is a C++ base with its own vtable pointer before the members, placed
    // at pointer alignment after the base's data (a base ending in a bool leaves a gap before them).
    uint32_t interfaceBytes = valueType ? 0 : 8 * type->interfaces.size();
    uint32_t end = valueType ? type->instanceSize : (type->dataSize != 0 ? type->dataSize : type->instanceSize);
    uint32_t previousEnd = start;
    const char* previous = "(start)";
    bool first = true;
    for (const FieldInfo& f : type->fields)
    {
        if (f.flags & kFieldAttrStatic)
            continue;
        uint32_t size = f.size;
        // A field registered without its C++ size takes the storage size of its type, or 1 when
        // that is unknown. The gap test below leaves such fields out, as their extent is not
        // exact.
        if (size == 0)
        {
            int32_t elementSize = f.type != nullptr ? f.type->ArrayElementSize() : -1;
            size = elementSize > 0 ? uint32_t(elementSize) : 1;
        }
        uint32_t align = f.align != 0 ? f.align : 1;
        // The struct's arrays are allocated as holding no references, so a field counts as
        // harmless only when its type is both a value type and itself marked pointer-free.
        if (valueType && (type->flags & kTypeAtomic) != 0 && f.type != nullptr &&
            (f.type->flags & (kTypeValueType | kTypeAtomic)) != (kTypeValueType | kTypeAtomic))
            report(f.name, "may hold a managed reference in a struct declared pointer-free");
        // The tests run from the most to the least specific, with one report at most. In the last
        // one, a previous end of 25 and an alignment of 4 allow offset 28 at the latest, so 32
        // means an unregistered member lies between. For a first field after one interface, the
        // same 25 becomes 32 + 8 = 40.
        if (!first && f.offset < previousEnd)
            report(f.name, "listed out of declaration order or overlapping the field before it");
        else if (f.offset < start)
            report(f.name, "inside the base class");
        else if (f.size != 0 && (type->flags & kTypeRuntimeLayout) == 0 &&
                 f.offset >
                     AlignUp(first && interfaceBytes != 0 ? AlignUp(previousEnd, 8) + interfaceBytes : previousEnd,
                             align))
            report(f.name, std::string("a member between ") + previous + " and this field is not registered");
        if (end != 0 && f.offset + size > end && f.offset + size > type->instanceSize)
            report(f.name, "past the end of the instance");
        // Moves on even after a report, so the next field is measured against this one.
        previousEnd = f.offset + size;
        previous = f.name;
        first = false;
    }
    if ((type->flags & (kTypeRuntimeLayout | kTypeInterface)) == 0 && end != 0 && end > previousEnd)
    {
        // Only padding may follow the last registered field (final classes keep their tail
        // padding in their size; a class's alignment is at most 8).
        bool padding = AlignUp(previousEnd + (first ? interfaceBytes : 0), type->dataSize == 0 ? 8 : 1) >= end;
        if (!padding)
            report(previous, "members after this field are not registered");
    }
    return ok;
}

// ---- defined classes -------------------------------------------------------------------------
namespace
{
DefinedTypeLink* s_DefinedTypes = nullptr; // linked during static initialisation, read afterwards
}

// Pushes onto the head of the list. The head is a constant-initialised null pointer, so links from
// different source files can be made in any order. Nothing unlinks, so a link must live as long as
// the program.
DefinedTypeLink::DefinedTypeLink(TypeInfo* t) : type(t), next(s_DefinedTypes)
{
    s_DefinedTypes = this;
}

// Read without the registry's lock: the collector's set-up calls it from its first allocation,
// which may come while another thread holds the lock; the list is only linked during static
// initialisation, on one thread.
void ForEachDefinedTypeRecord(void (*fn)(const void* begin, const void* end, void* user), void* user)
{
    for (const DefinedTypeLink* l = s_DefinedTypes; l != nullptr; l = l->next)
    {
        fn(l->type, l->type + 1, user);
        fn(l, l + 1, user); // the link itself: the descriptor and the next link, both in the program's data
    }
}

void ForEachUnregisteredDefinedType(void (*fn)(const TypeInfo*, void*), void* user)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    for (DefinedTypeLink* l = s_DefinedTypes; l != nullptr; l = l->next)
        if (l->type->assembly == nullptr)
            fn(l->type, user);
}

// Aborts instead of raising a managed exception: an object larger than its descriptor says would
// be written past the end of its allocation.
void DescribedSizeTooSmall(const TypeInfo* type, size_t constructed)
{
    std::fprintf(stderr, "Managed class %s describes %u bytes but its objects take %zu: refused\n",
                 FullNameOf(type).c_str(), unsigned(type->instanceSize), constructed);
    std::abort();
}

std::string FullNameOf(const TypeInfo* type)
{
    if (type == nullptr)
        return std::string();
    // An array's own descriptor name has just the simple element name ("Inner[]"), so the full one
    // is built from the element: "Game.Outer+Inner[]". For nested classes the namespace comes from
    // the outermost class.
    if (type->IsArray())
        return FullNameOf(type->element) + "[]";
    std::string s;
    if (type->declaringType != nullptr)
        s = FullNameOf(type->declaringType) + "+";
    else if (type->ns != nullptr && type->ns[0] != 0)
        s = std::string(type->ns) + ".";
    return s + type->name;
}

// ---- arrays ----------------------------------------------------------------------------------
const TypeInfo* ArrayClassOf(const TypeInfo* element)
{
    const TypeInfo* existing = element->arrayClass.load(std::memory_order_acquire);
    if (existing != nullptr)
        return existing;
    std::lock_guard<std::recursive_mutex> lock(RegistryLock());
    // Checked again under the lock, because there must be one array class per element class: casts
    // compare descriptors by address.
    existing = element->arrayClass.load(std::memory_order_acquire);
    if (existing != nullptr)
        return existing;
    size_t nameLength = std::strlen(element->name);
    // Scanned, never freed: the descriptor keeps its System.Type object alive.
    void* mem = Heap::AllocRoot(sizeof(TypeInfo) + nameLength + 3);
    // The name lives in the same block, right behind the descriptor; the 3 extra bytes are "[]"
    // and the terminator.
    char* name = static_cast<char*>(mem) + sizeof(TypeInfo);
    std::memcpy(name, element->name, nameLength);
    std::memcpy(name + nameLength, "[]", 3);
    // Elements of 8 bytes that are not structs are taken as possible references, so arrays of
    // 64-bit numbers are scanned too. Structs go by their own pointer-free flag.
    bool atomic = element->elementKind != kElemValueType && element->ArrayElementSize() != 8;
    if (element->elementKind == kElemValueType && (element->flags & kTypeAtomic))
        atomic = true;
    auto* t = ::new (mem)
        TypeInfo(name, element->ns, &System::Array::s_Type, 32, kTypeArray | (atomic ? kTypeAtomic : 0u),
                 kTypeAttrPublic | kTypeAttrSealed, kElemSZArray, nullptr, element, nullptr, nullptr, nullptr, nullptr);
    t->assembly = element->assembly;
    // Nothing is left to describe or initialise for an array class. Relaxed stores are enough
    // here, as the release store to arrayClass below publishes the whole descriptor.
    t->registered.store(true, std::memory_order_relaxed);
    t->initState.store(2, std::memory_order_relaxed);
    element->arrayClass.store(t, std::memory_order_release);
    return t;
}

void* AllocArrayMemory(const TypeInfo* arrayClass, int32_t length, size_t elementSize, bool hasRefs, int32_t filled)
{
    (void)arrayClass;
    if (length < 0)
        ThrowOverflow();
    size_t bytes = 32 + size_t(length) * elementSize;
    // Dividing the limit of 2^40 bytes keeps the test itself from wrapping: with 1024-byte
    // elements, lengths above 2^30 are refused.
    if (elementSize != 0 && size_t(length) > (size_t(1) << 40) / elementSize)
        ThrowOverflow();
    // A filled count outside 1 to length counts as none. For 10 elements of 4 bytes, all filled by
    // the caller, kept is 40 and the last argument is 72, the end of the elements behind the
    // 32-byte array header.
    const size_t kept = filled > 0 && filled <= length ? size_t(filled) * elementSize : 0;
    return Heap::Alloc(bytes, hasRefs, 32, 32 + kept);
}

// ---- type objects -----------------------------------------------------------------------------
qv::Ref<System::Type> GetTypeObject(const TypeInfo* type)
{
    if (type == nullptr)
        return nullptr;
    System::Object* existing = type->typeObject.load(std::memory_order_acquire);
    if (existing != nullptr)
        return static_cast<System::Type*>(existing);
    // A type object lives as long as the descriptor that caches it, so it is made uncollectable
    // (the collector keeps and scans it by itself): a descriptor then holds no pointer the collector
    // needs, and the program's descriptors are left out of its roots (ForEachDefinedTypeRecord).
    const TypeInfo& typeClass = System::Type::s_Type;
    CheckDescribedSize<System::Type>(typeClass);
    typeClass.EnsureClassInit();
    void* memory = Heap::AllocRoot(typeClass.instanceSize);
    SetPendingClass(&typeClass);
    auto* t = ::new (memory) System::Type(Uninit{});
    TypeObjectAccess::Bind(t, type);
    System::Object* expected = nullptr;
    // Two threads may both get this far. The one whose exchange fails frees its own object and
    // returns the winner's, so a class has a single type object and reference comparison works.
    if (type->typeObject.compare_exchange_strong(expected, t, std::memory_order_acq_rel))
        return t;
    Heap::FreeRoot(memory);
    return static_cast<System::Type*>(expected);
}

// ---- casts and creation --------------------------------------------------------------------------
bool IsInstanceOf(const System::Object* o, const TypeInfo* type)
{
    // Null is an instance of nothing, so callers that accept null, such as StoreElement and
    // SetStaticField, test for it first.
    if (o == nullptr || type == nullptr)
        return false;
    const TypeInfo* c = o->GetClass();
    if (c == type)
        return true;
    if (c->IsArray() && type->IsArray())
    {
        // Covariance between reference element classes.
        const TypeInfo* a = c->element;
        const TypeInfo* b = type->element;
        // String[] passes as Object[], but Int32[] does not: value elements are stored in place
        // and not as references, so such arrays match by identity alone.
        return !a->IsValueType() && !b->IsValueType() && a->IsSubclassOf(b);
    }
    return c->IsSubclassOf(type);
}

qv::Ref<System::Object> NewUninit(const TypeInfo* type)
{
    // A class without this constructor, such as an abstract class or a struct, gives a null
    // reference and no exception.
    if (type == nullptr || type->constructUninit == nullptr)
        return nullptr;
    if (type->instanceSize < sizeof(System::Object))
        DescribedSizeTooSmall(type, sizeof(System::Object));
    type->EnsureClassInit();
    void* mem = Heap::Alloc(type->instanceSize, (type->flags & kTypeAtomic) == 0);
    ::qv::SetPendingClass(type);
    type->constructUninit(mem); // checks the described size against the constructed class
    auto* o = static_cast<System::Object*>(mem);
    // Registered after construction, so a constructor that throws leaves no finalizer behind for a
    // half-made object.
    if (type->flags & kTypeHasFinalizer)
        Heap::RegisterFinalizer(o);
    return o;
}

// Second half of creation: runs the default constructor in place on an object from NewUninit. The
// pending class is set again because this is another construction on the same memory. A class
// without a default constructor is left as it is.
void RunConstructor(qv::Ref<System::Object> o)
{
    if (o == nullptr)
        ThrowNullReference();
    const TypeInfo* type = o->GetClass();
    if (type->construct == nullptr)
        return;
    ::qv::SetPendingClass(type);
    type->construct(o.get());
}

// ---- statics ------------------------------------------------------------------------------------
namespace
{
struct StaticsEntry
{
    const TypeInfo* type;
    void* block;
    size_t size;
};
MetaList<StaticsEntry> s_Statics;
std::mutex s_StaticsLock;
} // namespace

// Adds an entry on each call without looking for duplicates, so a block is to be registered once,
// and it must stay in place afterwards.
void RegisterStaticsBlock(const TypeInfo* type, void* block, size_t size)
{
    std::lock_guard<std::mutex> lock(s_StaticsLock);
    AppendMeta(s_Statics, StaticsEntry{type, block, size});
}

// The lock is not recursive and is held during the callbacks, so a callback must not cause a
// statics block to be registered.
void ForEachStaticsBlock(void (*fn)(const TypeInfo*, void*, size_t, void*), void* user)
{
    std::lock_guard<std::mutex> lock(s_StaticsLock);
    for (const StaticsEntry& e : s_Statics)
        fn(e.type, e.block, e.size, user);
}
} // namespace qv

QV_DEFINE_ABSTRACT_TYPE(System::Array, "System", "Array")
{
    t.RuntimeLayout();
}

void qv::StoreElement(qv::Ref<System::Array> a, int32_t i, qv::Ref<System::Object> value)
{
    if (a == nullptr)
        ThrowNullReference();
    // The unsigned comparison covers both ends: -1 becomes 4294967295 and fails like an index past
    // the end.
    if (uint32_t(i) >= uint32_t(a->Length()))
        ThrowIndexOutOfRange();
    const TypeInfo* element = a->GetClass()->element;
    if (element == nullptr || element->IsValueType())
        ThrowArrayTypeMismatch();
    // Checked against the array's real element class, not the one the caller sees: a String[]
    // passed as an Object[] still refuses other objects. Null fits any reference array.
    if (value != nullptr && !IsInstanceOf(value.get(), element))
        ThrowArrayTypeMismatch();
    *static_cast<System::Object**>(a->ElementAddress(i, 8)) = value.get();
}

namespace
{
// An array of the class's recorded C++ type (any array type else: they share one layout), its
// first `filled` elements left for the caller.
System::Array* MakeArray(const qv::TypeInfo* arrayClass, int32_t length, size_t elementSize, bool hasRefs,
                         int32_t filled)
{
    void* mem = qv::AllocArrayMemory(arrayClass, length, elementSize, hasRefs, filled);
    ::qv::SetPendingClass(arrayClass);
    // Read atomically, since RecordArrayConstructor may be storing the constructor on another
    // thread. Until one is recorded, the byte array type below stands in.
    const qv::Constructor construct =
        std::atomic_ref<qv::Constructor>(const_cast<qv::TypeInfo*>(arrayClass)->constructUninit)
            .load(std::memory_order_acquire);
    System::Array* a;
    if (construct != nullptr)
    {
        construct(mem);
        a = static_cast<System::Array*>(mem);
    }
    else
        a = ::new (mem) qv::Array<uint8_t>(qv::Uninit{});
    // The length sits at offset 24, just before the elements at 32.
    reinterpret_cast<int32_t*>(reinterpret_cast<char*>(a) + 24)[0] = length;
    return a;
}
} // namespace

qv::Ref<System::Array> System::Array::CreateInstance(const qv::TypeInfo* elementClass, int32_t length)
{
    int32_t size = elementClass->ArrayElementSize();
    // Covers both void (0) and kinds without a known size (-1).
    if (size <= 0)
        qv::ThrowArgument("Array of a class without a value size");
    const qv::TypeInfo* arrayClass = qv::ArrayClassOf(elementClass);
    return MakeArray(arrayClass, length, size_t(size), (arrayClass->flags & qv::kTypeAtomic) == 0, 0);
}

// Passing length as the filled count leaves all elements to the caller, who must write them before
// anything reads them. The block is allocated as holding no references, so this is for
// pointer-free elements.
System::Array* qv::AllocArrayToFill(const TypeInfo* arrayClass, int32_t length, size_t elementSize)
{
    return MakeArray(arrayClass, length, elementSize, false, length);
}

// The first recorded constructor stays; a later or competing call changes nothing.
const qv::TypeInfo* qv::RecordArrayConstructor(const TypeInfo* arrayClass, Constructor construct)
{
    Constructor expected = nullptr;
    std::atomic_ref<Constructor>(const_cast<TypeInfo*>(arrayClass)->constructUninit)
        .compare_exchange_strong(expected, construct, std::memory_order_acq_rel);
    return arrayClass;
}

// ---- System.Object, System.Type, the engine object base ---------------------------------------------
QV_DEFINE_TYPE(System::Object, "System", "Object") {}

qv::Ref<System::String> System::Object::ToString()
{
    return String::FromUtf8(qv::FullNameOf(GetClass()));
}

QV_DEFINE_TYPE_FULL(System::Type, "System", "Type", nullptr, 0u, qv::kTypeAttrPublic | qv::kTypeAttrAbstract)
{
    t.RuntimeLayout();
    t.Method<&System::Type::get_Name>("get_Name");
    t.Method<&System::Type::get_FullName>("get_FullName");
    t.Method<&System::Type::get_Namespace>("get_Namespace");
}

qv::Ref<System::String> System::Type::ToString()
{
    return get_FullName();
}
qv::Ref<System::String> System::Type::get_Name()
{
    return String::FromUtf8(m_Class->IsArray() ? std::string(m_Class->name) : std::string(m_Class->name));
}
qv::Ref<System::String> System::Type::get_FullName()
{
    return String::FromUtf8(qv::FullNameOf(m_Class));
}
qv::Ref<System::String> System::Type::get_Namespace()
{
    return String::FromUtf8(m_Class->ns ? m_Class->ns : "");
}
qv::Ref<System::Type> System::Type::get_BaseType()
{
    // A class without a base gives a null reference, because GetTypeObject passes null through.
    return qv::GetTypeObject(m_Class->parent);
}
bool System::Type::IsSubclassOf(qv::Ref<Type> other)
{
    // Strict: a class is not a subclass of itself.
    return other != nullptr && other->m_Class != m_Class && m_Class->HasParent(other->m_Class);
}
bool System::Type::IsAssignableFrom(qv::Ref<Type> other)
{
    // The question is turned round: Base.IsAssignableFrom(Derived) asks whether Derived is a
    // subclass of Base.
    return other != nullptr && other->m_Class->IsSubclassOf(m_Class);
}
bool System::Type::get_IsValueType() const
{
    return m_Class->IsValueType();
}

QV_DEFINE_ABSTRACT_TYPE(qv::EngineObject, "Qorvex", "EngineObject")
{
    t.RuntimeLayout();
}

// The pointer is taken in the initialiser list, before any derived constructor's body runs, and
// then cleared, so another engine object created on this thread during those bodies does not pick
// up the same native object.
qv::EngineObject::EngineObject() : m_NativeObjectPtr(ThreadState::Get().pendingNative)
{
    // A script instance is bound before its constructor runs: the runtime hands the native pointer
    // over through the thread state.
    ThreadState::Get().pendingNative = nullptr;
}
