/*
 * Registers the canvas types and does the layout arithmetic that sits on top of the engine's
 * anchors, pivot, anchored position and size delta. Offsets, insets and sizes are not stored:
 * getters derive them from those four values, and setters solve back for the values to write. The
 * utility half turns a screen point into a ray, then a point on the rectangle's plane, then a
 * local point, each step using the one before. The flips mirror or transpose the same stored
 * values, going down the hierarchy on request.
 */
#include "Managed/TarvoEngine/UI.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(TarvoEngine::Canvas, "TarvoEngine", "Canvas") {}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Canvas::WillRenderCanvases, "TarvoEngine", "WillRenderCanvases",
                          TarvoEngine::Canvas)
QV_DEFINE_INTERFACE(TarvoEngine::IRaycastLocationFilter, "TarvoEngine", "IRaycastLocationFilter")
{
    using I = TarvoEngine::IRaycastLocationFilter;
    t.Method<&I::IsLocationValid>("IsLocationValid",
                                  qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract);
}
QV_DEFINE_TYPE(TarvoEngine::CanvasGroup, "TarvoEngine", "CanvasGroup")
{
    t.Interface<TarvoEngine::IRaycastLocationFilter>();
}
QV_DEFINE_TYPE(TarvoEngine::CanvasRenderer, "TarvoEngine", "CanvasRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::RectTransform, "TarvoEngine", "RectTransform") {}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::RectTransform::ReapplyDrivenProperties, "TarvoEngine", "ReapplyDrivenProperties",
                          TarvoEngine::RectTransform)
QV_DEFINE_TYPE_FULL(TarvoEngine::RectTransformUtility, "TarvoEngine", "RectTransformUtility", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
}

namespace TarvoEngine
{
namespace
{
// Subtracting a pivot from this gives the share of the size that lies beyond the pivot, towards
// the upper right.
const Vector2 kOne{1.0f, 1.0f};

// A reference can outlast the engine object behind it, so both are checked, the null test first
// because the second test goes through the reference.
bool IsLive(const qv::Ref<RectTransform>& rect)
{
    return !rect.IsNull() && rect->IsNativeObjectAlive();
}
} // namespace

// ---- RectTransform ---------------------------------------------------------------------------------

Vector3 RectTransform::get_anchoredPosition3D()
{
    const Vector2 p = get_anchoredPosition();
    return Vector3{p.x, p.y, get_localPosition().z};
}

void RectTransform::set_anchoredPosition3D(Vector3 value)
{
    set_anchoredPosition(Vector2{value.x, value.y});
    // Read after the anchored position is written, so that x and y carry the new placement. A copy
    // taken earlier would put the old x and y back.
    Vector3 local = get_localPosition();
    local.z = value.z;
    set_localPosition(local);
}

Vector2 RectTransform::get_offsetMin()
{
    // The pivot sits at the anchored position, and the corner lies pivot * size below it. On one
    // axis, position 10, size 100 and pivot 0.5 give 10 - 50 = -40.
    return get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot());
}

// Moves the lower-left corner and leaves the upper-right one in place. With position 10, size 100
// and pivot 0.5 the span is -40 to 60; setting -20 gives d = 20, size 80 and position 20, a span
// of -20 to 60.
void RectTransform::set_offsetMin(Vector2 value)
{
    // Worked out before either write, because both the size and the position feed into it.
    const Vector2 d = value - (get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot()));
    set_sizeDelta(get_sizeDelta() - d);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(d, kOne - get_pivot()));
}

Vector2 RectTransform::get_offsetMax()
{
    return get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), kOne - get_pivot());
}

// The counterpart for the upper-right corner: the size grows by d and the position moves by d *
// pivot, which holds the lower-left corner still. From a span of -40 to 60 with pivot 0.5, setting
// 80 gives size 120 and position 20, a span of -40 to 80.
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 d = value - (get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), kOne - get_pivot()));
    set_sizeDelta(get_sizeDelta() + d);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(d, get_pivot()));
}

void RectTransform::GetLocalCorners(qv::Ref<qv::Array<Vector3>> fourCornersArray)
{
    if (fourCornersArray.IsNull() || fourCornersArray->Length() < 4)
    {
        Debug::LogError(System::String::FromUtf8("Calling GetLocalCorners with an array that is null or has less "
                                                 "than 4 elements."));
        return;
    }
    const Rect r = get_rect();
    Vector3* corners = fourCornersArray->Data();
    corners[0] = Vector3{r.m_XMin, r.m_YMin, 0.0f};
    corners[1] = Vector3{r.m_XMin, r.m_YMin + r.m_Height, 0.0f};
    corners[2] = Vector3{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0.0f};
    corners[3] = Vector3{r.m_XMin + r.m_Width, r.m_YMin, 0.0f};
}

void RectTransform::GetWorldCorners(qv::Ref<qv::Array<Vector3>> fourCornersArray)
{
    // Checked here as well as in GetLocalCorners, so that the message names this method and the
    // loop below never indexes a null or short array.
    if (fourCornersArray.IsNull() || fourCornersArray->Length() < 4)
    {
        Debug::LogError(System::String::FromUtf8("Calling GetWorldCorners with an array that is null or has less "
                                                 "than 4 elements."));
        return;
    }
    // The caller's array doubles as the work space: it holds local corners first, and the loop
    // then replaces them one by one with world positions.
    GetLocalCorners(fourCornersArray);
    qv::Ref<Transform> transform = get_transform();
    for (int32_t i = 0; i < 4; ++i)
        fourCornersArray->Data()[i] = transform->TransformPoint(fourCornersArray->Data()[i]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int32_t axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    // Right and Top are the edges at anchor 1, where an inset runs in the negative direction.
    const bool end = edge == Edge::Right || edge == Edge::Top;
    const float anchor = end ? 1.0f : 0.0f;
    Vector2 v = get_anchorMin();
    v.set_Item(axis, anchor);
    // Both anchors land on the same edge, so the parent's size no longer contributes and the size
    // delta on this axis is the full size. The other axis keeps its values.
    set_anchorMin(v);
    v = get_anchorMax();
    v.set_Item(axis, anchor);
    set_anchorMax(v);
    v = get_sizeDelta();
    v.set_Item(axis, size);
    set_sizeDelta(v);
    const float p = get_pivot().get_Item(axis);
    v = get_anchoredPosition();
    // Places the pivot so that the near side lies at the inset. With inset 10, size 100 and pivot
    // 0.5, Left gives 60 (span 10 to 110) and Right gives -60 (span -110 to -10).
    v.set_Item(axis, end ? -inset - (1.0f - p) * size : inset + size * p);
    set_anchoredPosition(v);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int32_t i = static_cast<int32_t>(axis);
    Vector2 v = get_sizeDelta();
    // The size delta is what is added to the span between the anchors. For a size of 300 in a
    // parent 400 wide with anchors 0.25 and 0.75, the span is 200 and the stored delta is 100.
    v.set_Item(i, size - GetParentSize().get_Item(i) * (get_anchorMax().get_Item(i) - get_anchorMin().get_Item(i)));
    set_sizeDelta(v);
}

Vector2 RectTransform::GetParentSize()
{
    qv::Ref<RectTransform> parent = qv::AsObject<RectTransform>(get_parent().get());
    // With a size of (0, 0) the anchor span counts for nothing, and SetSizeWithCurrentAnchors
    // stores the requested size unchanged.
    if (!IsLive(parent))
        return Vector2{0.0f, 0.0f};
    const Rect r = parent->get_rect();
    return Vector2{r.m_Width, r.m_Height};
}

// ---- RectTransformUtility ------------------------------------------------------------------------

Ray RectTransformUtility::ScreenPointToRay(qv::Ref<Camera> cam, Vector2 screenPos)
{
    if (!cam.IsNull() && cam->IsNativeObjectAlive())
        return cam->ScreenPointToRay(Vector3{screenPos.x, screenPos.y, 0.0f});
    return Ray::Make(Vector3{screenPos.x, screenPos.y, -100.0f}, Vector3::get_forward());
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(qv::Ref<RectTransform> rect, Vector2 screenPoint,
                                                              qv::Ref<Camera> cam, Vector3& worldPoint)
{
    worldPoint = Vector3::get_zero();
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    const Vector3 normal = Vector3::Normalize(rect->get_rotation() * Vector3::get_back());
    // The plane passes through the rectangle's position and faces its back. Unrotated at z = 5 the
    // normal is (0, 0, -1) and the distance 5, so the camera-less ray from z = -100 meets it at
    // 105.
    const Plane plane{normal, -Vector3::Dot(normal, rect->get_position())};
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(qv::Ref<RectTransform> rect, Vector2 screenPoint,
                                                              qv::Ref<Camera> cam, Vector2& localPoint)
{
    localPoint = Vector2{0.0f, 0.0f};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    // The hit lies on the rectangle's own plane, so local z carries nothing and is dropped. The
    // result is measured from the transform's position, which is the pivot.
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}

void RectTransformUtility::FlipLayoutOnAxis(qv::Ref<RectTransform> rect, int32_t axis, bool keepPositioning,
                                            bool recursive)
{
    if (!IsLive(rect))
        return;
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            qv::Ref<RectTransform> child = qv::AsObject<RectTransform>(rect->GetChild(i).get());
            // Children are flipped with keepPositioning false even when the caller asked to keep
            // the position of the top rectangle.
            if (IsLive(child))
                FlipLayoutOnAxis(child, axis, false, true);
        }
    Vector2 pivot = rect->get_pivot();
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    // The pivot is mirrored in either case; this flag spares just the anchored position and the
    // anchors.
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.set_Item(axis, -position.get_Item(axis));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    const float a = anchorMin.get_Item(axis);
    const float b = anchorMax.get_Item(axis);
    // The mirrored ends trade places so that the minimum stays below the maximum: 0.1 and 0.4
    // become 0.6 and 0.9.
    anchorMin.set_Item(axis, 1.0f - b);
    anchorMax.set_Item(axis, 1.0f - a);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(qv::Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    if (!IsLive(rect))
        return;
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            qv::Ref<RectTransform> child = qv::AsObject<RectTransform>(rect->GetChild(i).get());
            if (IsLive(child))
                FlipLayoutAxes(child, false, true);
        }
    // Pivot and size delta swap even when the positioning is kept, so a (100, 30) size delta
    // becomes (30, 100).
    rect->set_pivot(GetTransposed(rect->get_pivot()));
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}
} // namespace TarvoEngine

// The forwarding methods generated from UI.api.
#include "Managed/TarvoEngine/UI.api.inc"
