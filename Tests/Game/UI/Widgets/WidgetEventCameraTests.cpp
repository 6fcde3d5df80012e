// The UI event camera: its registry (depth order, the main handler, viewport edges, the layer
// defaults per platform), the hit test through clipped panels, highlight counting and selection,
// and the press/drag/click protocol driven by scripted mouse, touches, keys and axes.
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <algorithm>
#include <cstring>

namespace GameTest
{
namespace
{
using Game::WidgetEventCamera;
using TarvoEngine::RaycastHit;
using TarvoEngine::TouchPhase;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;
using UiLines = std::vector<std::string>;

// Drives the UI event camera frame by frame: a test writes scripted mouse, touch, key or axis
// input into Device(), calls Frame, and compares the message lines gathered in UiCalls(), where
// order counts as much as content. The registry, selection, hover and pointer records are static
// and reached through WidgetEventCamera::S(), so a test that builds several scenes has to destroy
// its objects and reset that state in between. Frame moves the scripted time on by 1/60 s, which
// the double click, stick and tooltip tests rely on. The closing test leaves input aside and
// checks the receivers' method names through reflection.
constexpr int32_t kEventLayer = 8;
constexpr int32_t kEventMask = 1 << kEventLayer;

class WidgetEventCameraTest : public EventCameraFixture
{
  protected:
    // The lines without hover messages (the mouse's hover follows the pointer in every case).
    static UiLines WithoutHover()
    {
        UiLines out;
        for (const std::string& l : UiCalls())
            if (l.find(" OnHover ") == std::string::npos)
                out.push_back(l);
        return out;
    }
    // Compares whole lines, so "A OnPress True*", with the mark for a drag in progress, is not
    // counted as "A OnPress True".
    static size_t Count(const std::string& text)
    {
        return static_cast<size_t>(
            std::count_if(UiCalls().begin(), UiCalls().end(), [&](const std::string& l) { return l == text; }));
    }
    // Mouse button 0 down at `from`, moved to `to` while held, released there.
    void MouseClick(const qv::Ref<WidgetEventCamera>& ec, Vector3 from, Vector3 to)
    {
        // Press, move and release each get a frame of their own, so one click takes 3/60 s. The
        // tests on click timing subtract exactly that.
        Device().mouse = from;
        Device().down[0] = Device().held[0] = true;
        Frame(ec);
        Device().mouse = to;
        Frame(ec);
        Device().held[0] = false;
        Device().up[0] = true;
        Frame(ec);
    }
    // A touch of finger 1 beginning at `from`, moved to `to`, ended there.
    void Tap(const qv::Ref<WidgetEventCamera>& ec, float fromX, float toX, float y = 100, int32_t taps = 1)
    {
        // The finger keeps its id through all three phases, which is what ties them to one
        // pointer. The tap count is passed in, as the device would report it.
        Device().touches = {DeviceTouch(1, fromX, y, TouchPhase::Began, taps)};
        Frame(ec);
        Device().touches = {DeviceTouch(1, toX, y, TouchPhase::Moved, taps)};
        Frame(ec);
        Device().touches = {DeviceTouch(1, toX, y, TouchPhase::Ended, taps)};
        Frame(ec);
    }
};

TEST_F(WidgetEventCameraTest, TheDeeperCameraHandlesInputUntilDisabledAndAnEmptyRegistryHitsNothing)
{
    // Runs before any camera exists: the hit test and both main handler getters must cope with an
    // empty registry.
    RaycastHit hit{};
    EXPECT_FALSE(WidgetEventCamera::HitTest(Vector3{10, 10, 0}, hit));
    EXPECT_TRUE(WidgetEventCamera::get_MainHandler().IsNull());
    EXPECT_TRUE(WidgetEventCamera::get_MainHandlerCamera().IsNull());

    qv::Ref<WidgetEventCamera> back = MakeEventCamera("Back", kEventMask, 0);
    qv::Ref<WidgetEventCamera> front = MakeEventCamera("Front", kEventMask, 5);
    // Depth 5 goes before depth 0 although it was added later, so the registry is sorted by depth
    // and not by creation.
    EXPECT_EQ(WidgetEventCamera::S().cameras->Get(0), front) << "the deeper camera first";
    // One without a camera sorts last and breaks nothing.
    qv::Ref<WidgetEventCamera> bare = Add<WidgetEventCamera>(Make("Bare"));
    bare->Start();
    EXPECT_EQ(WidgetEventCamera::S().cameras->Get(2), bare);
    // 1 places the first argument after the second, so a camera component without a camera goes
    // behind one of depth 0.
    EXPECT_EQ(WidgetEventCamera::CompareByDepth(bare, back), 1);
    // Destroying it takes it out of the registry again, and the rest of the test works with two
    // cameras.
    TarvoEngine::Object::DestroyImmediate(bare->get_gameObject());
    EXPECT_EQ(WidgetEventCamera::get_MainHandler(), front);
    EXPECT_TRUE(front->get_IsMainHandler());
    EXPECT_FALSE(back->get_IsMainHandler());
    EXPECT_EQ(WidgetEventCamera::get_MainHandlerCamera(), front->get_OwnCamera());

    // The button covers the whole screen and both cameras can see its layer, so the active camera
    // tells which of them was asked first.
    MakeButton("A", kEventLayer, Vector4{0, 0, 1000, 500});
    ASSERT_TRUE(WidgetEventCamera::HitTest(Vector3{10, 10, 0}, hit));
    EXPECT_EQ(WidgetEventCamera::S().activeCamera, front->get_OwnCamera()) << "the front camera hit first";
    // Only the main handler reads input.
    Device().touches = {DeviceTouch(1, 10, 10, TouchPhase::Began)};
    // The touch is on the button, yet Update on a camera that is not the main handler must leave
    // it unread. Otherwise two cameras would both send the press.
    back->Update();
    EXPECT_TRUE(UiCalls().empty());
    // Disabling the front camera hands the role to the next in the registry, and the touch ignored
    // above is now taken.
    front->set_enabled(false);
    EXPECT_EQ(WidgetEventCamera::get_MainHandler(), back);
    Frame(back);
    EXPECT_EQ(Count("A OnPress True"), 1u);
    ASSERT_TRUE(WidgetEventCamera::HitTest(Vector3{10, 10, 0}, hit));
    EXPECT_EQ(WidgetEventCamera::S().activeCamera, back->get_OwnCamera());
}

TEST_F(WidgetEventCameraTest, ViewportEdgesAreTestedAndTheLayerDefaultFollowsTheCamera)
{
    // The mask has layers 0 and 8, which gives a value that can be recognised when the layer
    // default is replaced by it.
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask | 1, 0);
    EXPECT_EQ(ec->receiverLayers, kEventMask | 1) << "-1 became the culling mask";
    // The button reaches 10 units past the viewport on every side, so the misses below come from
    // the viewport check and not from the button's edge.
    MakeButton("A", kEventLayer, Vector4{-10, -10, 1010, 510});
    RaycastHit hit{};
    // The edges count as inside: x = 1000 and y = 500 still hit, while 1001 and -1 do not.
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1000, 500, 0}, Vector3{0, 500, 0}})
        EXPECT_TRUE(WidgetEventCamera::HitTest(p, hit)) << p.x << " " << p.y;
    EXPECT_FALSE(WidgetEventCamera::HitTest(Vector3{1001, 250, 0}, hit)) << "off the viewport";
    EXPECT_FALSE(WidgetEventCamera::HitTest(Vector3{-1, 250, 0}, hit));
    // A layer outside the receiver mask is not hit.
    ec->receiverLayers = 1;
    // 1 is layer 0 alone, and the button is on layer 8. The camera still renders it, so the miss
    // is due to the receiver mask.
    EXPECT_FALSE(WidgetEventCamera::HitTest(Vector3{5, 5, 0}, hit));
}

TEST_F(WidgetEventCameraTest, TheTouchPlatformTurnsMouseKeysAndControllerOff)
{
    // Set before the camera is made, because the input defaults are chosen from the platform while
    // it starts up.
    SetPlatform(8);
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    EXPECT_FALSE(ec->mouseInput);
    EXPECT_TRUE(ec->touchInput);
    EXPECT_FALSE(ec->keyboardInput);
    EXPECT_FALSE(ec->controllerInput);
    EXPECT_EQ(ec->get_OwnCamera()->get_eventMask(), 0);
    // A single touch with id 5 counts while pressed.
    MakeButton("A", kEventLayer, Vector4{0, 0, 200, 200});
    Device().touches = {DeviceTouch(5, 100, 100, TouchPhase::Began)};
    Frame(ec);
    EXPECT_EQ(WidgetEventCamera::get_PressedPointerCount(), 1);
    // A pointer that is down counts as dragged as well, even before it has moved.
    EXPECT_EQ(WidgetEventCamera::get_DraggedPointerCount(), 1);
    Device().touches = {DeviceTouch(5, 100, 100, TouchPhase::Ended)};
    Frame(ec);
    EXPECT_EQ(WidgetEventCamera::get_PressedPointerCount(), 0);
    // The touch's record is dropped when it ends, so the table does not grow with new finger ids.
    EXPECT_EQ(WidgetEventCamera::S().touches->get_Count(), 0);
}

TEST_F(WidgetEventCameraTest, HoverCountsItsSourcesAndSelectionSendsFalseBeforeTrue)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    // With keys and controller off, a selection sends no hover message, which keeps the lines
    // below to their own subject.
    ec->keyboardInput = ec->controllerInput = false;
    qv::Ref<TarvoEngine::GameObject> a = MakeButton("A", kEventLayer, Vector4{0, 0, 10, 10});
    qv::Ref<TarvoEngine::GameObject> b = MakeButton("B", kEventLayer, Vector4{0, 0, 10, 10});
    // Two sources switch the highlight on and one switches it off, so the count goes 1, 2, 1 and a
    // single True is sent. The second off brings it to 0 and sends False.
    WidgetEventCamera::SetHighlight(a, true);
    WidgetEventCamera::SetHighlight(a, true);
    WidgetEventCamera::SetHighlight(a, false);
    EXPECT_EQ(UiCalls(), (UiLines{"A OnHover True"}));
    EXPECT_TRUE(WidgetEventCamera::HasHighlight(a));
    WidgetEventCamera::SetHighlight(a, false);
    EXPECT_EQ(UiCalls(), (UiLines{"A OnHover True", "A OnHover False"}));
    EXPECT_FALSE(WidgetEventCamera::HasHighlight(a));

    UiCalls().clear();
    WidgetEventCamera::set_Selected(nullptr);
    EXPECT_TRUE(UiCalls().empty()) << "nothing selected, nothing sent";
    WidgetEventCamera::set_Selected(a);
    WidgetEventCamera::set_Selected(a);
    WidgetEventCamera::set_Selected(b);
    // Selecting A twice sends one message. For B, A first hears False and then B hears True, so at
    // no moment do two objects think they are selected.
    EXPECT_EQ(UiCalls(), (UiLines{"A OnSelect True", "A OnSelect False", "B OnSelect True"}));
    // SetSelection(false) clears only the selected object.
    WidgetEventCamera::SetSelection(a->get_transform(), false);
    EXPECT_EQ(WidgetEventCamera::get_Selected(), b);
    WidgetEventCamera::SetSelection(b->get_transform(), false);
    EXPECT_TRUE(WidgetEventCamera::get_Selected().IsNull());
    // With keys on, the selection is a highlight source too.
    ec->keyboardInput = true;
    UiCalls().clear();
    // The hover line comes before the select line, since the highlight is added on the way to the
    // selection.
    WidgetEventCamera::set_Selected(a);
    EXPECT_EQ(UiCalls(), (UiLines{"A OnHover True", "A OnSelect True"}));
}

TEST_F(WidgetEventCameraTest, AnObjectNoEventCameraRendersStaysSelectedWithTheCameraCount)
{
    MakeEventCamera("Ui", kEventMask, 0);
    // Layer 20 is outside the mask of the one camera there is, so no camera can be found for the
    // object. The selection is kept but no message goes out.
    qv::Ref<TarvoEngine::GameObject> far = MakeButton("Far", 20, Vector4{0, 0, 10, 10});
    LogLines().clear();
    WidgetEventCamera::set_Selected(far);
    EXPECT_EQ(WidgetEventCamera::get_Selected(), far);
    EXPECT_TRUE(UiCalls().empty());
    ASSERT_EQ(LogLines().size(), 1u);
    // The log line ends in the number of registered cameras, which is 1 here.
    EXPECT_EQ(LogLines()[0].back(), '1') << LogLines()[0];
}

// One gesture at y = 100 from x = from to x = to, with the messages it should cause apart from
// hover.
struct PointerCase
{
    const char* name;
    bool touch;
    float from, to;
    UiLines expected;
};

TEST_F(WidgetEventCameraTest, PressDragAndClickFollowTheThresholds)
{
    // The mouse drags at 5 px but not at 3, and no longer clicks at 11 although it is still over
    // A. A touch drags at 50 px but not at 30, and still clicks if it ends on its own object. From
    // 260 to 310 the touch crosses from A (up to 300) to B (from 301), so B gets a drop and A gets
    // neither selection nor click.
    const PointerCase cases[] = {
        {"mouse 3 px", false, 100, 103, {"A OnPress True", "A OnPress False", "A OnSelect True", "A OnClick"}},
        {"mouse 5 px drags and clicks",
         false,
         100,
         105,
         {"A OnPress True", "A OnDrag (5, 0)", "A OnPress False", "A OnSelect True", "A OnClick"}},
        {"mouse 11 px drags, selects, no click",
         false,
         100,
         111,
         {"A OnPress True", "A OnDrag (11, 0)", "A OnPress False", "A OnSelect True"}},
        {"touch 30 px", true, 100, 130, {"A OnPress True", "A OnPress False", "A OnSelect True", "A OnClick"}},
        {"touch 50 px on its object",
         true,
         100,
         150,
         {"A OnPress True", "A OnDrag (50, 0)", "A OnPress False", "A OnSelect True", "A OnClick"}},
        {"touch 50 px onto B", true, 260, 310, {"A OnPress True", "A OnDrag (50, 0)", "A OnPress False", "B OnDrop A"}},
    };
    for (const PointerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
        qv::Ref<TarvoEngine::GameObject> a = MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
        qv::Ref<TarvoEngine::GameObject> b = MakeButton("B", kEventLayer, Vector4{301, 0, 600, 200});
        UiCalls().clear();
        if (c.touch)
            Tap(ec, c.from, c.to);
        else
            MouseClick(ec, Vector3{c.from, 100, 0}, Vector3{c.to, 100, 0});
        EXPECT_EQ(WithoutHover(), c.expected);
        // Every press must be matched by a release, drag or not.
        EXPECT_EQ(WidgetEventCamera::get_PressedPointerCount(), 0);
        // The next case builds a camera and buttons in the same places. Left alive, these would
        // still catch its pointer.
        for (const qv::Ref<TarvoEngine::GameObject>& go : {ec->get_gameObject(), a, b})
            TarvoEngine::Object::DestroyImmediate(go);
        ResetEventCameraState();
    }
}

TEST_F(WidgetEventCameraTest, ClicksCloserThanTheDoubleClickTimeAddADoubleClick)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    const Vector3 p{100, 100, 0};
    // Early in the run: a pointer's first click is no double click.
    Device().now = 0.1f;
    MouseClick(ec, p, p);
    // The release comes at little more than 0.1 s, so a last click time starting at 0 would make
    // it look like the second of a pair.
    EXPECT_EQ(Count("A OnDoubleClick"), 0u);
    // The clicks' releases 0.3 s apart, then 0.4 s.
    Device().now += 0.3f - 3.0f / 60.0f;
    // The click's own three frames give back the 3/60 taken off above, so the releases are 0.3 s
    // apart, within the double click time.
    MouseClick(ec, p, p);
    EXPECT_EQ(Count("A OnDoubleClick"), 1u);
    // The extra second separates this click from the one before it, so it starts a new pair
    // instead of completing one.
    Device().now += 0.4f - 2.0f / 60.0f + 1.0f;
    MouseClick(ec, p, p);
    Device().now += 0.4f - 3.0f / 60.0f;
    // This release comes 0.4 s after the previous one and counts as a plain click. The total is
    // four clicks with one double click.
    MouseClick(ec, p, p);
    EXPECT_EQ(Count("A OnClick"), 4u);
    EXPECT_EQ(Count("A OnDoubleClick"), 1u) << "0.4 s is too slow";
    // A tap of count 2 is a double click at once.
    UiCalls().clear();
    // The tap count alone decides here, without a click shortly before. No select line appears
    // because the mouse clicks had already selected A.
    Tap(ec, 100, 100, 100, 2);
    EXPECT_EQ(WithoutHover(), (UiLines{"A OnPress True", "A OnPress False", "A OnClick", "A OnDoubleClick"}));
}

TEST_F(WidgetEventCameraTest, WithoutKeepPressOnExitThePressMovesToTheObjectUnderThePointer)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    ec->keepPressOnExit = false;
    MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    MakeButton("B", kEventLayer, Vector4{301, 0, 600, 200});
    Device().touches = {DeviceTouch(1, 100, 100, TouchPhase::Began)};
    Frame(ec);
    // The finger leaves A and lands on B while still down. A is released and B pressed under the
    // drag flag, yet the 300 px drag goes to A, where the frame began.
    Device().touches = {DeviceTouch(1, 400, 100, TouchPhase::Moved)};
    Frame(ec);
    EXPECT_EQ(UiCalls(), (UiLines{"A OnPress True", "A OnPress False*", "B OnPress True*", "A OnDrag (300, 0)"}))
        << "* marks dragInProgress";
    // The flag covers the messages sent during the walk and has to be down again once the frame is
    // over.
    EXPECT_FALSE(WidgetEventCamera::S().dragInProgress);
}

TEST_F(WidgetEventCameraTest, SubmitKeysPressAndClickTheSelectionAndKeysNavigate)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    ec->mouseInput = ec->touchInput = false;
    qv::Ref<TarvoEngine::GameObject> a = MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    // Keys act on the selection, so one is made first and its own messages are cleared.
    WidgetEventCamera::set_Selected(a);
    UiCalls().clear();
    Device().keysDown = {13};
    Frame(ec);
    Device().keysUp = {13};
    Frame(ec);
    // The click comes when the key goes up, after the release. There is no select line, since A is
    // selected already.
    EXPECT_EQ(UiCalls(), (UiLines{"A OnPress True", "A OnPress False", "A OnClick"}));
    // w/a/s/d go like the arrows; tab and escape are keys too.
    const std::pair<int32_t, const char*> keys[] = {{119, "A OnKey 273"}, {273, "A OnKey 273"}, {115, "A OnKey 274"},
                                                    {100, "A OnKey 275"}, {97, "A OnKey 276"},  {9, "A OnKey 9"},
                                                    {27, "A OnKey 27"}};
    for (const auto& [key, line] : keys)
    {
        // Cleared for each key, so one key must give exactly one line. 119 (w) has to give the
        // same line as 273.
        UiCalls().clear();
        Device().keysDown = {key};
        Frame(ec);
        EXPECT_EQ(UiCalls(), (UiLines{line})) << key;
    }
    // Typed text (and delete as a backspace) goes to the selection.
    UiCalls().clear();
    // Both arrive in the same frame and are joined into one message, with the backspace after the
    // typed text.
    Device().typed = "hi";
    Device().keysDown = {127};
    Frame(ec);
    EXPECT_EQ(UiCalls(), (UiLines{"A OnInput hi\b"}));
}

TEST_F(WidgetEventCameraTest, AHeldStickStepsEveryQuarterSecondAndExactlyTheThresholdNever)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    ec->mouseInput = ec->touchInput = ec->keyboardInput = false;
    qv::Ref<TarvoEngine::GameObject> a = MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    WidgetEventCamera::set_Selected(a);
    UiCalls().clear();
    // Exactly 0.75 held for a full second must do nothing: the axis has to go past the threshold,
    // not just reach it.
    Device().axes["Vertical"] = 0.75f;
    for (int i = 0; i < 60; ++i)
        Frame(ec);
    EXPECT_TRUE(UiCalls().empty());
    Device().axes["Vertical"] = 1.0f;
    // 60 frames of 1/60 s make one second, and with a step every 0.25 s that is four.
    for (int i = 0; i < 60; ++i)
        Frame(ec);
    EXPECT_EQ(Count("A OnKey 273"), 4u) << "one step per 0.25 s over one second";
    // With the total also at four, the held stick has caused no other message.
    EXPECT_EQ(UiCalls().size(), 4u);
}

TEST_F(WidgetEventCameraTest, SingleTouchModeTakesTheFirstTouchUnderIdOne)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    ec->multiTouch = false;
    MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    MakeButton("B", kEventLayer, Vector4{301, 0, 600, 200});
    // Two fingers begin in the same frame on different buttons. Only A may react, and its pointer
    // is kept under id 1 instead of the finger's own 3.
    Device().touches = {DeviceTouch(3, 100, 100, TouchPhase::Began), DeviceTouch(4, 400, 100, TouchPhase::Began)};
    Frame(ec);
    EXPECT_EQ(UiCalls(), (UiLines{"A OnPress True"}));
    EXPECT_EQ(WidgetEventCamera::S().touches->get_Count(), 1);
    EXPECT_TRUE(WidgetEventCamera::S().touches->ContainsKey(1));
}

TEST_F(WidgetEventCameraTest, ATouchFirstSeenEndingClicksAndALostTouchIsCancelled)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    // A tap shorter than a frame shows up first in its ending phase. The press and the release are
    // then both sent in this one frame, so the click is not lost.
    Device().touches = {DeviceTouch(7, 100, 100, TouchPhase::Ended)};
    Frame(ec);
    EXPECT_EQ(WithoutHover(), (UiLines{"A OnPress True", "A OnPress False", "A OnSelect True", "A OnClick"}));
    EXPECT_EQ(WidgetEventCamera::S().touches->get_Count(), 0);
    // A touch whose end never comes: released without a click once it is gone from the frame.
    UiCalls().clear();
    Device().touches = {DeviceTouch(8, 100, 100, TouchPhase::Began)};
    Frame(ec);
    // The finger vanishes without an ending phase. A must still hear the release, or it would stay
    // pressed, but a cancelled touch is no click.
    Device().touches.clear();
    Frame(ec);
    EXPECT_EQ(UiCalls(), (UiLines{"A OnPress True", "A OnPress False"}));
    EXPECT_EQ(WidgetEventCamera::S().touches->get_Count(), 0);
    EXPECT_EQ(WidgetEventCamera::get_PressedPointerCount(), 0);
}

TEST_F(WidgetEventCameraTest, AHitClippedAwayByItsPanelYieldsToTheNextOnTheRay)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    panel->SetClipMode(1);
    panel->SetClipRegion(Vector4{0, 0, 100, 100});
    // Run by hand, so that the panel has taken in its clip settings before the hit tests ask about
    // them.
    panel->LateUpdate();
    // The last argument is the distance along the ray: 10 here is nearer than 20 for the other
    // button, so this one wins unless the clip area rules it out.
    qv::Ref<TarvoEngine::GameObject> inside = MakeButton("Inside", kEventLayer, Vector4{0, 0, 1000, 500}, 10);
    inside->get_transform()->set_parent(panel->get_transform());
    qv::Ref<TarvoEngine::GameObject> behind = MakeButton("Behind", kEventLayer, Vector4{0, 0, 1000, 500}, 20);
    RaycastHit hit{};
    ASSERT_TRUE(WidgetEventCamera::HitTest(Vector3{20, 20, 0}, hit));
    EXPECT_EQ(hit.m_Collider->get_gameObject(), inside) << "inside the clip area";
    // (500, 250) is on both buttons but outside the panel's 100 by 100 area, so the nearer hit is
    // passed over and the search goes on.
    ASSERT_TRUE(WidgetEventCamera::HitTest(Vector3{500, 250, 0}, hit));
    EXPECT_EQ(hit.m_Collider->get_gameObject(), behind) << "clipped away: the next hit";
    ec->onlyVisibleHits = false;
    ASSERT_TRUE(WidgetEventCamera::HitTest(Vector3{500, 250, 0}, hit));
    EXPECT_EQ(hit.m_Collider->get_gameObject(), inside) << "the nearest hit, visible or not";
}

TEST_F(WidgetEventCameraTest, AReceiverDestroyingTheEventCameraDoesNotBreakTheWalk)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    // Destroys the camera component from within the press message it is sending, so the walk over
    // the pointers has to stop touching it when the call returns. The hook holds its own reference
    // to it.
    UiProbe::PressHook() = [ec] { TarvoEngine::Object::DestroyImmediate(ec); };
    Device().touches = {DeviceTouch(1, 100, 100, TouchPhase::Began)};
    Frame(ec);
    // It must be out of the registry at once, and the hit test afterwards finds no camera to ask.
    EXPECT_EQ(WidgetEventCamera::S().cameras->used, 0);
    EXPECT_TRUE(WidgetEventCamera::get_MainHandler().IsNull());
    RaycastHit hit{};
    EXPECT_FALSE(WidgetEventCamera::HitTest(Vector3{100, 100, 0}, hit));
}

TEST_F(WidgetEventCameraTest, TheRestingMouseHoversScrollsAndShowsItsTooltipAndTheObserverHearsEverything)
{
    qv::Ref<WidgetEventCamera> ec = MakeEventCamera("Ui", kEventMask, 0);
    ec->touchInput = false;
    MakeButton("A", kEventLayer, Vector4{0, 0, 300, 200});
    MakeButton("B", kEventLayer, Vector4{301, 0, 600, 200});
    // Off the screen and on a layer the camera does not render, so the pointer can never hit it.
    // All it hears comes from being the observer.
    qv::Ref<TarvoEngine::GameObject> observer = MakeButton("Observer", 20, Vector4{-2, -2, -1, -1});
    WidgetEventCamera::S().messageObserver = observer;
    // The time scale below 0.9 makes the frame step test the mouse.
    Device().timeScale = 0.5f;
    Device().mouse = Vector3{100, 100, 0};
    Frame(ec);
    EXPECT_EQ(WidgetEventCamera::S().mouseHover, WidgetEventCamera::S().objectUnderPointer);
    Device().axes["Mouse ScrollWheel"] = 0.5f;
    Frame(ec);
    // Without this the wheel would scroll again in every one of the frames that follow.
    Device().axes.clear();
    // One second at rest, enough for the tooltip to appear.
    for (int i = 0; i < 60; ++i)
        Frame(ec);
    // Leaving A takes back the tooltip before the hover, and B's hover follows. The observer hears
    // each message right after its receiver.
    Device().mouse = Vector3{400, 100, 0};
    Frame(ec);
    EXPECT_EQ(UiCalls(),
              (UiLines{"A OnHover True", "Observer OnHover True", "A OnScroll 0.500000", "Observer OnScroll 0.500000",
                       "A OnTooltip True", "Observer OnTooltip True", "A OnTooltip False", "Observer OnTooltip False",
                       "A OnHover False", "Observer OnHover False", "B OnHover True", "Observer OnHover True"}));
    // Between frames the fixed step refreshes what the mouse is over (a miss: the miss target).
    qv::Ref<TarvoEngine::GameObject> miss = Make("Miss");
    WidgetEventCamera::S().missTarget = miss;
    Device().mouse = Vector3{800, 400, 0};
    ec->FixedUpdate();
    EXPECT_EQ(WidgetEventCamera::S().objectUnderPointer, miss);
    // The miss target is written to the mouse's pointer record as well as to the shared object
    // under the pointer.
    EXPECT_EQ(WidgetEventCamera::S().mousePointers->Data()[2]->currentObject, miss);
}

// Messages go by exact method name: no class of the game or the engine answers the long "OnUi"
// spellings, and every answer to one of the fifteen takes at most its one argument.
TEST_F(WidgetEventCameraTest, EveryReceiverClassUsesTheFifteenShortNames)
{
    static const char* const kNames[] = {"OnHover",   "OnPress",    "OnSelect", "OnClick",        "OnDoubleClick",
                                         "OnDrag",    "OnDrop",     "OnInput",  "OnScroll",       "OnKey",
                                         "OnTooltip", "OnActivate", "OnSubmit", "OnInputChanged", "OnLocalize"};
    // The first and the last name tie this table to the names the game sends.
    EXPECT_EQ(Game::UiMessages::Hover()->ToUtf8(), kNames[0]);
    EXPECT_EQ(Game::UiMessages::Localize()->ToUtf8(), kNames[14]);
    struct Walk
    {
        std::vector<std::string> faults;
        int receivers = 0;
    } walk;
    // The walk travels through the user pointer, because the callback is a plain function and the
    // lambda can capture nothing.
    qv::ForEachRegisteredClass(
        [](const qv::TypeInfo* type, void* user)
        {
            auto& w = *static_cast<Walk*>(user);
            // A class's methods are read only after it has been described.
            qv::EnsureDescribed(type);
            for (const qv::MethodInfo* m : type->methods)
            {
                if (m == nullptr || m->name == nullptr)
                    continue;
                if (std::strncmp(m->name, "OnUi", 4) == 0)
                    w.faults.push_back(std::string(type->name) + "." + m->name);
                for (const char* n : kNames)
                    if (std::strcmp(m->name, n) == 0)
                    {
                        // Counts methods, not classes, so a class answering several names adds one
                        // for each.
                        ++w.receivers;
                        if (m->paramCount > 1)
                            w.faults.push_back(std::string(type->name) + "." + m->name + " takes more than one");
                    }
            }
        },
        &walk);
    // The first fault is read only when the check fails, so an empty list is never asked for its
    // front.
    EXPECT_TRUE(walk.faults.empty()) << walk.faults.front();
    // Without a lower limit, a walk that found no methods at all would pass with an empty fault
    // list.
    EXPECT_GE(walk.receivers, 11) << "the probe answers eleven";
}
} // namespace
} // namespace GameTest
