// The game controller over real rays: the input gate, touch routing to items and the camera,
// blockers, pinches and double taps, face focus, the start-up order and first frame (with a loader
// of the scene's or one the controller makes), the saver step before the advance, cutscenes whose
// return face has no target, the HUD bands, the developer menu's state names and the control-button
// mode.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/DebugMenu.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwivel.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Scripting/GameScript.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/ScopedRealTime.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <optional>
#include <string>
#include <vector>

namespace GameControllerTests
{
using Game::CameraController;
using Game::Face;
using Game::GameController;
using Game::PuzzleItem;
using Game::TouchInfo;
using Game::TouchReceiver;
using TarvoEngine::Camera;
using TarvoEngine::GameObject;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The list that the mode test's event handlers append to, so it can compare the order of events as
// well as their number. SetUp empties it, because a function-local static lives on from one test
// to the next.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// The screen size the replaced width and height calls report. They read these at each call, so a
// test can change the size halfway through. SetUp puts back 1000 by 500, as the HUD band test
// leaves other values behind.
int32_t g_Width = 1000, g_Height = 500;
float g_TimeScale = 1;
int32_t g_FrameRate = 0;
// Takes the place of the engine's time scale setter while the fixture is up, so a scale set by the
// controller or its helpers lands in a global.
void ControllerSetTimeScale(float v)
{
    g_TimeScale = v;
}
void ControllerSetFrameRate(int32_t v)
{
    g_FrameRate = v;
}
// The frame count stays at 1 however often a test calls Update. Code under test that compares
// frame numbers therefore sees one and the same frame.
int32_t ControllerFrameCount()
{
    return 1;
}
float ControllerLevelTime()
{
    return 0;
}
int32_t ControllerScreenWidth()
{
    return g_Width;
}
int32_t ControllerScreenHeight()
{
    return g_Height;
}

// SetUp does not reset this. The mode test, its one user, ends with the key held and so clears it
// again in its own first line.
bool g_ControlHeld = false;
// Answers for the left control key alone. Any other key the controller asks about reads as up,
// even while the flag is set.
bool ControllerGetKey(int32_t key)
{
    return key == int32_t(TarvoEngine::KeyCode::LeftControl) && g_ControlHeld;
}
bool ControllerMouseDown(int32_t)
{
    return false;
}

// Two faces side by side in front of the main camera (A on the left, B on the right, each a box
// with a target camera under it), an item box in front of A, the camera controller on the main
// camera, the HUD, the inventory, the eyepiece and the text manager.
class GameControllerTest : public GameTest::PuzzleFixture
{
  protected:
    // Builds the scene in the order it depends on: physics before the first collider, the replaced
    // engine calls before the components that may read them, and the faces before the controller
    // that refers to them. The controller is not started here, so a test can still change the
    // scene or add a loader first.
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        Heard().clear();
        g_Width = 1000;
        g_Height = 500;
        {
            ConsoleCapture quiet;
            InitializePhysics();
        }
        // The manager in this slot is kept so that TearDown can put it back. Each test gets a
        // physics manager of its own with default settings.
        m_PreviousPhysics = GetManagerByIndex(kPhysicsManager);
        m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Physics->ResetDefaults();
        SetManagerByIndex(kPhysicsManager, m_Physics);
        m_Width = std::make_unique<WidthScope>(TarvoEngine::icall::Screen_get_width, &ControllerScreenWidth);
        m_Height = std::make_unique<HeightScope>(TarvoEngine::icall::Screen_get_height, &ControllerScreenHeight);
        m_TimeScale.emplace(TarvoEngine::icall::Time_set_timeScale, &ControllerSetTimeScale);
        m_FrameRate.emplace(TarvoEngine::icall::Application_set_targetFrameRate, &ControllerSetFrameRate);
        m_FrameCount.emplace(TarvoEngine::icall::Time_get_frameCount, &ControllerFrameCount);
        m_LevelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &ControllerLevelTime);

        rig = Camera::get_main()->get_gameObject();
        cameraReceiver = Add<TouchReceiver>(rig);
        cameraController = Add<CameraController>(rig);
        // A's view stands ten units back and B's six, each straight in front of its face. The two
        // targets differ in both x and z, so a focus on the wrong face cannot pass for the right
        // one.
        faceA = MakeFace("Face A", Vector3{-2, 0, 0}, Vector3{-2, 0, -10});
        faceB = MakeFace("Face B", Vector3{2, 0, 0}, Vector3{2, 0, -6});
        // A current face makes only its neighbours tappable (its own colliders stay off).
        faceA->AdjacentFaces->Add(faceB->get_transform());
        // The link is made in both directions because each face keeps its own list of neighbours.
        // With only the first one, A would not be reachable by a tap from B.
        faceB->AdjacentFaces->Add(faceA->get_transform());
        qv::Ref<GameObject> itemObject = Make("Item");
        // In front of A's centre, on the line from A's view at z -10 to the face at z 0, so a ray
        // through this point meets the item before the face.
        itemObject->get_transform()->set_position(Vector3{-2, 0, -1.5f});
        Add<TarvoEngine::BoxCollider>(itemObject);
        // The tests tell who owns a touch by comparing its receiver with this one, the camera's
        // and the controller's own.
        itemReceiver = Add<TouchReceiver>(itemObject);
        // MakeItem is virtual and is called from SetUp, when the derived fixture is fully
        // constructed, so an override decides which item class is built.
        item = MakeItem(itemObject);
        // Start is called by hand here, as Begin does for the controller.
        item->Start();
        faceA->Items->Add(itemObject->get_transform());
        Add<Game::HUD>(Make("HUD"));
        Add<Game::InventoryManager>(Make("Inventory"));
        Add<Game::Goggles>(Make("Goggles"));
        // Called only for its effect: asking for the instance brings the text manager into being
        // before the controller starts.
        Game::TextManager::get_Instance();

        host = Make("Game Controller");
        // The host is active when the component is added, so the fields below are filled in
        // afterwards. That is early enough for Start, which the tests trigger themselves. The
        // loader test needs a field set before the controller wakes and builds its host inactive
        // instead.
        controller = Add<GameController>(host);
        controller->mainCamera = rig->get_transform();
        controller->startFace = faceA;
        // All bits set, so these two masks filter nothing out and the rays see objects on every
        // layer.
        controller->faceLayerMask = -1;
        controller->examineLayerMask = -1;
        controller->levelEndPanel = MakeLevelEndPanel();
    }
    // The panel hides its object at Awake; it needs a widget panel and a rate button below it.
    qv::Ref<Game::LevelEndPanel> MakeLevelEndPanel()
    {
        // The root is inactive while the panel is put together. Switching it on at the end wakes
        // the panel with its child panel and rate button already in place. Since waking hides the
        // object again, the returned panel's root is inactive, and the level-end test relies on
        // that.
        qv::Ref<GameObject> root = Make("Level End Panel");
        root->SetActive(false);
        qv::Ref<GameObject> content = Make("Panel");
        content->get_transform()->SetParent(root->get_transform());
        Add<Game::WidgetPanel>(content);
        qv::Ref<Game::LevelEndPanel> panel = Add<Game::LevelEndPanel>(root);
        panel->RateButton = Make("Rate");
        panel->RateButton->get_transform()->SetParent(root->get_transform());
        panel->AchievementA = nullptr;
        panel->AchievementB = nullptr;
        root->SetActive(true);
        return panel;
    }
    // Undoes SetUp. The base tear-down runs while this test's physics manager is still installed.
    // The earlier manager then goes back into the slot before ours is destroyed, so the slot does
    // not refer to a dead object, and the physics library is shut down last.
    void TearDown() override
    {
        // Start made a fader on an object of its own; later suites make their own.
        if (qv::Ref<Game::ScreenFader> fader = Game::ScreenFader::get_Instance(); qv::IsLive(fader.get()))
            TarvoEngine::Object::DestroyImmediate(fader->get_gameObject());
        m_Width.reset();
        m_Height.reset();
        m_TimeScale.reset();
        m_FrameRate.reset();
        m_FrameCount.reset();
        m_LevelTime.reset();
        PuzzleFixture::TearDown();
        SetManagerByIndex(kPhysicsManager, m_PreviousPhysics);
        DestroySingleObject(m_Physics);
        CleanupPhysics();
    }
    // Makes a box of twice the normal scale with a camera object below it that describes the view
    // of the face. The view must exist before the Face component is added, and the lock is taken
    // off afterwards so that the face can be focused.
    qv::Ref<Face> MakeFace(const char* name, Vector3 at, Vector3 cameraAt)
    {
        qv::Ref<GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        go->get_transform()->set_localScale(Vector3{2, 2, 2});
        Add<TarvoEngine::BoxCollider>(go);
        // The face picks its view (the target camera's object) at Awake.
        qv::Ref<GameObject> target = Make((std::string(name) + " Camera").c_str());
        target->get_transform()->SetParent(go->get_transform(), false);
        // Set in world space, after parenting, so the parent's scale does not push the view away.
        // For A, world z -10 under a scale of 2 becomes local z -5.
        target->get_transform()->set_position(cameraAt);
        target->get_transform()->set_rotation(Quaternion::get_identity());
        // Disabled because this camera only describes a view. The picture and the tests' rays come
        // from the main camera.
        Add<Camera>(target)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(target);
        Add<Game::FaceView>(target);
        qv::Ref<Face> face = Add<Face>(go);
        face->Locked = false;
        return face;
    }
    // The face's one puzzle item.
    virtual qv::Ref<PuzzleItem> MakeItem(qv::Ref<GameObject> on) { return Add<PuzzleItem>(on); }
    // Start, then the first frame.
    void Begin()
    {
        // Drives one full frame by hand. Tests that need to look between Start and the first
        // Update call the steps themselves.
        controller->Start();
        controller->Update();
        controller->LateUpdate();
    }
    // Projects through the main camera as it stands at the moment of the call. A pixel must
    // therefore be taken after Begin, and again if the camera has moved since.
    Vector2 ScreenOf(Vector3 world) const
    {
        Vector3 p = Camera::get_main()->WorldToScreenPoint(world);
        return Vector2{p.x, p.y};
    }
    // A touch the controller's own receiver holds, as the touch interface hands it over.
    qv::Ref<TouchInfo> Land(Vector2 pixel, int32_t finger = 0, bool multi = false)
    {
        // All three positions are equal, so the touch starts without any movement. The receiver is
        // set before AddTouch because the controller reacts inside that call: with input blocked,
        // the touch is already released when Land returns. The touch interface does not learn of
        // touches made this way.
        qv::Ref<TouchInfo> t = qv::New<TouchInfo>();
        t->finger = finger;
        t->pixelPosition = t->previousPixelPosition = t->startPixelPosition = pixel;
        t->multi = multi;
        t->receiver = controller->get_OwnTouchReceiver();
        controller->get_OwnTouchReceiver()->AddTouch(t);
        return t;
    }
    void Lift(const qv::Ref<TouchInfo>& t)
    {
        // Marked as ended before it is removed, so that the receiver can tell a lifted finger from
        // a touch that is merely taken away. The removal goes to whichever receiver holds the
        // touch by now, which need not be the controller's.
        t->ended = true;
        t->receiver->RemoveTouch(t);
    }

    using WidthScope = GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)>;
    using HeightScope = GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)>;
    // These scopes are filled in SetUp and emptied in TearDown, rather than living as long as the
    // fixture object, so the engine's own calls are back before the base tear-down runs.
    std::unique_ptr<WidthScope> m_Width;
    std::unique_ptr<HeightScope> m_Height;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_set_timeScale)>> m_TimeScale;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Application_set_targetFrameRate)>>
        m_FrameRate;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_frameCount)>> m_FrameCount;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> m_LevelTime;
    // Whatever held the physics slot before SetUp. It is only put back, not owned, while m_Physics
    // is created and destroyed by the fixture.
    Object* m_PreviousPhysics = nullptr;
    Object* m_Physics = nullptr;
    qv::Ref<GameObject> rig, host;
    qv::Ref<TouchReceiver> cameraReceiver, itemReceiver;
    qv::Ref<CameraController> cameraController;
    qv::Ref<Face> faceA, faceB;
    qv::Ref<PuzzleItem> item;
    qv::Ref<GameController> controller;
};

TEST_F(GameControllerTest, TheGateCountsBlocksAndASurplusUnblockLeavesZero)
{
    // Collects failed asserts so the test can count them. Two blocks and one unblock leave the
    // count at 1, still blocked, and the next unblock opens the gate. A third one must stay at 0:
    // at -1, the next block would only bring the count to 0 and leave input open.
    GameTest::FailedAsserts failed;
    controller->BlockInput();
    controller->BlockInput();
    controller->UnblockInput();
    EXPECT_TRUE(controller->get_IsInputBlocked());
    controller->UnblockInput();
    EXPECT_FALSE(controller->get_IsInputBlocked());
    EXPECT_TRUE(failed.empty());
    controller->UnblockInput();
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_EQ(failed.size(), 1u) << "a surplus give-back is asserted";
}

TEST_F(GameControllerTest, StartFocusesTheStartFaceAndMakesItsItemsTouchable)
{
    Begin();
    EXPECT_EQ(controller->get_CurrentFace(), faceA);
    EXPECT_TRUE(faceA->get_Interactive());
    // Compares the camera's target itself, not only the current face, so a focus that changed the
    // face but sent the camera elsewhere would fail.
    EXPECT_EQ(cameraController->get_TargetCamera(), faceA->GetCameraTarget());
    EXPECT_EQ(controller->get_CameraTouchReceiver(), cameraReceiver);
    EXPECT_EQ(controller->get_ControlManager()->get_gameObject(), host) << "the touch interface sits on the controller";
}

TEST_F(GameControllerTest, TouchesFollowTheGateTheItemStateAndTheCamera)
{
    Begin();
    int32_t locked = 0;
    item->add_LockedTouch(qv::MakeDelegateFromLambda<PuzzleItem::Handler>(
        [&locked](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++locked; }));
    const Vector2 onItem = ScreenOf(Vector3{-2, 0, -1.5f});
    // Above both faces, whose boxes end at y 1, and clear of the item, so a touch here has only
    // the camera to go to.
    const Vector2 onNothing = ScreenOf(Vector3{0, 3, 0});

    // Blocked: released at once, and its lift reaches nothing.
    controller->BlockInput();
    qv::Ref<TouchInfo> blocked = Land(onItem);
    EXPECT_TRUE(blocked->released);
    EXPECT_EQ(controller->get_OwnTouchReceiver()->get_TouchCount(), 0);
    // The gate is opened before the counts are read, which also shows that a touch refused while
    // blocked is not delivered late.
    controller->UnblockInput();
    EXPECT_EQ(itemReceiver->get_TouchCount() + cameraReceiver->get_TouchCount(), 0);
    EXPECT_EQ(locked, 0);

    // A state-1 item: its locked-touch event, and the camera never gets the touch.
    item->SetState(1);
    // Lifted at once with its age untouched, so it counts as a tap. An item in state 1 reports a
    // locked touch for it and does not take it over.
    qv::Ref<TouchInfo> tap = Land(onItem);
    Lift(tap);
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(cameraReceiver->get_TouchCount(), 0);
    EXPECT_NE(tap->receiver, cameraReceiver);

    // Active: handed to the item; off any item: to the camera.
    item->SetState(2);
    qv::Ref<TouchInfo> drag = Land(onItem);
    // No frame runs here to age the touch, so its age is set by hand and the update handler is
    // called directly. A young touch may still turn out to be a tap and is not handed on yet.
    drag->age = 0.1f;
    controller->OnTouchUpdate(drag);
    EXPECT_EQ(drag->receiver, itemReceiver);
    // Finger 1, as finger 0 is still down on the item. The third touch below uses finger 2 for the
    // same reason.
    qv::Ref<TouchInfo> free = Land(onNothing, 1);
    free->age = 0.1f;
    controller->OnTouchUpdate(free);
    EXPECT_EQ(free->receiver, cameraReceiver);
    controller->SetPassTouchesToCamera(false);
    qv::Ref<TouchInfo> kept = Land(onNothing, 2);
    kept->age = 0.1f;
    controller->OnTouchUpdate(kept);
    EXPECT_EQ(kept->receiver, controller->get_OwnTouchReceiver()) << "without passing, it stays";
}

// The inert item: active, it takes the touch and swallows it; inactive, the touch raises its
// locked-touch event like any item's.
class GameControllerInertItemTest : public GameControllerTest
{
  protected:
    // SetUp calls this while building the scene, so the inherited set-up works unchanged with the
    // inert item in front of face A.
    qv::Ref<PuzzleItem> MakeItem(qv::Ref<GameObject> on) override { return Add<Game::PuzzleItemDoNothing>(on); }
};

TEST_F(GameControllerInertItemTest, AnActiveInertItemTakesTheTouchAndAnInactiveOneRaisesLockedTouch)
{
    Begin();
    // Checks that the override was really used. With a plain item, the position and solved checks
    // at the end would say nothing about the inert one.
    ASSERT_FALSE(qv::As<Game::PuzzleItemDoNothing>(item).IsNull());
    int32_t locked = 0;
    item->add_LockedTouch(qv::MakeDelegateFromLambda<PuzzleItem::Handler>(
        [&locked](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++locked; }));
    const Vector2 onItem = ScreenOf(Vector3{-2, 0, -1.5f});
    const Vector3 before = item->get_transform()->get_position();
    // The locked value is a running total, not a count per case. Active leaves it at 0, inactive
    // raises it to 1, and active again keeps it at 1, which also shows that the item takes touches
    // again after having been inactive.
    const struct
    {
        int32_t state;
        int32_t locked;
        bool taken;
    } cases[] = {{2, 0, true}, {1, 1, false}, {2, 1, true}};
    int32_t finger = 0;
    for (const auto& c : cases)
    {
        item->SetState(c.state);
        qv::Ref<TouchInfo> t = Land(onItem, finger++);
        // A held touch is handed on once it is old enough; a tap goes out as it lifts.
        if (c.taken)
        {
            t->age = 0.1f;
            controller->OnTouchUpdate(t);
        }
        // Checked before the lift, while the touch still has an owner. In the inactive case the
        // touch must not have moved to the item.
        EXPECT_EQ(t->receiver == itemReceiver, c.taken) << "state " << c.state;
        Lift(t);
        EXPECT_EQ(locked, c.locked) << "state " << c.state;
        EXPECT_EQ(cameraReceiver->get_TouchCount(), 0);
    }
    // Two of the three touches were taken by the item, and still it has neither moved nor been
    // solved.
    EXPECT_EQ(item->get_transform()->get_position(), before);
    EXPECT_FALSE(item->get_IsSolved());
}

TEST_F(GameControllerTest, ASecondFingerStaysOnAMultiTouchItemAndElsewhereGoesToTheCamera)
{
    Begin();
    item->SetState(2);
    item->multiTouch = true;
    const Vector2 onItem = ScreenOf(Vector3{-2, 0, -1.5f});
    Land(onItem, 0);
    // Five pixels beside the first finger, so both are on the item, and flagged as part of a
    // multi-touch. Neither has aged, so both are still with the controller when they are counted.
    Land(onItem + Vector2{5, 0}, 1, true);
    EXPECT_EQ(controller->get_OwnTouchReceiver()->get_TouchCount(), 2) << "both stay with the controller";
    EXPECT_EQ(cameraReceiver->get_TouchCount(), 0);
    // Empties the receiver so that the second half starts without held touches and its counts of 2
    // and 0 refer to the new pair alone.
    controller->get_OwnTouchReceiver()->ReleaseAllTouches();

    item->multiTouch = false;
    // Through the touch interface, which knows every held touch.
    qv::Ref<Game::TouchInterface> touches = controller->get_ControlManager();
    touches->TouchBegan(0, onItem.x, onItem.y);
    // The first finger is already held by the controller when this one lands. Since the item no
    // longer accepts several fingers, both must move: handing over only the second would leave one
    // touch on each receiver and no pinch for the camera.
    touches->TouchBegan(1, onItem.x + 5, onItem.y);
    EXPECT_EQ(cameraReceiver->get_TouchCount(), 2) << "the pinch goes to the camera";
    EXPECT_EQ(controller->get_OwnTouchReceiver()->get_TouchCount(), 0);
}

TEST_F(GameControllerTest, ABlockerHidesItemsOrFacesAsItsFlagsSay)
{
    Begin();
    item->SetState(2);
    // A wall in front of A's item and of B (the face A makes tappable).
    qv::Ref<GameObject> wall = Make("Blocker");
    // The wall covers x -5 to 5 around z -3, in front of the item at z -1.5 and the faces at z 0.
    // Seen from A's view at (-2, 0, -10), the ray to B at (2, 0, 0) passes z -3 at x 0.8, and the
    // ray to the item at x -2, so both cross the wall.
    wall->get_transform()->set_position(Vector3{0, 0, -3});
    wall->get_transform()->set_localScale(Vector3{10, 1, 1});
    Add<TarvoEngine::BoxCollider>(wall);
    qv::Ref<Game::RaycastBlocker> blocker = Add<Game::RaycastBlocker>(wall);
    const Vector2 p = ScreenOf(Vector3{-2, 0, 0});
    const Vector2 overB = ScreenOf(Vector3{2, 0, 0});
    const TarvoEngine::Ray ray = Camera::get_main()->ScreenPointToRay(Vector3{overB.x, overB.y, 0});
    // The first two values are the blocker's flags and the last two what the rays should find.
    // Each flag is tested without the other, and with neither set the wall's collider must not
    // hide anything, although the rays hit it first.
    struct Case
    {
        bool items, faces, itemFound, faceFound;
    } const cases[] = {{true, false, false, true}, {false, true, true, false}, {false, false, true, true}};
    for (const Case& c : cases)
    {
        blocker->blocksItems = c.items;
        blocker->blocksFaces = c.faces;
        EXPECT_EQ(!controller->RaycastItem<PuzzleItem>(4, Vector3{p.x, p.y, 0}).IsNull(), c.itemFound)
            << c.items << c.faces;
        EXPECT_EQ(controller->RaycastFace(ray) == faceB, c.faceFound) << c.items << c.faces;
    }
}

TEST_F(GameControllerTest, PinchRatiosAtTheirBoundsDoNothingBeyondThemFocusOrZoomOut)
{
    Begin();
    qv::Ref<TouchInfo> a = qv::New<TouchInfo>(), b = qv::New<TouchInfo>();
    // Both fingers share one pixel over B, so the pinch is over B whether its place is taken from
    // one finger or from the middle of the two.
    a->pixelPosition = b->pixelPosition = ScreenOf(Vector3{2, 0, 0});
    // Both limits are exclusive: exactly 1.5 and exactly 0.7 still do nothing, as does an
    // unchanged distance of 1.0. The ratios 1.6 and 0.6 used further down lie just beyond them.
    for (float ratio : {1.5f, 0.7f, 1.0f})
    {
        controller->OnPinch(a, b, ratio);
        EXPECT_EQ(controller->get_CurrentFace(), faceA) << ratio;
        EXPECT_EQ(cameraController->get_Mode(), CameraController::kModeFree) << ratio;
    }
    controller->OnPinch(a, b, 1.6f);
    EXPECT_EQ(controller->get_CurrentFace(), faceB) << "a spread over B focuses it";
    EXPECT_EQ(cameraController->get_TargetCamera(), faceB->GetCameraTarget());
    EXPECT_FALSE(faceB->get_Interactive()) << "items wait for the camera's arrival";

    // Makes A the parent of B, the face a closing pinch returns to. The link is added only now, as
    // the pinches before it start from A.
    faceB->FaceLink = faceA;
    // Locked while B is current, so the first closing pinch has a parent to go to but may not use
    // it. After unlocking, the same ratio succeeds, which leaves the lock as the one difference.
    faceA->Locked = true;
    controller->OnPinch(a, b, 0.6f);
    EXPECT_EQ(controller->get_CurrentFace(), faceB) << "a locked parent face is not zoomed out to";
    faceA->Locked = false;
    controller->OnPinch(a, b, 0.6f);
    EXPECT_EQ(controller->get_CurrentFace(), faceA) << "a close zooms out to the unlocked parent";
    EXPECT_TRUE(cameraController->zoomOut);
}

TEST_F(GameControllerTest, ADoubleTapFocusesOnlyWhenBothTapsHitOneFace)
{
    // A third face above, reachable from A as B is.
    qv::Ref<Face> faceC = MakeFace("Face C", Vector3{0, 3, 0}, Vector3{0, 3, -6});
    // Must be added before Begin, since focusing A on start-up is what makes its neighbours
    // tappable. C spans y 2 to 4 and x -1 to 1, so it does not overlap B.
    faceA->AdjacentFaces->Add(faceC->get_transform());
    Begin();
    qv::Ref<TouchInfo> tap = qv::New<TouchInfo>();
    tap->pixelPosition = ScreenOf(Vector3{2, 0, 0});
    const Vector2 above = ScreenOf(Vector3{0, 3, 0});
    // Guards the next check. If this ray missed C, nothing would be focused either, and the test
    // would pass without having tried two different faces.
    ASSERT_EQ(controller->RaycastFace(Camera::get_main()->ScreenPointToRay(Vector3{above.x, above.y, 0})), faceC);
    // The ray belongs to the first tap and the touch's pixel to the second. Here they hit C and B,
    // so neither face gets the focus.
    controller->OnDoubleTap(tap, Camera::get_main()->ScreenPointToRay(Vector3{above.x, above.y, 0}));
    EXPECT_EQ(controller->get_CurrentFace(), faceA) << "two different faces";
    controller->OnDoubleTap(tap, Camera::get_main()->ScreenPointToRay(Vector3{tap->pixelPosition.x, 400, 0}));
    EXPECT_EQ(controller->get_CurrentFace(), faceA) << "the first tap hit no face";
    controller->OnDoubleTap(
        tap, Camera::get_main()->ScreenPointToRay(Vector3{tap->pixelPosition.x, tap->pixelPosition.y, 0}));
    EXPECT_EQ(controller->get_CurrentFace(), faceB);
}

TEST_F(GameControllerTest, FocusOnTheShownTargetCallsBackAtOnceAndReturnsFalse)
{
    Begin();
    int32_t arrived = 0;
    qv::Ref<GameController::ArrivedHandler> done =
        qv::MakeDelegateFromLambda<GameController::ArrivedHandler>([&arrived]() { ++arrived; });
    // The start face is already on show, so there is no camera move to wait for and the handler
    // runs inside the call.
    EXPECT_FALSE(controller->FocusOnFace(faceA->get_gameObject(), done, 0));
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(controller->get_CurrentFace(), faceA);
    // False has two meanings. For a target already shown the handler has run, while for null or an
    // object without a Face it has not, which is why the count stays at 1. A caller that waits for
    // the handler cannot go by the result alone.
    EXPECT_FALSE(controller->FocusOnFace(nullptr, done, 0));
    EXPECT_FALSE(controller->FocusOnFace(host, done, 0)) << "no Face";
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(controller->FocusOnFace(faceB->get_gameObject(), done, 0));
    EXPECT_EQ(arrived, 1) << "not before the camera arrives";
}

TEST_F(GameControllerTest, TheFirstFrameHandsOverThenRaisesGameLoadedOnce)
{
    GameTest::FrameClock clock; // the loader's load reads the real-time clock
    // Added before Start so that the controller finds a loader in the scene. The last check on the
    // loader shows that such a loader is not switched to playing a single level.
    qv::Ref<Game::LevelLoader> loader = Add<Game::LevelLoader>(Make("Level Loader"));
    int32_t loaded = 0;
    controller->add_GameLoaded(qv::MakeDelegateFromLambda<GameController::Handler>(
        [&loaded](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++loaded; }));
    // Begin is not used, because the test has to look between Start and the first Update to see
    // that the event is not raised too early.
    controller->Start();
    EXPECT_EQ(loaded, 0) << "not at Start";
    EXPECT_EQ(g_FrameRate, 30);
    controller->Update();
    EXPECT_EQ(loaded, 1);
    controller->Update();
    controller->Update();
    EXPECT_EQ(loaded, 1) << "once";
    EXPECT_FALSE(loader->IsSingleLevelMode()) << "a loader the scene brought is not the controller's";

    // The advance waits for LateUpdate, after the saver's step.
    controller->RequestLevelAdvance();
    EXPECT_TRUE(controller->get_IsAdvanceRequested());
    EXPECT_EQ(loader->get_ReturnReason(), Game::LevelLoader::kReturnNothingPlayed);
    controller->LateUpdate();
    EXPECT_FALSE(controller->get_IsAdvanceRequested());
    EXPECT_EQ(loader->get_ReturnReason(), Game::LevelLoader::kReturnCampaignDone)
        << "the loader took the advance: past the last level, back to the front end";
    EXPECT_EQ(System::Utf8OrEmpty(loader->get_TargetScene()), "FrontEnd");
}

TEST_F(GameControllerTest, ALevelWhoseSaveTheFirstFrameRestoresFocusesItsStartFaceAfterTheRestore)
{
    // A loader the scene brought, in the campaign and no new game: the first frame restores the
    // slot's state. The start face's first-look chains must see it, so its focus waits for that
    // frame and comes before GameLoaded; Start focuses nothing.
    GameTest::FrameClock clock;
    qv::Ref<Game::LevelLoader> loader = Add<Game::LevelLoader>(Make("Level Loader"));
    // The whole test depends on this. Without a pending restore the start face would be focused in
    // Start, as the plain start-up test shows.
    ASSERT_TRUE(loader->WillRestoreLevelState());
    // Both handlers write to one list, so the comparison checks which event came first and that
    // each came once. Two separate counters could not show the order.
    std::vector<std::string> order;
    faceA->add_Focused(qv::MakeDelegateFromLambda<Face::Handler>(
        [&order](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { order.push_back("focused"); }));
    controller->add_GameLoaded(qv::MakeDelegateFromLambda<GameController::Handler>(
        [&order](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { order.push_back("loaded"); }));
    controller->Start();
    EXPECT_TRUE(order.empty()) << "focused in Start, before the saved state is in";
    EXPECT_EQ(controller->get_CurrentFace().get(), nullptr);
    controller->Update();
    EXPECT_EQ(order, (std::vector<std::string>{"focused", "loaded"}));
    EXPECT_EQ(controller->get_CurrentFace(), faceA);
    EXPECT_EQ(cameraController->get_TargetCamera(), faceA->GetCameraTarget());
    controller->Update();
    EXPECT_EQ(order.size(), 2u) << "once";
}

TEST_F(GameControllerTest, AFaceTheRestoredStatesReactionFocusesStandsOverTheStartFace)
{
    // The restore raises the save manager's loaded event; a reaction there that focuses another face
    // (a graph putting its camera back) keeps that face: the start face is not focused over it.
    GameTest::FrameClock clock;
    TemporaryFolder temp;
    // Points the application's home at the temporary folder, so the save written below stays
    // within this test.
    ScopedPlatformApplicationHome home(temp.Path().c_str());
    GameTest::ScopedRealTime realTime(0.0f);
    qv::Ref<GameObject> managers = Make("Managers");
    qv::Ref<Game::GameProgress> progress = Add<Game::GameProgress>(managers);
    qv::Ref<Game::SaveManager> saver = Add<Game::SaveManager>(managers);
    // Awake is called by hand only if adding the component has not already made it the instance.
    // The same holds for the saver below.
    if (Game::GameProgress::get_Instance().get() != progress.get())
        progress->Awake();
    if (Game::SaveManager::get_Instance().get() != saver.get())
        saver->Awake();
    progress->SetSlot(0, qv::New<Game::SlotRecord>(System::String::FromUtf8("Slot")));
    progress->SetCurrentSlot(0);
    // Puts a real save on disk for the loader to find. The request is taken up by Tick and written
    // by a separate writer, so the test waits for it to finish. Otherwise the first frame might
    // look for a file that is not there yet.
    saver->RequestSave(0);
    saver->Tick();
    saver->WaitForWriter();
    qv::Ref<Game::LevelLoader> loader = Add<Game::LevelLoader>(Make("Level Loader"));
    ASSERT_TRUE(loader->WillRestoreLevelState());
    int32_t reactions = 0;
    saver->add_levelStateLoaded(qv::MakeDelegateFromLambda<Game::SaveManager::Handler>(
        [&]
        {
            ++reactions;
            // Runs during the first Update, inside the restore and before the controller would
            // focus the start face. The instant form is used, so B is already the current face
            // when the controller gets to that step.
            controller->FocusOnFaceInstant(faceB->get_gameObject());
        }));
    controller->Start();
    controller->Update();
    // If the restore had raised no event, B would not have been focused at all. This tells that
    // failure apart from the start face being focused over B.
    ASSERT_EQ(reactions, 1) << "the first frame restored the slot's state";
    EXPECT_EQ(controller->get_CurrentFace(), faceB);
    EXPECT_EQ(cameraController->get_TargetCamera(), faceB->GetCameraTarget());
}

TEST_F(GameControllerTest, AReturnFaceWithoutTargetFinishesTheCutsceneAtOnceAndBlocksNothing)
{
    Begin();
    qv::Ref<GameObject> sceneObject = Make("Cutscene");
    qv::Ref<Game::Cutscene> cutscene = Add<Game::Cutscene>(sceneObject);
    qv::Ref<Camera> cutsceneCamera = Add<Camera>(Make("Cutscene Camera"));
    // Has a Face but no camera below it, unlike those from MakeFace, so it offers no view for the
    // camera to return to.
    qv::Ref<GameObject> bare = Make("Bare Face");
    qv::Ref<Face> noTarget = Add<Face>(bare);
    // The return face without a view is reported through an assert. Collecting it lets the test go
    // on and check at the end that it was raised.
    GameTest::FailedAsserts failed;
    std::vector<std::string> calls;
    // The handler notes whether it was given the cutscene that was played. Because the finish
    // comes inside this call, the input block must be given back before it returns, or the player
    // would stay locked out.
    controller->PlayCutscene(cutscene, cutsceneCamera, noTarget,
                             qv::MakeDelegateFromLambda<Game::CutsceneFinishedHandler>(
                                 [&calls, cutscene](qv::Ref<Game::Cutscene> c)
                                 { calls.push_back(c == cutscene ? "finished" : "another"); }),
                             1, 2, 2, 2);
    ASSERT_EQ(calls, std::vector<std::string>{"finished"}) << "in the same call, with the cutscene";
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_FALSE(controller->get_IsCutscenePending());
    EXPECT_FALSE(cameraController->IsInCutscene());
    EXPECT_FALSE(failed.empty());

    // With a target the cutscene blocks until the camera comes back.
    controller->PlayCutscene(cutscene, cutsceneCamera, faceB, nullptr, 1, 2, 2, 2);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    EXPECT_TRUE(cameraController->IsInCutscene());
}

TEST_F(GameControllerTest, TheOuterBandsOfAWideScreenAreOverTheHud)
{
    // Changing the globals is enough, since the replaced calls read them each time. The points lie
    // half a pixel to either side of the edges at 40 and 720 - 40 = 680, so a band off by a whole
    // pixel would fail.
    g_Width = 720;
    g_Height = 360;
    // 16:9 of 360 is 640: 40 pixels, 5.6 %, on each side.
    struct Case
    {
        float x;
        bool over;
    } const cases[] = {{0, true},       {39.5f, true},  {40.5f, false}, {360, false},
                       {679.5f, false}, {680.5f, true}, {719, true}};
    for (const Case& c : cases)
        EXPECT_EQ(GameController::IsScreenPointOverHud(c.x, 180), c.over) << c.x;
    // Exactly 16:9 at height 360, so the bands shrink to nothing. The point at x 1 was inside the
    // left band at width 720 and is now outside.
    g_Width = 640;
    EXPECT_FALSE(GameController::IsScreenPointOverHud(1, 180)) << "16:9 and narrower: the HUD camera decides";
}

TEST_F(GameControllerTest, DeveloperStateNamesStayInsideTheLevelFolder)
{
    // A name is refused if it has a path separator of either kind, two dots in a row anywhere,
    // even in the harmless looking x..y, or a control character such as the tab in the sixth case,
    // and also if it is empty. Spaces and digits are accepted.
    struct Case
    {
        const char16_t* name;
        bool safe;
    } const cases[] = {{u"checkpoint 1", true}, {u"a/b", false},       {u"a\\b", false}, {u"..", false},
                       {u"x..y", false},        {u"tab\there", false}, {u"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(GameController::IsSafeStateName(System::String::FromUtf16(c.name)), c.safe);
    // The length is passed explicitly because a plain string conversion would stop at the zero and
    // test just the letter a, which is an acceptable name.
    const char16_t withNul[] = {u'a', 0, u'b'};
    EXPECT_FALSE(GameController::IsSafeStateName(System::String::FromUtf16(std::u16string_view(withNul, 3))));
    // Saving and loading apply the same rule themselves and return false, so a caller that has not
    // checked the name first is refused too.
    EXPECT_FALSE(controller->SaveNamedState(QV_STR(u"../escape")));
    EXPECT_FALSE(controller->LoadNamedState(QV_STR(u"..\\escape")));
}

TEST_F(GameControllerTest, EndingWithoutAScreenOpensThePanel)
{
    Begin();
    qv::Ref<Game::LevelEndPanel> panel = controller->levelEndPanel;
    // The panel hid itself when it woke. Without this check, a panel that was visible from the
    // beginning would also pass the check after EndLevel.
    ASSERT_FALSE(panel->get_gameObject()->get_activeSelf()) << "hidden until the level ends";
    qv::Ref<Game::ScreenFader> fader = Game::ScreenFader::get_Instance();
    ASSERT_TRUE(qv::IsLive(fader.get()));
    // Noted before the level ends and compared afterwards, so the test does not depend on which
    // state start-up leaves the fader in.
    const int32_t fadeState = fader->get_State();
    controller->EndLevel();
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(controller->get_ControlManager()->get_IsInputCaptured()) << "the panel waits for a tap";
    EXPECT_EQ(panel->get_Phase(), 0) << "its first panel fading in";
    // Ending the level only opens the panel here. The request for the next level is not made in
    // the same call.
    EXPECT_FALSE(controller->get_IsAdvanceRequested());
    EXPECT_EQ(fader->get_State(), fadeState) << "no fade without an end screen";
}
TEST_F(GameControllerTest, CapturedInputPausesTheHudsEventComponentWhileItsCameraGoesOnDrawing)
{
    // The HUD camera's object as scenes make it: the camera first, its UI event component after
    // (resting inactive: the event component's wake reads a mouse this suite does not have).
    qv::Ref<GameObject> uiObject = Make("UI Camera");
    uiObject->SetActive(false);
    qv::Ref<Camera> ui = Add<Camera>(uiObject);
    qv::Ref<Game::WidgetEventCamera> events = Add<Game::WidgetEventCamera>(uiObject);
    // Must be set before Begin, so that the HUD knows its camera by the time the controller starts
    // and input is captured.
    Game::HUD::get_Instance()->InputHost = ui;
    Begin();
    qv::Ref<Game::TouchInterface> touches = controller->get_ControlManager();
    ASSERT_TRUE(qv::IsLive(touches.get()));
    touches->CaptureInput(qv::MakeDelegateFromLambda<Game::TouchInterface::Callback>([](Vector2) {}));
    // Reads the component's own enabled flag, which does not depend on the object being active, so
    // the checks work although the UI object rests inactive.
    EXPECT_TRUE(ui->get_enabled()) << "a prompt that captures input must not take the HUD off the screen";
    EXPECT_FALSE(events->get_enabled()) << "the HUD's own touches wait";
    // Releasing without a tap must also give the event component back, or the HUD would stay deaf
    // after a prompt that was closed by code.
    touches->ReleaseInput();
    EXPECT_TRUE(ui->get_enabled());
    EXPECT_TRUE(events->get_enabled());
}

TEST_F(GameControllerTest, TheModeFollowsTheControlKeyOnDesktopsTheHudButtonOnTouchScreensAndTheSetting)
{
    g_ControlHeld = false;
    // The test runs on platform 7 first, where the control key drives the mode, and later switches
    // to 8, where the HUD button does.
    GameTest::ScopedPlatform platform(7);
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyInt)> key(TarvoEngine::icall::Input_GetKeyInt,
                                                                                    &ControllerGetKey);
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetMouseButtonDown)> mouse(
        TarvoEngine::icall::Input_GetMouseButtonDown, &ControllerMouseDown);
    qv::Ref<Game::HUD> hud = Game::HUD::get_Instance();
    // Set before Begin, so that the HUD's state can only have come from Start. Switching it on
    // afterwards shows that the setter reaches the HUD as well.
    controller->controlButtonEnabled = false;
    Begin();
    EXPECT_FALSE(hud->get_IsControlButtonEnabled()) << "Start hands the setting to the HUD";
    controller->SetControlButtonEnabled(true);
    EXPECT_TRUE(hud->get_IsControlButtonEnabled());
    for (const char* name : {"started", "ended"})
    {
        qv::Ref<GameController::Handler> h = qv::MakeDelegateFromLambda<GameController::Handler>(
            [name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Heard().push_back(name); });
        // Chooses the event by the first letter, s for started. The handler copies the pointer,
        // which stays valid because it refers to a string literal.
        if (name[0] == 's')
            controller->add_ModeStarted(h);
        else
            controller->add_ModeEnded(h);
    }
    const auto frames = [this](int n)
    {
        for (int i = 0; i < n; ++i)
            controller->Update();
    };
    g_ControlHeld = true;
    // Three frames with the key held must raise the start once, not once a frame, so the mode has
    // to react to the change and not to the key being down.
    frames(3);
    EXPECT_TRUE(controller->get_IsModeActive());
    g_ControlHeld = false;
    frames(2);
    EXPECT_FALSE(controller->get_IsModeActive());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"started", "ended"})) << "once each way on a desktop";

    // A touch screen reads no key: the HUD's held button drives the mode.
    Heard().clear();
    platform.Set(8);
    // The key stays held through the rest of the test. Here it must start nothing, and at the end
    // it shows that the disabled setting overrides it on the desktop too.
    g_ControlHeld = true;
    frames(2);
    EXPECT_TRUE(Heard().empty());
    hud->OnModeButtonDown();
    frames(2);
    EXPECT_TRUE(controller->get_IsModeActive());
    // No frame runs between this and the comparison, so the end must be raised within the button
    // call itself.
    hud->OnModeButtonUp();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"started", "ended"}));

    // Switched off, the setting reaches the HUD and the next frame drops the mode without an event.
    Heard().clear();
    hud->OnModeButtonDown();
    // Switched off while the button is held. The mode ends in the next frame, and the final list
    // holds only the start from this press, so code that pairs the two events gets no end in this
    // case.
    controller->SetControlButtonEnabled(false);
    EXPECT_FALSE(hud->get_IsControlButtonEnabled());
    frames(1);
    EXPECT_FALSE(controller->get_IsModeActive());
    platform.Set(7);
    frames(2);
    EXPECT_FALSE(controller->get_IsModeActive()) << "nor does the key bring it back";
    EXPECT_EQ(Heard(), std::vector<std::string>{"started"});
}

// A scene started without the front end has no loader: the controller makes one from its prefab,
// and the first frame has it find the level in its list and play it alone.
TEST_F(GameControllerTest, WithoutALoaderTheControllerMakesOneThatPlaysTheLevelAlone)
{
    GameTest::FrameClock clock; // the loader's load reads the real-time clock
    // A listed name must resolve to its place in the prefab's list, 1 for the second entry, and an
    // unlisted one to -1. Both must still load and play alone.
    struct Case
    {
        const char* levelName;
        int32_t index;
    } const cases[] = {{"Second Level", 1}, {"Unlisted Level", -1}};
    // The script asset a scene's loader carries: a copy of the component takes its class from it.
    GameScript* script = CreateGameScriptForClass(&Game::LevelLoader::s_Type);
    ASSERT_NE(script, nullptr);
    for (const Case& c : cases)
    {
        // Removes the controller from SetUp, or in the second round the one from the first, and
        // then any loader that is left. A surviving loader would be taken as the scene's own and
        // the controller would make none.
        TarvoEngine::Object::DestroyImmediate(host);
        if (qv::Ref<Game::LevelLoader> old = Game::LevelLoader::get_Instance(); qv::IsLive(old.get()))
            TarvoEngine::Object::DestroyImmediate(old->get_gameObject());
        ASSERT_TRUE(Game::LevelLoader::get_Instance().IsNull());
        // A prefab is never woken: it hangs under an inactive holder; its copy lands at the root.
        qv::Ref<GameObject> holder = Make("Prefabs");
        holder->SetActive(false);
        qv::Ref<GameObject> prefabObject = Make("Level Loader");
        prefabObject->get_transform()->SetParent(holder->get_transform());
        qv::Ref<Game::LevelLoader> prefab = Add<Game::LevelLoader>(prefabObject);
        prefab->levels = Game::LevelEntryArray::New(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            (*prefab->levels)[i] = qv::New<Game::LevelEntry>();
            (*prefab->levels)[i]->sceneName = System::String::FromUtf8(i == 0 ? "First Level" : "Second Level");
        }
        host = Make("Game Controller");
        // Inactive until all fields are set. The controller makes its loader as it wakes, so the
        // prefab must be assigned before the host is switched on. The loader is already there
        // right after that, before Start.
        host->SetActive(false);
        controller = Add<GameController>(host);
        controller->mainCamera = rig->get_transform();
        controller->startFace = faceA;
        controller->faceLayerMask = -1;
        controller->examineLayerMask = -1;
        controller->levelEndPanel = MakeLevelEndPanel();
        controller->levelName = System::String::FromUtf8(c.levelName);
        controller->levelLoaderPrefab = prefab;
        host->SetActive(true);

        qv::Ref<Game::LevelLoader> loader = Game::LevelLoader::get_Instance();
        ASSERT_TRUE(qv::IsLive(loader.get())) << c.levelName;
        // The instance must be the copy. The prefab itself lies under an inactive holder and would
        // not be running.
        EXPECT_NE(loader, prefab) << "a copy, awake at once";
        ASSERT_FALSE(loader->get_Levels().IsNull());
        EXPECT_EQ(loader->get_Levels()->Length(), 2) << "with the prefab's list";
        EXPECT_FALSE(loader->IsSingleLevelMode()) << "not before the first frame";
        int32_t loaded = 0;
        controller->add_GameLoaded(qv::MakeDelegateFromLambda<GameController::Handler>(
            [&loaded](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++loaded; }));
        controller->Start();
        controller->Update();
        EXPECT_EQ(loaded, 1) << c.levelName;
        EXPECT_TRUE(loader->IsSingleLevelMode()) << c.levelName;
        EXPECT_EQ(loader->get_CurrentLevelIndex(), c.index) << c.levelName;
        controller->Update();
        EXPECT_EQ(loaded, 1) << "once";
        // Takes the prefab with it, so the next round builds its own. The copy lies outside the
        // holder and survives until it is destroyed at the top of the next round or after the
        // loop.
        TarvoEngine::Object::DestroyImmediate(holder);
    }
    // The controller made this last copy itself, not through the fixture's Make, so it is
    // destroyed by hand. The script asset goes after it, since the copied component takes its
    // class from that asset.
    TarvoEngine::Object::DestroyImmediate(Game::LevelLoader::get_Instance()->get_gameObject());
    DestroySingleObject(script);
}
} // namespace GameControllerTests
