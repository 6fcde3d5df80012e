// The loading screen on fixed frames of 1/8 s (exact in binary, so a fade ends on a known frame):
// a fade-out during a fade-in, the callback's one call and what it sees, the alpha curves, the
// caption of the stored language, wake-up (deactivation, the backdrop, the developer page, Create
// with an instance present), the error state, the images' layout and fade range, and the boot
// scene's first load.
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedResourceManager.h"
#include "Tests/Game/UI/UiTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
using Game::LoadingScreen;
using Game::LoadingScreenImage;
namespace L = Game::GraphRuntimeLiterals;

// The frame length in seconds, handed to the engine's time call through the plain function below.
float g_LoadingFrame = 0.125f;
float LoadingFrameTime()
{
    return g_LoadingFrame;
}

// Gives each test a fixed clock, a resource manager of its own and textures it owns. Screen builds
// a complete loading screen and wakes it; the tests then start fades and step Update by hand, so
// the number of frames is exact.
class LoadingScreenTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Replaces the engine's frame time, so each Update moves a fade on by exactly 0.125 s.
        m_Delta.emplace(TarvoEngine::icall::Time_get_deltaTime, &LoadingFrameTime);
        m_ResourceScope.emplace();
        // Borrowed from the scope, so it is valid only until TearDown resets that scope.
        m_Resources = m_ResourceScope->Manager();
    }
    void TearDown() override
    {
        // The objects that may show the textures go first, then the resource manager that refers
        // to the backdrop, and only then the textures themselves.
        UiFixture::TearDown();
        m_ResourceScope.reset();
        for (::Texture2D* t : m_Textures)
            DestroySingleObject(t);
        m_Delta.reset();
    }
    qv::Ref<TarvoEngine::Texture2D> Texture(const char* name, int width, int height)
    {
        auto* t = static_cast<::Texture2D*>(
            Object::Produce(::TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded because the fixture owns the native texture: TearDown destroys it by hand, and
        // callers get only the managed wrapper.
        m_Textures.push_back(t);
        t->SetName(name);
        t->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0);
        return WrapperOf<TarvoEngine::Texture2D>(t);
    }
    // Has to run before Screen, because the backdrop is looked up while the screen wakes. Without
    // it, waking raises an assert and the backdrop stays null.
    void ShipBackdrop()
    {
        qv::Ref<TarvoEngine::Texture2D> backdrop = Texture("Backdrop", 4, 4);
        std::string path = L::LoadingBackdropResource()->ToUtf8();
        // The container entry is made under the lower-case form of the path. The cast to unsigned
        // char is needed because tolower is undefined for negative values.
        for (char& c : path)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_Resources->GetContainer().insert(
            std::make_pair(core::string(path.c_str()), PPtr<Object>(backdrop->GetInstanceID())));
    }
    // A screen with one image and the six captions as images of children, woken (as its object
    // becomes active, like a prefab's copy) and started.
    qv::Ref<LoadingScreen> Screen()
    {
        qv::Ref<TarvoEngine::GameObject> root = Make("Loading Screen");
        // Inactive while it is put together, so that adding the component does not wake it before
        // its images and captions exist.
        root->SetActive(false);
        qv::Ref<LoadingScreen> screen = Add<LoadingScreen>(root);
        m_Emblem = Add<LoadingScreenImage>(Make("Emblem"));
        m_Emblem->get_transform()->SetParent(root->get_transform());
        // The chained conditional picks the field the new image is assigned to: i = 2 fills
        // captionGerman, and 5, the last, captionPortuguese.
        for (int32_t i = 0; i < LoadingScreen::kCaptionCount; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> child = Make(("Caption " + std::to_string(i)).c_str());
            child->get_transform()->SetParent(root->get_transform());
            qv::Ref<LoadingScreenImage> caption = Add<LoadingScreenImage>(child);
            (i == 0   ? screen->captionDefault
             : i == 1 ? screen->captionFrench
             : i == 2 ? screen->captionGerman
             : i == 3 ? screen->captionItalian
             : i == 4 ? screen->captionSpanish
                      : screen->captionPortuguese) = caption;
        }
        // Awake runs here, with all seven images in place, and deactivates the object again; Start
        // is then called by hand.
        root->SetActive(true);
        screen->Start();
        return screen;
    }
    // Frames until the fade ends (at most 100); answers how many ran.
    static int RunFade(const qv::Ref<LoadingScreen>& screen)
    {
        int frames = 0;
        // The cap ends the loop for a state that never returns to idle; the longest fade here
        // needs 21 frames.
        while (screen->get_State() != LoadingScreen::kIdle && frames < 100)
        {
            screen->Update();
            ++frames;
        }
        return frames;
    }
    // Stores the preference a screen reads when a fade-in starts, so it has to be called before
    // FadeIn.
    static void StoreLanguage(const char* identifier)
    {
        TarvoEngine::PlayerPrefs::SetString(L::LanguagePreferenceKey(), Text(identifier));
    }

    // The emblem of the screen built last; each call of Screen replaces it.
    qv::Ref<LoadingScreenImage> m_Emblem;

  private:
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)>> m_Delta;
    ResourceManager* m_Resources = nullptr;
    std::optional<GameTest::ScopedResourceManager> m_ResourceScope;
    std::vector<::Texture2D*> m_Textures;
};

// Counts its calls and what the screen showed at the call.
struct CallRecord
{
    int calls = 0;
    int32_t state = -1;
    // -1 is no alpha a fade produces, so a record whose callback never ran cannot pass for one
    // that saw 0.
    float backdrop = -1.0f, image = -1.0f, emblem = -1.0f;
    bool active = false;
};
// The record is captured by reference and must outlive every fade that could still call back. The
// screen is read inside the call, which shows what was already done by then.
qv::Ref<LoadingScreen::Callback> Recorder(CallRecord& record, const qv::Ref<LoadingScreen>& screen,
                                          const qv::Ref<LoadingScreenImage>& emblem)
{
    // The test holds both (its fixture and its frame): the lambda's copies stay visible.
    LoadingScreen* s = screen.get();
    LoadingScreenImage* e = emblem.get();
    return qv::MakeDelegateFromLambda<LoadingScreen::Callback>(
        [&record, s, e]
        {
            ++record.calls;
            record.state = s->get_State();
            record.backdrop = s->get_BackdropAlpha();
            record.image = s->get_ImageAlpha();
            record.emblem = e->get_Alpha();
            record.active = s->get_gameObject()->get_activeSelf();
        });
}

TEST_F(LoadingScreenTest, AFadeOutDuringAFadeInRestartsInFadeOutModeAndTheFirstCallbackNeverRuns)
{
    // Screen wakes without a shipped backdrop here, which raises an assert; this list takes it in.
    FailedAsserts asserts;
    qv::Ref<LoadingScreen> screen = Screen();
    CallRecord in, out;
    screen->FadeIn(Recorder(in, screen, m_Emblem));
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    EXPECT_EQ(screen->get_Duration(), 1.0f);
    // Five of the nine frames a fade-in needs, so its callback is still waiting when the fade-out
    // takes over.
    for (int i = 0; i < 5; ++i)
        screen->Update();
    EXPECT_GT(screen->get_BackdropAlpha(), 0.9f) << "half a second in, the backdrop is nearly opaque";
    screen->FadeOut(Recorder(out, screen, m_Emblem));
    EXPECT_EQ(screen->get_State(), LoadingScreen::kFadingOut);
    EXPECT_EQ(screen->get_Elapsed(), 0.0f);
    EXPECT_EQ(screen->get_Duration(), 2.5f);
    screen->Update();
    // One frame in, at 0.125 s, only the images have begun to fade; the backdrop stays opaque for
    // the first half second of a fade-out.
    EXPECT_EQ(screen->get_BackdropAlpha(), 1.0f) << "the fade-out starts from its own beginning";
    EXPECT_EQ(RunFade(screen), 20) << "2.5 s of 1/8 s frames ends once elapsed passes the duration (21 in all)";
    EXPECT_EQ(in.calls, 0);
    EXPECT_EQ(out.calls, 1);
    for (int i = 0; i < 10; ++i)
        screen->Update();
    EXPECT_EQ(out.calls, 1) << "an idle screen calls nothing again";
}

TEST_F(LoadingScreenTest, TheCallbackRunsOnceAfterTheFinalFadeAndAfterAFadeOutsDeactivation)
{
    FailedAsserts asserts;
    qv::Ref<LoadingScreen> screen = Screen();
    CallRecord in, out;
    screen->FadeIn(Recorder(in, screen, m_Emblem));
    // Eight frames bring elapsed to exactly 1.0, which does not end the fade yet; the ninth, at
    // 1.125, does.
    EXPECT_EQ(RunFade(screen), 9) << "1.0 s: elapsed passes it on the ninth frame";
    EXPECT_EQ(in.calls, 1);
    // The state is back to idle before the callback runs.
    EXPECT_EQ(in.state, LoadingScreen::kIdle);
    EXPECT_EQ(in.backdrop, 1.0f);
    EXPECT_EQ(in.image, 1.0f);
    EXPECT_EQ(in.emblem, 1.0f) << "the images received the final fade before the call";
    EXPECT_TRUE(in.active);
    screen->FadeOut(Recorder(out, screen, m_Emblem));
    RunFade(screen);
    // The finished fade-in's callback is not kept: the fade-out calls its own alone.
    EXPECT_EQ(in.calls, 1);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.backdrop, 0.0f);
    EXPECT_EQ(out.emblem, 0.0f);
    EXPECT_FALSE(out.active) << "deactivated before the call";
    // Without a callback a fade ends the same way.
    screen->FadeIn(nullptr);
    EXPECT_EQ(RunFade(screen), 9);
    EXPECT_EQ(in.calls + out.calls, 2);
}

TEST_F(LoadingScreenTest, TheAlphaCurvesFollowTheFourIntervals)
{
    FailedAsserts asserts;
    qv::Ref<LoadingScreen> screen = Screen();
    struct Case
    {
        bool fadeIn;
        float t, backdrop, image;
    };
    // Fading in, the backdrop rises from 0 to 0.5 s and the images from 0.5 to 1 s: at 0.75 they
    // are at (0.75 - 0.5) / 0.5 = 0.5. Fading out, the images fall in the first half second and
    // the backdrop from 0.5 to 2.5 s: at 1.5 it is at 1 - 1.0 / 2.0 = 0.5. Times outside the fade,
    // such as 3 and -1, are clamped.
    for (const Case& c : {Case{true, 0.0f, 0.0f, 0.0f}, Case{true, 0.25f, 0.5f, 0.0f}, Case{true, 0.5f, 1.0f, 0.0f},
                          Case{true, 0.75f, 1.0f, 0.5f}, Case{true, 3.0f, 1.0f, 1.0f}, Case{true, -1.0f, 0.0f, 0.0f},
                          Case{false, 0.0f, 1.0f, 1.0f}, Case{false, 0.25f, 1.0f, 0.5f}, Case{false, 0.5f, 1.0f, 0.0f},
                          Case{false, 1.5f, 0.5f, 0.0f}, Case{false, 2.5f, 0.0f, 0.0f}})
    {
        if (c.fadeIn)
            screen->FadeIn(nullptr);
        else
            screen->FadeOut(nullptr);
        // Sets the fade to a time in seconds without going through the clock. The call before it
        // matters, because the current mode selects the curve.
        screen->SetFade(c.t);
        EXPECT_FLOAT_EQ(screen->get_BackdropAlpha(), c.backdrop) << c.fadeIn << " at " << c.t;
        EXPECT_FLOAT_EQ(screen->get_ImageAlpha(), c.image) << c.fadeIn << " at " << c.t;
        EXPECT_FLOAT_EQ(m_Emblem->get_Alpha(), c.image) << c.fadeIn << " at " << c.t;
    }
    // An image's fade range narrows where it appears: [0.5, 1] of the image alpha.
    m_Emblem->fadeRange = TarvoEngine::Vector2{0.5f, 1.0f};
    screen->FadeIn(nullptr);
    // At 0.875 s the image alpha is 0.375 / 0.5 = 0.75, and within the range from 0.5 to 1 that is
    // (0.75 - 0.5) / 0.5 = 0.5.
    screen->SetFade(0.875f);
    EXPECT_FLOAT_EQ(m_Emblem->get_Alpha(), 0.5f);
}

TEST_F(LoadingScreenTest, OnlyTheStoredLanguagesCaptionIsEnabledAndTheDefaultOneOtherwise)
{
    FailedAsserts asserts;
    qv::Ref<LoadingScreen> screen = Screen();
    struct Case
    {
        const char* stored; // null: no preference
        int32_t caption;
    };
    // The name must match exactly: "french" in lower case, an unknown name and an empty one all
    // fall back to caption 0.
    for (const Case& c :
         {Case{nullptr, 0}, Case{"English", 0}, Case{"French", 1}, Case{"German", 2}, Case{"Italian", 3},
          Case{"Spanish", 4}, Case{"Portuguese", 5}, Case{"Klingon", 0}, Case{"french", 0}, Case{"", 0}})
    {
        // Removes the previous case's language, so that the null case really has none stored.
        UiPreferences().clear();
        if (c.stored != nullptr)
            StoreLanguage(c.stored);
        // The caption is chosen anew on each fade-in, so one screen serves all the cases.
        screen->FadeIn(nullptr);
        for (int32_t i = 0; i < LoadingScreen::kCaptionCount; ++i)
            EXPECT_EQ(screen->Caption(i)->get_enabled(), i == c.caption)
                << (c.stored ? c.stored : "(none)") << " " << i;
    }
    // A caption the prefab lacks is skipped.
    screen->captionGerman = nullptr;
    StoreLanguage("German");
    screen->FadeIn(nullptr);
    // A stored language whose caption is null does not fall back to the default: caption 0 stays
    // disabled like the others.
    for (int32_t i = 0; i < LoadingScreen::kCaptionCount; ++i)
    {
        if (i != 2)
        {
            EXPECT_FALSE(screen->Caption(i)->get_enabled()) << i;
        }
    }
}

TEST_F(LoadingScreenTest, WakingDeactivatesLoadsTheBackdropAndAddsTheDeveloperPageOnce)
{
    FailedAsserts asserts;
    qv::Ref<Game::DebugMenuPage> root = qv::New<Game::DebugMenuPage>(Text("Developer"), nullptr);
    // The root page has to be in place before the screen wakes, because waking is what adds the
    // loading page to it.
    ScopedGlobal<qv::Ref<Game::DebugMenuPage>> menu(&Game::DebugMenuPage::set_Instance, root,
                                                    Game::DebugMenuPage::get_Instance());
    ShipBackdrop();
    qv::Ref<LoadingScreen> screen = Screen();
    EXPECT_EQ(LoadingScreen::get_Instance(), screen);
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    ASSERT_FALSE(screen->get_Backdrop().IsNull());
    EXPECT_EQ(screen->get_Backdrop()->get_name()->ToUtf8(), "Backdrop");
    // The message is evaluated only when the check fails, and then the list has a first entry to
    // print.
    EXPECT_TRUE(asserts.empty()) << asserts[0];
    EXPECT_EQ(screen->get_Images()->Length(), 7) << "the emblem and the six captions";
    EXPECT_EQ(m_Emblem->get_DepthOffset(), -10);
    qv::Ref<Game::DebugMenuPage> page = root->FindPage(L::LoadingMenuPage());
    ASSERT_FALSE(page.IsNull());
    EXPECT_EQ(screen->get_DebugPage(), page);
    // Finds an item by name on the loading page and presses it, as a developer would, so the fades
    // start through the menu and not through direct calls.
    auto press = [&](qv::Ref<System::String> name)
    { return qv::Cast<Game::DebugMenuItem>(page->FindItem(name))->Press(); };
    EXPECT_EQ(press(L::LoadingMenuFadeIn()), Game::DebugMenuAction::None);
    EXPECT_EQ(screen->get_State(), LoadingScreen::kFadingIn);
    // A fade-in has to activate the object again, since waking left it inactive.
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    EXPECT_EQ(press(L::LoadingMenuFadeOut()), Game::DebugMenuAction::None);
    EXPECT_EQ(screen->get_State(), LoadingScreen::kFadingOut);
    // Create with an instance present makes nothing; a second wake-up keeps one item per name.
    const int32_t before = TarvoEngine::Object::FindObjectsOfType<LoadingScreen>()->Length();
    // The instance itself is passed as the one to copy; a copy would raise the count taken above.
    LoadingScreen::Create(screen);
    EXPECT_EQ(TarvoEngine::Object::FindObjectsOfType<LoadingScreen>()->Length(), before);
    // Waking again finds the page already there and keeps its two items, fade in and fade out,
    // instead of adding two more.
    screen->Awake();
    EXPECT_EQ(page->get_Entries()->get_Count(), 2);
    EXPECT_TRUE(asserts.empty()) << asserts[0];
}

TEST_F(LoadingScreenTest, AMissingBackdropIsAssertedAndTheErrorStateLogsEachFrameWithoutACall)
{
    FailedAsserts asserts;
    qv::Ref<LoadingScreen> screen = Screen();
    // Exactly one assert, raised by the look-up on waking, as no backdrop was shipped.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find(L::LoadingBackdropMissing()->ToUtf8()), std::string::npos) << asserts[0];
    EXPECT_TRUE(screen->get_Backdrop().IsNull());
    CallRecord record;
    screen->FadeIn(Recorder(record, screen, m_Emblem));
    // State 3 logs its error on each of the 20 updates, while 4 and -1 log nothing. No update
    // leaves any of these states, so the fade never reaches its end.
    for (int32_t state : {3, 4, -1})
    {
        screen->set_State(state);
        LogLines().clear();
        for (int i = 0; i < 20; ++i)
            screen->Update();
        size_t errors = 0;
        // Adds 1 for a line that matches as a whole, prefix included; other log lines do not
        // count.
        for (const std::string& line : LogLines())
            errors += line == "0 " + L::LoadingStateError()->ToUtf8();
        EXPECT_EQ(errors, state == 3 ? 20u : 0u) << state;
        EXPECT_EQ(screen->get_State(), state);
    }
    // The callback handed to FadeIn is still waiting, but only a fade that ends calls it.
    EXPECT_EQ(record.calls, 0);
}

TEST_F(LoadingScreenTest, ImagesAreLaidOutOnAReferenceScreenOfAThousandAndTwentyFourUnits)
{
    FailedAsserts asserts;
    qv::Ref<TarvoEngine::GameObject> parent = Make("Viewport Point");
    qv::Ref<LoadingScreenImage> image = Add<LoadingScreenImage>(Make("Image"));
    image->get_transform()->SetParent(parent->get_transform());
    image->texture = Texture("Emblem", 256, 128);
    // The parent's position is a viewport point with y upwards, and local offsets count in screen
    // widths on both axes. Second row: x = 0 + 0.25 * 2048 - 256 = 256, y = 0 - 0.125 * 2048 - 128
    // = -384. In the third the parent's scale of 2 doubles size and offset: x = 1024 + 0.1 * 2 *
    // 2048 - 512 = 921.6.
    struct Case
    {
        TarvoEngine::Vector3 anchor, parentScale, local;
        float x, y, width, height;
    };
    // On 2048 x 1000: a 256 x 128 texture is 512 x 256 at scale 1.
    for (const Case& c : {Case{{0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0, 0}, 768.0f, 372.0f, 512.0f, 256.0f},
                          Case{{0.0f, 1.0f, 0}, {1, 1, 1}, {0.25f, 0.125f, 0}, 256.0f, -384.0f, 512.0f, 256.0f},
                          Case{{0.5f, 0.0f, 0}, {2, 2, 1}, {0.1f, -0.1f, 0}, 921.6f, 1153.6f, 1024.0f, 512.0f}})
    {
        parent->get_transform()->set_position(c.anchor);
        parent->get_transform()->set_localScale(c.parentScale);
        image->get_transform()->set_localPosition(c.local);
        const TarvoEngine::Rect r = image->ScreenRect(2048.0f, 1000.0f);
        EXPECT_NEAR(r.m_XMin, c.x, 1e-3) << c.anchor.x << "," << c.anchor.y;
        EXPECT_NEAR(r.m_YMin, c.y, 1e-3) << c.anchor.x << "," << c.anchor.y;
        EXPECT_NEAR(r.m_Width, c.width, 1e-3);
        EXPECT_NEAR(r.m_Height, c.height, 1e-3);
    }
}
std::vector<std::string> g_LoadedScenes;
// Stands in for the engine's scene load: it notes the request as one line of text and loads
// nothing, so the caller gets a null operation.
qv::Ref<TarvoEngine::AsyncOperation> RecordSceneLoad(qv::Ref<System::String> name, int32_t index, bool additive, bool)
{
    // A load by name carries the index -1, so the boot scene's request reads "Front End -1
    // single", where single means it replaces the current scene.
    g_LoadedScenes.push_back((name ? name->ToUtf8() : "(null)") + " " + std::to_string(index) +
                             (additive ? " additive" : " single"));
    return nullptr;
}

TEST_F(LoadingScreenTest, TheBootScenesFirstLoadReplacesItByNameAndAnEmptyNameLoadsNothing)
{
    // Installed before any Start, so no case reaches the real scene load.
    ScopedInternalCall<decltype(TarvoEngine::SceneManagement::icall::SceneManager_LoadSceneAsyncNameIndexInternal)>
        load{TarvoEngine::SceneManagement::icall::SceneManager_LoadSceneAsyncNameIndexInternal, &RecordSceneLoad};
    struct Case
    {
        const char* scene; // null: the field left unset
        const char* loaded;
    };
    for (const Case& c : {Case{"Front End", "Front End -1 single"}, Case{"", nullptr}, Case{nullptr, nullptr}})
    {
        // Cleared for each case, so that a load noted by the first cannot show up in the two that
        // expect none.
        g_LoadedScenes.clear();
        qv::Ref<Game::LoadLevelOnStart> boot = Add<Game::LoadLevelOnStart>(Make("Boot"));
        boot->sceneName = c.scene != nullptr ? Text(c.scene) : nullptr;
        boot->Start();
        EXPECT_EQ(g_LoadedScenes, c.loaded != nullptr ? std::vector<std::string>{c.loaded} : std::vector<std::string>{})
            << (c.scene != nullptr ? c.scene : "(null)");
    }
}
} // namespace
} // namespace GameTest
