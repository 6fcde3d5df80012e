#pragma once
// The three stream kinds: BinaryStreamWriter, BinaryStreamReader and SwappedBinaryStreamReader.
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/FileSystem/CachedBlockReader.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/OwnFileInstanceIDs.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// Translation of stored references (file ID, path ID) <-> instance ID. The streams sit below the
// object model; the persistence layer installs the translation relative to its active stream.
// Without one installed both give 0.
struct TransferIDTranslation
{
    int32_t (*fileAndPathIDToInstanceID)(int32_t fileID, int64_t pathID);
    void (*instanceIDToFileAndPathID)(int32_t instanceID, int32_t& fileID, int64_t& pathID);
};
// `translation` must outlive its installation; null uninstalls.
void SetTransferIDTranslation(const TransferIDTranslation* translation);
int32_t TransferFileAndPathIDToInstanceID(int32_t fileID, int64_t pathID);
void TransferInstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int64_t& pathID);

// A stored reference (file ID, path ID) read into `pptr`: remapped to an instance ID when the
// reader reads a serialized file, else the file ID field holds the instance ID itself.
template <typename Reader, typename P> void ReadPPtrContents(Reader& reader, P& pptr)
{
    int32_t fileID;
    int64_t pathID;
    reader.TransferBasicData(fileID);
    reader.TransferBasicData(pathID);
    if (reader.NeedsInstanceIDRemapping())
    {
        const OwnFileInstanceIDs* own = t_OwnFileInstanceIDs;
        if (own != nullptr && fileID == 0 && pathID != 0)
            pptr.SetInstanceID(own->InstanceIDOf(pathID));
        else
            pptr.SetInstanceID(pathID == 0 ? 0 : TransferFileAndPathIDToInstanceID(fileID, pathID));
    }
    else
        pptr.SetInstanceID(fileID);
}

class BinaryStreamWriter : public TransferBase
{
  public:
    // Appends to `target`; `basePosition` is the absolute position of target[0] (alignment is absolute).
    BinaryStreamWriter(uint32_t flags, LabelVector<uint8_t>& target, uint64_t basePosition = 0)
        : TransferBase(flags, kMemDefault), m_Target(&target), m_Base(basePosition)
    {
    }

    static constexpr bool IsWriting() { return true; }

    uint64_t GetPosition() const { return m_Base + m_Target->size(); }

    template <typename T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0, int = 0)
    {
        (void)name;
        if constexpr (SerializableBasic<T>)
            WriteBytes(&data, sizeof(T));
        else
            TransferValueContents(data, *this);
        if (metaFlags & kAlignBytesFlag)
            Align();
    }
    template <typename T> void TransferRoot(T& object, const char*) { object.Transfer(*this); }

    template <typename T> void TransferBasicData(T& data) { WriteBytes(&data, sizeof(T)); }

    template <typename C> void TransferSTLStyleArray(C& data, uint32_t)
    {
        int32_t count = static_cast<int32_t>(data.size());
        WriteBytes(&count, 4);
        using E = std::remove_cv_t<std::remove_reference_t<decltype(*data.begin())>>;
        if constexpr (IsBasicElementArray<C>() || IsWordRecordArray<C>())
            WriteBytes(data.data(), sizeof(E) * data.size());
        else
            for (auto& e : data)
                Transfer(e, "data");
    }
    template <typename M> void TransferSTLStyleMap(M& data, uint32_t)
    {
        int32_t count = static_cast<int32_t>(data.size());
        WriteBytes(&count, 4);
        for (auto& kv : data)
        {
            std::pair<typename M::key_type, typename M::mapped_type> p(kv.first, kv.second);
            Transfer(p, "data");
        }
    }
    template <typename P> void TransferPPtrContents(P& pptr)
    {
        int32_t fileID;
        int64_t pathID;
        const int32_t id = pptr.GetInstanceID();
        if (NeedsInstanceIDRemapping())
            TransferInstanceIDToFileAndPathID(id, fileID, pathID);
        else
        {
            fileID = id;
            pathID = 0;
        }
        WriteBytes(&fileID, 4);
        WriteBytes(&pathID, 8);
    }
    void TransferTypeless(uint32_t* byteSize, const char*, uint32_t = 0) { WriteBytes(byteSize, 4); }
    void TransferTypelessData(uint32_t byteSize, const void* data)
    {
        WriteBytes(data, byteSize);
        Align();
    }
    void Align()
    {
        static const uint8_t zeros[4] = {0, 0, 0, 0};
        const uint64_t pad = (4 - (GetPosition() & 3)) & 3;
        WriteBytes(zeros, pad);
    }
    void WriteBytes(const void* data, size_t n)
    {
        if (n == 0)
            return;
        const size_t old = m_Target->size();
        m_Target->resize(old + n);
        memcpy(m_Target->data() + old, data, n);
    }

  private:
    LabelVector<uint8_t>* m_Target;
    uint64_t m_Base;
};

// Stored byte size of a class-category value whose layout is fixed (its type tree has a byte
// size and no aligned field), else 0; taken from the type tree once per type. The stream readers
// ask it for plain values only (trivially copyable: no containers, no owned resources).
template <typename T> [[gnu::noinline]] uint32_t ComputeFixedStoredSize()
{
    TypeTree tree(kMemTempAlloc);
    T value{};
    TypeTreeBuilder builder(tree, 0);
    builder.Transfer(value, "value");
    const TypeTreeNode& root = tree.m_Nodes[0];
    const bool aligned = (root.m_MetaFlag & (kAnyChildUsesAlignBytesFlag | kAlignBytesFlag)) != 0;
    return root.m_ByteSize > 0 && !aligned ? static_cast<uint32_t>(root.m_ByteSize) : 0u;
}

// Small enough to inline: every record read asks it.
template <typename T> inline uint32_t FixedStoredSize()
{
    if constexpr (std::is_default_constructible_v<T>)
    {
        static const uint32_t size = ComputeFixedStoredSize<T>();
        return size;
    }
    else
        return 0;
}

// Reads a fixed-layout record out of a span the stream checked once against its block, value by
// value without further checks: a layout whose type tree has a byte size reads the same fields
// whatever the values are, so the span holds them all. A variable-size field, which such a
// layout rules out, or a count that differs from the span marks the reader bad, and the stream
// reads the record again the checked way.
template <bool kSwap> class SpanReader : public TransferBase
{
  public:
    SpanReader(uint32_t flags, MemLabel label, const uint8_t* span, size_t size)
        : TransferBase(flags, label), m_At(span), m_End(span + size)
    {
    }

    static constexpr bool IsReading() { return true; }
    bool Bad() const { return m_Bad || m_At != m_End; }

    template <typename T> void Transfer(T& data, const char*, uint32_t metaFlags = 0, int = 0)
    {
        if constexpr (SerializableBasic<T>)
            TransferBasicData(data);
        else
            TransferValueContents(data, *this);
        if (metaFlags & kAlignBytesFlag)
            m_Bad = true;
    }
    template <typename T> inline void TransferBasicData(T& data)
    {
        TARVO_ASSERT(m_At + sizeof(T) <= m_End);
        if constexpr (std::is_same_v<T, bool>)
            data = *m_At != 0;
        else
        {
            memcpy(&data, m_At, sizeof(T));
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
        m_At += sizeof(T);
    }
    template <typename P> void TransferPPtrContents(P& pptr) { ReadPPtrContents(*this, pptr); }
    template <typename C> void TransferSTLStyleArray(C&, uint32_t) { m_Bad = true; }
    template <typename M> void TransferSTLStyleMap(M&, uint32_t) { m_Bad = true; }
    void TransferTypeless(uint32_t* byteSize, const char*, uint32_t = 0)
    {
        *byteSize = 0;
        m_Bad = true;
    }
    void TransferTypelessData(uint32_t, void*) { m_Bad = true; }
    void Align() { m_Bad = true; }

  private:
    const uint8_t* m_At;
    const uint8_t* m_End;
    bool m_Bad = false;
};

// Shared body of the two stream readers; `kSwap` reverses every scalar.
template <typename Derived, bool kSwap> class StreamReaderBase : public TransferBase
{
  public:
    StreamReaderBase(uint32_t flags, MemLabel label) : TransferBase(flags, label) {}

    static constexpr bool IsReading() { return true; }

    // Start with GetCursor().Begin (cacher, position, size); finish with End.
    CachedBlockReader& GetCursor() { return m_Cursor; }
    // A reader kept across a run of objects starts each one as a new reader would (its cursor
    // then resumed on the next range).
    void Restart(uint32_t flags, MemLabel label)
    {
        m_Flags = flags;
        m_MemLabel = label;
        m_UserData = nullptr;
    }

    template <typename T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0, int = 0)
    {
        (void)name;
        if constexpr (SerializableBasic<T>)
            TransferBasicData(data);
        else if constexpr (GetSerializeCategory<T>() == SerializeCategory::Class && std::is_trivially_copyable_v<T> &&
                           std::is_default_constructible_v<T>)
            TransferRecord(data);
        else
            TransferValueContents(data, Self());
        if (metaFlags & kAlignBytesFlag)
            Align();
    }
    template <typename T> void TransferRoot(T& object, const char*) { object.Transfer(Self()); }

    // A record of fixed layout wholly inside the held block is checked once and read from memory;
    // anything else (a variable layout, a record across a block boundary or past the range) takes
    // the checked path value by value, which every corrupted-data rule lives in.
    template <typename T> void TransferRecord(T& data)
    {
        // Below 16 bytes (a reference, a 3-vector) setting up the span costs more than the two or
        // three checks it saves.
        const uint32_t size = FixedStoredSize<T>();
        if (const uint8_t* span = size >= 16 ? m_Cursor.PeekSpan(size) : nullptr)
        {
            SpanReader<kSwap> reader(m_Flags, m_MemLabel, span, size);
            reader.SetUserData(GetUserData());
            TransferValueContents(data, reader);
            if (!reader.Bad())
            {
                m_Cursor.Advance(size);
                return;
            }
        }
        TransferValueContents(data, Self());
    }

    template <typename T> inline void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte but 0 and 1 is no bool value: read the byte and normalise it.
            uint8_t byte;
            m_Cursor.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cursor.Read(data);
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
    }

    template <typename C> void TransferSTLStyleArray(C& data, uint32_t)
    {
        int32_t count;
        TransferBasicData(count);
        using E = std::remove_cv_t<std::remove_reference_t<decltype(*data.begin())>>;
        const uint64_t remaining = Remaining();
        // A stored count is checked against the bytes left before anything is allocated.
        const uint64_t minElementSize = IsBasicElementArray<C>() || IsWordRecordArray<C>() ? sizeof(E) : 1;
        if (count < 0 || static_cast<uint64_t>(count) * minElementSize > remaining)
        {
            m_Cursor.MarkCorrupted();
            data.resize(0);
            return;
        }
        if constexpr (IsBasicElementArray<C>() || IsWordRecordArray<C>())
            ResizeForOverwrite(data, static_cast<size_t>(count));
        else
            data.resize(static_cast<size_t>(count));
        if constexpr (IsBasicElementArray<C>())
        {
            if (count > 0)
                m_Cursor.ReadLarge(data.data(), sizeof(E) * static_cast<uint64_t>(count));
            if constexpr (kSwap && sizeof(E) > 1)
                for (auto& e : data)
                    SwapEndianBytes(e);
        }
        else if constexpr (IsWordRecordArray<C>())
        {
            static_assert(sizeof(E) % 4 == 0 && std::is_trivially_copyable_v<E>);
            if (count > 0)
                m_Cursor.ReadLarge(data.data(), sizeof(E) * static_cast<uint64_t>(count));
            if constexpr (kSwap)
            {
                uint8_t* bytes = reinterpret_cast<uint8_t*>(data.data());
                const size_t words = sizeof(E) / 4 * static_cast<size_t>(count);
                for (size_t w = 0; w < words; ++w)
                {
                    uint32_t v;
                    memcpy(&v, bytes + w * 4, 4);
                    SwapEndianBytes(v);
                    memcpy(bytes + w * 4, &v, 4);
                }
            }
        }
        else
        {
            for (auto& e : data)
            {
                Transfer(e, "data");
                if (m_Cursor.IsOutOfBounds())
                    break;
            }
        }
    }
    template <typename M> void TransferSTLStyleMap(M& data, uint32_t)
    {
        int32_t count;
        TransferBasicData(count);
        data.clear();
        if (count < 0 || static_cast<uint64_t>(count) > Remaining())
        {
            m_Cursor.MarkCorrupted();
            return;
        }
        for (int32_t i = 0; i < count && !m_Cursor.IsOutOfBounds(); ++i)
        {
            std::pair<typename M::key_type, typename M::mapped_type> p{};
            Transfer(p, "data");
            data.insert(std::move(p));
        }
    }
    template <typename P> void TransferPPtrContents(P& pptr) { ReadPPtrContents(*this, pptr); }
    // A stored string read in place (a name that needs no copy of its own): its characters when
    // the held block has its count, all of them and the padding after them inside the range, the
    // cursor then past them and aligned as a string transfer leaves it; else null with nothing
    // read, for the checked path. The padding counts because aligning onto the block's end would
    // let the block go: a file's block memory is then refilled with the next block, under the
    // characters handed out.
    const char* ReadStringInPlace(uint32_t& length)
    {
        const uint8_t* head = m_Cursor.PeekSpan(sizeof(int32_t));
        if (head == nullptr)
            return nullptr;
        int32_t count;
        memcpy(&count, head, sizeof count);
        if constexpr (kSwap)
            SwapEndianBytes(count);
        if (count < 0)
            return nullptr;
        const size_t bytes = sizeof(int32_t) + static_cast<size_t>(count);
        const size_t padded = bytes + m_Cursor.AlignPadAfter(bytes);
        const uint8_t* span = m_Cursor.PeekSpan(padded);
        if (span == nullptr)
            return nullptr;
        m_Cursor.Advance(padded);
        length = static_cast<uint32_t>(count);
        return reinterpret_cast<const char*>(span + sizeof(int32_t));
    }
    void TransferTypeless(uint32_t* byteSize, const char*, uint32_t = 0)
    {
        TransferBasicData(*byteSize);
        if (*byteSize > Remaining())
        {
            m_Cursor.MarkCorrupted();
            *byteSize = 0;
        }
    }
    // A null destination skips the payload.
    void TransferTypelessData(uint32_t byteSize, void* data)
    {
        if (data)
        {
            if (byteSize)
                m_Cursor.ReadLarge(data, byteSize);
        }
        else
            m_Cursor.Skip(byteSize);
        Align();
    }
    void Align() { m_Cursor.Align(); }

  protected:
    // The whole block is then copied over the elements, so zeroing them first is wasted (a
    // megabyte-sized vertex or index array costs as much again). ReadLarge writes every byte it is
    // given, zeros where the source fails, so a cut-short read leaves no stale bytes behind.
    template <typename C> static void ResizeForOverwrite(C& data, size_t n)
    {
        if constexpr (requires { data.resize_uninitialized(n); })
            data.resize_uninitialized(n);
        else
            data.resize(n);
    }
    Derived& Self() { return static_cast<Derived&>(*this); }
    uint64_t Remaining() const { return m_Cursor.RemainingFrom(m_Cursor.GetPosition()); }
    CachedBlockReader m_Cursor;
};

class BinaryStreamReader : public StreamReaderBase<BinaryStreamReader, false>
{
  public:
    BinaryStreamReader(uint32_t flags, MemLabel label = kMemDefault) : StreamReaderBase(flags, label) {}
};

class SwappedBinaryStreamReader : public StreamReaderBase<SwappedBinaryStreamReader, true>
{
  public:
    SwappedBinaryStreamReader(uint32_t flags, MemLabel label = kMemDefault) : StreamReaderBase(flags, label) {}
};
