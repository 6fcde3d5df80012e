/*
 * Works out one clip rectangle for a rect mask and hands it to the targets registered with it. In
 * a pass, RectMask2D::ApplyClipping gathers the masks that apply if flagged, ClipRectMath
 * intersects their canvas-space rectangles, and the targets get the clip rectangle first and their
 * cull test second. RectCornerClipper supplies the rectangles by bringing world corners into
 * canvas space. The target set and the graphics list run in parallel and must change together.
 * Adding a target or changing the hierarchy does no clipping itself; it raises flags that the next
 * pass acts on.
 */
#include "Managed/UI/Rendering/RectClipping.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/MaskQueries.h"
#include "Platform/Qorvex/Exception.h"

#include <algorithm>

QV_DEFINE_INTERFACE(TarvoEngine::UI::IRectClippable, "TarvoEngine.UI", "IRectClippable") {}
QV_DEFINE_TYPE(TarvoEngine::UI::ClipRectMath, "TarvoEngine.UI", "ClipRectMath") {}
QV_DEFINE_TYPE(TarvoEngine::UI::RectCornerClipper, "TarvoEngine.UI", "RectCornerClipper") {}
QV_DEFINE_TYPE(TarvoEngine::UI::RectMask2D, "TarvoEngine.UI", "RectMask2D")
{
    t.Interface<TarvoEngine::UI::IRectClipper>().Interface<TarvoEngine::IRaycastLocationFilter>();
}

namespace TarvoEngine::UI
{
using TarvoEngine::Rect;
using CanvasList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Canvas>>;

// On each axis the result runs from the larger minimum to the smaller maximum: x ranges 0 to 10
// and 5 to 15 give 5 to 10, a width of 5. A negative size puts a maximum below its minimum, so a
// mirrored rectangle intersects as empty.
Rect ClipRectMath::IntersectRects(Rect a, Rect b)
{
    const float xMin = std::max(a.m_XMin, b.m_XMin);
    const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float yMin = std::max(a.m_YMin, b.m_YMin);
    const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    if (xMin <= xMax && yMin <= yMax)
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return Rect{0, 0, 0, 0};
}

Rect ClipRectMath::CommonClipRect(qv::Ref<RectMaskList> masks, bool& validRect)
{
    if (masks->Count() == 0)
    {
        validRect = false;
        return Rect{0, 0, 0, 0};
    }
    Rect r = (*masks)[0]->GetCanvasRect();
    // Once two rectangles are apart, r is (0, 0, 0, 0), and no later intersection can give it area
    // again, so the result ends up invalid.
    for (int32_t i = 0; i < masks->Count(); ++i)
        r = IntersectRects(r, (*masks)[i]->GetCanvasRect());
    // Written so that a NaN size is invalid too.
    if (!(r.m_Width > 0) || !(r.m_Height > 0))
    {
        validRect = false;
        return Rect{0, 0, 0, 0};
    }
    validRect = true;
    return Rect::MinMaxRect(r.m_XMin, r.m_YMin, r.m_XMin + r.m_Width, r.m_YMin + r.m_Height);
}

void RectCornerClipper::Constructor()
{
    m_WorldCorners = qv::Array<TarvoEngine::Vector3>::New(4);
    m_CanvasCorners = qv::Array<TarvoEngine::Vector3>::New(4);
}

Rect RectCornerClipper::GetCanvasRect(qv::Ref<TarvoEngine::RectTransform> transform,
                                      qv::Ref<TarvoEngine::Canvas> canvas)
{
    if (canvas.IsNull() || !canvas->IsNativeObjectAlive())
        return Rect{0, 0, 0, 0};
    transform->GetWorldCorners(m_WorldCorners);
    qv::Ref<TarvoEngine::Transform> canvasTransform = canvas->get_transform();
    for (int32_t i = 0; i < 4; ++i)
        m_CanvasCorners->Data()[i] = canvasTransform->InverseTransformPoint(m_WorldCorners->Data()[i]);
    // Corners 0 and 2 are opposite each other and so span the rectangle: canvas points (10, 20)
    // and (110, 70) give x 10, y 20, width 100 and height 50.
    const TarvoEngine::Vector3 a = m_CanvasCorners->Data()[0];
    const TarvoEngine::Vector3 c = m_CanvasCorners->Data()[2];
    return Rect{a.x, a.y, c.x - a.x, c.y - a.y};
}

void RectMask2D::Constructor()
{
    m_CornerClipper = qv::New<RectCornerClipper>();
    m_ClipTargets = qv::New<ClippableSet>();
    m_ClipTargetGraphics = qv::New<ClipGraphicList>();
    m_Clippers = qv::New<RectMaskList>();
}

qv::Ref<TarvoEngine::RectTransform> RectMask2D::GetRectTransform()
{
    if (m_RectTransform.IsNull())
        m_RectTransform = GetComponent<TarvoEngine::RectTransform>();
    return m_RectTransform;
}

Rect RectMask2D::GetCanvasRect()
{
    qv::Ref<TarvoEngine::Canvas> canvas;
    {
        ScopedList<qv::Ref<TarvoEngine::Canvas>> canvases;
        // The search goes upwards, so the last canvas found is the outermost; false leaves out
        // inactive objects. If none is found, canvas stays null and the result is a zero
        // rectangle.
        get_gameObject()->GetComponentsInParent<TarvoEngine::Canvas>(false, canvases.list);
        if (canvases.list->Count() > 0)
            canvas = (*canvases.list)[canvases.list->Count() - 1];
    }
    return m_CornerClipper->GetCanvasRect(GetRectTransform(), canvas);
}

void RectMask2D::AddClippable(qv::Ref<IRectClippable> clippable)
{
    if (clippable.IsNull())
        return;
    m_RecalculateClippers = true;
    // Each target's graphic (none for others) in step with the set: the pass asks it every frame,
    // and a cast from the interface costs more than the rest of a target's work.
    if (m_ClipTargets->AddUnique(clippable))
        m_ClipTargetGraphics->Add(qv::As<Graphic>(clippable));
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(qv::Ref<IRectClippable> clippable)
{
    if (clippable.IsNull())
        return;
    m_RecalculateClippers = true;
    // This comes before the lookup, so even a target the set no longer holds, as after OnDisable
    // has cleared it, loses its clip rectangle.
    clippable->ApplyClipRect(Rect{0, 0, 0, 0}, false);
    const int32_t index = m_ClipTargets->IndexOf(clippable);
    if (index >= 0)
    {
        // The set moves its last item into the gap; the graphics follow.
        m_ClipTargets->RemoveAt(index);
        // With targets A, B, C, D and index 1, the set is now A, D, C; copying entry 3 over entry
        // 1 and dropping the last gives the graphics the same order. If index is itself the last,
        // it is copied onto itself and dropped.
        const int32_t last = m_ClipTargetGraphics->Count() - 1;
        (*m_ClipTargetGraphics)[index] = (*m_ClipTargetGraphics)[last];
        m_ClipTargetGraphics->RemoveAt(last);
    }
    m_ForceClip = true;
}

void RectMask2D::LogTargetFailure(qv::Ref<System::Exception> e, qv::Ref<IRectClippable> target)
{
    qv::Ref<TarvoEngine::Object> context = qv::As<TarvoEngine::Object>(target);
    if (context.IsNull())
        context = this;
    TarvoEngine::Debug::LogException(e, context);
}

void RectMask2D::ApplyClipping()
{
    if (m_RecalculateClippers)
    {
        MaskQueries::CollectClipParents(this, m_Clippers);
        m_RecalculateClippers = false;
    }
    bool validRect = false;
    const Rect clipRect = ClipRectMath::CommonClipRect(m_Clippers, validRect);
    // The comparison is exact. validRect needs no test of its own: an invalid rectangle is all
    // zeros and a valid one has positive area, so a switch between them shows in the size.
    const bool changed = clipRect.m_XMin != m_LastClipRect.m_XMin || clipRect.m_YMin != m_LastClipRect.m_YMin ||
                         clipRect.m_Width != m_LastClipRect.m_Width || clipRect.m_Height != m_LastClipRect.m_Height;
    // Each target on its own: one that fails is logged and the others are still clipped.
    if (changed || m_ForceClip)
    {
        for (int32_t i = 0; i < m_ClipTargets->Count(); ++i)
        {
            qv::Ref<IRectClippable> target = m_ClipTargets->get_Item(i);
            try
            {
                target->ApplyClipRect(clipRect, validRect);
            }
            catch (System::Exception* e)
            {
                LogTargetFailure(e, target);
            }
        }
        // The cull loop below reads these fields, so they are stored before it; changed was worked
        // out against the old values and still tells that loop whether the rectangle is new.
        m_LastClipRect = clipRect;
        m_LastClipRectValid = validRect;
    }
    for (int32_t i = 0; i < m_ClipTargets->Count(); ++i)
    {
        qv::Ref<IRectClippable> target = m_ClipTargets->get_Item(i);
        try
        {
            // Graphics that did not move under an unchanged rectangle keep their cull state.
            const qv::Ref<Graphic> graphic = (*m_ClipTargetGraphics)[i];
            if (!graphic.IsNull() && graphic->IsNativeObjectAlive() && !changed &&
                !graphic->GetCanvasRenderer()->get_hasMoved())
                continue;
            target->CullToClipRect(m_LastClipRect, m_LastClipRectValid);
        }
        catch (System::Exception* e)
        {
            LogTargetFailure(e, target);
        }
    }
}

bool RectMask2D::IsLocationValid(TarvoEngine::Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return TarvoEngine::RectTransformUtility::RectangleContainsScreenPoint(GetRectTransform(), screenPoint,
                                                                           eventCamera);
}

void RectMask2D::OnEnable()
{
    UIBehaviourBase::OnEnable();
    m_RecalculateClippers = true;
    RectClipperRegistry::Register(this);
    MaskQueries::NotifyRectClipChanged(this);
}

void RectMask2D::OnDisable()
{
    UIBehaviourBase::OnDisable();
    // Both target lists are emptied together, so their indexes still match when the mask is
    // enabled again; the flag OnEnable raises refills m_Clippers in the next pass.
    m_ClipTargets->Clear();
    m_ClipTargetGraphics->Clear();
    m_Clippers->Clear();
    RectClipperRegistry::Unregister(this);
    MaskQueries::NotifyRectClipChanged(this);
}
} // namespace TarvoEngine::UI
