/*
 * Turns shader property names into IDs and back through one process-wide registry. A name is
 * looked up under the read lock first; a new one is checked against the built-in parameter tables,
 * copied and inserted under the write lock. Going back, the top two bits of the ID choose between
 * a built-in table and the registry's list. Registry and built-in tables are set up together on
 * first use and torn down together by the clean-up step.
 */
#include "Runtime/ShaderData/FastPropertyName.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
struct PropertyNameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

using PropertyNameMap =
    std::map<const char*, int32_t, PropertyNameLess, stl_allocator<std::pair<const char* const, int32_t>, kMemShader>>;

// `names` owns the copied texts, built-in names included, while `nameList` only borrows the
// interned ones, so the destructor frees the map's keys and nothing else. An interned ID is a
// position in `nameList`, so entries must not be removed or reordered.
struct FastPropertyNameRegistry
{
    PropertyNameMap names;
    dynamic_array<const char*> nameList = dynamic_array<const char*>(kMemShader);
    uint32_t nextID = 0;
    ReadWriteLock lock;

    ~FastPropertyNameRegistry()
    {
        for (auto& kv : names)
            TARVO_FREE(kMemShader, const_cast<char*>(kv.first));
    }
};

// Created on first use from any thread (a name object initialised during static start-up gets
// its ID at once, so no deferred list is needed) and by the start-up step; destroyed by the
// clean-up step.
std::atomic<FastPropertyNameRegistry*> gPropertyNames{nullptr};
std::mutex gPropertyNamesCreation;

char* CopyPropertyName(const char* name)
{
    const size_t n = strlen(name) + 1;
    char* copy = static_cast<char*>(TARVO_MALLOC_ALIGNED(kMemShader, n, 16));
    memcpy(copy, name, n);
    return copy;
}

// Needs the built-in tables filled. The table index is combined with the type tag, so vector 5
// becomes 0x40000005; -1 means that no table has the name.
int32_t BuiltinPropertyID(const char* name)
{
    int i = 0;
    if (IsVectorParamName(name, &i))
        return static_cast<int32_t>(kFastPropertyBuiltinVector | static_cast<uint32_t>(i));
    if (IsMatrixParamName(name, &i))
        return static_cast<int32_t>(kFastPropertyBuiltinMatrix | static_cast<uint32_t>(i));
    if (IsTextureParamName(name, &i))
        return static_cast<int32_t>(kFastPropertyBuiltinTexture | static_cast<uint32_t>(i));
    return -1;
}

int32_t InternPropertyName(FastPropertyNameRegistry& r, const char* name)
{
    {
        ReadWriteLock::AutoReadLock read(r.lock);
        auto it = r.names.find(name);
        if (it != r.names.end())
            return it->second;
    }
    const int32_t builtin = BuiltinPropertyID(name);
    char* copy = CopyPropertyName(name);
    ReadWriteLock::AutoWriteLock write(r.lock);
    // Another thread may have inserted the name between the two locks. Without this second lookup
    // the name would use up another ID and the copy would have no owner.
    auto it = r.names.find(name);
    if (it != r.names.end())
    {
        TARVO_FREE(kMemShader, copy);
        return it->second;
    }
    int32_t id = builtin;
    if (id == -1)
    {
        // Counter and list grow together under the write lock, which keeps `nameList[id]` the text
        // of `id`. Built-in names skip this and live in the map alone.
        id = static_cast<int32_t>(r.nextID++);
        r.nameList.push_back(copy);
    }
    r.names.emplace(copy, id);
    return id;
}

FastPropertyNameRegistry& Registry()
{
    FastPropertyNameRegistry* r = gPropertyNames.load(std::memory_order_acquire);
    if (r)
        return *r;
    std::lock_guard<std::mutex> guard(gPropertyNamesCreation);
    r = gPropertyNames.load(std::memory_order_relaxed);
    if (r == nullptr)
    {
        // Interning consults the built-in tables, so they come first. The empty name goes in
        // directly, not through Init, which would call Registry() again and lock the held mutex.
        InitBuiltinShaderParamNames();
        r = TARVO_NEW(FastPropertyNameRegistry, kMemShader)();
        // The empty name is always ID 0.
        InternPropertyName(*r, "");
        // Published last, so that no other thread can see the registry before the empty name has
        // its ID.
        gPropertyNames.store(r, std::memory_order_release);
    }
    return *r;
}

void StartupPropertyNames(void*)
{
    Registry();
}

void ShutdownPropertyNames(void*)
{
    std::lock_guard<std::mutex> guard(gPropertyNamesCreation);
    FastPropertyNameRegistry* r = gPropertyNames.exchange(nullptr, std::memory_order_acq_rel);
    if (r)
        TARVO_DELETE(r, kMemShader);
    CleanupBuiltinShaderParamNames();
}

StaticInitRegistrar gPropertyNamesInit(&StartupPropertyNames, &ShutdownPropertyNames, 0);
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (strcmp(name, "<noninit>") == 0)
    {
        index = -1;
        return;
    }
    index = InternPropertyName(Registry(), name);
}

const char* FastPropertyName::GetName() const
{
    // Tested before the tag bits: -1 has all bits set and would otherwise pass for a built-in
    // texture.
    if (index == -1)
        return "<noninit>";
    const uint32_t id = static_cast<uint32_t>(index);
    const int i = static_cast<int>(id & kFastPropertyIndexMask);
    switch (id & kFastPropertyTypeMask)
    {
    case kFastPropertyBuiltinVector:
        return GetVectorParamName(i);
    case kFastPropertyBuiltinMatrix:
        return GetMatrixParamName(i);
    case kFastPropertyBuiltinTexture:
        return GetTextureParamName(i);
    default:
        break;
    }
    FastPropertyNameRegistry& r = Registry();
    ReadWriteLock::AutoReadLock read(r.lock);
    // The text outlives the lock because copies are freed only with the registry, even if the list
    // reallocates.
    return static_cast<size_t>(i) < r.nameList.size() ? r.nameList[static_cast<size_t>(i)] : "<noninit>";
}

uint32_t FastPropertyName::GetNameHash(const char* name)
{
    return ComputeCRC32(name, strlen(name)) & 0x0FFFFFFFu;
}

void FastPropertyName::InitFromNameHash(uint32_t hash)
{
    FastPropertyNameRegistry& r = Registry();
    ReadWriteLock::AutoReadLock read(r.lock);
    index = -1;
    for (const auto& kv : r.names)
        if (GetNameHash(kv.first) == hash)
            index = kv.second;
}

int32_t PropertyIDFromName(const char* name)
{
    FastPropertyName n;
    n.Init(name);
    return n.index;
}

uint32_t GetInternedPropertyNameCount()
{
    FastPropertyNameRegistry& r = Registry();
    ReadWriteLock::AutoReadLock read(r.lock);
    return r.nextID;
}
