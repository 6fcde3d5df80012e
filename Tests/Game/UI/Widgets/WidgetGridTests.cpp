// The grid: cell places by direction and cells per line, one endless line, inactive children with
// and without skipping, the name order, a request before Start, the draggable panel's bars after
// each layout and a step that is not a number.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/WidgetGrid.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <limits>
#include <string>
#include <vector>

namespace GameTest::WidgetGridSuite
{
using TarvoEngine::Vector3;

// Lays out real child objects through a grid component and compares their local positions with
// places worked out by hand. Grid parks the children off the cells, a test then sets the grid's
// options, and Start runs the first layout, so options belong between those two steps. After Start
// a Relayout takes effect at once, while one made earlier waits for an Update. The last test also
// reads a scroll bar and the log, because a layout has effects beyond the children's positions.
class WidgetGridTest : public WidgetFixture
{
  protected:
    // A grid with steps (10, 20) over `count` children named "c0", "c1", ... (or `names`).
    qv::Ref<Game::WidgetGrid> Grid(int32_t count, std::vector<const char*> names = {})
    {
        qv::Ref<Game::WidgetGrid> grid = Add<Game::WidgetGrid>(Make("Grid"));
        grid->stepX = 10.0f;
        grid->stepY = 20.0f;
        for (int32_t i = 0; i < count; ++i)
        {
            // A list of names shorter than count is allowed: with one name and a count of 3, the
            // children are that name, "c1" and "c2".
            const std::string name = i < int32_t(names.size()) ? names[size_t(i)] : "c" + std::to_string(i);
            qv::Ref<TarvoEngine::GameObject> child = Make(name.c_str());
            child->get_transform()->SetParent(grid->get_transform(), false);
            // The parking place is no cell of a (10, 20) grid, so a child the layout leaves alone
            // can be told from a placed one. The z of 3 shows that a layout writes x and y and
            // keeps the depth.
            child->get_transform()->set_localPosition(Vector3{-7, -7, 3});
        }
        return grid;
    }
    // The index is the place among the siblings, which sorting by name does not change.
    static Vector3 At(const qv::Ref<Game::WidgetGrid>& g, int32_t i)
    {
        return g->get_transform()->GetChild(i)->get_localPosition();
    }
};

TEST_F(WidgetGridTest, CellsFollowTheDirectionAndWrapAfterPerLineKeepingEachChildsZ)
{
    // Direction 0 fills rows to the right and direction 1 fills columns downwards; perLine is the
    // number of cells before the next line starts. With direction 1 and perLine 2, child 4 is the
    // first cell of the third column, (20, 0). A perLine of 0 or -1 never wraps, so child 4 lands
    // on (40, 0) or (0, -80).
    struct Case
    {
        int32_t direction, perLine;
        std::vector<Vector3> places;
    } cases[] = {
        {0, 2, {{0, 0, 3}, {10, 0, 3}, {0, -20, 3}, {10, -20, 3}, {0, -40, 3}}},
        {1, 2, {{0, 0, 3}, {0, -20, 3}, {10, 0, 3}, {10, -20, 3}, {20, 0, 3}}},
        {0, 0, {{0, 0, 3}, {10, 0, 3}, {20, 0, 3}, {30, 0, 3}, {40, 0, 3}}},
        {1, -1, {{0, 0, 3}, {0, -20, 3}, {0, -40, 3}, {0, -60, 3}, {0, -80, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << ", perLine " << c.perLine);
        // A new grid for each row, so its children start from the parking place and not from the
        // cells of the row before.
        qv::Ref<Game::WidgetGrid> grid = Grid(5);
        grid->direction = c.direction;
        grid->perLine = c.perLine;
        grid->Start();
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_TRUE(At(grid, i) == c.places[size_t(i)])
                << "child " << i << " at " << At(grid, i).x << ", " << At(grid, i).y;
    }
}

TEST_F(WidgetGridTest, AnInactiveChildTakesACellOnlyWithoutSkippingAndNamesSortInOrder)
{
    for (bool skip : {true, false})
    {
        SCOPED_TRACE(skip);
        // The names c0, c1, c2 already sort in sibling order, so the same places are expected with
        // and without sorting.
        for (bool sorted : {false, true})
        {
            qv::Ref<Game::WidgetGrid> grid = Grid(3);
            grid->skipInactive = skip;
            grid->sortByName = sorted;
            // The middle child is the inactive one, so the child after it shows whether a cell was
            // used up: x is 10 when it is skipped and 20 when it is not.
            grid->get_transform()->GetChild(1)->get_gameObject()->SetActive(false);
            grid->Start();
            EXPECT_TRUE(At(grid, 1) == (skip ? Vector3{-7, -7, 3} : Vector3{10, 0, 3})) << "sorted " << sorted;
            EXPECT_FLOAT_EQ(At(grid, 2).x, skip ? 10.0f : 20.0f);
        }
    }
    // Sorted, "a" takes cell 0 although it is child 1. The children are still looked up by their
    // old indices afterwards, so the sort must not reorder the siblings.
    qv::Ref<Game::WidgetGrid> named = Grid(3, {"b", "a", "c"});
    named->sortByName = true;
    named->Start();
    EXPECT_FLOAT_EQ(At(named, 1).x, 0.0f) << "a";
    EXPECT_FLOAT_EQ(At(named, 0).x, 10.0f) << "b";
    EXPECT_FLOAT_EQ(At(named, 2).x, 20.0f) << "c";
    EXPECT_LT(Game::WidgetGrid::CompareNames(named->get_transform()->GetChild(1), named->get_transform()->GetChild(0)),
              0);
}

TEST_F(WidgetGridTest, ARequestBeforeStartRunsInTheFirstUpdateAfterIt)
{
    qv::Ref<Game::WidgetGrid> grid = Grid(2);
    // Before Start the request is just remembered in relayoutPending; no child moves.
    grid->Relayout();
    EXPECT_TRUE(grid->relayoutPending);
    EXPECT_TRUE(At(grid, 1) == (Vector3{-7, -7, 3})) << "nothing placed before Start";
    grid->Start();
    // Start has placed the child at x 10. Moving it away makes the pending layout in Update
    // visible when x returns to 10.
    grid->get_transform()->GetChild(1)->set_localPosition(Vector3{});
    grid->Update();
    EXPECT_FALSE(grid->relayoutPending);
    EXPECT_FLOAT_EQ(At(grid, 1).x, 10.0f) << "the first Update after Start lays out again";
    grid->get_transform()->GetChild(1)->set_localPosition(Vector3{});
    grid->Update();
    EXPECT_TRUE(At(grid, 1) == (Vector3{})) << "no request, no layout";
}

TEST_F(WidgetGridTest, EachLayoutRefreshesTheDraggablePanelsBarsAndABadStepTakesTheDefault)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("List");
    panel->SetClipMode(int32_t(Game::PanelClipMode::Hard));
    // The region is a centre and a full size: y -10 with height 40 spans 10 down to -30.
    panel->SetClipRegion(TarvoEngine::Vector4{0, -10, 100, 40}); // the top 40 of rows from 10 down to -70
    qv::Ref<Game::DraggablePanelWidget> list = Add<Game::DraggablePanelWidget>(panel->get_gameObject());
    qv::Ref<TarvoEngine::GameObject> barObject = Make("Bar");
    list->verticalBar = Add<Game::ScrollBarWidget>(barObject);
    qv::Ref<TarvoEngine::GameObject> holder = Make("Rows");
    holder->get_transform()->SetParent(panel->get_transform(), false);
    qv::Ref<Game::WidgetGrid> grid = Add<Game::WidgetGrid>(holder);
    grid->stepY = 20.0f;
    grid->perLine = 1;
    for (int32_t i = 0; i < 4; ++i)
        AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), i, 20.0f)
            ->get_transform()
            ->SetParent(holder->get_transform(), false);
    // The rows are centred at y 0, -20, -40 and -60, so the content is 80 high and the bar shows
    // 40 / 80. The test does not call the draggable panel itself; the layout has to refresh the
    // bar.
    grid->Start();
    EXPECT_FLOAT_EQ(list->verticalBar->get_BarSize(), 0.5f) << "four rows of 20 in a window of 40";
    EXPECT_FLOAT_EQ(list->verticalBar->get_ScrollValue(), 0.0f) << "at the top";
    // The hidden row is the last, so the other three keep their places whether or not inactive
    // children are skipped. The content then spans 10 to -50, which is 60.
    holder->get_transform()->GetChild(3)->get_gameObject()->SetActive(false);
    grid->Relayout();
    EXPECT_FLOAT_EQ(list->verticalBar->get_BarSize(), 40.0f / 60.0f) << "measured again: three rows";

    // Taken as a baseline, so that warnings logged during the set-up do not count.
    const size_t warnings = LinesOfType('2');
    grid->stepX = std::numeric_limits<float>::quiet_NaN();
    // The first layout replaces the bad step with the default and warns; the second finds a finite
    // step, so two layouts add one warning.
    grid->Relayout();
    grid->Relayout();
    EXPECT_EQ(LinesOfType('2'), warnings + 1);
    EXPECT_EQ(grid->stepX, Game::WidgetGrid::kDefaultStep);
}
} // namespace GameTest::WidgetGridSuite
