// The rotating base on the user's path: fixed steps of 0.02 s, touches through the item's receiver
// (the camera looks along +z), one-shots counted at the sound pool. The step (clamp, constraint,
// wrap, paused time), start sounds, a stop with its knock, sleeping and waking through the engine's
// fixed-step list, both drag modes and their faults, the helpers and the saved record.
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/Behaviour.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace GameTest
{
namespace RotateBaseTests
{
using TarvoEngine::Vector3;

class RotateBaseTest : public RotateFixture
{
  protected:
    static size_t WarningCount() { return Warnings().size(); }
    static std::string LastWarning() { return Warnings().empty() ? std::string() : Warnings().back(); }
    // Gives an item that has already begun. Tests that change the axis, the drag mode, sounds or
    // stops call Item, set the fields and call Begin themselves, so that the item starts with
    // them.
    qv::Ref<RotateProbe> Probe(Vector3 at = Vector3{0, 0, 0}) { return Begin(Item<RotateProbe>("Dial", at)); }
};

TEST_F(RotateBaseTest, AStepTurnsByTheClampedVelocityPlusTheUnclampedConstraintAndWrapsOnce)
{
    const struct
    {
        const char* name;
        float angle, velocity, constraint, dt;
        // Each row is one step of 0.02 s: 360 * 0.02 = 7.2, and with the constraint (360 + 1000) *
        // 0.02 = 27.2. The wrap needs an angle strictly above 360 or below 0: 361 becomes 1 with
        // one turn more, while 360 itself stays.
        float angleAfter, velocityAfter;
        int32_t turnsAfter;
    } cases[] = {
        {"paused time changes nothing", 10.0f, 100.0f, 0.0f, 0.0f, 10.0f, 100.0f, 0},
        {"500 clamped to 360", 0.0f, 500.0f, 0.0f, kStep, 7.2f, 360.0f, 0},
        {"the constraint after the clamp", 0.0f, 500.0f, 1000.0f, kStep, 27.2f, 1360.0f, 0},
        {"359 + 2 wraps into the next turn", 359.0f, 100.0f, 0.0f, kStep, 1.0f, 100.0f, 1},
        {"0 - 1 wraps back", 0.0f, -50.0f, 0.0f, kStep, 359.0f, -50.0f, -1},
        {"exactly 360 stays", 358.0f, 100.0f, 0.0f, kStep, 360.0f, 100.0f, 0},
    };
    for (const auto& c : cases)
    {
        qv::Ref<RotateProbe> item = Probe();
        item->Place(c.angle, 0);
        item->extraConstraint = c.constraint;
        item->set_Velocity(c.velocity);
        const float before = TurnAboutZ(item);
        const float timer = item->get_LimitSoundTimer();
        Step(item, 1, c.dt);
        EXPECT_NEAR(item->get_Angle(), c.angleAfter, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(item->get_Velocity(), c.velocityAfter) << c.name;
        EXPECT_EQ(item->get_Turns(), c.turnsAfter) << c.name;
        // The wrapped angle jumps at a full turn, so the turns are added back to get the real
        // movement: 1 - 359 + 360 = 2 degrees, and 359 - 0 - 360 = -1. DeltaAngle does the same
        // for the angles read from the transform.
        EXPECT_NEAR(TarvoEngine::Mathf::DeltaAngle(before, TurnAboutZ(item)),
                    c.angleAfter - c.angle + 360.0f * c.turnsAfter, 1e-2f)
            << c.name << ": the transform turned with the angle";
        EXPECT_FLOAT_EQ(item->get_LimitSoundTimer(), timer + c.dt) << c.name;
        if (c.dt == 0.0f)
        {
            EXPECT_EQ(item->get_IdleTime(), 0.0f) << c.name;
        }
    }
}

TEST_F(RotateBaseTest, AStartSoundPlaysFromRestAtTheThresholdAndOnAReversalBigEnough)
{
    const struct
    {
        float first, second;
        // The first speeds are all too low to sound by themselves. 4 from rest is silent and 5
        // plays; on a reversal the size of the change counts, so 3 to -3 (6) plays and 2 to -2 (4)
        // does not.
        bool plays; // on the second step
    } cases[] = {{0.0f, 4.0f, false}, {0.0f, 5.0f, true}, {3.0f, -3.0f, true}, {2.0f, -2.0f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<RotateProbe> item = Item<RotateProbe>("Wheel");
        item->startSounds->Add(Clip("start.wav", 1.0f));
        Begin(item);
        Grab(item, Vector3{0.3f, 0, 0});
        item->set_Velocity(c.first);
        Step(item);
        ASSERT_FALSE(item->get_StartSource()->get_isPlaying()) << c.first << " from rest is below the threshold";
        item->set_Velocity(c.second);
        Step(item);
        EXPECT_EQ(item->get_StartSource()->get_isPlaying(), c.plays) << c.first << " -> " << c.second;
    }
}

TEST_F(RotateBaseTest, AStopLandsTheItemExactlyOnItWithOneKnockAndKnocksNoMoreWhileResting)
{
    qv::Ref<RotateProbe> item = Item<RotateProbe>("Lever");
    qv::Ref<TarvoEngine::AudioClip> knock = Clip("knock.wav", 1.0f);
    item->limitSound = knock;
    item->limitSoundInterval = 0.5f;
    item->hasLowerStop = true;
    Begin(item);
    item->Place(1.0f, 0);
    Grab(item, Vector3{0.3f, 0, 0});
    // The knock's timer starts at 0 with the item: it first waits out the interval.
    Step(item, 25);
    // One step of -2 degrees from 1 would end at -1, past the stop at 0; the item must land on
    // exactly 0, hence the exact comparison.
    item->set_Velocity(-100.0f);
    Step(item);
    EXPECT_EQ(item->GetTotalAngle(), 0.0f);
    EXPECT_EQ(PooledWith(knock), 1);
    item->set_Velocity(-100.0f);
    Step(item, 10);
    EXPECT_EQ(item->GetTotalAngle(), 0.0f);
    EXPECT_EQ(PooledWith(knock), 1) << "resting on the stop";

    // Off the stop and back within the interval: silent; after it: the second knock.
    const struct
    {
        float wait;
        int32_t knocks;
    } returns[] = {{0.0f, 1}, {0.5f, 2}};
    for (const auto& r : returns)
    {
        // Placed at 2 degrees, the item would reach -2 at -200 in one step, so each return really
        // hits the stop.
        item->Place(2.0f, 0);
        item->set_Velocity(0.0f);
        Step(item, int(r.wait / kStep));
        item->set_Velocity(-200.0f);
        Step(item);
        EXPECT_EQ(item->GetTotalAngle(), 0.0f) << r.wait;
        EXPECT_EQ(PooledWith(knock), r.knocks) << r.wait;
    }
}

TEST_F(RotateBaseTest, AnIdleItemSleepsJustAfterASecondAndWakesOnATouchOrWhenActive)
{
    // The two speeds lie on either side of the idle limit: the item at 0.8 still turns, yet counts
    // as idle.
    const struct
    {
        float velocity;
        bool sleeps;
    } cases[] = {{0.8f, true}, {1.2f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<RotateProbe> item = Probe();
        item->set_Velocity(c.velocity);
        // 49 steps are 0.98 s, just short of the second; the next three bring it to 1.04 s, so the
        // test doesn't depend on rounding at exactly 1 s.
        Step(item, 49);
        EXPECT_TRUE(item->get_enabled()) << c.velocity;
        Step(item, 3);
        EXPECT_EQ(item->get_enabled(), !c.sleeps) << c.velocity;
        EXPECT_EQ(item->sleeps, c.sleeps ? 1 : 0) << c.velocity;
        Step(item, 200);
        EXPECT_EQ(item->get_enabled(), !c.sleeps) << c.velocity;
    }
    qv::Ref<RotateProbe> slow = Probe();
    slow->set_Velocity(0.04f);
    Step(slow);
    EXPECT_EQ(slow->get_Velocity(), 0.0f) << "below 0.05 the item stops";

    // Two hundred sleeping items cost the fixed-step list nothing; a touch or the active state
    // wakes each once.
    std::vector<qv::Ref<RotateProbe>> items;
    for (int i = 0; i < 200; ++i)
    {
        // A grid of 20 columns, 2 units apart, keeps the items clear of each other, so a touch at
        // one item's position wakes that item and not its neighbour.
        qv::Ref<RotateProbe> item = Item<RotateProbe>("Cog", Vector3{float(i % 20) * 2.0f, float(i / 20) * 2.0f, 0});
        // Start alone, without Begin: the items have to remain asleep until the loop below wakes
        // them, or the counts of wakes and steps would be off.
        item->Start();
        items.push_back(item);
    }
    GetFixedBehaviourManager().Update();
    for (const auto& item : items)
        ASSERT_EQ(item->steps, 0);
    for (int i = 0; i < 200; ++i)
    {
        // Even items wake through the active state 2 and odd ones through a touch, so both ways
        // are held to the same counts.
        if (i % 2 == 0)
            items[i]->SetState(2);
        else
            Grab(items[i], items[i]->get_transform()->get_position());
    }
    // The frame time is set by hand because the engine's list is run directly here, not through
    // Step.
    s_DeltaTime = kStep;
    GetFixedBehaviourManager().Update();
    for (const auto& item : items)
    {
        EXPECT_EQ(item->wakes, 1);
        EXPECT_EQ(item->steps, 1);
    }
}

TEST_F(RotateBaseTest, TheDragModeFollowsTheViewAngleInAutomaticMode)
{
    // Completes a unit axis whose z part is 0.4. The camera looks along +z, so that part is the
    // cosine between view and axis, exactly at the limit, which still counts as face-on.
    const float side = std::sqrt(1.0f - 0.4f * 0.4f);
    const struct
    {
        const char* name;
        Vector3 axis;
        int32_t dragMode;
        // The two numberings differ: dragMode 0 chooses by the angle, 1 forces face-on and 2
        // edge-on, while the active mode is 0 for face-on and 1 for edge-on.
        int32_t active;
    } cases[] = {
        {"view along the axis", Vector3{0, 0, 1}, 0, 0},      {"view at right angles", Vector3{1, 0, 0}, 0, 1},
        {"cosine exactly 0.4", Vector3{side, 0, 0.4f}, 0, 0}, {"always face-on", Vector3{1, 0, 0}, 1, 0},
        {"always edge-on", Vector3{0, 0, 1}, 2, 1},
    };
    for (const auto& c : cases)
    {
        qv::Ref<RotateProbe> item = Item<RotateProbe>("Knob");
        item->axis = c.axis;
        item->dragMode = c.dragMode;
        Begin(item);
        Grab(item, Vector3{0.2f, 0.1f, 0});
        EXPECT_EQ(item->get_ActiveDragMode(), c.active) << c.name;
        EXPECT_EQ(Receiver(item)->get_TouchCount(), 1) << c.name;
    }
}

TEST_F(RotateBaseTest, AFaceOnDragTurnsAtMost90DegreesAFrameAndAStillFingerStopsTheItem)
{
    qv::Ref<RotateProbe> item = Item<RotateProbe>("Dial");
    // 90 degrees in one step is 4500 degrees a second. The step clamps the velocity to maxSpeed,
    // so with the usual 360 the item would turn only 7.2 degrees and the limit per frame would not
    // show.
    item->maxSpeed = 1e5f;
    Begin(item);
    const float r = 0.4f;
    qv::Ref<Game::TouchInfo> touch = Grab(item, Vector3{r, 0, 0});
    // 57.29578 is the number of degrees in a radian. The finger jumps 120 degrees, of which one
    // frame may use 90.
    const float a = 120.0f / 57.29578f;
    Drag(item, touch, Vector3{r * std::cos(a), r * std::sin(a), 0});
    EXPECT_NEAR(std::fabs(item->get_Velocity()) * kStep, 90.0f, 1e-2f);
    Step(item);
    EXPECT_NEAR(TurnAboutZ(item), 90.0f, 0.05f) << "towards the finger";
    EXPECT_NEAR(item->GetTotalAngle(), 90.0f, 0.05f);

    // The finger then moves 30 degrees on: the item follows in one step, and a still finger stops it.
    const float b = 120.0f / 57.29578f;
    // The finger is at the same 120 degrees as before, but the item has only reached 90. The turn
    // is measured from the grabbed point on the item, not from the last finger position, so the
    // missing 30 degrees are made up now.
    Drag(item, touch, Vector3{r * std::cos(b), r * std::sin(b), 0});
    Step(item);
    EXPECT_NEAR(TurnAboutZ(item), 120.0f, 0.05f);
    // The grabbed point is under the finger now, so the same position asks for no turn and the
    // drag sets the velocity to about 0 instead of leaving the last one.
    Drag(item, touch, Vector3{r * std::cos(b), r * std::sin(b), 0});
    EXPECT_NEAR(item->get_Velocity(), 0.0f, 1.0f);
    Step(item);
    EXPECT_NEAR(TurnAboutZ(item), 120.0f, 0.05f);

    // Let go mid-drag: the last drag velocity is the inertia.
    const float c = 150.0f / 57.29578f;
    Drag(item, touch, Vector3{r * std::cos(c), r * std::sin(c), 0});
    const float last = item->get_Velocity();
    // The item stands at 120, so 30 degrees in 0.02 s is 1500 degrees a second. The tolerance of 1
    // allows an error of 0.02 degrees.
    EXPECT_NEAR(last, 30.0f / kStep, 1.0f);
    Lift(item, touch);
    EXPECT_EQ(item->get_Velocity(), last);
}

TEST_F(RotateBaseTest, DragFaultsGiveNoTurnAndKeepOrStopTheVelocityAsTheyShould)
{
    const struct
    {
        const char* name;
        Vector3 at, axis, grab, to;
        int32_t dragMode;
        float dt;
        float velocityAfter; // NaN: as before the update (50)
        int32_t touchesAfter;
    } cases[] = {
        {"edge-on miss releases the touch", Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{3, 0, 0}, Vector3{3, 1, 0}, 2,
         kStep, 50.0f, 0},
        {"face-on plane miss stops the item", Vector3{2, 0, 0}, Vector3{1, 0, 0}, Vector3{2, 0, 0}, Vector3{-1, 0, 0},
         1, kStep, 0.0f, 1},
        {"a frame of time 0 keeps the velocity", Vector3{0, 0, 0}, Vector3{0, 0, 1}, Vector3{0.4f, 0, 0},
         Vector3{0, 0.4f, 0}, 0, 0.0f, 50.0f, 1},
        {"an edge-on grab on the axis line gives 0", Vector3{0, 0, 0}, Vector3{0, 0, 1}, Vector3{0, 0, 0},
         Vector3{0.3f, 0, 0}, 2, kStep, 0.0f, 1},
        {"a finger on the axis gives no turn", Vector3{0, 0, 0}, Vector3{0, 0, 1}, Vector3{0.3f, 0, 0},
         Vector3{0, 0, 0}, 1, kStep, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        qv::Ref<RotateProbe> item = Item<RotateProbe>("Knob", c.at);
        item->axis = c.axis;
        item->dragMode = c.dragMode;
        Begin(item);
        item->set_Velocity(50.0f);
        qv::Ref<Game::TouchInfo> touch = Grab(item, c.grab);
        // The count is already checked after the grab: a miss drops the touch at once, so there is
        // none left to drag in that case.
        ASSERT_EQ(Receiver(item)->get_TouchCount(), c.touchesAfter) << c.name;
        if (c.touchesAfter > 0)
            Drag(item, touch, c.to, c.dt);
        EXPECT_EQ(item->get_Velocity(), c.velocityAfter) << c.name;
        EXPECT_TRUE(std::isfinite(item->get_Velocity())) << c.name;
    }
}

TEST_F(RotateBaseTest, AnEdgeOnDragTurnsByTheTravelAcrossTheAxisOverTheGrabRadius)
{
    qv::Ref<RotateProbe> item = Item<RotateProbe>("Roller");
    item->axis = Vector3{1, 0, 0};
    Begin(item);
    qv::Ref<Game::TouchInfo> touch = Grab(item, Vector3{0, 0.25f, 0});
    ASSERT_EQ(item->get_ActiveDragMode(), 1);
    // Along the axis: no turn; across it: the travel over the radius of the hit (0.5 from the axis
    // line), in the finger's direction.
    Drag(item, touch, Vector3{0.3f, 0.25f, 0});
    // No step runs between these drags, so the item doesn't turn and the velocities depend on the
    // finger's travel alone.
    const float along = item->get_Velocity();
    Drag(item, touch, Vector3{0.3f, 0.35f, 0});
    const float up = item->get_Velocity();
    // 0.1 over a radius of 0.5 is 0.2 radians, about 11.5 degrees in 0.02 s, so the speed is in
    // the hundreds. The bound is loose and only tells this drag from the one along the axis.
    EXPECT_GT(std::fabs(up), 100.0f);
    EXPECT_LT(std::fabs(along), std::fabs(up) * 0.01f) << "a finger along the axis hardly turns it";
    // Back at the height of the grab, yet the velocity is -up and not 0: an edge-on drag measures
    // from the last finger position, and each drag replaces the velocity instead of adding to it.
    Drag(item, touch, Vector3{0.3f, 0.25f, 0});
    EXPECT_NEAR(item->get_Velocity(), -up, std::fabs(up) * 1e-3f) << "the other way, the other sign";
    item->dragGain = 2.0f;
    Drag(item, touch, Vector3{0.3f, 0.35f, 0});
    EXPECT_NEAR(item->get_Velocity(), 2.0f * up, std::fabs(up) * 1e-3f);
}

TEST_F(RotateBaseTest, MeetHalfwayTurnsBothPointsOntoTheMidpoint)
{
    qv::Ref<RotateProbe> a = Probe(Vector3{-1, 0, 0});
    qv::Ref<RotateProbe> b = Probe(Vector3{1, 0, 0});
    // Both points one unit from their pivots, 60 degrees off the line between them: each turns by
    // -60 and the two meet at the origin.
    const float c = 0.5f, s = std::sqrt(3.0f) * 0.5f;
    const Vector3 pa{-1 + c, s, 0}, pb{1 - c, -s, 0};
    // The points are stored in local space before the call, so that afterwards they show where the
    // turned items have carried them.
    const Vector3 la = a->get_transform()->InverseTransformPoint(pa);
    const Vector3 lb = b->get_transform()->InverseTransformPoint(pb);
    a->MeetHalfway(b, pa, pb);
    const Vector3 wa = a->get_transform()->TransformPoint(la);
    const Vector3 wb = b->get_transform()->TransformPoint(lb);
    EXPECT_LT(wa.get_magnitude(), 1e-4f);
    EXPECT_LT(wb.get_magnitude(), 1e-4f) << "meshing points touch at the midpoint";
    EXPECT_NEAR(a->get_Angle(), -60.0f, 1e-3f);
    EXPECT_NEAR(b->get_Angle(), -60.0f, 1e-3f);

    // A point on the plane point has no direction: no turn (not a spurious 90).
    a->RotateToward(a->get_transform()->get_position(), Vector3{0, 1, 0});
    EXPECT_NEAR(a->get_Angle(), -60.0f, 1e-3f);
}

TEST_F(RotateBaseTest, ApplyContactRemovesTheApproachingNormalVelocityOnly)
{
    const struct
    {
        const char* name;
        // At the contact, a positive speed of a moves its point up, and so does one of b about -z.
        // With a at -100, the points end at equal speed when each takes -50. About +z, b's point
        // moves the other way, the two levers cancel in the denominator, and neither velocity may
        // change.
        Vector3 otherAxis;
        float velocityA;
        float afterA, afterB;
    } cases[] = {
        {"approaching", Vector3{0, 0, -1}, -100.0f, -50.0f, -50.0f},
        {"separating", Vector3{0, 0, -1}, 100.0f, 100.0f, 0.0f},
        {"zero denominator", Vector3{0, 0, 1}, -100.0f, -100.0f, 0.0f},
    };
    const Vector3 contact{0, 0, 0}, normal{0, 1, 0};
    for (const auto& c : cases)
    {
        qv::Ref<RotateProbe> a = Probe(Vector3{-1, 0, 0});
        qv::Ref<RotateProbe> b = Item<RotateProbe>("Gear", Vector3{1, 0, 0});
        // The axis is set before Begin, so this item can't come from Probe.
        b->axis = c.otherAxis;
        Begin(b);
        a->set_Velocity(c.velocityA);
        a->ApplyContact(b, contact, contact, normal);
        EXPECT_FLOAT_EQ(a->get_Velocity(), c.afterA) << c.name;
        EXPECT_FLOAT_EQ(b->get_Velocity(), c.afterB) << c.name;
        // Only the approaching row changes anything. There the speeds of both contact points along
        // the normal must agree afterwards, whatever the split between the items.
        if (c.otherAxis.z < 0.0f && c.velocityA < 0.0f)
        {
            const float relative = Vector3::Dot(b->GetPointVelocity(contact) - a->GetPointVelocity(contact), normal);
            EXPECT_NEAR(relative, 0.0f, 1e-3f) << c.name;
        }
    }
}

TEST_F(RotateBaseTest, GravityTorqueAndDampingFollowTheLeverAndNeverGiveNaN)
{
    const struct
    {
        // Only the sideways offset counts: below the pivot nothing is added, x = 1 adds 1000 *
        // 0.02 = 20, and x = -1 takes 20 away even with the weight 5 units up.
        Vector3 weight;
        float added;
    } weights[] = {
        {Vector3{0, -1, 0}, 0.0f}, {Vector3{1, 0, 0}, 1000.0f * kStep}, {Vector3{-1, 5, 0}, -1000.0f * kStep}};
    for (const auto& w : weights)
    {
        qv::Ref<RotateProbe> item = Probe();
        item->AddGravityTorque(1.0f, w.weight);
        EXPECT_NEAR(item->get_Velocity(), w.added, 1e-3f) << w.weight.x;
    }
    const struct
    {
        // Damping is the share of the velocity lost in a second, however many steps that takes:
        // 0.99 leaves 1 of 100. Above 1 it acts as 1; a negative remainder raised to the fraction
        // of a second would give NaN.
        float damping, after; // one second of steps from 100
    } dampings[] = {{0.99f, 1.0f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {0.0f, 100.0f}};
    for (const auto& d : dampings)
    {
        qv::Ref<RotateProbe> item = Probe();
        item->set_Velocity(100.0f);
        s_DeltaTime = kStep;
        for (int i = 0; i < 50; ++i)
            item->Damp(d.damping);
        EXPECT_NEAR(item->get_Velocity(), d.after, 1e-3f) << d.damping;
    }
}

TEST_F(RotateBaseTest, TheRecordKeepsAngleAndTurnsAndNeverANonFiniteAngle)
{
    qv::Ref<RotateProbe> item = Probe();
    item->Place(5.0f, 2);
    qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(item->CreateState());
    ASSERT_FALSE(record.IsNull());
    item->SaveState(record);
    EXPECT_EQ(record->angle, 5.0f);
    EXPECT_EQ(record->turns, 2);

    // Loaded after Start onto a fresh item: rest plus 5 degrees, at rest, total 725.
    qv::Ref<RotateProbe> fresh = Item<RotateProbe>("Dial 2");
    // Turned before Begin, so these 10 degrees become the rest pose to which a loaded angle is
    // added.
    fresh->get_transform()->set_localRotation(TarvoEngine::Quaternion::AngleAxis(10.0f, Vector3{0, 0, 1}));
    Begin(fresh);
    fresh->set_Velocity(40.0f);
    fresh->LoadState(record, 1);
    EXPECT_EQ(fresh->get_Velocity(), 0.0f);
    // 2 * 360 + 5 = 725. The transform can't show whole turns and reads only 10 + 5 = 15.
    EXPECT_FLOAT_EQ(fresh->GetTotalAngle(), 725.0f);
    EXPECT_NEAR(TurnAboutZ(fresh), 15.0f, 1e-3f);

    // A record of another type: rest plus the current angle, at rest.
    fresh->Place(30.0f, 0);
    fresh->set_Velocity(40.0f);
    // The base record has no angle to load, so the item keeps its own: 10 + 30 = 40 degrees. The
    // velocity is cleared all the same.
    fresh->LoadState(qv::New<Game::PuzzleItemState>(), 1);
    EXPECT_EQ(fresh->get_Velocity(), 0.0f);
    EXPECT_NEAR(TurnAboutZ(fresh), 40.0f, 1e-3f);

    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf})
    {
        FailedAsserts asserts;
        record->angle = bad;
        // A non-finite angle loads as 0, which puts the item back at its rest of 10 degrees and
        // keeps NaN out of the transform.
        fresh->LoadState(record, 1);
        EXPECT_EQ(asserts.size(), 1u) << bad;
        EXPECT_EQ(fresh->get_Angle(), 0.0f) << bad;
        EXPECT_NEAR(TurnAboutZ(fresh), 10.0f, 1e-3f) << bad;

        fresh->Place(bad, 0);
        // Cleared so that the one assert expected from SaveState isn't counted together with the
        // one from LoadState.
        asserts.clear();
        fresh->SaveState(record);
        EXPECT_EQ(asserts.size(), 1u) << bad;
        EXPECT_EQ(record->angle, 0.0f) << bad;
    }
}

TEST_F(RotateBaseTest, BadSceneDataIsWarnedAboutOnceAndTheItemStaysOffAndRefusesTouches)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        // Runs between Item and Begin, so the item meets the bad data when it starts.
        std::function<void(RotateProbe&)> spoil;
        const char* text;
    } cases[] = {
        {"zero axis",
         [](RotateProbe& p) {
             p.axis = Vector3{0, 0, 0};
         },
         "axis"},
        {"NaN axis",
         [nan](RotateProbe& p) {
             p.axis = Vector3{nan, 0, 1};
         },
         "axis"},
        {"NaN maxSpeed", [nan](RotateProbe& p) { p.maxSpeed = nan; }, "maxSpeed"},
        {"no collider",
         [](RotateProbe& p)
         { TarvoEngine::Object::DestroyImmediate(p.get_gameObject()->GetComponent<TarvoEngine::Collider>()); },
         "Collider"},
    };
    for (const auto& c : cases)
    {
        FailedAsserts asserts;
        // Warnings pile up over the cases, so each case compares with the count it began with.
        const size_t warnings = WarningCount();
        qv::Ref<RotateProbe> item = Item<RotateProbe>("Broken");
        c.spoil(*item);
        Begin(item);
        EXPECT_EQ(asserts.size(), 1u) << c.name;
        // An assert and not an expectation, because the lines below read the last warning and
        // would otherwise judge one left by an earlier case.
        ASSERT_EQ(WarningCount(), warnings + 1) << c.name;
        EXPECT_NE(LastWarning().find("Broken"), std::string::npos) << c.name;
        EXPECT_NE(LastWarning().find(c.text), std::string::npos) << c.name;
        EXPECT_FALSE(item->get_enabled()) << c.name << ": state 2 does not wake it";
        // A touch wakes a healthy sleeping item, so the grab has to be refused at the receiver and
        // must also leave the item disabled.
        Grab(item, Vector3{0.2f, 0, 0});
        EXPECT_EQ(Receiver(item)->get_TouchCount(), 0) << c.name;
        EXPECT_FALSE(item->get_enabled()) << c.name;
    }
}
} // namespace RotateBaseTests
} // namespace GameTest
