// The title sequence on frames of 0.1 s with the loading screen, the screen fader and the scene
// load's natives standing in: per device generation (the shell's model table) the unsupported
// screen and its link or the covered front-end load, the title object destroyed only once the
// screen is covered, the sign-in, the self-destruction and the unloading; one page a press; a load
// that cannot start; and the small screen activation helpers. (The loader prefab's copy is the
// player's: a test-made behaviour has no script asset to clone; the title variant's run covers it.)
#include "Classes/Shell/DeviceInfo.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Game/Scripts/Screens/StartupActivator.h"
#include "Game/Scripts/Screens/TitleSequence.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::TitleSequenceSuite
{
using TarvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

struct TitleStandIns
{
    std::vector<std::string> loads, opened;
    bool loadStarts = true, loadDone = false, mouseDown = false;
    int32_t touches = 0, unloads = 0, signIns = 0, forcedGeneration = 0;
};
TitleStandIns& Title()
{
    static TitleStandIns s;
    return s;
}
qv::Ref<TarvoEngine::AsyncOperation> TitleSceneLoad(qv::Ref<System::String> name, int32_t index, bool additive, bool)
{
    Title().loads.push_back(name->ToUtf8() + " " + std::to_string(index) + (additive ? " additive" : " single"));
    return Title().loadStarts ? qv::New<TarvoEngine::AsyncOperation>() : nullptr;
}
bool TitleLoadDone(qv::Ref<TarvoEngine::AsyncOperation>)
{
    return Title().loadDone;
}
qv::Ref<TarvoEngine::AsyncOperation> TitleUnload()
{
    ++Title().unloads;
    return nullptr;
}
void TitleOpenURL(qv::Ref<System::String> url)
{
    Title().opened.push_back(url->ToUtf8());
}
int32_t TitleTouchCount()
{
    return Title().touches;
}
bool TitleMouseDown(int32_t button)
{
    return button == 0 && Title().mouseDown;
}
void TitleSignIn()
{
    ++Title().signIns;
}
bool TitleSignedIn()
{
    return false;
}
int32_t ModelGeneration()
{
    return int32_t(TarvoDeviceGeneration());
}
int32_t ForcedGeneration()
{
    return Title().forcedGeneration;
}

class TitleSequenceTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        Title() = TitleStandIns{};
        s_DeltaTime = 0.1f;
        namespace SM = TarvoEngine::SceneManagement::icall;
        namespace E = TarvoEngine::icall;
        namespace GC = TarvoEngine::SocialPlatforms::GameCenter::icall;
        m_Load.emplace(SM::SceneManager_LoadSceneAsyncNameIndexInternal, &TitleSceneLoad);
        m_Done.emplace(E::AsyncOperation_get_isDone, &TitleLoadDone);
        m_Unload.emplace(E::Resources_UnloadUnusedAssets, &TitleUnload);
        m_Open.emplace(E::Application_OpenURL, &TitleOpenURL);
        m_Touches.emplace(E::Input_get_touchCount, &TitleTouchCount);
        m_Mouse.emplace(E::Input_GetMouseButtonDown, &TitleMouseDown);
        m_SignIn.emplace(GC::GameCenterPlatform_Internal_Authenticate, &TitleSignIn);
        m_SignedIn.emplace(GC::GameCenterPlatform_Internal_Authenticated, &TitleSignedIn);
        m_LocalUser.emplace([](qv::Ref<TarvoEngine::SocialPlatforms::LocalUser> u)
                            { GameCenterPlatform::S().s_LocalUser = u; },
                            nullptr, GameCenterPlatform::S().s_LocalUser);
        FindObjectsOfType(::TypeOf<::Texture2D>(), m_TexturesBefore, false);
        m_SignInCallback.emplace([](qv::Ref<System::Action<bool, qv::Ref<System::String>>> c)
                                 { GameCenterPlatform::S().s_AuthenticateCallback = c; },
                                 nullptr, GameCenterPlatform::S().s_AuthenticateCallback);
        Game::ScreenFader::EnsureInstance();
        fader = Game::ScreenFader::get_Instance();
    }
    void TearDown() override
    {
        m_Model.reset();
        m_Queries.reset();
        m_SignInCallback.reset();
        m_LocalUser.reset();
        m_SignedIn.reset();
        m_SignIn.reset();
        m_Mouse.reset();
        m_Touches.reset();
        m_Open.reset();
        m_Unload.reset();
        m_Done.reset();
        m_Load.reset();
        PuzzleFixture::TearDown();
        // The local player's picture, made when the sign-in starts.
        std::vector<::Object*> textures;
        FindObjectsOfType(::TypeOf<::Texture2D>(), textures, false);
        for (::Object* t : textures)
            if (std::find(m_TexturesBefore.begin(), m_TexturesBefore.end(), t) == m_TexturesBefore.end())
                DestroySingleObject(t);
    }
    // The device through the shell's model table, or a generation no model gives.
    void Device(const char* model, int32_t generation)
    {
        ScriptingShellQueries q = GetScriptingShellQueries();
        q.deviceGeneration = model != nullptr ? &ModelGeneration : &ForcedGeneration;
        Title().forcedGeneration = generation;
        m_Queries.reset();
        m_Queries.emplace(&SetScriptingShellQueries, q, GetScriptingShellQueries());
        m_Model.reset();
        m_Model.emplace(&SetDeviceModel, model != nullptr ? model : "", "");
    }
    // The first scene: the title object, both screens (each with a child), the overlay already made
    // (so the sequence's prefab copies none) and the sequence, woken and started.
    void BuildTitle()
    {
        title = Make("Title Logo");
        first = Make("First Screen");
        unsupported = Make("Unsupported Screen");
        for (const qv::Ref<TarvoEngine::GameObject>& screen : {first, unsupported})
            Make("Screen Part")->get_transform()->SetParent(screen->get_transform(), false);
        first->SetActive(false);
        {
            FailedAsserts noBackdrop;
            overlay = Add<Game::LoadingScreen>(Make("Overlay"));
        }
        qv::Ref<TarvoEngine::GameObject> go = Make("Title Sequence");
        sequence = Add<Game::TitleSequence>(go);
        sequence->titleObject = title->get_transform();
        sequence->firstScreen = first;
        sequence->unsupportedScreen = unsupported;
        sequence->loadingOverlayPrefab = overlay;
        sequence->Awake();
        sequence->Start();
    }
    // One frame of the three, each only while its object is active (as the engine runs them).
    void Frame()
    {
        if (overlay->get_gameObject()->get_activeInHierarchy())
            overlay->Update();
        if (fader->get_gameObject()->get_activeInHierarchy())
            fader->Update();
        if (qv::IsLive(sequence.get()))
            sequence->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    bool Shown(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        return go->get_activeSelf() && go->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf();
    }

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::LoadingScreen> overlay;
    qv::Ref<Game::TitleSequence> sequence;
    qv::Ref<TarvoEngine::GameObject> title, first, unsupported;

  private:
    template <class Stub> using Scope = std::optional<ScopedInternalCall<Stub>>;
    Scope<decltype(TarvoEngine::SceneManagement::icall::SceneManager_LoadSceneAsyncNameIndexInternal)> m_Load;
    Scope<decltype(TarvoEngine::icall::AsyncOperation_get_isDone)> m_Done;
    Scope<decltype(TarvoEngine::icall::Resources_UnloadUnusedAssets)> m_Unload;
    Scope<decltype(TarvoEngine::icall::Application_OpenURL)> m_Open;
    Scope<decltype(TarvoEngine::icall::Input_get_touchCount)> m_Touches;
    Scope<decltype(TarvoEngine::icall::Input_GetMouseButtonDown)> m_Mouse;
    Scope<decltype(TarvoEngine::SocialPlatforms::GameCenter::icall::GameCenterPlatform_Internal_Authenticate)> m_SignIn;
    Scope<decltype(TarvoEngine::SocialPlatforms::GameCenter::icall::GameCenterPlatform_Internal_Authenticated)>
        m_SignedIn;
    std::optional<ScopedGlobal<qv::Ref<System::Action<bool, qv::Ref<System::String>>>>> m_SignInCallback;
    std::optional<ScopedGlobal<qv::Ref<TarvoEngine::SocialPlatforms::LocalUser>>> m_LocalUser;
    std::vector<::Object*> m_TexturesBefore;
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
    std::optional<ScopedGlobal<const char*>> m_Model;
};

TEST_F(TitleSequenceTest, OldDevicesGetTheUnsupportedScreenAndTheRestTheCoveredFrontEndLoad)
{
    const struct
    {
        const char* model; // null: a generation no model of the table gives
        int32_t generation;
        bool unsupported, reporter;
    } cases[] = {
        {nullptr, 1, true, false},    {"iPod4,1", 9, true, false},     {"Linux", 0, false, true},
        {"iPad2,1", 10, false, true}, {"iPhone7,2", 21, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.generation));
        Title() = TitleStandIns{};
        Device(c.model, c.generation);
        ASSERT_EQ(TarvoEngine::iOS::Device::get_generation(), c.generation);
        qv::Ref<Game::AchievementReporter> reporter;
        if (c.reporter)
            reporter = Add<Game::AchievementReporter>(Make("Reporter"));
        BuildTitle();
        EXPECT_TRUE(Shown(first));
        EXPECT_FALSE(Shown(unsupported));
        if (c.unsupported)
        {
            EXPECT_EQ(fader->get_State(), Game::ScreenFader::kFadingToColour);
            for (int i = 0; i < 11; ++i)
                Frame();
            EXPECT_FALSE(Shown(first)) << "swapped once black, after 1 s";
            EXPECT_TRUE(Shown(unsupported));
            EXPECT_FALSE(sequence->get_LinkActive()) << "armed only once clear again";
            for (int i = 0; i < 11; ++i)
                Frame();
            EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear);
            EXPECT_TRUE(sequence->get_LinkActive());
            EXPECT_TRUE(Title().loads.empty());
            EXPECT_TRUE(static_cast<bool>(title));
        }
        else
        {
            EXPECT_EQ(overlay->get_State(), Game::LoadingScreen::kFadingIn);
            int frames = 0;
            while (Title().loads.empty() && frames < 50)
            {
                EXPECT_TRUE(static_cast<bool>(title)) << "kept while the overlay covers the screen";
                Frame();
                ++frames;
            }
            EXPECT_EQ(Title().loads, std::vector<std::string>{"FrontEnd -1 additive"});
            EXPECT_FALSE(static_cast<bool>(title)) << "destroyed once covered";
            EXPECT_NEAR(frames * 0.1f, 1.0f, 0.11f);
            for (int i = 0; i < 3; ++i)
                Frame();
            EXPECT_FALSE(sequence->get_LoadOperation().IsNull()) << "the load is still running";
            EXPECT_NE(overlay->get_State(), Game::LoadingScreen::kFadingOut);
            Title().loadDone = true;
            Frame();
            EXPECT_TRUE(sequence->get_LoadOperation().IsNull());
            EXPECT_EQ(overlay->get_State(), Game::LoadingScreen::kFadingOut);
            while (qv::IsLive(sequence.get()) && frames < 200)
            {
                EXPECT_EQ(Title().unloads, 0);
                Frame();
                ++frames;
            }
            EXPECT_FALSE(qv::IsLive(sequence.get())) << "destroyed once the overlay has lifted";
            EXPECT_EQ(Title().signIns, c.reporter ? 1 : 0);
            EXPECT_EQ(Title().unloads, 1);
            EXPECT_TRUE(Title().opened.empty());
        }
        for (const qv::Ref<TarvoEngine::Component>& c2 :
             {qv::Ref<TarvoEngine::Component>(overlay), qv::Ref<TarvoEngine::Component>(reporter)})
            if (qv::IsLive(c2.get()))
                TarvoEngine::Object::DestroyImmediate(c2->get_gameObject());
        for (const qv::Ref<TarvoEngine::GameObject>& go : {first, unsupported, title})
            if (qv::IsLive(go.get()))
                TarvoEngine::Object::DestroyImmediate(go);
        if (qv::IsLive(sequence.get()))
            TarvoEngine::Object::DestroyImmediate(sequence->get_gameObject());
    }
}

TEST_F(TitleSequenceTest, EachPressOnTheUnsupportedScreenOpensTheAddressOnce)
{
    Device("iPod4,1", 9);
    BuildTitle();
    Title().touches = 1; // held through the fades: no press once armed
    for (int i = 0; i < 25; ++i)
        Frame();
    ASSERT_TRUE(sequence->get_LinkActive());
    EXPECT_TRUE(Title().opened.empty());
    Title().touches = 0;
    Frame();
    Title().touches = 1;
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(Title().opened.size(), 1u) << "a touch held 60 frames";
    for (int tap = 0; tap < 2; ++tap)
    {
        Title().touches = 0;
        Frame();
        Title().touches = 2;
        Frame();
    }
    EXPECT_EQ(Title().opened.size(), 3u) << "two taps";
    Title().touches = 0;
    Title().mouseDown = true;
    Frame();
    Title().mouseDown = false;
    Frame();
    ASSERT_EQ(Title().opened.size(), 4u) << "the mouse button going down";
    for (const std::string& url : Title().opened)
        EXPECT_EQ(url, Game::Names::kTitleInformationAddress);
}

TEST_F(TitleSequenceTest, AFrontEndLoadThatCannotStartIsLoggedOnceAndTheTitleStays)
{
    Device("Linux", 0);
    Title().loadStarts = false;
    BuildTitle();
    LogLines().clear();
    for (int i = 0; i < 40; ++i)
        Frame();
    ASSERT_EQ(Title().loads.size(), 1u);
    size_t errors = 0;
    for (const std::string& line : LogLines())
        if (line[0] == '0')
        {
            ++errors;
            EXPECT_NE(line.find("FrontEnd"), std::string::npos) << line;
        }
    EXPECT_EQ(errors, 1u);
    EXPECT_TRUE(static_cast<bool>(title));
    EXPECT_TRUE(Shown(first));
    EXPECT_TRUE(qv::IsLive(sequence.get()));
    EXPECT_NE(overlay->get_State(), Game::LoadingScreen::kFadingIn) << "the overlay lifts again";
    EXPECT_EQ(Title().unloads, 0);
}

TEST_F(TitleSequenceTest, TheActivationHelpersSwitchOnTheirSubtreesAndReportWhatIsMissing)
{
    auto subtree = [&](const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> root = Make(name);
        Make("Leaf")->get_transform()->SetParent(root->get_transform(), false);
        root->get_transform()->GetChild(0)->get_gameObject()->SetActive(false);
        root->SetActive(false);
        return root;
    };
    auto on = [](const qv::Ref<TarvoEngine::GameObject>& root)
    { return root->get_activeSelf() && root->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf(); };
    {
        FailedAsserts asserts;
        qv::Ref<TarvoEngine::GameObject> self = subtree("Activator");
        qv::Ref<TarvoEngine::GameObject> target = subtree("Activated");
        qv::Ref<Game::StartupActivator> activator = Add<Game::StartupActivator>(self);
        activator->target = target;
        activator->Start();
        EXPECT_TRUE(on(self));
        EXPECT_TRUE(on(target));
        EXPECT_TRUE(asserts.empty());
        qv::Ref<TarvoEngine::GameObject> lone = subtree("Lone Activator");
        Add<Game::StartupActivator>(lone)->Start();
        EXPECT_TRUE(on(lone)) << "its own object still";
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find("Lone Activator"), std::string::npos);
    }
    {
        FailedAsserts asserts;
        // Filled (or not) while inactive, woken by the activation as a loaded scene is.
        for (int32_t count : {0, 1})
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(count == 0 ? "Empty List" : "Full List");
            go->SetActive(false);
            qv::Ref<Game::ObjectListHolder> holder = Add<Game::ObjectListHolder>(go);
            EXPECT_EQ(holder->items->Length(), 0) << "made empty";
            holder->items = Game::SceneObjectArray::New(count);
            if (count > 0)
                holder->items->Data()[0] = go;
            go->SetActive(true);
        }
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find("Empty List"), std::string::npos) << asserts[0];
    }
    qv::Ref<TarvoEngine::GameObject> menu = subtree("Plain Menu");
    Add<Game::PlainMenuScreen>(menu)->Show();
    EXPECT_TRUE(on(menu));
}
} // namespace GameTest::TitleSequenceSuite
