/*
 * Keeps the registry that turns static type records into a numbered class tree with lookups by ID
 * and by name. Registration copies each record into its live slot and files it under its ID and,
 * unless excluded, its name. AssignRuntimeTypeIndices has to run after that, because it builds the
 * tree from the ID map and fills the runtime table that index lookups read. Callbacks sit apart in
 * an array sorted by ID and are run one kind at a time. Placeholder records have their own map
 * behind a lock; the other maps take none.
 */
#include "Runtime/Objects/TypeRegistry.h"

#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

// Named rather than anonymous: TypeRegistry, a class with external linkage, holds these types.
namespace type_registry_detail
{
// Class names are keyed by their text, not by the pointer.
struct ClassNameHash
{
    size_t operator()(const char* name) const noexcept { return HashStringFNV1a(name); }
};
struct ClassNameEqual
{
    bool operator()(const char* a, const char* b) const noexcept { return strcmp(a, b) == 0; }
};

using NameMap = core::hash_map<const char*, TypeRecord*, ClassNameHash, ClassNameEqual>;
using IDMap = core::hash_map<int32_t, TypeRecord*>;

struct TypeCallbacks
{
    int32_t persistentTypeID;
    TypeCallback init;
    TypeCallback graphicsInit;
    TypeCallback cleanup;
};

RuntimeTypeArray g_RuntimeTypes;
} // namespace type_registry_detail
using namespace type_registry_detail;

class TypeRegistry
{
  public:
    // The index table is borrowed: the registry writes to it but never frees it, so it has to
    // outlive the registry.
    explicit TypeRegistry(RuntimeTypeArray* table)
        : runtimeTypes(table), nameMap(kMemPermanent), idMap(kMemPermanent), placeholderMap(kMemPermanent)
    {
    }
    // Placeholder records are the only type records the registry allocates, so only they are freed
    // here. Pointers handed out by FindOrCreatePlaceholderType end with the registry.
    ~TypeRegistry()
    {
        for (const auto& entry : placeholderMap)
            TARVO_FREE(kMemBaseObject, entry.second);
        TARVO_FREE(kMemPermanent, callbacks);
    }

    uint32_t highestClassID = 0;
    RuntimeTypeArray* runtimeTypes;
    // Sorted by persistent class ID; holds only classes with at least one callback.
    TypeCallbacks* callbacks = nullptr;
    uint32_t callbackCount = 0;
    NameMap nameMap;
    IDMap idMap;
    ReadWriteLock placeholderLock;
    IDMap placeholderMap;

    // Inserts in ID order, or overwrites the entry when the ID is already there. With IDs 1, 4, 9
    // stored, adding 6 stops at position 2, moves the entry for 9 up by one and writes 6 into the
    // gap.
    void SetCallbacks(int32_t id, TypeCallback init, TypeCallback graphicsInit, TypeCallback cleanup)
    {
        uint32_t pos = 0;
        while (pos < callbackCount && callbacks[pos].persistentTypeID < id)
            ++pos;
        if (pos == callbackCount || callbacks[pos].persistentTypeID != id)
        {
            callbacks = static_cast<TypeCallbacks*>(
                TARVO_REALLOC(kMemPermanent, callbacks, sizeof(TypeCallbacks) * (callbackCount + 1)));
            // The ranges overlap whenever more than one entry moves, hence memmove. The old count
            // is still in use here, so it is raised only afterwards.
            memmove(callbacks + pos + 1, callbacks + pos, sizeof(TypeCallbacks) * (callbackCount - pos));
            ++callbackCount;
        }
        callbacks[pos] = {id, init, graphicsInit, cleanup};
    }
};

namespace
{
TypeRegistry* g_TypeRegistry = nullptr;

// Links are array indices, with -1 for none, because the node array can move when it grows.
struct TypeTreeNode
{
    TypeRecord* record;
    int32_t firstChild;
    int32_t nextSibling;
};

struct ClassHierarchyBuilder
{
    TypeTreeNode* nodes = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    ~ClassHierarchyBuilder() { TARVO_FREE(kMemTempAlloc, nodes); }

    // Appends the record and links it under its base, adding missing bases first by recursion. The
    // recursion may grow and move the array, so the capacity check and the node number come after
    // it.
    void Add(TypeRecord* record)
    {
        // A base always comes before its subclasses.
        TypeRecord* base = const_cast<TypeRecord*>(record->base);
        if (base != nullptr && base->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            Add(base);
        if (count == capacity)
        {
            capacity = capacity ? capacity * 2 : 128;
            nodes = static_cast<TypeTreeNode*>(TARVO_REALLOC(kMemTempAlloc, nodes, sizeof(TypeTreeNode) * capacity));
        }
        const int32_t n = static_cast<int32_t>(count++);
        nodes[n] = {record, -1, -1};
        // The record remembers its node until numbering; children find their base's node that way.
        record->runtimeTypeIndex = static_cast<uint32_t>(n);
        if (base == nullptr)
            return;
        // Keep the child list sorted by class name.
        int32_t* link = &nodes[base->runtimeTypeIndex].firstChild;
        // Walks the links themselves, so inserting at the head needs no special case. With
        // children A and C, adding B stops at A's nextSibling, which then points to B, and B
        // points to C.
        while (*link != -1 && strcmp(nodes[*link].record->className, record->className) < 0)
            link = &nodes[*link].nextSibling;
        nodes[n].nextSibling = *link;
        *link = n;
    }

    // Numbers a subtree in pre-order and returns its size, the node itself included. A root at 0
    // with children A and B, where A has one child, gives A index 1 and count 2, A's child 2, and
    // B 3. IsDerivedFrom(A) then holds for the child (2 - 1 < 2) but not for B (3 - 1 = 2), and
    // the root wraps to a huge unsigned value and fails too.
    uint32_t Number(int32_t node, uint32_t start)
    {
        uint32_t total = 1;
        for (int32_t child = nodes[node].firstChild; child != -1; child = nodes[child].nextSibling)
            total += Number(child, start + total);
        nodes[node].record->runtimeTypeIndex = start;
        nodes[node].record->descendantCount = total;
        return total;
    }
};
} // namespace

void CreateTypeRegistry()
{
    g_TypeRegistry = TARVO_NEW(TypeRegistry, kMemBaseObject)(&g_RuntimeTypes);
    g_TypeRegistry->runtimeTypes->count = 0;
}

namespace objects_internal
{
TypeRegistry* CreateStandaloneTypeRegistry(RuntimeTypeArray& table)
{
    table.count = 0;
    return TARVO_NEW(TypeRegistry, kMemBaseObject)(&table);
}

void DestroyStandaloneTypeRegistry(TypeRegistry* registry)
{
    TARVO_DELETE(registry, kMemBaseObject);
}
} // namespace objects_internal

void DestroyTypeRegistry()
{
    if (g_TypeRegistry == nullptr)
        return;
    // The table is static and outlives the registry, so its count is reset to show no assigned
    // types.
    g_TypeRegistry->runtimeTypes->count = 0;
    TARVO_DELETE(g_TypeRegistry, kMemBaseObject);
    g_TypeRegistry = nullptr;
}

TypeRegistry* GetTypeRegistry()
{
    return g_TypeRegistry;
}

// Compares IDs only, so registering the same class twice is reported as well.
void CheckTypeConflict(TypeRegistry& registry, int32_t persistentTypeID, const char* className)
{
    IDMap::const_iterator existing = registry.idMap.find(persistentTypeID);
    if (existing == registry.idMap.end())
        return;
    LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeFatalError, 0,
                     "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                     persistentTypeID, className, existing->second->className);
}

void RegisterType(TypeRegistry& registry, const TypeRegistrationRecord& registration)
{
    const TypeRecord& src = registration.record;
    // The check has to come before the insert below, or each class would be found to conflict with
    // itself.
    CheckTypeConflict(registry, src.persistentTypeID, src.className);
    TypeRecord* live = registration.liveRecord;
    *live = src;
    // A later registration with the same ID replaces the earlier entry.
    registry.idMap.insert_or_assign(src.persistentTypeID, live);
    if (static_cast<uint32_t>(src.persistentTypeID) > registry.highestClassID)
        registry.highestClassID = static_cast<uint32_t>(src.persistentTypeID);
    if (registration.initCallback || registration.graphicsInitCallback || registration.cleanupCallback)
        registry.SetCallbacks(src.persistentTypeID, registration.initCallback, registration.graphicsInitCallback,
                              registration.cleanupCallback);
    // The name map keys on the className pointer without copying the text, so that string has to
    // live as long as the registry. The namespace is not part of the key: of two classes with
    // equal names, the later one is found.
    if (!live->isExcluded)
        registry.nameMap.insert_or_assign(live->className, live);
}

bool CompleteRegisteredType(TypeRegistry& registry, const TypeRegistrationRecord& registration)
{
    const TypeRecord& src = registration.record;
    IDMap::const_iterator it = registry.idMap.find(src.persistentTypeID);
    TypeRecord* live = registration.liveRecord;
    // The live record and the base are compared by address, the name by its text, since equal
    // names may be stored at different addresses.
    if (it == registry.idMap.end() || it->second != live || live->base != src.base ||
        strcmp(live->className, src.className) != 0)
    {
        ErrorFormat("Class '%s' (ID %d) is not registered with this identity; its implementation is not installed.",
                    src.className, src.persistentTypeID);
        return false;
    }
    live->factory = src.factory;
    live->size = src.size;
    if (registration.initCallback || registration.graphicsInitCallback || registration.cleanupCallback)
        registry.SetCallbacks(src.persistentTypeID, registration.initCallback, registration.graphicsInitCallback,
                              registration.cleanupCallback);
    return true;
}

// Builds a record with no base and no factory, so numbering treats the type as a root of its own
// with a count of 1 unless other types name it as base.
void RegisterNonObjectType(TypeRegistry& registry, int32_t persistentTypeID, TypeRecord* liveRecord, const char* name,
                           const char* classNamespace)
{
    TypeRegistrationRecord r = {};
    r.record = {nullptr, nullptr, name,  classNamespace, persistentTypeID, 0, kRuntimeTypeIndexUnassigned,
                0,       false,   false, false,          nullptr,          0};
    r.liveRecord = liveRecord;
    RegisterType(registry, r);
}

int32_t GetHighestPersistentTypeID(const TypeRegistry& registry)
{
    return static_cast<int32_t>(registry.highestClassID);
}

// Rebuilds all indices from the ID map and can be run again after more registrations.
// runtimeTypeIndex does double duty: it holds node numbers while the tree is built and the final
// pre-order index afterwards.
void AssignRuntimeTypeIndices(TypeRegistry& registry)
{
    // Start from a clean slate so that the tree walk below sees every record as not yet added.
    for (const auto& entry : registry.idMap)
        entry.second->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    ClassHierarchyBuilder tree;
    // The type with ID 0 goes in first, so it becomes node 0 and its subtree is numbered from 0.
    // The other roots follow in map order.
    IDMap::const_iterator objectEntry = registry.idMap.find(0);
    TypeRecord* objectType = objectEntry != registry.idMap.end() ? objectEntry->second : nullptr;
    if (objectType != nullptr && objectType->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        tree.Add(objectType);
    for (const auto& entry : registry.idMap)
    {
        TypeRecord* r = entry.second;
        if (!r->isExcluded && r->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            tree.Add(r);
    }
    // Add left node numbers in this field. Clearing them lets the next loop tell nodes already
    // numbered through their parent from roots still to be numbered.
    for (const auto& entry : registry.idMap)
        entry.second->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;

    uint32_t total = 0;
    for (uint32_t i = 0; i < tree.count; ++i)
    {
        TypeRecord* r = tree.nodes[i].record;
        if (!r->isExcluded && r->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            total += tree.Number(static_cast<int32_t>(i), total);
    }
    // Clips the count to the table's capacity: 1030 types give a count of 1024.
    if (total > kMaxRuntimeTypeCount)
    {
        ErrorString("Too many native types registered for the runtime type table.");
        total = kMaxRuntimeTypeCount;
    }
    RuntimeTypeArray& table = *registry.runtimeTypes;
    table.count = total;
    for (const auto& entry : registry.idMap)
    {
        TypeRecord* r = entry.second;
        // The bound keeps the write inside the table and also skips records still unassigned, as
        // 0x80000000 is far above 1024.
        if (!r->isExcluded && r->runtimeTypeIndex < kMaxRuntimeTypeCount)
            table.types[r->runtimeTypeIndex] = r;
    }
}

namespace
{
enum CallbackKind
{
    kInit,
    kGraphicsInit,
    kCleanup
};

// Runs one kind of callback in ascending ID order, for cleanup as well as for the two init kinds,
// and passes over classes that have none of that kind.
void CallCallbacks(TypeRegistry& registry, CallbackKind kind)
{
    // Index-based: a callback may not register types, but stay robust if one does.
    for (uint32_t i = 0; i < registry.callbackCount; ++i)
    {
        const TypeCallbacks& c = registry.callbacks[i];
        TypeCallback f = kind == kInit ? c.init : kind == kGraphicsInit ? c.graphicsInit : c.cleanup;
        if (f != nullptr)
            f();
    }
}
} // namespace

void CallTypeInitCallbacks(TypeRegistry& registry)
{
    CallCallbacks(registry, kInit);
}

void CallTypeGraphicsInitCallbacks(TypeRegistry& registry)
{
    CallCallbacks(registry, kGraphicsInit);
}

void CallTypeCleanupCallbacks(TypeRegistry& registry)
{
    CallCallbacks(registry, kCleanup);
}

const TypeRecord* FindTypeByName(const char* name, int caseInsensitive)
{
    return g_TypeRegistry ? FindTypeByName(*g_TypeRegistry, name, caseInsensitive) : nullptr;
}

const TypeRecord* FindTypeByPersistentClassID(int32_t persistentTypeID)
{
    return g_TypeRegistry ? FindTypeByPersistentClassID(*g_TypeRegistry, persistentTypeID) : nullptr;
}

const TypeRecord* FindOrCreatePlaceholderType(int32_t persistentTypeID)
{
    return g_TypeRegistry ? FindOrCreatePlaceholderType(*g_TypeRegistry, persistentTypeID) : nullptr;
}

// Only the value 1 selects the case-insensitive scan of the whole map; any other value does an
// exact hash lookup. Excluded types are not in the name map, so neither way finds them.
const TypeRecord* FindTypeByName(TypeRegistry& registry, const char* name, int caseInsensitive)
{
    if (name == nullptr)
        return nullptr;
    if (caseInsensitive == 1)
    {
        // The first match in bucket order.
        for (const auto& entry : registry.nameMap)
            if (StrICmp(entry.first, name) == 0)
                return entry.second;
        return nullptr;
    }
    NameMap::const_iterator it = registry.nameMap.find(name);
    return it != registry.nameMap.end() ? it->second : nullptr;
}

const TypeRecord* FindTypeByPersistentClassID(TypeRegistry& registry, int32_t persistentTypeID)
{
    IDMap::const_iterator it = registry.idMap.find(persistentTypeID);
    return it != registry.idMap.end() ? it->second : nullptr;
}

// Looks under the shared read lock first, so repeated requests for a known ID do not block each
// other. The map stores pointers, so a returned record stays at its address while the map grows.
const TypeRecord* FindOrCreatePlaceholderType(TypeRegistry& registry, int32_t persistentTypeID)
{
    {
        ReadWriteLock::AutoReadLock read(registry.placeholderLock);
        IDMap::const_iterator it = std::as_const(registry.placeholderMap).find(persistentTypeID);
        if (it != registry.placeholderMap.end())
            return it->second;
    }
    ReadWriteLock::AutoWriteLock write(registry.placeholderLock);
    TypeRecord* record = static_cast<TypeRecord*>(TARVO_MALLOC_ALIGNED(kMemBaseObject, sizeof(TypeRecord), 16));
    *record = kUnregisteredTypeRecord;
    record->persistentTypeID = persistentTypeID;
    // emplace leaves an existing entry alone. If two threads miss the same ID, the second to get
    // the write lock frees its own record and returns the first one's.
    std::pair<IDMap::iterator, bool> result = registry.placeholderMap.emplace(persistentTypeID, record);
    if (!result.second) // another thread created it between the two locks
        TARVO_FREE(kMemBaseObject, record);
    return result.first->second;
}
