#include "Runtime/Objects/ComponentRequirements.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Objects/RuntimeTypePairTable.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <algorithm>
#include <new>

class Rigidbody;
class Collider;
class Rigidbody2D;
class Collider2D;
class AudioSource;
class Skybox;
class GameBehaviour;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class MeshCollider;

namespace
{
using TypeList = dynamic_array<const TypeRecord*>;

struct ComponentTables
{
    // Indexed by runtime type index.
    dynamic_array<TypeList> requirements{kMemBaseObject};
    dynamic_array<TypeList> conflicts{kMemBaseObject};
    TypeList severalAllowed{kMemBaseObject};
};

ComponentTables* g_ComponentTables = nullptr;

bool IsRegisteredType(const TypeRecord* t)
{
    return t->runtimeTypeIndex != kRuntimeTypeIndexUnassigned;
}

void InsertSorted(TypeList& list, const TypeRecord* t)
{
    auto it = std::lower_bound(list.begin(), list.end(), t);
    if (it != list.end() && *it == t)
        return;
    const size_t at = static_cast<size_t>(it - list.begin());
    list.push_back(t);
    for (size_t i = list.size() - 1; i > at; --i)
        list[i] = list[i - 1];
    list[at] = t;
}

// Enters `entry` for `owner` and every class derived from it.
void AddForClassAndDescendants(dynamic_array<TypeList>& table, const TypeRecord* owner, const TypeRecord* entry)
{
    if (!IsRegisteredType(owner) || !IsRegisteredType(entry))
        return;
    const uint32_t end = owner->runtimeTypeIndex + owner->descendantCount;
    for (uint32_t i = owner->runtimeTypeIndex; i < end && i < table.size(); ++i)
        InsertSorted(table[i], entry);
}

ComponentTables& Tables()
{
    if (g_ComponentTables != nullptr)
        return *g_ComponentTables;
    void* memory = MallocWithLabel(sizeof(ComponentTables), alignof(ComponentTables), kMemBaseObject,
                                   kAllocateOptionNone, __FILE__, __LINE__);
    ComponentTables* tables = new (memory) ComponentTables();
    const size_t typeCount = GetRuntimeTypes().count;
    tables->requirements.resize_initialized(typeCount, TypeList(kMemBaseObject));
    tables->conflicts.resize_initialized(typeCount, TypeList(kMemBaseObject));

    const RuntimeTypePairTable& pairs = GetRuntimeTypePairTable();
    for (size_t i = 0; i < pairs.count; ++i)
        AddForClassAndDescendants(tables->requirements, pairs.rows[i].component, pairs.rows[i].required);

    const TypeRecord* const threeD[] = {TypeOf<Rigidbody>(), TypeOf<Collider>()};
    const TypeRecord* const twoD[] = {TypeOf<Rigidbody2D>(), TypeOf<Collider2D>()};
    for (const TypeRecord* a : threeD)
        for (const TypeRecord* b : twoD)
        {
            AddForClassAndDescendants(tables->conflicts, a, b);
            AddForClassAndDescendants(tables->conflicts, b, a);
        }

    tables->severalAllowed.clear();
    const TypeRecord* const several[] = {TypeOf<AudioSource>(), TypeOf<Skybox>(),         TypeOf<GameBehaviour>(),
                                         TypeOf<BoxCollider>(), TypeOf<SphereCollider>(), TypeOf<CapsuleCollider>(),
                                         TypeOf<MeshCollider>()};
    for (const TypeRecord* t : several)
        if (IsRegisteredType(t))
            InsertSorted(tables->severalAllowed, t);
    g_ComponentTables = tables;
    return *tables;
}

ComponentTypeSet SetOf(const dynamic_array<TypeList>& table, const TypeRecord* type)
{
    if (type == nullptr || !IsRegisteredType(type) || type->runtimeTypeIndex >= table.size())
        return {nullptr, 0};
    const TypeList& list = table[type->runtimeTypeIndex];
    return {list.data(), list.size()};
}

StaticInitRegistrar g_ComponentTablesCleanup(nullptr, [](void*) { DestroyComponentRequirementTables(); });
} // namespace

ComponentTypeSet GetRequiredComponents(const TypeRecord* type)
{
    return SetOf(Tables().requirements, type);
}

ComponentTypeSet GetConflictingComponents(const TypeRecord* type)
{
    return SetOf(Tables().conflicts, type);
}

bool IsComponentAllowedSeveralTimes(const TypeRecord* type)
{
    const TypeList& list = Tables().severalAllowed;
    return std::binary_search(list.begin(), list.end(), type);
}

void DestroyComponentRequirementTables()
{
    if (g_ComponentTables == nullptr)
        return;
    g_ComponentTables->~ComponentTables();
    FreeWithLabel(g_ComponentTables, kMemBaseObject);
    g_ComponentTables = nullptr;
}
