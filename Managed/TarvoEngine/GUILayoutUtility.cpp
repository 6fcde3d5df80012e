// The layout utility: one tree per script and per window, recorded on Layout events, laid out when
// the script's code for that event is done, and read back request by request afterwards.
#include "Managed/TarvoEngine/GUILayoutUtility.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"

#include <new>
#include <string>

QV_DEFINE_TYPE(TarvoEngine::GUILayoutUtility, "TarvoEngine", "GUILayoutUtility") {}
// Managed name "GUILayoutUtility/LayoutCache".
QV_DEFINE_NESTED_TYPE(TarvoEngine::GUILayoutUtilityLayoutCache, TarvoEngine::GUILayoutUtility, "LayoutCache") {}

namespace TarvoEngine
{
namespace
{
EventType CurrentLayoutEventType()
{
    return Event::get_current()->get_type();
}

// The group-mismatch error: a fixed text and the current event's type.
[[noreturn]] void ThrowMismatchedGroup()
{
    std::string text = "GUILayout: Mismatched LayoutGroup.";
    text += qv::BoxOf(CurrentLayoutEventType())->ToString()->ToUtf8();
    qv::ThrowArgument(text.c_str());
}

// The tree of a Layout event is dropped when the next Layout event of its script or window starts:
// nothing reads it afterwards. Its plain entries and groups are then made again for the new tree
// instead of allocated, so a GUI that keeps its shape does not feed the collector every frame (a
// full collection every few hundred frames was a third of an automatic layout's time). Scroll
// groups, sizers and groups of other classes are left to the collector; their children are still
// recycled. The lists are bounded so that one huge frame does not keep its tree for good.
using GUILayoutGroupList = System::Collections::Generic::List<qv::Ref<GUILayoutGroup>>;
constexpr int32_t kMaxRecycledEntries = 16384;
constexpr int32_t kMaxRecycledGroups = 1024;
struct LayoutRecycler
{
    qv::Ref<GUILayoutEntryList> entries;
    qv::Ref<GUILayoutGroupList> groups;
};

LayoutRecycler& Recycler()
{
    // In scanned memory the collector never frees: the recycled objects are referenced only here.
    static LayoutRecycler* recycler = []
    {
        auto* r = ::new (qv::Heap::AllocRoot(sizeof(LayoutRecycler))) LayoutRecycler();
        r->entries = qv::New<GUILayoutEntryList>();
        r->groups = qv::New<GUILayoutGroupList>();
        return r;
    }();
    return *recycler;
}

// Hands a dropped tree's plain entries and groups to the recycler in the reverse of the order they
// were made (last child first, a group after its children): taken from the end, a tree of the same
// shape gets every object back at its old place, and walks it in the same memory order. A dropped
// node loses its style: one already dropped (a node added twice) is skipped, and the recycler keeps
// no style alive.
void DropTree(const qv::Ref<GUILayoutGroup>& group)
{
    LayoutRecycler& recycler = Recycler();
    qv::Ref<GUILayoutEntryList> items = group->entries;
    const int32_t count = items->Count();
    for (int32_t i = count - 1; i >= 0; --i)
    {
        qv::Ref<GUILayoutEntry> e = (*items)[i];
        if (e.IsNull() || e->get_style().IsNull())
            continue;
        if (e->GetClass() == &GUILayoutEntry::s_Type)
        {
            e->ForgetStyle();
            if (recycler.entries->Count() < kMaxRecycledEntries)
                recycler.entries->Add(e);
        }
        else if (qv::Ref<GUILayoutGroup> inner = qv::As<GUILayoutGroup>(e); !inner.IsNull())
        {
            DropTree(inner);
        }
    }
    items->Clear();
    if (group->GetClass() == &GUILayoutGroup::s_Type && !group->get_style().IsNull())
    {
        group->ForgetStyle();
        if (recycler.groups->Count() < kMaxRecycledGroups)
            recycler.groups->Add(group);
    }
}

// The state's tree of the last Layout event is dropped: its area holder, then its root (the next
// tree takes its root first).
void DropTrees(const qv::Ref<GUILayoutUtilityLayoutCache>& cache)
{
    if (!cache->freeGroups.IsNull() && cache->freeGroups.get() != cache->topLevel.get())
        DropTree(cache->freeGroups);
    if (!cache->topLevel.IsNull())
        DropTree(cache->topLevel);
}

// A group as `new GUILayoutGroup()` makes it.
qv::Ref<GUILayoutGroup> NewPlainGroup()
{
    qv::Ref<GUILayoutGroupList> groups = Recycler().groups;
    const int32_t count = groups->Count();
    if (count == 0)
        return qv::New<GUILayoutGroup>();
    qv::Ref<GUILayoutGroup> g = (*groups)[count - 1];
    groups->RemoveAt(count - 1);
    g->Reconstruct();
    return g;
}

// An entry as the constructor with options makes it.
qv::Ref<GUILayoutEntry> NewPlainEntry(float minW, float maxW, float minH, float maxH, const qv::Ref<GUIStyle>& style,
                                      const qv::Ref<GUILayoutOptionArray>& options)
{
    qv::Ref<GUILayoutEntryList> entries = Recycler().entries;
    const int32_t count = entries->Count();
    if (count == 0)
        return qv::New<GUILayoutEntry>(minW, maxW, minH, maxH, style, options);
    qv::Ref<GUILayoutEntry> e = (*entries)[count - 1];
    entries->RemoveAt(count - 1);
    e->Reconstruct(minW, maxW, minH, maxH, style, options);
    return e;
}

void SetCurrent(const qv::Ref<GUILayoutUtilityLayoutCache>& cache)
{
    qv::Ref<GUILayoutUtilityLayoutCache> current = GUILayoutUtility::S().current;
    current->topLevel = cache->topLevel;
    current->layoutGroups = cache->layoutGroups;
    current->freeGroups = cache->freeGroups;
}

// A Layout event's fresh tree: the top level is both the state's and current's, the stack holds
// only it, and the area holder is new.
void StartTree(const qv::Ref<GUILayoutUtilityLayoutCache>& cache, const qv::Ref<GUILayoutGroup>& topLevel)
{
    qv::Ref<GUILayoutUtilityLayoutCache> current = GUILayoutUtility::S().current;
    cache->topLevel = topLevel;
    current->topLevel = topLevel;
    current->layoutGroups->Clear();
    current->layoutGroups->Push(topLevel);
    qv::Ref<GUILayoutGroup> holder = NewPlainGroup();
    cache->freeGroups = holder;
    current->freeGroups = holder;
}

float ScreenWidthInPoints()
{
    return float(Screen::get_width()) / GUIUtility::get_pixelsPerPoint();
}
float ScreenHeightInPoints()
{
    return float(Screen::get_height()) / GUIUtility::get_pixelsPerPoint();
}
float MinOf(float a, float b)
{
    return a < b ? a : b;
}
} // namespace

void GUILayoutUtilityLayoutCache::Constructor()
{
    topLevel = qv::New<GUILayoutGroup>();
    layoutGroups = qv::New<GUILayoutGroupStack>();
    layoutGroups->Push(topLevel);
    freeGroups = qv::New<GUILayoutGroup>();
}

void GUILayoutUtility::StaticConstructorBody(Statics& s)
{
    s.s_LayoutCaches = qv::New<LayoutCacheTable>();
    s.s_WindowLayoutCaches = qv::New<LayoutCacheTable>();
    s.current = qv::New<LayoutCache>();
}

qv::Ref<GUILayoutUtilityLayoutCache> GUILayoutUtility::SelectIDList(int32_t instanceID, bool isWindow)
{
    Statics& s = S();
    qv::Ref<LayoutCacheTable> table = isWindow ? s.s_WindowLayoutCaches : s.s_LayoutCaches;
    qv::Ref<LayoutCache> cache;
    if (!table->TryGetValue(instanceID, cache))
    {
        cache = qv::New<LayoutCache>();
        table->set_Item(instanceID, cache);
    }
    SetCurrent(cache);
    return cache;
}

void GUILayoutUtility::Begin(int32_t instanceID)
{
    qv::Ref<LayoutCache> cache = SelectIDList(instanceID, false);
    if (CurrentLayoutEventType() == EventType::Layout)
    {
        DropTrees(cache);
        StartTree(cache, NewPlainGroup());
    }
    else
        SetCurrent(cache);
}

void GUILayoutUtility::BeginWindow(int32_t windowID, qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options)
{
    qv::Ref<LayoutCache> cache = SelectIDList(windowID, true);
    if (CurrentLayoutEventType() == EventType::Layout)
    {
        DropTrees(cache);
        qv::Ref<GUILayoutGroup> topLevel = NewPlainGroup();
        topLevel->set_style(style);
        topLevel->windowID = windowID;
        if (!options.IsNull())
            topLevel->ApplyOptions(options);
        StartTree(cache, topLevel);
    }
    else
    {
        SetCurrent(cache);
    }
}

void GUILayoutUtility::Layout()
{
    Statics& s = S();
    qv::Ref<GUILayoutGroup> topLevel = s.current->topLevel;
    if (topLevel->windowID == -1)
    {
        topLevel->CalcWidth();
        topLevel->SetHorizontal(0, MinOf(ScreenWidthInPoints(), topLevel->maxWidth));
        topLevel->CalcHeight();
        topLevel->SetVertical(0, MinOf(ScreenHeightInPoints(), topLevel->maxHeight));
    }
    else
    {
        LayoutSingleGroup(topLevel);
    }
    LayoutFreeGroup(s.current->freeGroups);
}

void GUILayoutUtility::LayoutToScreen()
{
    Statics& s = S();
    qv::Ref<GUILayoutGroup> topLevel = s.current->topLevel;
    topLevel->CalcWidth();
    topLevel->SetHorizontal(0, ScreenWidthInPoints());
    topLevel->CalcHeight();
    topLevel->SetVertical(0, ScreenHeightInPoints());
    LayoutFreeGroup(s.current->freeGroups);
}

void GUILayoutUtility::LayoutFreeGroup(qv::Ref<GUILayoutGroup> toplevel)
{
    qv::Ref<GUILayoutEntryList> areas = toplevel->entries;
    int32_t count = areas->Count();
    for (int32_t i = 0; i < count; ++i)
        LayoutSingleGroup(qv::Cast<GUILayoutGroup>((*areas)[i]));
    toplevel->ResetCursor();
}

void GUILayoutUtility::LayoutSingleGroup(qv::Ref<GUILayoutGroup> i)
{
    float givenMinWidth = i->minWidth;
    float givenMaxWidth = i->maxWidth;
    i->CalcWidth();
    i->SetHorizontal(i->rect.m_XMin, GUILayoutClamp(i->maxWidth, givenMinWidth, givenMaxWidth));
    float givenMinHeight = i->minHeight;
    float givenMaxHeight = i->maxHeight;
    i->CalcHeight();
    i->SetVertical(i->rect.m_YMin, GUILayoutClamp(i->maxHeight, givenMinHeight, givenMaxHeight));
}

qv::Ref<GUILayoutGroup> GUILayoutUtility::CreateGroupOfType(qv::Ref<System::Type> layoutType)
{
    const qv::TypeInfo* type = layoutType.IsNull() ? nullptr : layoutType->Class();
    if (type == nullptr || !type->HasParent(&GUILayoutGroup::s_Type))
        qv::ThrowArgument("CreateGroupOfType can only create types derived from GUILayoutGroup");
    if (type == &GUILayoutGroup::s_Type)
        return NewPlainGroup();
    qv::Ref<System::Object> group = qv::NewUninit(type);
    qv::RunConstructor(group);
    return qv::Cast<GUILayoutGroup>(group);
}

qv::Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutGroup(qv::Ref<GUIStyle> style,
                                                           qv::Ref<GUILayoutOptionArray> options,
                                                           qv::Ref<System::Type> layoutType)
{
    Statics& s = S();
    qv::Ref<GUILayoutGroup> g;
    EventType type = CurrentLayoutEventType();
    if (type == EventType::Layout || type == EventType::Used)
    {
        g = CreateGroupOfType(layoutType);
        g->set_style(style);
        if (!options.IsNull())
            g->ApplyOptions(options);
        s.current->topLevel->Add(g);
    }
    else
    {
        g = qv::As<GUILayoutGroup>(s.current->topLevel->GetNext());
        if (g.IsNull())
            ThrowMismatchedGroup();
        g->ResetCursor();
    }
    s.current->layoutGroups->Push(g);
    s.current->topLevel = g;
    return g;
}

void GUILayoutUtility::EndLayoutGroup()
{
    Statics& s = S();
    qv::Ref<GUILayoutGroupStack> groups = s.current->layoutGroups;
    groups->Pop();
    s.current->topLevel = groups->Count() > 0 ? groups->Peek() : nullptr;
}

qv::Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutArea(qv::Ref<GUIStyle> style, qv::Ref<System::Type> layoutType)
{
    Statics& s = S();
    qv::Ref<GUILayoutGroup> g;
    EventType type = CurrentLayoutEventType();
    if (type == EventType::Layout || type == EventType::Used)
    {
        g = CreateGroupOfType(layoutType);
        g->set_style(style);
        s.current->freeGroups->Add(g);
    }
    else
    {
        g = qv::As<GUILayoutGroup>(s.current->freeGroups->GetNext());
        if (g.IsNull())
            ThrowMismatchedGroup();
        g->ResetCursor();
    }
    s.current->layoutGroups->Push(g);
    s.current->topLevel = g;
    return g;
}

Rect GUILayoutUtility::GetRect(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style,
                               qv::Ref<GUILayoutOptionArray> options)
{
    return DoGetRect(content, style, options);
}

Rect GUILayoutUtility::GetRect(float width, float height, qv::Ref<GUIStyle> style,
                               qv::Ref<GUILayoutOptionArray> options)
{
    return DoGetRect(width, width, height, height, style, options);
}

Rect GUILayoutUtility::DoGetRect(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style,
                                 qv::Ref<GUILayoutOptionArray> options)
{
    GUIUtility::CheckOnGUI();
    Statics& s = S();
    EventType type = CurrentLayoutEventType();
    if (type == EventType::Used)
        return s.s_DummyRect;
    if (type != EventType::Layout)
        return s.current->topLevel->GetNext()->rect;
    if (style->get_isHeightDependantOnWidth())
    {
        s.current->topLevel->Add(qv::New<GUIWordWrapSizer>(style, content, options));
        return s.s_DummyRect;
    }
    Vector2 constraints{0, 0};
    if (!options.IsNull())
    {
        int32_t count = options->Length();
        for (int32_t i = 0; i < count; ++i)
        {
            qv::Ref<GUILayoutOption> option = (*options)[i];
            if (option->type == GUILayoutOptionType::maxWidth)
                constraints.x = qv::Unbox<float>(option->value);
            else if (option->type == GUILayoutOptionType::maxHeight)
                constraints.y = qv::Unbox<float>(option->value);
        }
    }
    Vector2 size = style->CalcSizeWithConstraints(content, constraints);
    s.current->topLevel->Add(NewPlainEntry(size.x, size.x, size.y, size.y, style, options));
    return s.s_DummyRect;
}

Rect GUILayoutUtility::DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                 qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options)
{
    Statics& s = S();
    EventType type = CurrentLayoutEventType();
    if (type == EventType::Used)
        return s.s_DummyRect;
    if (type != EventType::Layout)
        return s.current->topLevel->GetNext()->rect;
    s.current->topLevel->Add(NewPlainEntry(minWidth, maxWidth, minHeight, maxHeight, style, options));
    return s.s_DummyRect;
}

qv::Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    Statics& s = S();
    if (s.s_SpaceStyle.IsNull())
        s.s_SpaceStyle = qv::New<GUIStyle>();
    s.s_SpaceStyle->set_stretchWidth(false);
    return s.s_SpaceStyle;
}
} // namespace TarvoEngine

// The statics generated from GUILayoutUtility.api.
#include "Managed/TarvoEngine/GUILayoutUtility.api.inc"
