#pragma once
// Managed allocation: qv::New<T>(args...) runs the static constructor first, allocates on the
// collector's heap and constructs with the class set before any constructor body runs.
#include "Platform/Qorvex/Heap.h"

#include <new>
#include <utility>

namespace qv
{
// A class whose descriptor claims fewer bytes than its C++ object takes (a descriptor written by
// hand, or a class without its own QV_CLASS) would overrun its allocation: refused at creation.
[[noreturn]] void DescribedSizeTooSmall(const TypeInfo* type, size_t constructed);
template <class T> inline void CheckDescribedSize(const TypeInfo& t)
{
    if (t.instanceSize < sizeof(T)) [[unlikely]]
        DescribedSizeTooSmall(&t, sizeof(T));
}

template <class T, class... A> Ref<T> New(A&&... a)
{
    const TypeInfo& t = T::s_Type;
    CheckDescribedSize<T>(t);
    t.EnsureClassInit();
    void* mem = Heap::AllocObject(sizeof(T), (t.flags & kTypeAtomic) == 0);
    ::qv::SetPendingClass(&t);
    T* o = ::new (mem) T(std::forward<A>(a)...);
    if (t.flags & kTypeHasFinalizer)
        Heap::RegisterFinalizer(o);
    // What a managed base constructor does with the whole object (calls that reach derived members)
    // runs once the C++ object is complete: `void QvAfterNew()`. Only `new` runs it; objects the
    // engine constructs (wrappers, script instances) never do.
    if constexpr (requires(T * p) { p->QvAfterNew(); })
        o->QvAfterNew();
    return Ref<T>(o);
}

// Construction helpers stored in type descriptors.
template <class T> void ConstructDefault(void* mem)
{
    if constexpr (std::is_default_constructible_v<T>)
    {
        CheckDescribedSize<T>(T::s_Type);
        ::new (mem) T();
    }
}
template <class T> void ConstructUninit(void* mem)
{
    CheckDescribedSize<T>(T::s_Type);
    ::new (mem) T(Uninit{});
}

// Creates an object of a class known only at run time: zeroed, no constructor body runs
// (static constructor first). May throw what the static constructor raised.
Ref<System::Object> NewUninit(const TypeInfo* type);
// Runs the parameterless constructor on an object made by NewUninit (may throw).
void RunConstructor(Ref<System::Object> o);

[[noreturn]] void ThrowArgumentNull(const char* paramName);
[[noreturn]] void ThrowArgumentOutOfRange(const char* paramName);
[[noreturn]] void ThrowArgument(const char* message);

// Casts: Cast throws InvalidCastException naming both classes, As gives null, Is tests.
bool IsInstanceOf(const System::Object* o, const TypeInfo* type);
[[noreturn]] void ThrowInvalidCast(const TypeInfo* from, const TypeInfo* to);

template <class T> Ref<T> AsObject(System::Object* o)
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
        return AsObject<T>(static_cast<System::Object*>(o.get()));
    else
        return AsObject<T>(dynamic_cast<System::Object*>(o.get()));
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
