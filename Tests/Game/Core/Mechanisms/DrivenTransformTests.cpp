// The followers: rotations after a rotating item's total angle (plain, scaled, clamped, from a
// turned start pose), the tilt while a transform passes an angle, the position after a slider (its
// offset from the local position it had at start-up), the copy through a reference frame, and bad
// scene data (no driver, an axis index outside 0..2) leaving the pose alone.
#include "Game/Core/Mechanisms/DrivenTransforms.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <string>

namespace GameTest
{
namespace DrivenTransformTests
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Each test builds a driver (a dial, a slider or a plain transform) and a follower with the
// helpers below, sets the follower's fields, then calls Start and LateUpdate by hand, so a test
// decides exactly how many frames pass. Expected poses are worked out from the follower's start
// pose, not from its last one.
class DrivenTransformTest : public RotateFixture
{
  protected:
    // A started rotating item whose total angle is `degrees`, as a restored record leaves it.
    qv::Ref<Game::PuzzleItemRotate> Dial(float degrees)
    {
        // The total angle is set through a saved record because a transform's rotation cannot hold
        // whole turns: 540 and 180 degrees look the same on it.
        qv::Ref<Game::PuzzleItemRotate> dial = Begin(Item<Game::PuzzleItemRotate>("Dial", Vector3{5, 0, 0}));
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(dial->CreateState());
        // Saving into the record first fills it from the started dial, so that just the angle and
        // the turns are overwritten below.
        dial->SaveState(record);
        // Rounding down, not towards zero, keeps the angle within 0 to 360 for negative totals
        // too: -100 gives -1 turn and an angle of 260, and 540 gives 1 turn and 180.
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        dial->LoadState(record, 1);
        return dial;
    }
    // A started slider along `axis` (in its parent's frame once turned by `turn`).
    qv::Ref<Game::PuzzleItemSlider> Slider(Vector3 axis, Quaternion turn, float startFraction = 0.0f)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Slider");
        go->get_transform()->set_localPosition(Vector3{1, 2, 3});
        go->get_transform()->set_localRotation(turn);
        Add<Game::TouchReceiver>(go);
        qv::Ref<Game::PuzzleItemSlider> slider = Add<Game::PuzzleItemSlider>(go);
        slider->slideAxis = axis;
        // With a length of 2, a start fraction of 0.5 stands for an offset of 1. The fields are
        // set before Start so that the start fraction counts.
        slider->slideLength = 2.0f;
        slider->startFraction = startFraction;
        slider->Start();
        return slider;
    }
    // The default start pose is tilted 10 degrees about x and raised by 1, so a follower that
    // drops its start pose, or multiplies the turn on the wrong side, misses the expected result.
    // The axis index test repeats these numbers as literals; change them together.
    template <class T> qv::Ref<T> Follower(Quaternion start = Quaternion::Euler(10.0f, 0.0f, 0.0f))
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Follower");
        go->get_transform()->set_localPosition(Vector3{0, 1, 0});
        go->get_transform()->set_localRotation(start);
        return Add<T>(go);
    }
    static bool Near(Quaternion a, Quaternion b) { return Game::MathUtil::ApproxEqual(a, b, 1e-4f); }
    // Any index other than 0 or 1 gives z, so pass just 0 to 2 here; the tests with bad indices
    // compare against the untouched pose instead.
    static Vector3 Axis(int i) { return i == 0 ? Vector3{1, 0, 0} : i == 1 ? Vector3{0, 1, 0} : Vector3{0, 0, 1}; }

    // Collects the messages of failed asserts, so a test can count and read them. The test
    // framework builds a new fixture for each test, so the count starts from nothing.
    FailedAsserts asserts;
};

TEST_F(DrivenTransformTest, RotationFollowersTurnFromTheirStartPoseByTheDriversTotalAngle)
{
    enum Kind
    {
        Plain,
        Scaled,
        Clamped
    };
    // Expected is the turn about the axis after scaling and clamping. 540 at scale 0.5 gives 270;
    // 100 at scale 2 gives 200, which is held at 180; 40 at scale 2 gives 80 and passes unchanged.
    // The plain 540 expects 180 because the two are the same orientation.
    const struct
    {
        const char* name;
        Kind kind;
        float scale, total;
        int32_t axis;
        float expected;
    } cases[] = {
        {"one and a half turns", Plain, 1.0f, 540.0f, 2, 180.0f},
        {"about x", Plain, 1.0f, 30.0f, 0, 30.0f},
        {"at half the speed", Scaled, 0.5f, 540.0f, 1, 270.0f},
        {"clamped, scale 2 at 100", Clamped, 2.0f, 100.0f, 2, 180.0f},
        {"clamped, scale 2 at -100", Clamped, 2.0f, -100.0f, 2, -180.0f},
        {"clamped inside", Clamped, 2.0f, 40.0f, 2, 80.0f},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotate> dial = Dial(c.total);
        // Checks the dial itself first, so a wrong total stops the test here and is not mistaken
        // for a follower's error.
        ASSERT_NEAR(dial->GetTotalAngle(), c.total, 1e-3f) << c.name;
        // The scale is set through the derived type; the shared steps below then run on the base
        // reference whichever kind was made.
        qv::Ref<Game::DrivenRotation> follower;
        if (c.kind == Scaled)
        {
            qv::Ref<Game::DrivenRotationScaled> scaled = Follower<Game::DrivenRotationScaled>();
            scaled->scale = c.scale;
            follower = scaled;
        }
        else if (c.kind == Clamped)
        {
            qv::Ref<Game::DrivenRotationClamped> clamped = Follower<Game::DrivenRotationClamped>();
            clamped->scale = c.scale;
            follower = clamped;
        }
        else
            follower = Follower<Game::DrivenRotation>();
        follower->driver = dial;
        follower->axisIndex = c.axis;
        const Quaternion start = follower->get_transform()->get_localRotation();
        follower->Start();
        follower->LateUpdate();
        // The second update has no new driver movement and must change nothing. A follower that
        // turned from its current pose would reach 60 degrees in the 30 degree case.
        follower->LateUpdate();
        EXPECT_TRUE(Near(follower->get_transform()->get_localRotation(),
                         start * Quaternion::AngleAxis(c.expected, Axis(c.axis))))
            << c.name;
    }
    EXPECT_TRUE(asserts.empty());
}

TEST_F(DrivenTransformTest, TheDeflectionFallsFromFullAtTheTargetToNoneAtTheEdgeOfTheRange)
{
    // The expected tilts fit 45 degrees at the target, falling in a straight line to none 20
    // degrees away, with the component's default settings. A driver at 40 is 5 off: 45 * (1 - 5 /
    // 20) = 33.75. The distance wraps at 360, so a target of 350 and a driver at 0 are 10 apart,
    // giving 22.5.
    const struct
    {
        float target, driver, tilt;
    } cases[] = {{45, 45, 45}, {45, 40, 33.75f}, {45, 50, 33.75f}, {45, 25, 0},
                 {45, 70, 0},  {350, 10, 0},     {350, 0, 22.5f}};
    for (const auto& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> wheel = Make("Wheel");
        wheel->get_transform()->set_localRotation(Quaternion::Euler(0.0f, c.driver, 0.0f));
        qv::Ref<Game::DrivenRotationDeflect> latch = Follower<Game::DrivenRotationDeflect>();
        latch->driver = wheel->get_transform();
        // The wheel is turned about y above, so its angle is read about y, while the latch tilts
        // about z.
        latch->driverAxisIndex = 1;
        latch->axisIndex = 2;
        latch->targetAngle = c.target;
        const Quaternion start = latch->get_transform()->get_localRotation();
        latch->Start();
        latch->LateUpdate();
        EXPECT_TRUE(Near(latch->get_transform()->get_localRotation(), start * Quaternion::AngleAxis(c.tilt, Axis(2))))
            << "target " << c.target << ", driver " << c.driver;
    }
}

TEST_F(DrivenTransformTest, APositionFollowerMovesWithTheSliderAlongItsAxisOrAgainstIt)
{
    // The offset is what the follower should move by, sign included. In the last case the start
    // fraction gives 0.5 * 2 = 1 and the travel adds 0.25, making 1.25. In the turned case, 90
    // degrees about z carries the slider's x axis onto y.
    const struct
    {
        const char* name;
        Vector3 slideAxis;
        Quaternion turn;
        float startFraction, travelled;
        bool invert;
        int32_t axis;
        float offset;
    } cases[] = {
        {"along x", Vector3{1, 0, 0}, Quaternion::get_identity(), 0.0f, 0.75f, false, 0, 0.75f},
        {"inverted", Vector3{1, 0, 0}, Quaternion::get_identity(), 0.0f, 0.75f, true, 0, -0.75f},
        {"a turned slider onto y", Vector3{1, 0, 0}, Quaternion::Euler(0.0f, 0.0f, 90.0f), 0.0f, 0.5f, false, 1, 0.5f},
        {"started half way: measured from where it stood", Vector3{0, 0, 1}, Quaternion::get_identity(), 0.5f, 0.25f,
         false, 2, 1.25f},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSlider> slider = Slider(c.slideAxis, c.turn, c.startFraction);
        qv::Ref<TarvoEngine::Transform> st = slider->get_transform();
        // The track in the slider's parent frame.
        const Vector3 track = c.turn * c.slideAxis;
        // Moves the slider after its Start, as a drag would, so the travel adds to the offset it
        // already started with.
        st->set_localPosition(st->get_localPosition() + track * c.travelled);
        qv::Ref<Game::DrivenPosition> panel = Follower<Game::DrivenPosition>();
        panel->driver = slider;
        panel->invert = c.invert;
        panel->axisIndex = c.axis;
        panel->Start();
        panel->LateUpdate();
        // The slider's own reading is not inverted, so the sign is taken back out of the expected
        // offset: -0.75 for the panel is 0.75 here.
        EXPECT_NEAR(slider->GetOffsetAlongAxis(), c.offset * (c.invert ? -1.0f : 1.0f), 1e-5f) << c.name;
        EXPECT_EQ(panel->get_transform()->get_localPosition(), (Vector3{0, 1, 0} + Axis(c.axis) * c.offset)) << c.name;
    }
}

TEST_F(DrivenTransformTest, ACopyThroughAReferenceThatIsItsTargetFrameLandsOnTheSource)
{
    qv::Ref<TarvoEngine::GameObject> source = Make("Source"), frame = Make("Frame"), other = Make("Other");
    source->get_transform()->set_position(Vector3{1, 2, 3});
    source->get_transform()->set_rotation(Quaternion::Euler(10, 20, 30));
    frame->get_transform()->set_position(Vector3{-4, 0, 2});
    frame->get_transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    other->get_transform()->set_position(Vector3{0, 10, 0});
    qv::Ref<Game::DrivenRelativeTransform> copy = Follower<Game::DrivenRelativeTransform>();
    copy->source = source->get_transform();
    copy->reference = frame->get_transform();
    copy->targetFrame = frame->get_transform();
    // With the same frame as reference and target, going into the frame and back out cancels,
    // whatever the frame's pose.
    copy->LateUpdate();
    EXPECT_EQ(copy->get_transform()->get_position(), source->get_transform()->get_position());
    EXPECT_TRUE(Near(copy->get_transform()->get_rotation(), source->get_transform()->get_rotation()));

    // Into another frame: the source's place relative to the reference, in that frame.
    copy->targetFrame = other->get_transform();
    copy->LateUpdate();
    // In numbers: the source lies (5, 2, 1) from the reference, which is (-1, 2, 5) once the 90
    // degree turn about y is undone. The other frame is unturned at height 10, so the copy lands
    // at (-1, 12, 5).
    EXPECT_EQ(copy->get_transform()->get_position(),
              other->get_transform()->TransformPoint(frame->get_transform()->InverseTransformPoint(Vector3{1, 2, 3})));
}

TEST_F(DrivenTransformTest, AMissingDriverAssertsEveryFrameWarnsOnceAndLeavesThePose)
{
    qv::Ref<Game::DrivenRotation> lid = Follower<Game::DrivenRotation>();
    lid->axisIndex = 2;
    const Quaternion start = lid->get_transform()->get_localRotation();
    lid->Start();
    for (int i = 0; i < 3; ++i)
        lid->LateUpdate();
    // Three updates give three failed asserts, so Start adds none of its own; the warning below
    // must not repeat with them.
    EXPECT_EQ(asserts.size(), 3u);
    EXPECT_NE(asserts[0].find("Follower"), std::string::npos) << asserts[0];
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_TRUE(Near(lid->get_transform()->get_localRotation(), start));
}

TEST_F(DrivenTransformTest, AnAxisIndexOutsideZeroToTwoIsReportedOnceAtStartAndThePoseLeftAlone)
{
    // Deflect has two indices that can be bad, its own and the driver's, so each is tried with the
    // other one valid.
    const struct
    {
        const char* kind;
        int32_t axis, driverAxis;
    } cases[] = {{"rotation", 3, 0}, {"rotation", -1, 0}, {"position", 3, 0}, {"deflect", 3, 1}, {"deflect", 1, 5}};
    for (const auto& c : cases)
    {
        // Warnings pile up over the cases of this loop, so each case counts from here. The count
        // is taken before the driver is built, so building it must not warn either.
        const size_t before = Warnings().size();
        const std::string kind = c.kind;
        qv::Ref<TarvoEngine::GameObject> wheel = Make("Wheel");
        qv::Ref<TarvoEngine::Transform> t;
        if (kind == "rotation")
        {
            qv::Ref<Game::DrivenRotation> r = Follower<Game::DrivenRotation>();
            // The dial stands at 90 degrees, and the slider below at half way, so a follower that
            // went on with a bad index would have a movement to apply and would leave its pose.
            r->driver = Dial(90.0f);
            r->axisIndex = c.axis;
            t = r->get_transform();
            r->Start();
            r->LateUpdate();
            r->LateUpdate();
        }
        else if (kind == "position")
        {
            qv::Ref<Game::DrivenPosition> p = Follower<Game::DrivenPosition>();
            p->driver = Slider(Vector3{1, 0, 0}, Quaternion::get_identity(), 0.5f);
            p->axisIndex = c.axis;
            t = p->get_transform();
            p->Start();
            p->LateUpdate();
            p->LateUpdate();
        }
        else
        {
            qv::Ref<Game::DrivenRotationDeflect> d = Follower<Game::DrivenRotationDeflect>();
            d->driver = wheel->get_transform();
            d->axisIndex = c.axis;
            d->driverAxisIndex = c.driverAxis;
            t = d->get_transform();
            d->Start();
            d->LateUpdate();
            d->LateUpdate();
        }
        EXPECT_EQ(Warnings().size(), before + 1) << kind << " " << c.axis << "/" << c.driverAxis;
        EXPECT_EQ(t->get_localPosition(), (Vector3{0, 1, 0})) << kind;
        EXPECT_TRUE(Near(t->get_localRotation(), Quaternion::Euler(10.0f, 0.0f, 0.0f))) << kind;
    }
}
} // namespace DrivenTransformTests
} // namespace GameTest
