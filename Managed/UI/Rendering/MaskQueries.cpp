/*
 * Answers the masking questions that depend on where an object sits in the transform hierarchy.
 * Depth and clipper lookups walk upwards through parents, while the two notify methods go down
 * through children and tell them to refresh. Stencil depth takes two calls: FindSortingRootCanvas
 * picks the canvas to stop at, and CountStencilDepth counts masks up to it. Clipper lookups share
 * SortsApart, which rejects a clipper when a canvas beneath it sorts on its own. No state is kept
 * between calls; results depend on the hierarchy as it stands.
 */
#include "Managed/UI/Rendering/MaskQueries.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Managed/UI/Rendering/ModifierInterfaces.h"
#include "Managed/UI/Rendering/StencilMasking.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(TarvoEngine::UI::MaskQueries, "TarvoEngine.UI", "MaskQueries") {}

namespace TarvoEngine::UI
{
using TarvoEngine::Component;

namespace
{
// Whether some canvas (from the topmost) that is not at or above the clipper sorts on its own.
bool SortsApart(qv::Ref<System::Collections::Generic::List<qv::Ref<TarvoEngine::Canvas>>> canvases,
                qv::Ref<TarvoEngine::Transform> clipper)
{
    for (int32_t i = canvases->Count() - 1; i >= 0; --i)
    {
        qv::Ref<TarvoEngine::Canvas> canvas = (*canvases)[i];
        // A canvas on the clipper's own object counts as at the clipper, so its override does not
        // cut the clipper off. With clipper R, a canvas below R that overrides sorting gives true;
        // the same canvas above R is passed over.
        if (!MaskQueries::IsAtOrBelow(canvas->get_transform(), clipper) && canvas->get_overrideSorting())
            return true;
    }
    return false;
}
} // namespace

void MaskQueries::NotifyStencilChanged(qv::Ref<Component> origin)
{
    ScopedList<qv::Ref<Component>> components;
    qv::Ref<TarvoEngine::GameObject> own = origin->get_gameObject();
    own->GetComponentsInChildren<Component>(false, components.list);
    for (int32_t i = 0; i < components.list->Count(); ++i)
    {
        qv::Ref<Component> component = (*components.list)[i];
        // The children query also returns components of the starting object, so they are filtered
        // out here.
        if (component.IsNull() || component->get_gameObject().get() == own.get())
            continue;
        if (!qv::IsInstanceOf(component.get(), qv::TypeOf<IStencilMaskable>()))
            continue;
        if (auto* maskable = dynamic_cast<IStencilMaskable*>(component.get()))
            maskable->RefreshStencil();
    }
}

qv::Ref<TarvoEngine::Transform> MaskQueries::FindSortingRootCanvas(qv::Ref<TarvoEngine::Transform> start)
{
    ScopedList<qv::Ref<TarvoEngine::Canvas>> canvases;
    start->get_gameObject()->GetComponentsInParent<TarvoEngine::Canvas>(false, canvases.list);
    const int32_t count = canvases.list->Count();
    // With no canvas the result is null, and CountStencilDepth then walks to the hierarchy's root,
    // as no transform matches a null stop.
    if (count == 0)
        return nullptr;
    // The list runs from nearest to topmost. For an inner canvas without override, a middle one
    // with it and a root canvas, the middle one is returned.
    for (int32_t i = 0; i < count; ++i)
    {
        if ((*canvases.list)[i]->get_overrideSorting())
            return (*canvases.list)[i]->get_transform();
    }
    return (*canvases.list)[count - 1]->get_transform();
}

int32_t MaskQueries::CountStencilDepth(qv::Ref<TarvoEngine::Transform> transform,
                                       qv::Ref<TarvoEngine::Transform> stopAfter)
{
    // An element that is itself the stop has nothing between it and its canvas, so walking its
    // parents would count masks beyond the stop.
    if (transform.IsNull() || transform.get() == stopAfter.get())
        return 0;
    int32_t depth = 0;
    ScopedList<qv::Ref<Mask>> masks;
    for (qv::Ref<TarvoEngine::Transform> t = transform->get_parent(); !t.IsNull(); t = t->get_parent())
    {
        t->get_gameObject()->GetComponents<Mask>(masks.list);
        for (int32_t i = 0; i < masks.list->Count(); ++i)
        {
            qv::Ref<Mask> mask = (*masks.list)[i];
            // A mask counts when its graphic is active too, which is why MaskableGraphic sends a
            // notice when it is enabled or disabled beside a mask.
            if (!mask.IsNull() && mask->IsNativeObjectAlive() && mask->IsMasking() &&
                mask->get_maskGraphic()->IsActive())
            {
                ++depth;
                break;
            }
        }
        // Tested after counting, so a mask on the stop object is included. An element below a
        // masking panel, below a canvas object that also masks, gets depth 2.
        if (t.get() == stopAfter.get())
            break;
    }
    return depth;
}

void MaskQueries::NotifyRectClipChanged(qv::Ref<Component> origin)
{
    ScopedList<qv::Ref<Component>> components;
    qv::Ref<TarvoEngine::GameObject> own = origin->get_gameObject();
    own->GetComponentsInChildren<Component>(false, components.list);
    for (int32_t i = 0; i < components.list->Count(); ++i)
    {
        qv::Ref<Component> component = (*components.list)[i];
        if (component.IsNull() || component->get_gameObject().get() == own.get())
            continue;
        // The runtime's interface table first: a C++ cross cast of every component costs more.
        if (!qv::IsInstanceOf(component.get(), qv::TypeOf<IRectClippable>()))
            continue;
        if (auto* clippable = dynamic_cast<IRectClippable*>(component.get()))
            clippable->RefreshClipping();
    }
}

bool MaskQueries::IsAtOrBelow(qv::Ref<TarvoEngine::Transform> ancestor, qv::Ref<TarvoEngine::Transform> child)
{
    if (ancestor.IsNull() || child.IsNull())
        return false;
    // Starts at the child itself, which makes equal transforms pass; the cost grows with the
    // child's depth.
    for (qv::Ref<TarvoEngine::Transform> t = child; !t.IsNull(); t = t->get_parent())
    {
        if (t.get() == ancestor.get())
            return true;
    }
    return false;
}

qv::Ref<RectMask2D> MaskQueries::FindClipParent(qv::Ref<IRectClippable> clippable)
{
    qv::Ref<TarvoEngine::GameObject> own = clippable->GetClippableObject();
    qv::Ref<TarvoEngine::GameObject> from = clippable->GetClippableRect()->get_gameObject();
    ScopedList<qv::Ref<RectMask2D>> clippers;
    from->GetComponentsInParent<RectMask2D>(false, clippers.list);
    for (int32_t i = 0; i < clippers.list->Count(); ++i)
    {
        qv::Ref<RectMask2D> clipper = (*clippers.list)[i];
        if (clipper->get_gameObject().get() == own.get() || !clipper->IsActive())
            continue;
        ScopedList<qv::Ref<TarvoEngine::Canvas>> canvases;
        own->GetComponentsInParent<TarvoEngine::Canvas>(false, canvases.list);
        // The first usable clipper decides, with no need to try farther ones: a canvas that lies
        // between the element and this clipper also lies below those above it.
        return SortsApart(canvases.list, clipper->get_transform()) ? nullptr : clipper;
    }
    return nullptr;
}

void MaskQueries::CollectClipParents(qv::Ref<RectMask2D> clipper, qv::Ref<RectMaskList> result)
{
    // Emptied before the early return, so a caller reusing its list never keeps clippers from an
    // earlier call.
    result->Clear();
    ScopedList<qv::Ref<RectMask2D>> clippers;
    clipper->get_gameObject()->GetComponentsInParent<RectMask2D>(false, clippers.list);
    if (clippers.list->Count() == 0)
        return;
    ScopedList<qv::Ref<TarvoEngine::Canvas>> canvases;
    clipper->get_gameObject()->GetComponentsInParent<TarvoEngine::Canvas>(false, canvases.list);
    for (int32_t i = clippers.list->Count() - 1; i >= 0; --i)
    {
        qv::Ref<RectMask2D> candidate = (*clippers.list)[i];
        // Each candidate is judged separately against the same canvases. With clippers A over B
        // over this one, and an overriding canvas between A and B, A is dropped while B stays.
        if (!candidate->IsActive() || SortsApart(canvases.list, candidate->get_transform()))
            continue;
        result->Add(candidate);
    }
}
} // namespace TarvoEngine::UI
