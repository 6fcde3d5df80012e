// Conversions between stored and expected basic types for the version-tolerant reader.
#include "Runtime/Serialization/BuiltinConversions.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace
{
ClassIDLookupFunction g_ClassLookup = nullptr;

// "bool" is stored as one byte and widened with zeros like the other unsigned types.
template <typename T> struct StoredAs
{
    using type = T;
};
// A stored byte may hold something other than 0 or 1, which a C++ bool object must not.
template <> struct StoredAs<bool>
{
    using type = uint8_t;
};

template <typename Stored> typename StoredAs<Stored>::type ReadStored(VersionTolerantReader& reader)
{
    typename StoredAs<Stored>::type v;
    reader.ReadCurrent(&v, sizeof v);
    // A single byte has nothing to swap, so the flag is tested for wider types alone.
    if constexpr (sizeof(v) > 1)
        if (reader.GetFlags() & kSwapEndianess)
            SwapEndianBytes(v);
    return v;
}

// Reads one stored value and writes it as the expected type; it never reports failure. Narrowing
// between integers keeps the low bits: a stored int 300 becomes 44 as UInt8 (300 - 256). Signed
// values are sign-extended, so SInt16 -1 becomes all ones as UInt64.
template <typename Stored, typename Expected> bool ConvertValue(void* data, VersionTolerantReader& reader)
{
    const auto v = ReadStored<Stored>(reader);
    constexpr bool byteCopy = sizeof(Stored) == 1 && sizeof(Expected) == 1 &&
                              (std::is_same_v<Expected, uint8_t> || std::is_same_v<Expected, int8_t> ||
                               (std::is_same_v<Stored, bool> && std::is_same_v<Expected, bool>));
    Expected out;
    if constexpr (byteCopy)
        memcpy(&out, &v, 1);
    else if constexpr (std::is_same_v<Expected, bool>)
    {
        // Any non-zero value counts as true; plain narrowing to a byte would turn 256 into false.
        const uint8_t b = v != 0 ? 1 : 0;
        memcpy(&out, &b, 1);
    }
    else
        out = static_cast<Expected>(v);
    // A byte copy asks no alignment of the destination.
    memcpy(data, &out, sizeof out);
    return true;
}

template <typename Stored> bool ConvertClassID(void* data, VersionTolerantReader& reader)
{
    const auto v = ReadStored<Stored>(reader);
    const void* result = nullptr;
    // All bits set means no class and gives null, as does a missing lookup. The cast matters for
    // narrow types: ~ promotes a UInt16 0 to int and yields -1, which must become 65535 again to
    // equal a stored 65535.
    if (v != static_cast<Stored>(~Stored(0)) && g_ClassLookup != nullptr)
        result = g_ClassLookup(static_cast<int32_t>(v));
    memcpy(data, &result, sizeof result);
    return true;
}

template <typename Stored> void RegisterIntegerFamily(const char* stored)
{
    RegisterConverter(stored, "UInt64", ConvertValue<Stored, uint64_t>);
    RegisterConverter(stored, "SInt64", ConvertValue<Stored, int64_t>);
    RegisterConverter(stored, "int", ConvertValue<Stored, int32_t>);
    RegisterConverter(stored, "unsigned int", ConvertValue<Stored, uint32_t>);
    RegisterConverter(stored, "UInt16", ConvertValue<Stored, uint16_t>);
    RegisterConverter(stored, "SInt16", ConvertValue<Stored, int16_t>);
    RegisterConverter(stored, "UInt8", ConvertValue<Stored, uint8_t>);
    RegisterConverter(stored, "SInt8", ConvertValue<Stored, int8_t>);
    RegisterConverter(stored, "bool", ConvertValue<Stored, bool>);
}
} // namespace

// The lookup is consulted at each conversion, not at registration, so it may be set after the
// converters are registered.
void SetClassIDLookup(ClassIDLookupFunction lookup)
{
    NoteSeamInstalled("SetClassIDLookup", lookup != nullptr);
    g_ClassLookup = lookup;
}

void RegisterBuiltinConversions()
{
    RegisterConverter("float", "double", ConvertValue<float, double>);
    RegisterConverter("double", "float", ConvertValue<double, float>);
    // Not every int fits a float exactly: 16777217 becomes 16777216.
    RegisterConverter("int", "float", ConvertValue<int32_t, float>);
    RegisterIntegerFamily<uint64_t>("UInt64");
    RegisterIntegerFamily<int32_t>("int");
    RegisterIntegerFamily<uint32_t>("unsigned int");
    RegisterIntegerFamily<uint16_t>("UInt16");
    RegisterIntegerFamily<int16_t>("SInt16");
    RegisterIntegerFamily<uint8_t>("UInt8");
    RegisterIntegerFamily<int8_t>("SInt8");
    RegisterIntegerFamily<bool>("bool");
    RegisterConverter("SInt16", "Type*", ConvertClassID<int16_t>);
    RegisterConverter("UInt16", "Type*", ConvertClassID<uint16_t>);
    RegisterConverter("int", "Type*", ConvertClassID<int32_t>);
    RegisterConverter("unsigned int", "Type*", ConvertClassID<uint32_t>);
}
