#pragma once
// The two JSON transfer kinds: JsonTransferWriter builds a document from the fields a class
// transfers and prints it; JsonTransferReader parses text and fills fields by member name. The
// document, parser and printers are RapidJSON's; they stay inside JsonTransfer.cpp, this header
// only sees opaque nodes.
//
// JSON forms: strings as strings; int32 and uint32 as numbers; uint64 as a number or, under
// kTransferHexMetaFlag, as 16 hex digits in memory order; bool as true/false; floats as numbers
// (non-finite ones as null); classes and value types as objects; arrays as arrays.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

enum JsonTransferFlags : uint32_t
{
    // Options of both kinds: fields marked kSkipWhenFilteredMetaFlag are left out.
    kJsonTransferFilterMarkedFields = 0x2,
    // OutputToString: the indented form (four spaces a level) instead of the compact one.
    kJsonOutputPretty = 0x1,
};

enum JsonTransferMetaFlags : uint32_t
{
    kSkipWhenFilteredMetaFlag = 0x80000,
    kTransferHexMetaFlag = 0x01000000,
};

// A node of a document (a RapidJSON value of the engine's document type).
struct JsonNode;
struct JsonWriterState;
struct JsonReaderState;

class JsonTransferWriter : public TransferBase
{
  public:
    explicit JsonTransferWriter(uint32_t options = 0);
    ~JsonTransferWriter();
    JsonTransferWriter(const JsonTransferWriter&) = delete;
    JsonTransferWriter& operator=(const JsonTransferWriter&) = delete;

    static constexpr bool IsWriting() { return true; }

    template <typename T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0, int = 0)
    {
        if (!BeginField(name, metaFlags))
            return;
        WriteValue(data);
        EndField();
    }
    // The object's fields become members of the document's root object.
    template <typename T> void TransferRoot(T& object, const char*) { object.Transfer(*this); }

    // Prints the whole document (kJsonOutputPretty selects the indented form).
    void OutputToString(core::string& out, uint32_t flags = 0) const;

    // Plumbing of the value categories.
    template <typename C> void TransferSTLStyleArray(C& data, uint32_t)
    {
        SetCurrentArray();
        for (auto& e : data)
            Transfer(e, "data");
    }
    void Align() {}

  private:
    bool BeginField(const char* name, uint32_t metaFlags);
    void EndField();
    void SetCurrentArray();
    void SetCurrentInt(int64_t value);
    void SetCurrentUInt(uint64_t value);
    void SetCurrentHex(uint64_t value);
    void SetCurrentBool(bool value);
    void SetCurrentDouble(double value);
    void SetCurrentString(const char* text, size_t length);
    uint32_t CurrentMetaFlags() const;

    template <typename T> void WriteValue(T& data)
    {
        constexpr SerializeCategory c = GetSerializeCategory<T>();
        if constexpr (std::is_same_v<T, bool>)
            SetCurrentBool(data);
        else if constexpr (std::is_same_v<T, int32_t>)
            SetCurrentInt(data);
        else if constexpr (std::is_same_v<T, uint32_t>)
            SetCurrentUInt(data);
        else if constexpr (std::is_same_v<T, uint64_t>)
        {
            if (CurrentMetaFlags() & kTransferHexMetaFlag)
                SetCurrentHex(data);
            else
                SetCurrentUInt(data);
        }
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
            SetCurrentDouble(data);
        else if constexpr (c == SerializeCategory::String)
            SetCurrentString(data.data(), data.size());
        else if constexpr (c == SerializeCategory::Array)
            TransferSTLStyleArray(data, 0);
        else if constexpr (c == SerializeCategory::Class || c == SerializeCategory::External ||
                           c == SerializeCategory::Pair)
            TransferValueContents(data, *this);
        else
            static_assert(c == SerializeCategory::Class, "this value type has no JSON form");
    }

    JsonWriterState* m_State;
};

class JsonTransferReader : public TransferBase
{
  public:
    // Parses a copy of the text (null or unparsable text gives an empty document, with an error
    // logged for text that does not parse). Arrays the reader fills that have no storage yet take
    // `arrayLabel`.
    JsonTransferReader(const char* text, uint32_t options = 0, MemLabel arrayLabel = kMemDynamicArray);
    // With `inPlace` the text is parsed where it lies (strings are not copied); it must stay
    // unchanged and alive as long as the reader.
    JsonTransferReader(char* text, uint32_t options, MemLabel arrayLabel, bool inPlace);
    ~JsonTransferReader();
    JsonTransferReader(const JsonTransferReader&) = delete;
    JsonTransferReader& operator=(const JsonTransferReader&) = delete;

    static constexpr bool IsReading() { return true; }

    // False when the text did not parse (the document is then empty).
    bool IsValid() const;
    // True when the last transfer found its member.
    bool DidReadLastProperty() const { return m_DidRead; }

    template <typename T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0, int = 0)
    {
        m_DidRead = false;
        Frame frame;
        if (!BeginField(name, metaFlags, GetSerializeTypeString<T>(), frame))
            return;
        m_DidRead = ReadValue(data);
        EndField(frame);
    }
    template <typename T> void TransferRoot(T& object, const char*) { object.Transfer(*this); }

    // The member `name` of the current node (or, on an array node without a name, the next
    // element); old names registered for the current type name are tried after the name itself.
    // Null when there is none.
    const JsonNode* FindChild(const char* name);

    // What the member `name` of the current node holds (as FindChild finds it), for readers that
    // take outside documents whose shape is not known.
    enum ChildKind
    {
        kChildMissing,
        kChildNull,
        kChildBool,
        kChildInt32,        // an integer that fits 32 bits, written without fraction or exponent
        kChildLargeInteger, // such an integer beyond 32 bits
        kChildNumber,       // a number with a fraction or an exponent
        kChildString,
        kChildArray,
        kChildObject,
    };
    ChildKind GetChildKind(const char* name);
    // The member names of the current node in document order (repeats kept); none unless it is an
    // object.
    void GetChildNames(dynamic_array<core::string>& out) const;
    // A rename of this reader only, tried before the global ones (RegisterFieldRename). The texts
    // must outlive the reader.
    void AddFieldRename(const char* typeName, const char* oldName, const char* newName);

    template <typename C> void TransferSTLStyleArray(C& data, uint32_t) { ReadArray(data); }
    void Align() {}

  private:
    struct Frame
    {
        const JsonNode* node;
        const char* typeName;
    };
    enum NodeKind
    {
        kNodeNull,
        kNodeArray,
        kNodeOther,
    };

    bool BeginField(const char* name, uint32_t metaFlags, const char* typeName, Frame& frame);
    void EndField(const Frame& frame);
    void ReadCurrentInt32(int32_t& value);
    void ReadCurrentUInt32(uint32_t& value);
    bool ReadCurrentUInt64(uint64_t& value);
    void ReadCurrentBool(bool& value);
    void ReadCurrentDouble(double& value);
    // The nearest float; finite values beyond the float range give the largest finite float of
    // their sign (the plain conversion is undefined there).
    static float SaturatingToFloat(double value);
    // The current node as text (numbers and bools formatted, other kinds empty).
    void ReadCurrentString(const char*& text, size_t& length);
    NodeKind CurrentNodeKind() const;
    size_t CurrentArraySize() const;
    // Makes element `index` of the current array node current; returns the array node.
    const JsonNode* EnterElement(size_t index, const char* typeName);
    void LeaveElement(const JsonNode* array, const char* typeName);
    void ReportUnexpectedNode();
    // False (and an error) for an array too large to hold.
    bool CheckArraySize(size_t count, size_t elementSize);
    uint32_t CurrentMetaFlags() const;

    template <typename T> bool ReadValue(T& data)
    {
        constexpr SerializeCategory c = GetSerializeCategory<T>();
        if constexpr (std::is_same_v<T, bool>)
            ReadCurrentBool(data);
        else if constexpr (std::is_same_v<T, int32_t>)
            ReadCurrentInt32(data);
        else if constexpr (std::is_same_v<T, uint32_t>)
            ReadCurrentUInt32(data);
        else if constexpr (std::is_same_v<T, uint64_t>)
            return ReadCurrentUInt64(data);
        else if constexpr (std::is_same_v<T, float>)
        {
            double d = 0.0;
            ReadCurrentDouble(d);
            data = SaturatingToFloat(d);
        }
        else if constexpr (std::is_same_v<T, double>)
            ReadCurrentDouble(data);
        else if constexpr (c == SerializeCategory::String)
        {
            const char* text = nullptr;
            size_t length = 0;
            ReadCurrentString(text, length);
            data.assign(text, length);
        }
        else if constexpr (c == SerializeCategory::Array)
            ReadArray(data);
        else if constexpr (c == SerializeCategory::Class || c == SerializeCategory::External ||
                           c == SerializeCategory::Pair)
            TransferValueContents(data, *this);
        else
            static_assert(c == SerializeCategory::Class, "this value type has no JSON form");
        return true;
    }

    template <typename C> void ReadArray(C& data)
    {
        const NodeKind kind = CurrentNodeKind();
        if (kind == kNodeNull)
        {
            data.resize(0);
            return;
        }
        if (kind != kNodeArray)
        {
            ReportUnexpectedNode();
            return;
        }
        if constexpr (requires { data.set_memory_label(m_ArrayLabel); })
            data.set_memory_label(m_ArrayLabel);
        using E = std::remove_cv_t<std::remove_reference_t<decltype(*data.begin())>>;
        const size_t count = CurrentArraySize();
        if (!CheckArraySize(count, sizeof(E)))
            return;
        data.resize(count);
        const char* elementType = GetSerializeTypeString<E>();
        size_t i = 0;
        for (auto& e : data)
        {
            const JsonNode* array = EnterElement(i++, elementType);
            ReadValue(e);
            LeaveElement(array, elementType);
        }
    }

    JsonReaderState* m_State;
    MemLabel m_ArrayLabel;
    bool m_DidRead = false;
};
