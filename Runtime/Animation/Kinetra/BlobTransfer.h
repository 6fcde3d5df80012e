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
    BlobWriter writer(buffer, 0, -2);
    TransferBlobStruct(writer, const_cast<S&>(root));
    length = buffer.size();
    // A routine whose writes disagree with its size pass (logged by the writer) gives no blob.
    if (writer.HasError())
        return nullptr;
    void* block = allocator.Allocate(length, 16);
    if (block != nullptr && length != 0)
        memcpy(block, buffer.data(), length);
    return static_cast<S*>(block);
}
} // namespace kinetra
