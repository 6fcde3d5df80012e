/*
 * Finds each requested field by name in the stored type tree, works out its byte position by
 * measuring the siblings stored in front of it, and tells whether its type matches, needs a
 * converter or is absent. BeginTransfer pushes the found node on a stack, the header's templates
 * read at that entry's position, and EndTransfer pops it, so calls nest like the data. Arrays add
 * a second stack that counts elements. Bad counts or extents mark the cursor corrupted, after
 * which reads give zeros and lookups below the root return 0.
 */
#include "Runtime/Serialization/VersionTolerantReader.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Serialization/CommonStrings.h"

#include <cstring>
#include <map>

namespace
{
using NamePair = std::pair<LabelString, LabelString>;
template <typename V>
using NamePairMap = std::map<NamePair, V, std::less<NamePair>, LabelAllocator<std::pair<const NamePair, V>>>;

// Built on the first call, so registrations made during static initialisation find it ready.
NamePairMap<LabelVector<LabelString>>& Renames()
{
    static NamePairMap<LabelVector<LabelString>> s{LabelAllocator<int>(kMemSerialization)};
    return s;
}
NamePairMap<ConversionFunction>& Converters()
{
    static NamePairMap<ConversionFunction> s{LabelAllocator<int>(kMemSerialization)};
    return s;
}
NamePair MakeKey(const char* a, const char* b)
{
    return NamePair(LabelString(a, LabelAllocator<char>(kMemSerialization)),
                    LabelString(b, LabelAllocator<char>(kMemSerialization)));
}
const LabelVector<LabelString>* FindRenames(const char* className, const char* name)
{
    // The empty test saves building two key strings for each missed field when no rename is
    // registered.
    if (className == nullptr || Renames().empty())
        return nullptr;
    auto it = Renames().find(MakeKey(className, name));
    return it == Renames().end() ? nullptr : &it->second;
}
// True when elements of this node lie exactly m_ByteSize apart, so element k is reached by
// multiplying. A 3-byte node with kAlignBytesFlag fails, because padding follows its bytes.
bool IsFixedWithoutAlign(const TypeTreeNode& n)
{
    return n.m_ByteSize != -1 && (n.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0;
}
} // namespace

// Files the old name under the current one, since readers ask by current name: ("A", "x", "y")
// puts "x" under ("A", "y"). Repeating the call changes nothing.
void RegisterFieldRename(const char* className, const char* oldName, const char* newName)
{
    auto& names = Renames()[MakeKey(className, newName)];
    for (const auto& n : names)
        if (n == oldName)
            return;
    names.push_back(LabelString(oldName, LabelAllocator<char>(kMemSerialization)));
}

// The returned text belongs to the registry and must not be kept past ClearFieldRenames.
const char* GetFieldRenameOldName(const char* className, const char* newName, size_t index)
{
    const LabelVector<LabelString>* names = FindRenames(className, newName);
    return names != nullptr && index < names->size() ? (*names)[index].c_str() : nullptr;
}

void ClearFieldRenames()
{
    Renames().clear();
}

// The pair is ordered, so int to float and float to int are separate entries. Registering a pair
// again replaces its function.
void RegisterConverter(const char* storedType, const char* expectedType, ConversionFunction function)
{
    Converters()[MakeKey(storedType, expectedType)] = function;
}

ConversionFunction FindConverter(const char* storedType, const char* expectedType)
{
    auto it = Converters().find(MakeKey(storedType, expectedType));
    return it == Converters().end() ? nullptr : it->second;
}

void ClearConverters()
{
    Converters().clear();
}

VersionTolerantReader::VersionTolerantReader(uint32_t flags, TypeTreeIterator storedRoot, CacheReaderBase& source,
                                             uint64_t position, uint64_t size, MemLabel label)
    : TransferBase(flags, label), m_StoredRoot(storedRoot), m_Stack(kMemTempAlloc), m_Arrays(kMemTempAlloc),
      m_TypelessPosition(0), m_LastRead(false)
{
    m_Cursor.Begin(source, position, size);
    // Element skips cost a few steps per stored byte in valid data; far more means hostile counts.
    m_SkipBudget = 64 * size + 65536;
}

// One allowance serves the whole reader: a 1000-byte range gets 64 * 1000 + 65536 = 129536 steps.
// The call after the last step marks the cursor corrupted, which ends the skip loops.
bool VersionTolerantReader::SpendSkipBudget()
{
    if (m_SkipBudget == 0)
    {
        m_Cursor.MarkCorrupted();
        return false;
    }
    --m_SkipBudget;
    return true;
}

// Takes a position instead of using the stack top, so SkipExtent can read the counts of arrays
// that were never entered.
int32_t VersionTolerantReader::ReadInt32At(uint64_t position)
{
    int32_t v;
    ReadBytesAt(position, &v, 4);
    if (m_Flags & kSwapEndianess)
        SwapEndianBytes(v);
    return v;
}

// Call it while the array node is on top of the stack, as the elements are taken to start behind
// its 4-byte count. A count of 1000 with 4-byte elements needs 4000 remaining bytes. Negative
// counts are tested first because the cast would make them huge.
bool VersionTolerantReader::CheckCount(int32_t count, uint64_t minElementSize)
{
    const uint64_t dataPosition = m_Stack.back().position + 4;
    if (count < 0 || static_cast<uint64_t>(count) * minElementSize > m_Cursor.RemainingFrom(dataPosition))
    {
        m_Cursor.MarkCorrupted();
        return false;
    }
    return true;
}

uint64_t VersionTolerantReader::SkipExtent(TypeTreeIterator n, uint64_t position)
{
    const uint64_t end = m_Cursor.GetRangeEnd();
    if (m_Cursor.IsOutOfBounds())
        return end;
    const TypeTreeNode& node = *n;
    // The node's own align flag does not matter here, since its padding is added at the end.
    // Alignment inside it forces the walk, because that padding depends on the position.
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
        position += static_cast<uint64_t>(node.m_ByteSize);
    else if (node.m_IsArray)
    {
        const int32_t count = ReadInt32At(position);
        position += 4;
        TypeTreeIterator sizeNode = n.Children();
        TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        // Each element is assumed to take at least one byte, so a count above the remaining bytes
        // is refused before any loop.
        if (count < 0 || static_cast<uint64_t>(count) > m_Cursor.RemainingFrom(position) ||
            (element.IsNull() && count != 0))
        {
            m_Cursor.MarkCorrupted();
            return end;
        }
        if (count > 0)
        {
            if (IsFixedWithoutAlign(*element))
                position += static_cast<uint64_t>(count) * static_cast<uint64_t>(element->m_ByteSize);
            else
                for (int32_t i = 0; i < count && !m_Cursor.IsOutOfBounds(); ++i)
                {
                    if (!SpendSkipBudget())
                        return end;
                    position = SkipExtent(element, position);
                }
        }
    }
    else
    {
        for (TypeTreeIterator c = n.Children(); !c.IsNull() && !m_Cursor.IsOutOfBounds(); c = c.Next())
            position = SkipExtent(c, position);
    }
    // An array at 100 with five 1-byte elements ends at 100 + 4 + 5 = 109, which is rounded up to
    // 112; 112 itself would stay.
    if (node.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~uint64_t(3);
    if (position > end)
    {
        m_Cursor.MarkCorrupted();
        return end;
    }
    return position;
}

// Any result but 0 leaves an entry on the stack that EndTransfer must pop, even -1 without a
// converter. After 0 nothing was pushed, and EndTransfer would remove the parent's entry.
int VersionTolerantReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter,
                                         int flags)
{
    if (converter)
        *converter = nullptr;
    m_LastRead = false;
    if (m_StoredRoot.IsNull())
        return 0;
    TypeTreeIterator match;
    uint64_t position = 0;
    if (m_Stack.empty())
    {
        if (strcmp(name, m_StoredRoot.Name()) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        const uint64_t base = m_Cursor.GetRangeStart();
        m_Stack.push_back(NodeEntry{m_StoredRoot, typeName, base, 1, base, m_StoredRoot.Children()});
        match = m_StoredRoot;
    }
    else
    {
        NodeEntry& t = m_Stack.back();
        position = t.searchPosition;
        // Resumes at the last match, so fields requested in stored order are not measured again
        // from the parent's start.
        for (TypeTreeIterator c = t.searchChild; !c.IsNull(); c = c.Next())
        {
            if (strcmp(c.Name(), name) == 0)
            {
                match = c;
                break;
            }
            position = SkipExtent(c, position);
        }
        if (match.IsNull())
        {
            // Not found further on: start again at the first child, which serves fields requested
            // out of order, and now accept old names too. The first stored child that fits wins.
            const LabelVector<LabelString>* oldNames = FindRenames(t.expectedType, name);
            position = t.position;
            for (TypeTreeIterator c = t.node.Children(); !c.IsNull(); c = c.Next())
            {
                const char* childName = c.Name();
                bool hit = strcmp(childName, name) == 0;
                if (!hit && oldNames)
                    for (const auto& o : *oldNames)
                        if (o == childName)
                        {
                            hit = true;
                            break;
                        }
                if (hit)
                {
                    match = c;
                    break;
                }
                position = SkipExtent(c, position);
            }
        }
        if (match.IsNull() || m_Cursor.IsOutOfBounds())
            return 0;
        // Saved before any element offset is added, and the match itself is kept, so the next
        // "data" request finds the same node at element 0.
        t.searchChild = match;
        t.searchPosition = position;
        // The first child is the array's size and must not advance the counter; other matches step
        // to the next element. With 12-byte elements from 204, element 3 is at 204 + 36 = 240.
        if (t.node->m_IsArray && match != t.node.Children() && !m_Arrays.empty())
        {
            ArrayEntry& a = m_Arrays.back();
            const int32_t k = a.counter;
            if (IsFixedWithoutAlign(*match))
                position += static_cast<uint64_t>(k) * static_cast<uint64_t>(match->m_ByteSize);
            else
            {
                int32_t e = 0;
                // Elements of varying size are walked from the last one visited, so a sequential
                // read skips one element per call. A new entry holds 0x7fffffff here, which forces
                // a start at element 0.
                if (a.cachedElement <= k)
                {
                    position = a.cachedPosition;
                    e = a.cachedElement;
                }
                for (; e < k && !m_Cursor.IsOutOfBounds() && SpendSkipBudget(); ++e)
                    position = SkipExtent(match, position);
                a.cachedElement = k;
                a.cachedPosition = position;
            }
            ++a.counter;
        }
        m_Stack.push_back(NodeEntry{match, typeName, position, 1, position, match.Children()});
    }
    if ((flags & 1) || CommonStringEquals(match.Type(), typeName))
    {
        // Result 2 tells TransferSTLStyleArray that the elements are back to back and may be read
        // as one block.
        if (match->m_ByteSize == -1)
            return 1;
        return IsFixedWithoutAlign(*match) ? 2 : 1;
    }
    if (converter)
        *converter = FindConverter(match.Type(), typeName);
    return -1;
}

void VersionTolerantReader::EndTransfer()
{
    if (!m_Stack.empty())
        m_Stack.pop_back();
    m_LastRead = true;
}

// Passes no converter, so an array node stored under another type name is still entered. If the
// size cannot be read or converted, `size` keeps the caller's value. Call EndArrayTransfer only
// after true.
bool VersionTolerantReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, 0) == 0)
        return false;
    ConversionFunction converter = nullptr;
    const int r = BeginTransfer("size", "int", &converter, 0);
    if (r > 0)
        ReadBasic(size);
    else if (r < 0 && converter != nullptr)
        converter(&size, *this);
    if (r != 0)
        EndTransfer();
    // Pushed after the size lookup, so that the counter on top belongs to this array's elements.
    m_Arrays.push_back(ArrayEntry{0, ~0ull, 0x7fffffff});
    return true;
}

void VersionTolerantReader::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void VersionTolerantReader::SetVersion(int version)
{
    if (!m_Stack.empty())
        m_Stack.back().expectedVersion = version;
}

bool VersionTolerantReader::IsOldVersion(int version) const
{
    return !m_Stack.empty() && m_Stack.back().node->m_Version == version;
}

bool VersionTolerantReader::IsVersionSmallerOrEqual(int version) const
{
    return !m_Stack.empty() && m_Stack.back().node->m_Version <= version;
}

// Compares with the version given to SetVersion, or 1 if that was not called for this node, so
// SetVersion has to come first.
bool VersionTolerantReader::IsCurrentVersion() const
{
    return m_Stack.empty() || m_Stack.back().node->m_Version == m_Stack.back().expectedVersion;
}

// Changes the class name under which renames of this node's children are looked up. Only the
// pointer is kept, so the text must outlive the entry.
void VersionTolerantReader::SetExpectedTypeName(const char* name)
{
    if (!m_Stack.empty())
        m_Stack.back().expectedType = name;
}

void VersionTolerantReader::TransferTypeless(uint32_t* byteSize, const char* name, uint32_t)
{
    int32_t size = 0;
    if (!BeginArrayTransfer(name, "TypelessData", size))
    {
        *byteSize = 0;
        m_TypelessPosition = 0;
        return;
    }
    // Remembered because EndArrayTransfer pops the node before TransferTypelessData fetches the
    // bytes. Another TransferTypeless call overwrites it.
    m_TypelessPosition = m_Stack.back().position + 4;
    if (!CheckCount(size, 1))
        size = 0;
    *byteSize = static_cast<uint32_t>(size);
    EndArrayTransfer();
}

void VersionTolerantReader::TransferTypelessData(uint32_t byteSize, void* data)
{
    if (data == nullptr || byteSize == 0)
        return;
    ReadBytesAt(m_TypelessPosition, data, byteSize);
}
