// The looking eye at 60 frames a second: the share of the angle each frame closes and the arrival
// within 600 frames (to the side, slightly off, straight up), a target at its own position, the
// one-shot notification (also when already up, and across a look in between), and its record through
// the save files: back in a fresh scene it stays still, and non-finite stored values keep the pose.
#include "Game/Core/GameController.h"
#include "Game/Core/Mechanisms/Eye.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <cmath>
#include <limits>

namespace GameTest::EyeSuite
{
using Game::Eye;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Drives an eye by hand, one Update call per simulated frame, and measures its turn from outside
// as the angle between its forward vector and the direction to its target. MakeEye places and
// starts the eye, a look call gives it a target, and FramesToArrive then runs it until it reports
// arrival. The eyes share one object name, so a test that needs several in turn destroys the old
// one before it makes the next. Warnings reads the shared log, which has to be cleared where a
// test wants a count per case.
class EyeTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // Set after the base SetUp so that this frame time is the one that stands. The exact
        // shares of the angle checked below hold for this step.
        s_DeltaTime = 1.0f / 60.0f;
    }
    // An eye on an object of a fixed name at (0, 0, 5) looking along +z, started.
    qv::Ref<Eye> MakeEye()
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Eye Ball");
        go->get_transform()->set_position(Vector3{0, 0, 5});
        qv::Ref<Eye> eye = Add<Eye>(go);
        // Start leaves the target one unit above the eye, at (0, 1, 5), which the test of
        // non-finite records expects to find again when a stored target is refused.
        eye->Start();
        return eye;
    }
    // The angle is in degrees. The target read here already has the look offset in it: LookAt with
    // (10, -0.75, 5) gives (10, 0, 5), level with the eye.
    static float AngleToTarget(const qv::Ref<Eye>& eye)
    {
        qv::Ref<TarvoEngine::Transform> t = eye->get_transform();
        return Vector3::Angle(t->get_forward(), eye->get_Target() - t->get_position());
    }
    // Frames until arrival, or -1 after `limit`.
    static int FramesToArrive(const qv::Ref<Eye>& eye, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            eye->Update();
            if (eye->get_Arrived())
                return frame;
        }
        return -1;
    }
    // A warning is a log line that begins with "2 ". Searching backwards from position 0 can match
    // at the very start alone, so the same characters later in a line do not count.
    int Warnings() const
    {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(EyeTest, EachFrameClosesASixthOfTheAngleAndTheEyeArrivesWithin600Frames)
{
    struct Case
    {
        const char* what;
        Vector3 point; // told to LookAt; the look offset (0, 0.75, 0) is added
        bool up;       // LookUp instead
        float startAngle;
    };
    // The point lies 10 ahead of the eye (z 15 against 5), so a sideways shift of 10 * tan(5
    // degrees), about 0.875, gives a start angle of 5 degrees.
    const float off5 = 10.0f * std::tan(5.0f * 0.017453292f);
    const Case cases[] = {
        {"90 degrees to the side", Vector3{10, -0.75f, 5}, false, 90.0f},
        {"5 degrees off", Vector3{off5, -0.75f, 15}, false, 5.0f},
        {"straight up", Vector3{}, true, 90.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qv::Ref<Eye> eye = MakeEye();
        if (c.up)
            eye->LookUp();
        else
            eye->LookAt(c.point);
        // The start angle is asserted first because the shares below are worked out from it.
        ASSERT_NEAR(AngleToTarget(eye), c.startAngle, 1e-3f);
        eye->Update();
        EXPECT_NEAR(AngleToTarget(eye), c.startAngle * 5.0f / 6.0f, 2e-3f);
        eye->Update();
        // The share is taken of what is left, not of the start angle: 90 goes to 75 and then to
        // 62.5, where a constant speed would give 60.
        EXPECT_NEAR(AngleToTarget(eye), c.startAngle * 25.0f / 36.0f, 2e-3f);
        const int frames = FramesToArrive(eye, 600);
        EXPECT_GT(frames, 0) << "never arrived; still " << AngleToTarget(eye) << " degrees off";
        EXPECT_LT(AngleToTarget(eye), 0.1f);
        // At rest nothing turns any more.
        const Quaternion rest = eye->get_transform()->get_rotation();
        eye->Update();
        // A quaternion's dot product with itself is its squared length. The unchanged pose must
        // give exactly that value again, so even a tiny further turn of the resting eye shows.
        EXPECT_EQ(Quaternion::Dot(rest, eye->get_transform()->get_rotation()), Quaternion::Dot(rest, rest));
        TarvoEngine::Object::DestroyImmediate(eye->get_gameObject());
    }
}

TEST_F(EyeTest, ItArrivesFromItsRestingPoseAtTargetsAllAround)
{
    // Nine elevations and eight azimuths make 72 targets. Elevation 0 with azimuth 180 lies
    // straight behind the eye, a half turn for which the two directions alone fix no turning axis.
    for (int elevation = -80; elevation <= 80; elevation += 20)
        for (int azimuth = 0; azimuth < 360; azimuth += 45)
        {
            SCOPED_TRACE(std::to_string(elevation) + " / " + std::to_string(azimuth));
            const float e = float(elevation) * 0.017453292f, a = float(azimuth) * 0.017453292f;
            qv::Ref<Eye> eye = MakeEye();
            // Points on a sphere of radius 3 around the eye, with the look offset taken off y:
            // elevation 0 and azimuth 90 give (3, -0.75, 5), a target at (3, 0, 5).
            eye->LookAt(
                Vector3{3 * std::cos(e) * std::sin(a), 3 * std::sin(e) - 0.75f, 5 + 3 * std::cos(e) * std::cos(a)});
            EXPECT_GT(FramesToArrive(eye, 600), 0) << AngleToTarget(eye) << " degrees off";
            TarvoEngine::Object::DestroyImmediate(eye->get_gameObject());
        }
}

TEST_F(EyeTest, ATargetAtItsOwnPositionCountsAsReachedWithoutTurning)
{
    qv::Ref<Eye> eye = MakeEye();
    int calls = 0;
    eye->arrivalCallback = qv::MakeDelegateFromLambda<Eye::ArrivedCallback>([&] { ++calls; });
    eye->LookUpAndNotify();
    // With the offset added the target is (0, 0, 5), the eye's own position, so the direction to
    // it has no length and cannot be normalised.
    eye->LookAt(Vector3{0, -0.75f, 5});
    eye->Update();
    EXPECT_TRUE(eye->get_Arrived());
    EXPECT_EQ(calls, 1) << "the notify request of the look before is answered";
    EXPECT_TRUE(TarvoEngine::IsFinite(eye->get_transform()->get_forward()));
    // The exact comparison also shows that the earlier look up left no turn behind: the frame
    // works with the newest target.
    EXPECT_EQ(eye->get_transform()->get_forward(), (Vector3{0, 0, 1}));
}

TEST_F(EyeTest, ANotifyRequestIsAnsweredOnceAtTheNextArrival)
{
    qv::Ref<Eye> eye = MakeEye();
    int calls = 0;
    eye->arrivalCallback = qv::MakeDelegateFromLambda<Eye::ArrivedCallback>([&] { ++calls; });
    // Already up: the next frame's test answers.
    eye->get_transform()->set_rotation(Quaternion::LookRotation(Vector3{0, 1, 0}));
    eye->LookUpAndNotify();
    // The request waits for an Update even though the eye already points the right way, so the
    // callback never runs inside the look call itself.
    EXPECT_EQ(calls, 0);
    ASSERT_GT(FramesToArrive(eye, 600), 0);
    EXPECT_EQ(calls, 1);
    eye->LookUp();
    ASSERT_GT(FramesToArrive(eye, 600), 0);
    EXPECT_EQ(calls, 1) << "a plain look does not notify";

    // A look between the request and the arrival carries the request to the new target.
    eye->LookUpAndNotify();
    // The count goes from 1 to 2 although two looks were made, because the second look keeps the
    // pending request instead of dropping it or adding another.
    eye->LookAt(Vector3{10, -0.75f, 5});
    ASSERT_GT(FramesToArrive(eye, 600), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_LT(AngleToTarget(eye), 0.1f);
    EXPECT_FALSE(eye->get_Notify());
    // Without a callback the request is only cleared.
    eye->arrivalCallback = nullptr;
    eye->LookUpAndNotify();
    ASSERT_GT(FramesToArrive(eye, 600), 0);
    EXPECT_FALSE(eye->get_Notify());
}

TEST_F(EyeTest, TheRecordComesBackThroughTheSaveFilesAndALoadedRestingEyeStaysStill)
{
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Attic"));
    RestoreStartupSwitches();
    AddSavePath(managers);
    qv::Ref<Eye> first = MakeEye();
    // The eye has to exist before the saveables are collected. The same call is made again below,
    // since the eye collected here is destroyed by then.
    saver->CollectSaveables();
    first->LookAt(Vector3{10, -0.75f, 5});
    // The save is requested after the arrival, so the record holds a resting eye with its final
    // pose.
    ASSERT_GT(FramesToArrive(first, 600), 0);
    const Quaternion pose = first->get_transform()->get_localRotation();
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    TarvoEngine::Object::DestroyImmediate(first->get_gameObject());

    qv::Ref<Eye> fresh = MakeEye();
    saver->CollectSaveables();
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_TRUE(fresh->get_Arrived());
    // The stored target already contains the look offset. Adding it again on loading would give y
    // 0.75 instead of 0.
    EXPECT_EQ(fresh->get_Target(), (Vector3{10, 0, 5}));
    const Quaternion loaded = fresh->get_transform()->get_localRotation();
    // The four numbers are compared one by one and exactly. A comparison by angle would let a
    // small loss in the file pass.
    EXPECT_EQ((std::vector<float>{loaded.x, loaded.y, loaded.z, loaded.w}),
              (std::vector<float>{pose.x, pose.y, pose.z, pose.w}));
    // Turned away by hand, a resting eye stays as it is until told to look again.
    fresh->get_transform()->set_rotation(Quaternion::get_identity());
    for (int i = 0; i < 10; ++i)
        fresh->Update();
    // The target is still 90 degrees to the side, so this fails if a loaded eye that has arrived
    // goes on turning.
    EXPECT_EQ(fresh->get_transform()->get_forward(), (Vector3{0, 0, 1}));
    fresh->LookAt(Vector3{10, -0.75f, 5});
    fresh->Update();
    // A new look wakes the eye: one frame takes the 90 degrees to 75.
    EXPECT_NEAR(AngleToTarget(fresh), 75.0f, 2e-3f);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(EyeTest, ANonFiniteStoredValueIsReportedAndTheCurrentOneKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float w, targetX;
        bool rotationKept, targetKept;
    };
    // One bad number refuses the whole value it belongs to and leaves the other alone: NaN in w
    // keeps the rotation while the target moves to x 3. The last row spoils both and expects two
    // warnings.
    for (const Case& c : {Case{"a NaN rotation", nan, 3.0f, true, false},
                          Case{"an infinite target", 1.0f, inf, false, true}, Case{"both", -inf, nan, true, true}})
    {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so the warning count below belongs to this record alone.
        LogLines().clear();
        qv::Ref<Eye> eye = MakeEye();
        // A pose of 30 degrees about y can be told from both the start pose and a loaded one, so a
        // kept rotation is recognisable.
        eye->get_transform()->set_localRotation(Quaternion::Euler(0, 30, 0));
        qv::Ref<Game::EyeState> record = qv::New<Game::EyeState>();
        record->w = c.w;
        record->targetX = c.targetX;
        record->targetY = 1.0f;
        record->arrived = true;
        eye->LoadState(record, 0);
        const Quaternion r = eye->get_transform()->get_localRotation();
        EXPECT_EQ(r == Quaternion::Euler(0, 30, 0), c.rotationKept);
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w));
        EXPECT_EQ(eye->get_Target() == (Vector3{0, 1, 5}), c.targetKept) << "Start's target";
        EXPECT_TRUE(TarvoEngine::IsFinite(eye->get_Target()));
        // The arrived flag is taken from the record even when both other values are refused.
        EXPECT_TRUE(eye->get_Arrived());
        EXPECT_EQ(Warnings(), int(c.rotationKept) + int(c.targetKept));
        for (const std::string& line : LogLines())
            EXPECT_NE(line.find("Eye Ball"), std::string::npos) << line;
        TarvoEngine::Object::DestroyImmediate(eye->get_gameObject());
    }
}
} // namespace GameTest::EyeSuite
