/*
 * Carries a change of one rect to a finished layout of its root, and answers what size a rect asks
 * for. A request lives in a cycle: it leaves the pool, Setup gives it a root, a rebuild runs its
 * passes, and it goes back to the pool. The queued path ends that cycle in OnLayoutRebuildDone,
 * the immediate path at the end of RebuildNow. The passes and the queries borrow their component
 * lists from a recycler and give them back at scope end.
 */
#include "Managed/UI/Layout/LayoutRebuildRequest.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/ClassLibrary/System/Delegates.h"

#include <cstdint>
#include <limits>
#include <string_view>

QV_DEFINE_INTERFACE(TarvoEngine::UI::ILayoutSizeSource, "TarvoEngine.UI", "ILayoutSizeSource") {}
QV_DEFINE_INTERFACE(TarvoEngine::UI::ILayoutDriver, "TarvoEngine.UI", "ILayoutDriver") {}
QV_DEFINE_INTERFACE(TarvoEngine::UI::ILayoutGroupDriver, "TarvoEngine.UI", "ILayoutGroupDriver")
{
    t.Interface<TarvoEngine::UI::ILayoutDriver>();
}
QV_DEFINE_INTERFACE(TarvoEngine::UI::ILayoutSelfDriver, "TarvoEngine.UI", "ILayoutSelfDriver")
{
    t.Interface<TarvoEngine::UI::ILayoutDriver>();
}
QV_DEFINE_INTERFACE(TarvoEngine::UI::ILayoutExclusion, "TarvoEngine.UI", "ILayoutExclusion") {}

QV_DEFINE_TYPE(TarvoEngine::UI::LayoutRebuildRequest, "TarvoEngine.UI", "LayoutRebuildRequest")
{
    t.Interface<TarvoEngine::UI::IRebuildable>();
    t.StaticField("s_Pool", &TarvoEngine::UI::LayoutRebuildRequest::Statics::s_Pool, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::UI::LayoutSizeQueries, "TarvoEngine.UI", "LayoutSizeQueries") {}

namespace TarvoEngine::UI
{
namespace
{
using TarvoEngine::Component;
using TarvoEngine::RectTransform;

// A list of the component recycler for one scope, given back however the scope ends.
struct ScopedComponents
{
    ScopedComponents() : list(ListRecycler<qv::Ref<Component>>::Get()) {}
    ~ScopedComponents() { ListRecycler<qv::Ref<Component>>::Release(list); }
    // A copy would give the same list back twice, so copying is ruled out.
    ScopedComponents(const ScopedComponents&) = delete;
    ScopedComponents& operator=(const ScopedComponents&) = delete;
    qv::Ref<LayoutComponentList> list;
};

// Callers reuse one scratch list from rect to rect and then look at its count, so they rely on
// this call replacing the old contents.
template <class I> void ComponentsOf(qv::Ref<RectTransform> rect, qv::Ref<LayoutComponentList> list)
{
    rect->GetComponents(TarvoEngine::TypeObjectOf<I>(), list);
}

// Interface and method are template arguments, so each instantiation is a plain function that fits
// LayoutAction. A component without the interface is passed over.
template <class I, void (I::*M)()> void CallOn(qv::Ref<Component> component)
{
    if (I* target = dynamic_cast<I*>(component.get()))
        (target->*M)();
}
// The gather actions belong with RunSizePass and the apply actions with RunDriverPass. Swapped,
// the casts in CallOn would quietly skip each component that has only the other interface.
constexpr LayoutAction kGatherHorizontal = &CallOn<ILayoutSizeSource, &ILayoutSizeSource::GatherHorizontalSizes>;
constexpr LayoutAction kApplyHorizontal = &CallOn<ILayoutDriver, &ILayoutDriver::ApplyHorizontalLayout>;
constexpr LayoutAction kGatherVertical = &CallOn<ILayoutSizeSource, &ILayoutSizeSource::GatherVerticalSizes>;
constexpr LayoutAction kApplyVertical = &CallOn<ILayoutDriver, &ILayoutDriver::ApplyVerticalLayout>;

// A child whose transform is no RectTransform comes out null, and both passes return at once on
// null, so its subtree is left out.
qv::Ref<RectTransform> ChildRect(qv::Ref<RectTransform> rect, int32_t i)
{
    return qv::As<RectTransform>(rect->GetChild(i));
}
} // namespace

void LayoutRebuildRequest::StaticConstructorBody(Statics& s)
{
    // Reset is handed to the pool as a callback, so no code here clears a request by hand before
    // releasing it.
    s.s_Pool =
        qv::New<LayoutRequestPool>(nullptr, qv::MakeDelegateFromLambda<System::Action<qv::Ref<LayoutRebuildRequest>>>(
                                                [](qv::Ref<LayoutRebuildRequest> request) { request->Reset(); }));
    TarvoEngine::RectTransform::add_reapplyDrivenProperties(
        qv::MakeDelegate<TarvoEngine::RectTransform::ReapplyDrivenProperties,
                         &LayoutRebuildRequest::OnDrivenPropertiesReapplied>());
}

void LayoutRebuildRequest::RemoveDisabledBehaviours(qv::Ref<LayoutComponentList> components)
{
    // Runs backwards because RemoveAt moves later entries down. With disabled behaviours at 1 and
    // 2, a forward loop would remove 1, find the other now at 1 and step past it.
    for (int32_t i = components->Count() - 1; i >= 0; --i)
    {
        qv::Ref<TarvoEngine::Behaviour> behaviour = qv::As<TarvoEngine::Behaviour>((*components)[i]);
        if (!behaviour.IsNull() && !behaviour->get_isActiveAndEnabled())
            components->RemoveAt(i);
    }
}

// False for a missing rect, which is how the climb in RequestRebuild ends at the top of the
// hierarchy. The scratch list is overwritten.
bool LayoutRebuildRequest::HasEnabledGroup(qv::Ref<RectTransform> rect, qv::Ref<LayoutComponentList> scratch)
{
    if (rect == nullptr)
        return false;
    ComponentsOf<ILayoutGroupDriver>(rect, scratch);
    RemoveDisabledBehaviours(scratch);
    return scratch->Count() > 0;
}

bool LayoutRebuildRequest::HasEnabledDriver(qv::Ref<RectTransform> rect, qv::Ref<LayoutComponentList> scratch)
{
    if (rect == nullptr)
        return false;
    ComponentsOf<ILayoutDriver>(rect, scratch);
    RemoveDisabledBehaviours(scratch);
    return scratch->Count() > 0;
}

// Climbs while the direct parent holds an enabled group. With C in B in A and groups on B and A, a
// change of C queues A. Without the group on B the climb stops at C, even though A has one.
void LayoutRebuildRequest::RequestRebuild(qv::Ref<RectTransform> rect)
{
    if (rect == nullptr)
        return;
    ScopedComponents scratch;
    qv::Ref<RectTransform> root = rect;
    for (;;)
    {
        qv::Ref<RectTransform> parent = qv::As<RectTransform>(root->get_parent());
        if (!HasEnabledGroup(parent, scratch.list))
            break;
        root = parent;
    }
    // A rect that did not climb must hold an enabled driver of its own, or there is nothing to
    // apply and nothing is queued. After a climb the root is already known to hold an enabled
    // group.
    if (root.get() == rect.get() && !HasEnabledDriver(rect, scratch.list))
        return;
    QueueRoot(root);
}

void LayoutRebuildRequest::QueueRoot(qv::Ref<RectTransform> root)
{
    if (root == nullptr)
        return;
    qv::Ref<LayoutRebuildRequest> request = S().s_Pool->Get();
    // The root must be set before registering, because Equals and GetHashCode answer from it.
    request->Setup(root);
    if (!CanvasRebuildRegistry::TryRegisterForLayoutRebuild(request))
        S().s_Pool->Release(request);
}

void LayoutRebuildRequest::RebuildNow(qv::Ref<RectTransform> root)
{
    if (root == nullptr)
        return;
    qv::Ref<LayoutRebuildRequest> request = S().s_Pool->Get();
    // Gives the request back when the function is left, also when a pass throws.
    // OnLayoutRebuildDone is not called on this path, so the request is released once.
    struct Back
    {
        qv::Ref<LayoutRebuildRequest> request;
        ~Back() { LayoutRebuildRequest::S().s_Pool->Release(request); }
    } back{request};
    request->Setup(root);
    request->RebuildStage(CanvasUpdateStage::Layout);
}

// Children come first so that a group can add up child sizes that are already gathered.
void LayoutRebuildRequest::RunSizePass(qv::Ref<RectTransform> rect, LayoutAction action)
{
    if (rect == nullptr)
        return;
    ScopedComponents sources;
    ComponentsOf<ILayoutSizeSource>(rect, sources.list);
    RemoveDisabledBehaviours(sources.list);
    // A rect with neither an enabled size source nor a group ends the descent. The group lookup
    // does not ask whether the group is enabled, so a disabled one still lets the pass reach the
    // children.
    if (sources.list->Count() == 0 &&
        rect->get_gameObject()->GetComponent(TarvoEngine::TypeObjectOf<ILayoutGroupDriver>()) == nullptr)
        return;
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        RunSizePass(ChildRect(rect, i), action);
    for (int32_t i = 0; i < sources.list->Count(); ++i)
        action((*sources.list)[i]);
}

// Parents come first because a group sets the rects that its children's drivers then work with. A
// rect without an enabled driver ends the descent; the climb in RequestRebuild stops at the same
// gap, so drivers below it belong to another root.
void LayoutRebuildRequest::RunDriverPass(qv::Ref<RectTransform> rect, LayoutAction action)
{
    if (rect == nullptr)
        return;
    ScopedComponents drivers;
    ComponentsOf<ILayoutDriver>(rect, drivers.list);
    RemoveDisabledBehaviours(drivers.list);
    if (drivers.list->Count() == 0)
        return;
    // Self drivers first: a rect fits its own size before its group places its children.
    for (bool selfDrivers : {true, false})
        for (int32_t i = 0; i < drivers.list->Count(); ++i)
        {
            qv::Ref<Component> c = (*drivers.list)[i];
            // Two sweeps over one list: for [group, self driver] the first calls the self driver
            // and the second the group. Within a sweep the list order holds.
            if ((dynamic_cast<ILayoutSelfDriver*>(c.get()) != nullptr) == selfDrivers)
                action(c);
        }
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        RunDriverPass(ChildRect(rect, i), action);
}

void LayoutRebuildRequest::Setup(qv::Ref<RectTransform> root)
{
    m_Root = root;
    // The hash is stored so that it stays the same while the request is queued, whatever becomes
    // of the root.
    m_RootHash = root.IsNull() ? 0 : root->GetHashCode();
}

void LayoutRebuildRequest::Reset()
{
    // Dropping the reference keeps a pooled request from holding on to its last root.
    m_Root = nullptr;
    m_RootHash = 0;
}

void LayoutRebuildRequest::RebuildStage(CanvasUpdateStage stage)
{
    // Requests take part in the layout stage only. Each of the four passes fetches the components
    // afresh, so a behaviour disabled during one pass is left out of the next.
    if (stage != CanvasUpdateStage::Layout)
        return;
    // The horizontal axis is sized and applied before any vertical size is gathered.
    RunSizePass(m_Root, kGatherHorizontal);
    RunDriverPass(m_Root, kApplyHorizontal);
    // Widths are final by now, so a source whose height depends on its width, such as wrapped
    // text, can measure against the real one.
    RunSizePass(m_Root, kGatherVertical);
    RunDriverPass(m_Root, kApplyVertical);
}

void LayoutRebuildRequest::OnLayoutRebuildDone()
{
    // Nothing may touch this request after the release, since the pool can hand it to the next
    // caller.
    S().s_Pool->Release(this);
}

bool LayoutRebuildRequest::Equals(qv::Ref<System::Object> other)
{
    // Null or an object of another type gives a null request here and compares unequal.
    qv::Ref<LayoutRebuildRequest> request = qv::As<LayoutRebuildRequest>(other);
    return !request.IsNull() && request->m_Root.get() == m_Root.get();
}

qv::Ref<System::String> LayoutRebuildRequest::ToString()
{
    return System::String::Concat(qv::Ref<System::Object>(System::String::FromUtf16(Literals::kLayoutRequestLabel)),
                                  qv::Ref<System::Object>(m_Root));
}

float LayoutSizeQueries::ResolveProperty(qv::Ref<RectTransform> rect, LayoutSizeSelector selector, float defaultValue)
{
    qv::Ref<Component> source;
    return ResolveProperty(rect, selector, defaultValue, source);
}

// Keeps a running best while walking the sources. With default 0 and sources (priority 0, value
// 50), (0, 80) and (1, 30), best goes 50, 80, 30: the last wins on priority although it is
// smaller.
float LayoutSizeQueries::ResolveProperty(qv::Ref<RectTransform> rect, LayoutSizeSelector selector, float defaultValue,
                                         qv::Ref<Component>& source)
{
    // Cleared before the early return, so a caller's old component never passes for the answer.
    source = nullptr;
    if (rect == nullptr)
        return 0;
    ScopedComponents sources;
    ComponentsOf<ILayoutSizeSource>(rect, sources.list);
    float best = defaultValue;
    // Starting at the lowest priority lets a source replace the default even with a smaller value:
    // default 10 and one source of priority 0 reporting 5 give 5.
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < sources.list->Count(); ++i)
    {
        qv::Ref<Component> c = (*sources.list)[i];
        qv::Ref<TarvoEngine::Behaviour> behaviour = qv::As<TarvoEngine::Behaviour>(c);
        if (!behaviour.IsNull() && !behaviour->get_isActiveAndEnabled())
            continue;
        ILayoutSizeSource* layout = dynamic_cast<ILayoutSizeSource*>(c.get());
        if (layout == nullptr)
            continue;
        const int32_t priority = layout->LayoutPriority();
        if (priority < bestPriority)
            continue;
        const float value = selector(*layout);
        // A negative value leaves bestPriority alone, so a source of lower priority can still
        // supply the size.
        if (value < 0)
            continue;
        if (priority > bestPriority || value > best)
        {
            best = value;
            bestPriority = priority;
            source = c;
        }
    }
    return best;
}

namespace
{
// These selectors are plain functions because LayoutSizeSelector is a function pointer.
float MinWidthSel(ILayoutSizeSource& s)
{
    return s.MinWidth();
}
float PreferredWidthSel(ILayoutSizeSource& s)
{
    return s.PreferredWidth();
}
float FlexibleWidthSel(ILayoutSizeSource& s)
{
    return s.FlexibleWidth();
}
float MinHeightSel(ILayoutSizeSource& s)
{
    return s.MinHeight();
}
float PreferredHeightSel(ILayoutSizeSource& s)
{
    return s.PreferredHeight();
}
float FlexibleHeightSel(ILayoutSizeSource& s)
{
    return s.FlexibleHeight();
}
float Larger(float a, float b)
{
    return a > b ? a : b;
}
} // namespace

float LayoutSizeQueries::MinWidthOf(qv::Ref<RectTransform> rect)
{
    return ResolveProperty(rect, &MinWidthSel, 0);
}
// The two values are resolved apart and may come from different components: a minimum of 120 from
// one and a preferred 80 from another give 120.
float LayoutSizeQueries::PreferredWidthOf(qv::Ref<RectTransform> rect)
{
    return Larger(ResolveProperty(rect, &MinWidthSel, 0), ResolveProperty(rect, &PreferredWidthSel, 0));
}
float LayoutSizeQueries::FlexibleWidthOf(qv::Ref<RectTransform> rect)
{
    return ResolveProperty(rect, &FlexibleWidthSel, 0);
}
float LayoutSizeQueries::MinHeightOf(qv::Ref<RectTransform> rect)
{
    return ResolveProperty(rect, &MinHeightSel, 0);
}
float LayoutSizeQueries::PreferredHeightOf(qv::Ref<RectTransform> rect)
{
    return Larger(ResolveProperty(rect, &MinHeightSel, 0), ResolveProperty(rect, &PreferredHeightSel, 0));
}
float LayoutSizeQueries::FlexibleHeightOf(qv::Ref<RectTransform> rect)
{
    return ResolveProperty(rect, &FlexibleHeightSel, 0);
}
float LayoutSizeQueries::MinSizeOf(qv::Ref<RectTransform> rect, int32_t axis)
{
    return axis == 0 ? MinWidthOf(rect) : MinHeightOf(rect);
}
float LayoutSizeQueries::PreferredSizeOf(qv::Ref<RectTransform> rect, int32_t axis)
{
    return axis == 0 ? PreferredWidthOf(rect) : PreferredHeightOf(rect);
}
float LayoutSizeQueries::FlexibleSizeOf(qv::Ref<RectTransform> rect, int32_t axis)
{
    return axis == 0 ? FlexibleWidthOf(rect) : FlexibleHeightOf(rect);
}
} // namespace TarvoEngine::UI
