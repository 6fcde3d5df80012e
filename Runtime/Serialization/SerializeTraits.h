#pragma once
// How each kind of value is described and transferred: basic scalars, strings, arrays, maps,
// pairs, persistent references, and nested classes (through their own Transfer member).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Value types of other libraries (vectors, colours, boxes) describe themselves by specialising
// this with `kEnabled = true`, `GetTypeString()` and `template<class TF> Transfer(T&, TF&)`.
template <typename T> struct ExternalTransfer
{
    static constexpr bool kEnabled = false;
};

// A nested class type: `static const char* GetTypeString()` and `template<class TF> void Transfer(TF&)`.
template <typename T>
concept SerializableClass = requires(T& t)
{
    {
        T::GetTypeString()
        } -> std::convertible_to<const char*>;
};

// A persistent reference: an instance ID in memory, a (file ID, path ID) pair when stored.
template <typename T>
concept SerializablePPtr = requires(T& t, const T& c, int32_t id)
{
    {
        c.GetInstanceID()
        } -> std::convertible_to<int32_t>;
    t.SetInstanceID(id);
    {
        T::GetTypeString()
        } -> std::convertible_to<const char*>;
    typename T::IsPPtrTag;
};

template <typename T>
concept SerializableString = requires(T& s, const T& c, size_t n)
{
    {
        c.c_str()
        } -> std::convertible_to<const char*>;
    {
        c.size()
        } -> std::convertible_to<size_t>;
    s.resize(n);
    s.data();
}
&&std::is_same_v<typename T::value_type, char>;

template <typename T>
concept SerializableMap = requires(T& m)
{
    typename T::key_type;
    typename T::mapped_type;
    m.clear();
    m.insert(std::declval<typename T::value_type>());
};

template <typename T>
concept SerializableArray = requires(T& a, const T& c, size_t n)
{
    typename T::value_type;
    {
        c.size()
        } -> std::convertible_to<size_t>;
    a.resize(n);
    a.data();
    a.begin();
}
&&!SerializableString<T> && !SerializableMap<T>;

template <typename T>
concept SerializableBasic = std::is_arithmetic_v<T>;

template <typename T> struct BasicTypeName;
#define TARVO_BASIC_TYPE_NAME(T, name)                                                                                 \
    template <> struct BasicTypeName<T>                                                                                \
    {                                                                                                                  \
        static const char* Get() { return name; }                                                                      \
    };
TARVO_BASIC_TYPE_NAME(bool, "bool")
TARVO_BASIC_TYPE_NAME(char, "char")
TARVO_BASIC_TYPE_NAME(int8_t, "SInt8")
TARVO_BASIC_TYPE_NAME(uint8_t, "UInt8")
TARVO_BASIC_TYPE_NAME(int16_t, "SInt16")
TARVO_BASIC_TYPE_NAME(uint16_t, "UInt16")
TARVO_BASIC_TYPE_NAME(int32_t, "int")
TARVO_BASIC_TYPE_NAME(uint32_t, "unsigned int")
TARVO_BASIC_TYPE_NAME(int64_t, "SInt64")
TARVO_BASIC_TYPE_NAME(uint64_t, "UInt64")
TARVO_BASIC_TYPE_NAME(float, "float")
TARVO_BASIC_TYPE_NAME(double, "double")
#undef TARVO_BASIC_TYPE_NAME

enum class SerializeCategory
{
    Basic,
    String,
    Array,
    Map,
    Pair,
    PPtr,
    External,
    Class,
};

template <typename T> struct IsStdPair : std::false_type
{
};
template <typename A, typename B> struct IsStdPair<std::pair<A, B>> : std::true_type
{
};

template <typename T> constexpr SerializeCategory GetSerializeCategory()
{
    if constexpr (SerializableBasic<T>)
        return SerializeCategory::Basic;
    else if constexpr (ExternalTransfer<T>::kEnabled)
        return SerializeCategory::External;
    else if constexpr (SerializablePPtr<T>)
        return SerializeCategory::PPtr;
    else if constexpr (SerializableString<T>)
        return SerializeCategory::String;
    else if constexpr (SerializableMap<T>)
        return SerializeCategory::Map;
    else if constexpr (IsStdPair<T>::value)
        return SerializeCategory::Pair;
    else if constexpr (SerializableArray<T>)
        return SerializeCategory::Array;
    else
    {
        static_assert(SerializableClass<T>, "type cannot be transferred: give it GetTypeString() and Transfer()");
        return SerializeCategory::Class;
    }
}

template <typename T> const char* GetSerializeTypeString()
{
    constexpr SerializeCategory c = GetSerializeCategory<T>();
    if constexpr (c == SerializeCategory::Basic)
        return BasicTypeName<T>::Get();
    else if constexpr (c == SerializeCategory::String)
        return "string";
    else if constexpr (c == SerializeCategory::Map)
        return "map";
    else if constexpr (c == SerializeCategory::Pair)
        return "pair";
    else if constexpr (c == SerializeCategory::Array)
        return "vector";
    else if constexpr (c == SerializeCategory::External)
        return ExternalTransfer<T>::GetTypeString();
    else
        return T::GetTypeString();
}

// Transfers the contents of a non-basic value (the node itself is opened by the kind).
template <typename T, typename TransferFunction> void TransferValueContents(T& data, TransferFunction& transfer)
{
    constexpr SerializeCategory c = GetSerializeCategory<T>();
    if constexpr (c == SerializeCategory::String)
    {
        transfer.TransferSTLStyleArray(data, 0x1);
        transfer.Align();
    }
    else if constexpr (c == SerializeCategory::Array)
        transfer.TransferSTLStyleArray(data, 0);
    else if constexpr (c == SerializeCategory::Map)
        transfer.TransferSTLStyleMap(data, 0);
    else if constexpr (c == SerializeCategory::Pair)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
    else if constexpr (c == SerializeCategory::PPtr)
        transfer.TransferPPtrContents(data);
    else if constexpr (c == SerializeCategory::External)
        ExternalTransfer<T>::Transfer(data, transfer);
    else if constexpr (c == SerializeCategory::Class)
        data.Transfer(transfer);
}

// Records made only of 4-byte scalars without padding (keyframes, say) specialise this as true:
// the stream kinds move an array of them as one block, the swapped reader reversing every word.
template <typename T> struct StoredAsWords : std::false_type
{
};

template <typename T> constexpr bool IsWordRecordArray()
{
    if constexpr (GetSerializeCategory<T>() == SerializeCategory::Array)
        return StoredAsWords<typename T::value_type>::value;
    else
        return false;
}

// Strings, byte arrays and the like whose elements are basic values read as one block.
template <typename T> constexpr bool IsBasicElementArray()
{
    constexpr SerializeCategory c = GetSerializeCategory<T>();
    if constexpr (c == SerializeCategory::String)
        return true;
    else if constexpr (c == SerializeCategory::Array)
        return SerializableBasic<typename T::value_type> && !std::is_same_v<typename T::value_type, bool>;
    else
        return false;
}
