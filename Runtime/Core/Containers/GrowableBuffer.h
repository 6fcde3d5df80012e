/*
 * Keeps raw bytes in one heap block that grows by reallocation. Append calls Reserve when the
 * block is too small, so growth can move the data, and pointers from GetData or an earlier Append
 * hold only until then. LabelledBuffer allocates nothing itself: it takes over a block passed in
 * and can be moved but not copied.
 */
#pragma once
// Byte buffers of command streams (64-byte aligned) and a labelled block holder.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class GrowableBuffer
{
  public:
    explicit GrowableBuffer(MemLabel label = kMemDefault)
        : m_Label(label), m_Data(nullptr), m_Capacity(0), m_Size(0), m_Extra(0)
    {
    }
    // The copy gets its own block of the same capacity, but only the first m_Size bytes are
    // filled.
    GrowableBuffer(const GrowableBuffer& other)
        : m_Label(other.m_Label), m_Data(nullptr), m_Capacity(other.m_Capacity), m_Size(other.m_Size),
          m_Extra(other.m_Extra)
    {
        if (m_Capacity != 0)
        {
            m_Data = static_cast<uint8_t*>(
                MallocWithLabel(m_Capacity, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
            memcpy(m_Data, other.m_Data, m_Size);
        }
    }
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
    ~GrowableBuffer()
    {
        if (m_Data)
            FreeWithLabel(m_Data, m_Label);
    }

    void Reserve(size_t bytes)
    {
        if (bytes <= m_Capacity)
            return;
        m_Data = static_cast<uint8_t*>(
            ReallocWithLabel(m_Data, bytes, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
        m_Capacity = bytes;
    }
    // Appends bytes, doubling the capacity when needed; returns where they went.
    void* Append(const void* bytes, size_t count)
    {
        // At capacity 64 and size 60, adding 10 bytes reserves 128, while adding 100 reserves
        // exactly the 160 needed.
        if (m_Size + count > m_Capacity)
            Reserve(m_Size + count > 2 * m_Capacity ? m_Size + count : 2 * m_Capacity);
        uint8_t* at = m_Data + m_Size;
        // With null bytes the range is still counted but left unwritten, to be filled through the
        // returned pointer.
        if (bytes)
            memcpy(at, bytes, count);
        m_Size += count;
        return at;
    }
    // Keeps the block and its capacity for reuse; m_Extra stays as well.
    void Clear() { m_Size = 0; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    uint64_t GetExtra() const { return m_Extra; }
    void SetExtra(uint64_t v) { m_Extra = v; }

    static constexpr size_t kAlignment = 64;

  private:
    MemLabel m_Label;
    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Size;
    uint64_t m_Extra;
};

// Owns a block and frees it with the label it was allocated with.
struct LabelledBuffer
{
    void* data = nullptr;
    MemLabel label = kMemDefault;

    LabelledBuffer() = default;
    LabelledBuffer(void* d, MemLabel l) : data(d), label(l) {}
    LabelledBuffer(const LabelledBuffer&) = delete;
    LabelledBuffer& operator=(const LabelledBuffer&) = delete;
    // Nulling the source leaves one owner, so the block is freed once.
    LabelledBuffer(LabelledBuffer&& o) noexcept : data(o.data), label(o.label) { o.data = nullptr; }
    ~LabelledBuffer()
    {
        if (data)
            FreeWithLabel(data, label);
    }
};
