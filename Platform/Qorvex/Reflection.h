#pragma once
// Registration of classes, fields and methods, and the lookups by name built on it.
//
//   QV_DEFINE_TYPE(Game::Face, "", "Face") {            // in Face.cpp; `t` is a qv::TypeBuilder<Face>
//       t.Field("Items", &Face::Items);
//       t.Method<&Face::Awake>("Awake", qv::kMethodAttrPrivate);
//       t.Interface<IHintProvider>();
//   }
// and once, in the assembly's registration list: qv::RegisterType(assembly, Face::s_Type).
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/New.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/Type.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <tuple>
#include <type_traits>

namespace qv
{
// ---- registry -----------------------------------------------------------------------------
// Assemblies are registration groups named like files ("mscorlib.dll"). Lookups ignore a
// trailing ".dll" or ".exe".
Assembly* GetOrCreateAssembly(const char* name);
const Assembly* FindAssembly(const char* name);
const Assembly* Corlib();
void ForEachRegisteredClass(void (*fn)(const TypeInfo*, void*), void* user);
void RegisterType(Assembly* assembly, TypeInfo& type);
// Exact, case-sensitive; nested classes are not found this way.
const TypeInfo* FindClass(const Assembly* assembly, const char* ns, const char* name);
// Also "Outer/Inner" for nested classes.
const TypeInfo* FindClassByPath(const Assembly* assembly, const char* ns, const char* path);
// Runs the class's describe function once (fields, methods, interfaces).
void EnsureDescribed(const TypeInfo* type);
// Enum.Parse: one enumerator name (optionally ignoring ASCII case) or a decimal number; anything
// else raises ArgumentException naming the text.
int64_t ParseEnum(const TypeInfo* enumType, Ref<System::String> text, bool ignoreCase);
// The implementation a virtual or interface call of `method` on an object of `type` runs.
const MethodInfo* FindVirtualMethod(const TypeInfo* type, const MethodInfo* method);
// A method by name in the class and its bases; paramCount -1 matches any.
const MethodInfo* FindMethod(const TypeInfo* type, const char* name, int paramCount);
// The unique System.Type object of a class, and back.
Ref<System::Type> GetTypeObject(const TypeInfo* type);
// Inline: component searches ask it on every call.
inline const TypeInfo* ClassFromTypeObject(Ref<System::Object> typeObject)
{
    if (typeObject.IsNull() || typeObject->GetClass() != &System::Type::s_Type)
        return nullptr;
    return static_cast<System::Type*>(typeObject.get())->Class();
}
// Checks a class's registered fields: listed in declaration order (offsets strictly increasing),
// inside the instance and past the base class, not overlapping. Appends one line per problem to
// `problems`; true when none.
bool ValidateFields(const TypeInfo* type, std::string* problems);
// Full managed name ("System.Collections.Generic.List`1", "Outer+Inner", "Int32[]").
std::string FullNameOf(const TypeInfo* type);

// Permanent metadata storage.
void* AllocMeta(size_t bytes);
void FreeMeta(void* p);
template <class T> void AppendMeta(MetaList<T>& list, const T& item)
{
    if (list.count == list.capacity)
    {
        uint32_t cap = list.capacity ? list.capacity * 2 : 8;
        T* items = static_cast<T*>(AllocMeta(sizeof(T) * cap));
        for (uint32_t i = 0; i < list.count; ++i)
            items[i] = list.items[i];
        FreeMeta(list.items);
        list.items = items;
        list.capacity = cap;
    }
    list.items[list.count++] = item;
}

// ---- static helpers of the definition macros -----------------------------------------------
// Plain pointers have no managed class on purpose: a field, parameter or element registered as
// `T*` does not compile (managed references are Ref<T>).

template <class T> constexpr const TypeInfo* ParentOf()
{
    if constexpr (std::is_void_v<typename T::Super>)
        return nullptr;
    else
        return &T::Super::s_Type;
}
template <class T> constexpr uint32_t AutoFlags()
{
    uint32_t f = 0;
    if constexpr (requires { T::kHasFinalizer; })
        f |= kTypeHasFinalizer;
    if constexpr (std::is_base_of_v<EngineObject, T>)
        f |= kTypeEngineObject;
    return f;
}
template <class T> constexpr Constructor DefaultConstructorOf()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return &ConstructDefault<T>;
    else
        return nullptr;
}
template <class T> constexpr Constructor UninitConstructorOf()
{
    if constexpr (std::is_constructible_v<T, Uninit> && !std::is_abstract_v<T>)
        return &ConstructUninit<T>;
    else
        return nullptr;
}
template <class T> constexpr ClassInit ClassInitOf()
{
    if constexpr (requires { T::StaticConstructor(); })
        return &T::StaticConstructor;
    else
        return nullptr;
}

template <class T> class TypeBuilder;
template <class T, void (*Fn)(TypeBuilder<T>&)> void DescribeThunk(TypeInfo& t);
template <class T> void* StaticsBlockOf()
{
    return &T::S();
}

// ---- static fields ---------------------------------------------------------------------------
// Address of a static field's value, after the class's initialisation ran (which may raise the
// managed exception of a failing static constructor; the next use tries again). ArgumentNull for
// no field, ArgumentException for an instance field or, with `want` set, a field whose class is
// not `want` (System.Object also matches any field of a class type, for reading).
void* StaticFieldAddress(const FieldInfo* field, const TypeInfo* want = nullptr);
template <class T> T GetStaticField(const FieldInfo* field)
{
    T value;
    std::memcpy(static_cast<void*>(&value), StaticFieldAddress(field, TypeOf<T>()), sizeof(T));
    return value;
}
template <class T> void SetStaticField(const FieldInfo* field, const T& value)
{
    void* at = StaticFieldAddress(field, TypeOf<T>());
    if constexpr (std::is_same_v<T, Ref<System::Object>>)
    {
        // Written through System.Object: the object must be of the field's class.
        if (!value.IsNull() && !IsInstanceOf(value.get(), field->type))
            ThrowInvalidCast(value->GetClass(), field->type);
    }
    std::memcpy(at, static_cast<const void*>(&value), sizeof(T));
}

// ---- methods --------------------------------------------------------------------------------
// One distinct descriptor per member-function pointer: method identity for delegates and lookups.
template <auto M> inline MethodInfo MethodOf{};

template <class F> struct FnTraits;
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...)>
{
    using Class = C;
    using Result = R;
    using Params = std::tuple<A...>;
    static constexpr bool kStatic = false;
};
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)>
{
};
template <class R, class... A> struct FnTraits<R (*)(A...)>
{
    using Class = void;
    using Result = R;
    using Params = std::tuple<A...>;
    static constexpr bool kStatic = true;
};

template <class T> T* FromObject(System::Object* o)
{
    if constexpr (std::is_base_of_v<System::Object, T>)
        return static_cast<T*>(o);
    else
        return dynamic_cast<T*>(o);
}
template <class T> System::Object* ToObject(T* p)
{
    if constexpr (std::is_base_of_v<System::Object, T>)
        return p;
    else
        return p == nullptr ? nullptr : dynamic_cast<System::Object*>(p);
}

// Argument convention: by-value argument -> address of its value; reference -> the object itself;
// out/ref reference -> address of the reference variable.
template <class P> decltype(auto) UnpackArg(void* a)
{
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_lvalue_reference_v<P>)
        return *static_cast<D*>(a);
    else if constexpr (kIsRefType<D>)
        return D(FromObject<typename D::Element>(static_cast<System::Object*>(a)));
    else
        return D(*static_cast<D*>(a));
}

template <class R> System::Object* BoxResult(R&& r)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (kIsRefType<D>)
        return ToObject(r.get());
    else
        return BoxOf<D>(r).get();
}

template <auto M> System::Object* Thunk(const MethodInfo*, void* self, void** args)
{
    using F = FnTraits<decltype(M)>;
    using Params = typename F::Params;
    return [&]<size_t... I>(std::index_sequence<I...>)->System::Object*
    {
        auto call = [&]() -> decltype(auto)
        {
            if constexpr (F::kStatic)
                return M(UnpackArg<std::tuple_element_t<I, Params>>(args[I])...);
            else
            {
                auto* obj = FromObject<typename F::Class>(static_cast<System::Object*>(self));
                if (obj == nullptr)
                    ThrowNullReference();
                return (obj->*M)(UnpackArg<std::tuple_element_t<I, Params>>(args[I])...);
            }
        };
        if constexpr (std::is_void_v<typename F::Result>)
        {
            call();
            return nullptr;
        }
        else
            return BoxResult(call());
    }
    (std::make_index_sequence<std::tuple_size_v<Params>>{});
    (void)args;
}

// The managed form of a C++ fault escaping a managed method.
System::Exception* ExecutionEngineExceptionFrom(const std::exception& fault);

template <auto M> void DirectThunk(void* self, void** exception)
{
    using C = typename FnTraits<decltype(M)>::Class;
    try
    {
        (static_cast<C*>(static_cast<System::Object*>(self))->*M)();
    }
    catch (System::Exception* e)
    {
        *exception = e;
    }
    catch (const std::exception& e)
    {
        *exception = ExecutionEngineExceptionFrom(e);
    }
}

template <class P> const TypeInfo* ParamTypeOf()
{
    return TypeOf<std::remove_cvref_t<P>>();
}

template <auto M> const MethodInfo* DescribeMethod(const TypeInfo* declaring, const char* name, uint32_t flags)
{
    using F = FnTraits<decltype(M)>;
    MethodInfo& m = MethodOf<M>;
    if (m.name == nullptr)
    {
        static const TypeInfo* params[std::tuple_size_v<typename F::Params> + 1];
        [&]<size_t... I>(std::index_sequence<I...>)
        {
            ((params[I] = ParamTypeOf<std::tuple_element_t<I, typename F::Params>>()), ...);
        }
        (std::make_index_sequence<std::tuple_size_v<typename F::Params>>{});
        m.name = name;
        m.declaring = declaring;
        m.flags = flags | (F::kStatic ? kMethodAttrStatic : 0u);
        m.returnType = TypeOf<std::remove_cvref_t<typename F::Result>>();
        m.params = params;
        m.paramCount = uint32_t(std::tuple_size_v<typename F::Params>);
        m.invoker = &Thunk<M>;
        if constexpr (!F::kStatic && std::tuple_size_v<typename F::Params> == 0 && std::is_void_v<typename F::Result> &&
                      requires(System::Object * o) { static_cast<typename F::Class*>(o); })
            m.directCall = &DirectThunk<M>;
    }
    return &m;
}

void AddFieldAttribute(TypeInfo& t, uint32_t fieldIndex, const AttributeUse& use);
void AddMethodAttribute(const MethodInfo* m, const AttributeUse& use);
void AddMethod(TypeInfo& t, const MethodInfo* m);
void AddField(TypeInfo& t, const FieldInfo& f);

template <class T> class TypeBuilder
{
  public:
    explicit TypeBuilder(TypeInfo& t) : m_Type(t) {}
    template <class F, class C> TypeBuilder& Field(const char* name, F C::*member, uint32_t flags = kFieldAttrPublic)
    {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        uint32_t offset = uint32_t(std::bit_cast<ptrdiff_t>(member));
        if constexpr (!std::is_base_of_v<System::Object, T>)
            offset += 16; // value types: offsets as inside a box
        AddField(m_Type, FieldInfo{name, &m_Type, TypeOf<std::remove_cvref_t<F>>(), offset, flags, nullptr, 0,
                                   uint16_t(sizeof(F)), uint16_t(alignof(F))});
        m_LastField = int32_t(m_Type.fields.count) - 1;
        m_LastMethod = nullptr;
        return *this;
    }
    // A static field: a member of the class's statics block (`struct Statics`, reached through
    // `static Statics& S()`, see Statics.h).
    template <class F, class S>
    TypeBuilder& StaticField(const char* name, F S::*member, uint32_t flags = kFieldAttrPublic)
    {
        static_assert(std::is_same_v<decltype(T::S()), S&>, "a static field is a member of the class's Statics block");
        uint32_t offset = uint32_t(std::bit_cast<ptrdiff_t>(member));
        AddField(m_Type, FieldInfo{name, &m_Type, TypeOf<std::remove_cvref_t<F>>(), offset, flags | kFieldAttrStatic,
                                   nullptr, 0, uint16_t(sizeof(F)), uint16_t(alignof(F)), &StaticsBlockOf<T>});
        m_LastField = int32_t(m_Type.fields.count) - 1;
        m_LastMethod = nullptr;
        return *this;
    }
    template <auto M> TypeBuilder& Method(const char* name, uint32_t flags = kMethodAttrPublic)
    {
        m_LastMethod = DescribeMethod<M>(&m_Type, name, flags);
        AddMethod(m_Type, m_LastMethod);
        m_LastField = -1;
        return *this;
    }
    template <class I> TypeBuilder& Interface()
    {
        static_assert(std::is_base_of_v<I, T>, "the class does not implement the interface");
        AppendMeta(m_Type.interfaces, InterfaceImpl{TypeOf<I>()});
        return *this;
    }
    // The class's members are the runtime's own (strings, arrays, delegates): the field validator
    // does not ask for them to be registered.
    TypeBuilder& RuntimeLayout()
    {
        m_Type.flags |= kTypeRuntimeLayout;
        return *this;
    }
    // Attribute on the named field of this class (fields generated by QV_FIELDS).
    TypeBuilder& FieldAttr(const char* field, const TypeInfo* attribute, const char* text = nullptr)
    {
        for (uint32_t i = 0; i < m_Type.fields.count; ++i)
            if (std::strcmp(m_Type.fields.items[i].name, field) == 0)
                AddFieldAttribute(m_Type, i, AttributeUse{attribute, text});
        return *this;
    }
    // Attribute on the last field or method, or on the class when none was added yet.
    TypeBuilder& Attr(const TypeInfo* attribute, const char* text = nullptr)
    {
        AttributeUse use{attribute, text};
        if (m_LastField >= 0)
            AddFieldAttribute(m_Type, uint32_t(m_LastField), use);
        else if (m_LastMethod != nullptr)
            AddMethodAttribute(m_LastMethod, use);
        else
            AppendMeta(m_Type.attributes, use);
        return *this;
    }
    TypeInfo& Type() { return m_Type; }
    void ForgetLastMember()
    {
        m_LastField = -1;
        m_LastMethod = nullptr;
    }

  private:
    TypeInfo& m_Type;
    int32_t m_LastField = -1;
    const MethodInfo* m_LastMethod = nullptr;
};

// Bytes of a class's own data: where a derived class's first member would go (the tail padding
// of a polymorphic class is reused by the Itanium ABI). 0 for final classes: not measurable.
template <class T> uint32_t DataSizeOf()
{
    if constexpr (std::is_final_v<T> || !std::is_class_v<T> || !std::is_polymorphic_v<T>)
        return 0;
    else
    {
        struct Probe : T
        {
            char next;
        };
        return uint32_t(std::bit_cast<ptrdiff_t>(&Probe::next));
    }
}

template <class T> constexpr bool kHasOwnFieldList = false;
template <class T>
requires std::is_same_v<typename T::QvFieldsOwner, T>
constexpr bool kHasOwnFieldList<T> = true;

template <class T> constexpr bool kHasOwnStaticsList = false;
template <class T>
requires std::is_same_v<typename T::QvStaticsOwner, T>
constexpr bool kHasOwnStaticsList<T> = true;

template <class T> constexpr bool kHasOwnApiList = false;
template <class T>
requires std::is_same_v<typename T::QvApiOwner, T>
constexpr bool kHasOwnApiList<T> = true;

template <class T> constexpr bool kHasOwnMethodList = false;
template <class T>
requires std::is_same_v<typename T::QvMethodsOwner, T>
constexpr bool kHasOwnMethodList<T> = true;

template <class T, void (*Fn)(TypeBuilder<T>&)> void DescribeThunk(TypeInfo& t)
{
    TypeBuilder<T> b(t);
    if constexpr (std::is_base_of_v<System::Object, T>)
        t.dataSize = DataSizeOf<T>();
    if constexpr (kHasOwnFieldList<T>)
        T::QvRegisterFields(b);
    if constexpr (kHasOwnStaticsList<T>)
        T::QvRegisterStatics(b);
    if constexpr (kHasOwnMethodList<T>)
        T::QvRegisterMethods(b);
    // The property accessors of the class's member list (tools/gen-managed-api.py).
    if constexpr (kHasOwnApiList<T>)
        T::QvRegisterApi(b);
    // An attribute the body gives before describing a member of its own is the class's.
    b.ForgetLastMember();
    Fn(b);
}

// Links every class defined with the definition macros, so that a test can find one that no
// assembly's registration list names. Links only: nothing managed happens at static init.
struct DefinedTypeLink
{
    explicit DefinedTypeLink(TypeInfo* type);
    TypeInfo* type;
    DefinedTypeLink* next;
};
// Classes defined in the linked program but registered in no assembly.
void ForEachUnregisteredDefinedType(void (*fn)(const TypeInfo*, void*), void* user);
} // namespace qv

#define QV_LINK_DEFINED_TYPE_(Cls, N)                                                                                  \
    namespace                                                                                                          \
    {                                                                                                                  \
    ::qv::DefinedTypeLink qvDefinedType_##N(&Cls::s_Type);                                                             \
    }
#define QV_LINK_DEFINED_TYPE_I(Cls, N) QV_LINK_DEFINED_TYPE_(Cls, N)
#define QV_LINK_DEFINED_TYPE(Cls) QV_LINK_DEFINED_TYPE_I(Cls, __COUNTER__)

// Defines the class descriptor of a managed class and opens its describe body.
#define QV_DEFINE_TYPE_FULL(Cls, Ns, Name, Declaring, Flags, Attrs)                                                    \
    ::qv::TypeInfo Cls::s_Type(Name, Ns, ::qv::ParentOf<Cls>(), sizeof(Cls), (Flags) | ::qv::AutoFlags<Cls>(),         \
                               (Attrs), ::qv::kElemClass, (Declaring), nullptr,                                        \
                               &::qv::DescribeThunk<Cls, &Cls::QvDescribe>, ::qv::DefaultConstructorOf<Cls>(),         \
                               ::qv::UninitConstructorOf<Cls>(), ::qv::ClassInitOf<Cls>());                            \
    QV_LINK_DEFINED_TYPE(Cls)                                                                                          \
    void Cls::QvDescribe([[maybe_unused]] ::qv::TypeBuilder<Cls>& t)

#define QV_DEFINE_TYPE(Cls, Ns, Name) QV_DEFINE_TYPE_FULL(Cls, Ns, Name, nullptr, 0u, ::qv::kTypeAttrPublic)
#define QV_DEFINE_ABSTRACT_TYPE(Cls, Ns, Name)                                                                         \
    QV_DEFINE_TYPE_FULL(Cls, Ns, Name, nullptr, 0u, ::qv::kTypeAttrPublic | ::qv::kTypeAttrAbstract)
#define QV_DEFINE_NESTED_TYPE(Cls, Outer, Name)                                                                        \
    QV_DEFINE_TYPE_FULL(Cls, "", Name, &Outer::s_Type, 0u, ::qv::kTypeAttrNestedPublic)

// Interfaces.
#define QV_DEFINE_INTERFACE(Cls, Ns, Name)                                                                             \
    ::qv::TypeInfo Cls::s_Type(Name, Ns, nullptr, 0, ::qv::kTypeInterface,                                             \
                               ::qv::kTypeAttrPublic | ::qv::kTypeAttrInterface | ::qv::kTypeAttrAbstract,             \
                               ::qv::kElemClass, nullptr, nullptr, &::qv::DescribeThunk<Cls, &Cls::QvDescribe>,        \
                               nullptr, nullptr, nullptr);                                                             \
    QV_LINK_DEFINED_TYPE(Cls)                                                                                          \
    void Cls::QvDescribe([[maybe_unused]] ::qv::TypeBuilder<Cls>& t)

// Value types (plain structs declaring `QV_STRUCT(Name)`): boxed size = 16 + sizeof.
#define QV_STRUCT(Name)                                                                                                \
  public:                                                                                                              \
    using Self = Name;                                                                                                 \
    static ::qv::TypeInfo s_Type;                                                                                      \
    static void QvDescribe(::qv::TypeBuilder<Name>& t);
// A struct of numbers and other pointer-free structs only (see DeclaredPointerFree).
#define QV_POINTER_FREE_STRUCT(Name)                                                                                   \
    QV_STRUCT(Name)                                                                                                    \
    static constexpr bool kQvPointerFree = true;

namespace qv
{
extern const ValueOps g_BytewiseValueOps;

// A struct that defines `bool Equals(const T&) const`, `int32_t GetHashCode() const` and
// `Ref<String> ToString() const` is compared, hashed and printed through them when boxed; any other
// byte by byte.
template <class T>
concept StructWithValueMembers = requires(const T& v)
{
    {
        v.Equals(v)
        } -> std::same_as<bool>;
    {
        v.GetHashCode()
        } -> std::same_as<int32_t>;
    {
        v.ToString()
        } -> std::same_as<Ref<System::String>>;
};
template <class T> const ValueOps* StructValueOpsOf()
{
    if constexpr (StructWithValueMembers<T>)
    {
        static constexpr ValueOps ops{
            [](const void* a, const void* b) { return static_cast<const T*>(a)->Equals(*static_cast<const T*>(b)); },
            [](const void* v) { return static_cast<const T*>(v)->GetHashCode(); },
            [](const TypeInfo*, const void* v) { return static_cast<const T*>(v)->ToString(); }};
        return &ops;
    }
    else
        return &g_BytewiseValueOps;
}
} // namespace qv
#define QV_DEFINE_STRUCT(Cls, Ns, Name, Attrs)                                                                         \
    ::qv::TypeInfo Cls::s_Type(Name, Ns, &::qv::g_ValueTypeType, 16 + sizeof(Cls),                                     \
                               ::qv::kTypeValueType | ::qv::kPointerFreeFlag<Cls>, (Attrs) | ::qv::kTypeAttrSealed,    \
                               ::qv::kElemValueType, nullptr, nullptr, &::qv::DescribeThunk<Cls, &Cls::QvDescribe>,    \
                               nullptr, nullptr, nullptr, ::qv::StructValueOpsOf<Cls>());                              \
    QV_LINK_DEFINED_TYPE(Cls)                                                                                          \
    void Cls::QvDescribe([[maybe_unused]] ::qv::TypeBuilder<Cls>& t)
// A value type declared inside the class Outer (its C++ type may live outside it).
#define QV_DEFINE_NESTED_STRUCT(Cls, Outer, Name)                                                                      \
    ::qv::TypeInfo Cls::s_Type(                                                                                        \
        Name, "", &::qv::g_ValueTypeType, 16 + sizeof(Cls), ::qv::kTypeValueType | ::qv::kPointerFreeFlag<Cls>,        \
        ::qv::kTypeAttrNestedPublic | ::qv::kTypeAttrSealed, ::qv::kElemValueType, &Outer::s_Type, nullptr,            \
        &::qv::DescribeThunk<Cls, &Cls::QvDescribe>, nullptr, nullptr, nullptr, ::qv::StructValueOpsOf<Cls>());        \
    QV_LINK_DEFINED_TYPE(Cls)                                                                                          \
    void Cls::QvDescribe([[maybe_unused]] ::qv::TypeBuilder<Cls>& t)
