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

namespace detail
{
// The class of the object being constructed, set by the allocation right before construction so
// that the class is in place before any constructor body runs. Not a managed reference.
extern thread_local const TypeInfo* t_PendingClass __attribute__((tls_model("initial-exec")));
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
    virtual String* ToString();
    virtual bool Equals(Object* other) { return other == this; }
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

// Equality of two references as the managed == would see it: engine objects whose native side is
// gone equal null; everything else is identity.
template <class A, class B> inline bool CompareRefs(const A* a, const B* b)
{
    if constexpr (kIsEngineType<A> || kIsEngineType<B>)
    {
        bool aLive = IsLive(a), bLive = IsLive(b);
        if (!aLive && !bLive)
            return true;
        if (!aLive || !bLive)
            return false;
    }
    return static_cast<const void*>(a) == static_cast<const void*>(b);
}

// A managed reference: a plain pointer (8 bytes, trivially copyable, visible to the collector).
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
template <class T> inline const TypeInfo* TypeOf()
{
    return TypeOfTraits<std::remove_cv_t<T>>::Get();
}
template <class T> struct TypeOfTraits<Ref<T>>
{
    static const TypeInfo* Get() { return TypeOf<T>(); }
};
} // namespace qv
