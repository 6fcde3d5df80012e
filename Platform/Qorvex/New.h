#pragma once
// Managed allocation: qv::New<T>(args...) runs the static constructor first, allocates on the
// collector's heap and constructs with the class set before any constructor body runs.
#include "Platform/Qorvex/Heap.h"

#include <new>
#include <utility>

namespace qv
{
template <class T, class... A> Ref<T> New(A&&... a)
{
    const TypeInfo& t = T::s_Type;
    t.EnsureClassInit();
    void* mem = Heap::Alloc(sizeof(T), (t.flags & kTypeAtomic) == 0);
    ::qv::SetPendingClass(&t);
    T* o = ::new (mem) T(std::forward<A>(a)...);
    if (t.flags & kTypeHasFinalizer)
        Heap::RegisterFinalizer(o);
    return Ref<T>(o);
}

// Construction helpers stored in type descriptors.
template <class T> void ConstructDefault(void* mem)
{
    if constexpr (std::is_default_constructible_v<T>)
        ::new (mem) T();
}
template <class T> void ConstructUninit(void* mem)
{
    ::new (mem) T(Uninit{});
}

// Creates an object of a class known only at run time: zeroed, no constructor body runs
// (static constructor first). May throw what the static constructor raised.
System::Object* NewUninit(const TypeInfo* type);
// Runs the parameterless constructor on an object made by NewUninit (may throw).
void RunConstructor(System::Object* o);

[[noreturn]] void ThrowArgumentNull(const char* paramName);
[[noreturn]] void ThrowArgumentOutOfRange(const char* paramName);
[[noreturn]] void ThrowArgument(const char* message);

// Casts: Cast throws InvalidCastException naming both classes, As gives null, Is tests.
bool IsInstanceOf(const System::Object* o, const TypeInfo* type);
[[noreturn]] void ThrowInvalidCast(const TypeInfo* from, const TypeInfo* to);

template <class T> Ref<T> As(System::Object* o)
{
    if (o == nullptr)
        return nullptr;
    if constexpr (std::is_base_of_v<System::Object, T>)
        return IsInstanceOf(o, TypeOf<T>()) ? static_cast<T*>(o) : nullptr;
    else
        return dynamic_cast<T*>(o);
}
template <class T, class U> Ref<T> As(Ref<U> o)
{
    if constexpr (std::is_base_of_v<System::Object, U>)
        return As<T>(static_cast<System::Object*>(o.get()));
    else
        return As<T>(dynamic_cast<System::Object*>(o.get()));
}
template <class T, class U> bool Is(Ref<U> o)
{
    return !As<T>(o).IsNull();
}
template <class T, class U> Ref<T> Cast(Ref<U> o)
{
    if (o.IsNull())
        return nullptr;
    Ref<T> r = As<T>(o);
    if (r.IsNull())
    {
        const System::Object* obj;
        if constexpr (std::is_base_of_v<System::Object, U>)
            obj = o.get();
        else
            obj = dynamic_cast<const System::Object*>(o.get());
        ThrowInvalidCast(obj->GetClass(), TypeOf<T>());
    }
    return r;
}
} // namespace qv
