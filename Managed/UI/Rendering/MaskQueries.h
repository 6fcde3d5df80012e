#pragma once
// Queries over the hierarchy for the masks: the stencil depth of an element and the canvas it
// counts to, which rectangular clippers apply to an element or to another clipper, and the notices
// to everything below a mask or clipper that it changed. Every temporary
// list comes from the list recycler and goes back before the query returns.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Rendering/RectClipping.h"

namespace TarvoEngine::UI
{
class MaskQueries final : public System::Object
{
    QV_CLASS(MaskQueries, System::Object)
  public:
    // RefreshStencil on every stencil maskable of the origin's active descendants (not its own object's).
    static void NotifyStencilChanged(qv::Ref<TarvoEngine::Component> origin);
    // The transform of the nearest canvas above (this object first) that sorts on its own, else of
    // the topmost; none without a canvas.
    static qv::Ref<TarvoEngine::Transform> FindSortingRootCanvas(qv::Ref<TarvoEngine::Transform> start);
    // The masking masks above the transform (never its own), one per object, up to and including the
    // stop transform or the root.
    static int32_t CountStencilDepth(qv::Ref<TarvoEngine::Transform> transform,
                                     qv::Ref<TarvoEngine::Transform> stopAfter);
    // RefreshClipping on every clippable of the origin's active descendants (not its own object's).
    static void NotifyRectClipChanged(qv::Ref<TarvoEngine::Component> origin);
    // The same object, or the ancestor met walking up from the child; false when either is none.
    static bool IsAtOrBelow(qv::Ref<TarvoEngine::Transform> ancestor, qv::Ref<TarvoEngine::Transform> child);
    // The nearest active clipper above the clippable (not on its own object), unless a canvas
    // between them sorts on its own.
    static qv::Ref<RectMask2D> FindClipParent(qv::Ref<IRectClippable> clippable);
    // The usable clippers at and above this one, outermost first.
    static void CollectClipParents(qv::Ref<RectMask2D> clipper, qv::Ref<RectMaskList> result);
};
} // namespace TarvoEngine::UI
