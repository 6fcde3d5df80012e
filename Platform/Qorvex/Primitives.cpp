// Classes of the primitive value types, boxes and value-type operations.
#include "Platform/Qorvex/Primitives.h"

#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace qv
{
namespace
{
// Both operands must point to at least sizeof(T) readable bytes of the same primitive type; the
// class check is the caller's job, as Box::Equals does it. Whatever compares equal here must also
// get one hash from PrimHash.
template <class T> bool PrimEquals(const void* a, const void* b)
{
    // Copying into locals means the addresses need neither the alignment of T nor a T object
    // living there.
    T x, y;
    std::memcpy(&x, a, sizeof(T));
    std::memcpy(&y, b, sizeof(T));
    if constexpr (std::is_floating_point_v<T>)
        return x == y || (std::isnan(x) && std::isnan(y)); // NaN equals NaN, +0 equals -0
    else
        return x == y;
}
// Keeps the contract with PrimEquals: zeros and NaNs are settled first, because values that
// compare equal there can differ in their bits. Other floating values hash by bit pattern, so
// float 1.0 gives 0x3f800000.
template <class T> int32_t PrimHash(const void* v)
{
    T x;
    std::memcpy(&x, v, sizeof(T));
    if constexpr (std::is_floating_point_v<T>)
    {
        if (x == 0)
            return 0; // +0 and -0 hash alike
        // NaNs come in many bit patterns but PrimEquals treats them as equal, so they share one
        // fixed hash.
        if (std::isnan(x))
            return 0x7fc00000;
        if constexpr (sizeof(T) == 4)
        {
            int32_t bits;
            std::memcpy(&bits, &x, 4);
            return bits;
        }
        else
        {
            // Folds the high half into the low one, as for 64-bit integers below: int64 1 << 32
            // gives 0 ^ 1 = 1, and int64 -1 gives -1 ^ -1 = 0.
            int64_t bits;
            std::memcpy(&bits, &x, 8);
            return int32_t(bits) ^ int32_t(bits >> 32);
        }
    }
    else if constexpr (sizeof(T) == 8)
        return int32_t(int64_t(x)) ^ int32_t(int64_t(x) >> 32);
    else
        return int32_t(x);
}

// Plain text of a primitive; the class library installs its culture-aware formatting over this.
template <class T> qv::Ref<System::String> PrimToString(const TypeInfo*, const void* v)
{
    T x;
    std::memcpy(&x, v, sizeof(T));
    // Only the numeric branches fill the buffer; bool and char16_t return before it is read.
    // Floats print up to 7 significant digits and doubles up to 15, so 1.0f / 3 gives 0.3333333.
    // Integers are widened first, so an int8_t prints as a number and not as a character.
    char buf[64];
    if constexpr (std::is_same_v<T, bool>)
        return System::String::FromUtf8(x ? "True" : "False");
    else if constexpr (std::is_same_v<T, char16_t>)
        return System::String::FromUtf16(&x, 1);
    else if constexpr (std::is_floating_point_v<T>)
        std::snprintf(buf, sizeof buf, "%.*g", sizeof(T) == 4 ? 7 : 15, double(x));
    else if constexpr (std::is_signed_v<T>)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(x));
    else
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(x));
    return System::String::FromUtf8(buf);
}

// One table per C++ type, constant initialised, so the descriptors below can point at it whatever
// the order of static initialisation.
template <class T> constexpr ValueOps kPrimOps{&PrimEquals<T>, &PrimHash<T>, &PrimToString<T>};

bool BytesEqual(const void*, const void*)
{
    return false; // replaced per call by the class size (see Box::Equals)
}
// The signature carries no class and so no size; Box::GetHashCode hashes the payload itself for
// the classes that use this entry.
int32_t BytesHash(const void*)
{
    return 0;
}
// Ignores the value: a struct without its own text prints as its full class name, the same text
// Box::ToString falls back to.
qv::Ref<System::String> TypeNameToString(const TypeInfo* type, const void*)
{
    return System::String::FromUtf8(FullNameOf(type));
}

// Widens an enum's payload to 64 bits so that it can be compared with EnumEntry values. Signedness
// matters below 8 bytes: the byte 0xFF reads as -1 under SByte but as 255 under Byte. Without an
// underlying class the value is read as a signed 32-bit integer.
int64_t ReadEnumValue(const TypeInfo* type, const void* v)
{
    const TypeInfo* u = type->element;
    int32_t size = u ? u->ArrayElementSize() : 4;
    bool isSigned = u == nullptr || u->elementKind == kElemI1 || u->elementKind == kElemI2 ||
                    u->elementKind == kElemI4 || u->elementKind == kElemI8;
    switch (size)
    {
    case 1:
        return isSigned ? int64_t(*static_cast<const int8_t*>(v)) : int64_t(*static_cast<const uint8_t*>(v));
    case 2:
        return isSigned ? int64_t(*static_cast<const int16_t*>(v)) : int64_t(*static_cast<const uint16_t*>(v));
    case 8:
        return *static_cast<const int64_t*>(v);
    default:
        return isSigned ? int64_t(*static_cast<const int32_t*>(v)) : int64_t(*static_cast<const uint32_t*>(v));
    }
}

// Prints the name of the first entry whose value matches exactly, so of two names for one value
// the earlier in enumEntries wins. With entries 0 Off and 1 On, 1 prints On and 5 prints 5; values
// combined from several entries are not split into names.
qv::Ref<System::String> EnumToString(const TypeInfo* type, const void* v)
{
    // The entries are supplied by the enum's describe function, so the class has to be described
    // before the loop reads them.
    EnsureDescribed(type);
    int64_t value = ReadEnumValue(type, v);
    for (const EnumEntry& e : type->enumEntries)
        if (e.value == value)
            return System::String::FromUtf8(e.name);
    return System::String::FromUtf8(std::to_string(value)); // an unnamed value prints as its number
}
// Box::Equals does not come here: HasOwnValueOps excludes g_EnumValueOps, and enum boxes are
// compared by their bytes.
bool EnumEquals(const void*, const void*)
{
    return false;
}
} // namespace

// The addresses of this table and the next also serve as markers: HasOwnValueOps recognises them
// by pointer. A copy at another address would count as a struct's own operations, and Box::Equals
// would then call the placeholder that returns false.
const ValueOps g_BytewiseValueOps{&BytesEqual, &BytesHash, &TypeNameToString};
const ValueOps g_EnumValueOps{&EnumEquals, &BytesHash, &EnumToString};

// The instance size is the 16-byte header plus the value, so Int32 is 20 and Double 24.
// kTypePrimitive makes Box call the value operations without a null check, so a class with that
// flag must have a table.
#define QV_PRIM(var, cpp, name, kind)                                                                                  \
    TypeInfo var(name, "System", &g_ValueTypeType, 16 + sizeof(cpp), kTypeValueType | kTypePrimitive | kTypeAtomic,    \
                 kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable, kind, nullptr, nullptr, nullptr, nullptr,  \
                 nullptr, nullptr, &kPrimOps<cpp>);

// Header only and without kTypeValueType: a slot typed as ValueType or Enum holds a reference to a
// box, not an inline value.
TypeInfo g_ValueTypeType("ValueType", "System", &System::Object::s_Type, 16, 0, kTypeAttrPublic | kTypeAttrAbstract,
                         kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
TypeInfo g_EnumType("Enum", "System", &g_ValueTypeType, 16, 0, kTypeAttrPublic | kTypeAttrAbstract, kElemClass, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr);
// IntPtr and UIntPtr reuse the 64-bit operations but keep their own descriptors, so a boxed IntPtr
// 1 does not equal a boxed Int64 1.
QV_PRIM(g_BooleanType, bool, "Boolean", kElemBoolean)
QV_PRIM(g_CharType, char16_t, "Char", kElemChar)
QV_PRIM(g_SByteType, int8_t, "SByte", kElemI1)
QV_PRIM(g_ByteType, uint8_t, "Byte", kElemU1)
QV_PRIM(g_Int16Type, int16_t, "Int16", kElemI2)
QV_PRIM(g_UInt16Type, uint16_t, "UInt16", kElemU2)
QV_PRIM(g_Int32Type, int32_t, "Int32", kElemI4)
QV_PRIM(g_UInt32Type, uint32_t, "UInt32", kElemU4)
QV_PRIM(g_Int64Type, int64_t, "Int64", kElemI8)
QV_PRIM(g_UInt64Type, uint64_t, "UInt64", kElemU8)
QV_PRIM(g_SingleType, float, "Single", kElemR4)
QV_PRIM(g_DoubleType, double, "Double", kElemR8)
QV_PRIM(g_IntPtrType, int64_t, "IntPtr", kElemI)
QV_PRIM(g_UIntPtrType, uint64_t, "UIntPtr", kElemU)
TypeInfo g_VoidType("Void", "System", &g_ValueTypeType, 16, kTypeValueType | kTypeAtomic,
                    kTypeAttrPublic | kTypeAttrSealed, kElemVoid, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

// ---- boxes ---------------------------------------------------------------------------------------
qv::Ref<System::Object> BoxValue(const TypeInfo* type, const void* value)
{
    if (type == nullptr)
        return nullptr;
    // For a reference class, value is the address of a reference slot; the reference itself is
    // returned and nothing is allocated.
    if (!type->IsValueType())
        return *static_cast<qv::Ref<System::Object> const*>(value);
    // The payload is what lies beyond the header: 20 - 16 = 4 bytes for Int32, and 0 for Void,
    // which skips the copy below.
    size_t size = type->instanceSize > 16 ? type->instanceSize - 16 : 0;
    void* mem = Heap::Alloc(16 + size, (type->flags & kTypeAtomic) == 0);
    ::qv::SetPendingClass(type);
    // The Object constructor takes the pending class and clears it, so SetPendingClass must come
    // before each construction; without it NoPendingClass is called.
    auto* box = ::new (mem) Box(Uninit{});
    if (size > 0)
        std::memcpy(box->Value(), value, size);
    return box;
}

namespace
{
// A struct with its own Equals and GetHashCode (StructValueOpsOf).
bool HasOwnValueOps(const TypeInfo* t)
{
    // False for a null table too, which sends the caller to the bytewise path.
    return t->valueOps != nullptr && t->valueOps != &g_BytewiseValueOps && t->valueOps != &g_EnumValueOps;
}
} // namespace

qv::Ref<System::String> Box::ToString()
{
    const ValueOps* ops = GetClass()->valueOps;
    if (ops != nullptr && ops->toString != nullptr)
        return ops->toString(GetClass(), Value());
    return System::String::FromUtf8(FullNameOf(GetClass()));
}

// Classes must match exactly, with no numeric conversion: a boxed Int32 1 and a boxed Int64 1 are
// unequal. The match also makes the casts to Box and the shared payload size valid.
bool Box::Equals(qv::Ref<System::Object> other)
{
    if (other == nullptr || other->GetClass() != GetClass())
        return false;
    const TypeInfo* t = GetClass();
    if ((t->flags & kTypePrimitive) || HasOwnValueOps(t))
        return t->valueOps->equals(Value(), static_cast<Box*>(other.get())->Value());
    size_t size = t->instanceSize - 16;
    return std::memcmp(Value(), static_cast<Box*>(other.get())->Value(), size) == 0;
}

// Branches on the same condition as Equals, so equal boxes hash alike; change the two together.
int32_t Box::GetHashCode()
{
    const TypeInfo* t = GetClass();
    if ((t->flags & kTypePrimitive) || HasOwnValueOps(t))
        return t->valueOps->hash(Value());
    // Unsigned arithmetic keeps the overflow of the multiplication well defined, and the final
    // mask clears the sign bit. The loop adds 16 to i rather than subtracting it from the size, so
    // a class with no payload simply runs no rounds.
    uint32_t h = 2166136261u;
    const auto* bytes = static_cast<const uint8_t*>(Value());
    for (size_t i = 0; i + 16 < t->instanceSize; ++i)
        h = (h ^ bytes[i]) * 16777619u;
    return int32_t(h & 0x7fffffff);
}
} // namespace qv
