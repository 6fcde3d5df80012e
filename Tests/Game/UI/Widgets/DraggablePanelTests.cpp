// The draggable panel by scripted pointer messages on the event camera's world (1000 x 500, rays
// straight down z, so world units are pixels): the lock on content that fits, spring-back, the
// rubber band and the clamp, a touch drag over an item through the forwarder, the wheel, bars that
// fade while moving, paging, the two-way bars, the finish callback, coasting at time scale 0 with
// nothing allocated, and scene data without a panel, grid or finite values.
#include "Game/Core/GameNames.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/CenterOnChild.h"
#include "Game/UI/Widgets/DragPanelContents.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/SpringPanel.h"
#include "Game/UI/Widgets/WidgetGrid.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gc/gc.h>
#include <limits>
#include <string>

namespace GameTest::DraggablePanelSuite
{
using Game::DraggablePanelWidget;
using Game::ReboundMode;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// The helpers call the panel's handlers directly instead of going through the event camera, so a
// test decides the exact steps. Press, DragTo and Release share `pointer` and `start`: Press
// creates the pointer, and DragTo reads it, so a drag needs a press before it.
class DraggablePanelTest : public EventCameraFixture
{
  protected:
    void SetUp() override
    {
        EventCameraFixture::SetUp();
        camera = MakeEventCamera("UI Camera", -1, 0);
        material = MakeMaterial("A", Game::Names::kWidgetShader);
    }
    // A hard-clipped window of `clip` over a list with one quad widget of `content` size centred at
    // `at`, started.
    qv::Ref<DraggablePanelWidget> List(Vector2 clip, Vector2 content, Vector3 at = Vector3{})
    {
        panel = MakePanel("List");
        panel->SetClipMode(int32_t(Game::PanelClipMode::Hard));
        panel->SetClipRegion(Vector4{0, 0, clip.x, clip.y});
        qv::Ref<DraggablePanelWidget> list = Add<DraggablePanelWidget>(panel->get_gameObject());
        // With this on, the distance a drag needs to start is taken off the scroll. It is off here
        // so that a test can compare the list's position with the pointer's whole way; the touch
        // test turns it on again.
        list->absorbDragThreshold = false;
        // A zero width leaves the list empty, which the paging test uses to add its own cells.
        if (content.x > 0)
        {
            qv::Ref<QuadWidget> w = AddWidget(panel, material, 0);
            // The quad's size is its scale, so content of 400 x 50 centred at x 100 spans -100 to
            // 300.
            w->get_transform()->set_localScale(Vector3{content.x, content.y, 1});
            w->get_transform()->set_localPosition(at);
        }
        return list;
    }
    void Press(const qv::Ref<DraggablePanelWidget>& list, Vector2 at)
    {
        // The handlers read the pointer, its camera and the hit from the event camera's shared
        // state, so a press by hand has to fill these in before HandlePress runs.
        auto& s = Game::WidgetEventCamera::S();
        pointer = qv::New<Game::Pointer>();
        pointer->position = at;
        start = at;
        s.activePointer = pointer;
        s.activePointerId = 1;
        s.activeCamera = camera->get_OwnCamera();
        s.latestHit.m_Point = Vector3{at.x, at.y, 10};
        list->HandlePress(true);
    }
    void DragTo(const qv::Ref<DraggablePanelWidget>& list, Vector2 to)
    {
        // The step is measured against the old position, so it must be taken before the next line
        // overwrites it. Travel is different: it counts from the press, not from the last step.
        const Vector2 delta{to.x - pointer->position.x, to.y - pointer->position.y};
        pointer->position = to;
        pointer->travel = Vector2{to.x - start.x, to.y - start.y};
        list->HandleDrag(delta);
    }
    void Release(const qv::Ref<DraggablePanelWidget>& list) { list->HandlePress(false); }
    void Late(const qv::Ref<DraggablePanelWidget>& list, float dt = 1.0f / 60.0f)
    {
        // The clock moves before the update, so the panel sees `dt` as the real time since its
        // last frame. Time scale plays no part in it.
        Device().now += dt;
        list->LateUpdate();
    }
    static float X(const qv::Ref<DraggablePanelWidget>& list) { return list->get_transform()->get_localPosition().x; }
    static float Y(const qv::Ref<DraggablePanelWidget>& list) { return list->get_transform()->get_localPosition().y; }
    // The spring component is missing until something has made the list spring, so callers have to
    // allow for null as well as for a disabled spring.
    static qv::Ref<Game::SpringPanel> Spring(const qv::Ref<DraggablePanelWidget>& list)
    {
        return list->get_gameObject()->GetComponent<Game::SpringPanel>();
    }
    // A bar without sprites: its alpha and values are what the panel wrote.
    qv::Ref<Game::ScrollBarWidget> Bar(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<Game::ScrollBarWidget> bar = Add<Game::ScrollBarWidget>(go);
        bar->foreground = Add<Game::SpriteWidget>(Make((std::string(name) + " Thumb").c_str()));
        return bar;
    }

    qv::Ref<Game::WidgetEventCamera> camera;
    qv::Ref<TarvoEngine::Material> material;
    qv::Ref<Game::WidgetPanel> panel;
    qv::Ref<Game::Pointer> pointer;
    Vector2 start{};
};

TEST_F(DraggablePanelTest, ContentThatFitsIsLockedOnlyWithLockWhenFitsAndOtherwiseSpringsBack)
{
    for (bool lock : {true, false})
    {
        SCOPED_TRACE(lock);
        qv::Ref<DraggablePanelWidget> list = List(Vector2{200, 100}, Vector2{50, 50});
        list->lockWhenFits = lock;
        list->Start();
        Press(list, Vector2{500, 250});
        DragTo(list, Vector2{600, 250});
        // Without the lock a step that starts with the content inside counts in full, even though
        // this one ends with the content partly outside the window.
        EXPECT_FLOAT_EQ(X(list), lock ? 0.0f : 100.0f) << "from inside: the pointer's whole way";
        Release(list);
        qv::Ref<Game::SpringPanel> spring = Spring(list);
        // With the lock there may be no spring at all, so liveness is tested before the component
        // is asked whether it is enabled.
        EXPECT_EQ(qv::IsLive(spring.get()) && spring->get_enabled(), !lock);
        if (!lock)
        {
            EXPECT_FLOAT_EQ(spring->strength, 13.0f);
            // The 50 wide content reaches from 75 to 125 after the drag while the window ends at
            // 100, so 25 of the 100 are taken back.
            EXPECT_TRUE(spring->target == (Vector3{75, 0, 0})) << "back until its right edge is inside";
        }
    }
}

TEST_F(DraggablePanelTest, PastTheEdgeSpringMovesAtHalfSpeedAndClampPullsBackEveryStep)
{
    struct Case
    {
        ReboundMode mode;
        bool resist;
        float past;  // own x after a step of 50 that ends 10 past the edge
        float after; // and after a further step of 40
    } cases[] = {{ReboundMode::Spring, true, 10.0f, 30.0f},
                 {ReboundMode::Spring, false, 10.0f, 50.0f},
                 {ReboundMode::Clamp, true, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << " resist " << c.resist);
        // 400 wide content in a 200 wide window, its left edge at the window's.
        qv::Ref<DraggablePanelWidget> list = List(Vector2{200, 100}, Vector2{400, 50}, Vector3{100, 0, 0});
        list->reboundMode = c.mode;
        list->resistOutOfBounds = c.resist;
        list->Start();
        Press(list, Vector2{500, 250});
        // The content spans -100 to 300 and the window -100 to 100. Moving 40 to the left leaves
        // it covering the window on both sides, so neither resistance nor clamp applies yet.
        DragTo(list, Vector2{460, 250});
        EXPECT_FLOAT_EQ(X(list), -40.0f) << "inside: the pointer's whole way";
        // From -40 a step of 50 ends at 10, where the content's left edge stands 10 inside the
        // window. The step began in bounds, so Spring takes it whole, while Clamp puts the list
        // back at 0.
        DragTo(list, Vector2{510, 250});
        EXPECT_NEAR(X(list), c.past, 1e-3f);
        // This step begins out of bounds. With resistance the 40 count as 20, giving 10 + 20 = 30;
        // without it they count in full, giving 50; Clamp returns to 0 again.
        DragTo(list, Vector2{550, 250});
        EXPECT_NEAR(X(list), c.after, 1e-3f);
        // The clip region is in the list's own space, so its centre has to move by the opposite
        // amount for the visible window to stay where it is.
        EXPECT_NEAR(panel->GetClipRegion().x, -X(list), 1e-3f) << "the window stays on screen";
        Release(list);
        qv::Ref<Game::SpringPanel> spring = Spring(list);
        // Clamp has already corrected each step, so a release finds nothing out of bounds to
        // spring back from.
        EXPECT_EQ(qv::IsLive(spring.get()) && spring->get_enabled(), c.mode == ReboundMode::Spring);
    }
}

TEST_F(DraggablePanelTest, ATouchDragOverAnItemScrollsTheListAndTheItemGetsNoClick)
{
    // The window and the item round the screen's centre, where rays meet the world.
    qv::Ref<DraggablePanelWidget> list = List(Vector2{200, 100}, Vector2{50, 400}, Vector3{500, 250, 0});
    // The window moves to the content's centre, which List leaves at the origin. It then covers y
    // 200 to 300 of content reaching from 50 to 450, which leaves 150 of travel either way.
    panel->SetClipRegion(Vector4{500, 250, 200, 100});
    list->absorbDragThreshold = true;
    list->Start();
    qv::Ref<TarvoEngine::GameObject> item = MakeButton("Item", 0, Vector4{400, 200, 600, 300});
    // The item is a child of the list and has its own collider, so the touch lands on the item and
    // the list moves only through the forwarder added next.
    item->get_transform()->SetParent(list->get_transform(), false);
    Add<Game::DragPanelContents>(item)->Start();
    auto touch = [&](float y, TarvoEngine::TouchPhase phase)
    {
        // Frame turns surviving touches stationary afterwards, so each call replaces the whole
        // list with one touch in the wanted phase. The same finger id makes them a single gesture.
        Device().touches = {DeviceTouch(1, 500, y, phase)};
        Frame(camera);
    };
    touch(210, TarvoEngine::TouchPhase::Began);
    touch(251, TarvoEngine::TouchPhase::Moved); // 41: just past the touch drag distance
    for (float y = 260; y <= 310; y += 10)
        touch(y, TarvoEngine::TouchPhase::Moved);
    // The finger lifts where it last was, so the release adds no movement of its own.
    touch(310, TarvoEngine::TouchPhase::Ended);
    const std::vector<std::string>& calls = UiCalls();
    ASSERT_FALSE(calls.empty());
    // The log also holds the drag messages between the two, so the press and release are checked
    // at its ends and the click by counting.
    EXPECT_EQ(calls.front(), "Item OnPress True");
    EXPECT_EQ(calls.back(), "Item OnPress False");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Item OnClick"), 0) << "a drag on the list is no click";
    // After the start at 251 the list follows 9 pixels to 260 and then five steps of 10, which is
    // 59.
    EXPECT_NEAR(Y(list), 100.0f - 41.0f, 1e-3f) << "100 up less the 41 pixels the drag took to start";
}

TEST_F(DraggablePanelTest, OppositeWheelTicksCancelThePushInsteadOfAddingToIt)
{
    struct Case
    {
        float first, second;
        // Two ticks up push the content down, hence -1. For 1 and -1 a plain sum would be 0 and
        // the content would stay; the expected sign is that of the second tick alone.
        int sign; // of the content's move
    } cases[] = {{1, 1, -1}, {1, -1, 1}, {-1, 1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.first << ", " << c.second);
        qv::Ref<DraggablePanelWidget> list = List(Vector2{200, 100}, Vector2{50, 400});
        list->wheelSpeed = 1.0f;
        list->Start();
        list->HandleScroll(c.first);
        list->HandleScroll(c.second);
        // The first frame only starts the real-time measurement and has no step length yet, so it
        // takes a second one for the push to show.
        Late(list);
        Late(list);
        EXPECT_EQ(Y(list) > 0 ? 1 : Y(list) < 0 ? -1 : 0, c.sign);
    }
}

TEST_F(DraggablePanelTest, WhileMovingBarsFadeInAtSixPerSecondAndOutAtThreeOnceTheMomentumIsSpent)
{
    qv::Ref<DraggablePanelWidget> list = List(Vector2{200, 100}, Vector2{50, 400});
    list->barVisibility = Game::ScrollBarVisibility::WhileMoving;
    list->verticalBar = Bar("Bar");
    list->Start();
    EXPECT_FLOAT_EQ(list->verticalBar->get_Alpha(), 1.0f) << "scrollable at Start";
    // The bar starts fully visible, so it is hidden by hand to make the fade in measurable.
    list->verticalBar->set_Alpha(0.0f);
    Late(list); // the first real-time frame measures nothing
    Press(list, Vector2{500, 250});
    DragTo(list, Vector2{500, 260});
    // A tenth of a second at 6 per second gives 0.6. The next equal step would reach 1.2, so the
    // value of 1 after it also checks the upper limit.
    Late(list, 0.1f);
    EXPECT_NEAR(list->verticalBar->get_Alpha(), 0.6f, 1e-4f);
    Late(list, 0.1f);
    EXPECT_FLOAT_EQ(list->verticalBar->get_Alpha(), 1.0f);
    // The drag has left momentum behind, which would count as moving and hold the bar visible
    // after the release. With it cleared, the next frame already fades: 1 - 0.1 x 3 = 0.7.
    list->set_Momentum(Vector3{});
    Release(list);
    Late(list, 0.1f);
    EXPECT_NEAR(list->verticalBar->get_Alpha(), 0.7f, 1e-4f) << "out at 3 per second";
}

TEST_F(DraggablePanelTest, PagingMovesAtHalfSpeedPastTheEndsAndSettlesOnTheNearestChild)
{
    qv::Ref<DraggablePanelWidget> list = List(Vector2{200, 100}, Vector2{});
    qv::Ref<Game::WidgetGrid> grid = Add<Game::WidgetGrid>(list->get_gameObject());
    list->snapToChildren = true;
    // Awake has already run once without a grid, so it is called again now that both the paging
    // flag and the grid are there.
    list->Awake(); // the grid came after the panel
    for (int32_t i = 0; i < 5; ++i)
    {
        qv::Ref<QuadWidget> cell = AddWidget(panel, material, i);
        cell->get_transform()->set_localScale(Vector3{200, 100, 1});
    }
    grid->Start();
    list->Start();
    Press(list, Vector2{500, 250});
    DragTo(list, Vector2{520, 250});
    EXPECT_FLOAT_EQ(X(list), 20.0f) << "on the first page: the whole way";
    // Whether a step is halved depends on where it begins. This one begins at 20, before the first
    // page, so 40 count as 20.
    DragTo(list, Vector2{560, 250});
    EXPECT_FLOAT_EQ(X(list), 40.0f) << "before the first page: half speed";
    // The step crosses back over the first page, but it began at 40, outside, so all of it is
    // halved: 40 - 180 / 2 = -50.
    DragTo(list, Vector2{380, 250});
    EXPECT_FLOAT_EQ(X(list), -50.0f);
    DragTo(list, Vector2{280, 250});
    EXPECT_FLOAT_EQ(X(list), -150.0f) << "back among the pages: the whole way";
    // The momentum is set by hand, replacing what the drags built up, so that the coasting
    // distance worked out below does not depend on how it is gathered.
    list->set_Momentum(Vector3{-40, 0, 0});
    Release(list);
    qv::Ref<Game::SpringPanel> spring = Spring(list);
    ASSERT_TRUE(qv::IsLive(spring.get()));
    // At -150 with a fling of -40 a step, coasting a second carries it on: the nearest page there.
    Vector3 coast{-40, 0, 0};
    const float stop = -150.0f + Game::WidgetMath::DampVelocity(coast, 9.0f, 1.0f).x;
    // Page i lies at -200 x i. Five cells make 4 the last index, so a fling that would coast
    // further still ends on the last page.
    const float nearest = -200.0f * std::min(4.0f, std::round(-stop / 200.0f));
    EXPECT_LT(nearest, -200.0f) << "the fling goes beyond the page under the window";
    EXPECT_FLOAT_EQ(spring->target.x, nearest);
    // The current child has to be the page the spring is heading for, not the one under the window
    // at the release.
    EXPECT_TRUE(list->get_CurrentChild() == list->get_transform()->GetChild(int32_t(-nearest / 200.0f)));

    // A jump takes effect at once: child 2 belongs at -400, and both the list and its window are
    // checked without a frame in between.
    list->JumpToChild(list->get_transform()->GetChild(2));
    EXPECT_FLOAT_EQ(X(list), -400.0f);
    EXPECT_FLOAT_EQ(panel->GetClipRegion().x, 400.0f);
}

TEST_F(DraggablePanelTest, BarsAndScrollFractionsFollowEachOtherWithoutFeedback)
{
    // Content from 100 down to -100 in a window of 100 at its top.
    qv::Ref<DraggablePanelWidget> list = List(Vector2{100, 100}, Vector2{100, 200});
    panel->SetClipRegion(Vector4{0, 50, 100, 100});
    list->verticalBar = Bar("Bar");
    list->Start();
    // The window shows 100 of 200 units, so the bar covers half. Its centre at 50 puts its top
    // edge at the content's top, which is scroll value 0.
    EXPECT_FLOAT_EQ(list->verticalBar->get_BarSize(), 0.5f);
    EXPECT_FLOAT_EQ(list->verticalBar->get_ScrollValue(), 0.0f);
    // The window can travel 200 - 100 = 100 units. Fraction 1 takes its centre from 50 to -50, and
    // the list rises by the same 100 to hold the window in place on screen.
    list->ScrollToFraction(0, 1, false);
    EXPECT_FLOAT_EQ(panel->GetClipRegion().y, -50.0f) << "the bottom shows";
    EXPECT_FLOAT_EQ(Y(list), 100.0f);
    list->ScrollToFraction(0, 0, false);
    // Half of the 100 units of travel brings the window's centre from 50 to 0. The change comes
    // from the bar this time, so the list has to move without setting the bar's value in turn.
    list->verticalBar->set_ScrollValue(0.5f);
    EXPECT_FLOAT_EQ(panel->GetClipRegion().y, 0.0f) << "the bar scrolls the list";
    EXPECT_FLOAT_EQ(list->verticalBar->get_ScrollValue(), 0.5f) << "and is not written back";

    // A reference of its own keeps the bar reachable after the list, through which it was found,
    // is destroyed.
    qv::Ref<Game::ScrollBarWidget> bar = list->verticalBar;
    TarvoEngine::Object::DestroyImmediate(list);
    bar->set_ScrollValue(1.0f); // would scroll the destroyed list
    EXPECT_TRUE(bar->onChange.IsNull()) << "the list let go of its bar";
}

TEST_F(DraggablePanelTest, DragFinishedComesOnReleaseAndOnceWhenTheMomentumDiesEvenAtTimeScaleZero)
{
    // Content 4000 high leaves room to coast in either direction without meeting an edge, so no
    // spring mixes into the movement.
    qv::Ref<DraggablePanelWidget> list = List(Vector2{200, 100}, Vector2{50, 4000});
    int finished = 0;
    list->dragFinished = qv::MakeDelegateFromLambda<DraggablePanelWidget::DragFinished>([&finished] { ++finished; });
    list->Start();
    Device().timeScale = 0.0f;
    // One frame before the press gives the real-time clock its starting point; the first frame
    // after the release then has a length to coast by.
    Late(list);
    Press(list, Vector2{500, 250});
    DragTo(list, Vector2{500, 270});
    Release(list);
    EXPECT_EQ(finished, 1);
    const float released = Y(list);
    Late(list);
    EXPECT_GT(Y(list), released) << "coasting in real time";
    // The collector's total counts bytes ever allocated and does not fall when memory is freed, so
    // an equal value after the loop means no collected allocation took place in it.
    const size_t before = GC_get_total_bytes();
    // 600 frames of a sixtieth are ten seconds, enough for the momentum to die. The second finish
    // callback falls inside this loop, so it is covered by the allocation check too.
    for (int frame = 0; frame < 600; ++frame)
        Late(list);
    EXPECT_EQ(GC_get_total_bytes() - before, 0u) << "a coasting frame allocates nothing";
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(list->get_Momentum().get_magnitude(), 0.0f);
}

TEST_F(DraggablePanelTest, BadSceneDataWarnsOnceAndRunsOn)
{
    // Later checks are relative to this count, so each faulty list has to add exactly one warning,
    // however many calls follow on it.
    const size_t warnings = LinesOfType('2');
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare");
    qv::Ref<DraggablePanelWidget> lone = Add<DraggablePanelWidget>(bare);
    lone->Start();
    Press(lone, Vector2{500, 250});
    DragTo(lone, Vector2{540, 250});
    lone->HandleScroll(1.0f);
    Late(lone);
    EXPECT_EQ(bare->get_transform()->get_localPosition().x, 0.0f) << "no panel: input ignored";
    EXPECT_EQ(LinesOfType('2'), warnings + 1);

    // This is the same geometry as in the edge test: the first step ends 10 past the edge, and the
    // second counts 40 as 20, giving 30.
    qv::Ref<DraggablePanelWidget> paging = List(Vector2{200, 100}, Vector2{400, 50}, Vector3{100, 0, 0});
    paging->snapToChildren = true;
    paging->Awake();
    EXPECT_EQ(LinesOfType('2'), warnings + 2) << "paging without a grid";
    paging->Start();
    Press(paging, Vector2{500, 250});
    DragTo(paging, Vector2{510, 250});
    DragTo(paging, Vector2{550, 250});
    EXPECT_FLOAT_EQ(X(paging), 30.0f) << "acts as off: the plain rubber band";

    qv::Ref<DraggablePanelWidget> odd = List(Vector2{200, 100}, Vector2{50, 400});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    odd->momentumGain = nan;
    odd->wheelSpeed = std::numeric_limits<float>::infinity();
    odd->dragAxes = Vector3{nan, 1, 1};
    odd->resetPosition = Vector2{0, nan};
    // Awake runs again to check the values just written. Numbers that are not finite are replaced
    // one by one: the bad axis becomes 1 while the other two keep their values.
    odd->Awake();
    EXPECT_EQ(LinesOfType('2'), warnings + 3) << "one warning for all of them";
    EXPECT_EQ(odd->momentumGain, 35.0f);
    EXPECT_EQ(odd->wheelSpeed, 0.0f);
    EXPECT_TRUE(odd->dragAxes == (Vector3{1, 1, 1}));
    EXPECT_TRUE(odd->resetPosition == (Vector2{0, 0}));
    qv::Ref<Game::ScrollBarWidget> bar = Bar("Bar");
    odd->verticalBar = bar;
    odd->Start();
    // The field is written directly so that the bad number reaches the list's handler as it is,
    // without passing through the bar's setter.
    bar->scrollValue = nan;
    odd->OnVerticalBar(bar);
    EXPECT_TRUE(std::isfinite(panel->GetClipRegion().y)) << "a bar value that is not a number counts as 0";
}

// ---- centring on a child and the content forwarder ----

class CenterOnChildTest : public DraggablePanelTest
{
  protected:
    // Items at the given local x (and y) under a centring object on a list clipped to 200 x 100
    // over content 2000 wide; the list and centring started.
    qv::Ref<Game::CenterOnChild> Centring(std::initializer_list<Vector2> items, Vector3 axes = Vector3{1, 1, 1})
    {
        // Content of 2000 x 2000 keeps the drags in these tests well inside the bounds, so Clamp
        // leaves the positions untouched.
        list = List(Vector2{200, 100}, Vector2{2000, 2000});
        list->dragAxes = axes;
        list->reboundMode = ReboundMode::Clamp;
        list->Start();
        qv::Ref<TarvoEngine::GameObject> holder = Make("Items");
        // The centring object looks for its draggable panel among its parents, so the holder has
        // to hang below the list.
        holder->get_transform()->SetParent(panel->GetCachedTransform(), false);
        int i = 0;
        for (Vector2 at : items)
        {
            qv::Ref<TarvoEngine::GameObject> item = Make(("Item " + std::to_string(i++)).c_str());
            item->get_transform()->SetParent(holder->get_transform(), false);
            item->get_transform()->set_localPosition(Vector3{at.x, at.y, 0});
        }
        // The component comes after the items because centring chooses among the children that
        // exist at that moment.
        qv::Ref<Game::CenterOnChild> c = Add<Game::CenterOnChild>(holder);
        c->Recenter();
        return c;
    }
    static std::string Centred(const qv::Ref<Game::CenterOnChild>& c)
    {
        return c->get_CenteredObject() ? c->get_CenteredObject()->get_name()->ToUtf8() : "none";
    }
    // No spring reads as a zero target. The cases compare with targets that are not zero, so a
    // missing spring still fails them.
    Vector3 SpringTarget() { return Spring(list) ? Spring(list)->target : Vector3{0, 0, 0}; }
    qv::Ref<DraggablePanelWidget> list;
};

TEST_F(CenterOnChildTest, AFlingCentresTheItemTheListWouldCoastTo)
{
    qv::Ref<Game::CenterOnChild> c =
        Centring({Vector2{0, 0}, Vector2{100, 0}, Vector2{200, 0}, Vector2{300, 0}, Vector2{400, 0}});
    EXPECT_EQ(Centred(c), "Item 0") << "centred at enable";
    // A quick drag to the left, released while it still moves: item 2 is under the centre then.
    Press(list, Vector2{500, 250});
    for (float x : {460.0f, 420.0f, 380.0f, 340.0f})
        DragTo(list, Vector2{x, 250});
    // Momentum and position are read before the release, because centring uses the momentum up and
    // starts moving the list.
    const Vector3 momentum = list->get_Momentum();
    const float release = X(list);
    Release(list);
    // The aim: the centre less the momentum by its gain (x 0.1); the item nearest it is item 3.
    const float aim = -release - momentum.x * list->momentumGain * 0.1f;
    // These two are conditions for the test itself. Items 100 apart change over halfway, so only
    // an aim between 250 and 350 belongs to item 3. With a gain of 35, a momentum of -40 would aim
    // at 160 + 140 = 300.
    ASSERT_NEAR(-release, 160.0f, 1e-3f);
    ASSERT_TRUE(aim > 250.0f && aim < 350.0f) << aim << ": the fling carries the aim to item 3";
    EXPECT_EQ(Centred(c), "Item 3");
    EXPECT_EQ(list->get_Momentum().get_magnitude(), 0.0f) << "the momentum is spent on the aim";
    ASSERT_TRUE(Spring(list) && Spring(list)->get_enabled());
    // The list moves opposite to the item's position, so the item at 300 reaches the centre at
    // -300.
    EXPECT_NEAR(SpringTarget().x, -300.0f, 1e-3f);
}

TEST_F(CenterOnChildTest, AxesTiesAndNoChildren)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Vector2> items;
        Vector3 axes;
        const char* centred;
        Vector3 target;
    };
    const Case cases[] = {
        {"horizontal: y never moves",
         {Vector2{-20, 0}, Vector2{60, 40}},
         Vector3{1, 0, 1},
         "Item 0",
         Vector3{20, 0, 0}},
        {"a tie: the first child", {Vector2{50, 0}, Vector2{-50, 0}}, Vector3{1, 1, 1}, "Item 0", Vector3{-50, 0, 0}},
        {"vertical: x never moves", {Vector2{30, 25}}, Vector3{0, 1, 1}, "Item 0", Vector3{0, -25, 0}},
    };
    for (const Case& k : cases)
    {
        // The window's centre is at the origin, so the target is the chosen item's position
        // negated, with 0 on an axis the list does not scroll: (30, 25) on a vertical list gives
        // (0, -25).
        qv::Ref<Game::CenterOnChild> c = Centring(k.items, k.axes);
        EXPECT_EQ(Centred(c), k.centred) << k.what;
        EXPECT_NEAR((SpringTarget() - k.target).get_magnitude(), 0.0f, 1e-3f) << k.what;
    }
    qv::Ref<Game::CenterOnChild> empty = Centring({});
    EXPECT_EQ(Centred(empty), "none");
    EXPECT_FALSE(Spring(list)) << "nothing moves";

    // Without a draggable panel above: switched off, the panel's handler never set.
    qv::Ref<Game::CenterOnChild> alone = Add<Game::CenterOnChild>(Make("Alone"));
    // Finding no draggable panel, Recenter disables the component instead of leaving it to try
    // again.
    alone->Recenter();
    EXPECT_FALSE(alone->get_enabled());
    EXPECT_EQ(LinesOfType('2'), 0u) << "a list centred by code only is not a fault";
}

TEST_F(CenterOnChildTest, TheForwarderUpgradesOldDataAndNeverFeedsItsOwnObject)
{
    qv::Ref<DraggablePanelWidget> l = List(Vector2{200, 100}, Vector2{2000, 50});
    l->Start();
    // Old data named the WidgetPanel: its draggable panel is taken at wake-up.
    qv::Ref<TarvoEngine::GameObject> item = Make("Old Item");
    qv::Ref<Game::DragPanelContents> old = Add<Game::DragPanelContents>(item);
    // Only the old field is filled. Awake has to find the draggable panel on that panel's object
    // and then clear the old field.
    old->legacyPanel = panel;
    old->Awake();
    EXPECT_EQ(old->draggablePanel.get(), l.get());
    EXPECT_TRUE(old->legacyPanel.IsNull());
    Press(l, Vector2{500, 250});
    auto& s = Game::WidgetEventCamera::S();
    // OnDrag passes on only the step, so the shared pointer is moved by hand to agree with it.
    pointer->position = Vector2{450, 250};
    old->OnDrag(Vector2{-50, 0});
    EXPECT_FLOAT_EQ(X(l), -50.0f) << "forwarded";
    Release(l);

    // On the panel's own object it forwards nothing.
    qv::Ref<Game::DragPanelContents> own = Add<Game::DragPanelContents>(l->get_gameObject());
    own->Start();
    Press(l, Vector2{500, 250});
    pointer->position = Vector2{400, 250};
    own->OnDrag(Vector2{-100, 0});
    // The position is still the -50 of the first drag; had the step been forwarded, it would be
    // -150.
    EXPECT_FLOAT_EQ(X(l), -50.0f);
    (void)s;
}
} // namespace GameTest::DraggablePanelSuite
