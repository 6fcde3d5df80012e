/*
 * Keeps key/value pairs in one flat bucket array and resizes that array only while inserting.
 * Insert first lets ResizeDelta act on a shrink that Erase left pending or on a lack of room, and
 * only then probes for the key. Find and Erase never move buckets, so a returned Bucket pointer
 * holds until the next Insert or Set, which may rebuild the array even when the key is already
 * present. The table takes no lock, so threads sharing it must synchronise outside.
 */
#pragma once
// Open-addressing table shared by the instance-ID map and the class registry's maps: power-of-two
// buckets, at most half full, triangular probing, tombstones for erased keys and a lazy shrink.
// Keys are plain values (integers or C-string pointers); the traits give the empty and deleted
// keys, the hash and the equality.
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Memory/MemoryManager.h"

template<typename Key, typename Value, typename Traits>
class OpenHashTable
{
public:
    // Buckets live in raw memory: fields are assigned, never constructed, and no destructor runs
    // when the array is freed. Key and Value must therefore be plain types.
    struct Bucket
    {
        Key key;
        Value value;
    };

    static constexpr uint32_t kMinimumBuckets = 32;

    explicit OpenHashTable(MemLabel label, uint32_t requestedBuckets = kMinimumBuckets) : m_Label(label)
    {
        // The request counts buckets, not elements: 100 gives 128 buckets, which take 64 entries
        // before growing.
        uint32_t size = kMinimumBuckets;
        while (size < requestedBuckets)
            size *= 2;
        Allocate(size);
    }
    ~OpenHashTable() { TARVO_FREE(m_Label, m_Buckets); }
    OpenHashTable(const OpenHashTable&) = delete;
    OpenHashTable& operator=(const OpenHashTable&) = delete;

    uint32_t size() const { return m_Elements - m_Deleted; }
    uint32_t bucket_count() const { return m_BucketCount; }
    uint32_t deleted_count() const { return m_Deleted; }

    // The bucket of the key, or null.
    Bucket* Find(Key key) const
    {
        // With nothing live, this avoids walking over leftover tombstones.
        if (m_Elements == m_Deleted)
            return nullptr;
        const uint32_t mask = m_BucketCount - 1;
        uint32_t pos = Traits::Hash(key) & mask;
        // Offsets from the home bucket run 0, 1, 3, 6, 10. On a power-of-two array this sequence
        // reaches every bucket, and the load limit keeps some empty, so the loop ends.
        for (uint32_t step = 1;; ++step)
        {
            Bucket& b = m_Buckets[pos];
            if (Traits::IsEmpty(b.key))
                return nullptr;
            if (!Traits::IsDeleted(b.key) && Traits::Equal(b.key, key))
                return &b;
            pos = (pos + step) & mask;
        }
    }

    // Inserts unless the key is present; returns the bucket that holds the key afterwards and
    // whether it was inserted now.
    Bucket* Insert(Key key, Value value, bool* inserted = nullptr)
    {
        // Must come before the mask and position are computed, since it can replace the array.
        ResizeDelta(1);
        const uint32_t mask = m_BucketCount - 1;
        uint32_t pos = Traits::Hash(key) & mask;
        Bucket* firstDeleted = nullptr;
        for (uint32_t step = 1;; ++step)
        {
            Bucket& b = m_Buckets[pos];
            if (Traits::IsEmpty(b.key))
                break;
            if (Traits::IsDeleted(b.key))
            {
                // Remember the first tombstone but keep walking: the key may sit further along,
                // and stopping here could store it twice.
                if (firstDeleted == nullptr)
                    firstDeleted = &b;
            }
            else if (Traits::Equal(b.key, key))
            {
                if (inserted)
                    *inserted = false;
                return &b;
            }
            pos = (pos + step) & mask;
        }
        Bucket* target;
        if (firstDeleted != nullptr)
        {
            target = firstDeleted;
            // Reusing a tombstone leaves m_Elements alone: 10 elements with 3 deleted become 10
            // with 2, so size() goes from 7 to 8.
            --m_Deleted;
        }
        else
        {
            target = &m_Buckets[pos];
            ++m_Elements;
        }
        target->key = key;
        target->value = value;
        if (inserted)
            *inserted = true;
        return target;
    }

    // Inserts or overwrites the value of an existing key.
    void Set(Key key, Value value) { Insert(key, value)->value = value; }

    bool Erase(Key key)
    {
        Bucket* b = Find(key);
        if (b == nullptr)
            return false;
        // Marking the bucket empty instead would cut the probe chain and hide keys stored beyond
        // it.
        b->key = Traits::Deleted();
        b->value = Value();
        ++m_Deleted;
        // Shrinking waits for the next insert, so erasing from within a ForEach callback does not
        // move the array.
        m_ShrinkPending = true;
        return true;
    }

    // Visits the live buckets in array order.
    template<typename F>
    void ForEach(F&& f) const
    {
        for (uint32_t i = 0; i < m_BucketCount; ++i)
        {
            const Bucket& b = m_Buckets[i];
            if (!Traits::IsEmpty(b.key) && !Traits::IsDeleted(b.key))
                f(b.key, b.value);
        }
    }

private:
    // Does not free the previous array; Rebuild saves that pointer first.
    void Allocate(uint32_t size)
    {
        m_Buckets = static_cast<Bucket*>(TARVO_MALLOC(m_Label, sizeof(Bucket) * size));
        for (uint32_t i = 0; i < size; ++i)
        {
            m_Buckets[i].key = Traits::Empty();
            m_Buckets[i].value = Value();
        }
        m_BucketCount = size;
        m_Elements = 0;
        m_Deleted = 0;
        m_GrowThreshold = static_cast<uint32_t>(size * 0.5);
        m_ShrinkThreshold = static_cast<uint32_t>(size * 0.2);
    }

    // The comparison is strict: 15 gives 32 buckets, 16 already gives 64.
    static uint32_t SizeFor(uint32_t count)
    {
        uint32_t size = kMinimumBuckets;
        while (!(count < size * 0.5))
            size *= 2;
        return size;
    }

    void Rebuild(uint32_t newSize)
    {
        Bucket* old = m_Buckets;
        const uint32_t oldCount = m_BucketCount;
        Allocate(newSize);
        const uint32_t mask = m_BucketCount - 1;
        for (uint32_t i = 0; i < oldCount; ++i)
        {
            if (Traits::IsEmpty(old[i].key) || Traits::IsDeleted(old[i].key))
                continue;
            uint32_t pos = Traits::Hash(old[i].key) & mask;
            // Keys are already distinct, so the first empty bucket will do without comparing.
            for (uint32_t step = 1; !Traits::IsEmpty(m_Buckets[pos].key); ++step)
                pos = (pos + step) & mask;
            m_Buckets[pos] = old[i];
            ++m_Elements;
        }
        TARVO_FREE(m_Label, old);
    }

    void MaybeShrink()
    {
        const uint32_t live = m_Elements - m_Deleted;
        if (live < m_ShrinkThreshold && m_BucketCount > kMinimumBuckets)
        {
            // With 128 buckets and 5 live entries, 64 is still too sparse (5 < 12), so the result
            // is 32.
            uint32_t newSize = m_BucketCount / 2;
            while (newSize > kMinimumBuckets && live < static_cast<uint32_t>(newSize * 0.2))
                newSize /= 2;
            Rebuild(newSize);
        }
        m_ShrinkPending = false;
    }

    void ResizeDelta(uint32_t delta)
    {
        if (m_ShrinkPending)
            MaybeShrink();
        if (m_Elements + delta <= m_GrowThreshold)
            return;
        if (m_BucketCount >= SizeFor(m_Elements + delta))
            return;
        // Tombstones count towards the limit but not the new size: at 32 buckets, 16 elements with
        // 5 deleted plus one new need room for 12, so the table is rebuilt at 32, just without
        // tombstones.
        Rebuild(SizeFor(m_Elements + delta - m_Deleted));
    }

    Bucket* m_Buckets = nullptr;
    uint32_t m_BucketCount = 0;
    uint32_t m_Elements = 0; // live plus deleted
    uint32_t m_Deleted = 0;
    uint32_t m_GrowThreshold = 0;
    uint32_t m_ShrinkThreshold = 0;
    bool m_ShrinkPending = false;
    MemLabel m_Label;
};

// -1 and -2 are reserved as bucket markers and must never be inserted as keys.
struct IntegerKeyTraits
{
    static int32_t Empty() { return -1; }
    static int32_t Deleted() { return -2; }
    static bool IsEmpty(int32_t k) { return k == -1; }
    static bool IsDeleted(int32_t k) { return k == -2; }
    static uint32_t Hash(int32_t k) { return core::HashInt32Jenkins(static_cast<uint32_t>(k)); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};
