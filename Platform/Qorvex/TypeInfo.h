#pragma once
// Class descriptors of the managed runtime. Descriptors of compiled-in classes live in static
// storage (scanned by the collector, never freed); array classes are made on demand.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace System
{
class Object;
class Exception;
class String;
class Type;
} // namespace System

namespace qv
{
template <class T> class Ref;
struct TypeInfo;
struct MethodInfo;
struct Assembly;

// Runtime kind bits (not ECMA).
enum TypeFlags : uint32_t
{
    kTypeValueType = 1u << 0,
    kTypeEnum = 1u << 1,
    kTypeHasFinalizer = 1u << 2,
    kTypeGenericDef = 1u << 3,
    kTypeInflated = 1u << 4,
    kTypeArray = 1u << 5,
    kTypeInterface = 1u << 6,
    kTypePrimitive = 1u << 7,
    kTypeAtomic = 1u << 8, // instances hold no managed references
    kTypeGenericParam = 1u << 9,
    kTypeEngineObject = 1u << 10, // native pointer at byte 16
    kTypeDelegate = 1u << 11,
    kTypeRuntimeLayout = 1u << 12, // members private to the runtime: not asked to be registered
};

// A struct declared with QV_POINTER_FREE_STRUCT holds no managed reference, nested fields
// included: its arrays and boxes are memory the collector neither clears twice nor scans. The
// field validator refuses a reference field in one.
template <class T>
concept DeclaredPointerFree = requires
{
    requires T::kQvPointerFree;
};
template <class T> constexpr uint32_t kPointerFreeFlag = DeclaredPointerFree<T> ? kTypeAtomic : 0u;

// ECMA-335 type attributes.
enum TypeAttributes : uint32_t
{
    kTypeAttrPublic = 0x1,
    kTypeAttrNestedPublic = 0x2,
    kTypeAttrInterface = 0x20,
    kTypeAttrAbstract = 0x80,
    kTypeAttrSealed = 0x100,
    kTypeAttrSerializable = 0x2000,
};

// ECMA-335 field attributes.
enum FieldAttributes : uint32_t
{
    kFieldAttrPrivate = 0x1,
    kFieldAttrFamily = 0x4,
    kFieldAttrPublic = 0x6,
    kFieldAttrAccessMask = 0x7,
    kFieldAttrStatic = 0x10,
    kFieldAttrInitOnly = 0x20,
    kFieldAttrNotSerialized = 0x80,
};

// ECMA-335 method attributes.
enum MethodAttributes : uint32_t
{
    kMethodAttrPrivate = 0x1,
    kMethodAttrFamily = 0x4,
    kMethodAttrPublic = 0x6,
    kMethodAttrStatic = 0x10,
    kMethodAttrVirtual = 0x40,
    kMethodAttrAbstract = 0x400,
};

// ECMA-335 element types.
enum ElementKind : uint8_t
{
    kElemVoid = 0x01,
    kElemBoolean = 0x02,
    kElemChar = 0x03,
    kElemI1 = 0x04,
    kElemU1 = 0x05,
    kElemI2 = 0x06,
    kElemU2 = 0x07,
    kElemI4 = 0x08,
    kElemU4 = 0x09,
    kElemI8 = 0x0a,
    kElemU8 = 0x0b,
    kElemR4 = 0x0c,
    kElemR8 = 0x0d,
    kElemString = 0x0e,
    kElemPtr = 0x0f,
    kElemByRef = 0x10,
    kElemValueType = 0x11,
    kElemClass = 0x12,
    kElemVar = 0x13,
    kElemArray = 0x14,
    kElemGenericInst = 0x15,
    kElemI = 0x18,
    kElemU = 0x19,
    kElemObject = 0x1c,
    kElemSZArray = 0x1d,
    kElemMVar = 0x1e,
};

struct AttributeUse
{
    const TypeInfo* type;
    const char* text; // the one string argument, where the attribute takes one
};

struct FieldInfo
{
    const char* name;
    const TypeInfo* declaring;
    const TypeInfo* type;
    uint32_t offset; // from the object start, header included
    uint32_t flags;  // FieldAttributes
    const AttributeUse* attributes;
    uint32_t attributeCount;
    uint16_t size = 0;  // bytes of the C++ member (0: unknown)
    uint16_t align = 0; // its alignment
    // Static fields (kFieldAttrStatic): the class's statics block, created on first use; `offset`
    // is then the place inside it. Read and write them through StaticFieldAddress, which runs the
    // class's initialisation first.
    void* (*staticBlock)() = nullptr;
    bool IsStatic() const { return (flags & kFieldAttrStatic) != 0; }
    bool HasAttribute(const TypeInfo* attr) const;
};

using Invoker = System::Object* (*)(const MethodInfo* method, void* self, void** args);
// An instance method without arguments or result, called with no argument list and no boxing: what
// the engine's per-frame messages use. Same boundary as Invoke: a managed exception, or a C++ fault
// as an ExecutionEngineException, comes back through `exception` (left untouched when none). Untyped
// like Invoker, so an engine list can keep it as its own plain function.
using DirectCall = void (*)(void* self, void** exception);

struct MethodInfo
{
    const char* name = nullptr;
    const TypeInfo* declaring = nullptr;
    uint32_t flags = 0; // MethodAttributes
    const TypeInfo* returnType = nullptr;
    const TypeInfo* const* params = nullptr;
    uint32_t paramCount = 0;
    Invoker invoker = nullptr;
    DirectCall directCall = nullptr; // null unless the method has that shape
    const AttributeUse* attributes = nullptr;
    uint32_t attributeCount = 0;
    bool isGeneric = false;
    bool isInflated = false;
    bool IsInstance() const { return (flags & kMethodAttrStatic) == 0; }
    bool HasAttribute(const TypeInfo* attr) const;
};

struct InterfaceImpl
{
    const TypeInfo* type;
};

struct EnumEntry
{
    int64_t value;
    const char* name;
};

// Per-kind operations of value types (equality, hash, text of a boxed value).
struct ValueOps
{
    bool (*equals)(const void* a, const void* b);
    int32_t (*hash)(const void* v);
    Ref<System::String> (*toString)(const TypeInfo* type, const void* v);
};

template <class T> struct MetaList
{
    T* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    uint32_t size() const { return count; }
    const T& operator[](uint32_t i) const { return items[i]; }
};

using TypeDescriber = void (*)(TypeInfo& type);
using Constructor = void (*)(void* memory);
using ClassInit = void (*)();

struct TypeInfo
{
    const char* name;       // simple name; generic definitions carry "`N"; nested classes their own name
    const char* ns;         // "" for the global namespace
    const TypeInfo* parent; // null above System.Object and for interfaces and value types' roots
    uint32_t instanceSize;  // with the 16-byte header; value types: boxed size
    uint32_t flags;         // TypeFlags
    uint32_t typeAttrs;     // ECMA TypeAttributes
    uint8_t elementKind;    // ECMA element type of a value of this class
    const TypeInfo* declaringType;
    const TypeInfo* element;     // arrays: element class; enums: underlying type
    const TypeInfo* genericDef;  // constructed generics: their definition
    TypeDescriber describe;      // fills fields, methods, interfaces on registration
    Constructor construct;       // parameterless constructor on zeroed memory, or null
    Constructor constructUninit; // no constructor body: header only
    ClassInit classInit;         // static constructor, or null
    const ValueOps* valueOps;

    // Filled by registration.
    const Assembly* assembly = nullptr;
    MetaList<FieldInfo> fields;
    MetaList<const MethodInfo*> methods;
    MetaList<InterfaceImpl> interfaces;
    MetaList<AttributeUse> attributes;
    MetaList<const TypeInfo*> nested;
    MetaList<EnumEntry> enumEntries;
    MetaList<const TypeInfo*> genericArgs;
    std::atomic<int32_t> initState{0}; // 0 not run, 1 running, 2 done
    mutable std::atomic<const TypeInfo*> arrayClass{nullptr};
    mutable std::atomic<System::Object*> typeObject{nullptr};
    std::atomic<bool> registered{false}; // described (fields, methods, interfaces filled)
    // A word the embedding engine keeps per class (a cached look-up); the runtime never reads it.
    mutable std::atomic<uint64_t> hostCache{0};
    uint32_t dataSize = 0; // own data end (tail padding excluded), set when described
    bool describing = false;
    // Every interface the class implements, its bases' and the interfaces' own bases included, each
    // once: made on the first interface test once the class and all of those are described, so an
    // interface test is a scan of pointers (no class chain walked, no description checked).
    mutable const TypeInfo* const* allInterfaces = nullptr;
    mutable uint32_t allInterfaceCount = 0;
    mutable std::atomic<bool> interfacesFlat{false};
    mutable bool flattening = false;

    constexpr TypeInfo(const char* name_, const char* ns_, const TypeInfo* parent_, uint32_t size_, uint32_t flags_,
                       uint32_t attrs_, uint8_t kind_, const TypeInfo* declaring_, const TypeInfo* element_,
                       TypeDescriber describe_, Constructor construct_, Constructor uninit_, ClassInit classInit_,
                       const ValueOps* ops_ = nullptr, const TypeInfo* genericDef_ = nullptr)
        : name(name_), ns(ns_), parent(parent_), instanceSize(size_), flags(flags_), typeAttrs(attrs_),
          elementKind(kind_), declaringType(declaring_), element(element_), genericDef(genericDef_),
          describe(describe_), construct(construct_), constructUninit(uninit_), classInit(classInit_), valueOps(ops_)
    {
    }
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    bool IsValueType() const { return (flags & kTypeValueType) != 0; }
    bool IsEnum() const { return (flags & kTypeEnum) != 0; }
    bool IsInterface() const { return (flags & (kTypeInterface | kTypeGenericParam)) != 0; }
    bool IsArray() const { return (flags & kTypeArray) != 0; }
    bool IsAbstract() const { return (typeAttrs & kTypeAttrAbstract) != 0; }
    // Self, bases and implemented interfaces.
    bool IsSubclassOf(const TypeInfo* base) const
    {
        if (base == this)
            return true;
        if (base == nullptr)
            return false;
        if (!base->IsInterface())
            return HasParent(base);
        if (!interfacesFlat.load(std::memory_order_acquire)) [[unlikely]]
            return ImplementsSlow(base);
        for (uint32_t i = 0; i < allInterfaceCount; ++i)
            if (allInterfaces[i] == base)
                return true;
        return false;
    }
    // Self and bases only.
    bool HasParent(const TypeInfo* base) const
    {
        for (const TypeInfo* t = this; t != nullptr; t = t->parent)
            if (t == base)
                return true;
        return false;
    }
    bool HasAttribute(const TypeInfo* attr) const;
    // Runs the static constructor once; may throw the managed exception it raised (and then
    // runs again on the next use).
    void EnsureClassInit() const
    {
        if (initState.load(std::memory_order_acquire) != 2)
            RunClassInit();
    }
    void RunClassInit() const;
    // Size a value of this class takes in an array or a field.
    int32_t ArrayElementSize() const;
    const FieldInfo* FindField(const char* name) const; // this class and its bases

  private:
    // The interface test before the flat list exists: makes it, or walks the descriptions while a
    // class on the way is still being described.
    bool ImplementsSlow(const TypeInfo* base) const;
};

// The description of an interface of a constructed generic class (IEnumerable<T> and the like).
constexpr TypeInfo GenericInterfaceType(const char* name, const char* ns, const TypeInfo* definition = nullptr)
{
    return TypeInfo(name, ns, nullptr, 0, kTypeInterface | kTypeInflated,
                    kTypeAttrPublic | kTypeAttrInterface | kTypeAttrAbstract, kElemClass, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, definition);
}

// Element class of an array class and the one-dimensional array class of an element class.
const TypeInfo* ArrayClassOf(const TypeInfo* element);

struct Assembly
{
    const char* name; // "TarvoEngine.dll"
    MetaList<TypeInfo*> types;
};
} // namespace qv
