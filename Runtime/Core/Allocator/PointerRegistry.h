#pragma once
// Presence bit map over the user address space, one bit per 16-byte granule, holding every block
// an allocator handed out. Nodes are zeroed system blocks created on demand and freed as soon as
// they are empty. Callers serialise access.
#include <cstddef>
#include <cstdint>

class PointerRegistry
{
public:
    PointerRegistry();
    ~PointerRegistry();
    PointerRegistry(const PointerRegistry&) = delete;
    PointerRegistry& operator=(const PointerRegistry&) = delete;

    // False when the address cannot be tracked (above the 48-bit user space) or a node could not
    // be created; the registry is unchanged then.
    bool Add(const void* p);
    // False when the pointer was not registered.
    bool Remove(const void* p);
    bool Contains(const void* p) const;
    // Bytes of all live nodes.
    size_t GetOverheadBytes() const { return m_OverheadBytes; }

    static constexpr int kLevelCount = 6;

private:
    struct Node;
    Node* m_Top[256]; // address bits 40-47
    size_t m_OverheadBytes;
};
