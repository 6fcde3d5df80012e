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

// A preallocated load produces objects a little ahead of the reader; a reference further ahead
// (here every game object is stored before all of the components it lists) gets its object at
// once, and that object is the one later read and integrated: one object per stored ID.
TEST_F(GameObjectFile, PreallocatedLoadGivesReferencesFarAheadTheObjectsItReads)
{
    constexpr int kCount = 150;
    std::vector<std::pair<Object*, int64_t>> stored;
    std::vector<GameObject*> originals;
    for (int i = 0; i < kCount; ++i)
    {
        auto* go =
            static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->ResetDefaults();
        auto* t =
            static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        t->SetLocalPosition(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        auto* c = static_cast<RecordingComponent*>(
            Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->AppendComponentPair(t);
        go->AppendComponentPair(c);
        stored.insert(stored.end(), {{go, 1 + i}, {t, 1001 + i}, {c, 2001 + i}});
        originals.push_back(go);
    }
    WriteFile(stored);
    for (GameObject* go : originals)
        DestroyGameObjectTree(go);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    ConsoleCapture log;
    LabelVector<int32_t> ids;
    ASSERT_TRUE(pm.LoadFileCompletely(m_Path.c_str(), true, &ids));
    EXPECT_EQ(pm.GetLoadedObjectCount(), 3u * kCount);
    pm.IntegrateAll();
    EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);
    ASSERT_EQ(ids.size(), 3u * kCount);
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        auto* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(ids[static_cast<size_t>(i)]));
        auto* t = dynamic_cast<Transform*>(InstanceIDToObjectNoLoad(ids[static_cast<size_t>(kCount + i)]));
        Object* c = InstanceIDToObjectNoLoad(ids[static_cast<size_t>(2 * kCount + i)]);
        ASSERT_NE(go, nullptr);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(go->GetComponentCount(), 2u);
        EXPECT_EQ(&go->GetComponentAtIndex(0), t);
        EXPECT_EQ(&go->GetComponentAtIndex(1), c);
        EXPECT_EQ(t->GetGameObjectPtr(), go);
        EXPECT_EQ(t->GetLocalPosition().x, static_cast<float>(i)); // read, not a fresh object
    }
    // Nothing was repaired or failed to be produced.
    EXPECT_EQ(log.Text().find("component"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("Could not produce"), std::string::npos) << log.Text();
    for (int i = 0; i < kCount; ++i)
        DestroyGameObjectTree(static_cast<GameObject*>(InstanceIDToObjectNoLoad(ids[static_cast<size_t>(i)])));
}
