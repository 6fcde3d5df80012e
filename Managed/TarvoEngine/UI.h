#pragma once
// The managed canvas classes: Canvas (render mode, root, scale, sorting, the will-render event),
// CanvasGroup (alpha and the interaction flags the UI library reads), CanvasRenderer (what one UI
// element draws, and the conversions between UIVertex lists and attribute lists), RectTransform
// (the UI element's rectangle in its parent) and RectTransformUtility (screen points on rectangles,
// pixel snapping, mirrored layouts).
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace TarvoEngine
{
class Canvas;
class CanvasGroup;
class CanvasRenderer;
class RectTransform;
class RectTransformUtility;

// Components that accept or refuse a raycast at a screen point (a canvas group, masks, images); the
// UI library asks every one on the way up from a graphic it hit.
class IRaycastLocationFilter
{
    QV_INTERFACE(IRaycastLocationFilter)
  public:
    virtual bool IsLocationValid(Vector2 screenPoint, qv::Ref<Camera> eventCamera) = 0;

  protected:
    ~IRaycastLocationFilter() = default;
};
// The lists the vertex-stream conversions read and write in place.
template <class T> using StreamList = qv::Ref<System::Collections::Generic::List<T>>;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/UI.api.h"

namespace TarvoEngine
{
class Canvas : public Behaviour
{
    QV_CLASS(Canvas, Behaviour)
  public:
    class WillRenderCanvases : public qv::DelegateOf<void()>
    {
        QV_DELEGATE(WillRenderCanvases, void())
    };

    // renderMode, worldCamera, scaleFactor, referencePixelsPerUnit and targetDisplay are the root's;
    // sortingOrder and sortingLayerID those of the sorting canvas; renderOrder is the place in the
    // top-level list (its length for a nested canvas that does not sort on its own). The engine
    // calls SendWillRenderCanvases (its typed caller) before it batches the canvases; ForceUpdateCanvases
    // runs the handlers at once, in the order they were added.
    QV_API_TarvoEngine_Canvas Canvas() = default;
};

class CanvasGroup : public Behaviour, public IRaycastLocationFilter
{
    QV_CLASS(CanvasGroup, Behaviour)
    // alpha (kept within 0..1, NaN stores 0), interactable, blocksRaycasts, ignoreParentGroups;
    // IsRaycastLocationValid answers blocksRaycasts for any point and camera.
    QV_API_TarvoEngine_CanvasGroup CanvasGroup() = default;

  public:
    bool IsLocationValid(Vector2 screenPoint, qv::Ref<Camera> eventCamera) override
    {
        return IsRaycastLocationValid(screenPoint, eventCamera);
    }
};

class CanvasRenderer : public Component
{
    QV_CLASS(CanvasRenderer, Component)
    // Colour, clipping, materials (an index outside the count logs and changes nothing), textures,
    // mesh, cull; absoluteDepth is -1 without an instruction. The stream conversions raise
    // ArgumentNullException for a null list and ArgumentOutOfRangeException for an index outside a
    // source list, before any list is written.
    QV_API_TarvoEngine_CanvasRenderer CanvasRenderer() = default;
};

class RectTransform : public Transform
{
    QV_CLASS(RectTransform, Transform)
  public:
    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    class ReapplyDrivenProperties : public qv::DelegateOf<void(qv::Ref<RectTransform>)>
    {
        QV_DELEGATE(ReapplyDrivenProperties, void(qv::Ref<RectTransform>))
    };

    // rect, the anchors, anchoredPosition, sizeDelta and pivot are the engine's (a change within 10
    // units in the last place is not stored); the engine calls SendReapplyDrivenProperties's typed caller.
    QV_API_TarvoEngine_RectTransform RectTransform() = default;

    Vector3 get_anchoredPosition3D();
    void set_anchoredPosition3D(Vector3 value);
    // offsetMin/offsetMax: the lower-left and upper-right corners relative to the anchors.
    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    Vector2 get_offsetMax();
    void set_offsetMax(Vector2 value);
    // The rectangle's corners from its lower left, clockwise (z 0), into the first four elements;
    // an array that is null or shorter logs an error and stays as it was.
    void GetLocalCorners(qv::Ref<qv::Array<Vector3>> fourCornersArray);
    void GetWorldCorners(qv::Ref<qv::Array<Vector3>> fourCornersArray);
    // Anchors the rectangle to one edge of its parent at `inset` from it, `size` long across it.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // The size along the axis with the anchors kept (an axis other than 0 or 1 raises
    // IndexOutOfRangeException).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

  private:
    // The parent rect transform's rectangle size, (0, 0) without one.
    Vector2 GetParentSize();
};

class RectTransformUtility : public System::Object
{
    QV_CLASS(RectTransformUtility, System::Object)
  public:
    QV_API_TarvoEngine_RectTransformUtility
        // Where the screen point's ray meets the rectangle's plane; false (and zero) when it misses.
        // A null rect raises NullReferenceException.
        static bool
        ScreenPointToWorldPointInRectangle(qv::Ref<RectTransform> rect, Vector2 screenPoint, qv::Ref<Camera> cam,
                                           Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(qv::Ref<RectTransform> rect, Vector2 screenPoint,
                                                   qv::Ref<Camera> cam, Vector2& localPoint);
    // The camera's ray through the point; without a live camera the ray from (x, y, -100) along +z.
    static Ray ScreenPointToRay(qv::Ref<Camera> cam, Vector2 screenPos);
    // Mirrors the layout on one axis (an axis other than 0 or 1 raises IndexOutOfRangeException) or
    // swaps the axes; the children first when recursive. A null or destroyed rect does nothing.
    static void FlipLayoutOnAxis(qv::Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(qv::Ref<RectTransform> rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return Vector2{input.y, input.x}; }
};
} // namespace TarvoEngine
