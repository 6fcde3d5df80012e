// The swaying plank: a tap through its receiver (the camera's ray against its own box) tilts it at
// once by tiltPerDistance a unit out, a tap at its origin keeps the rest pose but still raises
// Touched and creaks, Kick replaces axis and speed, and the sway never drops below its minimum
// speed nor turns the transform into NaN for any damping.
#include "Game/Scripts/PuzzleItems/PuzzleItemPlank.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>

namespace GameTest::PlankSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

class PlankTest : public RotateFixture
{
  protected:
    // A plank 6 wide, 3 high and thin in depth at the origin, turned 20 degrees about z at rest, started and active.
    void Build()
    {
        // Posed before its collider comes, as a scene loads it.
        qv::Ref<TarvoEngine::GameObject> go = Make("Plank");
        go->get_transform()->set_localScale(Vector3{6, 3, 0.01f});
        go->get_transform()->set_localRotation(Quaternion::Euler(0, 0, 20));
        go->AddComponent<TarvoEngine::BoxCollider>();
        Add<Game::TouchReceiver>(go);
        plank = Add<Game::PuzzleItemPlank>(go);
        plank->creakSounds = qv::Array<qv::Ref<TarvoEngine::AudioClip>>::New(1);
        (*plank->creakSounds)[0] = Clip("creak.wav", 0.5f);
        plank->add_Touched(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++touched; }));
        Begin(plank);
    }
    void Tap(Vector3 at)
    {
        qv::Ref<Game::TouchReceiver> own = plank->get_gameObject()->GetComponent<Game::TouchReceiver>();
        qv::Ref<Game::TouchInfo> touch = TouchAt(at);
        own->AddTouch(touch);
        own->RemoveTouch(touch);
    }
    float Tilt() { return Quaternion::Angle(plank->get_RestRotation(), plank->get_transform()->get_localRotation()); }

    qv::Ref<Game::PuzzleItemPlank> plank;
    int touched = 0;
};

TEST_F(PlankTest, ATapTiltsItAwayAtOnceByTheDistanceAndOneAtTheOriginKeepsTheRestPose)
{
    const struct
    {
        Vector3 at;
        bool viaTouch; // through the receiver, or the hit point given
        float tilt;
    } taps[] = {
        {Vector3{2, 0, 0}, true, 2.0f},      {Vector3{-1, 0.4f, 0}, true, 1.0f}, // the vertical part does not count
        {Vector3{0, 0, 0}, false, 0.0f},                                         // right at the origin
        {Vector3{5e-6f, 0, 0}, false, 0.0f},                                     // within 1e-5 of it
        {Vector3{0, 0.3f, 0}, false, 0.0f},                                      // straight above it
    };
    for (const auto& t : taps)
    {
        SCOPED_TRACE(t.at.x);
        Build();
        const int32_t creaks = PooledWith((*plank->creakSounds)[0]);
        const int before = touched;
        if (t.viaTouch)
            Tap(t.at);
        else
            plank->TapAt(t.at);
        EXPECT_NEAR(Tilt(), t.tilt, 0.01f);
        EXPECT_EQ(plank->get_SwayVelocity(), 0.0f) << "a tap moves no speed";
        EXPECT_EQ(touched, before + 1);
        EXPECT_EQ(PooledWith((*plank->creakSounds)[0]), creaks + 1);
        const Quaternion q = plank->get_transform()->get_localRotation();
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    }
    // About the horizontal axis at right angles to the tap (up x the tap's direction), kept in the
    // plank's frame; the hit lies on the box's face, 0.005 in front of the origin.
    Build();
    Tap(Vector3{2, 0, 0});
    const Vector3 axis = plank->get_RestRotation() * plank->get_SwayAxis();
    EXPECT_NEAR(axis.x, 0.0f, 0.01f);
    EXPECT_NEAR(axis.y, 0.0f, 1e-4f);
    EXPECT_NEAR(axis.z, -1.0f, 1e-4f);

    // An empty creak entry plays nothing.
    Build();
    (*plank->creakSounds)[0] = nullptr;
    EXPECT_NO_THROW(plank->TapAt(Vector3{1, 0, 0}));
}

TEST_F(PlankTest, KickReplacesAxisAndSpeedAtOnce)
{
    Build();
    plank->kickAxis = Vector3{0, 0, 2};
    plank->Start();
    plank->TapAt(Vector3{2, 0, 0});
    s_DeltaTime = 0.02f;
    for (int i = 0; i < 10; ++i)
        plank->Update();
    plank->Kick();
    EXPECT_EQ(plank->get_SwayAxis(), (Vector3{0, 0, 1}));
    EXPECT_EQ(plank->get_SwayVelocity(), plank->kickSpeed);
}

TEST_F(PlankTest, TheSwayNeverDropsBelowItsMinimumSpeedForAnyDamping)
{
    for (float damping : {0.5f, 0.0f, 1.0f, 1.5f, -1.0f})
    {
        SCOPED_TRACE(damping);
        Build();
        plank->damping = damping;
        plank->TapAt(Vector3{3, 0, 0});
        s_DeltaTime = 1.0f / 30.0f;
        for (int i = 0; i < 300; ++i)
        {
            plank->Update();
            ASSERT_GE(std::fabs(plank->get_SwayVelocity()), plank->minimumSpeed) << "frame " << i;
            ASSERT_TRUE(std::isfinite(plank->get_SwayAngle())) << "frame " << i;
        }
        const Quaternion q = plank->get_transform()->get_localRotation();
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    }
    // Untapped, it starts swinging at the minimum speed (the sign of 0 counts as +).
    Build();
    s_DeltaTime = 0.1f;
    plank->Update();
    EXPECT_EQ(plank->get_SwayVelocity(), plank->minimumSpeed);
}
} // namespace GameTest::PlankSuite
