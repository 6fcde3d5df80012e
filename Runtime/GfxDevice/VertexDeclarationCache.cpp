/*
 * Keeps one declaration per distinct layout in two sorted tables, with creation and destruction
 * left to the subclass. A look-up tries the committed table, then the pending one under the mutex,
 * and creates an entry only if both miss.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <algorithm>

std::atomic<uint32_t> VertexDeclarationCache::s_ClearGeneration{0};

const VertexDeclarationCache::Entry* VertexDeclarationCache::Find(const EntryArray& entries,
                                                                  const VertexChannelLayout& layout)
{
    // Gives the first entry not less than the layout, which may be a different one, hence the
    // equality test.
    const Entry* it = std::lower_bound(entries.begin(), entries.end(), layout,
                                       [](const Entry& e, const VertexChannelLayout& l) { return e.layout < l; });
    if (it != entries.end() && it->layout == layout)
        return it;
    return nullptr;
}

void VertexDeclarationCache::InsertSorted(EntryArray& entries, const Entry& entry)
{
    const Entry* at = std::lower_bound(entries.begin(), entries.end(), entry.layout,
                                       [](const Entry& e, const VertexChannelLayout& l) { return e.layout < l; });
    // Taken as an index before push_back, which may move the storage and leave the pointer
    // dangling. Inserting B into A, C, D gives index 1; C and D shift up and B lands between A and
    // C.
    const size_t index = static_cast<size_t>(at - entries.begin());
    entries.push_back(entry);
    for (size_t i = entries.size() - 1; i > index; --i)
        entries[i] = entries[i - 1];
    entries[index] = entry;
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    if (const Entry* committed = Find(m_Committed, layout))
        return committed->declaration;
    Mutex::AutoLock lock(m_Mutex);
    // Another thread may have added this layout while this one waited for the mutex.
    if (const Entry* pending = Find(m_Pending, layout))
        return pending->declaration;
    Entry entry;
    entry.layout = layout;
    entry.declaration = CreateDeclaration(layout);
    InsertSorted(m_Pending, entry);
    return entry.declaration;
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.size();
}

void VertexDeclarationCache::CommitPending()
{
    for (const Entry& entry : m_Pending)
    {
        if (Find(m_Committed, entry.layout) == nullptr)
            InsertSorted(m_Committed, entry);
        else
            DestroyDeclaration(entry.declaration); // the committed entry stays; nothing else holds this one
    }
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    // Moves pending entries over first, so the one loop below destroys them too.
    CommitPending();
    for (const Entry& entry : m_Committed)
        DestroyDeclaration(entry.declaration);
    m_Committed.clear();
    s_ClearGeneration.fetch_add(1, std::memory_order_release);
}
