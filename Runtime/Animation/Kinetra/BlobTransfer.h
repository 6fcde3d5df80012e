#pragma once
// The runtime's records as relocatable blobs: the field functions that a record's one transfer
// routine calls, each run under the size pass (BlobSizer) and the writer (BlobWriter), and the clone
// that turns a record and everything it points to into one block valid at any 16-byte-aligned
// address. Primitives align to their size, float4 and xform to 16, offset pointers to 8; a
// pointee is written as a block of its own right after its owner's, depth first.
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Serialization/BlobSizer.h"
#include "Runtime/Serialization/RelocatableBlobWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <type_traits>

namespace kinetra
{
template <typename TF, typename T> inline void TransferBlob(TF& t, T& value, const char* name);

template <typename TF, typename S> void TransferBlobStruct(TF& t, S& value);

// The blob size of one T (its own bytes, never its pointees'): the size pass over a default T, once
// per type and offset width. The runtime's records hold no data of variable size in place.
template <typename T> uint64_t GetBlobElementSize(bool wideOffsets)
{
    static const uint64_t sizes[2] = {[]
                                      {
                                          BlobSizer sizer(false);
                                          T value{};
                                          TransferBlob(sizer, value, "data");
                                          return sizer.GetSize();
                                      }(),
                                      []
                                      {
                                          BlobSizer sizer(true);
                                          T value{};
                                          TransferBlob(sizer, value, "data");
                                          return sizer.GetSize();
                                      }()};
    return sizes[wideOffsets ? 1 : 0];
}

// A structure: a block of its own when it begins one, else aligned in place; its members come
// from its Transfer routine.
template <typename TF, typename S> void TransferBlobStruct(TF& t, S& value)
{
    const uint64_t size = t.IsBeginningNextBlock() ? GetBlobElementSize<S>(t.Uses64BitOffsets()) : 0;
    t.TransferField(size, &value, alignof(S), [&] { value.Transfer(t); });
}

// Four lanes x, y, z, w as floats (also the unused lane of a float3).
template <typename TF> void TransferBlobLanes(TF& t, float* lanes, const void* source)
{
    t.TransferField(16, source, 16,
                    [&]
                    {
                        t.Transfer(lanes[0], "x");
                        t.Transfer(lanes[1], "y");
                        t.Transfer(lanes[2], "z");
                        t.Transfer(lanes[3], "w");
                    });
}

// A pointer to one record (or value); the pointee follows as its own block.
template <typename TF, typename T> void TransferOffsetPtr(TF& t, OffsetPtr<T>& pointer, const char* name)
{
    (void)name;
    t.AlignCurrentField(8);
    T* target = pointer.Get();
    t.WriteOffsetPointer(target != nullptr, nullptr, alignof(T));
    if (target != nullptr)
        TransferBlob(t, *target, "data");
}

// An array field: its count (transferred just before) and the pointer; the elements follow as one
// block, each under "data". An empty array is a null pointer and no block.
template <typename TF, typename T>
void TransferOffsetArray(TF& t, OffsetPtr<T>& pointer, uint32_t count, const char* name)
{
    (void)name;
    t.AlignCurrentField(8);
    T* data = pointer.Get();
    const bool nonNull = count != 0 && data != nullptr;
    t.WriteOffsetPointer(nonNull, nullptr, alignof(T));
    if (!nonNull)
        return;
    const uint64_t size = t.IsBeginningNextBlock() ? uint64_t(count) * GetBlobElementSize<T>(t.Uses64BitOffsets()) : 0;
    t.TransferField(size, data, alignof(T),
                    [&]
                    {
                        // Plain elements lie back to back at their own alignment: without byte
                        // swapping their bytes are the block's.
                        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, float4>)
                        {
                            if (!t.ShouldSwapEndian())
                            {
                                t.WriteValueBytes(data, size_t(count) * sizeof(T));
                                return;
                            }
                        }
                        for (uint32_t i = 0; i < count; ++i)
                            TransferBlob(t, data[i], "data");
                    });
}

template <typename TF, typename T> [[gnu::always_inline]] inline void TransferBlob(TF& t, T& value, const char* name)
{
    if constexpr (std::is_arithmetic_v<T>)
        t.Transfer(value, name);
    else if constexpr (std::is_same_v<T, float4>)
    {
        float lanes[4];
        value.Store(lanes);
        TransferBlobLanes(t, lanes, &value);
    }
    else if constexpr (std::is_same_v<T, math::float4> || std::is_same_v<T, math::float3>)
        TransferBlobLanes(t, &value.x, &value);
    else if constexpr (std::is_same_v<T, math::xform>)
        t.TransferField(sizeof(math::xform), &value, alignof(math::xform),
                        [&]
                        {
                            TransferBlob(t, value.t, "t");
                            TransferBlob(t, value.q, "q");
                            TransferBlob(t, value.s, "s");
                        });
    else if constexpr (requires {
                           value.Get();
                           value.IsNull();
                       })
        TransferOffsetPtr(t, value, name);
    else
        TransferBlobStruct(t, value);
}

// The clone's fast path. A record whose bytes already lie at their blob positions (every field
// where the writer puts it, its size its blob size) becomes its block by one copy of its bytes,
// its padding cleared and its offset pointers rewritten: the writer's bytes without a store per
// field. Whether a type qualifies is found once per type by a pass over its transfer routine; a
// clone that meets one that does not is written by the writer instead.
struct NativeBlobLayout
{
    static constexpr size_t kMaxSize = 256;
    bool native = false;
    // 0xFF over the bytes fields cover, 0 over padding, 0 past the record.
    alignas(16) uint8_t keep[kMaxSize] = {};
};

// Walks a record's transfer routine with the writer's alignment rules, checking that each field's
// blob position is its offset in the record and marking the bytes fields cover.
class NativeLayoutProbe
{
  public:
    NativeLayoutProbe(const void* base, size_t size) : m_Base(static_cast<const uint8_t*>(base)), m_Size(size) {}

    static constexpr bool IsPointerDebugEnabled() { return false; }
    static constexpr bool ShouldSwapEndian() { return false; }
    static constexpr bool IsBeginningNextBlock() { return false; }
    static constexpr bool Uses64BitOffsets() { return true; }

    void AlignCurrentField(size_t alignment) { m_Position = (m_Position + alignment - 1) & ~uint64_t(alignment - 1); }
    template <typename WriteFunction>
    void TransferField(uint64_t, const void* source, size_t alignment, WriteFunction&& write)
    {
        AlignCurrentField(alignment);
        Place(source, 0);
        write();
    }
    template <typename T> void Transfer(T& value, const char*, uint32_t = 0)
    {
        AlignCurrentField(alignof(T));
        Place(&value, sizeof(T));
    }
    void WriteValueBytes(const void* data, size_t size) { Place(data, size); }
    void Pointer(const void* field)
    {
        AlignCurrentField(8);
        Place(field, 8);
    }

    // The layout once the routine has run; `blobSize` is the size pass's answer for the type.
    NativeBlobLayout Finish(uint64_t blobSize) const
    {
        NativeBlobLayout layout;
        if (!m_Consistent || blobSize != m_Size || m_Position > m_Size)
            return layout;
        for (size_t i = 0; i < m_Size; ++i)
            layout.keep[i] = m_Covered[i] ? 0xFF : 0;
        layout.native = true;
        return layout;
    }

  private:
    // A field at `address` (a copy of the record's lanes lies elsewhere: only its position counts).
    void Place(const void* address, size_t size)
    {
        const uint8_t* at = static_cast<const uint8_t*>(address);
        if (at >= m_Base && at < m_Base + m_Size && uint64_t(at - m_Base) != m_Position)
            m_Consistent = false;
        if (m_Position + size > m_Size)
        {
            m_Consistent = false;
            return;
        }
        for (size_t i = 0; i < size; ++i)
            m_Covered[m_Position + i] = true;
        m_Position += size;
    }

    const uint8_t* m_Base;
    size_t m_Size;
    uint64_t m_Position = 0;
    bool m_Consistent = true;
    bool m_Covered[NativeBlobLayout::kMaxSize] = {};
};

template <typename T> void TransferOffsetPtr(NativeLayoutProbe& t, OffsetPtr<T>& pointer, const char*)
{
    t.Pointer(&pointer);
}
template <typename T> void TransferOffsetArray(NativeLayoutProbe& t, OffsetPtr<T>& pointer, uint32_t, const char*)
{
    t.Pointer(&pointer);
}

template <typename S> const NativeBlobLayout& GetNativeBlobLayout()
{
    static const NativeBlobLayout layout = []
    {
        if constexpr (sizeof(S) > NativeBlobLayout::kMaxSize || !std::is_default_constructible_v<S>)
            return NativeBlobLayout{};
        else
        {
            S value{};
            NativeLayoutProbe probe(&value, sizeof(S));
            value.Transfer(probe);
            return probe.Finish(GetBlobElementSize<S>(true));
        }
    }();
    return layout;
}

// Writes a tree of native records into a byte buffer, block by block in the writer's order.
class NativeBlobCloner
{
  public:
    explicit NativeBlobCloner(dynamic_array<uint8_t>& buffer) : m_Buffer(buffer) {}

    bool Failed() const { return m_Failed; }

    // The transfer routine's plain fields are already in place: only its pointers do anything.
    static constexpr bool IsPointerDebugEnabled() { return false; }
    static constexpr bool ShouldSwapEndian() { return false; }
    static constexpr bool IsBeginningNextBlock() { return false; }
    static constexpr bool Uses64BitOffsets() { return true; }
    void AlignCurrentField(size_t) {}
    template <typename WriteFunction> void TransferField(uint64_t, const void*, size_t, WriteFunction&& write)
    {
        write();
    }
    template <typename T> void Transfer(T&, const char*, uint32_t = 0) {}
    void WriteValueBytes(const void*, size_t) {}

    // `count` elements from `data` as a new block at the buffer's end, aligned to `alignment`.
    template <typename S> void WriteBlock(const S* data, uint32_t count, size_t alignment)
    {
        if (m_Failed)
            return;
        if constexpr (std::is_arithmetic_v<S> || std::is_same_v<S, float4>)
        {
            const uint64_t at = Open(uint64_t(count) * sizeof(S), alignment);
            memcpy(m_Buffer.data() + at, data, size_t(count) * sizeof(S));
        }
        else if constexpr (requires(const S& p) {
                               p.Get();
                               p.IsNull();
                           })
        {
            const uint64_t at = Open(uint64_t(count) * sizeof(S), alignment);
            for (uint32_t i = 0; i < count; ++i)
                WritePointerAt(at + uint64_t(i) * sizeof(S), data[i].Get(), 1);
        }
        else if constexpr (requires(S & s, NativeBlobCloner & c) { s.Transfer(c); })
        {
            const NativeBlobLayout& layout = GetNativeBlobLayout<S>();
            if (!layout.native)
            {
                m_Failed = true;
                return;
            }
            const uint64_t at = Open(uint64_t(count) * sizeof(S), alignment);
            uint8_t* block = m_Buffer.data() + at;
            for (uint32_t i = 0; i < count; ++i)
                CopyKept(block + size_t(i) * sizeof(S), reinterpret_cast<const uint8_t*>(data + i), layout.keep,
                         sizeof(S));
            const uint8_t* outerSource = m_Source;
            const uint64_t outerPosition = m_Position;
            for (uint32_t i = 0; i < count; ++i)
            {
                m_Source = reinterpret_cast<const uint8_t*>(data + i);
                m_Position = at + uint64_t(i) * sizeof(S);
                const_cast<S&>(data[i]).Transfer(*this);
            }
            m_Source = outerSource;
            m_Position = outerPosition;
        }
        else
            m_Failed = true;
    }

    // A pointer field of the record being fixed up, and its pointee's block.
    template <typename T> void WritePointer(const OffsetPtr<T>& field, const T* target, uint32_t count)
    {
        WritePointerAt(m_Position + uint64_t(reinterpret_cast<const uint8_t*>(&field) - m_Source), target, count);
    }

  private:
    template <typename T> void WritePointerAt(uint64_t field, const T* target, uint32_t count)
    {
        int64_t offset = 0;
        if (target != nullptr && count != 0)
            offset = int64_t(AlignUp(m_Buffer.size(), alignof(T)) - field);
        memcpy(m_Buffer.data() + field, &offset, sizeof offset);
        if (offset != 0)
            WriteBlock(target, count, alignof(T));
    }

    // Grows the buffer by a zeroed gap and a block of `size` bytes; the block's position.
    uint64_t Open(uint64_t size, size_t alignment)
    {
        const size_t end = m_Buffer.size();
        const uint64_t at = AlignUp(end, alignment);
        m_Buffer.resize_uninitialized(size_t(at + size));
        for (size_t i = end; i < at; ++i)
            m_Buffer.data()[i] = 0;
        return at;
    }

    // A record's bytes with its padding cleared, sixteen at a time (its padding is a few scattered
    // bytes), in one pass over source and block.
    static void CopyKept(uint8_t* block, const uint8_t* record, const uint8_t* keep, size_t size)
    {
        size_t i = 0;
        for (; i + 16 <= size; i += 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + i));
            const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(keep + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), _mm_and_si128(bytes, mask));
        }
        if (i + 8 <= size)
        {
            CopyKeptWord<uint64_t>(block + i, record + i, keep + i);
            i += 8;
        }
        if (i + 4 <= size)
        {
            CopyKeptWord<uint32_t>(block + i, record + i, keep + i);
            i += 4;
        }
        for (; i < size; ++i)
            block[i] = record[i] & keep[i];
    }
    template <typename W> static void CopyKeptWord(uint8_t* block, const uint8_t* record, const uint8_t* keep)
    {
        W bytes, mask;
        memcpy(&bytes, record, sizeof(W));
        memcpy(&mask, keep, sizeof(W));
        bytes &= mask;
        memcpy(block, &bytes, sizeof(W));
    }
    static uint64_t AlignUp(uint64_t v, size_t alignment) { return (v + alignment - 1) & ~uint64_t(alignment - 1); }

    dynamic_array<uint8_t>& m_Buffer;
    const uint8_t* m_Source = nullptr; // the record being fixed up, and its block's position
    uint64_t m_Position = 0;
    bool m_Failed = false;
};

template <typename T> void TransferOffsetPtr(NativeBlobCloner& t, OffsetPtr<T>& pointer, const char*)
{
    t.WritePointer(pointer, pointer.Get(), 1);
}
template <typename T> void TransferOffsetArray(NativeBlobCloner& t, OffsetPtr<T>& pointer, uint32_t count, const char*)
{
    t.WritePointer(pointer, pointer.Get(), count);
}

// Clones `root` and everything it points to into one block from the allocator (alignment 16),
// through a temporary buffer (label DynamicArray once it outgrows its room on the stack) and 64-bit
// offsets. `length` is the blob's size also when the allocator has no memory (the answer is then
// null). Blobs are used in place.
template <typename S> S* CloneBlob(const S& root, memory::Allocator& allocator, size_t& length)
{
    // The buffer starts in room on the stack, so that a usual memory costs the result's allocation
    // alone; a larger one moves to the heap as it grows.
    alignas(16) uint8_t room[4096];
    dynamic_array<uint8_t> buffer(kMemDynamicArray);
    buffer.assign_external_room(room, sizeof room);
    NativeBlobCloner cloner(buffer);
    cloner.WriteBlock(&root, 1, alignof(S));
    if (cloner.Failed())
    {
        buffer.resize_uninitialized(0);
        BlobWriter writer(buffer, 0, -2);
        TransferBlobStruct(writer, const_cast<S&>(root));
        // A routine whose writes disagree with its size pass (logged by the writer) gives no blob.
        if (writer.HasError())
        {
            length = buffer.size();
            return nullptr;
        }
    }
    length = buffer.size();
    void* block = allocator.Allocate(length, 16);
    if (block != nullptr && length != 0)
        memcpy(block, buffer.data(), length);
    return static_cast<S*>(block);
}
} // namespace kinetra
