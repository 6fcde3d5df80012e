#pragma once
// The native side of a managed AssetBundleRequest: the managed type asked for and the instance IDs
// the load produced. Main thread.
#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <vector>

class AssetRequestOperation : public LoadOperation
{
  public:
    // `type` is class metadata (never collected).
    explicit AssetRequestOperation(ScriptingClassPtr type) : m_Type(type) {}

    std::vector<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }
    // The creator fills the IDs (no script interface starts an asset load yet).
    void Perform() override {}
    const char* GetDebugName() override { return "AssetRequest"; }

    // The produced objects whose managed wrapper is of the requested type (or derives from it), in
    // load order; waits for the preload queue first when the request is not done. IDs that no
    // longer name an object are skipped.
    void GetAllAssets(std::vector<Object*>& out);
    // The first of them, null when none.
    Object* GetAsset();

  private:
    // The first match only when `firstOnly`.
    void Collect(std::vector<Object*>& out, bool firstOnly);

    ScriptingClassPtr m_Type;
    std::vector<int32_t> m_InstanceIDs;
};
