// The geared drum on the user's path (fixed steps of 0.02 s, touches through the receiver): twenty
// handle degrees per drum degree between the drum stops; the detent pulls a drum released within 2
// degrees of it and settles it, farther away it only coasts; settling activates the linked item and
// a touch locks it; once the linked item is solved the drum glows near 180 and solves there; a
// record brings back the drum angle, the glow and the drum's pose, and a hostile one keeps them.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateDrum.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <limits>

namespace GameTest
{
namespace DrumTests
{
using TarvoEngine::Vector3;

class DrumTest : public RotateFixture
{
  protected:
    qv::Ref<Game::PuzzleItemRotateDrum> Drum()
    {
        qv::Ref<Game::PuzzleItemRotateDrum> d = Item<Game::PuzzleItemRotateDrum>("Drum Handle");
        d->drum = Make("Drum")->get_transform();
        d->linkedItem = Add<Game::PuzzleItem>(Make("Linked"));
        return Begin(d);
    }
    // The drum at `drumAngle`, the handle at rest, as a record puts them.
    static void Load(const qv::Ref<Game::PuzzleItemRotateDrum>& d, float drumAngle, float glow = 0.0f,
                     bool unlocked = false)
    {
        qv::Ref<Game::PuzzleItemRotateDrumState> record = qv::As<Game::PuzzleItemRotateDrumState>(d->CreateState());
        d->SaveState(record);
        record->drumAngle = drumAngle;
        record->glow = glow;
        record->unlocked = unlocked;
        record->settled = false;
        d->LoadState(record, 1);
        d->WakeUp();
    }
    // Untouched steps until it settles (at most n).
    static void Settle(const qv::Ref<Game::PuzzleItemRotateDrum>& d, int n = 200)
    {
        for (int i = 0; i < n && !d->get_Settled(); ++i)
            Step(d);
        Step(d, 2);
    }
};

TEST_F(DrumTest, TheHandleTurnsTwentyDegreesPerDrumDegreeAndTheDrumStopsAtItsStops)
{
    qv::Ref<Game::PuzzleItemRotateDrum> d = Drum();
    Grab(d, Vector3{0.3f, 0, 0});
    d->set_Velocity(100.0f);
    Step(d);
    EXPECT_NEAR(d->GetTotalAngle(), 2.0f, 1e-4f);
    EXPECT_NEAR(d->get_DrumAngle(), 0.1f, 1e-5f);
    const struct
    {
        float from, velocity, stop;
    } cases[] = {{314.0f, 360.0f, 315.0f}, {-37.0f, -360.0f, -38.0f}};
    for (const auto& c : cases)
    {
        Load(d, c.from);
        Grab(d, Vector3{0.3f, 0, 0});
        d->set_Velocity(c.velocity);
        Step(d, 10);
        EXPECT_NEAR(d->get_DrumAngle(), c.stop, 1e-3f) << c.from;
    }
}

TEST_F(DrumTest, ReleasedWithinTheDetentRangeItSettlesAndActivatesTheLinkedItemFartherItOnlyCoasts)
{
    const struct
    {
        float from;
        bool settles;
    } cases[] = {{88.5f, true}, {91.5f, true}, {87.5f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotateDrum> d = Drum();
        Load(d, c.from);
        d->set_Velocity(c.settles ? 0.0f : 10.0f);
        Step(d);
        if (!c.settles)
        {
            EXPECT_NEAR(d->get_Velocity(), 10.0f * std::pow(0.01f, kStep), 1e-4f) << "the fixed damping";
            Step(d, 300);
            EXPECT_FALSE(d->get_Settled()) << c.from;
            EXPECT_FALSE(d->linkedItem->get_IsActive()) << c.from;
            continue;
        }
        Settle(d);
        EXPECT_TRUE(d->get_Settled()) << c.from;
        EXPECT_NEAR(d->get_DrumAngle(), 90.0f, 1e-3f) << c.from;
        EXPECT_TRUE(d->linkedItem->get_IsActive()) << c.from;
        EXPECT_FALSE(d->get_IsSolved()) << c.from << ": still locked";

        Grab(d, Vector3{0.3f, 0, 0});
        Step(d);
        EXPECT_TRUE(d->linkedItem->get_IsLocked()) << c.from << ": a touch locks it at once";
        EXPECT_FALSE(d->get_Settled());
    }
}

TEST_F(DrumTest, OnceTheLinkedItemIsSolvedTheDrumGlowsNearOneEightyAndSolvesSettlingThere)
{
    qv::Ref<Game::PuzzleItemRotateDrum> d = Drum();
    d->linkedItem->SetState(2);
    d->linkedItem->Solve();
    ASSERT_TRUE(d->get_Unlocked());
    const struct
    {
        float at, glow;
    } glows[] = {{180.0f, 1.0f}, {180.25f, 0.5f}, {179.5f, 0.0f}, {180.5f, 0.0f}, {90.0f, 0.0f}};
    for (const auto& g : glows)
    {
        Load(d, g.at, 0.0f, true);
        Step(d);
        EXPECT_NEAR(d->get_Glow(), g.glow, 1e-3f) << g.at;
    }
    Load(d, 181.5f, 0.0f, true);
    Settle(d);
    EXPECT_NEAR(d->get_DrumAngle(), 180.0f, 1e-3f);
    EXPECT_TRUE(d->get_IsSolved());
    EXPECT_NEAR(d->get_Glow(), 1.0f, 1e-3f);
}

TEST_F(DrumTest, ARecordBringsBackTheDrumAndItsGlowAndAValueThatIsNotANumberKeepsTheCurrentOne)
{
    qv::Ref<Game::PuzzleItemRotateDrum> d = Drum();
    Load(d, 45.0f, 0.3f, true);
    qv::Ref<Game::PuzzleItemRotateDrumState> saved = qv::As<Game::PuzzleItemRotateDrumState>(d->CreateState());
    d->SaveState(saved);
    EXPECT_FLOAT_EQ(saved->drumAngle, 45.0f);
    EXPECT_FLOAT_EQ(saved->glow, 0.3f);
    EXPECT_TRUE(saved->unlocked);

    qv::Ref<Game::PuzzleItemRotateDrum> fresh = Drum();
    fresh->LoadState(saved, 1);
    EXPECT_FLOAT_EQ(fresh->get_DrumAngle(), 45.0f);
    EXPECT_FLOAT_EQ(fresh->get_Glow(), 0.3f);
    EXPECT_TRUE(fresh->get_Unlocked());
    const Vector3 right = fresh->drum->get_localRotation() * Vector3{1, 0, 0};
    EXPECT_NEAR(std::atan2(right.y, right.x) * 57.29578f, 45.0f, 1e-3f) << "the drum's pose";

    FailedAsserts asserts;
    const size_t before = Warnings().size();
    saved->drumAngle = std::numeric_limits<float>::quiet_NaN();
    saved->glow = std::numeric_limits<float>::infinity();
    fresh->LoadState(saved, 1);
    EXPECT_FLOAT_EQ(fresh->get_DrumAngle(), 45.0f);
    EXPECT_FLOAT_EQ(fresh->get_Glow(), 0.3f);
    EXPECT_EQ(Warnings().size(), before + 1);
    EXPECT_EQ(asserts.size(), 1u);
}
} // namespace DrumTests
} // namespace GameTest
