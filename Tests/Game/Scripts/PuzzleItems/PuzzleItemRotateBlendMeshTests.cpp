// The winder and the gated handle on the user's path (fixed steps of 0.02 s, touches through the
// receiver): the ratchet holds silently and without it the winder turns back to 0 and no further;
// the travel becomes the blend weight and the light's intensity, and a load rewrites the weight;
// the gated handle runs back on the player's own platform unless its prerequisites are solved, and
// is solved only near its target.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBlendMesh.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMultiple.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace WinderTests
{
using TarvoEngine::Vector3;

class WinderTest : public RotateFixture
{
  protected:
    // Turned there at rest, as a restored record puts it.
    static void PlaceAt(const qv::Ref<Game::PuzzleItemRotate>& item, float degrees)
    {
        // Saved into first, so the record holds the item's own values and only the angle and the
        // turns differ when it is loaded back.
        qv::Ref<Game::PuzzleItemRotateState> record = qv::New<Game::PuzzleItemRotateState>();
        item->SaveState(record);
        // Splits the total into whole turns and a rest from 0 up to 360: 717 becomes 1 turn and
        // 357. Rounding down keeps the rest positive below zero too, so -90 would be -1 turn and
        // 270.
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        item->LoadState(record, 1);
        item->WakeUp();
    }
    // The fields are filled before Begin so that the winder starts with its blend target, light
    // and sound in place. Two weights are needed because blendIndex is 1. The intensity of 8 is
    // the light's full value, from which the travel takes away.
    qv::Ref<Game::PuzzleItemRotateBlendMesh> Winder(bool ratchet)
    {
        qv::Ref<Game::PuzzleItemRotateBlendMesh> w = Item<Game::PuzzleItemRotateBlendMesh>("Winder");
        w->ratchet = ratchet;
        w->blendIndex = 1;
        w->blendTarget = Add<Game::MeshBlender>(Make("Spring"));
        w->blendTarget->weights = qv::Array<float>::New(2);
        w->light = Add<TarvoEngine::Light>(Make("Lamp"));
        w->light->set_intensity(8.0f);
        w->limitSound = Clip("knock.wav", 1.0f);
        return Begin(w);
    }
    // Slot 1 is the one blendIndex names in Winder; change them together.
    static float Weight(const qv::Ref<Game::PuzzleItemRotateBlendMesh>& w)
    {
        return w->blendTarget->weights->Data()[1];
    }
};

TEST_F(WinderTest, ARatchetHoldsSilentlyAndWithoutItTheWinderTurnsBackToZeroAndNoFurther)
{
    const struct
    {
        bool ratchet;
        float after;
    } cases[] = {{true, 100.0f}, {false, 0.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotateBlendMesh> w = Winder(c.ratchet);
        PlaceAt(w, 100.0f);
        Grab(w, Vector3{0.3f, 0, 0});
        // 6 degrees back in each step, so the 40 steps would cover 240 and the 100 wound up are
        // used up well before the end.
        w->set_Velocity(-300.0f);
        Step(w, 40);
        EXPECT_NEAR(w->GetTotalAngle(), c.after, 1e-3f) << c.ratchet;
        // The held ratchet also stands still, but not at a stop, so it must not knock.
        EXPECT_EQ(PooledWith(w->limitSound), c.ratchet ? 0 : 1) << c.ratchet << ": a knock only at a real stop";
        // The weight is the total angle over the full travel of 720 degrees: 100 / 720 is about
        // 0.139.
        EXPECT_NEAR(Weight(w), c.after / 720.0f, 1e-5f) << c.ratchet;
    }
}

TEST_F(WinderTest, HalfWoundTheWeightIsAHalfAndTheLightFourAndALoadRewritesOnlyTheWeight)
{
    qv::Ref<Game::PuzzleItemRotateBlendMesh> w = Winder(true);
    PlaceAt(w, 350.0f);
    Grab(w, Vector3{0.3f, 0, 0});
    // 250 degrees a second is 5 degrees a step, so two steps go from 350 over 355 to 360. This
    // crosses the full turn, where an angle without its turns would fall back to 0.
    w->set_Velocity(250.0f);
    Step(w);
    ASSERT_NEAR(w->GetTotalAngle(), 355.0f, 1e-3f);
    w->set_Velocity(250.0f);
    Step(w);
    EXPECT_NEAR(w->GetTotalAngle(), 360.0f, 1e-3f);
    EXPECT_NEAR(Weight(w), 0.5f, 1e-5f);
    // The light falls as the weight rises: 8 x (1 - 0.5) = 4. At the upper stop, below, it is out.
    EXPECT_NEAR(w->light->get_intensity(), 4.0f, 1e-4f);
    EXPECT_FALSE(w->get_IsSolved());

    PlaceAt(w, 180.0f);
    EXPECT_NEAR(Weight(w), 0.25f, 1e-5f);
    // At a quarter of the travel a move would have set 6, so the 4 shows that loading leaves the
    // light alone.
    EXPECT_NEAR(w->light->get_intensity(), 4.0f, 1e-4f) << "the light waits for the next move";

    PlaceAt(w, 717.0f);
    Grab(w, Vector3{0.3f, 0, 0});
    w->set_Velocity(300.0f);
    // The first step would pass 720 by 3 degrees and is cut at the stop; the others push against
    // it.
    Step(w, 3);
    EXPECT_NEAR(w->GetTotalAngle(), 720.0f, 1e-3f) << "the upper stop";
    EXPECT_TRUE(w->get_IsSolved());
    EXPECT_NEAR(w->light->get_intensity(), 0.0f, 1e-4f);
}

TEST_F(WinderTest, AGatedHandleRunsBackOnThePlayersPlatformUnlessItsPrerequisitesAreSolved)
{
    ScopedPlatform platform(8);
    // The prerequisites are made in order and the first `solved` of them are solved. With an empty
    // list nothing is outstanding, so the handle stays where it is.
    const struct
    {
        const char* name;
        int32_t platform;
        int prerequisites, solved;
        bool runsBack;
    } cases[] = {
        {"one unsolved on the player", 8, 2, 1, true},
        {"all solved on the player", 8, 2, 2, false},
        {"none on the player", 8, 0, 0, false},
        {"one unsolved elsewhere", 3, 2, 1, false},
    };
    for (const auto& c : cases)
    {
        // Set before the handle is made and begun, so the platform is right whenever the handle
        // asks for it.
        platform.Set(c.platform);
        qv::Ref<Game::PuzzleItemRotateMultiple> handle = Item<Game::PuzzleItemRotateMultiple>("Handle");
        for (int i = 0; i < c.prerequisites; ++i)
        {
            qv::Ref<Game::PuzzleItem> p = Add<Game::PuzzleItem>(Make("Prerequisite"));
            if (i < c.solved)
                p->Solve();
            handle->prerequisites->Add(p);
        }
        Begin(handle);
        PlaceAt(handle, 60.0f);
        Step(handle);
        // The first step only sets the speed; the handle has not moved yet.
        EXPECT_FLOAT_EQ(handle->get_Velocity(), c.runsBack ? -70.0f : 0.0f) << c.name;
        Step(handle, 24);
        // Hence 24 moves in 25 steps: 24 x 70 x 0.02 = 33.6 degrees back, to 26.4.
        EXPECT_NEAR(handle->GetTotalAngle(), c.runsBack ? 60.0f - 24 * 1.4f : 60.0f, 1e-3f) << c.name;
        EXPECT_FALSE(handle->get_IsSolved()) << c.name;
        // Enough for 140 more degrees, so a handle that did not stop at 0 would end far below it.
        Step(handle, 100);
        EXPECT_NEAR(handle->GetTotalAngle(), c.runsBack ? 0.0f : 60.0f, 1e-3f) << c.name << ": no further than 0";
    }
}

TEST_F(WinderTest, AGatedHandleIsSolvedOnlyWithinTwoOfNinetyAndStopsThere)
{
    // 88.5 is 1.5 from the target of 90, and 87.9 is 2.1 from it, just outside.
    const struct
    {
        float at;
        bool solved;
    } cases[] = {{88.5f, true}, {87.9f, false}, {90.0f, true}, {60.0f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotateMultiple> handle = Begin(Item<Game::PuzzleItemRotateMultiple>("Handle"));
        PlaceAt(handle, c.at);
        Step(handle);
        EXPECT_EQ(handle->get_IsSolved(), c.solved) << c.at;
    }
    qv::Ref<Game::PuzzleItemRotateMultiple> handle = Begin(Item<Game::PuzzleItemRotateMultiple>("Handle"));
    PlaceAt(handle, 80.0f);
    Grab(handle, Vector3{0.3f, 0, 0});
    handle->set_Velocity(300.0f);
    // 6 degrees a step: 86, then 92 cut to 90, where the remaining steps change nothing.
    Step(handle, 5);
    EXPECT_NEAR(handle->GetTotalAngle(), 90.0f, 1e-3f);
    EXPECT_TRUE(handle->get_IsSolved());
    // One step back reaches 84, outside the 2 degrees, and the solve is taken back at once.
    handle->set_Velocity(-300.0f);
    Step(handle);
    EXPECT_FALSE(handle->get_IsSolved()) << "checked every step";
}
} // namespace WinderTests
} // namespace GameTest
