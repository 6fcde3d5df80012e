/*
 * Checks which objects survive an unused-asset collection, with script fields counted as
 * references and without. The fixture lists the instance ids present before the test and registers
 * a callback that marks them as referenced, so only objects made by the test are at stake. It then
 * installs the script-aware collector, which Collect fetches and runs. The tests keep ids and not
 * pointers, since an object may be gone when they ask about it. TearDown undoes the collector, the
 * hooks and the callback before the base fixture goes.
 */
#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/UnusedAssetCollector.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptableObjectCreation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/UnusedAssetScripting.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/Behaviours/BehaviourTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace BehaviourTest;

namespace BehaviourTest
{
// A scriptable object that notes when it is switched off.
class Disposable : public TarvoEngine::ScriptableObject
{
    QV_CLASS(Disposable, TarvoEngine::ScriptableObject)
  public:
    Disposable() = default;
    void OnDisable() { Calls().push_back("Disposable.OnDisable"); }
};
} // namespace BehaviourTest

QV_DEFINE_TYPE(BehaviourTest::Disposable, "BehaviourTest", "Disposable")
{
    // The method is public in C++ but registered as private; the last test expects it to be called
    // all the same.
    t.Method<&Disposable::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}

namespace
{
// Objects of the map before a test (the world's scripts and managers) keep their lives.
class UnusedAssetScriptingTest : public BehaviourFixture
{
  protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        // Runs after the base SetUp so that the objects made there are in the list. What a test
        // makes later is not, and survives only if something refers to it.
        ForEachObjectInInstanceIDMap([](Object* object, void* user)
                                     { static_cast<std::vector<int32_t>*>(user)->push_back(object->GetInstanceID()); },
                                     &m_Existing);
        GetGlobalCallbacks().collectExtraLiveObjects.Register(&KeepExisting, this);
        // Has to be read before the install below replaces it, or TearDown would have no earlier
        // collector to put back.
        m_PreviousCollector = GetUnusedAssetCollector();
        InstallUnusedAssetScripting();
    }
    void TearDown() override
    {
        SetUnusedAssetCollector(m_PreviousCollector);
        SetUnusedAssetScriptingHooks(UnusedAssetScriptingHooks());
        // The callback was registered with this fixture as its user data. Left in place, a later
        // collection would call it with a pointer to a destroyed fixture.
        GetGlobalCallbacks().collectExtraLiveObjects.Unregister(&KeepExisting, this);
        // Destroys the assets that outlived their test. The lookup gives null for those already
        // unloaded, and these are passed over.
        for (int32_t id : m_Assets)
            if (auto* go = static_cast<GameObject*>(InstanceIDToObjectNoLoad(id)))
                DestroyGameObjectTree(go);
        BehaviourFixture::TearDown();
    }
    static void KeepExisting(const void* self, void* marker)
    {
        for (int32_t id : static_cast<const UnusedAssetScriptingTest*>(self)->m_Existing)
            MarkInstanceIDAsReferenced(marker, id);
    }
    // A prefab-like asset: a persistent game object, a candidate for unloading.
    GameObject* MakeAsset()
    {
        GameObject* go = MakeGameObject("asset", false);
        go->SetIsPersistent(true);
        // The component at index 0 is made persistent along with its game object; the first test
        // follows it by its own id as the transform.
        go->GetComponentAtIndex(0).SetIsPersistent(true);
        m_Assets.push_back(go->GetInstanceID());
        return go;
    }
    static bool IsAlive(int32_t id) { return InstanceIDToObjectNoLoad(id) != nullptr; }
    void Collect(bool includeScripts)
    {
        ConsoleCapture quiet;
        GetUnusedAssetCollector()(includeScripts);
    }

    std::vector<int32_t> m_Existing;
    std::vector<int32_t> m_Assets;
    UnusedAssetCollector m_PreviousCollector = nullptr;
};
} // namespace

TEST_F(UnusedAssetScriptingTest, ManagedFieldOfALiveScriptKeepsItsAsset)
{
    GameBehaviour* behaviour = MakeBehaviour(Holder::s_Type);
    GameObject* asset = MakeAsset();
    const int32_t assetID = asset->GetInstanceID();
    const int32_t transformID = asset->GetComponentAtIndex(0).GetInstanceID();
    // The asset is held through its managed wrapper in a plain script field, so only a collection
    // that looks into script instances can find the reference.
    InstanceOf<Holder>(behaviour)->held =
        qv::Ref<TarvoEngine::Object>(static_cast<TarvoEngine::Object*>(GetOrCreateScriptingWrapper(asset)));

    Collect(true);
    EXPECT_TRUE(IsAlive(assetID)) << "the heap walk reaches it from the script instance";
    EXPECT_TRUE(IsAlive(transformID)) << "and the asset keeps its components";
    EXPECT_TRUE(IsAlive(behaviour->GetInstanceID()));

    // Nothing has changed but the flag: the field still holds the asset, yet it is unloaded, while
    // the behaviour stays because it is still on its game object.
    Collect(false);
    EXPECT_FALSE(IsAlive(assetID)) << "without scripts only serialized references count";
    EXPECT_FALSE(IsAlive(transformID));
    EXPECT_TRUE(IsAlive(behaviour->GetInstanceID()));
}

TEST_F(UnusedAssetScriptingTest, FieldOfAnUnreachedScriptDoesNotKeepItsAsset)
{
    GameBehaviour* behaviour = MakeBehaviour(Holder::s_Type);
    GameObject* asset = MakeAsset();
    const int32_t assetID = asset->GetInstanceID();
    InstanceOf<Holder>(behaviour)->held =
        qv::Ref<TarvoEngine::Object>(static_cast<TarvoEngine::Object*>(GetOrCreateScriptingWrapper(asset)));
    // The behaviour leaves its game object: a detached script behaviour is no root.
    GameObject* owner = behaviour->GetGameObjectPtr();
    // Taken before the collection, which is expected to unload the behaviour and make the pointer
    // useless.
    const int32_t behaviourID = behaviour->GetInstanceID();
    owner->RemoveComponentAtIndex(1);

    Collect(true);
    EXPECT_FALSE(IsAlive(behaviourID)) << "nothing refers to the detached behaviour";
    EXPECT_FALSE(IsAlive(assetID)) << "only the unloaded behaviour's field held it";
}

TEST_F(UnusedAssetScriptingTest, AnUnreferencedScriptableObjectIsSwitchedOffBeforeItGoes)
{
    qv::RegisterType(qv::GetOrCreateAssembly("BehaviourTest.dll"), Disposable::s_Type);
    ScriptingObjectPtr instance = CreateScriptableObjectOfClass(qv::GetTypeObject(&Disposable::s_Type).get(), true);
    ASSERT_NE(nullptr, instance);
    // The id of the native object behind the managed instance is what can still be looked up
    // afterwards.
    const int32_t hostID = GetCachedNativePointer(instance)->GetInstanceID();
    instance = nullptr;
    Calls().clear();
    Collect(false); // only stored references count: nothing refers to it
    EXPECT_FALSE(IsAlive(hostID));
    EXPECT_EQ("Disposable.OnDisable", CallsText());
}
