// The inventory receiver: which touch queries it answers, a tap with a message (Touched at the
// landing, the message only when the finger lifts over its collider, a slide off handing the touch
// to the camera's receiver), a touch without a message going straight to the camera, drops, and
// the start-up checks of its item list.
#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/TouchTestSupport.h"

namespace GameTest
{
namespace
{
using TarvoEngine::Vector3;

// The screen the main camera renders to: the touch suites' 1000 x 500 pixels.
class TouchSuiteScreen final : public ScreenManager
{
  public:
    // The touch fixture's own size, so that the pixels the camera computes match those the touch
    // suites count with.
    int GetWidth() const override { return int(TouchFixture::kWidth); }
    int GetHeight() const override { return int(TouchFixture::kHeight); }
};

// Tests the receiver against real picking: with a physics manager, a screen and a camera in place,
// a world point becomes a pixel and the ray through it meets the receiver's box. The probes on the
// receiver and on the camera object, and a Touched handler, write to Calls(), so a test can check
// the order of events across both touch receivers.
class ReceiveInventoryTest : public TouchFixture
{
  protected:
    void TearDown() override
    {
        TouchFixture::TearDown();
        CleanupScreenManager();
        // Put back before the test's manager is destroyed, so that the global slot is not left
        // pointing to a dead object; the SDK goes last, after the manager that uses it.
        SetManagerByIndex(kPhysicsManager, m_PreviousPhysics);
        DestroySingleObject(m_Physics);
        CleanupPhysics();
    }
    // A main camera at (0, 0, -10) facing the receiver's unit box at the origin; the camera side's
    // receiver (with a probe) on the controller's main camera object; a HUD.
    void SetUp() override
    {
        TouchFixture::SetUp();
        // In place before the camera is made, whose pixel mapping depends on the screen's size.
        InitScreenManager(new TouchSuiteScreen());
        {
            // The capture covers the start of physics alone; its own scope ends it, so that later
            // output is not swallowed.
            ConsoleCapture quiet;
            InitializePhysics();
        }
        m_PreviousPhysics = GetManagerByIndex(kPhysicsManager);
        m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Physics->ResetDefaults();
        SetManagerByIndex(kPhysicsManager, m_Physics);
        qv::Ref<TarvoEngine::GameObject> cameraObject = Make("Main Camera");
        cameraObject->set_tag(QV_STR(u"MainCamera"));
        cameraObject->get_transform()->set_position(Vector3{0, 0, -10});
        cameraObject->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(cameraObject);
        Add<TouchProbe>(cameraObject);
        // The controller finds the camera side's receiver through this object; without it a touch
        // handed on would have nowhere to go.
        Add<Game::GameController>(Make("Game Controller"))->mainCamera = cameraObject->get_transform();
        Add<Game::HUD>(Make("HUD"));
    }
    qv::Ref<Game::PuzzleItemReceiveInventory> Receiver(const char* message)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Keyhole");
        go->AddComponent<TarvoEngine::BoxCollider>();
        Add<Game::TouchReceiver>(go);
        Add<TouchProbe>(go);
        qv::Ref<Game::PuzzleItemReceiveInventory> item = Add<Game::PuzzleItemReceiveInventory>(go);
        // A null message stays null rather than becoming an empty text: the item then counts as
        // having none.
        item->message = message == nullptr ? nullptr : Text(message);
        // One item, because Start() asserts on an empty list or an empty entry.
        item->items->Add(Add<Game::InventoryItem>(Make("Key")));
        item->Start();
        item->SetState(2);
        item->add_Touched(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back("Touched"); }));
        return item;
    }
    // A touch whose current pixel position shows the world point.
    static qv::Ref<Game::TouchInfo> TouchAt(Vector3 world, int32_t finger = 0)
    {
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        touch->finger = finger;
        MoveTo(touch, world);
        touch->startPixelPosition = touch->pixelPosition;
        return touch;
    }
    static void MoveTo(const qv::Ref<Game::TouchInfo>& touch, Vector3 world)
    {
        Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(world);
        touch->pixelPosition = TarvoEngine::Vector2{p.x, p.y};
    }
    static qv::Ref<System::String> Shown() { return Game::HUD::get_Instance()->get_MessageText(); }

  private:
    Object* m_PreviousPhysics = nullptr;
    Object* m_Physics = nullptr;
};

TEST_F(ReceiveInventoryTest, PlainTouchPickingPassesThroughUnlessAMessageOrALockedTouchListenerWantsIt)
{
    qv::Ref<Game::PuzzleItemReceiveInventory> plain = Receiver(nullptr);
    qv::Ref<Game::PuzzleItemReceiveInventory> withMessage = Receiver("A keyhole.");
    qv::Ref<Game::PuzzleItemReceiveInventory> listened = Receiver(nullptr);
    // Does nothing when called: that someone listens is enough to make the item answer.
    listened->add_LockedTouch(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) {}));
    const TarvoEngine::Ray ray{Vector3{0, 0, -10}, Vector3{0, 0, 1}};
    const struct
    {
        // Kinds 2 and 3 are answered by all three items; 0, 1 and 4 only when the item has a
        // message or a LockedTouch listener, and otherwise the touch passes through.
        int32_t kind;
        bool plain;
    } cases[] = {{0, false}, {1, false}, {4, false}, {2, true}, {3, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(plain->CanTouch(ray, c.kind), c.plain) << "kind " << c.kind;
        EXPECT_TRUE(withMessage->CanTouch(ray, c.kind)) << "kind " << c.kind;
        EXPECT_TRUE(listened->CanTouch(ray, c.kind)) << "kind " << c.kind;
    }
}

TEST_F(ReceiveInventoryTest, ATapShowsTheMessageOnlyWhenLiftedOverTheReceiver)
{
    qv::Ref<Game::PuzzleItemReceiveInventory> item = Receiver("A keyhole.");
    qv::Ref<Game::TouchReceiver> own = item->get_gameObject()->GetComponent<Game::TouchReceiver>();
    qv::Ref<Game::TouchReceiver> camera = Game::GameController::get_Instance()->get_CameraTouchReceiver();

    // Slid off: the camera takes the touch, no message.
    qv::Ref<Game::TouchInfo> slide = TouchAt(Vector3{0, 0, 0});
    // Touched comes with the landing, before it is known whether the finger will lift here or
    // slide off.
    own->AddTouch(slide);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Keyhole OnTouchAdded 0", "Touched"}));
    own->UpdateTouch(slide);
    EXPECT_EQ(own->get_TouchCount(), 1) << "still over the receiver";
    // The box reaches 0.5 from the origin, so x = 3 is well off it.
    MoveTo(slide, Vector3{3, 0, 0});
    // One update both lets the touch go and hands it to the camera, so just one receiver holds it.
    own->UpdateTouch(slide);
    EXPECT_EQ(own->get_TouchCount(), 0);
    EXPECT_EQ(camera->get_TouchCount(), 1);
    EXPECT_EQ(Calls().back(), "Main Camera OnTouchAdded 0");
    camera->RemoveTouch(slide);
    EXPECT_TRUE(Shown().IsNull());

    // Lifted over the receiver: the message.
    Calls().clear();
    // Still inside the box's 0.5, and finger 1 to tell its calls from the slide's.
    qv::Ref<Game::TouchInfo> tap = TouchAt(Vector3{0.2f, 0.1f, 0}, 1);
    own->AddTouch(tap);
    own->UpdateTouch(tap);
    // The pixel position is still over the box at this moment, and that decides whether the
    // message shows.
    own->RemoveTouch(tap);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Keyhole OnTouchAdded 1", "Touched", "Keyhole OnTouchUpdate 1",
                                                 "Keyhole OnTouchRemoved 1"}));
    ASSERT_FALSE(Shown().IsNull());
    EXPECT_EQ(Shown()->ToUtf8(), "A keyhole.");
    EXPECT_EQ(camera->get_TouchCount(), 0);
}

TEST_F(ReceiveInventoryTest, WithoutAMessageEachTouchGoesOnToTheCameraAfterTouched)
{
    qv::Ref<Game::PuzzleItemReceiveInventory> item = Receiver(nullptr);
    qv::Ref<Game::TouchReceiver> own = item->get_gameObject()->GetComponent<Game::TouchReceiver>();
    // The touch is passed on within AddTouch() itself: no update or lift is needed, and the
    // receiver is empty on return.
    own->AddTouch(TouchAt(Vector3{0, 0, 0}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Keyhole OnTouchAdded 0", "Touched", "Main Camera OnTouchAdded 0"}));
    EXPECT_EQ(own->get_TouchCount(), 0);
    EXPECT_TRUE(Shown().IsNull());
}

TEST_F(ReceiveInventoryTest, ADropRaisesItemDroppedWithTheItemsObjectOnlyWhenSomeoneListens)
{
    qv::Ref<Game::PuzzleItemReceiveInventory> item = Receiver(nullptr);
    qv::Ref<Game::InventoryItem> key = item->items->get_Item(0);
    // Nobody listens yet: the drop goes unanswered and does not count as a touch either.
    item->DropItem(key, TarvoEngine::Vector2{1, 2});
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(item->get_IsSolved()) << "a drop neither solves nor changes state";
    item->add_ItemDropped(qv::MakeDelegateFromLambda<Game::PuzzleItemReceiveInventory::ItemHandler>(
        [](qv::Ref<TarvoEngine::GameObject> go) { Calls().push_back("dropped " + go->get_name()->ToUtf8()); }));
    item->DropItem(key, TarvoEngine::Vector2{1, 2});
    EXPECT_EQ(Calls(), std::vector<std::string>{"dropped Key"});
    item->ForwardSolve();
    EXPECT_TRUE(item->get_IsSolved());
}

TEST_F(ReceiveInventoryTest, AnEmptyItemListOrAnEmptyEntryIsAssertedAndWarnedNamingTheObject)
{
    // Declared before the capture, whose handler writes into it by reference, so it outlives the
    // handler.
    std::vector<std::string> asserted;
    using Callback = qv::Ref<Game::GameAssertWithContextCallback>;
    // Takes the setter, the new handler and the present one, which is set again when the capture
    // ends.
    ScopedGlobal<Callback> capture([](Callback c) { Game::GameDebug::S().AssertWithContextHandler = c; },
                                   qv::MakeDelegateFromLambda<Game::GameAssertWithContextCallback>(
                                       [&](bool ok, qv::Ref<System::String> text, qv::Ref<TarvoEngine::Object>)
                                       {
                                           if (!ok)
                                               asserted.push_back(text->ToUtf8());
                                       }),
                                   Game::GameDebug::S().AssertWithContextHandler);
    for (bool emptyEntry : {false, true})
    {
        // Cleared each round, so that the counts of 1 below belong to this item alone.
        asserted.clear();
        LogLines().clear();
        LogContextIds().clear();
        qv::Ref<Game::PuzzleItemReceiveInventory> item = Add<Game::PuzzleItemReceiveInventory>(Make("Tray"));
        // An added null gives the list a count of 1, so a check of the count alone would miss it.
        if (emptyEntry)
            item->items->Add(nullptr);
        item->Start();
        ASSERT_EQ(asserted.size(), 1u) << emptyEntry;
        EXPECT_NE(asserted[0].find("Tray"), std::string::npos) << asserted[0];
        ASSERT_EQ(LogLines().size(), 1u);
        // A warning's line starts with "2 "; its context is the game object, not the component.
        EXPECT_EQ(LogLines()[0].substr(0, 2), "2 ");
        EXPECT_EQ(LogContextIds()[0], item->get_gameObject()->GetInstanceID());
    }
}
} // namespace
} // namespace GameTest
