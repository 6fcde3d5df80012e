// Touch tracking on the base interface (tests call TouchBegan/Moved/Ended as the platform would),
// the touch-screen and mouse pollers, capture, pause, filter, veto and the mended faults: a
// destroyed receiver's touches dropped silently, a touch with no receiver anywhere not recorded;
// the camera rays through a pixel.
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/TouchTestSupport.h"

namespace
{
using Game::TouchInfo;
using Game::TouchInterface;
using Game::TouchReceiver;
using GameTest::Calls;
using GameTest::LogLines;
using TarvoEngine::TouchPhase;
using TarvoEngine::Vector2;

std::vector<Vector2> g_Captured;
void Captured(Vector2 p)
{
    g_Captured.push_back(p);
}
Vector2 Halve(Vector2 p)
{
    return p * 0.5f;
}
bool VetoLeftHalf(Vector2 pixel)
{
    return pixel.x < 500;
}

class TouchInterfaceTest : public GameTest::TouchFixture
{
  protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        g_Captured.clear();
        controller = Make("Controller");
        own = Add<TouchReceiver>(controller);
        Add<GameTest::TouchProbe>(controller);
        ti = Add<TouchInterface>(controller);
    }
    int Count(const std::string& call) const
    {
        return static_cast<int>(std::count(Calls().begin(), Calls().end(), call));
    }
    qv::Ref<TarvoEngine::GameObject> controller;
    qv::Ref<TouchReceiver> own;
    qv::Ref<TouchInterface> ti;
};

TEST_F(TouchInterfaceTest, MultiIsSetOnEveryHeldTouchOnceASecondBegins)
{
    ti->TouchBegan(1, 100, 100);
    ASSERT_EQ(ti->TouchCount(), 1);
    EXPECT_FALSE(ti->GetTouchInfo(0)->multi);
    ti->TouchBegan(2, 200, 100);
    EXPECT_TRUE(ti->GetTouchInfo(0)->multi);
    EXPECT_TRUE(ti->GetTouchInfo(1)->multi);
    ti->TouchBegan(3, 300, 100);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(ti->GetTouchInfo(i)->multi) << i;
    // Never cleared: the survivor of an end stays multi.
    ti->TouchEnded(1, 0, 0);
    ti->TouchEnded(2, 0, 0);
    EXPECT_TRUE(ti->GetTouchInfo(0)->multi);
    EXPECT_EQ(Count("Controller OnTouchAdded 3"), 1);
    EXPECT_EQ(Count("Controller OnTouchRemoved 1"), 1);
}

TEST_F(TouchInterfaceTest, BeganRecordsNormalisedFilteredAndPixelPositions)
{
    ti->SetPositionFilter(qv::MakeDelegate<TouchInterface::PositionFilter, &Halve>());
    ti->TouchBegan(4, 500, 250);
    qv::Ref<TouchInfo> t = ti->GetTouchInfo(0);
    EXPECT_EQ(t->finger, 4);
    EXPECT_EQ(t->position, (Vector2{0.25f, 0.25f}));
    EXPECT_EQ(t->startPosition, t->position);
    EXPECT_EQ(t->pixelPosition, (Vector2{500, 250}));
    EXPECT_EQ(t->startPixelPosition, t->pixelPosition);
    EXPECT_EQ(t->receiver.get(), own.get());
    EXPECT_EQ(t->lastMoveFrame, Device().frame);
    EXPECT_EQ(own->get_TouchCount(), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Controller OnTouchAdded 4"});

    // Frames age it, move the previous position along, and send the update.
    Frame(ti, 0.25f);
    EXPECT_FLOAT_EQ(t->age, 0.25f);
    ti->TouchMoved(4, 1000, 500);
    EXPECT_EQ(t->position, (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(t->previousPosition, (Vector2{0.25f, 0.25f}));
    Frame(ti);
    EXPECT_EQ(t->previousPosition, (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(t->previousPixelPosition, (Vector2{1000, 500}));
    EXPECT_EQ(Count("Controller OnTouchUpdate 4"), 2);
}

TEST_F(TouchInterfaceTest, VelocityFadesWhenStillAndSkipsLongGaps)
{
    ti->TouchBegan(1, 0, 0);
    qv::Ref<TouchInfo> t = ti->GetTouchInfo(0);
    Frame(ti);                 // 0.05 s a frame
    ti->TouchMoved(1, 100, 0); // 0.1 in one frame of 0.05 s
    EXPECT_NEAR(t->velocity.x, 2.0f, 1e-4f);
    // Still: 0.05 and 0.1 s keep it, 0.15 s clears it.
    Frame(ti);
    Frame(ti);
    EXPECT_NEAR(t->velocity.x, 2.0f, 1e-4f);
    Frame(ti);
    EXPECT_EQ(t->velocity, (Vector2{0, 0}));

    // A move over a gap just below a second measures; at a second or more the old one stays.
    const struct
    {
        int32_t frames;
        bool measured;
    } gaps[] = {{19, true}, {20, false}, {40, false}};
    for (const auto& g : gaps)
    {
        t->velocity = Vector2{7, 7};
        Device().frame = t->lastMoveFrame + g.frames;
        ti->TouchMoved(1, t->pixelPosition.x + 100, 0);
        if (g.measured)
            EXPECT_NEAR(t->velocity.x, 0.1f / (0.05f * g.frames), 1e-4f) << g.frames;
        else
            EXPECT_EQ(t->velocity, (Vector2{7, 7})) << g.frames;
        EXPECT_EQ(t->lastMoveFrame, Device().frame);
    }
}

TEST_F(TouchInterfaceTest, PauseEndsEveryTouchAndHandsTheHandlerBack)
{
    qv::Ref<GameTest::TouchProbe> handler = Add<GameTest::TouchProbe>(Make("Handler"));
    ti->set_TouchHandler(handler);
    ti->TouchBegan(1, 10, 10);
    ti->TouchBegan(2, 20, 10);
    ti->SetPaused(true);
    EXPECT_FALSE(ti->get_HasTouches());
    EXPECT_EQ(own->get_TouchCount(), 0);
    EXPECT_EQ(Count("Controller OnTouchRemoved 1"), 1);
    EXPECT_EQ(Count("Controller OnTouchRemoved 2"), 1);
    EXPECT_FALSE(handler->get_enabled());
    // Paused: no frames run.
    Calls().clear();
    Frame(ti);
    EXPECT_TRUE(Calls().empty());
    ti->SetPaused(true); // unchanged: nothing
    ti->SetPaused(false);
    EXPECT_TRUE(handler->get_enabled());

    // Resuming under a capture leaves the handler off.
    ti->SetPaused(true);
    ti->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &Captured>());
    ti->SetPaused(false);
    EXPECT_FALSE(handler->get_enabled());
    ti->ReleaseInput();
    EXPECT_TRUE(handler->get_enabled());
}

TEST_F(TouchInterfaceTest, ACaptureTakesTheTapAlone)
{
    ti->TouchBegan(1, 10, 10); // held before the capture: goes on
    Calls().clear();
    ti->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &Captured>());
    EXPECT_TRUE(ti->get_IsInputCaptured());
    ti->TouchBegan(2, 250, 125);
    ti->TouchEnded(2, 250, 125);
    EXPECT_EQ(g_Captured, std::vector<Vector2>{(Vector2{0.25f, 0.25f})});
    EXPECT_EQ(ti->TouchCount(), 1);
    Frame(ti);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Controller OnTouchUpdate 1"});
    // A second capture asserts (an error under the default handler) and replaces the first.
    EXPECT_TRUE(LogLines().empty());
    ti->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &Captured>());
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("0 ", 0), 0u);
    ti->ReleaseInput();
    EXPECT_FALSE(ti->get_IsInputCaptured());
    ti->TouchBegan(3, 10, 10);
    EXPECT_EQ(ti->TouchCount(), 2);
}

TEST_F(TouchInterfaceTest, ARepeatedFingerWarnsAndReplaces)
{
    ti->TouchBegan(1, 10, 10);
    qv::Ref<TouchInfo> first = ti->GetTouchInfo(0);
    ti->TouchBegan(1, 40, 40);
    ASSERT_EQ(ti->TouchCount(), 1);
    EXPECT_NE(ti->GetTouchInfo(0).get(), first.get());
    EXPECT_EQ(ti->GetTouchInfo(0)->pixelPosition, (Vector2{40, 40}));
    EXPECT_FALSE(ti->GetTouchInfo(0)->multi);
    EXPECT_EQ(own->get_TouchCount(), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Controller OnTouchAdded 1", "Controller OnTouchRemoved 1",
                                                 "Controller OnTouchAdded 1"}));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("2 ", 0), 0u);
    // Moves and ends of fingers not held are ignored.
    ti->TouchMoved(9, 0, 0);
    ti->TouchEnded(9, 0, 0);
    EXPECT_EQ(ti->TouchCount(), 1);
}

TEST_F(TouchInterfaceTest, VetoStopsANewTouch)
{
    ti->touchVeto = qv::MakeDelegate<TouchInterface::TouchVeto, &VetoLeftHalf>();
    ti->TouchBegan(1, 100, 10);
    EXPECT_FALSE(ti->get_HasTouches());
    ti->TouchBegan(2, 900, 10);
    EXPECT_EQ(ti->TouchCount(), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Controller OnTouchAdded 2"});
}

TEST_F(TouchInterfaceTest, ADestroyedReceiversTouchesAreDroppedSilently)
{
    qv::Ref<TarvoEngine::GameObject> item = Make("Item");
    qv::Ref<TouchReceiver> receiver = Add<TouchReceiver>(item);
    Add<GameTest::TouchProbe>(item);
    ti->TouchBegan(1, 10, 10);
    ti->TouchBegan(2, 20, 10);
    own->TransferTouch(ti->GetTouchInfo(0), receiver);
    TarvoEngine::Object::DestroyImmediate(item);
    Calls().clear();
    // No null reference, now or in later frames; the other touch goes on.
    Frame(ti);
    Frame(ti);
    EXPECT_EQ(ti->TouchCount(), 1);
    EXPECT_EQ(ti->GetTouchInfo(0)->finger, 2);
    ti->TouchEnded(1, 0, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Controller OnTouchUpdate 2", "Controller OnTouchUpdate 2"}));
    EXPECT_TRUE(LogLines().empty());

    // Destroyed between the begin and the lift: the end hears nothing either.
    ti->TouchBegan(3, 10, 10);
    qv::Ref<TarvoEngine::GameObject> other = Make("Other");
    qv::Ref<TouchReceiver> gone = Add<TouchReceiver>(other);
    own->TransferTouch(ti->GetTouchInfo(1), gone);
    TarvoEngine::Object::DestroyImmediate(other);
    ti->TouchEnded(3, 0, 0);
    EXPECT_EQ(ti->TouchCount(), 1);
    // All touches to a destroyed one's successor: nothing to remove from it.
    ti->TransferAllTouches(own);
    EXPECT_EQ(own->get_TouchCount(), 1);
}

TEST_F(TouchInterfaceTest, ATouchWithNoReceiverAnywhereIsNotRecorded)
{
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare");
    qv::Ref<TouchInterface> lone = Add<TouchInterface>(bare);
    lone->TouchBegan(1, 10, 10);
    EXPECT_FALSE(lone->get_HasTouches());
    // Silent as an assertion on the device, so it is also warned about, naming the object.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("2 ", 0), 0u);
    EXPECT_EQ(GameTest::LogContextIds(), std::vector<int32_t>{bare->GetInstanceID()});
}

TEST_F(TouchInterfaceTest, InterfaceTransferMovesHeldTouchesOnly)
{
    qv::Ref<TarvoEngine::GameObject> item = Make("Item");
    qv::Ref<TouchReceiver> target = Add<TouchReceiver>(item);
    Add<GameTest::TouchProbe>(item);
    ti->TouchBegan(1, 10, 10);
    ti->TouchBegan(2, 20, 10);
    own->ReleaseTouch(ti->GetTouchInfo(1));
    Calls().clear();
    qv::Ref<System::Exception> e = qv::Catch([&] { ti->TransferAllTouches(nullptr); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(own->get_TouchCount(), 1);
    ti->TransferAllTouches(target);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Controller OnTouchRemoved 1", "Item OnTouchAdded 1"}));
    EXPECT_EQ(target->get_TouchCount(), 1);
    EXPECT_EQ(own->get_TouchCount(), 0);
    EXPECT_EQ(ti->GetTouchInfo(0)->receiver.get(), target.get());
    EXPECT_EQ(ti->GetTouchInfo(1)->receiver.get(), own.get()); // released: left alone
}

TEST_F(TouchInterfaceTest, OrientationKeepsTheLastLandscape)
{
    const struct
    {
        int32_t device, stored;
    } steps[] = {{1, 0}, {3, 3}, {1, 3}, {5, 3}, {6, 3}, {4, 4}, {2, 4}, {0, 4}};
    for (const auto& s : steps)
    {
        Device().orientation = s.device;
        Frame(ti);
        EXPECT_EQ(ti->get_DeviceOrientation(), s.stored) << s.device;
    }
}

TEST_F(TouchInterfaceTest, TouchScreenPollerFollowsPhasesAndAveragesTenSamples)
{
    qv::Ref<Game::ControlManagerIOS> ios = Add<Game::ControlManagerIOS>(Make("Device"));
    Add<TouchReceiver>(ios->get_gameObject());
    Add<GameTest::TouchProbe>(ios->get_gameObject());
    EXPECT_EQ(ios->GetAcceleration(), (TarvoEngine::Vector3{0, 0, 0}));
    Device().acceleration = TarvoEngine::Vector3{1, 2, 3};
    Device().touches = {DeviceTouch(5, 100, 100, TouchPhase::Began), DeviceTouch(6, 200, 100, TouchPhase::Began)};
    Frame(ios);
    // One frame: a tenth of the first sample (the nine others are still zero).
    const TarvoEngine::Vector3 a = ios->GetAcceleration();
    EXPECT_NEAR(a.x, 0.1f, 1e-6f);
    EXPECT_NEAR(a.y, 0.2f, 1e-6f);
    EXPECT_NEAR(a.z, 0.3f, 1e-6f);
    EXPECT_EQ(ios->TouchCount(), 2);
    Device().touches = {DeviceTouch(5, 300, 100, TouchPhase::Moved), DeviceTouch(6, 0, 0, TouchPhase::Stationary)};
    Frame(ios);
    EXPECT_EQ(ios->GetTouchInfo(0)->pixelPosition, (Vector2{300, 100}));
    EXPECT_EQ(ios->GetTouchInfo(1)->pixelPosition, (Vector2{200, 100}));
    Device().touches = {DeviceTouch(5, 0, 0, TouchPhase::Ended), DeviceTouch(6, 0, 0, TouchPhase::Canceled)};
    Frame(ios);
    EXPECT_FALSE(ios->get_HasTouches());
    EXPECT_EQ(Count("Device OnTouchRemoved 5"), 1);
    EXPECT_EQ(Count("Device OnTouchRemoved 6"), 1);
    // Ten frames of the same sample: the mean is the sample.
    for (int i = 0; i < 10; ++i)
        Frame(ios);
    EXPECT_NEAR(ios->GetAcceleration().y, 2.0f, 1e-5f);
}
} // namespace

namespace
{
// Scene data and GetComponent(string) name the classes plainly: the assembly registers them.
// The rays every touch-driven item casts (the puzzle suites' world: its main camera at (0, 0, -10)
// on a 1000 x 500 screen): through the given pixel of the given camera (x across, y up), from the
// touch's current pixel for the main camera, and none without a main camera or a touch.
class CameraRayTest : public GameTest::PuzzleFixture
{
};

TEST_F(CameraRayTest, TheCameraRaysPassThroughThePixelsTheyAreGiven)
{
    using TarvoEngine::Vector3;
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    ASSERT_TRUE(qv::IsLive(main.get()));
    qv::Ref<TarvoEngine::GameObject> sideObject = Make("Side Camera");
    sideObject->get_transform()->set_position(Vector3{6, -1, -8});
    qv::Ref<TarvoEngine::Camera> side = sideObject->AddComponent<TarvoEngine::Camera>();
    // Where a ray meets the z = 0 plane.
    auto onPlane = [](const TarvoEngine::Ray& ray)
    { return ray.GetPoint(-ray.get_origin().z / ray.get_direction().z); };
    auto near = [](Vector3 a, Vector3 b) { return (a - b).get_magnitude() < 1e-3f; };
    const Vector3 points[] = {{0, 0, 0}, {3, 1, 0}, {-4, -2, 0}, {1.5f, -2.5f, 0}};
    for (const Vector3& p : points)
    {
        const Vector3 mainPixel = main->WorldToScreenPoint(p);
        const Vector3 sidePixel = side->WorldToScreenPoint(p);
        EXPECT_TRUE(near(onPlane(Game::ScreenPixelRay(side, Vector2{sidePixel.x, sidePixel.y})), p)) << p.x;
        TarvoEngine::Ray ray{};
        ASSERT_TRUE(Game::MainCameraRay(Vector2{mainPixel.x, mainPixel.y}, ray));
        EXPECT_TRUE(near(onPlane(ray), p)) << p.x;
        qv::Ref<TouchInfo> touch = qv::New<TouchInfo>();
        touch->pixelPosition = Vector2{mainPixel.x, mainPixel.y};
        touch->previousPixelPosition = touch->startPixelPosition = Vector2{10, 10};
        touch->position = Vector2{0.5f, 0.5f};
        ray = TarvoEngine::Ray{};
        ASSERT_TRUE(Game::MainCameraRay(touch, ray));
        EXPECT_TRUE(near(onPlane(ray), p)) << "from the current pixel only: " << p.x;
    }
    TarvoEngine::Ray ray{};
    EXPECT_FALSE(Game::MainCameraRay(qv::Ref<TouchInfo>(), ray)) << "no touch";
    TarvoEngine::Object::DestroyImmediate(main->get_gameObject());
    EXPECT_FALSE(Game::MainCameraRay(Vector2{500, 250}, ray)) << "no main camera";
    EXPECT_FALSE(Game::MainCameraRay(qv::New<TouchInfo>(), ray)) << "no main camera";
}

TEST_F(TouchInterfaceTest, TheTouchClassesAreFoundByName)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Named");
    Add<Game::ControlManagerPC>(go);
    for (const char* name : {"TouchReceiver", "TouchInterface", "ControlManagerPC"})
        EXPECT_TRUE(static_cast<bool>(controller->GetComponent(Text(name))) ||
                    static_cast<bool>(go->GetComponent(Text(name))))
            << name;
    EXPECT_FALSE(static_cast<bool>(go->GetComponent(Text("ControlManagerIOS"))));
}
} // namespace
