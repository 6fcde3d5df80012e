// The gyro tilt item under the touch screen's averaged accelerometer: a flat reading brings it back
// to its start-up rotation, landscape right mirrors the horizontal reading, the solved item settles
// upright by the frame's share of its angle and stops within 3 degrees, the tilt switch respects
// the state, and a click solves only off the phone player's platform.
#include "Game/Scripts/PuzzleItems/PuzzleItemGyro.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/TouchTestSupport.h"

#include <functional>

namespace GameTest
{
namespace GyroTests
{
using Game::PuzzleItemGyro;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Seconds per frame, for the device and the expected settling alike: the solved item's angle
// shrinks by this fraction each frame, so a new value also changes how many frames settling takes.
constexpr float kFrame = 0.05f;

// Tests set a device reading with Hold, then run the item with Frames. The two are stepped
// separately, so the reading is already averaged when the item first sees it.
class GyroTest : public TouchFixture
{
  protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> camera = Make("Main Camera");
        camera->set_tag(QV_STR(u"MainCamera"));
        camera->AddComponent<TarvoEngine::Camera>();
        ios = Add<Game::ControlManagerIOS>(Make("Device"));
        Game::TouchInterface::S().s_Instance = ios;
        Device().deltaTime = kFrame;
    }
    // The device values and the touch interface instance outlive a test, so they are put back
    // here, before the base fixture is torn down. Otherwise the next test would start with this
    // one's tilt.
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        Device().acceleration = Vector3{0, 0, 0};
        Device().orientation = 0;
        TouchFixture::TearDown();
    }
    // Ten device frames of one reading: the average is the reading.
    void Hold(Vector3 reading, int32_t orientation = 3)
    {
        Device().acceleration = reading;
        Device().orientation = orientation;
        for (int i = 0; i < 10; ++i)
            Frame(ios, kFrame);
    }
    // The rotation and the configure changes come before Start, which takes the rotation it finds
    // as the one a flat reading returns to. State 2 makes the item active, but it stays disabled
    // until SetTiltEnabled(true).
    qv::Ref<PuzzleItemGyro> Gyro(Quaternion start, const std::function<void(PuzzleItemGyro&)>& configure = nullptr)
    {
        qv::Ref<PuzzleItemGyro> gyro = Add<PuzzleItemGyro>(Make("Gyro"));
        gyro->get_transform()->set_rotation(start);
        gyro->tiltScale = TarvoEngine::Mathf::Rad2Deg;
        if (configure)
            configure(*gyro);
        gyro->Start();
        gyro->SetState(2);
        return gyro;
    }
    // Update is called by hand, so the enabled check stands in for the engine's: an item that
    // switches itself off gets no more updates, even when n is not used up.
    static void Frames(const qv::Ref<PuzzleItemGyro>& gyro, int n)
    {
        for (int i = 0; i < n && gyro->get_enabled(); ++i)
            gyro->Update();
    }
    qv::Ref<Game::ControlManagerIOS> ios;
};

TEST_F(GyroTest, AFlatReadingReturnsToTheStartRotationAndLandscapeRightMirrorsTheTilt)
{
    const Quaternion start = Quaternion::Euler(20, 0, 0);
    // With solving off the item may swing through upright without being solved, which would end
    // the tilt under test.
    qv::Ref<PuzzleItemGyro> gyro = Gyro(start, [](PuzzleItemGyro& g) { g.solveEnabled = false; });
    EXPECT_FALSE(gyro->get_enabled()) << "off until tilting is switched on";
    gyro->SetTiltEnabled(true);
    ASSERT_TRUE(gyro->get_enabled());
    Hold(Vector3{0.5f, 0.3f, -0.8f});
    Frames(gyro, 60);
    const Quaternion tilted = gyro->get_transform()->get_rotation();
    EXPECT_GT(Quaternion::Angle(tilted, start), 10.0f);
    Hold(Vector3{0, 0, -1});
    Frames(gyro, 200);
    EXPECT_LT(Quaternion::Angle(gyro->get_transform()->get_rotation(), start), 0.1f);
    Hold(Vector3{0, 0, 0});
    Frames(gyro, 5);
    EXPECT_LT(Quaternion::Angle(gyro->get_transform()->get_rotation(), start), 0.1f) << "no reading counts as flat";

    // Orientation 4 is landscape right. x and y change sign against the first reading and z stays,
    // so the item should reach the rotation recorded in `tilted`.
    Hold(Vector3{-0.5f, -0.3f, -0.8f}, 4);
    Frames(gyro, 60);
    EXPECT_LT(Quaternion::Angle(gyro->get_transform()->get_rotation(), tilted), 0.1f)
        << "landscape right with the mirrored reading turns it alike";
}

TEST_F(GyroTest, ASolvedItemSettlesUprightByItsFramesShareAndStopsWithinThreeDegrees)
{
    qv::Ref<PuzzleItemGyro> gyro = Gyro(Quaternion::Euler(30, 0, 0));
    gyro->SetTiltEnabled(true);
    gyro->Solve();
    float angle = 30.0f;
    int frames = 0;
    // From 30 degrees, 44 shares of 0.95 leave about 3.14 and 45 leave about 2.98, so the loop
    // ends long before 200. The cap only keeps an item that never stops from hanging the test.
    while (gyro->get_enabled() && frames < 200)
    {
        gyro->Update();
        ++frames;
        if (gyro->get_enabled())
        {
            // Each frame takes 5 percent of what is left, not of the start: 30, 28.5, 27.075 and
            // so on.
            angle *= 1.0f - kFrame;
            EXPECT_NEAR(Vector3::Angle(Vector3::get_up(), gyro->get_transform()->get_up()), angle, 1e-2f)
                << "frame " << frames;
        }
    }
    EXPECT_FALSE(gyro->get_enabled());
    const float left = Vector3::Angle(Vector3::get_up(), gyro->get_transform()->get_up());
    EXPECT_LE(left, 3.0f);
    // Dividing by 0.95 undoes the last share: about 2.98 becomes 3.14, still outside the limit, so
    // the item did not run on after reaching it.
    EXPECT_GT(left / (1.0f - kFrame), 3.0f) << "stopped at the first frame within 3 degrees";
}

TEST_F(GyroTest, NearUprightTiltSolvesAndTheSwitchRespectsSolvedAndInactiveItems)
{
    qv::Ref<PuzzleItemGyro> gyro = Gyro(Quaternion::Euler(10, 0, 0));
    gyro->SetTiltEnabled(true);
    // A flat reading keeps the item at its 10 degree start. The cosine of 10 degrees is about
    // 0.985, above 0.97, so one frame is enough to solve.
    Hold(Vector3{0, 0, -1});
    Frames(gyro, 1);
    EXPECT_TRUE(gyro->get_IsSolved()) << "10 degrees is inside the 0.97 cone";
    gyro->SetTiltEnabled(true);
    EXPECT_FALSE(gyro->get_enabled()) << "solved";

    // 40 degrees has a cosine of about 0.77, well outside the cone, so this item cannot solve
    // itself and enabled depends on its state alone.
    qv::Ref<PuzzleItemGyro> inactive = Gyro(Quaternion::Euler(40, 0, 0));
    inactive->SetState(1);
    inactive->SetTiltEnabled(true);
    EXPECT_FALSE(inactive->get_enabled()) << "inactive";
    // The switch thrown while inactive is remembered: activation enables the item without a second
    // SetTiltEnabled call.
    inactive->SetState(2);
    EXPECT_TRUE(inactive->get_enabled()) << "activated with tilting on";
}

TEST_F(GyroTest, AClickSolvesOnlyOffThePhonePlayersPlatform)
{
    qv::Ref<PuzzleItemGyro> gyro = Gyro(Quaternion::Euler(40, 0, 0));
    gyro->OnMouseDown();
    EXPECT_FALSE(gyro->get_IsSolved()) << "the player's own platform";
    // Replaces the platform until the end of the test. The same item is clicked again, so the
    // platform is the only thing that differs between the two clicks.
    ScopedPlatform platform(3);
    gyro->OnMouseDown();
    EXPECT_TRUE(gyro->get_IsSolved()) << "a desktop, tilting off";
}
} // namespace GyroTests
} // namespace GameTest
