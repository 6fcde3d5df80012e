// The level and asset loading nodes, with the engine's scene loads and operations stood in for: a
// blocking load raising Loaded within In, a background one in the update that first finds it done
// and once for two requests, a refused background load logged once and silent after; the asset
// nodes' exact type test and warning, and every member's names and asset kind.
#include "Game/VisualScripting/Nodes/LoadingNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedResourceManager.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/ListNodeSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
struct SceneStandIn
{
    std::vector<std::string> loads;
    bool starts = true;
    bool done = false;
};
SceneStandIn& Scenes()
{
    static SceneStandIn s;
    return s;
}
qv::Ref<TarvoEngine::AsyncOperation> StandInSceneLoad(qv::Ref<System::String> name, int32_t index, bool additive,
                                                      bool mustCompleteNextFrame)
{
    Scenes().loads.push_back((name.IsNull() ? "(null)" : name->ToUtf8()) + " " + std::to_string(index) +
                             (additive ? " additive" : " single") + (mustCompleteNextFrame ? " now" : " background"));
    return Scenes().starts ? qv::New<TarvoEngine::AsyncOperation>() : nullptr;
}
bool StandInDone(qv::Ref<TarvoEngine::AsyncOperation>)
{
    return Scenes().done;
}

class LoadingNodesTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        Scenes() = SceneStandIn{};
        Calls().clear();
        m_Load.emplace(TarvoEngine::SceneManagement::icall::SceneManager_LoadSceneAsyncNameIndexInternal,
                       &StandInSceneLoad);
        m_Done.emplace(TarvoEngine::icall::AsyncOperation_get_isDone, &StandInDone);
    }
    void TearDown() override
    {
        m_Done.reset();
        m_Load.reset();
        GameFixture::TearDown();
    }
    template <class Node> qv::Ref<Node> Heard()
    {
        qv::Ref<Node> node = qv::New<Node>();
        node->add_Loaded(qv::MakeDelegate<Game::LevelLoadNode::Handler, &NodeEventProbe::Loaded>(m_Probe.get()));
        return node;
    }
    static size_t LinesWith(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    qv::Ref<NodeEventProbe> m_Probe = qv::New<NodeEventProbe>();

  private:
    std::optional<
        ScopedInternalCall<decltype(TarvoEngine::SceneManagement::icall::SceneManager_LoadSceneAsyncNameIndexInternal)>>
        m_Load;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::AsyncOperation_get_isDone)>> m_Done;
};

TEST_F(LoadingNodesTest, ABlockingLoadRaisesLoadedBeforeInReturns)
{
    qv::Ref<TarvoEngine::GameObject> old = Make("OldScene");
    qv::Ref<Game::LoadLevelNode> node = Heard<Game::LoadLevelNode>();
    node->In(Text("Lab"), true, true);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Loaded"});
    EXPECT_TRUE(bool(old)) << "the old scene is still there";
    node->In(Text("Lab"), false, true);
    Heard<Game::LoadLevelByIndexNode>()->In(2, true, true);
    EXPECT_EQ(Scenes().loads,
              (std::vector<std::string>{"Lab -1 single now", "Lab -1 additive now", "(null) 2 single now"}));
    EXPECT_EQ(Calls().size(), 3u);
    node->Update();
    EXPECT_EQ(Calls().size(), 3u) << "a blocking load leaves nothing to wait for";
}

TEST_F(LoadingNodesTest, ABackgroundLoadRaisesLoadedOnceInTheUpdateThatFindsItDone)
{
    qv::Ref<Game::LoadLevelByIndexNode> node = Heard<Game::LoadLevelByIndexNode>();
    node->In(1, false, false);
    node->In(1, false, false);
    EXPECT_EQ(Scenes().loads,
              (std::vector<std::string>{"(null) 1 additive background", "(null) 1 additive background"}));
    node->Update();
    EXPECT_TRUE(Calls().empty());
    Scenes().done = true;
    for (int frame = 0; frame < 3; ++frame)
        node->Update();
    EXPECT_EQ(Calls(), std::vector<std::string>{"Loaded"}) << "one Loaded for two requests";
}

TEST_F(LoadingNodesTest, ARefusedBackgroundLoadIsLoggedOnceAndRaisesNothing)
{
    Scenes().starts = false;
    qv::Ref<Game::LoadLevelNode> node = Heard<Game::LoadLevelNode>();
    LogLines().clear();
    node->In(Text("Nowhere"), true, false);
    Scenes().done = true;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(FailureOf([&] { node->Update(); }), "");
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LinesWith("0 "), 1u) << LogLines()[0];
    EXPECT_EQ(LinesWith("\"Nowhere\""), 1u) << LogLines()[0];

    LogLines().clear();
    Heard<Game::LoadLevelByIndexNode>()->In(7, true, false);
    EXPECT_EQ(LinesWith("at index 7"), 1u);
}

class DerivedTestMaterial final : public TarvoEngine::Material
{
    QV_CLASS(DerivedTestMaterial, TarvoEngine::Material)
  public:
    DerivedTestMaterial() = default;
};

class AssetNodesTest : public GameFixture
{
  protected:
    void TearDown() override
    {
        m_Resources.reset();
        for (Object* o : m_Natives)
            DestroySingleObject(o);
        GameFixture::TearDown();
    }
    template <class Native> qv::Ref<TarvoEngine::Object> Stored(const char* path)
    {
        Object* native = Object::Produce(::TypeOf<Native>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Natives.push_back(native);
        Store(path, native->GetInstanceID());
        return qv::AsObject<TarvoEngine::Object>(GetOrCreateScriptingWrapper(native));
    }
    void Store(const char* path, int32_t id)
    {
        m_Resources->Manager()->GetContainer().insert(std::make_pair(core::string(path), PPtr<Object>(id)));
    }
    static size_t Warnings(const std::string& path)
    {
        size_t n = 0;
        for (const std::string& line : WarningLines())
            n += line.find("\"" + path + "\"") != std::string::npos;
        return n;
    }
    std::optional<ScopedResourceManager> m_Resources{std::in_place};

  private:
    std::vector<Object*> m_Natives;
};

TEST_F(AssetNodesTest, AnAssetIsKeptOnlyWhenItIsOfTheNodesType)
{
    qv::Ref<TarvoEngine::Object> texture = Stored<::Texture2D>("props/wood");
    Stored<::TextAsset>("texts/intro");
    qv::Ref<TarvoEngine::GameObject> prefab = Make("Lamp");
    Store("props/lamp", prefab->GetInstanceID());

    qv::Ref<TarvoEngine::Texture2D> loaded;
    LogLines().clear();
    qv::New<Game::LoadTexture2DNode>()->In(Text("Props/Wood"), loaded);
    EXPECT_EQ(loaded.get(), texture.get());
    EXPECT_TRUE(WarningLines().empty());
    qv::New<Game::LoadTexture2DNode>()->In(Text("texts/intro"), loaded);
    EXPECT_TRUE(loaded.IsNull()) << "a text asset is no texture";
    EXPECT_EQ(Warnings("texts/intro"), 1u);

    qv::Ref<TarvoEngine::GameObject> spawned;
    qv::New<Game::LoadPrefabNode>()->In(Text("props/lamp"), spawned);
    EXPECT_EQ(spawned.get(), prefab.get());
    qv::New<Game::LoadPrefabNode>()->In(Text("props/missing"), spawned);
    EXPECT_TRUE(spawned.IsNull());
    EXPECT_EQ(Warnings("props/missing"), 1u);

    qv::Ref<TarvoEngine::TextAsset> text;
    qv::New<Game::LoadTextAssetNode>()->In(Text("texts/intro"), text);
    EXPECT_FALSE(text.IsNull());
}

TEST_F(AssetNodesTest, MaterialAndTextAssetAlsoTakeDerivedTypesTheOthersOnlyTheirOwn)
{
    qv::Ref<TarvoEngine::Object> derived = qv::New<DerivedTestMaterial>();
    EXPECT_EQ((Game::AssetOfType<TarvoEngine::Material, true>(derived)).get(), derived.get());
    EXPECT_TRUE((Game::AssetOfType<TarvoEngine::Material, false>(derived)).IsNull());
    EXPECT_TRUE((Game::AssetOfType<TarvoEngine::Texture2D, false>(derived)).IsNull());
    EXPECT_TRUE((Game::AssetOfType<TarvoEngine::Material, true>(nullptr)).IsNull());
}

TEST_F(AssetNodesTest, EachNodeHasItsNamePathAndAssetKind)
{
    auto kindOf = [](const qv::TypeInfo& type)
    {
        qv::EnsureDescribed(&type);
        for (const qv::MethodInfo* method : type.methods)
            for (uint32_t i = 0; i < method->attributeCount; ++i)
                if (method->attributes[i].type == &Game::MetaAssetKind::s_Type)
                    return std::string(method->attributes[i].text);
        return std::string();
    };
#define GAME_CHECK_ROW_(Name, Friendly, T, Kind, Derived)                                                              \
    EXPECT_EQ(DescribedClassAttribute(Game::Name::s_Type, Game::MetaFriendlyName::s_Type), Friendly);                  \
    EXPECT_EQ(DescribedClassAttribute(Game::Name::s_Type, Game::MetaNodePath::s_Type), "Actions/Assets");              \
    EXPECT_EQ(kindOf(Game::Name::s_Type), #Kind) << #Name;
    GAME_LOAD_ASSET_NODES(GAME_CHECK_ROW_)
#undef GAME_CHECK_ROW_
    EXPECT_EQ(DescribedClassAttribute(Game::LoadLevelNode::s_Type, Game::MetaFriendlyName::s_Type), "Load Level");
    EXPECT_EQ(DescribedClassAttribute(Game::LoadLevelByIndexNode::s_Type, Game::MetaNodePath::s_Type), "Actions/Level");
}
} // namespace
} // namespace GameTest

QV_DEFINE_TYPE(GameTest::DerivedTestMaterial, "GameTest", "DerivedTestMaterial") {}
