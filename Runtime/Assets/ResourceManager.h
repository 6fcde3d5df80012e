#pragma once
// The build's map from resource paths to the assets stored under them (manager slot 12, class
// 147), with each asset's recorded dependencies. Read once from the global game managers file and
// not changed afterwards, so lookups take no lock.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

struct TypeRecord;

struct ResourceManagerDependency
{
    PPtr<Object> object;
    dynamic_array<PPtr<Object>> dependencies{kMemResource};

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// Decides for one object stored under the queried path: the object to hand out, or null to go on
// with the next entry. The scripting layer passes one that checks managed classes.
using ResourceMatchFunction = Object* (*)(Object* candidate, void* user);

class ResourceManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Equal keys keep their insertion (file) order.
    using Container = std::multimap<core::string, PPtr<Object>, std::less<core::string>,
                                    stl_allocator<std::pair<const core::string, PPtr<Object>>, kMemResource>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    explicit ResourceManager(MemLabel label);
    ~ResourceManager() override;

    // The entries whose key equals the query after ASCII lower-casing, byte for byte. Keys are
    // stored lower-case; separators are not converted here.
    Range FindResources(const core::string& path) const;

    // Loads the asset's recorded dependencies: first only the scripts of the whole dependency
    // graph, then everything, so script assets are in memory before the objects that use them.
    // Each pass visits an asset once (cycles end); unloadable dependencies are skipped.
    void PreloadDependencies(int32_t instanceID) const;

    // The load-by-path of the scripting layer: backslashes become "/", then per entry in order the
    // object is obtained (loaded if needed; skipped when it cannot be), its dependencies are
    // preloaded and `match` decides. Null when no entry qualifies.
    Object* LoadResource(const core::string& path, ResourceMatchFunction match, void* user) const;
    // The same with a native class: an object of that class or a subclass, else the first
    // component of that class on a game object stored under the path.
    Object* LoadResource(const core::string& path, const TypeRecord* type) const;

    Container& GetContainer() { return m_Container; }
    const dynamic_array<ResourceManagerDependency>& GetDependentAssets() const { return m_DependentAssets; }
    // Replaces the dependency records and sorts them for lookup (readers do the same).
    void SetDependentAssets(const dynamic_array<ResourceManagerDependency>& records);

    static const char* GetTypeString() { return "ResourceManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void SortDependentAssets();
    // Index of X's record, -1 when it has none.
    int FindDependencyRecord(int32_t instanceID) const;
    void PreloadPass(int32_t instanceID, bool scriptsOnly) const;

    Container m_Container;
    dynamic_array<ResourceManagerDependency> m_DependentAssets{kMemResource};
};

// Manager slot 12.
ResourceManager& GetResourceManager();
// Null while the managers do not exist.
ResourceManager* GetResourceManagerPtr();

// The worker of the scripting call that fetches a built-in resource by native class and path: an
// empty path is refused with `*invalidPath` set (the caller raises "Invalid path"); otherwise the
// built-in resource manager's object (it logs when the pair is missing), or null.
Object* GetBuiltinResourceForScripting(const TypeRecord* type, const char* path, bool* invalidPath);

// Completes the class's record (its place in the class list is kept by the object layer's list).
void RegisterClass_ResourceManager();

template <typename TransferFunction> void ResourceManagerDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(object, "m_Object");
    transfer.Transfer(dependencies, "m_Dependencies");
}

template <typename TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    // The game-manager base stores nothing.
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading())
        SortDependentAssets();
}
