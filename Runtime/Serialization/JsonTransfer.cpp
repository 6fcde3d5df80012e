/*
 * Writes fields into a RapidJSON document and reads them back, one field at a time. The writer's
 * BeginField appends a child and makes it current, a SetCurrent call fills it, and EndField
 * returns to the parent; OutputToString then prints the tree. The reader parses the whole text in
 * its constructor; its BeginField looks a child up, by name in an object or by position in an
 * array, and a ReadCurrent call converts what is stored there. Both keep a stack of meta flags in
 * which a field inherits those around it. EndField must follow only a BeginField that returned
 * true.
 */
#include "Runtime/Serialization/JsonTransfer.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialization/JsonAllocator.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonTempAllocator, JsonTempAllocator>;
using JsonValue = JsonDocument::ValueType;

namespace
{
// Deeper documents are refused before parsing: destroying a value recurses once per level.
constexpr int kJsonMaxDepth = 512;
// No array read from a document may take more memory than this.
constexpr uint64_t kJsonMaxArrayBytes = 256ull << 20;
constexpr size_t kJsonParseStackBytes = 1024;

// The header's JsonNode stays incomplete: its pointers are the document's values.
const JsonNode* AsNode(const JsonValue* v)
{
    // The cast is only ever undone by AsValue; nothing reads a value through the JsonNode type.
    return reinterpret_cast<const JsonNode*>(v);
}
const JsonValue* AsValue(const JsonNode* n)
{
    return reinterpret_cast<const JsonValue*>(n);
}

// Deepest nesting of arrays and objects, counting only brackets outside strings; stops early once
// the limit is passed.
int JsonNestingDepth(const char* text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false;
    for (const char* p = text; *p; ++p)
    {
        const char c = *p;
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string. The test of p[1] keeps the loop from stepping over the terminator.
            if (c == '\\' && p[1] != '\0')
                ++p;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // For [[],[]] the depth goes 1, 2, 1, 2, 1, 0 and the result is 2. With a limit of 512
            // the scan stops at the bracket that makes it 513.
            if (++depth > deepest)
            {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

// Truncation toward zero, saturating; NaN gives 0.
template <typename Int> Int SaturatingFromDouble(double d)
{
    if (std::isnan(d))
        return 0;
    // The maximum of a 64-bit type rounds up to a power of two as a double, so the test against hi
    // must include equality: casting a double that is out of range is undefined. As int32_t, 3e9
    // gives 2147483647 and -2.9 gives -2.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (d <= lo)
        return std::numeric_limits<Int>::min();
    if (d >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(d);
}

// The leading decimal integer of a text, saturated to 64 bits (0 when there is none).
long long LeadingInteger(const char* text)
{
    return strtoll(text, nullptr, 10);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Writer

struct JsonWriterState
{
    JsonDocument document{rapidjson::kObjectType, nullptr, kJsonParseStackBytes};
    // The value that the SetCurrent methods fill. It points into the document, or at scratch.
    JsonValue* current = nullptr;
    // Stands in for a child that has no object or array to go to; dropped afterwards.
    JsonValue scratch;
    dynamic_array<JsonValue*> parents{kMemTempAlloc};
    // One entry more than parents: the constructor pushes a 0 for the root, so CurrentMetaFlags
    // and BeginField can read back() with no field open.
    dynamic_array<uint32_t> metaFlags{kMemTempAlloc};
};

JsonTransferWriter::JsonTransferWriter(uint32_t options)
    : TransferBase(options, kMemTempAlloc), m_State(TARVO_NEW(JsonWriterState, kMemTempAlloc)())
{
    m_State->current = &m_State->document;
    m_State->parents.reserve(64);
    m_State->metaFlags.reserve(64);
    m_State->metaFlags.push_back(0);
}

JsonTransferWriter::~JsonTransferWriter()
{
    TARVO_DELETE(m_State, kMemTempAlloc);
}

uint32_t JsonTransferWriter::CurrentMetaFlags() const
{
    return m_State->metaFlags.back();
}

bool JsonTransferWriter::BeginField(const char* name, uint32_t metaFlags)
{
    // A filtered field returns before anything is pushed or appended, so the output has no trace
    // of it and EndField must not be called.
    if ((metaFlags & kSkipWhenFilteredMetaFlag) && (m_Flags & kJsonTransferFilterMarkedFields))
        return false;
    JsonWriterState& s = *m_State;
    // Flags are inherited by OR: a field opened with 0 inside one opened with the hex flag still
    // reports the hex flag.
    s.metaFlags.push_back(metaFlags | s.metaFlags.back());
    s.parents.push_back(s.current);
    JsonValue* parent = s.current;
    JsonTempAllocator& allocator = s.document.GetAllocator();
    // The new value is appended first and filled in place: nothing is added to the parent while
    // the child is being filled, so its address holds.
    if (parent->IsArray())
    {
        // A child starts as an empty object, ready for named fields. One that gets neither a value
        // nor fields is printed as {}.
        parent->PushBack(JsonValue(rapidjson::kObjectType), allocator);
        s.current = &(*parent)[parent->Size() - 1];
    }
    else if (parent->IsObject())
    {
        JsonValue key;
        // The name is copied into the document, so the caller's text need not outlive the call.
        // AddMember doesn't look for duplicates: a name used twice is stored twice, and the reader
        // finds the first.
        key.SetString(name ? name : "", allocator);
        parent->AddMember(key, JsonValue(rapidjson::kObjectType), allocator);
        s.current = &(parent->MemberEnd() - 1)->value;
    }
    else
    {
        // The value is filled into the scratch object and dropped.
        ErrorString("Unexpected node type.");
        s.scratch.SetObject();
        s.current = &s.scratch;
    }
    return true;
}

void JsonTransferWriter::EndField()
{
    JsonWriterState& s = *m_State;
    s.current = s.parents.back();
    s.parents.pop_back();
    s.metaFlags.pop_back();
    // Fields nested in the dropped one have scratch, or values inside it, among their parents, so
    // it is cleared only once the outermost field has ended.
    if (s.parents.empty())
        s.scratch.SetNull();
}

void JsonTransferWriter::SetCurrentArray()
{
    m_State->current->SetArray();
}

void JsonTransferWriter::SetCurrentInt(int64_t value)
{
    m_State->current->SetInt64(value);
}

void JsonTransferWriter::SetCurrentUInt(uint64_t value)
{
    m_State->current->SetUint64(value);
}

void JsonTransferWriter::SetCurrentHex(uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    uint8_t bytes[8];
    // The digits follow the bytes as they lie in memory, not the number as it is usually written:
    // on a little-endian machine 0x1F becomes "1f00000000000000". ReadCurrentUInt64 undoes this
    // with the same memcpy.
    memcpy(bytes, &value, 8);
    char text[16];
    for (int i = 0; i < 8; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    m_State->current->SetString(text, 16, m_State->document.GetAllocator());
}

void JsonTransferWriter::SetCurrentBool(bool value)
{
    m_State->current->SetBool(value);
}

void JsonTransferWriter::SetCurrentDouble(double value)
{
    // JSON has no form for NaN and the infinities.
    if (std::isfinite(value))
        m_State->current->SetDouble(value);
    else
        m_State->current->SetNull();
}

void JsonTransferWriter::SetCurrentString(const char* text, size_t length)
{
    // The text ends at its first zero byte or at length, whichever comes first; a null text is
    // stored as an empty string.
    const size_t n = text ? strnlen(text, length) : 0;
    m_State->current->SetString(text ? text : "", static_cast<rapidjson::SizeType>(n),
                                m_State->document.GetAllocator());
}

void JsonTransferWriter::OutputToString(core::string& out, uint32_t flags) const
{
    using Buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonTempAllocator>;
    Buffer buffer;
    if (flags & kJsonOutputPretty)
    {
        rapidjson::PrettyWriter<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer);
        m_State->document.Accept(writer);
    }
    else
    {
        rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer);
        m_State->document.Accept(writer);
    }
    // Replaces what out held. The document is left as it was, so it can be printed again with
    // other flags.
    out.assign(buffer.GetString(), buffer.GetSize());
}

// ---------------------------------------------------------------------------------------------
// Reader

struct JsonFieldRename
{
    // The three pointers are kept, not the text, so the strings given to AddFieldRename must
    // outlive the reader.
    const char* typeName;
    const char* oldName;
    const char* newName;
};

struct JsonReaderState
{
    JsonDocument document{rapidjson::kNullType, nullptr, kJsonParseStackBytes};
    const JsonValue* current = nullptr;
    // Type of the current value as its BeginField or EnterElement gave it; renames are looked up
    // by it. Null at the root, where no rename applies.
    const char* currentTypeName = nullptr;
    bool valid = false;
    // Next element handed out when a child is looked up in an array. One cursor serves the whole
    // reader, and BeginField and EndField neither save nor reset it.
    size_t arrayCursor = 0;
    dynamic_array<uint32_t> metaFlags{kMemTempAlloc};
    dynamic_array<JsonFieldRename> renames{kMemTempAlloc};
    // Room for "%f" of any double (309 digits, the point and six decimals).
    char scratch[352];
};

namespace
{
void ParseJson(JsonReaderState& s, char* writable, const char* text, bool inPlace)
{
    // The flag stack and current are set up before any early return, so a reader whose text was
    // refused still has a root to look at: a null value, in which no field is found.
    s.metaFlags.reserve(64);
    s.metaFlags.push_back(0);
    s.current = &s.document;
    if (text == nullptr)
    {
        ErrorString("JSON parse error: no text.");
        return;
    }
    if (JsonNestingDepth(text, kJsonMaxDepth) > kJsonMaxDepth)
    {
        ErrorFormat("JSON parse error: nesting deeper than %d levels.", kJsonMaxDepth);
        return;
    }
    // The iterative parser keeps its state in a heap stack, so nested input doesn't use up the
    // call stack.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag;
    if (inPlace)
        s.document.ParseInsitu<kFlags>(writable);
    else
        s.document.Parse<kFlags>(text);
    if (s.document.HasParseError())
    {
        ErrorFormat("JSON parse error at offset %u: %s", static_cast<unsigned>(s.document.GetErrorOffset()),
                    rapidjson::GetParseError_En(s.document.GetParseError()));
        // Leaves the root null after a failed parse, whatever the parser had built by then.
        s.document.SetNull();
        return;
    }
    s.valid = true;
}
} // namespace

JsonTransferReader::JsonTransferReader(const char* text, uint32_t options, MemLabel arrayLabel)
    : TransferBase(options, kMemTempAlloc), m_State(TARVO_NEW(JsonReaderState, kMemTempAlloc)()),
      m_ArrayLabel(arrayLabel)
{
    ParseJson(*m_State, nullptr, text, false);
}

JsonTransferReader::JsonTransferReader(char* text, uint32_t options, MemLabel arrayLabel, bool inPlace)
    : TransferBase(options, kMemTempAlloc), m_State(TARVO_NEW(JsonReaderState, kMemTempAlloc)()),
      m_ArrayLabel(arrayLabel)
{
    // When inPlace is set the buffer is decoded where it lies and the document's strings point
    // into it, so it must be writable and must outlive the reader. Otherwise the strings are
    // copied.
    ParseJson(*m_State, text, text, inPlace);
}

JsonTransferReader::~JsonTransferReader()
{
    TARVO_DELETE(m_State, kMemTempAlloc);
}

bool JsonTransferReader::IsValid() const
{
    return m_State->valid;
}

void JsonTransferReader::AddFieldRename(const char* typeName, const char* oldName, const char* newName)
{
    m_State->renames.push_back(JsonFieldRename{typeName, oldName, newName});
}

uint32_t JsonTransferReader::CurrentMetaFlags() const
{
    return m_State->metaFlags.back();
}

namespace
{
const JsonValue* FindJsonMember(const JsonValue* node, const char* name, size_t& arrayCursor)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        if (name == nullptr)
            return nullptr;
        const size_t length = strlen(name);
        // Lengths are compared first because a stored name may contain zero bytes. The first match
        // wins when a name occurs twice.
        for (auto it = node->MemberBegin(); it != node->MemberEnd(); ++it)
            if (it->name.GetStringLength() == length && memcmp(it->name.GetString(), name, length) == 0)
                return &it->value;
        return nullptr;
    }
    if (node->IsArray())
    {
        if (arrayCursor >= node->Size())
            return nullptr;
        // In an array the name is ignored and each successful lookup moves the cursor on, so
        // asking twice gives two different elements.
        return &(*node)[static_cast<rapidjson::SizeType>(arrayCursor++)];
    }
    return nullptr;
}
} // namespace

const JsonNode* JsonTransferReader::FindChild(const char* name)
{
    JsonReaderState& s = *m_State;
    // The current name wins over old ones. After it come the renames added to this reader, then
    // those from GetFieldRenameOldName, tried from index 0 until it returns null.
    if (const JsonValue* hit = FindJsonMember(s.current, name, s.arrayCursor))
        return AsNode(hit);
    if (s.currentTypeName == nullptr || name == nullptr)
        return nullptr;
    for (const JsonFieldRename& r : s.renames)
        if (strcmp(r.typeName, s.currentTypeName) == 0 && strcmp(r.newName, name) == 0)
            if (const JsonValue* hit = FindJsonMember(s.current, r.oldName, s.arrayCursor))
                return AsNode(hit);
    for (size_t i = 0;; ++i)
    {
        const char* oldName = GetFieldRenameOldName(s.currentTypeName, name, i);
        if (oldName == nullptr)
            return nullptr;
        if (const JsonValue* hit = FindJsonMember(s.current, oldName, s.arrayCursor))
            return AsNode(hit);
    }
}

JsonTransferReader::ChildKind JsonTransferReader::GetChildKind(const char* name)
{
    // Anything but an object counts as missing here. Calling FindChild on an array would use up an
    // element just by asking for its kind.
    const JsonValue* child =
        m_State->current != nullptr && m_State->current->IsObject() ? AsValue(FindChild(name)) : nullptr;
    if (child == nullptr)
        return kChildMissing;
    if (child->IsNull())
        return kChildNull;
    if (child->IsBool())
        return kChildBool;
    // The order matters, as IsInt64 is also true for small integers and IsNumber for all numbers:
    // 5 is kChildInt32, 2147483648 is kChildLargeInteger and 5.0 is kChildNumber.
    if (child->IsInt())
        return kChildInt32;
    if (child->IsInt64() || child->IsUint64())
        return kChildLargeInteger;
    if (child->IsNumber())
        return kChildNumber;
    if (child->IsString())
        return kChildString;
    return child->IsArray() ? kChildArray : kChildObject;
}

void JsonTransferReader::GetChildNames(dynamic_array<core::string>& out) const
{
    out.clear();
    const JsonValue* node = m_State->current;
    if (node == nullptr || !node->IsObject())
        return;
    for (auto it = node->MemberBegin(); it != node->MemberEnd(); ++it)
        out.push_back(core::string(it->name.GetString(), it->name.GetStringLength()));
}

bool JsonTransferReader::BeginField(const char* name, uint32_t metaFlags, const char* typeName, Frame& frame)
{
    if ((metaFlags & kSkipWhenFilteredMetaFlag) && (m_Flags & kJsonTransferFilterMarkedFields))
        return false;
    JsonReaderState& s = *m_State;
    // A named field needs an object. Without this test a name asked of an array would take its
    // next element.
    if (name != nullptr && (s.current == nullptr || !s.current->IsObject()))
        return false;
    const JsonNode* child = FindChild(name);
    if (child == nullptr)
        return false;
    // The caller's frame keeps what EndField restores. It is filled only on success, so after a
    // false return it holds nothing to go back to.
    frame.node = AsNode(s.current);
    frame.typeName = s.currentTypeName;
    s.current = AsValue(child);
    s.currentTypeName = typeName;
    s.metaFlags.push_back(metaFlags | s.metaFlags.back());
    return true;
}

void JsonTransferReader::EndField(const Frame& frame)
{
    JsonReaderState& s = *m_State;
    s.metaFlags.pop_back();
    s.current = AsValue(frame.node);
    s.currentTypeName = frame.typeName;
}

const JsonNode* JsonTransferReader::EnterElement(size_t index, const char* typeName)
{
    JsonReaderState& s = *m_State;
    const JsonValue* array = s.current;
    // The index isn't checked here and must be below CurrentArraySize. No flags are pushed, so
    // elements see those of the array field.
    s.current = &(*array)[static_cast<rapidjson::SizeType>(index)];
    s.currentTypeName = typeName;
    return AsNode(array);
}

void JsonTransferReader::LeaveElement(const JsonNode* array, const char* typeName)
{
    // Takes the array that EnterElement returned. EnterElement overwrites the type name without
    // returning the old one, so the caller has to supply it.
    m_State->current = AsValue(array);
    m_State->currentTypeName = typeName;
}

JsonTransferReader::NodeKind JsonTransferReader::CurrentNodeKind() const
{
    const JsonValue* v = m_State->current;
    if (v->IsNull())
        return kNodeNull;
    return v->IsArray() ? kNodeArray : kNodeOther;
}

size_t JsonTransferReader::CurrentArraySize() const
{
    return m_State->current->Size();
}

void JsonTransferReader::ReportUnexpectedNode()
{
    ErrorString("Unexpected node type.");
}

bool JsonTransferReader::CheckArraySize(size_t count, size_t elementSize)
{
    // The limit applies to the size in memory, not to the text: at 16 bytes an element, 16777216
    // elements pass and one more is refused.
    if (static_cast<uint64_t>(count) * elementSize <= kJsonMaxArrayBytes)
        return true;
    ErrorFormat("JSON array of %zu elements is too large to read.", count);
    return false;
}

void JsonTransferReader::ReadCurrentInt32(int32_t& value)
{
    const JsonValue& v = *m_State->current;
    if (v.IsInt())
        value = v.GetInt();
    else if (v.IsNumber())
        value = SaturatingFromDouble<int32_t>(v.GetDouble());
    else if (v.IsString())
    {
        const long long n = LeadingInteger(v.GetString());
        // Texts saturate as numbers do: "3000000000" gives 2147483647. "12abc" gives 12, and "abc"
        // gives 0.
        value = n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
    }
    else
        value = 0;
}

void JsonTransferReader::ReadCurrentUInt32(uint32_t& value)
{
    const JsonValue& v = *m_State->current;
    if (v.IsUint())
        value = v.GetUint();
    else if (v.IsNumber())
        value = SaturatingFromDouble<uint32_t>(v.GetDouble());
    else if (v.IsString())
        value = static_cast<uint32_t>(static_cast<unsigned long long>(LeadingInteger(v.GetString())));
    else
        value = 0;
}

bool JsonTransferReader::ReadCurrentUInt64(uint64_t& value)
{
    const JsonValue& v = *m_State->current;
    // The flag may come from an enclosing field. Digits of either case are accepted, and value is
    // written only once all 16 have been checked.
    if (CurrentMetaFlags() & kTransferHexMetaFlag)
    {
        // Exactly 16 hex digits, or the value stays as it was.
        if (!v.IsString() || v.GetStringLength() != 16)
            return false;
        const char* text = v.GetString();
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
        {
            const int hi = HexDigitValue(text[2 * i]);
            const int lo = HexDigitValue(text[2 * i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
        }
        memcpy(&value, bytes, 8);
        return true;
    }
    if (v.IsUint64())
        value = v.GetUint64();
    else if (v.IsNumber())
        value = SaturatingFromDouble<uint64_t>(v.GetDouble());
    else
        return false;
    return true;
}

void JsonTransferReader::ReadCurrentBool(bool& value)
{
    const JsonValue& v = *m_State->current;
    if (v.IsBool())
        value = v.GetBool();
    else if (v.IsString())
        value = v.GetStringLength() == 4 && StrICmp(v.GetString(), "true") == 0;
    else if (v.IsNumber())
        value = v.IsDouble() ? v.GetDouble() != 0.0 : (v.IsInt64() ? v.GetInt64() != 0 : v.GetUint64() != 0);
    else
        value = false;
}

void JsonTransferReader::ReadCurrentDouble(double& value)
{
    const JsonValue& v = *m_State->current;
    // The null that the writer stores for NaN and the infinities reads as 0.0 here.
    value = v.IsNumber() ? v.GetDouble() : 0.0;
}

float JsonTransferReader::SaturatingToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // Only finite values are clamped: 1e300 gives the largest float, while an infinity stays
    // infinite. NaN fails both comparisons and passes through the cast.
    if (value > kMax && std::isfinite(value))
        return std::numeric_limits<float>::max();
    if (value < -kMax && std::isfinite(value))
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

void JsonTransferReader::ReadCurrentString(const char*& text, size_t& length)
{
    const JsonValue& v = *m_State->current;
    char* scratch = m_State->scratch;
    const size_t room = sizeof m_State->scratch;
    // The result points at the document's own text or at the reader's scratch, so it must be used
    // before the next call, which may overwrite scratch, and before the reader goes. Null, arrays
    // and objects give length 0.
    text = scratch;
    length = 0;
    if (v.IsString())
    {
        text = v.GetString();
        length = strnlen(text, v.GetStringLength());
        return;
    }
    int n = 0;
    if (v.IsBool())
        n = snprintf(scratch, room, "%s", v.GetBool() ? "true" : "false");
    else if (v.IsInt())
        n = snprintf(scratch, room, "%i", v.GetInt());
    else if (v.IsUint())
        n = snprintf(scratch, room, "%u", v.GetUint());
    else if (v.IsInt64())
        n = snprintf(scratch, room, "%lli", static_cast<long long>(v.GetInt64()));
    else if (v.IsUint64())
        n = snprintf(scratch, room, "%llu", static_cast<unsigned long long>(v.GetUint64()));
    else if (v.IsDouble())
        n = snprintf(scratch, room, "%f", v.GetDouble());
    // snprintf returns the length it wanted, which can exceed what it stored; the clamp keeps
    // length inside scratch, and a negative result counts as empty.
    length = n > 0 ? (static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1) : 0;
}
