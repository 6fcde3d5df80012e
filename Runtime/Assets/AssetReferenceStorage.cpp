/*
 * Counts references per asset instance ID and reports the counted IDs to the unused-asset
 * collector. A handle's Set and Reset go through the global storage's Acquire and Release, and the
 * collector callback registered by the constructor walks the same map. Being in the map is what
 * keeps an asset marked; the size of its count plays no part there.
 */
#include "Runtime/Assets/AssetReferenceStorage.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

void MarkInstanceIDAsReferenced(void* markingState, int32_t instanceID)
{
    if (markingState != nullptr)
        static_cast<UnusedAssetMarker*>(markingState)->MarkInstanceIDAsReferenced(instanceID);
}

AssetReferenceStorage::AssetReferenceStorage() : m_Counts(kMemAssetReference)
{
    GetGlobalCallbacks().collectExtraLiveObjects.Register(&AssetReferenceStorage::MarkReferencedAssets, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    // Must name the same function and object as the registration, or the collector would keep
    // calling into a destroyed storage.
    GetGlobalCallbacks().collectExtraLiveObjects.Unregister(&AssetReferenceStorage::MarkReferencedAssets, this);
}

bool AssetReferenceStorage::Acquire(int32_t instanceID)
{
    if (instanceID == 0 || instanceID == -1)
        return false;
    ++m_Counts[instanceID];
    return true;
}

void AssetReferenceStorage::Release(int32_t instanceID)
{
    auto it = m_Counts.find(instanceID);
    if (it == m_Counts.end())
        return;
    // Two Acquires and two Releases take the count 1, 2, 1, 0; at 0 the entry goes, so the
    // collector walk no longer marks the ID.
    if (--it->second <= 0)
        m_Counts.erase(it);
}

int32_t AssetReferenceStorage::GetCount(int32_t instanceID) const
{
    auto it = m_Counts.find(instanceID);
    return it == m_Counts.end() ? 0 : it->second;
}

void AssetReferenceStorage::MarkReferencedAssets(const void* self, void* markingState)
{
    const AssetReferenceStorage* storage = static_cast<const AssetReferenceStorage*>(self);
    for (const auto& entry : storage->m_Counts)
        MarkInstanceIDAsReferenced(markingState, entry.first);
}

namespace
{
StaticObjectHolder<AssetReferenceStorage> s_AssetReferenceStorage(kMemAssetReference, 16);

struct AssetReferenceStorageRegistration
{
    AssetReferenceStorageRegistration()
    {
        s_AssetReferenceStorage.Register("AssetReferenceStorage", "Assets", kCreateObjectOnInitialize, 0);
    }
} s_AssetReferenceStorageRegistration;
} // namespace

AssetReferenceStorage* GetAssetReferenceStorage()
{
    return s_AssetReferenceStorage.Get();
}

void AssetReferenceHandle::Set(int32_t instanceID)
{
    // Releasing first means a refused ID such as -1 leaves the handle empty, not on its old asset.
    Reset();
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    if (instanceID != 0 && storage != nullptr && storage->Acquire(instanceID))
        m_InstanceID = instanceID;
}

void AssetReferenceHandle::Reset()
{
    if (m_InstanceID == 0)
        return;
    if (AssetReferenceStorage* storage = GetAssetReferenceStorage())
        storage->Release(m_InstanceID);
    m_InstanceID = 0;
}
