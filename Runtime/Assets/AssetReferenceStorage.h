#pragma once
// Engine-wide counts of the references native run-time objects hold on assets, by instance ID.
// Every counted asset is reported as used to the unused-asset collector, so it survives a
// collection even when no serialized object refers to it.
#include "Runtime/Core/Containers/HashMap.h"

#include <cstddef>
#include <cstdint>

// What the unused-asset collector hands its extra-live-object callbacks (global callback array
// 7) as the marking state.
class UnusedAssetMarker
{
  public:
    virtual ~UnusedAssetMarker() = default;
    virtual void MarkInstanceIDAsReferenced(int32_t instanceID) = 0;
};
void MarkInstanceIDAsReferenced(void* markingState, int32_t instanceID);

class AssetReferenceStorage
{
  public:
    // Registers the collector hook for the storage's lifetime.
    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    // Counts one more reference; a new ID starts at 1. 0 (no asset) and -1 are never stored:
    // false for them.
    bool Acquire(int32_t instanceID);
    // Drops one reference and the entry with the last; an ID that is not held is ignored.
    void Release(int32_t instanceID);

    int32_t GetCount(int32_t instanceID) const;
    size_t GetEntryCount() const { return m_Counts.size(); }

  private:
    static void MarkReferencedAssets(const void* self, void* markingState);

    core::hash_map<int32_t, int32_t> m_Counts;
};

// The storage made by the static initialisation; null before it and after the static clean-up.
AssetReferenceStorage* GetAssetReferenceStorage();

// One counted reference on an asset, held for the handle's lifetime. Not copyable.
class AssetReferenceHandle
{
  public:
    AssetReferenceHandle() : m_InstanceID(0) {}
    ~AssetReferenceHandle() { Reset(); }
    AssetReferenceHandle(const AssetReferenceHandle&) = delete;
    AssetReferenceHandle& operator=(const AssetReferenceHandle&) = delete;

    // Releases the asset held before, then takes a reference on this one (0: none).
    void Set(int32_t instanceID);
    void Reset();
    int32_t GetInstanceID() const { return m_InstanceID; }

  private:
    int32_t m_InstanceID;
};
