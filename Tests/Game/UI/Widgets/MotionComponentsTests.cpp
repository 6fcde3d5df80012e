// The spin and spring motion components on stand-in clocks: a spin's quarter turn, the drag turn,
// the spring's millisecond steps (the factor of a 16 ms frame, a 2 s frame moving as 1 s), arrival
// at once at the target or with no strength, the arrival callbacks in the order added and the
// message, world space, and the panel spring keeping its contents in place through the clip region.
#include "Game/Scripts/SpringPosition.h"
#include "Game/UI/Widgets/Spin.h"
#include "Game/UI/Widgets/SpringPanel.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedRealTime.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace GameTest::MotionSuite
{
// Runs spins and springs by calling their Start and Update by hand, with time that moves only when
// a test says so. Game time is the fixture's s_DeltaTime, while the panel spring reads a real-time
// clock that the tests push forward. Arrival callbacks and the probe's message handler all write
// to this one list, so its order is the order of the calls. The list lives as long as the process,
// so SetUp empties it, and a test that checks several cases empties it before each.
std::vector<std::string>& MotionNotes()
{
    static std::vector<std::string> notes;
    return notes;
}

// The spring's arrival message.
class SpringArrivalProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SpringArrivalProbe, TarvoEngine::GameBehaviour)
  public:
    // The spring passes itself as the argument, so the note names the object that moved and not
    // the receiver the probe sits on.
    void OnArrived(qv::Ref<Game::SpringPosition> spring)
    {
        MotionNotes().push_back("message " + spring->get_gameObject()->get_name()->ToUtf8());
    }
};
} // namespace GameTest::MotionSuite

QV_DEFINE_TYPE(GameTest::MotionSuite::SpringArrivalProbe, "GameTest", "SpringArrivalProbe")
{
    // Registers the handler under the name the spring sends. The string has to match
    // callWhenFinished in the arrival test, or the message would not find the method.
    t.Method<&SpringArrivalProbe::OnArrived>("OnArrived");
}

namespace GameTest::MotionSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Supplies both clocks and a spring that has run exactly one frame.
class MotionTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // SetUp runs for each test but the type may be registered just once per process, so the
        // registration sits in the initializer of a static.
        static const bool registered = []
        {
            qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), SpringArrivalProbe::s_Type);
            return true;
        }();
        (void)registered;
        m_RealTime = std::make_unique<ScopedRealTime>(20.0f);
        MotionNotes().clear();
    }
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        m_RealTime.reset();
    }
    static float AngleBetween(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }
    // A spring on a fresh object at the origin aimed at (100, 0, 0), run one frame of game time.
    qv::Ref<Game::SpringPosition> SpringAfter(float seconds, float strength = 10.0f)
    {
        qv::Ref<Game::SpringPosition> spring = Game::SpringPosition::Begin(Make("Mover"), Vector3{100, 0, 0}, strength);
        spring->Start();
        s_DeltaTime = seconds;
        spring->Update();
        return spring;
    }
    static float X(const qv::Ref<TarvoEngine::Component>& c) { return c->get_transform()->get_localPosition().x; }

  private:
    std::unique_ptr<ScopedRealTime> m_RealTime;
};

TEST_F(MotionTest, ASpinWithoutRigidBodyTurnsAQuarterAboutYInTwoAndAHalfSeconds)
{
    qv::Ref<Game::Spin> spin = Add<Game::Spin>(Make("Prop"));
    spin->Start();
    s_DeltaTime = 0.5f;
    // Five steps of 0.5 s make 2.5 s; a quarter turn in that time is 36 degrees per second.
    for (int i = 0; i < 5; ++i)
        spin->Update();
    EXPECT_NEAR(AngleBetween(spin->get_transform()->get_rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.05f);
    // Update has already turned the object. If the physics step turned it as well, an object
    // without a rigid body would spin too fast.
    spin->FixedUpdate();
    EXPECT_NEAR(AngleBetween(spin->get_transform()->get_rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.05f)
        << "the physics step turns only a rigid body";
}

TEST_F(MotionTest, ADragTurnsTheTargetAboutYAndItsTouchClicksNoMore)
{
    qv::Ref<TarvoEngine::GameObject> handle = Make("Handle");
    qv::Ref<Game::SpinWithMouse> spinner = Add<Game::SpinWithMouse>(handle);
    spinner->Start();
    qv::Ref<Game::Pointer> pointer = qv::New<Game::Pointer>();
    // The drag reads the active pointer to turn its clicks off, so it is set just for this call.
    // The second drag below runs with none and must still turn its target.
    Game::WidgetEventCamera::S().activePointer = pointer;
    spinner->OnDrag(TarvoEngine::Vector2{20, 5});
    Game::WidgetEventCamera::S().activePointer = nullptr;
    EXPECT_EQ(pointer->clickMode, Game::ClickMode::Off);
    // Only the horizontal part counts, at half a degree per unit and with the sign reversed: 20 x
    // -0.5 = -10. The vertical 5 has no effect.
    EXPECT_NEAR(AngleBetween(handle->get_transform()->get_localRotation(), Quaternion::Euler(0, -10, 0)), 0.0f, 0.05f);

    qv::Ref<TarvoEngine::GameObject> model = Make("Model");
    spinner->target = model->get_transform();
    spinner->speed = 2.0f;
    // At speed 2 the same rule gives -10 x -0.5 x 2 = 10 degrees, applied to the target in place
    // of the spinner's own transform.
    spinner->OnDrag(TarvoEngine::Vector2{-10, 0});
    EXPECT_NEAR(AngleBetween(model->get_transform()->get_localRotation(), Quaternion::Euler(0, 10, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(AngleBetween(handle->get_transform()->get_localRotation(), Quaternion::Euler(0, -10, 0)), 0.0f, 0.05f)
        << "the own transform stays";
}

TEST_F(MotionTest, TheSpringMovesInMillisecondStepsOfAtMostOneSecond)
{
    // Strength 10 covers 1% of the remaining way per millisecond. After 16 steps 0.99^16 = 0.8515
    // of the way is left, so x is about 14.85 of 100.
    EXPECT_NEAR(X(SpringAfter(0.016f)), 100.0f * (1.0f - std::pow(0.99f, 16.0f)), 1e-3f);
    EXPECT_NEAR(X(SpringAfter(0.016f)) / 100.0f, 0.1485f, 1e-4f);
    // Strength 1 keeps the spring under way: after 1000 steps of 0.1% it is near 63. At strength
    // 10 both runs would have reached 100, and being equal would say nothing about the one-second
    // limit.
    EXPECT_FLOAT_EQ(X(SpringAfter(2.0f, 1.0f)), X(SpringAfter(1.0f, 1.0f)));
    EXPECT_LT(X(SpringAfter(1.0f, 1.0f)), 100.0f) << "still on its way";
}

TEST_F(MotionTest, ASpringAtItsTargetOrWithoutStrengthArrivesAtOnceCallingBackInOrderAndSendingItsMessage)
{
    const struct
    {
        Vector3 start;
        float strength;
    } cases[] = {{Vector3{100, 0, 0}, 10.0f}, {Vector3{0, 0, 0}, 0.0f}, {Vector3{0, 0, 0}, -3.0f}};
    // The cases are a start on the target, no strength and a negative strength. The last two have
    // the full 100 to go and must jump there, not stand still or move away.
    for (const auto& c : cases)
    {
        MotionNotes().clear();
        qv::Ref<TarvoEngine::GameObject> go = Make("Mover");
        go->get_transform()->set_localPosition(c.start);
        qv::Ref<TarvoEngine::GameObject> receiver = Make("Receiver");
        Add<SpringArrivalProbe>(receiver);
        qv::Ref<Game::SpringPosition> spring = Game::SpringPosition::Begin(go, Vector3{100, 0, 0}, c.strength);
        spring->eventReceiver = receiver;
        spring->callWhenFinished = Text("OnArrived");
        // Combine appends to the callbacks already there, so "first" has to be called before
        // "second". The lambda copies the name pointer, since the loop variable is gone when the
        // spring calls back.
        for (const char* name : {"first", "second"})
            spring->onFinished = qv::Combine<Game::SpringPosition::FinishedCallback>(
                spring->onFinished, qv::MakeDelegateFromLambda<Game::SpringPosition::FinishedCallback>(
                                        [name](qv::Ref<Game::SpringPosition>) { MotionNotes().push_back(name); }));
        spring->Start();
        s_DeltaTime = 0.016f;
        spring->Update();
        // All callbacks come before the message, and each is called once.
        EXPECT_EQ(MotionNotes(), (std::vector<std::string>{"first", "second", "message Mover"}))
            << "strength " << c.strength;
        // Arrival puts the object exactly on the target and disables the spring. An ordinary 16 ms
        // frame at strength 10 would have covered less than 15.
        EXPECT_FLOAT_EQ(X(spring), 100.0f);
        EXPECT_FALSE(spring->get_enabled());
    }
}

TEST_F(MotionTest, AWorldSpaceSpringDrivesTheWorldPositionAndArrivesWithinItsThreshold)
{
    qv::Ref<TarvoEngine::GameObject> parent = Make("Parent");
    parent->get_transform()->set_position(Vector3{10, 0, 0});
    qv::Ref<TarvoEngine::GameObject> go = Make("Mover");
    go->get_transform()->SetParent(parent->get_transform());
    go->get_transform()->set_localPosition(Vector3{0, 0, 0});
    qv::Ref<Game::SpringPosition> spring = Game::SpringPosition::Begin(go, Vector3{0, 0, 0}, 10.0f);
    // Has to be set before the first Update, which measures the distance for the threshold. In
    // world space that distance is 10; in local space the object is already at the target and it
    // would be 0.
    spring->worldSpace = true;
    spring->Start();
    s_DeltaTime = 1.0f;
    int frames = 0;
    // The limit of 20 frames keeps a spring that does not arrive from looping forever; the check
    // after the loop then fails.
    for (; frames < 20 && spring->get_enabled(); ++frames)
        spring->Update();
    EXPECT_FALSE(spring->get_enabled());
    // A thousandth of the distance at the start, 10 x 0.001 = 0.01; closer than that counts as
    // arrived.
    EXPECT_FLOAT_EQ(spring->get_Threshold(), 10.0f * 0.001f);
    EXPECT_FLOAT_EQ(go->get_transform()->get_position().x, 0.0f);
    // World x = 0 under a parent at 10 is local x = -10.
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().x, -10.0f);

    // Begin on the arrived (disabled) spring starts a new run with a new threshold.
    Game::SpringPosition::Begin(go, Vector3{50, 0, 0}, 10.0f);
    EXPECT_TRUE(spring->get_enabled());
    // Begin reuses the component already on the object. Zero means not measured yet: the old
    // threshold belonged to another distance and must not carry over to the new run.
    EXPECT_FLOAT_EQ(spring->get_Threshold(), 0.0f);
}

TEST_F(MotionTest, APanelSpringShiftsTheClipRegionBackByItsStepAndReportsArrivalOnce)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Scroll");
    qv::Ref<Game::WidgetPanel> panel = Add<Game::WidgetPanel>(go);
    Add<Game::DraggablePanelWidget>(go);
    panel->SetClipRegion(TarvoEngine::Vector4{20, 30, 100, 80});
    go->get_transform()->set_localPosition(Vector3{1, 2, 0});
    // The way is 5 units along x. This strength is high enough to arrive within a single 16 ms
    // frame.
    qv::Ref<Game::SpringPanel> spring = Game::SpringPanel::Begin(go, Vector3{6, 2, 0}, 1000.0f);
    int arrived = 0;
    spring->onFinished = qv::MakeDelegateFromLambda<Game::SpringPanel::FinishedCallback>([&arrived] { ++arrived; });
    spring->Start();
    // Though no time has passed yet, this frame already sets the threshold, here 0.005 of the
    // distance and not 0.001 as for the position spring.
    spring->Update(); // the first real-time frame measures nothing
    EXPECT_EQ(arrived, 0);
    EXPECT_FLOAT_EQ(spring->get_Threshold(), 5.0f * 0.005f);
    // The panel spring follows real time, so changing s_DeltaTime would not move it.
    ScopedRealTime::Now() += 0.016f;
    spring->Update();
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(spring->get_enabled());
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().x, 6.0f);
    const TarvoEngine::Vector4 region = panel->GetClipRegion();
    // The region moves back by what the panel moved forward: the panel's x plus the region's x is
    // 21 before (1 + 20) and after (6 + 15). The y and the size stay, as the move is along x
    // alone.
    EXPECT_FLOAT_EQ(region.x, 15.0f);
    EXPECT_FLOAT_EQ(region.y, 30.0f);
    EXPECT_FLOAT_EQ(region.z, 100.0f);
    EXPECT_FLOAT_EQ(region.w, 80.0f);

    // Half-way steps keep the contents in place too: each frame's move comes back off the region.
    spring = Game::SpringPanel::Begin(go, Vector3{16, 2, 0}, 10.0f);
    // No empty first frame is needed this time: the spring has measured real time before, so this
    // Update already sees the 16 ms.
    ScopedRealTime::Now() += 0.016f;
    spring->Update();
    const float moved = go->get_transform()->get_localPosition().x - 6.0f;
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(moved, 10.0f);
    // The exact step does not matter here, only that the region gives back the same amount,
    // starting from the 15 that the first run left.
    EXPECT_FLOAT_EQ(panel->GetClipRegion().x, 15.0f - moved);
    EXPECT_EQ(arrived, 1) << "Begin cleared the callback";
}
} // namespace GameTest::MotionSuite
