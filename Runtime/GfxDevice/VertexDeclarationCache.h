#pragma once
// Vertex declarations per channel layout. Look-ups that hit the committed table take no lock;
// new entries go to a pending table under a mutex and move to the committed table at
// CommitPending, which the engine calls only while no other thread is inside the cache (frame
// end, device teardown). Both tables are sorted by a byte comparison of the layout.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <atomic>
#include <cstdint>

class VertexDeclaration;

class VertexDeclarationCache
{
  public:
    VertexDeclarationCache() = default;
    // Subclasses call Clear in their destructor: declarations are theirs to destroy.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout);
    void CommitPending();
    // Destroys every declaration and advances the clear generation, so holders of declarations
    // from any cache (the vertex formats) know to ask again.
    void Clear();
    static uint32_t GetClearGeneration() { return s_ClearGeneration.load(std::memory_order_acquire); }
    size_t GetCommittedCount() const { return m_Committed.size(); }
    size_t GetPendingCount();

  protected:
    virtual VertexDeclaration* CreateDeclaration(const VertexChannelLayout& layout) = 0;
    virtual void DestroyDeclaration(VertexDeclaration* declaration) = 0;

  private:
    struct Entry
    {
        VertexChannelLayout layout;
        VertexDeclaration* declaration;
    };
    typedef dynamic_array<Entry, 16> EntryArray;
    static const Entry* Find(const EntryArray& entries, const VertexChannelLayout& layout);
    static void InsertSorted(EntryArray& entries, const Entry& entry);

    EntryArray m_Committed{kMemVertexData};
    EntryArray m_Pending{kMemVertexData};
    Mutex m_Mutex;
    static std::atomic<uint32_t> s_ClearGeneration;
};
