#pragma once
// Presence bit map over the user address space, one bit per 16-byte granule, holding every block
// an allocator handed out. The upper levels (one per 32 MB of address space and above) are kept
// once made; the lower levels are created on demand and leave the map as soon as they are empty.
// Each shard keeps the last emptied node of each lower level for its next new node, so a block
// that is freed and made again (a growing array) does not free and zero-allocate nodes each time.
// Each 32 MB window belongs to one of 64 shard locks, so threads working in different heaps do
// not contend.
#include <cstddef>
#include <cstdint>

class PointerRegistry
{
  public:
    static constexpr int kShardCount = 64;

    struct alignas(64) ShardLock
    {
        int locked = 0;
        // Emptied (all-zero) nodes of the lower levels, kept under the lock; not in the overhead.
        void* spare[3] = {};
        void Lock();
        void Unlock() { __atomic_store_n(&locked, 0, __ATOMIC_RELEASE); }
    };

    PointerRegistry();
    ~PointerRegistry();
    PointerRegistry(const PointerRegistry&) = delete;
    PointerRegistry& operator=(const PointerRegistry&) = delete;

    static int ShardOf(const void* p)
    {
        return static_cast<int>(((reinterpret_cast<uintptr_t>(p) >> 25) * 0x9E3779B1u >> 7) & (kShardCount - 1));
    }
    ShardLock& LockFor(const void* p) { return m_Locks[ShardOf(p)]; }

    // Each takes the pointer's shard lock.
    bool Add(const void* p);
    bool Remove(const void* p);
    bool Contains(const void* p);

    // The same with the shard lock already held by the caller.
    // Add: false when the address cannot be tracked (above the 48-bit user space) or a node
    // could not be created; the registry is unchanged then. Remove: false when not registered.
    bool AddLocked(const void* p);
    bool RemoveLocked(const void* p);
    bool ContainsLocked(const void* p) const;

    // Bytes of all live nodes.
    size_t GetOverheadBytes() const { return __atomic_load_n(&m_OverheadBytes, __ATOMIC_RELAXED); }

  private:
    void** WindowSlot(uintptr_t address, bool create);
    void AddOverhead(size_t bytes) { __atomic_add_fetch(&m_OverheadBytes, bytes, __ATOMIC_RELAXED); }
    void SubtractOverhead(size_t bytes) { __atomic_sub_fetch(&m_OverheadBytes, bytes, __ATOMIC_RELAXED); }

    void* m_Top[256]; // address bits 40-47
    size_t m_OverheadBytes;
    ShardLock m_Locks[kShardCount];
};

class PointerRegistryScopedLock
{
  public:
    explicit PointerRegistryScopedLock(PointerRegistry::ShardLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~PointerRegistryScopedLock() { m_Lock.Unlock(); }
    PointerRegistryScopedLock(const PointerRegistryScopedLock&) = delete;
    PointerRegistryScopedLock& operator=(const PointerRegistryScopedLock&) = delete;

  private:
    PointerRegistry::ShardLock& m_Lock;
};
