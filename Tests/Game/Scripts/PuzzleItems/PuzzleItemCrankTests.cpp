// The crank generator on the rotating base (fixed steps of 0.02 s, a held touch through its
// receiver): the charge rate by speed, draining when let go short of full, holding and solving at
// full, Discharge while cranked, the stops while limited, SetLimited, no sleep while charged, a
// restored full charge with its arc and level, a speed band that cannot charge (switched off) and
// missing arc parts (reported once, skipped).
#include "Game/Scripts/PuzzleItems/PuzzleItemCrank.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <string>

namespace GameTest
{
namespace CrankTests
{
using TarvoEngine::Vector3;

// Drives the crank by setting its velocity while a touch is held, then reads back charge, solved
// state, arc and warnings. Crank() builds the item and starts it through Begin unless told not to;
// Grab adds a touch, CrankAt turns in steps of 0.02 s and Lift lets go. arcRenderer and scroller
// belong to the crank last built with its parts, so they must be checked before another is built.
// Settings that matter at start go between Crank(..., false) and Begin.
class CrankTest : public RotateFixture
{
  protected:
    // Adds the native MeshRenderer to the object behind the managed wrapper and returns the new
    // component's own wrapper, since the crank's fields hold managed references.
    static qv::Ref<TarvoEngine::Renderer> CrankRendererOn(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        return qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native)));
    }
    // A free crank (maxSpeed 2000) with its arc: the animation's renderer, one more renderer, a
    // light and a scroller of level scale 1.
    qv::Ref<Game::PuzzleItemCrank> Crank(bool withParts = true, bool start = true)
    {
        qv::Ref<Game::PuzzleItemCrank> crank = Item<Game::PuzzleItemCrank>("Crank");
        crank->maxSpeed = 2000.0f;
        crank->limited = false;
        crank->humSound = Clip("hum.wav", 1.0f);
        if (withParts)
        {
            qv::Ref<TarvoEngine::GameObject> arc = Make("Arc");
            crank->arcAnimation = arc->AddComponent<TarvoEngine::Animation>();
            arcRenderer = CrankRendererOn(arc);
            crank->arcRenderers = Game::CrankRendererArray::New(1);
            crank->arcRenderers->Data()[0] = CrankRendererOn(Make("Glow"));
            crank->arcLight = Make("Light")->AddComponent<TarvoEngine::Light>();
            scroller = Add<Game::MaterialScroller>(Make("Meter"));
            scroller->levelScale = 1.0f;
            crank->chargeEffect = scroller;
        }
        return start ? Begin(crank) : crank;
    }
    // Held and turned at `speed` for n steps.
    static void CrankAt(const qv::Ref<Game::PuzzleItemCrank>& crank, float speed, int n)
    {
        // The velocity is set again before each step, so a step begins at the asked speed whatever
        // the previous one or the held touch did to it.
        for (int i = 0; i < n; ++i)
        {
            crank->set_Velocity(speed);
            Step(crank);
        }
    }
    qv::Ref<TarvoEngine::Renderer> arcRenderer;
    qv::Ref<Game::MaterialScroller> scroller;
};

TEST_F(CrankTest, ACrankHeldAboveOneTurnASecondChargesByItsSpeed)
{
    const struct
    {
        // The expected rates lie on one line: nothing at 360, then 0.1 more for each further 360
        // degrees a second. The direction does not count, so -720 charges like 720.
        float speed, perSecond;
    } cases[] = {{360.0f, 0.0f}, {720.0f, 0.1f}, {1080.0f, 0.2f}, {1440.0f, 0.3f}, {-720.0f, 0.1f}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemCrank> crank = Crank();
        Grab(crank, Vector3{0.3f, 0, 0});
        CrankAt(crank, c.speed, 50);
        EXPECT_NEAR(crank->get_Charge(), c.perSecond, 1e-4f) << c.speed;
        EXPECT_NEAR(scroller->get_Level(), crank->get_Charge(), 1e-6f) << c.speed;
    }
    qv::Ref<Game::PuzzleItemCrank> crank = Crank();
    Grab(crank, Vector3{0.3f, 0, 0});
    // 490 steps are 9.8 s at 0.1 a second, so about 0.98. The 20 after them would bring 1.02, and
    // the exact comparison with 1 shows that the charge is capped.
    CrankAt(crank, 720.0f, 490);
    EXPECT_LT(crank->get_Charge(), 1.0f);
    CrankAt(crank, 720.0f, 20);
    EXPECT_EQ(crank->get_Charge(), 1.0f) << "full after ten seconds, no further";
    EXPECT_TRUE(crank->get_HumSource()->get_isPlaying());
}

TEST_F(CrankTest, LetGoShortOfFullTheChargeDrainsAtFullItHoldsAndSolvesUntilDischarged)
{
    qv::Ref<Game::PuzzleItemCrank> crank = Crank();
    // At a chargeRate of 1, turning at 1080 charges 1 a second: 45 steps are 0.9 s and give 0.9,
    // and 10 steps after letting go drain 0.2 of it.
    crank->chargeRate = 1.0f;
    qv::Ref<Game::TouchInfo> touch = Grab(crank, Vector3{0.3f, 0, 0});
    CrankAt(crank, 1080.0f, 45);
    ASSERT_NEAR(crank->get_Charge(), 0.9f, 1e-4f);
    Lift(crank, touch);
    EXPECT_FALSE(crank->get_IsSolved());
    Step(crank, 10);
    EXPECT_NEAR(crank->get_Charge(), 0.7f, 1e-4f) << "one a second";

    touch = Grab(crank, Vector3{0.3f, 0, 0});
    CrankAt(crank, 1080.0f, 60);
    ASSERT_EQ(crank->get_Charge(), 1.0f);
    Lift(crank, touch);
    EXPECT_TRUE(crank->get_IsSolved());
    Step(crank, 200);
    EXPECT_EQ(crank->get_Charge(), 1.0f) << "held until discharged";
    EXPECT_TRUE(crank->get_enabled()) << "no sleep while charged";

    // Discharged while the player keeps cranking, it still drains, to 0.
    touch = Grab(crank, Vector3{0.3f, 0, 0});
    crank->Discharge();
    CrankAt(crank, 1080.0f, 25);
    EXPECT_NEAR(crank->get_Charge(), 0.5f, 1e-4f);
    // About 25 more steps empty the remaining 0.5. The bound of 40 ends the loop if discharging
    // does not finish, and the next check then fails.
    for (int i = 0; i < 40 && crank->get_Discharging(); ++i)
        CrankAt(crank, 1080.0f, 1);
    EXPECT_FALSE(crank->get_Discharging());
    EXPECT_EQ(crank->get_Charge(), 0.0f) << "drained to nothing";
    EXPECT_FALSE(arcRenderer->get_enabled());
    EXPECT_FALSE(crank->get_HumSource()->get_isPlaying());
    Lift(crank, touch);
    Step(crank, 200);
    EXPECT_FALSE(crank->get_enabled()) << "empty, it sleeps";
}

TEST_F(CrankTest, ALimitedCrankRocksBetweenItsStopsChargesNothingAndSetLimitedUnsolves)
{
    qv::Ref<Game::PuzzleItemCrank> crank = Crank();
    crank->SetLimited(true);
    Grab(crank, Vector3{0.3f, 0, 0});
    // 1500 degrees a second for 20 steps would turn a free crank by 600 degrees, so 30 and then
    // -30 come from the stops. The speed is also high enough to charge if the crank were free.
    for (float speed : {1500.0f, -1500.0f})
    {
        CrankAt(crank, speed, 20);
        EXPECT_NEAR(crank->GetTotalAngle(), speed > 0.0f ? 30.0f : -30.0f, 1e-3f) << speed;
    }
    EXPECT_EQ(crank->get_Charge(), 0.0f);

    // Solved by hand before each switch, because the change must unsolve in both directions: from
    // limited to free and from free to limited.
    crank->Solve();
    crank->SetLimited(false);
    EXPECT_FALSE(crank->get_IsSolved());
    crank->Solve();
    crank->SetLimited(true);
    EXPECT_FALSE(crank->get_IsSolved());
}

TEST_F(CrankTest, ARestoredFullChargeShowsItsArcAndLevel)
{
    qv::Ref<Game::PuzzleItemCrank> played = Crank();
    played->chargeRate = 5.0f;
    qv::Ref<Game::TouchInfo> touch = Grab(played, Vector3{0.3f, 0, 0});
    CrankAt(played, 1080.0f, 20);
    Lift(played, touch);
    qv::Ref<Game::SavedState> record = played->CreateState();
    played->SaveState(record);
    qv::Ref<Game::PuzzleItemCrankState> s = qv::As<Game::PuzzleItemCrankState>(record);
    ASSERT_FALSE(s.IsNull());
    EXPECT_TRUE(s->fullyCharged);
    EXPECT_FALSE(s->limited);

    qv::Ref<Game::PuzzleItemCrank> restored = Crank(true, false);
    // Started limited, the opposite of what the record holds, so a free crank afterwards can only
    // come from LoadState.
    restored->limited = true;
    Begin(restored);
    restored->LoadState(record, 1);
    EXPECT_EQ(restored->get_Charge(), 1.0f);
    EXPECT_FALSE(restored->get_Limited());
    EXPECT_TRUE(restored->get_IsSolved());
    EXPECT_TRUE(arcRenderer->get_enabled());
    EXPECT_EQ(scroller->get_Level(), 1.0f);
    EXPECT_TRUE(restored->get_enabled()) << "awake to flicker";
}

TEST_F(CrankTest, ASpeedBandThatCannotChargeSwitchesTheCrankOffAndMissingArcPartsAreSkipped)
{
    // Charging begins above 360, so a full speed of 360 leaves a band of width 0 and one of 200 a
    // band of -160; neither gives a usable rate.
    for (float full : {360.0f, 200.0f})
    {
        qv::Ref<Game::PuzzleItemCrank> crank = Crank(true, false);
        crank->fullChargeSpeed = full;
        Begin(crank);
        EXPECT_TRUE(crank->get_SetUpFailed()) << full;
        EXPECT_FALSE(crank->get_enabled()) << full;
        Grab(crank, Vector3{0.3f, 0, 0});
        EXPECT_EQ(Receiver(crank)->get_TouchCount(), 0) << full;
    }
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_NE(Warnings()[0].find("fullChargeSpeed"), std::string::npos);

    qv::Ref<Game::PuzzleItemCrank> bare = Crank(false);
    ASSERT_EQ(Warnings().size(), 3u) << "one warning for the missing parts";
    EXPECT_NE(Warnings()[2].find("on Crank"), std::string::npos);
    qv::Ref<Game::TouchInfo> touch = Grab(bare, Vector3{0.3f, 0, 0});
    // 200 steps are 4 s at 0.3 a second, 1.2 if uncapped, so the crank fills and solves without
    // its arc.
    CrankAt(bare, 1440.0f, 200);
    EXPECT_EQ(bare->get_Charge(), 1.0f);
    Lift(bare, touch);
    EXPECT_TRUE(bare->get_IsSolved());
    EXPECT_EQ(Warnings().size(), 3u);
}
} // namespace CrankTests
} // namespace GameTest
