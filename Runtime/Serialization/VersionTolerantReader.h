#pragma once
// The kind that reads an object whose stored layout differs from the current one: each field is
// found by name in the stored type tree, read at its stored position and converted when its
// stored type differs. Fields that are not stored keep their values.
#include "Runtime/FileSystem/CachedBlockReader.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// A stack whose first N entries live inside the owner: ordinary objects never allocate for it.
template <typename T, size_t N> class InlineStack
{
  public:
    explicit InlineStack(MemLabel label) : m_Size(0), m_Overflow(LabelAllocator<T>(label)) {}
    bool empty() const { return m_Size == 0; }
    size_t size() const { return m_Size; }
    void push_back(const T& v)
    {
        if (m_Size < N)
            m_Inline[m_Size] = v;
        else
            m_Overflow.push_back(v);
        ++m_Size;
    }
    void pop_back()
    {
        --m_Size;
        if (m_Size >= N)
            m_Overflow.pop_back();
    }
    T& back() { return m_Size <= N ? m_Inline[m_Size - 1] : m_Overflow.back(); }
    const T& back() const { return m_Size <= N ? m_Inline[m_Size - 1] : m_Overflow.back(); }

  private:
    T m_Inline[N];
    size_t m_Size;
    LabelVector<T> m_Overflow;
};

class VersionTolerantReader : public TransferBase
{
  public:
    // Reads the range [position, position + size) of the cacher.
    VersionTolerantReader(uint32_t flags, TypeTreeIterator storedRoot, CacheReaderBase& source, uint64_t position,
                          uint64_t size, MemLabel label = kMemDefault);

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsVersionTolerant() { return true; }

    CachedBlockReader& GetCursor() { return m_Cursor; }

    // 0 not stored; 1 stored, same type, variable size or aligned inside; 2 stored, same type,
    // fixed size; -1 stored under another type (`converter` receives the registered conversion).
    // Flags bit 0 accepts any stored type name.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, int flags);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    bool IsCurrentVersion() const;
    void SetExpectedTypeName(const char* name);
    void Align() {}

    // The stored node the reader stands on (valid between BeginTransfer and EndTransfer).
    TypeTreeIterator GetCurrentNode() const { return m_Stack.back().node; }
    uint64_t GetCurrentPosition() const { return m_Stack.back().position; }
    // Reads n bytes of the current node's stored value (converters use this).
    void ReadCurrent(void* dst, size_t n) { ReadBytesAt(m_Stack.back().position, dst, n); }

    template <typename T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0, int requestFlags = 0)
    {
        (void)metaFlags;
        ConversionFunction converter = nullptr;
        const int r = BeginTransfer(name, GetSerializeTypeString<T>(), &converter, requestFlags);
        if (r == 0)
            return;
        if (r > 0)
        {
            if constexpr (SerializableBasic<T>)
                ReadBasic(data);
            else
                TransferValueContents(data, *this);
        }
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }
    template <typename T> void TransferRoot(T& object, const char* className)
    {
        ConversionFunction converter = nullptr;
        const int r = BeginTransfer("Base", className, &converter, 1);
        if (r == 0)
            return;
        if (r < 0)
        {
            if (converter != nullptr)
                converter(&object, *this);
        }
        else
            object.Transfer(*this);
        EndTransfer();
    }
    template <typename T> void TransferBasicData(T& data) { ReadBasic(data); }

    template <typename C> void TransferSTLStyleArray(C& data, uint32_t)
    {
        int32_t size = static_cast<int32_t>(data.size());
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        using E = std::remove_cv_t<std::remove_reference_t<decltype(*data.begin())>>;
        constexpr uint64_t minSize = IsBasicElementArray<C>() ? sizeof(E) : 1;
        if (!CheckCount(size, minSize))
        {
            data.resize(0);
            EndArrayTransfer();
            return;
        }
        data.resize(static_cast<size_t>(size));
        if (size > 0)
        {
            bool done = false;
            if constexpr (IsBasicElementArray<C>())
            {
                ConversionFunction converter = nullptr;
                const int r = BeginTransfer("data", GetSerializeTypeString<E>(), &converter, 0);
                if (r == 2 && GetCurrentNode()->m_ByteSize == static_cast<int32_t>(sizeof(E)))
                {
                    ReadBytesAt(GetCurrentPosition(), data.data(), sizeof(E) * static_cast<size_t>(size));
                    if constexpr (sizeof(E) > 1)
                        if (m_Flags & kSwapEndianess)
                            for (auto& e : data)
                                SwapEndianBytes(e);
                    done = true;
                }
                if (r != 0)
                    EndTransfer();
                ResetArrayCounter();
            }
            if (!done)
                for (auto& e : data)
                {
                    Transfer(e, "data");
                    if (m_Cursor.IsOutOfBounds())
                        break;
                }
        }
        EndArrayTransfer();
    }
    template <typename M> void TransferSTLStyleMap(M& data, uint32_t)
    {
        int32_t size = 0;
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        data.clear();
        if (CheckCount(size, 1))
            for (int32_t i = 0; i < size && !m_Cursor.IsOutOfBounds(); ++i)
            {
                std::pair<typename M::key_type, typename M::mapped_type> p{};
                Transfer(p, "data");
                data.insert(std::move(p));
            }
        EndArrayTransfer();
    }
    template <typename P> void TransferPPtrContents(P& pptr)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        if (NeedsInstanceIDRemapping())
            pptr.SetInstanceID(pathID == 0 ? 0 : TransferFileAndPathIDToInstanceID(fileID, pathID));
        else
            pptr.SetInstanceID(fileID);
    }
    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t = 0);
    void TransferTypelessData(uint32_t byteSize, void* data);

    uint64_t End() { return m_Cursor.End(); }

    template <typename T> void ReadBasic(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Stored bytes other than 0 and 1 are normalised, never copied into a bool.
            uint8_t byte = 0;
            ReadBytesAt(m_Stack.back().position, &byte, 1);
            data = byte != 0;
            return;
        }
        ReadBytesAt(m_Stack.back().position, &data, sizeof(T));
        if constexpr (sizeof(T) > 1)
            if (m_Flags & kSwapEndianess)
                SwapEndianBytes(data);
    }

  private:
    struct NodeEntry
    {
        TypeTreeIterator node;
        const char* expectedType;
        uint64_t position;
        int expectedVersion;
        uint64_t searchPosition;
        TypeTreeIterator searchChild;
    };
    struct ArrayEntry
    {
        int32_t counter;
        uint64_t cachedPosition;
        int32_t cachedElement;
    };

    // Position behind node `n` stored at `position`; raises the corrupted flag on bad data.
    uint64_t SkipExtent(TypeTreeIterator n, uint64_t position);
    bool CheckCount(int32_t count, uint64_t minElementSize);
    // Element skips are bounded per object: nested hostile counts cannot multiply into a hang.
    bool SpendSkipBudget();
    void ResetArrayCounter()
    {
        if (!m_Arrays.empty())
            m_Arrays.back() = ArrayEntry{0, ~0ull, 0x7fffffff};
    }
    int32_t ReadInt32At(uint64_t position);

    // Stored values are read at positions the stored tree gives; anything outside the range, or
    // after the range was found corrupted, reads as zeros.
    void ReadBytesAt(uint64_t position, void* dst, uint64_t n)
    {
        if (n == 0)
            return;
        const uint64_t end = m_Cursor.GetRangeEnd();
        if (m_Cursor.IsOutOfBounds() || position < m_Cursor.GetRangeStart() || position > end || n > end - position)
        {
            m_Cursor.MarkCorrupted();
            memset(dst, 0, n);
            return;
        }
        // Scalars take the cursor's inline positioned reads (they fall back to checked reads
        // outside the held block).
        switch (n)
        {
        case 1:
        {
            uint8_t v;
            m_Cursor.ReadAt1(position, v);
            memcpy(dst, &v, 1);
            return;
        }
        case 4:
        {
            uint32_t v;
            m_Cursor.ReadAt(position, v);
            memcpy(dst, &v, 4);
            return;
        }
        case 8:
        {
            uint64_t v;
            m_Cursor.ReadAt8(position, v);
            memcpy(dst, &v, 8);
            return;
        }
        default:
            break;
        }
        m_Cursor.SeekBlock(position);
        m_Cursor.ReadLarge(dst, n);
    }

    CachedBlockReader m_Cursor;
    TypeTreeIterator m_StoredRoot;
    InlineStack<NodeEntry, 64> m_Stack;
    InlineStack<ArrayEntry, 64> m_Arrays;
    uint64_t m_SkipBudget;
    uint64_t m_TypelessPosition;
    bool m_LastRead;
};

// Process-wide registries, filled at start-up before any object is read.
void RegisterFieldRename(const char* className, const char* oldName, const char* newName);
void ClearFieldRenames();
// The old names registered for (class, new name), by index; null past the last one.
const char* GetFieldRenameOldName(const char* className, const char* newName, size_t index);
void RegisterConverter(const char* storedType, const char* expectedType, ConversionFunction function);
ConversionFunction FindConverter(const char* storedType, const char* expectedType);
void ClearConverters();
// The engine's own conversions between basic types and from class IDs.
void RegisterBuiltinConversions();
