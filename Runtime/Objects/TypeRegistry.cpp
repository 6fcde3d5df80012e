#include "Runtime/Objects/TypeRegistry.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Objects/OpenHashTable.h"

namespace
{
uint32_t HashStringFNV1a(const char* s)
{
    uint32_t h = 2166136261u;
    for (; *s; ++s)
    {
        h ^= static_cast<uint8_t>(*s);
        h *= 16777619u;
    }
    return h;
}

const char kDeletedNameKey[] = "";

struct NameKeyTraits
{
    static const char* Empty() { return nullptr; }
    static const char* Deleted() { return kDeletedNameKey; }
    static bool IsEmpty(const char* k) { return k == nullptr; }
    static bool IsDeleted(const char* k) { return k == kDeletedNameKey; }
    static uint32_t Hash(const char* k) { return HashStringFNV1a(k); }
    static bool Equal(const char* a, const char* b) { return strcmp(a, b) == 0; }
};

using NameMap = OpenHashTable<const char*, TypeRecord*, NameKeyTraits>;
using IDMap = OpenHashTable<int32_t, TypeRecord*, IntegerKeyTraits>;

struct TypeCallbacks
{
    int32_t persistentTypeID;
    TypeCallback init;
    TypeCallback graphicsInit;
    TypeCallback cleanup;
};

RuntimeTypeArray g_RuntimeTypes;
} // namespace

class TypeRegistry
{
public:
    explicit TypeRegistry(RuntimeTypeArray* table) : runtimeTypes(table), nameMap(kMemPermanent), idMap(kMemPermanent), placeholderMap(kMemPermanent) {}
    ~TypeRegistry()
    {
        placeholderMap.ForEach([](int32_t, TypeRecord* r) { TARVO_FREE(kMemBaseObject, r); });
        for (TypeRecord* r : reservedPlaceholders)
            if (r)
                TARVO_FREE(kMemBaseObject, r);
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
    // The two IDs that are the map's own empty and deleted keys (-1, -2) get their records here.
    TypeRecord* reservedPlaceholders[2] = {nullptr, nullptr};

    void SetCallbacks(int32_t id, TypeCallback init, TypeCallback graphicsInit, TypeCallback cleanup)
    {
        uint32_t pos = 0;
        while (pos < callbackCount && callbacks[pos].persistentTypeID < id)
            ++pos;
        if (pos == callbackCount || callbacks[pos].persistentTypeID != id)
        {
            callbacks = static_cast<TypeCallbacks*>(TARVO_REALLOC(kMemPermanent, callbacks, sizeof(TypeCallbacks) * (callbackCount + 1)));
            memmove(callbacks + pos + 1, callbacks + pos, sizeof(TypeCallbacks) * (callbackCount - pos));
            ++callbackCount;
        }
        callbacks[pos] = {id, init, graphicsInit, cleanup};
    }
};

namespace
{
TypeRegistry* g_TypeRegistry = nullptr;

struct TypeTreeNode
{
    TypeRecord* record;
    int32_t firstChild;
    int32_t nextSibling;
};

struct TypeTreeBuilder
{
    TypeTreeNode* nodes = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    ~TypeTreeBuilder() { TARVO_FREE(kMemTempAlloc, nodes); }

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
        while (*link != -1 && strcmp(nodes[*link].record->className, record->className) < 0)
            link = &nodes[*link].nextSibling;
        nodes[n].nextSibling = *link;
        *link = n;
    }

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
    g_TypeRegistry->runtimeTypes->count = 0;
    TARVO_DELETE(g_TypeRegistry, kMemBaseObject);
    g_TypeRegistry = nullptr;
}

TypeRegistry* GetTypeRegistry()
{
    return g_TypeRegistry;
}

void CheckTypeConflict(TypeRegistry& registry, int32_t persistentTypeID, const char* className)
{
    IDMap::Bucket* existing = registry.idMap.Find(persistentTypeID);
    if (existing == nullptr)
        return;
    char message[512];
    snprintf(message, sizeof message, "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
             persistentTypeID, className, existing->value->className);
    LogMessage(message, 0, "", __LINE__, kLogModeFatalError, 0);
}

void RegisterType(TypeRegistry& registry, const TypeRegistrationRecord& registration)
{
    const TypeRecord& src = registration.record;
    CheckTypeConflict(registry, src.persistentTypeID, src.className);
    TypeRecord* live = registration.liveRecord;
    *live = src;
    registry.idMap.Set(src.persistentTypeID, live);
    if (static_cast<uint32_t>(src.persistentTypeID) > registry.highestClassID)
        registry.highestClassID = static_cast<uint32_t>(src.persistentTypeID);
    if (registration.initCallback || registration.graphicsInitCallback || registration.cleanupCallback)
        registry.SetCallbacks(src.persistentTypeID, registration.initCallback, registration.graphicsInitCallback, registration.cleanupCallback);
    if (!live->isExcluded)
        registry.nameMap.Set(live->className, live);
}

void RegisterNonObjectType(TypeRegistry& registry, int32_t persistentTypeID, TypeRecord* liveRecord, const char* name, const char* classNamespace)
{
    TypeRegistrationRecord r = {};
    r.record = {nullptr, nullptr, name, classNamespace, persistentTypeID, 0, kRuntimeTypeIndexUnassigned, 0, false, false, false, nullptr, 0};
    r.liveRecord = liveRecord;
    RegisterType(registry, r);
}

int32_t GetHighestPersistentTypeID(const TypeRegistry& registry)
{
    return static_cast<int32_t>(registry.highestClassID);
}

void AssignRuntimeTypeIndices(TypeRegistry& registry)
{
    // Start from a clean slate so that the tree walk below sees every record as not yet added.
    registry.idMap.ForEach([](int32_t, TypeRecord* r) { r->runtimeTypeIndex = kRuntimeTypeIndexUnassigned; });
    TypeTreeBuilder tree;
    TypeRecord* objectType = registry.idMap.Find(0) ? registry.idMap.Find(0)->value : nullptr;
    if (objectType != nullptr && objectType->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        tree.Add(objectType);
    registry.idMap.ForEach([&](int32_t, TypeRecord* r) {
        if (!r->isExcluded && r->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            tree.Add(r);
    });
    registry.idMap.ForEach([](int32_t, TypeRecord* r) { r->runtimeTypeIndex = kRuntimeTypeIndexUnassigned; });

    uint32_t total = 0;
    for (uint32_t i = 0; i < tree.count; ++i)
    {
        TypeRecord* r = tree.nodes[i].record;
        if (!r->isExcluded && r->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            total += tree.Number(static_cast<int32_t>(i), total);
    }
    if (total > kMaxRuntimeTypeCount)
    {
        ErrorString("Too many native types registered for the runtime type table.");
        total = kMaxRuntimeTypeCount;
    }
    RuntimeTypeArray& table = *registry.runtimeTypes;
    table.count = total;
    registry.idMap.ForEach([&](int32_t, TypeRecord* r) {
        if (!r->isExcluded && r->runtimeTypeIndex < kMaxRuntimeTypeCount)
            table.types[r->runtimeTypeIndex] = r;
    });
}

namespace
{
enum CallbackKind
{
    kInit,
    kGraphicsInit,
    kCleanup
};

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

const TypeRecord* FindTypeByName(TypeRegistry& registry, const char* name, int caseInsensitive)
{
    if (name == nullptr)
        return nullptr;
    if (caseInsensitive == 1)
    {
        const TypeRecord* found = nullptr;
        registry.nameMap.ForEach([&](const char* key, TypeRecord* r) {
            if (found == nullptr && StrICmp(key, name) == 0)
                found = r;
        });
        return found;
    }
    NameMap::Bucket* b = registry.nameMap.Find(name);
    return b ? b->value : nullptr;
}

const TypeRecord* FindTypeByPersistentClassID(TypeRegistry& registry, int32_t persistentTypeID)
{
    IDMap::Bucket* b = registry.idMap.Find(persistentTypeID);
    return b ? b->value : nullptr;
}

const TypeRecord* FindOrCreatePlaceholderType(TypeRegistry& registry, int32_t persistentTypeID)
{
    const bool reserved = IntegerKeyTraits::IsEmpty(persistentTypeID) || IntegerKeyTraits::IsDeleted(persistentTypeID);
    {
        ReadWriteLock::AutoReadLock read(registry.placeholderLock);
        if (reserved)
        {
            if (TypeRecord* r = registry.reservedPlaceholders[-persistentTypeID - 1])
                return r;
        }
        else if (IDMap::Bucket* b = registry.placeholderMap.Find(persistentTypeID))
            return b->value;
    }
    ReadWriteLock::AutoWriteLock write(registry.placeholderLock);
    TypeRecord* record = static_cast<TypeRecord*>(TARVO_MALLOC_ALIGNED(kMemBaseObject, sizeof(TypeRecord), 16));
    *record = kUnregisteredTypeRecord;
    record->persistentTypeID = persistentTypeID;
    if (reserved)
    {
        TypeRecord*& slot = registry.reservedPlaceholders[-persistentTypeID - 1];
        if (slot == nullptr)
            slot = record;
        else
            TARVO_FREE(kMemBaseObject, record);
        return slot;
    }
    bool inserted = false;
    IDMap::Bucket* b = registry.placeholderMap.Insert(persistentTypeID, record, &inserted);
    if (!inserted) // another thread created it between the two locks
        TARVO_FREE(kMemBaseObject, record);
    return b->value;
}

const RuntimeTypeArray& GetRuntimeTypes()
{
    return g_RuntimeTypes;
}
