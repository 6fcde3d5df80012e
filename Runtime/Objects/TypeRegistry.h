#pragma once
// The native class registry: persistent class IDs, runtime type indices in name-sorted pre-order,
// lookups by name and by ID, placeholder records for unknown IDs and the per-class callbacks.
#include "Runtime/Objects/TypeRecord.h"

#include <cstddef>
#include <cstdint>

using TypeCallback = void (*)();

// One static record per class, handed to RegisterType.
struct TypeRegistrationRecord
{
    TypeRecord record; // the values registration copies into the live record
    TypeRecord* liveRecord;
    TypeCallback initCallback;
    TypeCallback graphicsInitCallback;
    TypeCallback cleanupCallback;
};

// Word 0: the number of runtime indices assigned; word 1 + i: the record with runtime index i.
struct RuntimeTypeArray
{
    size_t count;
    const TypeRecord* types[kMaxRuntimeTypeCount];
};

class TypeRegistry;

void CreateTypeRegistry();
void DestroyTypeRegistry();
TypeRegistry* GetTypeRegistry();

void RegisterType(TypeRegistry& registry, const TypeRegistrationRecord& registration);
void RegisterNonObjectType(TypeRegistry& registry, int32_t persistentTypeID, TypeRecord* liveRecord, const char* name,
                           const char* classNamespace);
// Logs when the ID is already taken; registration goes on regardless.
void CheckTypeConflict(TypeRegistry& registry, int32_t persistentTypeID, const char* className);
// Fills the implementation (factory, size, callbacks) of a class that was registered by identity
// only, keeping its identity and runtime index. False, with an error, when no class of that ID,
// name and base is registered.
bool CompleteRegisteredType(TypeRegistry& registry, const TypeRegistrationRecord& registration);
void AssignRuntimeTypeIndices(TypeRegistry& registry);
void CallTypeInitCallbacks(TypeRegistry& registry);
void CallTypeGraphicsInitCallbacks(TypeRegistry& registry);
void CallTypeCleanupCallbacks(TypeRegistry& registry);
int32_t GetHighestPersistentTypeID(const TypeRegistry& registry);

// Front ends on the one registry. The maps are written during start-up on the main thread only
// and read without locks afterwards.
const TypeRecord* FindTypeByName(const char* name, int caseInsensitive = 0);
const TypeRecord* FindTypeByPersistentClassID(int32_t persistentTypeID);
// Any thread: a record carrying the ID and "[UNREGISTERED]" for IDs no class has; one record per ID.
const TypeRecord* FindOrCreatePlaceholderType(int32_t persistentTypeID);
// The same lookups on a given registry.
const TypeRecord* FindTypeByName(TypeRegistry& registry, const char* name, int caseInsensitive);
const TypeRecord* FindTypeByPersistentClassID(TypeRegistry& registry, int32_t persistentTypeID);
const TypeRecord* FindOrCreatePlaceholderType(TypeRegistry& registry, int32_t persistentTypeID);

namespace type_registry_detail
{
extern RuntimeTypeArray g_RuntimeTypes;
}
// Inline: hot look-ups by runtime index read it on every call.
inline const RuntimeTypeArray& GetRuntimeTypes()
{
    return type_registry_detail::g_RuntimeTypes;
}
inline const TypeRecord* GetTypeByRuntimeIndex(uint32_t index)
{
    return GetRuntimeTypes().types[index];
}

namespace objects_internal
{
// A registry beside the global one, numbering into its own table (tests of registration rules).
TypeRegistry* CreateStandaloneTypeRegistry(RuntimeTypeArray& table);
void DestroyStandaloneTypeRegistry(TypeRegistry* registry);
} // namespace objects_internal

// Appends the base and every class derived from it in runtime-index order; abstract classes are
// skipped when the flag is 1. Entries already in the array stay in front.
template <typename Array> void FindAllDerivedTypes(const TypeRecord* base, Array& result, int onlyNonAbstract)
{
    if (base->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    result.reserve(result.size() + base->descendantCount);
    const RuntimeTypeArray& types = GetRuntimeTypes();
    for (uint32_t i = base->runtimeTypeIndex; i < base->runtimeTypeIndex + base->descendantCount; ++i)
    {
        const TypeRecord* t = types.types[i];
        if (onlyNonAbstract == 1 && t->isAbstract)
            continue;
        result.push_back(t);
    }
}
