// Both layout passes over 500 entries in 20 nested groups (the managed entries and groups, styles
// read through their natives), against a hand-written two-pass stacking of the same sizes and
// margins into the same rectangles (checked equal before the runs).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <vector>

// In a namespace of its own: the unity batch goes on with other benchmarks.
namespace GUILayoutBench
{
using TarvoEngine::GUILayoutEntry;
using TarvoEngine::GUILayoutGroup;
using TarvoEngine::GUIStyle;
using TarvoEngine::Rect;

namespace
{

// The groups form a chain, each one inside the group before it, so the recursive passes go 20
// levels deep.
constexpr int kGroups = 20;
constexpr int kEntriesPerGroup = 25;
// Neighbours are separated by the larger of the two facing margins: max(3, 2) = 3 across and
// max(2, 1) = 2 down.
constexpr int kMarginLeft = 2, kMarginRight = 3, kMarginTop = 1, kMarginBottom = 2;

// Whole numbers from 10 to 16, repeating every seven entries: entry 8 is 11 wide.
float EntryWidth(int i)
{
    return 10.0f + float(i % 7);
}
float EntryHeight(int i)
{
    return 8.0f + float(i % 5);
}

// The hand-written side: a plain tree, stacked by the same rules for groups of the empty style
// (children's outer margins become the group's own, neighbours' margins collapse) and fixed-size
// entries.
struct PlainNode
{
    // Left false for an entry: the passes then only store its place, and its sizes stay as the
    // constructor set them.
    bool group = false;
    bool vertical = false;
    // In a group a maximum of 0 means not yet known, and the calc passes then take it from the
    // children.
    float minW = 0, maxW = 0, minH = 0, maxH = 0;
    // Weights for sharing out spare space. 0 keeps a child within its minimum and maximum when it
    // is stacked across the group's direction.
    int stretchW = 0, stretchH = 0;
    int ml = 0, mr = 0, mt = 0, mb = 0;
    float x = 0, y = 0, w = 0, h = 0;
    // Totals of the children from the calc pass, kept for the set pass, which compares them with
    // the space actually given.
    float childMinW = 0, childMaxW = 0, childMinH = 0, childMaxH = 0;
    // Sums of the children's stretch weights, not numbers of children.
    int countX = 0, countY = 0;
    // Pointers into the world's two vectors, not owned here.
    std::vector<PlainNode*, bench::SystemAllocator<PlainNode*>> children;
};

// Works from the leaves up: each child is finished before its sizes, margins and weight are read.
void PlainCalcWidth(PlainNode& n)
{
    if (!n.group)
        return;
    n.childMinW = n.childMaxW = 0;
    n.countX = 0;
    int leftMin = 0, rightMin = 0;
    if (n.vertical)
    {
        bool first = true;
        for (PlainNode* c : n.children)
        {
            PlainCalcWidth(*c);
            leftMin = first ? c->ml : std::min(c->ml, leftMin);
            rightMin = first ? c->mr : std::min(c->mr, rightMin);
            first = false;
            // Margins are counted per child and the shared part is taken off after the loop.
            // Widths 10 and 12 with margins 2 and 3 give max(15, 17) = 17, less 5, so 12.
            n.childMinW = std::max(c->minW + float(c->ml + c->mr), n.childMinW);
            n.childMaxW = std::max(c->maxW + float(c->ml + c->mr), n.childMaxW);
            n.countX += c->stretchW;
        }
        n.childMinW -= float(leftMin + rightMin);
        n.childMaxW -= float(leftMin + rightMin);
    }
    else
    {
        int last = 0;
        bool first = true;
        for (PlainNode* c : n.children)
        {
            PlainCalcWidth(*c);
            // The first child adds no margin, since its left one becomes the group's own. Widths
            // 10 and 11 with margins 2 and 3 make 10 + 3 + 11 = 24.
            int margin = first ? 0 : std::max(last, c->ml);
            first = false;
            n.childMinW += c->minW + float(margin);
            n.childMaxW += c->maxW + float(margin);
            last = c->mr;
            n.countX += c->stretchW;
        }
        // A horizontal group needs at least one child, as front() on an empty vector is undefined.
        // Here each group has 25 entries.
        leftMin = n.children.front()->ml;
        rightMin = last;
    }
    n.ml = leftMin;
    n.mr = rightMin;
    n.minW = std::max(n.minW, n.childMinW);
    if (n.maxW == 0)
    {
        // With the 1 from PlainReset, the innermost group ends at 2, the one around it at 1 + 2 +
        // 1 = 4, and the outermost at 40.
        n.stretchW += n.countX + 1;
        n.maxW = n.childMaxW;
    }
    // Keeps the maximum from falling below the minimum, which std::clamp requires in the set pass.
    n.maxW = std::max(n.maxW, n.minW);
}

// Works from the root down and needs PlainCalcWidth to have run, because it reads the margins,
// totals and weights stored there.
void PlainSetHorizontal(PlainNode& n, float x, float width)
{
    n.x = x;
    n.w = width;
    if (!n.group)
        return;
    if (n.vertical)
    {
        // Steps back out over the group's own margins, so that each child can apply its own in
        // full. With x = 0 and both left margins 2, the child lands at -2 + 2 = 0.
        float baseX = x - float(n.ml);
        float baseW = width + float(n.ml + n.mr);
        for (PlainNode* c : n.children)
        {
            float cw = baseW - float(c->ml + c->mr);
            PlainSetHorizontal(*c, baseX + float(c->ml), c->stretchW != 0 ? cw : std::clamp(cw, c->minW, c->maxW));
        }
        return;
    }
    float t = 0;
    // How far the children grow from minimum to maximum. The test avoids a division by zero, and
    // with fixed-size entries t stays 0.
    if (n.childMinW != n.childMaxW)
        t = std::clamp((width - n.childMinW) / (n.childMaxW - n.childMinW), 0.0f, 1.0f);
    float perStretch = 0;
    // Space beyond the maximum is split by weight: 110 given, 100 needed and a total weight of 4
    // make 2.5 per unit, so a child of weight 2 gains 5.
    if (width > n.childMaxW && n.countX > 0)
        perStretch = (width - n.childMaxW) / float(n.countX);
    int last = 0;
    bool first = true;
    for (PlainNode* c : n.children)
    {
        float w = c->minW + (c->maxW - c->minW) * t + perStretch * float(c->stretchW);
        x += float(std::max(last, first ? 0 : c->ml));
        first = false;
        last = c->mr;
        // Only the values handed down are rounded; x moves on by the unrounded width, so rounding
        // errors do not add up. Three widths of 10.4 without margins start at 0, 10 and 21, not 0,
        // 10 and 20.
        PlainSetHorizontal(*c, std::nearbyint(x), std::nearbyint(w));
        x += w;
    }
}

// The width pass with the axes swapped: here vertical groups add up their children and horizontal
// ones take the largest.
void PlainCalcHeight(PlainNode& n)
{
    if (!n.group)
        return;
    n.childMinH = n.childMaxH = 0;
    n.countY = 0;
    int topMin = 0, bottomMin = 0;
    if (n.vertical)
    {
        int last = 0;
        bool first = true;
        for (PlainNode* c : n.children)
        {
            PlainCalcHeight(*c);
            // Heights 8 and 9 with margins 1 and 2 make 8 + max(2, 1) + 9 = 19.
            int margin = first ? 0 : std::max(last, c->mt);
            first = false;
            n.childMinH += c->minH + float(margin);
            n.childMaxH += c->maxH + float(margin);
            last = c->mb;
            n.countY += c->stretchH;
        }
        topMin = n.children.front()->mt;
        bottomMin = last;
    }
    else
    {
        bool first = true;
        for (PlainNode* c : n.children)
        {
            PlainCalcHeight(*c);
            topMin = first ? c->mt : std::min(c->mt, topMin);
            bottomMin = first ? c->mb : std::min(c->mb, bottomMin);
            first = false;
            n.childMinH = std::max(c->minH, n.childMinH);
            n.childMaxH = std::max(c->maxH, n.childMaxH);
            n.countY += c->stretchH;
        }
    }
    n.mt = topMin;
    n.mb = bottomMin;
    n.minH = std::max(n.minH, n.childMinH);
    if (n.maxH == 0)
    {
        // Nothing extra is added, unlike in the width pass, so in this tree every vertical weight
        // stays 0.
        n.stretchH += n.countY;
        n.maxH = n.childMaxH;
    }
    n.maxH = std::max(n.maxH, n.minH);
}

void PlainSetVertical(PlainNode& n, float y, float height)
{
    n.y = y;
    n.h = height;
    if (!n.group)
        return;
    if (!n.vertical)
    {
        float baseY = y - float(n.mt);
        float baseH = height + float(n.mt + n.mb);
        for (PlainNode* c : n.children)
        {
            float ch = baseH - float(c->mt + c->mb);
            // A child without weight keeps to its own range: an entry 8 high stays 8 in a row 12
            // high.
            PlainSetVertical(*c, baseY + float(c->mt), c->stretchH != 0 ? ch : std::clamp(ch, c->minH, c->maxH));
        }
        return;
    }
    float t = 0;
    if (n.childMinH != n.childMaxH)
        t = std::clamp((height - n.childMinH) / (n.childMaxH - n.childMinH), 0.0f, 1.0f);
    float perStretch = 0;
    if (height > n.childMaxH && n.countY > 0)
        perStretch = (height - n.childMaxH) / float(n.countY);
    int last = 0;
    bool first = true;
    for (PlainNode* c : n.children)
    {
        float h = c->minH + (c->maxH - c->minH) * t + perStretch * float(c->stretchH);
        y += float(std::max(last, first ? 0 : c->mt));
        first = false;
        last = c->mb;
        PlainSetVertical(*c, std::nearbyint(y), std::nearbyint(h));
        y += h;
    }
}

// A group's state before its first pass (the passes add to the stretch weights).
void PlainReset(PlainNode& n)
{
    if (!n.group)
        return;
    // Zeroing the maxima reopens the branches that add to the stretch weights, so the weights must
    // be reset along with them or they would grow with every run.
    n.minW = n.maxW = n.minH = n.maxH = 0;
    n.stretchW = 1;
    n.stretchH = 0;
    n.ml = n.mr = n.mt = n.mb = 0;
    for (PlainNode* c : n.children)
        PlainReset(*c);
}

void PlainPasses(PlainNode& root)
{
    // Each set pass needs the calc pass of its axis first, since the root is given its own
    // computed maximum as its size.
    PlainReset(root);
    PlainCalcWidth(root);
    PlainSetHorizontal(root, 0, root.maxW);
    PlainCalcHeight(root);
    PlainSetVertical(root, 0, root.maxH);
}

struct LayoutBenchWorld
{
    // Managed references live in a root block.
    struct Roots
    {
        qv::Ref<GUILayoutGroup> root;
        qv::Ref<qv::Array<qv::Ref<GUILayoutGroup>>> groups;
        qv::Ref<qv::Array<qv::Ref<GUILayoutEntry>>> entries;
        qv::Ref<GUIStyle> style;
    };
    Roots* roots = nullptr;
    std::vector<PlainNode, bench::SystemAllocator<PlainNode>> plainGroups;
    std::vector<PlainNode, bench::SystemAllocator<PlainNode>> plainEntries;
    // Result of the one comparison made in the constructor; the managed benchmark refuses to run
    // without it.
    bool same = false;

    LayoutBenchWorld()
    {
        GetMemoryManager().InitializeMainThread();
        qv::Start();
        qv::RegisterClassLibrary();
        RegisterTarvoEngineAssembly();
        qv::RegisterInternalCalls(&GUIStyleInternalCalls);
        qv::RegisterInternalCalls(&RectOffsetInternalCalls);
        roots = static_cast<Roots*>(qv::Heap::AllocRoot(sizeof(Roots)));
        new (roots) Roots();
        qv::Ref<GUIStyle> style = qv::New<GUIStyle>();
        roots->style = style;
        // Matches the plain entries, whose stretchW stays 0.
        style->set_stretchWidth(false);
        style->get_margin()->set_left(kMarginLeft);
        style->get_margin()->set_right(kMarginRight);
        style->get_margin()->set_top(kMarginTop);
        style->get_margin()->set_bottom(kMarginBottom);
        roots->groups = qv::Array<qv::Ref<GUILayoutGroup>>::New(kGroups);
        roots->entries = qv::Array<qv::Ref<GUILayoutEntry>>::New(kGroups * kEntriesPerGroup);
        // Both vectors get their final size before any address is taken; growing them later would
        // leave the children pointers dangling.
        plainGroups.resize(kGroups);
        plainEntries.resize(kGroups * kEntriesPerGroup);
        for (int g = 0; g < kGroups; ++g)
        {
            qv::Ref<GUILayoutGroup> group = qv::New<GUILayoutGroup>();
            group->isVertical = g % 2 == 0;
            (*roots->groups)[g] = group;
            plainGroups[g].group = true;
            plainGroups[g].vertical = group->isVertical;
            for (int e = 0; e < kEntriesPerGroup; ++e)
            {
                int i = g * kEntriesPerGroup + e;
                qv::Ref<GUILayoutEntry> entry =
                    qv::New<GUILayoutEntry>(EntryWidth(i), EntryWidth(i), EntryHeight(i), EntryHeight(i), style);
                group->Add(entry);
                (*roots->entries)[i] = entry;
                PlainNode& p = plainEntries[i];
                p.minW = p.maxW = EntryWidth(i);
                p.minH = p.maxH = EntryHeight(i);
                p.ml = kMarginLeft;
                p.mr = kMarginRight;
                p.mt = kMarginTop;
                p.mb = kMarginBottom;
                plainGroups[g].children.push_back(&p);
            }
            // The group before already holds its 25 entries, so the nested group becomes its 26th
            // child in both trees. The order must match, because it decides the positions.
            if (g > 0)
            {
                (*roots->groups)[g - 1]->Add(group);
                plainGroups[g - 1].children.push_back(&plainGroups[g]);
            }
        }
        roots->root = (*roots->groups)[0];
        ManagedPasses();
        PlainPasses(plainGroups[0]);
        same = true;
        for (int i = 0; i < kGroups * kEntriesPerGroup; ++i)
        {
            Rect r = (*roots->entries)[i]->rect;
            const PlainNode& p = plainEntries[i];
            // Exact comparison with no tolerance, so both sides must round at the same points.
            // Only entries are compared, not the groups' own rectangles.
            same = same && r.m_XMin == p.x && r.m_YMin == p.y && r.m_Width == p.w && r.m_Height == p.h;
        }
    }

    // The collector does not finalize at exit: the records of the style and of the groups' margins
    // are freed here.
    void Release()
    {
        for (int g = 0; g < kGroups; ++g)
            (*roots->groups)[g]->get_margin()->Finalize();
        roots->style->Finalize();
        GUIStyle::get_none()->Finalize();
    }

    // The passes as the utility runs them, from the state a Layout event leaves (the passes add to
    // the groups' stretch weights, so those start again from the empty style's).
    void ManagedPasses()
    {
        // Only groups are reset; the entries keep the fixed sizes they were built with.
        for (int g = 0; g < kGroups; ++g)
        {
            GUILayoutGroup* group = (*roots->groups)[g].get();
            group->minWidth = group->maxWidth = group->minHeight = group->maxHeight = 0;
            group->stretchWidth = 1;
            group->stretchHeight = 0;
        }
        GUILayoutGroup* root = roots->root.get();
        root->CalcWidth();
        root->SetHorizontal(0, root->maxWidth);
        root->CalcHeight();
        root->SetVertical(0, root->maxHeight);
    }
};

LayoutBenchWorld& LayoutWorld()
{
    static LayoutBenchWorld* world = []
    {
        auto* w = new LayoutBenchWorld();
        // The callback finds the world already built. The static is a plain pointer with no
        // destructor, so it is still valid at exit.
        std::atexit([] { LayoutWorld().Release(); });
        return w;
    }();
    return *world;
}

void BM_GUILayoutPasses500In20Groups(benchmark::State& state)
{
    LayoutBenchWorld& world = LayoutWorld();
    // After SkipWithError the loop below runs zero times, so no return is needed.
    if (!world.same)
        state.SkipWithError("the managed and the hand-written layouts differ");
    for (auto _ : state)
    {
        world.ManagedPasses();
        benchmark::DoNotOptimize(world.roots->root->rect);
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kEntriesPerGroup);
}
BENCHMARK(BM_GUILayoutPasses500In20Groups);

void BM_HandWrittenStacking500In20Groups(benchmark::State& state)
{
    LayoutBenchWorld& world = LayoutWorld();
    for (auto _ : state)
    {
        // The reset is part of the timed work, as it is in ManagedPasses.
        PlainPasses(world.plainGroups[0]);
        benchmark::DoNotOptimize(world.plainGroups[0].w);
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kEntriesPerGroup);
}
BENCHMARK(BM_HandWrittenStacking500In20Groups);
} // namespace
} // namespace GUILayoutBench
