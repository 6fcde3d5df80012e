#pragma once
// Root of every managed object, managed references and the class macro.
//
// Header (16 bytes): C++ vtable pointer, then the class descriptor. Managed objects live on the
// collector's heap and are never deleted; their destructors are trivial or never run.
#include "Platform/Qorvex/TypeInfo.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qv
{
struct Uninit
{
};
struct ThreadState;
class EngineObject;
template <class T> class TypeBuilder;
template <class T> class Ref;
template <class T> constexpr bool kIsRefType = false;
template <class T> constexpr bool kIsRefType<Ref<T>> = true;

[[noreturn]] void ThrowNullReference();
int32_t IdentityHash(const void* object);
template <class T> inline bool IsLive(const T* p);
template <class A, class B> inline bool CompareRefs(const A* a, const B* b);

// A managed reference: a plain pointer (8 bytes, trivially copyable, visible to the collector).
// Managed code holds every managed reference as a Ref (fields, locals, parameters, returns):
// dereferencing a null Ref raises NullReferenceException, a null plain pointer would crash.
template <class T> class Ref
{
    T* p_ = nullptr;

  public:
    using Element = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(Ref<U> u) : p_(u.get()) {}
    T* get() const { return p_; }
    T* operator->() const
    {
        if (p_ == nullptr)
            ThrowNullReference();
        return p_;
    }
    T& operator*() const { return *operator->(); }
    bool IsNull() const { return p_ == nullptr; }
    explicit operator bool() const { return IsLive(p_); }
    friend bool operator==(Ref a, std::nullptr_t) { return !IsLive(a.p_); }
    template <class U> friend bool operator==(Ref a, Ref<U> b) { return CompareRefs(a.p_, b.get()); }
};

namespace detail
{
// The class of the object being constructed, set by the allocation right before construction so
// that the class is in place before any constructor body runs. Not a managed reference. Constant
// initialised, so its reads and writes skip the check for a thread-local initialiser.
extern thread_local constinit const TypeInfo* t_PendingClass __attribute__((tls_model("initial-exec")));
[[noreturn]] void NoPendingClass();
inline const TypeInfo* TakePendingClass()
{
    const TypeInfo* t = t_PendingClass;
    if (t == nullptr)
        NoPendingClass(); // constructed outside qv::New (on the stack or with plain new)
    t_PendingClass = nullptr;
    return t;
}
} // namespace detail
} // namespace qv

namespace System
{
class String;

class Object
{
  public:
    using Self = Object;
    using Super = void;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<Object>& t);

    const qv::TypeInfo* GetClass() const { return m_Class; }
    virtual qv::Ref<String> ToString();
    virtual bool Equals(qv::Ref<Object> other) { return other.get() == this; }
    virtual int32_t GetHashCode() { return qv::IdentityHash(this); }
    virtual void Finalize() {}

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

  protected:
    Object() : m_Class(qv::detail::TakePendingClass()) {}
    explicit Object(qv::Uninit) : m_Class(qv::detail::TakePendingClass()) {}
    ~Object() = default;

  private:
    const qv::TypeInfo* m_Class;
};
static_assert(sizeof(Object) == 16);
} // namespace System

// Declares a managed class inside its C++ class body. Field initialisers of the managed class go
// into the default constructor, never into default member initialisers (the Uninit constructor
// must leave fields zero).
#define QV_CLASS(Name, Base)                                                                                           \
  public:                                                                                                              \
    using Self = Name;                                                                                                 \
    using Super = Base;                                                                                                \
    static ::qv::TypeInfo s_Type;                                                                                      \
    static void QvDescribe(::qv::TypeBuilder<Name>& t);                                                                \
    explicit Name(::qv::Uninit u) : Base(u) {}                                                                         \
                                                                                                                       \
  private:

// The fields of a managed class, named once in one list per class:
//   #define PLAYER_FIELDS(F) F(public, int32_t, health, 100) F(private, float, speed, )
//   (one field a line, continued with a backslash; an empty value is the C# default: zero, null)
//   class Player : public System::Object { QV_CLASS(Player, System::Object) QV_FIELDS(Player, PLAYER_FIELDS) ... };
// generates the members in list order, the default constructor that sets the C# initial values
// (then runs `void Constructor()` when the class declares one: the C# constructor body), and the
// reflection registration that QV_DEFINE_TYPE runs before its own body. Access is public,
// protected, private, or one of them with _nonserialized ([NonSerialized]). A type with a comma
// goes in parentheses: F(public, (Dictionary<int32_t, float>), table, ).
#define QV_DEPAREN(X) QV_DEPAREN_ESC_(QV_DEPAREN_ISH_ X)
#define QV_DEPAREN_ISH_(...) QV_DEPAREN_ISH_ __VA_ARGS__
#define QV_DEPAREN_ESC_(...) QV_DEPAREN_ESC2_(__VA_ARGS__)
#define QV_DEPAREN_ESC2_(...) QV_DEPAREN_VAN_##__VA_ARGS__
#define QV_DEPAREN_VAN_QV_DEPAREN_ISH_
#define QV_FIELD_ACCESS_public public
#define QV_FIELD_ACCESS_protected protected
#define QV_FIELD_ACCESS_private private
#define QV_FIELD_ACCESS_public_nonserialized public
#define QV_FIELD_ACCESS_protected_nonserialized protected
#define QV_FIELD_ACCESS_private_nonserialized private
#define QV_FIELD_FLAGS_public ::qv::kFieldAttrPublic
#define QV_FIELD_FLAGS_protected ::qv::kFieldAttrFamily
#define QV_FIELD_FLAGS_private ::qv::kFieldAttrPrivate
#define QV_FIELD_FLAGS_public_nonserialized (::qv::kFieldAttrPublic | ::qv::kFieldAttrNotSerialized)
#define QV_FIELD_FLAGS_protected_nonserialized (::qv::kFieldAttrFamily | ::qv::kFieldAttrNotSerialized)
#define QV_FIELD_FLAGS_private_nonserialized (::qv::kFieldAttrPrivate | ::qv::kFieldAttrNotSerialized)
#define QV_FIELD_MEMBER_(access, type, name, ...) QV_FIELD_ACCESS_##access : QV_DEPAREN(type) name;
// An empty value of a reference field is not assigned: the Ref's own initialiser has nulled it, and
// in a class of thousands of fields (a generated graph) the sanitized assignments cost the largest
// graph batch a tenth of its compile time. Other empty values are assigned (zero).
#define QV_FIELD_INIT_(access, type, name, ...)                                                                        \
    if constexpr (!::qv::kIsRefType<QV_DEPAREN(type)> __VA_OPT__(|| true))                                             \
        name = QV_DEPAREN(type)(__VA_ARGS__);
#define QV_FIELD_REGISTER_(access, type, name, ...) t.Field(#name, &QvFieldsOwner::name, QV_FIELD_FLAGS_##access);
#define QV_FIELDS(Name, LIST)                                                                                          \
    LIST(QV_FIELD_MEMBER_)                                                                                             \
  public:                                                                                                              \
    using QvFieldsOwner = Name;                                                                                        \
    Name()                                                                                                             \
    {                                                                                                                  \
        LIST(QV_FIELD_INIT_)                                                                                           \
        QvRunConstructorBody();                                                                                        \
    }                                                                                                                  \
    template <class QvSelf = Name> void QvRunConstructorBody()                                                         \
    {                                                                                                                  \
        if constexpr (requires { &QvSelf::Constructor; })                                                              \
            if constexpr (std::is_same_v<decltype(&QvSelf::Constructor), void (QvSelf::*)()>)                          \
                static_cast<QvSelf*>(this)->Constructor();                                                             \
    }                                                                                                                  \
    template <class QvBuilder> static void QvRegisterFields(QvBuilder& t)                                              \
    {                                                                                                                  \
        LIST(QV_FIELD_REGISTER_)                                                                                       \
    }                                                                                                                  \
                                                                                                                       \
  private:

// Engine messages and methods named by data, one list per class (M(access, name)), registered by
// QV_DEFINE_TYPE before its own body; overloaded methods are registered there by hand:
//   #define PLAYER_METHODS(M) M(private, Awake) M(public, Jump)      QV_METHODS(Player, PLAYER_METHODS)
#define QV_METHOD_FLAGS_public ::qv::kMethodAttrPublic
#define QV_METHOD_FLAGS_protected ::qv::kMethodAttrFamily
#define QV_METHOD_FLAGS_private ::qv::kMethodAttrPrivate
#define QV_METHOD_REGISTER_(access, name) t.template Method<&QvMethodsOwner::name>(#name, QV_METHOD_FLAGS_##access);
#define QV_METHODS(Name, LIST)                                                                                         \
  public:                                                                                                              \
    using QvMethodsOwner = Name;                                                                                       \
    template <class QvBuilder> static void QvRegisterMethods(QvBuilder& t)                                             \
    {                                                                                                                  \
        LIST(QV_METHOD_REGISTER_)                                                                                      \
    }                                                                                                                  \
                                                                                                                       \
  private:

// Interfaces: data-free abstract C++ bases.
#define QV_INTERFACE(Name)                                                                                             \
  public:                                                                                                              \
    using Self = Name;                                                                                                 \
    static ::qv::TypeInfo s_Type;                                                                                      \
    static void QvDescribe(::qv::TypeBuilder<Name>& t);                                                                \
                                                                                                                       \
  private:

namespace qv
{
// Base of the managed engine Object: the cached native pointer sits right after the header.
class EngineObject : public System::Object
{
    QV_CLASS(EngineObject, System::Object)
  public:
    EngineObject();
    void* m_NativeObjectPtr;
};

template <class T> constexpr bool kIsEngineType = std::is_base_of_v<EngineObject, T>;

template <class T> inline bool IsLive(const T* p)
{
    if constexpr (kIsEngineType<T>)
        return p != nullptr && p->m_NativeObjectPtr != nullptr;
    else
        return p != nullptr;
}

// Equality of two references as the managed == would see it: an engine object whose native side is
// gone equals null; two objects (destroyed or not) are equal only when they are the same object.
template <class A, class B> inline bool CompareRefs(const A* a, const B* b)
{
    if constexpr (kIsEngineType<A> || kIsEngineType<B>)
    {
        if (a == nullptr && b != nullptr)
            return !IsLive(b);
        if (b == nullptr && a != nullptr)
            return !IsLive(a);
    }
    return static_cast<const void*>(a) == static_cast<const void*>(b);
}

// What a managed array, list or other collection may hold: values and Ref<T>, never a plain
// pointer (the collector would not see it as a reference, and null would crash instead of raising).
template <class T>
concept ManagedSlot = !std::is_pointer_v<T> && !std::is_reference_v<T> && std::is_trivially_destructible_v<T>;

static_assert(sizeof(Ref<System::Object>) == 8 && std::is_trivially_copyable_v<Ref<System::Object>>);

template <class T> inline bool ReferenceEquals(Ref<T> a, Ref<T> b)
{
    return a.get() == b.get();
}

// The managed class of a C++ type.
template <class T> struct TypeOfTraits
{
    static const TypeInfo* Get()
    {
        static_assert(std::is_same_v<typename T::Self, T>, "class lacks its QV_CLASS declaration");
        return &T::s_Type;
    }
};
// A plain pointer has no managed class: fields, parameters and elements hold Ref<T>.
template <class T>
concept NotAPlainPointer = !std::is_pointer_v<T>;
template <class T>
requires NotAPlainPointer<T>
inline const TypeInfo* TypeOf()
{
    return TypeOfTraits<std::remove_cv_t<T>>::Get();
}
template <class T> struct TypeOfTraits<Ref<T>>
{
    static const TypeInfo* Get() { return TypeOf<T>(); }
};
} // namespace qv
