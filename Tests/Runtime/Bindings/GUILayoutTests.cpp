// The automatic layout's entries, groups, options, scroll group and sizers through their managed
// classes (the styles' natives are the real ones).
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Heap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Common/DeadStack.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"
#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace GUILayoutTest
{
// Declarations, not the namespace: the native style, content and font share the managed names.
using TarvoEngine::GUIContent;
using TarvoEngine::GUIGridSizer;
using TarvoEngine::GUILayoutEntry;
using TarvoEngine::GUILayoutGroup;
using TarvoEngine::GUILayoutOption;
using TarvoEngine::GUILayoutOptionArray;
using TarvoEngine::GUILayoutOptionType;
using TarvoEngine::GUILayoutUtility;
using TarvoEngine::GUIScrollGroup;
using TarvoEngine::GUIStyle;
using TarvoEngine::GUIWordWrapSizer;
using TarvoEngine::Rect;
using TarvoEngine::RectOffset;
using OptionType = GUILayoutOptionType;

namespace
{
// Managed exceptions are thrown as pointers, so the handler takes E* and also matches classes
// derived from E. False means that f returned normally; an exception of another type passes
// through to the test framework and fails the test there.
template <class E, class F> bool Raises(F&& f)
{
    try
    {
        f();
    }
    catch (E*)
    {
        return true;
    }
    return false;
}

// What a test made that owns a native record (styles, group margins), finalized after the test; the
// list lives in a root block, where the collector sees it.
using ObjectList = System::Collections::Generic::List<qv::Ref<System::Object>>;
// The list is created on the first call and then kept for the whole run. A test's TearDown clears
// it instead of replacing it, so the reference handed out here stays good between tests.
qv::Ref<ObjectList>& Made()
{
    static auto* made = new (qv::Heap::AllocRoot(sizeof(qv::Ref<ObjectList>))) qv::Ref<ObjectList>();
    if (made->IsNull())
        *made = qv::New<ObjectList>();
    return *made;
}
// Registers an object for finalization and returns it, so that it can wrap an expression. Being in
// the list also keeps the object reachable until the fixture's TearDown, even when the test itself
// has let go of it.
template <class T> qv::Ref<T> Owned(qv::Ref<T> o)
{
    Made()->Add(o);
    return o;
}

// A style with the given margins and no stretching.
qv::Ref<GUIStyle> MarginStyle(int32_t left, int32_t right, int32_t top = 0, int32_t bottom = 0)
{
    // The style goes through Owned because its native record has to be freed after the test.
    // Stretching is switched off so that a test sees a stretch weight only where it sets one
    // itself.
    qv::Ref<GUIStyle> style = Owned(qv::New<GUIStyle>());
    style->set_stretchWidth(false);
    style->set_stretchHeight(false);
    // The setters of the returned offset act on the style directly, so the margin is not assigned
    // back after the four values are in.
    qv::Ref<RectOffset> margin = style->get_margin();
    margin->set_left(left);
    margin->set_right(right);
    margin->set_top(top);
    margin->set_bottom(bottom);
    return style;
}

// The entry itself is not registered with Owned; it is left to the collector, and only the style
// passed in needs finalizing by hand.
qv::Ref<GUILayoutEntry> Entry(float minW, float maxW, float minH, float maxH, qv::Ref<GUIStyle> style)
{
    return qv::New<GUILayoutEntry>(minW, maxW, minH, maxH, style);
}

// The type inside the box matters: sizes such as minWidth are read as float, while stretch weights
// and spacing are read as int32 and need IntOption. Choosing the wrong helper raises
// InvalidCastException when the option is applied, which one test below does on purpose.
qv::Ref<GUILayoutOption> FloatOption(OptionType type, float value)
{
    return qv::New<GUILayoutOption>(type, qv::BoxOf(value));
}
qv::Ref<GUILayoutOption> IntOption(OptionType type, int32_t value)
{
    return qv::New<GUILayoutOption>(type, qv::BoxOf(value));
}
// Keeps the order of the list, which counts: options are applied one after another, and a later
// one can change what an earlier one set.
qv::Ref<GUILayoutOptionArray> Options(std::initializer_list<qv::Ref<GUILayoutOption>> options)
{
    qv::Ref<GUILayoutOptionArray> array = GUILayoutOptionArray::New(int32_t(options.size()));
    int32_t i = 0;
    for (const qv::Ref<GUILayoutOption>& o : options)
        (*array)[i++] = o;
    return array;
}

// The collector does not finalize at exit. After each test what it dropped is finalized; at the
// end of the program the records the layout's statics still hold (the empty and space styles,
// every kept tree's group margins) are freed.
bool g_LayoutTouched = false;
// Walks a layout tree depth first and frees the margin of each group in it. Children that are
// plain entries come out of the As cast as null, so the null check is also what ends the recursion
// at the leaves.
void FinalizeGroupTree(const qv::Ref<GUILayoutGroup>& g)
{
    if (g.IsNull())
        return;
    g->get_margin()->Finalize();
    int32_t count = g->entries->Count();
    for (int32_t i = 0; i < count; ++i)
        FinalizeGroupTree(qv::As<GUILayoutGroup>((*g->entries)[i]));
}
void FinalizeCache(const qv::Ref<GUILayoutUtility::LayoutCache>& cache)
{
    FinalizeGroupTree(cache->topLevel);
    FinalizeGroupTree(cache->freeGroups);
}
// The order matters. Stale references left behind in old stack frames are wiped first, so they do
// not keep dropped objects alive; the collection then finds what is unreachable, and the last call
// runs the finalizers it queued.
void FinalizeDropped()
{
    ClearDeadStack();
    qv::Heap::Collect();
    qv::Heap::InvokeFinalizers();
}
class LayoutNativesEnvironment : public ::testing::Environment
{
  public:
    void TearDown() override
    {
        // Also after other suites ran GUI passes (the bracket begins and lays out the layout).
        if (!g_LayoutTouched && GUILayoutUtility::s_Type.initState.load() != 2)
            return;
        // Both dictionaries are walked, the one keyed by script and the one for windows, and then
        // the current state. Group margins hang from two roots in a state: the top level and the
        // free groups that hold the areas.
        GUILayoutUtility::Statics& s = GUILayoutUtility::S();
        s.s_LayoutCaches->ForEach([](int32_t, qv::Ref<GUILayoutUtility::LayoutCache> c) { FinalizeCache(c); });
        s.s_WindowLayoutCaches->ForEach([](int32_t, qv::Ref<GUILayoutUtility::LayoutCache> c) { FinalizeCache(c); });
        FinalizeCache(s.current);
        if (!s.s_SpaceStyle.IsNull())
            s.s_SpaceStyle->Finalize();
        // The empty style is fetched through its getter, so it is finalized before CleanupRoots
        // runs. The collection comes last so that it can also pick up what the steps before it
        // released.
        GUIStyle::get_none()->Finalize();
        GUIStyle::CleanupRoots();
        FinalizeDropped();
    }
};
// The variable exists so that the registration runs during static initialization, before the tests
// start. The test framework takes ownership of the environment and deletes it, so nothing here
// does.
[[maybe_unused]] ::testing::Environment* const g_LayoutEnvironment =
    ::testing::AddGlobalTestEnvironment(new LayoutNativesEnvironment());

class LayoutFixture : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // Tells the environment's TearDown that the layout's statics may hold records to free at
        // the end of the program.
        g_LayoutTouched = true;
    }
    void TearDown() override
    {
        // Registered objects are finalized while the list still holds them. The list is cleared
        // next, since otherwise they would stay alive and be finalized again after the next test,
        // and then the collector takes the rest. The base fixture is torn down last, in the
        // reverse order of SetUp.
        qv::Ref<ObjectList> made = Made();
        for (int32_t i = 0; i < made->Count(); ++i)
            (*made)[i]->Finalize();
        made->Clear();
        FinalizeDropped();
        QueryFixture::TearDown();
    }
};

// Registers the group's margin and not the group, because the margin is the part that owns a
// native record. The direction is set here since each test depends on it: true stacks the
// children, false puts them side by side.
qv::Ref<GUILayoutGroup> Group(bool vertical)
{
    qv::Ref<GUILayoutGroup> g = qv::New<GUILayoutGroup>();
    Owned(g->get_margin());
    g->isVertical = vertical;
    return g;
}

// CalcWidth has to come first: it gathers the children's limits into the group's totals, which
// SetHorizontal then uses to share out the width. Tests that call SetHorizontal again with another
// width reuse the same totals.
void WidthPass(const qv::Ref<GUILayoutGroup>& g, float x, float width)
{
    g->CalcWidth();
    g->SetHorizontal(x, width);
}
// Runs after the width pass where both are needed, because a child's height can depend on the
// width it was given, as with wrapped text.
void HeightPass(const qv::Ref<GUILayoutGroup>& g, float y, float height)
{
    g->CalcHeight();
    g->SetVertical(y, height);
}

// Position and size are paired so that one EXPECT_EQ checks both and prints both on failure. YH
// does the same for the vertical axis.
std::pair<float, float> XW(const qv::Ref<GUILayoutEntry>& e)
{
    return {e->rect.m_XMin, e->rect.m_Width};
}
std::pair<float, float> YH(const qv::Ref<GUILayoutEntry>& e)
{
    return {e->rect.m_YMin, e->rect.m_Height};
}
} // namespace

using GUILayoutGroups = LayoutFixture;

TEST_F(GUILayoutGroups, EmptyGroupMeasuresItsPaddingAndKeepsItsStretchWeights)
{
    qv::Ref<GUIStyle> style = MarginStyle(0, 0);
    style->get_padding()->set_left(3);
    style->get_padding()->set_right(4);
    style->get_padding()->set_top(5);
    style->get_padding()->set_bottom(6);
    style->set_fixedWidth(50);
    style->set_fixedHeight(60);
    qv::Ref<GUILayoutGroup> g = Group(true);
    g->set_style(style);
    g->stretchWidth = 7;
    g->stretchHeight = 9;
    g->CalcWidth();
    g->CalcHeight();
    // With no children the padding alone counts: 3 + 4 = 7 wide and 5 + 6 = 11 high. The style's
    // fixed 50 x 60 does not show in the result, and the weights 7 and 9 come through both passes
    // unchanged.
    EXPECT_EQ(g->minWidth, 7.0f);
    EXPECT_EQ(g->maxWidth, 7.0f);
    EXPECT_EQ(g->minHeight, 11.0f);
    EXPECT_EQ(g->maxHeight, 11.0f);
    EXPECT_EQ(g->stretchWidth, 7);
    EXPECT_EQ(g->stretchHeight, 9);
}

// Children 10/10, 20/40, 30/30 with margins 4 in a horizontal group with the empty style (on the
// test's stack, where the collector sees it).
struct Row
{
    // The tests unpack this struct by position into row, a, b and c, so the order of the members
    // must not change.
    qv::Ref<GUILayoutGroup> row;
    qv::Ref<GUILayoutEntry> a, b, c;
};
Row MakeRow()
{
    // One style serves all three children, with 4 on each side. Neighbouring margins overlap
    // instead of adding up, so a gap is max(4, 4) = 4 and not 8.
    qv::Ref<GUIStyle> m4 = MarginStyle(4, 4, 4, 4);
    Row r;
    r.row = Group(false);
    r.a = Entry(10, 10, 5, 5, m4);
    r.b = Entry(20, 40, 5, 5, m4);
    r.c = Entry(30, 30, 5, 5, m4);
    r.row->Add(r.a);
    r.row->Add(r.b);
    r.row->Add(r.c);
    return r;
}
using GUILayoutRow = LayoutFixture;

TEST_F(GUILayoutRow, InnerMarginsCountAndOuterOnesBecomeTheGroupsOwn)
{
    auto [row, a, b, c] = MakeRow();
    row->CalcWidth();
    // The minima give 10 + 20 + 30 and two gaps of 4, so 68; the maxima give 10 + 40 + 30 + 8 =
    // 88. The left margin of a and the right margin of c are in neither sum: they become the
    // margins of the row.
    EXPECT_EQ(row->GetChildMinWidth(), 68.0f);
    EXPECT_EQ(row->GetChildMaxWidth(), 88.0f);
    EXPECT_EQ(row->minWidth, 68.0f);
    EXPECT_EQ(row->maxWidth, 88.0f);
    EXPECT_EQ(row->get_margin()->get_left(), 4);
    EXPECT_EQ(row->get_margin()->get_right(), 4);
    // The height pass of a row adds no margins to the heights: the minima become the group's own.
    row->CalcHeight();
    // Side by side the heights do not add up, so three children of height 5 still need 5.
    EXPECT_EQ(row->GetChildMinHeight(), 5.0f);
    EXPECT_EQ(row->get_margin()->get_top(), 4);
}

TEST_F(GUILayoutRow, AWidthBetweenTheLimitsSharesOutInProportion)
{
    auto [row, a, b, c] = MakeRow();
    // 78 lies halfway between the minimum 68 and the maximum 88, so each child gets half of its
    // own range: b becomes 20 + 0.5 * 20 = 30, while a and c have no range to grow in. That puts b
    // at 10 + 4 = 14 and c at 14 + 30 + 4 = 48.
    WidthPass(row, 0, 78);
    EXPECT_EQ(XW(a), std::make_pair(0.0f, 10.0f));
    EXPECT_EQ(XW(b), std::make_pair(14.0f, 30.0f));
    EXPECT_EQ(XW(c), std::make_pair(48.0f, 30.0f));
    // Below the minimum every child keeps its minimum; above the maximum (nothing stretches) its maximum.
    row->SetHorizontal(0, 40);
    EXPECT_EQ(b->rect.m_Width, 20.0f);
    row->SetHorizontal(0, 500);
    EXPECT_EQ(b->rect.m_Width, 40.0f);
    // With b at its maximum, c starts at 14 + 40 + 4 = 58. The remaining 412 units are left empty,
    // since no child has a stretch weight.
    EXPECT_EQ(c->rect.m_XMin, 58.0f);
}

TEST_F(GUILayoutRow, AFlexibleSpaceTakesAlmostAllTheSurplus)
{
    auto [row, a, b, c] = MakeRow();
    qv::Ref<GUILayoutEntry> space = Entry(0, 0, 0, 0, GUILayoutUtility::get_spaceStyle());
    // The weights are chosen to make the shares easy to read: 10000 and 1 add up to 10001, and the
    // width is 10001 above the maximum of 88, so one unit of weight receives exactly one unit of
    // width. Then b grows from 40 to 41.
    space->stretchWidth = 10000;
    b->stretchWidth = 1;
    row->Add(space);
    WidthPass(row, 0, 88 + 10001);
    EXPECT_EQ(b->rect.m_Width, 41.0f);
    EXPECT_EQ(space->rect.m_Width, 10000.0f);
    // A space entry adds no margin: it sits right after the last child.
    EXPECT_EQ(space->rect.m_XMin, 89.0f);
}

TEST_F(GUILayoutRow, HugeStretchWeightsWrapAsManagedSumsDo)
{
    auto [row, a, b, c] = MakeRow();
    // The largest int32 added to itself is 4294967294, which wraps to -2 in 32 bits. Signed
    // overflow is undefined in C++, so the count has to be summed in a way that wraps. A total
    // that is not positive means nobody stretches, and b stops at its maximum of 40.
    b->stretchWidth = std::numeric_limits<int32_t>::max();
    c->stretchWidth = std::numeric_limits<int32_t>::max();
    row->CalcWidth();
    EXPECT_EQ(row->GetStretchableCountX(), -2);
    row->SetHorizontal(0, 500); // no weight left to share the surplus by
    EXPECT_EQ(b->rect.m_Width, 40.0f);
}

TEST_F(GUILayoutGroups, PositionsRoundHalfToEvenWithoutDrift)
{
    qv::Ref<GUILayoutGroup> row = Group(false);
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    for (int i = 0; i < 100; ++i)
        row->Add(Entry(1.5f, 1.5f, 1, 1, plain));
    // The minimum and the maximum of the row are both 150, so nothing is stretched or squeezed and
    // only the rounding is tested.
    WidthPass(row, 0, 150);
    for (int i = 0; i < 100; ++i)
    {
        qv::Ref<GUILayoutEntry> e = (*row->entries)[i];
        // Positions are rounded from the exact running sum, not added up from rounded widths.
        // Entry 3 starts at 4.5, which rounds to 4; adding three rounded widths of 2 would have
        // put it at 6. The default mode of nearbyint also sends halves to the even number, so the
        // expected value follows the same rule.
        ASSERT_EQ(e->rect.m_XMin, std::nearbyint(1.5f * float(i))) << i;
        ASSERT_EQ(e->rect.m_Width, 2.0f) << i;
    }
    EXPECT_EQ((*row->entries)[1]->rect.m_XMin, 2.0f); // 1.5 goes to 2
    EXPECT_EQ((*row->entries)[3]->rect.m_XMin, 4.0f); // 4.5 goes to 4
    // 99 * 1.5 = 148.5, which goes to the even 148, so even the last of a hundred entries is no
    // more than half a unit from its exact place.
    EXPECT_EQ((*row->entries)[99]->rect.m_XMin, 148.0f);
}

TEST_F(GUILayoutGroups, SpacingIsCountedOncePerGapAndSubtractedEvenForSpacesOnly)
{
    qv::Ref<GUILayoutGroup> spaces = Group(false);
    spaces->ApplyOptions(Options({IntOption(OptionType::spacing, 5)}));
    EXPECT_EQ(spaces->spacing, 5.0f);
    for (int i = 0; i < 3; ++i)
        spaces->Add(Entry(10, 10, 0, 0, GUILayoutUtility::get_spaceStyle()));
    spaces->CalcWidth();
    // Space entries add no spacing of their own, but the one spacing taken off at the end is taken
    // off all the same: 3 * 10 - 5 = 25. The result is smaller than the spaces together, and the
    // test holds on to that.
    EXPECT_EQ(spaces->GetChildMinWidth(), 25.0f);

    qv::Ref<GUILayoutGroup> column = Group(true);
    column->ApplyOptions(Options({IntOption(OptionType::spacing, 5)}));
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    qv::Ref<GUILayoutEntry> top = Entry(10, 10, 10, 10, plain);
    qv::Ref<GUILayoutEntry> bottom = Entry(10, 10, 10, 10, plain);
    column->Add(top);
    column->Add(bottom);
    column->CalcHeight();
    // Ordinary entries each add their spacing and the last one is taken off again: (10 + 5) + (10
    // + 5) - 5 = 25. The second entry therefore starts at 10 + 5 = 15.
    EXPECT_EQ(column->GetChildMinHeight(), 25.0f);
    column->SetVertical(0, 25);
    EXPECT_EQ(YH(bottom), std::make_pair(15.0f, 10.0f));
}

TEST_F(GUILayoutGroups, OptionsAdjustTheLimitsInOrder)
{
    struct Case
    {
        const char* name;
        // The array behind each list lives as long as the table, because the list is
        // brace-initialized inside it. Filling this member from a temporary list by assignment
        // would leave it dangling.
        std::initializer_list<std::pair<OptionType, float>> options;
        float minWidth, maxWidth, minHeight, maxHeight;
        int32_t stretchWidth, stretchHeight;
    };
    // The first two rows hold the same pair of limits in both orders, and the later option wins.
    // With the minimum 50 first, the maximum 30 pulls it down to 30; with the maximum 30 first,
    // the minimum 50 pushes it up to 50. A maximum or a fixed size also sets the weight of its
    // axis to 0, while a minimum alone leaves the weight at 1.
    const Case cases[] = {
        {"max below an earlier min lowers the min",
         {{OptionType::minWidth, 50}, {OptionType::maxWidth, 30}},
         30,
         30,
         0,
         0,
         0,
         1},
        {"min above an earlier max raises the max",
         {{OptionType::maxWidth, 30}, {OptionType::minWidth, 50}},
         50,
         50,
         0,
         0,
         0,
         1},
        {"fixed sizes stop stretching",
         {{OptionType::fixedWidth, 12}, {OptionType::fixedHeight, 14}},
         12,
         12,
         14,
         14,
         0,
         0},
        {"a max height stops vertical stretching", {{OptionType::maxHeight, 9}}, 0, 0, 0, 9, 1, 0},
        {"a min height leaves the max raised", {{OptionType::minHeight, 9}}, 0, 0, 9, 9, 1, 1},
    };
    // A style that stretches both ways starts each entry with weights of 1, so that an option that
    // stops the stretching shows up as a 0.
    qv::Ref<GUIStyle> stretchy = MarginStyle(0, 0);
    stretchy->set_stretchWidth(true);
    stretchy->set_stretchHeight(true);
    for (const Case& c : cases)
    {
        // The array is filled by hand because the table stores type and value pairs, while Options
        // takes finished option objects.
        qv::Ref<GUILayoutOptionArray> options = GUILayoutOptionArray::New(int32_t(c.options.size()));
        int32_t i = 0;
        for (auto [type, value] : c.options)
            (*options)[i++] = FloatOption(type, value);
        qv::Ref<GUILayoutEntry> e = qv::New<GUILayoutEntry>(0, 0, 0, 0, stretchy, options);
        EXPECT_EQ(e->minWidth, c.minWidth) << c.name;
        EXPECT_EQ(e->maxWidth, c.maxWidth) << c.name;
        EXPECT_EQ(e->minHeight, c.minHeight) << c.name;
        EXPECT_EQ(e->maxHeight, c.maxHeight) << c.name;
        EXPECT_EQ(e->stretchWidth, c.stretchWidth) << c.name;
        EXPECT_EQ(e->stretchHeight, c.stretchHeight) << c.name;
    }
    // Weights come as int32; an option type outside the table is ignored.
    qv::Ref<GUILayoutEntry> weighted =
        qv::New<GUILayoutEntry>(0, 0, 0, 0, stretchy,
                                Options({IntOption(OptionType::stretchWidth, 3),
                                         qv::New<GUILayoutOption>(GUILayoutOptionType(10), qv::BoxOf(1.5f))}));
    // The second option has type 10 and a boxed float; it neither raises nor disturbs the weight 3
    // set before it.
    EXPECT_EQ(weighted->stretchWidth, 3);
}

TEST_F(GUILayoutGroups, AWronglyBoxedValueRaisesInvalidCastAfterTheEarlierOptions)
{
    qv::Ref<GUILayoutEntry> e = Entry(0, 0, 0, 0, MarginStyle(0, 0));
    EXPECT_TRUE(Raises<System::InvalidCastException>(
        [&] {
            // The first option is boxed correctly and the second is not, since stretchWidth wants
            // an int32. Options take effect one at a time and nothing is rolled back, so minWidth
            // is 20 after the exception.
            e->ApplyOptions(Options({FloatOption(OptionType::minWidth, 20), FloatOption(OptionType::stretchWidth, 2)}));
        }));
    EXPECT_EQ(e->minWidth, 20.0f);
    // The reverse mistake: a size expects a float and gets an int32. The box must hold the exact
    // type, because unboxing does not convert between numbers.
    EXPECT_TRUE(Raises<System::InvalidCastException>(
        [&] { e->ApplyOptions(Options({IntOption(OptionType::fixedWidth, 20)})); }));
    qv::Ref<GUILayoutGroup> g = Group(true);
    EXPECT_TRUE(
        Raises<System::InvalidCastException>([&] { g->ApplyOptions(Options({FloatOption(OptionType::spacing, 2)})); }));
    // The style is read during construction, so a null style raises there and no half-made entry
    // reaches the caller. The null options beside it are allowed, as other tests pass them freely.
    EXPECT_TRUE(Raises<System::NullReferenceException>([&] { qv::New<GUILayoutEntry>(0, 0, 0, 0, nullptr, nullptr); }));
}

TEST_F(GUILayoutGroups, AColumnAdoptsItsChildrensSmallestSideMargins)
{
    qv::Ref<GUILayoutGroup> column = Group(true);
    qv::Ref<GUILayoutEntry> first = Entry(10, 10, 10, 10, MarginStyle(5, 0));
    qv::Ref<GUILayoutEntry> second = Entry(10, 10, 10, 10, MarginStyle(3, 0));
    column->Add(first);
    column->Add(second);
    // The smallest left margin, min(5, 3) = 3, becomes the column's own, and the column is then
    // placed at x = 3, just inside it. The children are placed from the outer edge 3 - 3 = 0 plus
    // their own margins, which gives 5 and 3.
    WidthPass(column, 3, 100);
    EXPECT_EQ(column->get_margin()->get_left(), 3);
    EXPECT_EQ(first->rect.m_XMin, 5.0f);
    EXPECT_EQ(second->rect.m_XMin, 3.0f);
}

TEST_F(GUILayoutGroups, AHeightOptionMakesTheWidthPassKeepMarginsInside)
{
    // The kept quirk: a height option steers the width pass, a width option the height pass.
    for (bool heightOption : {false, true})
    {
        qv::Ref<GUILayoutGroup> row = Group(false);
        if (heightOption)
            row->ApplyOptions(Options({FloatOption(OptionType::minHeight, 1)}));
        row->Add(Entry(10, 10, 10, 10, MarginStyle(4, 6, 4, 6)));
        row->CalcWidth();
        EXPECT_EQ(row->GetHeightOptionGiven(), heightOption);
        // With the height option the margins stay inside the row: 4 + 10 + 6 = 20, and the row's
        // own left margin is 0. Without it the row measures just the child's 10 and takes the
        // margin 4 as its own. Either way the room needed is counted once, inside or outside.
        EXPECT_EQ(row->minWidth, heightOption ? 20.0f : 10.0f);
        EXPECT_EQ(row->get_margin()->get_left(), heightOption ? 0 : 4);
        row->CalcHeight();
        EXPECT_EQ(row->get_margin()->get_top(), 4) << "no width option: the height pass adopts";
    }
    // The same rule on the other axis: the maximum width given here makes the height pass keep 4 +
    // 10 + 6 = 20 inside, so the top margin of the column is 0.
    qv::Ref<GUILayoutGroup> column = Group(true);
    column->ApplyOptions(Options({FloatOption(OptionType::maxWidth, 100)}));
    column->Add(Entry(10, 10, 10, 10, MarginStyle(4, 6, 4, 6)));
    column->CalcHeight();
    EXPECT_TRUE(column->GetWidthOptionGiven());
    EXPECT_EQ(column->minHeight, 20.0f);
    EXPECT_EQ(column->get_margin()->get_top(), 0);
}

TEST_F(GUILayoutGroups, AStyledGroupKeepsThePaddingOrMarginWhicheverIsLarger)
{
    qv::Ref<GUIStyle> boxed = MarginStyle(0, 0);
    boxed->get_padding()->set_left(6);
    boxed->get_padding()->set_right(2);
    boxed->get_padding()->set_top(1);
    boxed->get_padding()->set_bottom(1);
    qv::Ref<GUILayoutGroup> column = Group(true);
    column->set_style(boxed);
    qv::Ref<GUILayoutEntry> e = Entry(10, 40, 10, 10, MarginStyle(3, 5, 4, 0));
    column->Add(e);
    WidthPass(column, 100, 30);
    EXPECT_EQ(column->minWidth, 21.0f); // 10 + max(6, 3) + max(2, 5)
    // The left inset is max(6, 3) = 6 and the right one max(2, 5) = 5. Placed at 100 with a width
    // of 30, the child starts at 106 and gets 30 - 6 - 5 = 19, which lies within its limits of 10
    // and 40.
    EXPECT_EQ(XW(e), std::make_pair(106.0f, 19.0f));
    HeightPass(column, 0, 50);
    // The top inset is max(1, 4) = 4. Of the 50 units offered the child takes its maximum of 10,
    // since it does not stretch.
    EXPECT_EQ(YH(e), std::make_pair(4.0f, 10.0f));
}

TEST_F(GUILayoutGroups, GetNextHandsEntriesOutInOrderUntilTheEnd)
{
    qv::Ref<GUILayoutGroup> g = Group(true);
    qv::Ref<GUILayoutEntry> e = Entry(1, 1, 1, 1, MarginStyle(0, 0));
    g->Add(e);
    EXPECT_EQ(g->GetNext().get(), e.get());
    // Caught by hand and not through Raises, because the text of the message is checked too. The
    // position in it counts from zero: with one entry recorded, the request that fails is for
    // control 1.
    try
    {
        g->GetNext();
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentException* ex)
    {
        std::string message = ex->get_Message()->ToUtf8();
        EXPECT_NE(message.find("control 1's"), std::string::npos) << message;
        EXPECT_NE(message.find("only 1 controls"), std::string::npos) << message;
    }
    // After the cursor is reset the same entry comes out again. Reading past the end did not
    // change the list.
    g->ResetCursor();
    EXPECT_EQ(g->GetNext().get(), e.get());
    EXPECT_NE(g->ToString()->ToUtf8().find("GUILayoutEntry"), std::string::npos);
}

using GUILayoutScrollGroup = LayoutFixture;

namespace
{
// Both bars are 15 thick and have a margin of 1 on the side that faces the contents, top for the
// horizontal bar and left for the vertical one. A visible bar thus costs 15 + 1 = 16 units, which
// is the number behind the expected sizes in the tests that use this helper.
qv::Ref<GUIScrollGroup> ScrollGroup(qv::Ref<GUILayoutEntry> contents)
{
    qv::Ref<GUIScrollGroup> g = qv::New<GUIScrollGroup>();
    Owned(g->get_margin());
    qv::Ref<GUIStyle> horizontal = MarginStyle(0, 0, 1, 0);
    horizontal->set_fixedHeight(15);
    qv::Ref<GUIStyle> vertical = MarginStyle(1, 0);
    vertical->set_fixedWidth(15);
    g->horizontalScrollbar = horizontal;
    g->verticalScrollbar = vertical;
    g->Add(contents);
    return g;
}
} // namespace

TEST_F(GUILayoutScrollGroup, WideContentsKeepTheViewWidthAndAskForABar)
{
    qv::Ref<GUILayoutEntry> contents = Entry(500, 500, 20, 20, MarginStyle(0, 0));
    qv::Ref<GUIScrollGroup> g = ScrollGroup(contents);
    g->CalcWidth();
    // The contents need 500, but a scroll group asks its parent for 32 at most, since it can
    // scroll the rest.
    EXPECT_EQ(g->minWidth, 32.0f);
    // This call comes before CalcHeight because it decides whether the horizontal bar is needed:
    // 500 does not fit into 300. CalcHeight then adds the bar, 20 + 15 + 1 = 36, while
    // calcMinHeight keeps the bare 20 of the contents.
    g->SetHorizontal(0, 300);
    EXPECT_EQ(g->rect.m_Width, 300.0f);
    EXPECT_EQ(contents->rect.m_Width, 500.0f);
    EXPECT_EQ(g->clientWidth, 500.0f);
    EXPECT_TRUE(g->needsHorizontalScrollbar);
    // The bar adds its height and margin to the view's height.
    g->CalcHeight();
    EXPECT_EQ(g->calcMinHeight, 20.0f);
    EXPECT_EQ(g->maxHeight, 36.0f);

    // At 600 the contents fit, so the bar goes away and the client area is as wide as the view.
    // The contents do not follow, as they cannot stretch beyond 500.
    g->SetHorizontal(0, 600);
    EXPECT_FALSE(g->needsHorizontalScrollbar);
    EXPECT_EQ(g->clientWidth, 600.0f);
    EXPECT_EQ(contents->rect.m_Width, 500.0f); // its maximum
}

TEST_F(GUILayoutScrollGroup, AsksForAtMost32UnlessTold)
{
    qv::Ref<GUIScrollGroup> small = ScrollGroup(Entry(20, 20, 20, 20, MarginStyle(0, 0)));
    small->CalcWidth();
    // Contents narrower than 32 are not widened to it; 32 is an upper bound for what the group
    // asks for, not a minimum.
    EXPECT_EQ(small->minWidth, 20.0f);
    qv::Ref<GUIScrollGroup> told = ScrollGroup(Entry(500, 500, 20, 20, MarginStyle(0, 0)));
    told->ApplyOptions(Options({FloatOption(OptionType::minWidth, 100)}));
    told->CalcWidth();
    EXPECT_EQ(told->minWidth, 100.0f);
    // The option's 100 is what the parent sees, while the true need of 500 is kept apart, because
    // the group needs it later to decide about the bar.
    EXPECT_EQ(told->calcMinWidth, 500.0f);
}

TEST_F(GUILayoutScrollGroup, TallContentsAreLaidOutNarrowerByTheVerticalBar)
{
    qv::Ref<GUIStyle> stretchy = MarginStyle(0, 0);
    stretchy->set_stretchWidth(true);
    qv::Ref<GUILayoutEntry> contents = Entry(50, 50, 400, 400, stretchy);
    qv::Ref<GUIScrollGroup> g = ScrollGroup(contents);
    g->CalcWidth();
    g->SetHorizontal(10, 200);
    EXPECT_EQ(contents->rect.m_Width, 200.0f);
    g->CalcHeight();
    // The vertical bar is decided here, after the widths were already set: 400 does not fit into
    // 100, so the contents are laid out again with less width. That is why the contents measure
    // 200 after the width pass and 184 now, still at x = 10, while the group keeps its own 200.
    g->SetVertical(0, 100);
    EXPECT_EQ(contents->rect.m_Width, 184.0f); // 200 - 15 - 1
    EXPECT_EQ(contents->rect.m_XMin, 10.0f);
    EXPECT_EQ(g->clientWidth, 184.0f);
    EXPECT_EQ(g->rect.m_Width, 200.0f);
    EXPECT_EQ(g->clientHeight, 400.0f);
    EXPECT_EQ(g->rect.m_Height, 100.0f);
    EXPECT_EQ(contents->rect.m_Height, 400.0f);

    // Never below the contents' minimum width.
    qv::Ref<GUILayoutEntry> wide = Entry(195, 195, 400, 400, stretchy);
    qv::Ref<GUIScrollGroup> tight = ScrollGroup(wide);
    tight->CalcWidth();
    tight->SetHorizontal(0, 200);
    tight->CalcHeight();
    tight->SetVertical(0, 100);
    // 200 less 16 would leave 184, which is below the contents' minimum of 195, so the client area
    // stops at 195.
    EXPECT_EQ(tight->clientWidth, 195.0f);
}

// Text measured at 10 pixels a character and 16 a line, wrapping at the width asked for.
class GUILayoutMeasured : public LayoutFixture
{
  protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        CreateGUIStates();
        m_Font = static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        // ResetDefaults comes before the size and the line spacing, since it would otherwise
        // overwrite them.
        m_Font->ResetDefaults();
        m_Font->m_FontSize = 10;
        m_Font->m_LineSpacing = 16;
    }
    void TearDown() override
    {
        // The styles refer to the font, so they are finalized first, then the GUI states go, and
        // the native font is destroyed last.
        LayoutFixture::TearDown();
        DestroyGUIStates();
        DestroySingleObject(m_Font);
    }
    // The style takes the managed wrapper of the native font. Wrapping is what makes its height
    // depend on the width, which the sizer tests rely on.
    qv::Ref<GUIStyle> WrappingStyle()
    {
        qv::Ref<GUIStyle> style = MarginStyle(0, 0);
        style->set_font(qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(m_Font)));
        style->set_wordWrap(true);
        return style;
    }
    // The scope below takes the address of this member, so the module must stay declared before
    // it. Members are destroyed in reverse order, so the scope ends while the module still exists.
    MeasuringTextModule m_Module;
    ScopedGlobal<TextRendering::ITextRendering*> m_ModuleScope{&SetTextRenderingModule, &m_Module,
                                                               GetTextRenderingModule()};
    Font* m_Font = nullptr;
};

TEST_F(GUILayoutMeasured, AWordWrapSizersHeightFollowsItsWidthUnlessFixed)
{
    qv::Ref<GUIStyle> style = WrappingStyle();
    EXPECT_TRUE(style->get_isHeightDependantOnWidth());
    qv::Ref<GUIContent> content = qv::New<GUIContent>(System::String::FromUtf8("abcdefghij"));
    qv::Ref<GUIWordWrapSizer> follows = qv::New<GUIWordWrapSizer>(style, content, nullptr);
    follows->CalcWidth();
    // Ten characters at 10 pixels give 100 on one line. At a width of 50 only five fit, so the
    // text takes two lines, 2 * 16 = 32, and back at 100 it is one line of 16 again.
    EXPECT_EQ(follows->maxWidth, 100.0f);
    follows->SetHorizontal(0, 50);
    follows->CalcHeight();
    EXPECT_EQ(follows->minHeight, 32.0f);
    EXPECT_EQ(follows->maxHeight, 32.0f);
    follows->SetHorizontal(0, 100);
    follows->CalcHeight();
    EXPECT_EQ(follows->minHeight, 16.0f);

    qv::Ref<GUIWordWrapSizer> fixed =
        qv::New<GUIWordWrapSizer>(style, content, Options({FloatOption(OptionType::fixedHeight, 20)}));
    // At this width the text would need 32, but the fixed height of 20 stands and the text is not
    // measured into it.
    fixed->SetHorizontal(0, 50);
    fixed->CalcHeight();
    EXPECT_EQ(fixed->minHeight, 20.0f);
    EXPECT_EQ(fixed->maxHeight, 20.0f);
    // A private copy of the content: changing the caller's does not reach it.
    content->set_text(System::String::FromUtf8("a"));
    follows->SetHorizontal(0, 50);
    follows->CalcHeight();
    EXPECT_EQ(follows->minHeight, 32.0f);
    // The content is copied in the constructor, so a null content raises there and not in a later
    // pass.
    EXPECT_TRUE(Raises<System::NullReferenceException>([&] { qv::New<GUIWordWrapSizer>(style, nullptr, nullptr); }));
}

TEST_F(GUILayoutMeasured, TallContentsAreMeasuredAgainAtTheNarrowerWidth)
{
    qv::Ref<GUIWordWrapSizer> text = qv::New<GUIWordWrapSizer>(
        WrappingStyle(), qv::New<GUIContent>(System::String::FromUtf8("abcdefghij")), nullptr);
    qv::Ref<GUIScrollGroup> view = ScrollGroup(text);
    view->CalcWidth();
    view->SetHorizontal(0, 100);
    view->CalcHeight();
    EXPECT_EQ(view->calcMinHeight, 16.0f); // one line at 100
    // A view 10 high cannot show the 16 of the single line, so the vertical bar appears. This one
    // call then repeats both the width pass and the height pass of the text; with the old height
    // of 16 the second line would lie beyond the scrolling range.
    view->SetVertical(0, 10);
    // 100 less the bar's 15 and margin 1: 84 holds 8 characters a line, so two lines.
    EXPECT_EQ(text->rect.m_Width, 84.0f);
    EXPECT_EQ(view->calcMinHeight, 32.0f);
    EXPECT_EQ(view->clientHeight, 32.0f);
    EXPECT_EQ(text->rect.m_Height, 32.0f);
}

using GUILayoutGridSizer = LayoutFixture;

TEST_F(GUILayoutGridSizer, RowsAndSpacingMultiplyTheButtonSize)
{
    auto contents = [](int n)
    {
        qv::Ref<GUIGridSizer::ContentArray> a = GUIGridSizer::ContentArray::New(n);
        for (int i = 0; i < n; ++i)
            (*a)[i] = qv::New<GUIContent>();
        return a;
    };
    qv::Ref<GUIStyle> button = MarginStyle(2, 4, 1, 3);
    button->set_fixedWidth(20);
    button->set_fixedHeight(10);
    qv::Ref<GUIGridSizer> five = qv::New<GUIGridSizer>(contents(5), 2, button, nullptr);
    // Five cells in two columns need a third row that is only half filled; four cells fill two
    // rows exactly, without an extra empty one.
    EXPECT_EQ(five->get_rows(), 3);
    EXPECT_EQ(qv::New<GUIGridSizer>(contents(4), 2, button, nullptr)->get_rows(), 2);
    // The gap between rows is the larger of the top and bottom margins, max(1, 3) = 3, and three
    // rows have two gaps: 30 + 6 = 36.
    EXPECT_EQ(five->minHeight, 10.0f * 3 + 3 * 2);
    qv::Ref<GUIGridSizer> three = qv::New<GUIGridSizer>(contents(3), 3, button, nullptr);
    // Across, the gap is max(2, 4) = 4, and three columns have two of them: 60 + 8 = 68. The
    // margins at the outer edges are not counted.
    EXPECT_EQ(three->minWidth, 20.0f * 3 + 8);
    EXPECT_EQ(three->maxWidth, 20.0f * 3 + 8);

    // A minimum height M (which raises the maximum to M) sizes the buttons to fill exactly M.
    qv::Ref<GUIStyle> measured = MarginStyle(0, 0, 1, 3);
    measured->set_fixedWidth(20);
    // This style has no fixed height, so the buttons can take what the option asks for: three rows
    // of 28 and two gaps of 3 make 84 + 6 = 90.
    qv::Ref<GUIGridSizer> tall =
        qv::New<GUIGridSizer>(contents(5), 2, measured, Options({FloatOption(OptionType::minHeight, 90)}));
    EXPECT_EQ(tall->minHeight, 90.0f);
    EXPECT_EQ(tall->maxHeight, 90.0f);

    // No columns: the options' sizes stay, and nothing divides by zero.
    qv::Ref<GUIGridSizer> none =
        qv::New<GUIGridSizer>(contents(5), 0, button, Options({FloatOption(OptionType::fixedWidth, 7)}));
    EXPECT_EQ(none->minWidth, 7.0f);
    // The constructor accepts zero columns, but the number of rows is a division by the columns,
    // so asking for it raises.
    EXPECT_TRUE(Raises<System::DivideByZeroException>([&] { none->get_rows(); }));
    EXPECT_TRUE(Raises<System::NullReferenceException>([&] { qv::New<GUIGridSizer>(nullptr, 2, button, nullptr); }));
}
} // namespace GUILayoutTest

namespace GUILayoutUtilityTest
{
using GUILayoutTest::FloatOption;
using GUILayoutTest::IntOption;
using GUILayoutTest::MarginStyle;
using GUILayoutTest::Options;
using TarvoEngine::Event;
using TarvoEngine::EventType;
using TarvoEngine::GUIContent;
using TarvoEngine::GUIGridSizer;
using TarvoEngine::GUILayoutGroup;
using TarvoEngine::GUILayoutOptionType;
using TarvoEngine::GUILayoutUtility;
using TarvoEngine::GUIStyle;
using TarvoEngine::Rect;

// A 320 x 240 pixel screen.
class FixedScreen : public ScreenManager
{
  public:
    // Requests are ignored, so the size stays at 320 x 240 whatever a test triggers.
    void RequestResolution(int, int, bool, int) override {}
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

// Inside a GUI pass of display 0 with its master event current, 2 pixels a point.
class GUILayoutUtilityPass : public GUILayoutTest::LayoutFixture
{
  protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        CreateGUIStates();
        InitScreenManager(new FixedScreen());
        // The states have to exist before they are changed. Two pixels a point turn the 320 x 240
        // pixels into 160 x 120 points, the unit in which the layout works. The depth of 1 marks
        // the code as being inside a GUI pass; with 0, measured requests raise.
        GetGUIState(0).pixelsPerPoint = 2;
        GetGUIState(0).onGUIDepth = 1;
        Event::Internal_MakeMasterEventCurrent(0);
    }
    void TearDown() override
    {
        CleanupScreenManager();
        DestroyGUIStates();
        LayoutFixture::TearDown();
    }
};

// Changes the type of the master event that SetUp made current. The type decides what a request
// does: on Layout it is recorded, and on events such as Repaint it is answered from the recorded
// tree.
void SetType(EventType type)
{
    Event::get_current()->set_type(type);
}
// The kind of group to create when a group is opened; on events after the layout it is also what
// the recorded group has to match.
qv::Ref<System::Type> GroupType()
{
    return qv::GetTypeObject(&GUILayoutGroup::s_Type);
}

// Whole numbers print without decimals through %g, so the expected strings can be written as plain
// integers.
std::string Text(Rect r)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "(%g, %g, %g, %g)", double(r.m_XMin), double(r.m_YMin), double(r.m_Width),
                  double(r.m_Height));
    return buffer;
}

// One script's requests: an entry, a row of two and an entry under it.
std::vector<std::string> Requests(qv::Ref<GUIStyle> style)
{
    // Runs the same requests in the same order on each event, which the layout depends on:
    // rectangles are handed back by position in the tree, not by any name. The direction of the
    // row is set right after it is opened, before its children are requested.
    std::vector<std::string> rects;
    rects.push_back(Text(GUILayoutUtility::GetRect(40, 20, style, nullptr)));
    qv::Ref<GUILayoutGroup> row = GUILayoutUtility::BeginLayoutGroup(GUIStyle::get_none(), nullptr, GroupType());
    row->isVertical = false;
    rects.push_back(Text(GUILayoutUtility::GetRect(30, 10, style, nullptr)));
    rects.push_back(Text(GUILayoutUtility::GetRect(50, 10, style, nullptr)));
    GUILayoutUtility::EndLayoutGroup();
    rects.push_back(Text(GUILayoutUtility::GetRect(10, 10, style, nullptr)));
    return rects;
}

// What the four requests answer while there is no layout to read from: on the Layout event itself
// and on a used event.
const std::vector<std::string> kDummies(4, "(0, 0, 1, 1)");

TEST_F(GUILayoutUtilityPass, LayoutRecordsAndTheNextEventsReadTheRectanglesBackInOrder)
{
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    SetType(EventType::Layout);
    GUILayoutUtility::Begin(7);
    EXPECT_EQ(Requests(plain), kDummies);
    GUILayoutUtility::Layout();
    // The first entry takes y 0 to 20. The row follows at y = 20 with its two children side by
    // side, at x = 0 and x = 30, and is 10 high, so the last entry starts at y = 30.
    const std::vector<std::string> laidOut = {"(0, 0, 40, 20)", "(0, 20, 30, 10)", "(30, 20, 50, 10)",
                                              "(0, 30, 10, 10)"};
    // Every event comes after its own Layout event, which rebuilds the tree.
    for (EventType type : {EventType::Repaint, EventType::MouseDown})
    {
        // The Repaint can use the layout made above. The MouseDown needs a fresh one, because the
        // Repaint has already read the tree to its end.
        if (type != EventType::Repaint)
        {
            SetType(EventType::Layout);
            GUILayoutUtility::Begin(7);
            Requests(plain);
            GUILayoutUtility::Layout();
        }
        SetType(type);
        GUILayoutUtility::Begin(7);
        EXPECT_EQ(Requests(plain), laidOut);
    }
    // A used event answers the dummy for every request and appends its groups to the tree.
    SetType(EventType::Used);
    GUILayoutUtility::Begin(7);
    EXPECT_EQ(Requests(plain), kDummies);
    // The layout recorded three children at the top level: an entry, the row and another entry.
    // The used event adds one more group for its row, while its plain requests record nothing,
    // which makes four.
    EXPECT_EQ(GUILayoutUtility::SelectIDList(7, false)->topLevel->entries->Count(), 4);
    // A grid's request on a layout event is empty.
    SetType(EventType::Layout);
    GUILayoutUtility::Begin(7);
    qv::Ref<GUIGridSizer::ContentArray> cells = GUIGridSizer::ContentArray::New(1);
    (*cells)[0] = qv::New<GUIContent>();
    EXPECT_EQ(Text(GUIGridSizer::GetRect(cells, 1, plain, nullptr)), "(0, 0, 0, 0)");
}

TEST_F(GUILayoutUtilityPass, TheTopLevelFitsTheScreenInPointsAndLayoutToScreenFillsIt)
{
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    SetType(EventType::Layout);
    GUILayoutUtility::Begin(3);
    GUILayoutUtility::GetRect(400, 10, plain, nullptr);
    GUILayoutUtility::Layout();
    qv::Ref<GUILayoutGroup> top = GUILayoutUtility::SelectIDList(3, false)->topLevel;
    // The entry asks for 400 points, but the top level is limited to the screen's 320 / 2 = 160.
    // Its height is not stretched and stays at the 10 it needs.
    EXPECT_EQ(top->rect.m_Width, 160.0f);
    EXPECT_EQ(top->rect.m_Height, 10.0f);

    GUILayoutUtility::Begin(3);
    GUILayoutUtility::GetRect(20, 10, plain, nullptr);
    // Unlike Layout, this fills the whole screen of 160 x 120 points although the contents need
    // just 20 x 10.
    GUILayoutUtility::LayoutToScreen();
    // The top level is fetched again, because Begin on a Layout event starts a new tree for the
    // id.
    top = GUILayoutUtility::SelectIDList(3, false)->topLevel;
    EXPECT_EQ(Text(top->rect), "(0, 0, 160, 120)");
}

TEST_F(GUILayoutUtilityPass, ScriptsKeepSeparateTrees)
{
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    SetType(EventType::Layout);
    GUILayoutUtility::Begin(1);
    GUILayoutUtility::GetRect(11, 12, plain, nullptr);
    GUILayoutUtility::Layout();
    GUILayoutUtility::Begin(2);
    GUILayoutUtility::GetRect(21, 22, plain, nullptr);
    GUILayoutUtility::GetRect(23, 24, plain, nullptr);
    GUILayoutUtility::Layout();
    // On a Repaint, Begin only selects the tree of the given id and does not rewind it, so each
    // tree keeps its own reading position while the scripts take turns.
    SetType(EventType::Repaint);
    GUILayoutUtility::Begin(2);
    EXPECT_EQ(Text(GUILayoutUtility::GetRect(21, 22, plain, nullptr)), "(0, 0, 21, 22)");
    GUILayoutUtility::Begin(1);
    EXPECT_EQ(Text(GUILayoutUtility::GetRect(11, 12, plain, nullptr)), "(0, 0, 11, 12)");
    // Back to the second script: its reading goes on where it stopped.
    GUILayoutUtility::Begin(2);
    EXPECT_EQ(Text(GUILayoutUtility::GetRect(23, 24, plain, nullptr)), "(0, 22, 23, 24)");
}

// The bytes of every registered instance field of `type` and its bases except the named ones.
std::vector<std::pair<std::string, std::string>> FieldBytes(const System::Object* o, const qv::TypeInfo* type,
                                                            std::initializer_list<std::string> skipped)
{
    std::vector<std::pair<std::string, std::string>> fields;
    // Starts at the given class and climbs through its bases, so inherited fields are compared
    // too. Values are copied as raw bytes from their offset in the object: floats must match bit
    // for bit, and references match only if they point to the same object.
    for (const qv::TypeInfo* t = type; t != nullptr; t = t->parent)
        for (const qv::FieldInfo& f : t->fields)
        {
            if (f.IsStatic() || std::find(skipped.begin(), skipped.end(), f.name) != skipped.end())
                continue;
            // A field with no recorded size would yield an empty string on both sides and match
            // whatever it held, so it is reported as a failure.
            EXPECT_NE(f.size, 0u) << f.name;
            fields.emplace_back(f.name, std::string(reinterpret_cast<const char*>(o) + f.offset, f.size));
        }
    return fields;
}

// The next Layout event makes its entries and groups from the dropped tree's: each as a new one.
TEST_F(GUILayoutUtilityPass, TheNextLayoutMakesItsTreeFromTheDroppedOneAsIfNew)
{
    // The first tree is given unusual values on purpose: a stretching style with margins, a fixed
    // width, spacing, changed flags, a window id and a weight of 3. Anything that is not reset
    // when an object is used again then shows up in the comparison.
    qv::Ref<GUIStyle> stretching = MarginStyle(3, 4);
    stretching->set_stretchHeight(true);
    SetType(EventType::Layout);
    GUILayoutUtility::Begin(11);
    qv::Ref<GUILayoutGroup> used = GUILayoutUtility::BeginLayoutGroup(
        stretching,
        Options({FloatOption(GUILayoutOptionType::fixedWidth, 70), IntOption(GUILayoutOptionType::spacing, 5)}),
        GroupType());
    used->isVertical = false;
    used->resetCoords = true;
    used->windowID = 4;
    GUILayoutUtility::GetRect(30, 10, stretching, Options({IntOption(GUILayoutOptionType::stretchWidth, 3)}));
    GUILayoutUtility::EndLayoutGroup();
    qv::Ref<GUILayoutGroup> area = GUILayoutUtility::BeginLayoutArea(stretching, GroupType());
    GUILayoutUtility::EndLayoutGroup();
    GUILayoutUtility::Layout();
    qv::Ref<TarvoEngine::GUILayoutUtilityLayoutCache> state = GUILayoutUtility::SelectIDList(11, false);
    // Addresses of the old objects, used to prove that the next tree is really built from them.
    // The test asks for membership in this set and not for one address, so the order in which
    // objects are reused is left open.
    std::vector<const System::Object*> dropped = {used.get(), used->entries->get_Item(0).get(), area.get(),
                                                  state->topLevel.get(), state->freeGroups.get()};

    GUILayoutUtility::Begin(11);
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    qv::Ref<GUILayoutGroup> group = GUILayoutUtility::BeginLayoutGroup(GUIStyle::get_none(), nullptr, GroupType());
    GUILayoutUtility::GetRect(20, 10, plain, nullptr);
    // Taken while its group is still open, straight from the list where the request recorded it.
    qv::Ref<TarvoEngine::GUILayoutEntry> entry = group->entries->get_Item(0);
    GUILayoutUtility::EndLayoutGroup();
    EXPECT_NE(std::find(dropped.begin(), dropped.end(), group.get()), dropped.end());
    EXPECT_NE(std::find(dropped.begin(), dropped.end(), entry.get()), dropped.end());

    qv::Ref<GUILayoutGroup> freshGroup = qv::New<GUILayoutGroup>();
    // A reused group and a new one each have their own entry list and margin, and their styles may
    // differ, so a byte comparison of these references would fail. They are skipped here and their
    // contents are checked one by one below.
    EXPECT_EQ(FieldBytes(group.get(), &GUILayoutGroup::s_Type, {"entries", "m_Margin", "m_Style"}),
              FieldBytes(freshGroup.get(), &GUILayoutGroup::s_Type, {"entries", "m_Margin", "m_Style"}));
    EXPECT_EQ(group->get_style().get(), GUIStyle::get_none().get());
    EXPECT_EQ(group->entries->Count(), 1);
    EXPECT_EQ(group->get_margin()->ToString()->ToUtf8(), freshGroup->get_margin()->ToString()->ToUtf8());
    // A request of 20 x 10 sets minimum and maximum alike, hence 20, 20, 10, 10. Both entries
    // share the same style object, so no field has to be skipped.
    qv::Ref<TarvoEngine::GUILayoutEntry> freshEntry =
        qv::New<TarvoEngine::GUILayoutEntry>(20, 20, 10, 10, plain, nullptr);
    EXPECT_EQ(FieldBytes(entry.get(), &TarvoEngine::GUILayoutEntry::s_Type, {}),
              FieldBytes(freshEntry.get(), &TarvoEngine::GUILayoutEntry::s_Type, {}));

    // The laid-out rectangles are those of a tree of new objects.
    GUILayoutUtility::GetRect(15, 5, plain, nullptr);
    GUILayoutUtility::Layout();
    SetType(EventType::Repaint);
    GUILayoutUtility::Begin(11);
    GUILayoutUtility::BeginLayoutGroup(GUIStyle::get_none(), nullptr, GroupType());
    EXPECT_EQ(Text(GUILayoutUtility::GetRect(20, 10, plain, nullptr)), "(0, 0, 20, 10)");
    GUILayoutUtility::EndLayoutGroup();
    EXPECT_EQ(Text(GUILayoutUtility::GetRect(15, 5, plain, nullptr)), "(0, 10, 15, 5)");
}

TEST_F(GUILayoutUtilityPass, TheSpaceStyleNeverStretchesItsWidth)
{
    qv::Ref<GUIStyle> space = GUILayoutUtility::get_spaceStyle();
    EXPECT_FALSE(space->get_stretchWidth());
    space->set_stretchWidth(true);
    // The getter returns one shared style and clears its width stretching on each call, so the
    // change made above is undone by this very line, even though the variable is not assigned
    // again.
    EXPECT_EQ(GUILayoutUtility::get_spaceStyle().get(), space.get());
    EXPECT_FALSE(space->get_stretchWidth());
}

TEST_F(GUILayoutUtilityPass, MismatchedRequestsRaiseAndTheNextLayoutStartsClean)
{
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    auto layoutOne = [&]
    {
        SetType(EventType::Layout);
        GUILayoutUtility::Begin(5);
        GUILayoutUtility::GetRect(10, 10, plain, nullptr);
        GUILayoutUtility::Layout();
    };
    // Runs a complete layout and reads it back after a failure. A group left open, a moved reading
    // position or a half-recorded entry would change the rectangle or raise, so (0, 0, 10, 10)
    // shows that Begin on a Layout event dropped the broken state.
    auto startsClean = [&]
    {
        layoutOne();
        SetType(EventType::Repaint);
        GUILayoutUtility::Begin(5);
        return Text(GUILayoutUtility::GetRect(10, 10, plain, nullptr));
    };

    layoutOne();
    SetType(EventType::Repaint);
    GUILayoutUtility::Begin(5);
    GUILayoutUtility::GetRect(10, 10, plain, nullptr);
    try
    {
        // One entry was recorded and has been read already, so this second request has nothing to
        // answer it. The message names the event as well, since the mismatch lies between that
        // event and its Layout.
        GUILayoutUtility::GetRect(10, 10, plain, nullptr);
        ADD_FAILURE() << "one request too many";
    }
    catch (System::ArgumentException* e)
    {
        const std::string message = e->get_Message()->ToUtf8();
        EXPECT_NE(message.find("control 1's"), std::string::npos) << message;
        EXPECT_NE(message.find("only 1 controls"), std::string::npos) << message;
        EXPECT_NE(message.find("Repaint"), std::string::npos) << message;
    }
    EXPECT_EQ(startsClean(), "(0, 0, 10, 10)");

    layoutOne();
    SetType(EventType::Repaint);
    GUILayoutUtility::Begin(5);
    try
    {
        // The recorded child at this position is a plain entry, which cannot serve as a group. The
        // event type follows the full stop in the message without a space.
        GUILayoutUtility::BeginLayoutGroup(GUIStyle::get_none(), nullptr, GroupType());
        ADD_FAILURE() << "a group where an entry was recorded";
    }
    catch (System::ArgumentException* e)
    {
        EXPECT_EQ(e->get_Message()->ToUtf8(), "GUILayout: Mismatched LayoutGroup.Repaint");
    }
    EXPECT_EQ(startsClean(), "(0, 0, 10, 10)");

    SetType(EventType::Layout);
    GUILayoutUtility::Begin(5);
    // Here the failure happens while recording, in the middle of applying the options, and not
    // while reading back.
    EXPECT_TRUE(GUILayoutTest::Raises<System::InvalidCastException>(
        [&]
        { GUILayoutUtility::GetRect(10, 10, plain, Options({FloatOption(GUILayoutOptionType::stretchWidth, 1)})); }));
    EXPECT_EQ(startsClean(), "(0, 0, 10, 10)");

    // Closing more groups than were opened empties the stack; a type that is no group is refused.
    SetType(EventType::Layout);
    GUILayoutUtility::Begin(5);
    // Begin leaves the top level itself on the stack, so this first unmatched call still succeeds
    // and removes it. The next one finds the stack empty and raises.
    GUILayoutUtility::EndLayoutGroup();
    EXPECT_TRUE(GUILayoutUtility::CurrentTopLevel().IsNull());
    EXPECT_TRUE(GUILayoutTest::Raises<System::InvalidOperationException>([] { GUILayoutUtility::EndLayoutGroup(); }));
    EXPECT_TRUE(GUILayoutTest::Raises<System::ArgumentException>(
        [] { GUILayoutUtility::CreateGroupOfType(qv::GetTypeObject(&GUIStyle::s_Type)); }));
    EXPECT_EQ(startsClean(), "(0, 0, 10, 10)");
}

TEST_F(GUILayoutUtilityPass, AMeasuredRequestChecksTheBracketAndAWindowUsesItsOwnState)
{
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    SetType(EventType::Layout);
    // At depth 0 the code counts as being outside a GUI pass, and a request that has to measure
    // content is refused. The depth is put back at once so that the rest of the test runs inside
    // the pass.
    GetGUIState(0).onGUIDepth = 0;
    EXPECT_TRUE(GUILayoutTest::Raises<System::ArgumentException>(
        [&] { GUILayoutUtility::GetRect(qv::New<GUIContent>(), plain, nullptr); }));
    GetGUIState(0).onGUIDepth = 1;

    // A window's top level takes its style and options and is laid out at its own size.
    GUILayoutUtility::Begin(9);
    GUILayoutUtility::GetRect(10, 10, plain, nullptr);
    // The second argument selects the states of windows, which are kept apart from those of
    // scripts. From here on requests go into the tree of window 4, although script 9 was begun
    // first and has not been laid out.
    GUILayoutUtility::SelectIDList(4, true);
    GUILayoutUtility::BeginWindow(4, plain, Options({FloatOption(GUILayoutOptionType::minWidth, 70)}));
    GUILayoutUtility::GetRect(30, 40, plain, nullptr);
    GUILayoutUtility::Layout();
    qv::Ref<GUILayoutGroup> window = GUILayoutUtility::SelectIDList(4, true)->topLevel;
    EXPECT_EQ(window->windowID, 4);
    EXPECT_EQ(Text(window->rect), "(0, 0, 70, 0)"); // no height options: clamped to 0
    // The window's request did not land in the script's tree, which still has just its own 10 x 10
    // entry.
    EXPECT_EQ(GUILayoutUtility::SelectIDList(9, false)->topLevel->entries->Count(), 1);
}
TEST_F(GUILayoutUtilityPass, AreasAreLaidOutOnTheirOwnAndReadBackInOrder)
{
    qv::Ref<GUIStyle> plain = MarginStyle(0, 0);
    SetType(EventType::Layout);
    GUILayoutUtility::Begin(6);
    qv::Ref<GUILayoutGroup> area = GUILayoutUtility::BeginLayoutArea(plain, GroupType());
    area->ApplyOptions(
        Options({FloatOption(GUILayoutOptionType::fixedWidth, 90), FloatOption(GUILayoutOptionType::fixedHeight, 60)}));
    // Only the position is given. The layout fills in the size from the two fixed options, 90 x
    // 60, and leaves the corner at (5, 7).
    area->rect = Rect{5, 7, 0, 0};
    GUILayoutUtility::GetRect(30, 20, plain, nullptr);
    GUILayoutUtility::EndLayoutGroup();
    GUILayoutUtility::Layout();
    EXPECT_EQ(Text(area->rect), "(5, 7, 90, 60)");
    SetType(EventType::Repaint);
    GUILayoutUtility::Begin(6);
    // Areas are read back in the order they were opened, and the very same group comes out. Its
    // contents start at the corner of the area, so the entry lies at (5, 7) and not at the origin.
    EXPECT_EQ(GUILayoutUtility::BeginLayoutArea(plain, GroupType()).get(), area.get());
    EXPECT_EQ(Text(GUILayoutUtility::GetRect(30, 20, plain, nullptr)), "(5, 7, 30, 20)");
    GUILayoutUtility::EndLayoutGroup();
}

// A measured request's size constraint: the last maximum-width and maximum-height options.
TEST_F(GUILayoutUtilityPass, AMeasuredRequestIsConstrainedByItsLastMaximumOptions)
{
    // A native texture made by hand: the collector does not own it, so the test destroys it at the
    // end, after the block that uses it through managed references.
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(::TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetDefaults();
    ASSERT_TRUE(texture->InitTexture(80, 40, kTexFormatRGBA32, 0, 1, -1, 0));
    {
        qv::Ref<GUIStyle> style = MarginStyle(0, 0);
        style->set_imagePosition(TarvoEngine::ImagePosition::ImageLeft);
        qv::Ref<GUIContent> picture = qv::New<GUIContent>();
        picture->set_image(qv::AsObject<TarvoEngine::Texture>(GetOrCreateScriptingWrapper(texture)));
        SetType(EventType::Layout);
        GUILayoutUtility::Begin(8);
        // Of two maximum widths the last one counts. With 100 the image of 80 would fit and keep
        // its size; with 50 it has to shrink.
        GUILayoutUtility::GetRect(
            picture, style,
            Options({FloatOption(GUILayoutOptionType::maxWidth, 100), FloatOption(GUILayoutOptionType::maxWidth, 50)}));
        GUILayoutUtility::GetRect(picture, style, nullptr);
        // The entries are read before any Layout call, because a measured request sets their
        // limits when it is recorded.
        qv::Ref<GUILayoutGroup> top = GUILayoutUtility::CurrentTopLevel();
        // The image shrinks to the width 50 (and its height with it); unconstrained it keeps 80 x 40.
        EXPECT_EQ((*top->entries)[0]->minWidth, 50.0f);
        // The image keeps its proportions: 40 * 50 / 80 = 25.
        EXPECT_EQ((*top->entries)[0]->minHeight, 25.0f);
        EXPECT_EQ((*top->entries)[1]->minWidth, 80.0f);
    }
    DestroySingleObject(texture);
}
} // namespace GUILayoutUtilityTest
