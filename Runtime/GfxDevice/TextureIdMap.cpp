/*
 * Keeps one hash map from texture identifiers to native handles, guarded by a global reader-writer
 * spin lock. Readers share the lock, while calls that change the map or its pointer take it alone.
 * The map pointer is tested under the lock, so a call that races with Cleanup finds either the
 * whole map or none. Lookups copy the entry out before unlocking, so a later replacement or
 * removal cannot change what the caller holds.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <sched.h>

void ReadWriteSpinLock::ReadLock()
{
    for (;;)
    {
        int32_t word = __atomic_load_n(&m_Word, __ATOMIC_RELAXED);
        // The weak exchange may fail even when the word did not change, which is harmless here
        // because the loop loads the word again. With two readers inside, 2 becomes 3.
        if (word != kWriterHeld &&
            __atomic_compare_exchange_n(&m_Word, &word, word + 1, true, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return;
        sched_yield();
    }
}

void ReadWriteSpinLock::ReadUnlock()
{
    __atomic_sub_fetch(&m_Word, 1, __ATOMIC_RELEASE);
}

void ReadWriteSpinLock::WriteLock()
{
    for (;;)
    {
        // Set again on each pass, because a failed exchange stores the current word here. A retry
        // with that value could swap out a reader count.
        int32_t expected = 0;
        if (__atomic_compare_exchange_n(&m_Word, &expected, kWriterHeld, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return;
        sched_yield();
    }
}

void ReadWriteSpinLock::WriteUnlock()
{
    __atomic_store_n(&m_Word, 0, __ATOMIC_RELEASE);
}

namespace
{
typedef core::hash_map<int32_t, NativeTextureEntry> NativeTextureMap;
ReadWriteSpinLock g_TextureIdMapLock;
NativeTextureMap* g_TextureIdMap = nullptr;
} // namespace

namespace TextureIdMap
{
void Initialize()
{
    g_TextureIdMapLock.WriteLock();
    if (g_TextureIdMap == nullptr)
        g_TextureIdMap = TARVO_NEW(NativeTextureMap, kMemGfxDevice)(kMemGfxDevice);
    g_TextureIdMapLock.WriteUnlock();
}

void Cleanup()
{
    g_TextureIdMapLock.WriteLock();
    // Detached under the lock and deleted after it: later callers see null, and no reader can
    // still be inside the old map.
    NativeTextureMap* map = g_TextureIdMap;
    g_TextureIdMap = nullptr;
    g_TextureIdMapLock.WriteUnlock();
    if (map != nullptr)
        TARVO_DELETE(map, kMemGfxDevice);
}

bool IsInitialized()
{
    g_TextureIdMapLock.ReadLock();
    const bool result = g_TextureIdMap != nullptr;
    g_TextureIdMapLock.ReadUnlock();
    return result;
}

void Register(TextureID id, intptr_t nativeTexture, TextureDimension dimension)
{
    g_TextureIdMapLock.WriteLock();
    if (g_TextureIdMap != nullptr)
    {
        NativeTextureEntry entry;
        entry.nativeTexture = nativeTexture;
        entry.dimension = dimension;
        g_TextureIdMap->insert_or_assign(id.m_ID, entry);
    }
    g_TextureIdMapLock.WriteUnlock();
}

void Unregister(TextureID id)
{
    g_TextureIdMapLock.WriteLock();
    if (g_TextureIdMap != nullptr)
        g_TextureIdMap->erase(id.m_ID);
    g_TextureIdMapLock.WriteUnlock();
}

bool Find(TextureID id, NativeTextureEntry& out)
{
    bool found = false;
    g_TextureIdMapLock.ReadLock();
    if (g_TextureIdMap != nullptr)
    {
        NativeTextureMap::const_iterator it = static_cast<const NativeTextureMap*>(g_TextureIdMap)->find(id.m_ID);
        if (it != g_TextureIdMap->end())
        {
            out = it->second;
            found = true;
        }
    }
    g_TextureIdMapLock.ReadUnlock();
    return found;
}

size_t Count()
{
    g_TextureIdMapLock.ReadLock();
    const size_t count = g_TextureIdMap != nullptr ? g_TextureIdMap->size() : 0;
    g_TextureIdMapLock.ReadUnlock();
    return count;
}
} // namespace TextureIdMap
