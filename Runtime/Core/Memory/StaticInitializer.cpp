/*
 * Keeps a fixed table of start-up and clean-up callbacks that static constructors fill and the
 * engine later walks. The table needs no allocator, so registering works during static
 * construction. RunStaticInitializers sorts it and calls each pending init, and RunStaticCleanups
 * walks the same table backwards. Static object holders enter themselves with their own address as
 * userData.
 */
#include "Runtime/Core/Memory/StaticInitializer.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct StaticInitEntry
{
    int order;
    void* userData;
    StaticInitFunction init;
    StaticInitFunction cleanup;
    bool done;
};

// Zero-initialised storage: valid before any static constructor runs.
int g_EntryCount;
StaticInitEntry g_Entries[kMaxStaticInitEntries];

// The destination must hold 32 bytes: a 40-character name keeps its first 31 and the terminator,
// and null becomes an empty string.
void CopyLimited(char* destination, const char* source)
{
    if (source == nullptr)
    {
        destination[0] = '\0';
        return;
    }
    strncpy(destination, source, 31);
    destination[31] = '\0';
}
} // namespace

void RegisterStaticInitCleanup(StaticInitFunction init, StaticInitFunction cleanup, int order, void* userData)
{
    if (g_EntryCount >= kMaxStaticInitEntries)
    {
        // Runs during static construction, before the log exists.
        fprintf(stderr, "Too many static initialisers: the limit is %d entries.\n", kMaxStaticInitEntries);
        fflush(stderr);
        exit(-1);
    }
    g_Entries[g_EntryCount++] = {order, userData, init, cleanup, false};
}

void RunStaticInitializers()
{
    // The sort is not stable, so entries with equal order run in no promised sequence.
    std::sort(g_Entries, g_Entries + g_EntryCount,
              [](const StaticInitEntry& a, const StaticInitEntry& b) { return a.order < b.order; });
    // Initialisers may register further entries; they run in the same walk.
    for (int i = 0; i < g_EntryCount; ++i)
    {
        // The table never moves, so this reference survives an init that registers more. Such an
        // entry is appended unsorted and runs after those already present, whatever its order.
        StaticInitEntry& entry = g_Entries[i];
        if (entry.init != nullptr && !entry.done)
        {
            entry.done = true;
            entry.init(entry.userData);
        }
    }
}

void RunStaticCleanups()
{
    for (int i = g_EntryCount - 1; i >= 0; --i)
    {
        // Called even when the entry had no init, so a clean-up must cope with finding nothing to
        // undo.
        if (g_Entries[i].cleanup != nullptr)
            g_Entries[i].cleanup(g_Entries[i].userData);
    }
}

int GetStaticInitEntryCount()
{
    return g_EntryCount;
}

void StaticObjectHolderBase::RegisterHolder(const char* name, const char* group, StaticObjectCreation creation,
                                            int order, StaticInitFunction create, StaticInitFunction destroy)
{
    CopyLimited(m_Name, name);
    CopyLimited(m_Group, group);
    if (creation == kCreateObjectNow)
        create(this);
    // An object created at once registers no init, yet its destroy still runs at clean-up.
    RegisterStaticInitCleanup(creation == kCreateObjectOnInitialize ? create : nullptr, destroy, order, this);
}

void* StaticObjectHolderBase::AllocateObjectMemory(size_t size)
{
    return MallocWithLabel(size, static_cast<size_t>(m_Alignment), m_Label, kAllocateOptionNone, "", __LINE__);
}

void StaticObjectHolderBase::FreeObjectMemory()
{
    FreeWithLabel(m_Object, m_Label);
    m_Object = nullptr;
}
