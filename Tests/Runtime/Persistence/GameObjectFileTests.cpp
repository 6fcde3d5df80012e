// Game objects through a real serialized file: references stored as (file ID, path ID), resolved
// by the persistent manager on load, then repaired.
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
class GameObjectFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Path = m_Folder.Path("scene.assets");
    }
    void WriteFile(const std::vector<std::pair<Object*, int64_t>>& objects) { WriteObjectsToFile(m_Path, objects); }
    // Loads the file through the installed persistent manager `pm`: the game object at path ID 1.
    GameObject* LoadStoredGameObject(PathNamePersistentManager& pm)
    {
        pm.LoadFileCompletely(m_Path.c_str());
        return static_cast<GameObject*>(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(m_Path.c_str(), 1)));
    }
    TemporaryFolder m_Folder;
    std::string m_Path;
};
} // namespace

TEST_F(GameObjectFile, FileRelativeReferencesResolveAndTheLoadIsRepaired)
{
    // A game object whose list names one component twice and has no transform.
    GameObject* go =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->ResetDefaults();
    go->SetName("Stored");
    go->SetLayerFromData(4);
    RecordingComponent* c = static_cast<RecordingComponent*>(
        Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->AppendComponentPair(c);
    go->GetComponentContainerInternal().push_back(ComponentPair::FromComponent(c));
    WriteFile({{go, 1}, {c, 2}});
    go->GetComponentContainerInternal().clear();
    DestroySingleObject(c);
    DestroySingleObject(go);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    ConsoleCapture log;
    GameObject* loaded = LoadStoredGameObject(pm);
    auto* component =
        static_cast<RecordingComponent*>(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(m_Path.c_str(), 2)));
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, component);
    EXPECT_STREQ("Stored", loaded->GetName());
    EXPECT_EQ(4u, loaded->GetLayer());
    EXPECT_EQ(loaded, component->GetGameObjectPtr());
    // The load itself ran the repair: the duplicate entry is gone and a transform was added.
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos,
              text.find("has multiple entries of the same RecordingComponent component. Removing it!"));
    EXPECT_NE(std::string::npos, text.find("Transform component could not be found on game object. Adding one!"));
    ASSERT_EQ(2u, loaded->GetComponentCount());
    EXPECT_TRUE(loaded->GetComponentAtIndex(0).IsDerivedFrom<Transform>());
    EXPECT_EQ(component, &loaded->GetComponentAtIndex(1));
    // A second run finds nothing left to repair.
    loaded->CheckConsistency();
    EXPECT_EQ(text, log.Text());
    EXPECT_EQ(2u, loaded->GetComponentCount());

    loaded->SetIsPersistent(false);
    DestroyGameObjectTree(loaded);
}

// Whatever the file lost, a loaded game object ends with one transform: reloading a repaired one
// keeps the repair's transform listed (none is left behind naming it), and a stored transform that
// names its game object replaces the one the repair added for the lost reference.
TEST_F(GameObjectFile, RepairedTransformsStaySingleThroughReloadsAndLateTransforms)
{
    for (const bool fileHasTransform : {false, true})
    {
        SCOPED_TRACE(fileHasTransform ? "the list lost the stored transform" : "no stored transform");
        GameObject* go =
            static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->ResetDefaults();
        go->SetName("Stored");
        auto* c = static_cast<RecordingComponent*>(
            Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->AppendComponentPair(c);
        auto* t =
            static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        t->SetGameObjectInternal(go); // names the game object, which does not list it
        t->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        std::vector<std::pair<Object*, int64_t>> stored = {{go, 1}, {c, 2}};
        if (fileHasTransform)
            stored.push_back({t, 3});
        WriteFile(stored);
        t->SetGameObjectInternal(nullptr);
        DestroySingleObject(t);
        go->GetComponentContainerInternal().clear();
        DestroySingleObject(c);
        DestroySingleObject(go);

        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        ConsoleCapture log;
        GameObject* loaded = LoadStoredGameObject(pm);
        ASSERT_NE(nullptr, loaded);
        ASSERT_EQ(2u, loaded->GetComponentCount()) << log.Text();
        Transform* transform = loaded->QueryTransform();
        ASSERT_NE(nullptr, transform);
        EXPECT_EQ(transform, &loaded->GetComponentAtIndex(0));
        if (fileHasTransform)
        {
            EXPECT_EQ(transform->GetInstanceID(), pm.GetInstanceIDFromPath(m_Path.c_str(), 3));
            EXPECT_EQ(5.0f, transform->GetLocalPosition().x);
        }

        ASSERT_TRUE(pm.ReloadFromDisk(*loaded));
        ASSERT_EQ(2u, loaded->GetComponentCount()) << log.Text();
        EXPECT_EQ(transform, loaded->QueryTransform());
        EXPECT_EQ(transform, &loaded->GetComponentAtIndex(0));

        const int32_t transformID = transform->GetInstanceID();
        loaded->SetIsPersistent(false);
        DestroyGameObjectTree(loaded);
        EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(transformID));
    }
}
