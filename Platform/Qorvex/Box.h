#pragma once
// Boxing: a box is an object of the value type's class with the value at byte 16. Unboxing checks
// the exact class (null raises NullReferenceException, another class InvalidCastException).
#include "Platform/Qorvex/New.h"

#include <cstring>

namespace qv
{
class Box final : public System::Object
{
  public:
    using Self = Box;
    explicit Box(Uninit u) : Object(u) {}
    void* Value() { return reinterpret_cast<char*>(this) + 16; }
    const void* Value() const { return reinterpret_cast<const char*>(this) + 16; }
    qv::Ref<System::String> ToString() override;
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t GetHashCode() override;
};

// Boxes `size` bytes at `value` as an instance of the value-type class `type`.
qv::Ref<System::Object> BoxValue(const TypeInfo* type, const void* value);

template <class V> qv::Ref<System::Object> BoxOf(const V& v)
{
    static_assert(std::is_trivially_copyable_v<V>);
    return BoxValue(TypeOf<V>(), &v);
}

[[noreturn]] void ThrowInvalidCast(const TypeInfo* from, const TypeInfo* to);

// Whether `o` is a boxed V, exactly (a value type's Equals(object) is false for anything else).
template <class V> bool IsBoxed(const qv::Ref<System::Object>& o)
{
    return o != nullptr && o->GetClass() == TypeOf<V>();
}

template <class V> V Unbox(qv::Ref<System::Object> o)
{
    if (o == nullptr)
        ThrowNullReference();
    if (o->GetClass() != TypeOf<V>())
        ThrowInvalidCast(o->GetClass(), TypeOf<V>());
    V v;
    std::memcpy(&v, reinterpret_cast<const char*>(o.get()) + 16, sizeof(V));
    return v;
}
} // namespace qv
