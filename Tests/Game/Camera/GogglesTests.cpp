// The eyepiece: idempotent on and off with the ambient light scaled once and restored, symbol
// events and sounds, the first-symbol toggle, frame sequences, the overlay by aspect, the lens
// mapping of touch positions, a bad ambient factor, and saving without events.
#include "Game/Camera/Goggles.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/GogglesFX.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace GogglesTests
{
using Game::Goggles;
using Game::GogglesEventArgs;
using TarvoEngine::Color;
using TarvoEngine::Vector2;

// This colour takes the place of the engine's ambient light. It and the two functions below sit
// outside the fixture because an internal call is replaced by a plain function, which cannot
// capture a test's state.
Color g_Ambient{0.5f, 0.5f, 0.5f, 1.0f};
void GetAmbient(Color& c)
{
    c = g_Ambient;
}
void SetAmbient(Color& c)
{
    g_Ambient = c;
}

class GogglesTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // The colour outlives each test, so it is set back here. Otherwise a test that ends with
        // the eyepiece on would hand its darkened light to the next one.
        g_Ambient = Color{0.5f, 0.5f, 0.5f, 1.0f};
        // The replacements last as long as these objects. They are held in optionals so that they
        // can start after the base SetUp and end in TearDown before the base one.
        m_Get.emplace(TarvoEngine::icall::RenderSettings_INTERNAL_get_ambientLight, &GetAmbient);
        m_Set.emplace(TarvoEngine::icall::RenderSettings_INTERNAL_set_ambientLight, &SetAmbient);
        fx = Add<Game::GogglesFX>(Make("Lens"));
        // The lens effect starts disabled, so that a test can see the eyepiece enable it.
        fx->set_enabled(false);
        qv::Ref<TarvoEngine::GameObject> hud = Make("HUD");
        Add<Game::HUD>(hud);
        qv::Ref<TarvoEngine::GameObject> symbolObject = Make("Null Symbol");
        symbolObject->get_transform()->SetParent(hud->get_transform(), false);
        nullSymbol = Add<Game::GogglesNullSymbol>(symbolObject);
        goggles = Add<Goggles>(Make("Goggles"));
        for (const char* name : {"Red", "Green", "Blue"})
        {
            qv::Ref<Game::GogglesSymbol> s = qv::New<Game::GogglesSymbol>();
            s->name = System::String::FromUtf8(name);
            goggles->symbols->Add(s);
        }
        symbolSound = Clip("symbol", 0.5f);
        goggles->symbolSound = symbolSound;
        const char* names[] = {"on", "off", "shown", "hidden"};
        // The adders are listed in the same order as `names`, since the loop pairs them by index.
        // A new event has to go into both lists and into the loop's count.
        void (Goggles::*adds[])(qv::Ref<Goggles::EventHandler>) = {
            &Goggles::add_TurnedOn, &Goggles::add_TurnedOff, &Goggles::add_SymbolShown, &Goggles::add_SymbolHidden};
        for (int i = 0; i < 4; ++i)
        {
            const char* kind = names[i];
            (goggles.get()->*adds[i])(qv::MakeDelegateFromLambda<Goggles::EventHandler>(
                [this, kind](qv::Ref<System::Object>, qv::Ref<GogglesEventArgs> e)
                { events.push_back(std::string(kind) + " " + e->Value->ToUtf8()); }));
        }
    }
    void TearDown() override
    {
        // The ambient calls are given back before the base fixture is taken down, in the reverse
        // of the order in which they were replaced.
        m_Set.reset();
        m_Get.reset();
        PuzzleFixture::TearDown();
    }

    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::RenderSettings_INTERNAL_get_ambientLight)>>
        m_Get;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::RenderSettings_INTERNAL_set_ambientLight)>>
        m_Set;
    qv::Ref<Game::GogglesFX> fx;
    qv::Ref<Game::GogglesNullSymbol> nullSymbol;
    qv::Ref<Goggles> goggles;
    qv::Ref<TarvoEngine::AudioClip> symbolSound;
    std::vector<std::string> events;
};

TEST_F(GogglesTest, TurningOnTwiceScalesTheAmbientOnceAndOffRestoresIt)
{
    goggles->Start();
    goggles->TurnOn();
    goggles->TurnOn();
    EXPECT_EQ(events, std::vector<std::string>{"on "});
    // One scaling turns 0.5 into 0.1 and the alpha of 1 into 0.2. If the second TurnOn scaled
    // again, red would be 0.02.
    EXPECT_NEAR(g_Ambient.r, 0.1f, 1e-6f);
    EXPECT_NEAR(g_Ambient.a, 0.2f, 1e-6f) << "all four channels";
    EXPECT_TRUE(fx->get_enabled());
    goggles->TurnOff();
    goggles->TurnOff();
    EXPECT_EQ(events, (std::vector<std::string>{"on ", "off "}));
    EXPECT_NEAR(g_Ambient.r, 0.5f, 1e-6f);
    EXPECT_NEAR(g_Ambient.a, 1.0f, 1e-6f);
    EXPECT_FALSE(fx->get_enabled());
}

TEST_F(GogglesTest, AnAmbientFactorOfZeroOrLessIsReplacedByOne)
{
    // A factor of 0 would lose the light for good, since 0.5 x 0 is 0 and no division brings it
    // back, and a negative one would give negative light. Start puts 1 in its place, so going on
    // and off leaves the light as it was.
    for (float factor : {0.0f, -2.0f})
    {
        goggles->ambientFactor = factor;
        // The log is emptied for each factor, so each Start has to write its own line.
        GameTest::LogLines().clear();
        goggles->Start();
        EXPECT_EQ(goggles->ambientFactor, 1.0f);
        EXPECT_FALSE(GameTest::LogLines().empty()) << "logged";
        goggles->TurnOn();
        goggles->TurnOff();
        EXPECT_NEAR(g_Ambient.r, 0.5f, 1e-6f) << factor;
        EXPECT_TRUE(std::isfinite(g_Ambient.g));
    }
}

TEST_F(GogglesTest, SymbolsRaiseTheirEventsWhileOnAndPlayTheirSoundOnAChange)
{
    goggles->Start();
    // The index begins at -1, which means no symbol, so this call changes nothing and must stay
    // silent.
    goggles->SetSymbol(-1);
    EXPECT_EQ(PooledWith(symbolSound), 0) << "the current index plays nothing";
    goggles->SetSymbol(2);
    EXPECT_TRUE(events.empty()) << "off: no event";
    EXPECT_EQ(PooledWith(symbolSound), 1) << "but the sound";
    goggles->TurnOn();
    goggles->SetSymbol(2);
    goggles->SetSymbol(1);
    // Between them, turning on with Blue chosen and choosing Blue again announce it once. The
    // change to Green then hides the old symbol before it shows the new one, an order that
    // listeners can rely on.
    EXPECT_EQ(events, (std::vector<std::string>{"on ", "shown Blue", "hidden Blue", "shown Green"}));
    goggles->SetSymbol(2);
    goggles->ToggleFirstSymbol();
    EXPECT_EQ(goggles->SymbolIndex(), 0) << "from 2 to 0, not none";
    goggles->ToggleFirstSymbol();
    EXPECT_EQ(goggles->SymbolIndex(), -1);
    qv::Ref<System::String> name;
    // Having no symbol still counts as an answer here: the call returns true with a null name. A
    // caller has to test the name as well as the result.
    EXPECT_TRUE(goggles->TryGetSymbolName(name));
    EXPECT_TRUE(name.IsNull());
}

TEST_F(GogglesTest, TheLastFrameOfFourShowsAQuarterSecondThenTheSequenceEnds)
{
    // The four entries stay null, as the sequence needs only the length of the array to choose and
    // advance its frames.
    goggles->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(4);
    int32_t finished = 0;
    goggles->add_FramesFinished(qv::MakeDelegateFromLambda<Goggles::Handler>(
        [&finished](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++finished; }));
    // Playing the last n frames starts at the length minus n, so 4 - 1 = 3. After two updates 0.2
    // s have passed and the frame's 0.25 s are not over. The third ends the sequence, raises the
    // event once and puts the index back to 0.
    goggles->PlayLastFrames(1);
    EXPECT_EQ(goggles->get_FrameIndex(), 3);
    s_DeltaTime = 0.1f;
    goggles->Update();
    goggles->Update();
    EXPECT_EQ(goggles->get_FrameIndex(), 3);
    EXPECT_EQ(finished, 0);
    goggles->Update(); // 0.3 s: past the frame's 0.25
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(goggles->get_FramesPlaying());
    EXPECT_EQ(goggles->get_FrameIndex(), 0);
    // 4 - 4 would be frame 0, but playing starts no earlier than frame 1.
    goggles->PlayLastFrames(4);
    EXPECT_EQ(goggles->get_FrameIndex(), 1) << "all four skips frame 0";
    // A count below 1 is ignored and does not disturb the sequence started just before, whose
    // index stays at 1.
    goggles->PlayLastFrames(0);
    EXPECT_EQ(goggles->get_FrameIndex(), 1) << "below 1: nothing";
}

TEST_F(GogglesTest, MoreFramesThanThereAreAssertOnceAndWarnNamingTheEyepieceThenPlayAllButTheFirst)
{
    goggles->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(2);
    GameTest::FailedAsserts asserts;
    auto warned = []
    {
        int32_t n = 0;
        for (const std::string& line : GameTest::WarningLines())
            n += line.find("more frames asked for than there are, on Goggles") != std::string::npos;
        return n;
    };
    // Warnings from earlier on may still be in the log, so the test compares against this count
    // and not against zero.
    const int32_t before = warned();
    goggles->PlayLastFrames(2);
    EXPECT_TRUE(asserts.empty()) << "as many as there are is no fault";
    EXPECT_EQ(warned(), before);
    // Three frames are asked for and two exist. The request is reported by one assertion and one
    // warning, then cut down, and playing starts at frame 1 as it does for a full request.
    goggles->PlayLastFrames(3);
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_EQ(warned(), before + 1);
    EXPECT_EQ(goggles->get_FrameIndex(), 1);
    EXPECT_TRUE(goggles->get_FramesPlaying());
}

TEST_F(GogglesTest, TheOverlayFollowsTheAspectWithinAHundredth)
{
    // There are two overlays, 1.5 and 4:3. An aspect of 1.49 is within a hundredth of 1.5 and gets
    // the wide one, 1.48 does not, and a screen wider than 1.5, such as 1.7, still uses it.
    struct Case
    {
        float aspect, overlay;
        bool wide;
    } const cases[] = {
        {1.49f, 1.5f, true}, {1.48f, 4.0f / 3.0f, false}, {1.7f, 1.5f, true}, {1.0f, 4.0f / 3.0f, false}};
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    for (const Case& c : cases)
    {
        camera->set_aspect(c.aspect);
        // The overlay is already chosen when the component has been added, so the aspect is set
        // first and each row makes a new eyepiece.
        qv::Ref<Goggles> g = Add<Goggles>(Make("Another"));
        EXPECT_EQ(g->get_OverlayAspect(), c.overlay) << c.aspect;
        TarvoEngine::Object::DestroyImmediate(g->get_gameObject());
    }
}

TEST_F(GogglesTest, TheLensMapsNormalisedTouchesAroundTheCentre)
{
    goggles->Start();
    // The lens eases half-way toward its target each frame.
    fx->EffectTarget = 0.5f;
    fx->Update();
    // One update goes half of the way from 0 to 0.5. The checks below need a lens that bends, so
    // the test stops here if the strength is not there.
    ASSERT_FLOAT_EQ(fx->get_EffectAmount(), 0.25f);
    const Vector2 corner{0.9f, 0.8f};
    EXPECT_EQ(goggles->MapNormalisedPoint(corner), corner) << "off: identity";
    goggles->TurnOn();
    // The lens works around the middle of the screen, which is the one place that must stay put at
    // any strength.
    const Vector2 centre = goggles->MapNormalisedPoint(Vector2{0.5f, 0.5f});
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    // Through pixels: the mapping of (900, 400) on 1000 x 500, divided back.
    const Vector2 pixel = goggles->MapScreenPoint(Vector2{900, 400});
    const Vector2 mapped = goggles->MapNormalisedPoint(corner);
    EXPECT_NEAR(mapped.x, pixel.x / 1000, 1e-5f);
    EXPECT_NEAR(mapped.y, pixel.y / 500, 1e-5f);
    EXPECT_GT(mapped.x, corner.x) << "pushed outwards";
    // Eased down to nothing.
    fx->EffectTarget = 0;
    // Each update halves the strength, so it falls below 1e-30 after about 98 of them and 200
    // leave a wide margin. The mapping must come out as identity at such a strength, with no
    // division that grows without bound.
    for (int i = 0; i < 200; ++i)
        fx->Update();
    ASSERT_LT(fx->get_EffectAmount(), 1e-30f);
    EXPECT_NEAR(goggles->MapNormalisedPoint(corner).x, corner.x, 1e-6f) << "strength 0: identity";
}

// An index past the symbols (a graph's on an eyepiece without that many) is held and drawn as none:
// a load gives it back as saved; one below none is no index and loads as none, with a warning.
TEST_F(GogglesTest, ASavedIndexPastTheSymbolsComesBackAsSavedAndOneBelowNoneAsNone)
{
    goggles->Start();
    const struct
    {
        int32_t saved, loaded, warnings;
    } rows[] = {{3, 3, 0}, {7, 7, 0}, {-1, -1, 0}, {-2, -1, 1}};
    // The record keeps the index just as it was set, even -2. The correction to -1 and its warning
    // belong to the load.
    for (const auto& row : rows)
    {
        qv::Ref<Game::GogglesState> saved = qv::As<Game::GogglesState>(goggles->CreateState());
        goggles->SetSymbol(row.saved);
        goggles->SaveState(saved);
        EXPECT_EQ(saved->SymbolIndex, row.saved);
        // Another symbol is chosen between saving and loading, so the index checked afterwards can
        // only have come from the record.
        goggles->SetSymbol(1);
        // The count is taken right before the load, which leaves out warnings from setting the
        // symbol or saving.
        const size_t warnings = GameTest::WarningLines().size();
        goggles->LoadState(saved, 0);
        EXPECT_EQ(goggles->SymbolIndex(), row.loaded) << "saved " << row.saved;
        EXPECT_EQ(GameTest::WarningLines().size() - warnings, size_t(row.warnings)) << "saved " << row.saved;
    }
}

TEST_F(GogglesTest, LoadingAStateRaisesNothingAndRestoresTheUnlockedSymbols)
{
    goggles->Start();
    goggles->MakeAvailable(nullptr);
    // Unlocking a symbol also selects it: the saved index is 1, Green's place in the list,
    // although SetSymbol was not called.
    goggles->UnlockSymbol(QV_STR(u"Green"), nullptr);
    qv::Ref<Game::GogglesState> saved = qv::As<Game::GogglesState>(goggles->CreateState());
    goggles->SaveState(saved);
    EXPECT_TRUE(saved->Available);
    EXPECT_EQ(saved->SymbolIndex, 1);
    ASSERT_EQ(saved->UnlockedSymbols->get_Count(), 1);
    // Everything the record holds for Green is undone first, so the load has to bring it back. The
    // eyepiece is turned on because symbol events are raised only while it is on, and the log is
    // then cleared of what that raised.
    goggles->SetSymbol(-1);
    goggles->LockSymbol(QV_STR(u"Green"));
    goggles->TurnOn();
    events.clear();
    goggles->LoadState(saved, 0);
    EXPECT_TRUE(events.empty()) << "no SymbolShown, even while on";
    EXPECT_EQ(goggles->SymbolIndex(), 1);
    EXPECT_TRUE(goggles->symbols->get_Item(1)->unlocked);
    EXPECT_FALSE(goggles->symbols->get_Item(0)->unlocked);
    GameTest::FailedAsserts failed;
    // The name matches none of the three symbols, and the call must report that with one
    // assertion.
    goggles->UnlockSymbol(QV_STR(u"Violet"), nullptr);
    EXPECT_EQ(failed.size(), 1u) << "an unknown name is asserted";
}

// The on state is never saved: a load leaves it as it is (off in a resumed game), raises nothing and
// shows the button exactly when the record says available. Records written before the on state and
// the button were dropped from the format still hold them: those are read and ignored.
TEST_F(GogglesTest, ALoadLeavesTheOnStateAloneAndShowsTheButtonByAvailability)
{
    qv::Ref<Game::HUD> hud = Game::HUD::get_Instance();
    ASSERT_FALSE(hud.IsNull());
    hud->GogglesButton = Make("Goggles Button");
    goggles->turnOnSound = Clip("on", 0.5f);
    goggles->Start();
    // The serializer is made for the base type together with the declared record types, so that a
    // GogglesState can be written and read back through the base.
    System::Xml::Serialization::XmlSerializer xml(qv::TypeOf<Game::SavedState>(),
                                                  Game::SaveManager::DeclaredRecordTypes());
    const struct
    {
        bool available, olderFormat, onBefore;
    } rows[] = {
        {true, false, false}, {true, true, false}, {false, true, false}, {false, false, false}, {true, true, true}};
    for (const auto& row : rows)
    {
        const std::string label = std::string(row.available ? "available" : "not available") +
                                  (row.olderFormat ? ", older record" : "") + (row.onBefore ? ", on" : "");
        qv::Ref<Game::GogglesState> record = qv::New<Game::GogglesState>();
        record->Available = row.available;
        record->SymbolIndex = 0;
        std::string text, error;
        ASSERT_TRUE(xml.Serialize(record, text, error)) << error;
        if (row.olderFormat)
        {
            // The last "</" in the text opens the root's closing tag, so the two old elements go
            // in as its last children. Their values contradict the expected result: if they were
            // honoured, an eyepiece that is off would turn on, and the button of an available one
            // would be hidden.
            const size_t close = text.rfind("</");
            ASSERT_NE(close, std::string::npos);
            text.insert(close, "<On>true</On><ButtonShown>false</ButtonShown>");
        }
        qv::Ref<Game::GogglesState> read = qv::As<Game::GogglesState>(
            xml.Deserialize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error));
        ASSERT_FALSE(read.IsNull()) << error << "\n" << text;
        row.onBefore ? goggles->TurnOn() : goggles->TurnOff();
        const double ambient = g_Ambient.r;
        // The button is first set to the opposite of what is expected, so a load that leaves it
        // alone fails in each row.
        hud->GogglesButton->SetActive(!row.available);
        events.clear();
        // The light and the sounds are noted after the eyepiece was switched for this row, so a
        // difference can only come from the load.
        const int onSounds = PooledWith(goggles->turnOnSound);
        goggles->LoadState(read, 0);
        EXPECT_EQ(goggles->IsOn(), row.onBefore) << label;
        EXPECT_EQ(fx->get_enabled(), row.onBefore) << label;
        EXPECT_NEAR(g_Ambient.r, ambient, 1e-6f) << label;
        EXPECT_EQ(hud->GogglesButton->get_activeSelf(), row.available) << label;
        EXPECT_EQ(goggles->SymbolIndex(), 0) << label;
        EXPECT_TRUE(events.empty()) << label;
        EXPECT_EQ(PooledWith(goggles->turnOnSound), onSounds) << label;
    }
}

// The eyepiece worn forbids the camera's depth blur; taken off, it gives it back (with the blur's
// other switches on). Before Start the blur is not yet found: Start applies an eyepiece already on.
TEST_F(GogglesTest, WearingTheEyepieceTurnsTheDepthBlurOffAndTakingItOffTurnsItBackOn)
{
    qv::Ref<Game::DepthBlurEffect> blur =
        TarvoEngine::Camera::get_main()->get_gameObject()->AddComponent<Game::DepthBlurEffect>();
    blur->SetActive(true);
    ASSERT_TRUE(blur->get_enabled());
    goggles->TurnOn();
    // The blur is looked up in Start, so turning on earlier cannot reach it yet. Start must then
    // apply the state that the eyepiece already has.
    EXPECT_TRUE(blur->get_enabled()) << "not yet found";
    goggles->Start();
    EXPECT_FALSE(blur->get_enabled()) << "on before Start";
    // The steps run on one eyepiece and each begins where the last one ended. The repeated TurnOff
    // shows that taking it off twice does no harm, and Toggle goes through both directions.
    const struct
    {
        void (Goggles::*call)();
        bool blurred;
    } steps[] = {{&Goggles::TurnOff, true}, {&Goggles::TurnOff, true}, {&Goggles::TurnOn, false},
                 {&Goggles::Toggle, true},  {&Goggles::Toggle, false}, {&Goggles::TurnOff, true}};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        (goggles.get()->*steps[i].call)();
        EXPECT_EQ(blur->get_enabled(), steps[i].blurred) << "step " << i;
    }
    // The blur runs only when it has been made active and the eyepiece is off. Taking the eyepiece
    // off lifts its own ban and must not override the other switch.
    blur->SetActive(false);
    goggles->TurnOff();
    EXPECT_FALSE(blur->get_enabled()) << "the eyepiece off does not switch on a blur made inactive";
}
} // namespace GogglesTests
