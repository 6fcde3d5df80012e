/*
 * Resolves a load's instance IDs to live objects afresh on each call, one filtering loop serving
 * both the full list and the single-asset query.
 */
#include "Runtime/Scripting/AssetRequestOperation.h"

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

void AssetRequestOperation::Collect(std::vector<Object*>& out, bool firstOnly)
{
    out.clear();
    if (!IsDone())
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    for (int32_t id : m_InstanceIDs)
    {
        Object* object = DereferencePPtr(id);
        // A dead ID leaves the wrapper null, so the single test below drops it before its class is
        // read.
        ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), m_Type))
            continue;
        out.push_back(object);
        // Stopping here spares the remaining IDs their lookup and wrapper creation.
        if (firstOnly)
            return;
    }
}

void AssetRequestOperation::GetAllAssets(std::vector<Object*>& out)
{
    Collect(out, false);
}

Object* AssetRequestOperation::GetAsset()
{
    std::vector<Object*> first;
    Collect(first, true);
    return first.empty() ? nullptr : first[0];
}
