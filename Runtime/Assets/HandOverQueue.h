#pragma once
// Lock-free hand-over from exactly one producer thread to exactly one consumer thread: a chain of
// blocks. The producer appends into the tail block and, when it is full, links a new block as large
// as the queue's whole capacity rounded down to a power of two (so capacity doubles). The consumer
// reads the head block and frees it once it has read all of it and the producer has moved on.
// A record becomes visible only whole.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

template <typename T> class HandOverQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "records are copied bytewise between threads");

  public:
    // The first block holds `firstBlockBytes` (at least one record).
    HandOverQueue(size_t firstBlockBytes, MemLabel label) : m_Label(label)
    {
        Block* first = NewBlock(firstBlockBytes);
        m_Head = first;
        m_Tail = first;
    }
    ~HandOverQueue() { FreeAll(); }
    HandOverQueue(const HandOverQueue&) = delete;
    HandOverQueue& operator=(const HandOverQueue&) = delete;

    // Producer only.
    void Push(const T& record)
    {
        Block* tail = m_Tail;
        uint32_t written = tail->written.load(std::memory_order_relaxed);
        if (written == tail->capacity)
        {
            Block* next = NewBlock(RoundDownToPowerOfTwo(m_CapacityBytes.load(std::memory_order_relaxed)));
            tail->next.store(next, std::memory_order_release);
            m_Tail = next;
            tail = next;
            written = 0;
        }
        tail->Records()[written] = record;
        m_UsedBytes.fetch_add(sizeof(T), std::memory_order_relaxed);
        tail->written.store(written + 1, std::memory_order_release);
    }

    // Consumer only: the oldest record, or null when none is published.
    const T* Front()
    {
        Block* head = m_Head;
        if (head == nullptr)
            return nullptr;
        if (m_Read == head->capacity)
        {
            // Read to the end: the producer has linked the next block or is about to.
            Block* next = head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            m_Head = next;
            m_Read = 0;
            FreeBlock(head);
            head = next;
        }
        if (m_Read < head->written.load(std::memory_order_acquire))
            return &head->Records()[m_Read];
        return nullptr;
    }
    // Consumer only, after Front answered a record.
    void Pop()
    {
        ++m_Read;
        m_UsedBytes.fetch_sub(sizeof(T), std::memory_order_relaxed);
    }
    // Consumer only.
    bool IsEmpty() { return Front() == nullptr; }

    // Only once the producer is done (or with no producer): frees every block. The queue is
    // unusable for pushing afterwards.
    void FreeAll()
    {
        Block* block = m_Head;
        while (block != nullptr)
        {
            Block* next = block->next.load(std::memory_order_acquire);
            FreeBlock(block);
            block = next;
        }
        m_Head = nullptr;
        m_Tail = nullptr;
        m_Read = 0;
        m_UsedBytes.store(0, std::memory_order_relaxed);
    }

    size_t GetUsedBytes() const { return m_UsedBytes.load(std::memory_order_relaxed); }
    size_t GetCapacityBytes() const { return m_CapacityBytes.load(std::memory_order_relaxed); }

  private:
    struct Block
    {
        std::atomic<Block*> next{nullptr};
        std::atomic<uint32_t> written{0};
        uint32_t capacity = 0; // records
        T* Records() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kHeaderSize); }
    };
    static constexpr size_t kHeaderSize = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

    static size_t RoundDownToPowerOfTwo(size_t value)
    {
        size_t result = 1;
        while (result <= value / 2)
            result *= 2;
        return result;
    }

    Block* NewBlock(size_t bytes)
    {
        size_t records = bytes / sizeof(T);
        if (records == 0)
            records = 1;
        if (records > 0xFFFFFFFFu)
            records = 0xFFFFFFFFu;
        void* memory = TARVO_MALLOC_ALIGNED(m_Label, kHeaderSize + records * sizeof(T),
                                            alignof(Block) > alignof(T) ? alignof(Block) : alignof(T));
        Block* block = new (memory) Block();
        block->capacity = static_cast<uint32_t>(records);
        m_CapacityBytes.fetch_add(records * sizeof(T), std::memory_order_relaxed);
        return block;
    }
    void FreeBlock(Block* block)
    {
        m_CapacityBytes.fetch_sub(block->capacity * sizeof(T), std::memory_order_relaxed);
        block->~Block();
        TARVO_FREE(m_Label, block);
    }

    MemLabel m_Label;
    Block* m_Head = nullptr; // consumer
    uint32_t m_Read = 0;     // consumer
    Block* m_Tail = nullptr; // producer
    std::atomic<size_t> m_UsedBytes{0};
    std::atomic<size_t> m_CapacityBytes{0};
};
