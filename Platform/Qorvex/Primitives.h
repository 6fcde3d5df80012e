/*
 * Connects C++ primitive types and enums to their managed class descriptors at compile time, so
 * that TypeOf<T>() also works for types that cannot carry a Self and s_Type. A primitive gets a
 * TypeOfTraits specialisation that returns the address of a global descriptor, while QV_ENUM gives
 * an enum a specialisation holding its own descriptor, which QV_DEFINE_ENUM defines in one source
 * file. A specialisation must be visible before the first TypeOf on its type, so QV_ENUM belongs
 * next to the enum. The names of an enum's values come separately, through a describe function
 * that passes its table to SetEnumEntries.
 */
#pragma once
// Classes of the primitive value types and enums.
#include "Platform/Qorvex/Object.h"

#include <cstdint>

namespace qv
{
// No C++ type maps to g_IntPtrType, g_UIntPtrType, g_ValueTypeType or g_EnumType below, so code
// that means them has to name the descriptor.
extern TypeInfo g_BooleanType, g_CharType, g_SByteType, g_ByteType, g_Int16Type, g_UInt16Type, g_Int32Type,
    g_UInt32Type, g_Int64Type, g_UInt64Type, g_SingleType, g_DoubleType, g_IntPtrType, g_UIntPtrType, g_VoidType,
    g_ValueTypeType, g_EnumType;

// The general TypeOfTraits reads T::Self and T::s_Type, which a built-in type cannot have, hence a
// full specialisation for each.
#define QV_PRIMITIVE_TRAIT(CppType, Info)                                                                              \
    template <> struct TypeOfTraits<CppType>                                                                           \
    {                                                                                                                  \
        static const TypeInfo* Get() { return &Info; }                                                                 \
    };
// The mapping follows the C++ type alone: int64_t always gives Int64, even where the managed
// declaration says IntPtr.
QV_PRIMITIVE_TRAIT(bool, g_BooleanType)
QV_PRIMITIVE_TRAIT(char16_t, g_CharType)
QV_PRIMITIVE_TRAIT(int8_t, g_SByteType)
QV_PRIMITIVE_TRAIT(uint8_t, g_ByteType)
QV_PRIMITIVE_TRAIT(int16_t, g_Int16Type)
QV_PRIMITIVE_TRAIT(uint16_t, g_UInt16Type)
QV_PRIMITIVE_TRAIT(int32_t, g_Int32Type)
QV_PRIMITIVE_TRAIT(uint32_t, g_UInt32Type)
QV_PRIMITIVE_TRAIT(int64_t, g_Int64Type)
QV_PRIMITIVE_TRAIT(uint64_t, g_UInt64Type)
QV_PRIMITIVE_TRAIT(float, g_SingleType)
QV_PRIMITIVE_TRAIT(double, g_DoubleType)
QV_PRIMITIVE_TRAIT(void, g_VoidType)
#undef QV_PRIMITIVE_TRAIT

extern const ValueOps g_EnumValueOps;

// Declares the managed class of an enum (at namespace scope, outside any namespace):
//   QV_ENUM(Game::Mode, "Game", "Mode", g_Int32Type)   in a header, and
//   QV_DEFINE_ENUM(Game::Mode, "Game", "Mode", qv::g_Int32Type, {{0, "Off"}, {1, "On"}})  in one .cpp.
#define QV_ENUM(Enum, Ns, Name)                                                                                        \
    namespace qv                                                                                                       \
    {                                                                                                                  \
    template <> struct TypeOfTraits<Enum>                                                                              \
    {                                                                                                                  \
        static TypeInfo s_Type;                                                                                        \
        static const TypeInfo* Get() { return &s_Type; }                                                               \
    };                                                                                                                 \
    }

// The describe function's name takes a per-unit counter, not the line: unity builds put several
// files into one unit, and two enums on the same line of two files would clash.
#define QV_DEFINE_ENUM(Enum, Ns, Name, Underlying, ...)                                                                \
    QV_DEFINE_ENUM_AS(QV_CONCAT(qvEnumDescribe_, __COUNTER__), Enum, Ns, Name, Underlying, __VA_ARGS__)
// Takes the generated name as a parameter so that the counter is expanded once and the function
// and the descriptor use the same name. The braced entry list contains commas, so it travels as
// variadic arguments. Underlying must have the size and signedness of the C++ enum: the payload is
// sizeof(Enum) bytes, 1 for an enum over uint8_t (instance size 17), while ReadEnumValue reads as
// many bytes as the underlying class says.
#define QV_DEFINE_ENUM_AS(Describe, Enum, Ns, Name, Underlying, ...)                                                   \
    namespace                                                                                                          \
    {                                                                                                                  \
    void Describe(::qv::TypeInfo& t)                                                                                   \
    {                                                                                                                  \
        static const ::qv::EnumEntry entries[] = __VA_ARGS__;                                                          \
        ::qv::SetEnumEntries(t, entries, sizeof(entries) / sizeof(entries[0]));                                        \
    }                                                                                                                  \
    }                                                                                                                  \
    ::qv::TypeInfo qv::TypeOfTraits<Enum>::s_Type(                                                                     \
        Name, Ns, &::qv::g_EnumType, 16 + sizeof(Enum), ::qv::kTypeValueType | ::qv::kTypeEnum | ::qv::kTypeAtomic,    \
        ::qv::kTypeAttrPublic | ::qv::kTypeAttrSealed, ::qv::kElemValueType, nullptr, &Underlying, &Describe, nullptr, \
        nullptr, nullptr, &::qv::g_EnumValueOps);

// Pasting with ## does not expand its operands, so the extra step lets __COUNTER__ become a number
// first: a counter of 7 gives qvEnumDescribe_7.
#define QV_CONCAT_(a, b) a##b
#define QV_CONCAT(a, b) QV_CONCAT_(a, b)

// QV_DEFINE_ENUM passes a function-local static array, so its entries outlive the describe call; a
// caller by hand should do likewise.
void SetEnumEntries(TypeInfo& t, const EnumEntry* entries, size_t count);
} // namespace qv
