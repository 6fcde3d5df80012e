// The presenters: the relay's fades through the fader (its colour, no callback, no audio), a flash
// shown for exactly one image (and a flash that cannot be drawn reported once and copied through),
// the subtitles' level-time window and screen scaling (a bad reference height drawn at 1), and the
// saved animation's pose, its override rule and the pose coming back from its saver.
#include "Game/Core/Mechanisms/PresentationHelpers.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/ScreenFader.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Game/Core/Cutscene/CutsceneKitTestSupport.h"

namespace GameTest::PresentationSuite
{
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Texture;

// Tests the presenters without drawing anything: SetUp replaces the engine's two blit calls with
// functions that note each call in s_Blits, and TearDown puts the real ones back. The flash tests
// then drive OnRenderImage through Render and compare the notes with the expected sequence. The
// fade and subtitle tests work by setting the frame time or the clock by hand, and the animation
// tests by posing a clip and reading the object's position.
class PresentationTest : public CutsceneKitFixture
{
  public:
    // What the frame went through: "copy", or the material's name and the pass.
    static inline std::vector<std::string> s_Blits;

  protected:
    void SetUp() override
    {
        CutsceneKitFixture::SetUp();
        // The list is static, because the replacement functions have no fixture to write to, so it
        // would otherwise carry over from one test to the next.
        s_Blits.clear();
        m_Copy.emplace(TarvoEngine::icall::Graphics_Blit, &Copy);
        m_Through.emplace(TarvoEngine::icall::Graphics_Internal_BlitMaterial, &Through);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, and before the base fixture is torn down.
        m_Through.reset();
        m_Copy.reset();
        CutsceneKitFixture::TearDown();
    }
    // No source or destination is needed, since the replaced blits ignore both. It also means that
    // the effect has no picture to take an aspect from.
    static void Render(qv::Ref<Game::OverlayFlashEffect> effect) { effect->OnRenderImage(nullptr, nullptr); }

  private:
    static void Copy(qv::Ref<Texture>, qv::Ref<RenderTexture>) { s_Blits.push_back("copy"); }
    static void Through(qv::Ref<Texture>, qv::Ref<RenderTexture>, qv::Ref<Material> m, int32_t pass, bool)
    {
        s_Blits.push_back(m->get_name()->ToUtf8() + "/" + std::to_string(pass));
    }
    // Optional, so that the replacements begin in SetUp and end in TearDown and do not follow the
    // fixture object's own lifetime.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Blit)>> m_Copy;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Internal_BlitMaterial)>> m_Through;
};

TEST_F(PresentationTest, TheRelayFadesToItsColourAndBackWithoutCallbackOrAudio)
{
    qv::Ref<Game::ScreenFader> fader = Add<Game::ScreenFader>(Make("Screen Fader"));
    // Nothing connects the relay to the fader here: it has to find the one in the scene by itself.
    qv::Ref<Game::ScreenFadeRelay> relay = Add<Game::ScreenFadeRelay>(Make("relay"));
    EXPECT_EQ(relay->colour.a, 1.0f);
    relay->FadeOut(0.5f);
    EXPECT_TRUE(fader->IsFadingToColour());
    EXPECT_FALSE(fader->get_FadeAudio());
    EXPECT_FLOAT_EQ(fader->get_TimeLeft(), 0.5f);
    s_DeltaTime = 0.125f;
    // Six frames of 0.125 s make 0.75 s, enough to run past the fade of 0.5 s, which four frames
    // would just fill.
    for (int i = 0; i < 6; ++i)
        fader->Update();
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kCovered);
    const TarvoEngine::Color c = fader->get_CurrentColour();
    EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    relay->FadeIn(0.5f);
    EXPECT_TRUE(fader->IsFadingClear());
    for (int i = 0; i < 6; ++i)
        fader->Update();
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear);
}

TEST_F(PresentationTest, AFlashShowsForOneImageThenThePlainPicture)
{
    qv::Ref<Game::OverlayFlashEffect> effect = Add<Game::OverlayFlashEffect>(Make("camera"));
    effect->flashMaterial = NewMaterial();
    effect->flashMaterial->set_name(Text("flash"));
    effect->overlayMaterial = NewMaterial();
    effect->overlayMaterial->set_name(Text("overlay"));
    // The flash needs a real texture, so a 2 by 2 one is made natively and wrapped. The test made
    // it and destroys it by hand at the end.
    auto* native =
        static_cast<::Texture2D*>(Object::Produce(::TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    native->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0);
    qv::Ref<TarvoEngine::Texture2D> frame = WrapperOf<TarvoEngine::Texture2D>(native);
    effect->flashFrames->Add(frame);
    effect->SetFlash(0);
    // The first image uses the flash up, so the second, with the overlay off, is a plain copy.
    Render(effect);
    Render(effect);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"flash/0", "copy"}));
    EXPECT_EQ(effect->flashMaterial->GetFloat(Text(Game::Names::kFlashIntensity)), 1.0f);
    // Without a main camera the aspect is the picture's own (1 without one).
    EXPECT_EQ(effect->flashMaterial->GetFloat(Text(Game::Names::kOverlayAspectProperty)), 1.0f);

    // On: the overlay, its parameters and vectors (w = 0); a flash still takes one image.
    s_Blits.clear();
    // Three different components, so that a swapped one would show in the material's vector, (1,
    // 2, 3, 0).
    effect->firstVector = TarvoEngine::Vector3{1.0f, 2.0f, 3.0f};
    effect->EnableWithFlash(0);
    Render(effect);
    // The flash has been used up again, but the effect is still on, so this image goes through the
    // overlay and not through a copy.
    Render(effect);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"flash/0", "overlay/0"}));
    const TarvoEngine::Vector4 v = effect->overlayMaterial->GetVector(Text(Game::Names::kOverlayFirstVector));
    EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(effect->overlayMaterial->GetFloat(Text(Game::Names::kOverlayThirdParameter)), 1.0f);
    DestroySingleObject(native);
}

TEST_F(PresentationTest, AFlashThatCannotBeDrawnIsReportedOnceClearedAndCopied)
{
    qv::Ref<Game::OverlayFlashEffect> effect = Add<Game::OverlayFlashEffect>(Make("camera"));
    effect->flashMaterial = NewMaterial();
    effect->flashMaterial->set_name(Text("flash"));
    // Makes index 0 valid as a position but without a picture. Together with 5, past the end, and
    // -3, below the start, the loop covers the ways an index can fail.
    effect->flashFrames->Add(nullptr);
    for (int32_t index : {5, -3, 0})
    {
        effect->SetFlash(index);
        Render(effect);
        // -1 means that no flash is waiting. It is put back after a failure too, so a bad flash is
        // not tried again on the next image.
        EXPECT_EQ(effect->flashFrame, -1) << index;
    }
    effect->Enable();
    Render(effect); // on, without an overlay material
    // Three failed flashes and one image without an overlay material make four copies: the picture
    // gets through each time.
    EXPECT_EQ(s_Blits, (std::vector<std::string>(4, "copy")));
    EXPECT_EQ(WarningsWith("Overlay flash"), 2) << "the flash once, the overlay once";
}

TEST_F(PresentationTest, SubtitlesShowForTheirLevelTimeAndAgainFromASecondCall)
{
    qv::Ref<Game::Subtitles> subtitles = Add<Game::Subtitles>(Make("subtitles"));
    EXPECT_FALSE(subtitles->IsShowing());
    s_Now = 10.0f;
    subtitles->Show(Text("Hi"), 3.0f);
    // Shown at 10 for 3 seconds, the text ends at 13, and that moment still belongs to it; at 13.1
    // it is gone.
    for (auto [t, showing] : {std::pair{10.0f, true}, {12.9f, true}, {13.0f, true}, {13.1f, false}})
    {
        s_Now = t;
        EXPECT_EQ(subtitles->IsShowing(), showing) << t;
    }
    // The clock stands at 13.1 after the loop, so the new end is 13.1 + 3 = 16.1 and the old end
    // of 13 no longer counts at 15.
    subtitles->Show(Text("Again"), 3.0f);
    s_Now = 15.0f;
    EXPECT_TRUE(subtitles->IsShowing());
    EXPECT_EQ(subtitles->text->ToUtf8(), "Again");
    EXPECT_FLOAT_EQ(subtitles->endTime, 16.1f);
}

TEST_F(PresentationTest, ScaledSubtitlesSpanTheWholeWidthAtTheReferenceHeightsScale)
{
    qv::Ref<Game::Subtitles> subtitles = Add<Game::Subtitles>(Make("subtitles"));
    subtitles->scaleWithScreen = true;
    // A scale of 2 at a screen height of 1200 corresponds to a reference height of 600, the value
    // the component starts with.
    EXPECT_FLOAT_EQ(subtitles->ScaleFor(1200.0f), 2.0f);
    // The band is given in units before scaling: 800 wide, from 550 down and 50 high. Times 2 that
    // is 1600, 1100 and 100 pixels.
    TarvoEngine::Rect band = subtitles->BandFor(1600.0f, 1200.0f);
    EXPECT_FLOAT_EQ(band.m_Width * 2.0f, 1600.0f);
    EXPECT_FLOAT_EQ(band.m_YMin * 2.0f, 1100.0f) << "the bottom 100 pixels";
    EXPECT_FLOAT_EQ(band.m_Height * 2.0f, 100.0f);
    subtitles->atBottom = false;
    // At the top the band starts 50 units down, which is 100 pixels at this scale.
    EXPECT_FLOAT_EQ(subtitles->BandFor(1600.0f, 1200.0f).m_YMin, 50.0f);
    // Dividing by these would give a scale that is infinite, negative, not a number or zero, so 1
    // is used for them. The four bad values together cause a single warning.
    for (float bad : {0.0f, -5.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
    {
        subtitles->referenceHeight = bad;
        EXPECT_EQ(subtitles->ScaleFor(1200.0f), 1.0f) << bad;
    }
    EXPECT_EQ(WarningsWith("reference height"), 1);
}

TEST_F(PresentationTest, ASavedAnimationPosesTheClipAndItsSaverRestoresThePose)
{
    ::AnimationClip* lift = Clip("Lift", 2.0f);
    qv::Ref<TarvoEngine::GameObject> go = Animated("posed", {lift});
    qv::Ref<Game::AnimationSaver> saver = Add<Game::AnimationSaver>(go);
    qv::Ref<Game::PlaySavedAnimation> action = Add<Game::PlaySavedAnimation>(go);
    action->clip = Managed(lift);
    // The time is a fraction of the clip and not seconds: 0.5 is one second into this clip of two,
    // where x has gone half of its way from 0 to 1.
    action->SetAnimTime(0.5f);
    EXPECT_NEAR(go->get_transform()->get_localPosition().x, 0.5f, 1e-4f) << "the clip's middle";
    // Posing the clip has also made an entry in the saver on the same object, found under the
    // clip's name.
    qv::Ref<Game::SavedAnimationEntry> entry = saver->Find(Text("Lift"));
    ASSERT_FALSE(entry.IsNull());
    EXPECT_TRUE(entry->Forward) << "recorded with the saved flag";

    action->SetAnimTime(1.0f);
    qv::Ref<Game::SavedState> record = saver->CaptureState();
    // Moves the object away from the recorded pose, so that x = 1 after the load must come from
    // the record.
    action->SetAnimTime(0.0f);
    ASSERT_NEAR(go->get_transform()->get_localPosition().x, 0.0f, 1e-4f);
    saver->LoadState(record, 2);
    EXPECT_NEAR(go->get_transform()->get_localPosition().x, 1.0f, 1e-4f) << "the pose comes back";
}

TEST_F(PresentationTest, AnOverrideWithoutAClipDoesNothingAndATrackChoosesSaving)
{
    ::AnimationClip* lift = Clip("Lift", 2.0f);
    qv::Ref<TarvoEngine::GameObject> go = Animated("posed", {lift});
    // Outside the 0 to 1 that the clip moves through, so the slightest posing would change it.
    go->get_transform()->set_localPosition(TarvoEngine::Vector3{5.0f, 0.0f, 0.0f});
    qv::Ref<Game::PlaySavedAnimation> action = Add<Game::PlaySavedAnimation>(go);
    qv::Ref<Game::CutsceneTrack> track = Track(go, 0.0f, 1.0f);
    track->SetObjectParameter(Text(Game::Names::kCutsceneClipParameter), Managed(lift));
    track->SetBoolParameter(Text(Game::Names::kCutsceneSaveParameter), false);
    // Setup takes the clip from the track as an override, but the action's own clip is still
    // unset, and without it SetAnimTime leaves the object alone.
    action->Setup(track);
    EXPECT_EQ(action->clipOverride.get(), Managed(lift).get());
    EXPECT_FALSE(action->save);
    action->SetAnimTime(0.5f);
    EXPECT_EQ(go->get_transform()->get_localPosition().x, 5.0f);
    // This track has no save parameter, and save goes back to true although the track before had
    // turned it off: Setup does not keep the earlier choice.
    action->Setup(Track(go, 0.0f, 1.0f));
    EXPECT_TRUE(action->save) << "saved unless the track says otherwise";
}
} // namespace GameTest::PresentationSuite
