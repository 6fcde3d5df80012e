// A resource's recorded dependencies load script assets first: every script of the dependency
// graph is in memory before any other dependency is read.
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"
#include "Tests/Runtime/Scripting/ScriptAssets/ScriptAssetTestTypes.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Records the order in which objects are loaded from their files.
class LoadOrderPersistentManager : public PathNamePersistentManager
{
  public:
    Object* LoadObject(int32_t instanceID) override
    {
        order.push_back(instanceID);
        return PathNamePersistentManager::LoadObject(instanceID);
    }
    std::vector<int32_t> order;
};

class ResourcePreload : public ScriptAssetFixture
{
  protected:
    void SetUp() override
    {
        m_SavedType = TypeContainer<ResourceManager>::rtti;
        RegisterClass_ResourceManager();
    }
    void TearDown() override
    {
        TypeContainer<ResourceManager>::rtti = m_SavedType;
        ClearInitializedScriptIDs();
        ClearScriptCaches();
    }
    TypeRecord m_SavedType;
};
} // namespace

TEST_F(ResourcePreload, ScriptsOfTheWholeDependencyGraphLoadBeforeAnyOtherDependency)
{
    const ConsoleCapture quiet; // the file lies outside the data folders; scripts name no class here
    TemporaryFolder folder;
    const std::string path = folder.Path("resources.assets");
    {
        std::vector<std::pair<Object*, int64_t>> objects;
        // 1 the resource, 2 and 4 assets, 3 and 5 script assets.
        for (int64_t i = 1; i <= 5; ++i)
        {
            const TypeRecord* type = (i == 3 || i == 5) ? TypeOf<GameScript>() : TypeOf<TestAsset>();
            objects.emplace_back(Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault), i);
        }
        WriteObjectsToFile(path, objects);
        for (auto& o : objects)
            DestroySingleObject(o.first);
    }
    LoadOrderPersistentManager pm;
    const ScopedPersistentManager installed(pm);
    auto id = [&](int64_t pathID) { return pm.GetInstanceIDFromPath(path.c_str(), pathID); };

    ResourceManager* resources = static_cast<ResourceManager*>(
        Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    resources->GetContainer().insert(std::make_pair(core::string("thing"), PPtr<Object>(id(1))));
    // 1 -> 2, 3; 2 -> 4, 5, 1 (a cycle back to the resource).
    dynamic_array<ResourceManagerDependency> records(kMemResource);
    records.resize_initialized(2);
    records[0].object = PPtr<Object>(id(1));
    records[0].dependencies.push_back(PPtr<Object>(id(2)));
    records[0].dependencies.push_back(PPtr<Object>(id(3)));
    records[1].object = PPtr<Object>(id(2));
    for (int64_t d : {4, 5, 1})
        records[1].dependencies.push_back(PPtr<Object>(id(d)));
    resources->SetDependentAssets(records);

    Object* thing = resources->LoadResource(core::string("Thing"), TypeOf<TestAsset>());
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(id(1), thing->GetInstanceID());
    // Depth first in stored order: the scripts 5 (below 2) and 3, then 2 and 4.
    EXPECT_EQ((std::vector<int32_t>{id(1), id(5), id(3), id(2), id(4)}), pm.order);
    for (int64_t i = 1; i <= 5; ++i)
    {
        Object* o = InstanceIDToObjectNoLoad(id(i));
        ASSERT_NE(nullptr, o) << i;
        EXPECT_EQ(i == 3 || i == 5, o->IsDerivedFrom<GameScript>()) << i;
        DestroySingleObject(o);
    }
    DestroySingleObject(resources);
}
