/*
 * Finds assets by path and loads them along with what they depend on. LoadResource normalises the
 * path, looks up the entries in m_Container, loads each candidate, preloads its dependencies and
 * lets a match function accept or reject it. The preload walks m_DependentAssets through a binary
 * search, so those records must stay sorted by instance ID. A separate function fetches built-in
 * resources without using this map.
 */
#include "Runtime/Assets/ResourceManager.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <algorithm>
#include <set>

namespace
{
constexpr int32_t kGameScriptPersistentClassID = 115;

// The class of a dependency without loading it: the live object's, else the one its file records.
bool IsScriptAsset(int32_t instanceID)
{
    const TypeRecord* type = nullptr;
    // A live object answers directly; with neither an object nor a persistent manager the type
    // stays null and the answer is false.
    if (Object* live = InstanceIDToObjectNoLoad(instanceID))
        type = live->GetTypeRecord();
    else if (PersistentManager* pm = GetPersistentManagerPtr())
        type = pm->GetStoredClass(instanceID);
    return type != nullptr && type->persistentTypeID == kGameScriptPersistentClassID;
}

Object* MatchNativeClass(Object* candidate, void* user)
{
    const TypeRecord* type = static_cast<const TypeRecord*>(user);
    if (candidate->IsDerivedFrom(type))
        return candidate;
    // Reached only when the game object itself is not of the wanted class; a null component sends
    // LoadResource on to the next entry.
    if (candidate->IsDerivedFrom<GameObject>())
        return static_cast<GameObject*>(candidate)->QueryComponentByType(type);
    return nullptr;
}
} // namespace

ResourceManager::ResourceManager(MemLabel label) : GlobalGameManager(label) {}

ResourceManager::~ResourceManager() {}

ResourceManager::Range ResourceManager::FindResources(const core::string& path) const
{
    // The lower-cased temporary is only the search key; the returned iterators point into
    // m_Container, so they outlive it. "UI/Icon" finds the entries under "ui/icon".
    return m_Container.equal_range(ToLower(path));
}

void ResourceManager::SetDependentAssets(const dynamic_array<ResourceManagerDependency>& records)
{
    m_DependentAssets = records;
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    // FindDependencyRecord's binary search relies on this order, so any change to the records must
    // be followed by a sort.
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManagerDependency& a, const ResourceManagerDependency& b)
              { return a.object.GetInstanceID() < b.object.GetInstanceID(); });
}

int ResourceManager::FindDependencyRecord(int32_t instanceID) const
{
    auto it =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                         [](const ResourceManagerDependency& r, int32_t id) { return r.object.GetInstanceID() < id; });
    // lower_bound stops at the first ID not below the wanted one. With records 10, 20 and 30, a
    // search for 20 gives index 1, while 25 stops at 30 and gives -1.
    if (it == m_DependentAssets.end() || it->object.GetInstanceID() != instanceID)
        return -1;
    return static_cast<int>(it - m_DependentAssets.begin());
}

void ResourceManager::PreloadPass(int32_t instanceID, bool scriptsOnly) const
{
    // Depth first in stored order, with an explicit stack: stored dependency chains can be
    // arbitrarily deep.
    struct Frame
    {
        int record;
        size_t next;
    };
    std::set<int32_t> visited;
    dynamic_array<Frame> stack(kMemTempAlloc);
    auto visit = [&](int32_t id)
    {
        if (visited.count(id) != 0)
            return;
        const int record = FindDependencyRecord(id);
        // An asset without a record has nothing further to walk.
        if (record < 0)
            return;
        visited.insert(id);
        stack.push_back(Frame{record, 0});
    };
    // The starting asset is not loaded here, only walked; LoadResource has loaded it already.
    visit(instanceID);
    while (!stack.empty())
    {
        Frame& top = stack.back();
        const dynamic_array<PPtr<Object>>& deps = m_DependentAssets[top.record].dependencies;
        if (top.next >= deps.size())
        {
            stack.pop_back();
            continue;
        }
        // Advanced before visit, whose push can reallocate the stack and leave `top` dangling, so
        // `top` is not used after that call. If A lists B and C, and B lists D, the order is B, D,
        // C.
        const int32_t dependency = deps[top.next++].GetInstanceID();
        if (!scriptsOnly || IsScriptAsset(dependency))
            DereferencePPtr(dependency);
        // Walked even when the script pass did not load it, since scripts may lie deeper, behind
        // other assets.
        visit(dependency);
    }
}

void ResourceManager::PreloadDependencies(int32_t instanceID) const
{
    PreloadPass(instanceID, true);
    // Walks the whole graph again, as each pass keeps its own visited set.
    PreloadPass(instanceID, false);
}

Object* ResourceManager::LoadResource(const core::string& path, ResourceMatchFunction match, void* user) const
{
    core::string query = path;
    // Works on a copy, and case is left to FindResources: "UI\Icon" becomes "UI/Icon" here and
    // "ui/icon" there.
    std::replace(query.mutable_begin(), query.mutable_begin() + query.size(), '\\', '/');
    const Range range = FindResources(query);
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = DereferencePPtr(it->second.GetInstanceID());
        if (object == nullptr)
            continue;
        // Done before matching, so a candidate that `match` then rejects has had its dependencies
        // loaded too.
        PreloadDependencies(object->GetInstanceID());
        if (Object* answer = match(object, user))
            return answer;
    }
    return nullptr;
}

Object* ResourceManager::LoadResource(const core::string& path, const TypeRecord* type) const
{
    // The cast only fits the untyped parameter; MatchNativeClass turns it back into a const
    // pointer and does not write through it.
    return LoadResource(path, &MatchNativeClass, const_cast<TypeRecord*>(type));
}

ResourceManager& GetResourceManager()
{
    return *static_cast<ResourceManager*>(GetManagerByIndex(kResourceManager));
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetManagerByIndexUnchecked(kResourceManager));
}

Object* GetBuiltinResourceForScripting(const TypeRecord* type, const char* path, bool* invalidPath)
{
    *invalidPath = path == nullptr || path[0] == '\0';
    // A null type with a usable path also gives null, but leaves *invalidPath false, so the caller
    // can tell the two cases apart.
    if (*invalidPath || type == nullptr)
        return nullptr;
    Object* object = GetBuiltinResourceManager().GetResource(type, path);
    return object != nullptr && object->IsDerivedFrom(type) ? object : nullptr;
}

TARVO_IMPLEMENT_TRANSFERS(ResourceManager)

void RegisterClass_ResourceManager()
{
    CompleteNativeClass({&TypeContainer<ResourceManager>::rtti, TypeOf<GlobalGameManager>(), "ResourceManager", "", 147,
                         sizeof(ResourceManager), &ProduceObjectOfClass<ResourceManager>, false, false, nullptr,
                         nullptr, nullptr});
}
