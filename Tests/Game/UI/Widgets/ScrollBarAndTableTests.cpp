// The scroll bar over two sliced sprites (200 x 20, borders 4): the bar's place and length, value
// changes notified once, a bar as long as its track, the direction switch turning the background,
// no pixel snap near the ends, alpha switching the sprites' objects; the table layout's grid of
// content-sized cells, its rows and columns, inactive children, the deferred layout and its
// callback.
#include "Game/UI/Widgets/ScrollBarWidget.h"
#include "Game/UI/Widgets/TableLayout.h"
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

#include <limits>

namespace GameTest::ScrollBarAndTableSuite
{
using TarvoEngine::Vector3;

// Drives a scroll bar and a table layout by calling their lifecycle methods by hand, then reads
// the result back from local positions and scales. Bar() and Table() build the small scenes; a new
// scroll value or bar size is then laid out by Update or ForceUpdate, a table by Start. Both
// widgets report through delegates bound to a ScrollBarNotes component, which adds to one counter
// shared by the whole process. A test that reads the counter must start from zero: the scroll bar
// fixture clears it in SetUp, the table test just before the Start it measures.
int& Notifications()
{
    static int n = 0;
    return n;
}

class ScrollBarNotes final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScrollBarNotes, TarvoEngine::GameBehaviour)
  public:
    void Changed(qv::Ref<Game::ScrollBarWidget>) { ++Notifications(); }
    void Repositioned() { ++Notifications(); }
};
} // namespace GameTest::ScrollBarAndTableSuite

// The body stays empty because both handlers are bound as delegates from member pointers; no
// method has to be found by its name.
QV_DEFINE_TYPE(GameTest::ScrollBarAndTableSuite::ScrollBarNotes, "GameTest", "ScrollBarNotes") {}

namespace GameTest::ScrollBarAndTableSuite
{
qv::Ref<ScrollBarNotes> NewNotes(GameFixture&, qv::Ref<TarvoEngine::GameObject> go)
{
    // A static local runs the registration once per process, however many tests ask for notes.
    static const bool registered = []
    {
        qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), ScrollBarNotes::s_Type);
        return true;
    }();
    (void)registered;
    return go->AddComponent<ScrollBarNotes>();
}

class ScrollBarWidgetTest : public SpriteFixture
{
  protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // The counter is a function static and keeps its count from one test to the next, so it is
        // cleared here.
        Notifications() = 0;
    }
    qv::Ref<Game::SlicedSpriteWidget> Frame(const char* name, const qv::Ref<TarvoEngine::GameObject>& parent)
    {
        qv::Ref<Game::SlicedSpriteWidget> s = UnderPanel<Game::SlicedSpriteWidget>(name);
        s->get_transform()->SetParent(parent->get_transform(), false);
        s->set_Atlas(atlas);
        s->set_SpriteName(Text("frame"));
        return s;
    }
    // Background 200 x 20, bar size 0.25, value 0.5; started.
    qv::Ref<Game::ScrollBarWidget> Bar()
    {
        // The atlas has to exist before the first Frame() call, which hands it to the sprite.
        if (!atlas)
            atlas = FrameAtlas();
        qv::Ref<TarvoEngine::GameObject> go = Make("Scroll Bar");
        go->get_transform()->SetParent(UnderPanel<QuadWidget>("Holder")->get_transform(), false);
        qv::Ref<Game::ScrollBarWidget> bar = Add<Game::ScrollBarWidget>(go);
        bar->background = Frame("Track", go);
        bar->background->get_transform()->set_localScale(Vector3{200, 20, 1});
        bar->foreground = Frame("Bar", go);
        bar->barSize = 0.25f;
        bar->scrollValue = 0.5f;
        // The delegate below is made from a raw pointer; the fixture keeps its own reference to
        // the component for the length of the test.
        notes = NewNotes(*this, Make("Notes"));
        bar->onChange =
            qv::MakeDelegate<Game::ScrollBarWidget::OnScrollBarChange, &ScrollBarNotes::Changed>(notes.get());
        // Start comes after all the fields are set, so the first layout already uses them. It adds
        // nothing to the counter: the first test still counts 1 after its first changed value.
        bar->Start();
        return bar;
    }
    static Vector3 Pos(const qv::Ref<Game::SpriteWidget>& s) { return s->get_transform()->get_localPosition(); }
    static Vector3 Scale(const qv::Ref<Game::SpriteWidget>& s) { return s->get_transform()->get_localScale(); }

    qv::Ref<Game::WidgetAtlas> atlas;
    qv::Ref<ScrollBarNotes> notes;
};

TEST_F(ScrollBarWidgetTest, TheBarTakesItsShareOfTheFreeTrackAtItsValueAndNotifiesEachChangeOnce)
{
    qv::Ref<Game::ScrollBarWidget> bar = Bar();
    // The borders take 4 at both ends, leaving 200 - 8 = 192 of free track. The bar's own part is
    // 192 x 0.25 = 48, so 144 is left to move in, and value 0.5 puts it at 72.
    EXPECT_FLOAT_EQ(Pos(bar->foreground).x, 72.0f);
    // The 48 of free track plus the bar's own two borders, 48 + 8 = 56.
    EXPECT_FLOAT_EQ(Scale(bar->foreground).x, 56.0f);
    EXPECT_FLOAT_EQ(Scale(bar->foreground).y, 20.0f);
    EXPECT_EQ(bar->background->get_Pivot(), Game::WidgetPivot::Left);

    // Out of range on purpose: 2 is clamped to 1, which still counts as one change from 0.5.
    bar->set_ScrollValue(2.0f);
    EXPECT_EQ(bar->get_ScrollValue(), 1.0f);
    EXPECT_EQ(Notifications(), 1);
    bar->set_ScrollValue(1.0f);
    // NaN compares unequal even to itself, so a plain "has it changed" test would let it through
    // and notify.
    bar->set_ScrollValue(std::numeric_limits<float>::quiet_NaN());
    bar->set_BarSize(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Notifications(), 1) << "no change, nothing told; values that are not finite are ignored";
    bar->Update();
    // The full 192 - 48 = 144. This also shows that the infinite bar size above left 0.25 in
    // place.
    EXPECT_FLOAT_EQ(Pos(bar->foreground).x, 144.0f) << "the next Update lays out";

    bar->set_BarSize(1.0f);
    bar->ForceUpdate();
    EXPECT_FLOAT_EQ(Scale(bar->foreground).x, 200.0f) << "the bar fills the free track";
    for (bool inverted : {false, true})
    {
        bar->set_Inverted(inverted);
        bar->ForceUpdate();
        // With bar size 1 the room to move is 192 - 192 = 0, so turning a position into a value
        // would divide by zero; the result must be a fixed end instead.
        bar->CenterOnPosition(150.0f, 0.0f);
        EXPECT_EQ(bar->get_ScrollValue(), inverted ? 1.0f : 0.0f) << "a track with no room: 0, or 1 inverted";
    }
}

TEST_F(ScrollBarWidgetTest, TheDirectionSwitchTurnsTheBackgroundAndTheEndsAreNotSnapped)
{
    qv::Ref<Game::ScrollBarWidget> bar = Bar();
    bar->set_Direction(Game::ScrollBarWidget::kVertical);
    // Turning swaps the background's width and height, and turning back must restore them exactly,
    // so repeated switches don't drift.
    EXPECT_TRUE(Scale(bar->background) == (Vector3{20, 200, 1}));
    EXPECT_EQ(bar->foreground->get_Pivot(), Game::WidgetPivot::Top);
    // The same 48 + 8 as before, now measured along y.
    EXPECT_FLOAT_EQ(Scale(bar->foreground).y, 56.0f);
    bar->set_Direction(Game::ScrollBarWidget::kHorizontal);
    EXPECT_TRUE(Scale(bar->background) == (Vector3{200, 20, 1}));

    // Chosen because the length is not whole: 192 x 0.3 + 8 = 65.6. Mid-track it is rounded to 66,
    // while at an end, or within 0.0005 of one, it stays 65.6.
    bar->set_BarSize(0.3f);
    struct Case
    {
        float value;
        float scaleX;
    } cases[] = {{0.5f, 66.0f}, {0.0005f, 65.6f}, {0.9995f, 65.6f}, {1.0f, 65.6f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bar->set_ScrollValue(c.value);
        // The first case sets the value the bar already has, so the layout is forced rather than
        // left to a change.
        bar->ForceUpdate();
        EXPECT_NEAR(Scale(bar->foreground).x, c.scaleX, 1e-4f);
    }
}

TEST_F(ScrollBarWidgetTest, AlphaSwitchesBothSpritesObjects)
{
    qv::Ref<Game::ScrollBarWidget> bar = Bar();
    bar->set_Alpha(0.0f);
    EXPECT_FALSE(bar->foreground->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(bar->background->get_gameObject()->get_activeSelf());
    EXPECT_EQ(bar->get_Alpha(), 0.0f);
    // A barely visible alpha is enough to bring the objects back, so the switch depends on being
    // practically zero and not on a rounded alpha.
    bar->set_Alpha(0.002f);
    EXPECT_TRUE(bar->foreground->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(bar->background->get_gameObject()->get_activeSelf());
    EXPECT_FLOAT_EQ(bar->get_Alpha(), 0.002f);
}

class TableLayoutTest : public WidgetFixture
{
  protected:
    qv::Ref<Game::TableLayout> Table(std::initializer_list<float> sizes)
    {
        qv::Ref<Game::TableLayout> t = Add<Game::TableLayout>(Make("Table"));
        int i = 0;
        for (float size : sizes)
        {
            const std::string name = "Cell " + std::to_string(i++);
            // The quad's local scale serves as its content size, so a size of 10 makes a cell 10
            // wide and 10 high.
            qv::Ref<QuadWidget> w = Add<QuadWidget>(Make(name.c_str()));
            w->get_transform()->SetParent(t->get_transform(), false);
            w->get_transform()->set_localScale(Vector3{size, size, 1});
        }
        return t;
    }
    // The index is the child's place under the table, not its cell; the two differ when the table
    // is sorted or skips a child.
    static Vector3 At(const qv::Ref<Game::TableLayout>& t, int32_t i)
    {
        return t->get_transform()->GetChild(i)->get_localPosition();
    }
};

TEST_F(TableLayoutTest, ColumnsAreAsWideAsTheirWidestCellAndRowsAsTallAsTheirTallest)
{
    qv::Ref<Game::TableLayout> t = Table({10, 20});
    t->columns = 2;
    t->spacing = TarvoEngine::Vector2{1, 1};
    t->Start();
    // Spacing pads a cell on both sides, so the columns are 12 and 22 wide. The centres fall at 1
    // + 5 = 6 and 12 + 1 + 10 = 23.
    EXPECT_FLOAT_EQ(At(t, 0).x, 6.0f);
    EXPECT_FLOAT_EQ(At(t, 1).x, 23.0f);
    // The row is as tall as the 20 cell plus padding, 22. Both cells are centred in it at -11, the
    // small one included.
    EXPECT_FLOAT_EQ(At(t, 0).y, -11.0f);
    EXPECT_FLOAT_EQ(At(t, 1).y, -11.0f);

    qv::Ref<Game::TableLayout> row = Table({10, 10, 10});
    row->Start();
    EXPECT_FLOAT_EQ(At(row, 0).y, At(row, 2).y) << "columns 0: one row";
    EXPECT_FLOAT_EQ(At(row, 1).x, 15.0f);
    EXPECT_FLOAT_EQ(At(row, 2).x, 25.0f);

    qv::Ref<Game::TableLayout> grid = Table({10, 10, 10, 10, 10, 10, 10});
    grid->columns = 3;
    grid->Start();
    // Rows go downwards, 10 each without spacing: centres at -5, -15 and -25.
    EXPECT_FLOAT_EQ(At(grid, 3).y, -15.0f);
    EXPECT_FLOAT_EQ(At(grid, 6).y, -25.0f) << "the third row holds the seventh child";
    EXPECT_FLOAT_EQ(At(grid, 6).x, At(grid, 0).x);
}

TEST_F(TableLayoutTest, InactiveChildrenAreSkippedOnlyWithHideInactiveAndLayoutWaitsForStart)
{
    for (bool hide : {true, false})
    {
        SCOPED_TRACE(hide);
        qv::Ref<Game::TableLayout> t = Table({10, 10, 10});
        t->hideInactive = hide;
        // The middle child is the one switched off, so skipping it shows as a shift of the last:
        // 15 with the gap closed, 25 with it kept.
        t->get_transform()->GetChild(1)->get_gameObject()->SetActive(false);
        t->Reposition();
        EXPECT_TRUE(t->repositionNow) << "before Start only the flag";
        EXPECT_FLOAT_EQ(At(t, 0).x, 0.0f);
        t->Start();
        EXPECT_FLOAT_EQ(At(t, 2).x, hide ? 15.0f : 25.0f);
        t->LateUpdate();
        EXPECT_FALSE(t->repositionNow);
    }
    qv::Ref<Game::TableLayout> empty = Table({});
    qv::Ref<ScrollBarNotes> notes = NewNotes(*this, Make("Notes"));
    empty->onReposition = qv::MakeDelegate<Game::TableLayout::OnReposition, &ScrollBarNotes::Repositioned>(notes.get());
    // This fixture does not clear the counter, and earlier tests may have left a count in it.
    Notifications() = 0;
    empty->Start();
    EXPECT_EQ(Notifications(), 1) << "also without children";

    qv::Ref<Game::TableLayout> named = Table({10, 20});
    named->sorted = true;
    named->get_transform()->GetChild(0)->get_gameObject()->set_name(Text("b"));
    named->get_transform()->GetChild(1)->get_gameObject()->set_name(Text("a"));
    named->Start();
    // "a" fills 0 to 20 with its centre at 10, and "b" follows at 20 + 5 = 25. The child indices
    // are unchanged: sorting decides the places, not the order under the parent.
    EXPECT_FLOAT_EQ(At(named, 1).x, 10.0f) << "\"a\" (20 wide) comes first";
    EXPECT_FLOAT_EQ(At(named, 0).x, 25.0f);
}
} // namespace GameTest::ScrollBarAndTableSuite
