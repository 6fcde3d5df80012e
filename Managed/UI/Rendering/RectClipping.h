#pragma once
// Clipping to rectangles without the stencil: a RectMask2D gives each graphic below it the
// intersection of its own rectangle with those of the masks above it (in the outermost canvas's
// space) and culls what lies wholly outside; it also refuses raycasts outside its rectangle.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/IndexedList.h"
#include "Managed/UI/Events/UIBehaviourBase.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Reflection.h"

namespace TarvoEngine::UI
{
class RectMask2D;

class IRectClippable
{
    QV_INTERFACE(IRectClippable)
  public:
    virtual qv::Ref<TarvoEngine::GameObject> GetClippableObject() = 0;
    // Finds the rectangular clipper that applies again.
    virtual void RefreshClipping() = 0;
    virtual qv::Ref<TarvoEngine::RectTransform> GetClippableRect() = 0;
    virtual void CullToClipRect(TarvoEngine::Rect clipRect, bool validRect) = 0;
    // Sets (valid) or removes (not valid) the clip rectangle.
    virtual void ApplyClipRect(TarvoEngine::Rect clipRect, bool validRect) = 0;

  protected:
    ~IRectClippable() = default;
};

using RectMaskList = System::Collections::Generic::List<qv::Ref<RectMask2D>>;
using ClippableSet = IndexedList<qv::Ref<IRectClippable>>;
using ClipGraphicList = System::Collections::Generic::List<qv::Ref<Graphic>>;

class ClipRectMath final : public System::Object
{
    QV_CLASS(ClipRectMath, System::Object)
  public:
    // Touching rectangles give a zero width or height; apart, (0, 0, 0, 0).
    static TarvoEngine::Rect IntersectRects(TarvoEngine::Rect a, TarvoEngine::Rect b);
    // Every mask's rectangle intersected (the first twice); invalid when empty or without area.
    static TarvoEngine::Rect CommonClipRect(qv::Ref<RectMaskList> masks, bool& validRect);
};

#define TARVO_UI_RECT_CORNER_CLIPPER_FIELDS(F)                                                                         \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, m_WorldCorners, )                               \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, m_CanvasCorners, )
class RectCornerClipper final : public System::Object
{
    QV_CLASS(RectCornerClipper, System::Object)
    QV_FIELDS(RectCornerClipper, TARVO_UI_RECT_CORNER_CLIPPER_FIELDS)
  public:
    void Constructor();
    // The rect transform's rectangle in the canvas's local space, from its first to its third
    // corner (negative sizes when mirrored); (0, 0, 0, 0) without a live canvas.
    TarvoEngine::Rect GetCanvasRect(qv::Ref<TarvoEngine::RectTransform> transform, qv::Ref<TarvoEngine::Canvas> canvas);
};
#undef TARVO_UI_RECT_CORNER_CLIPPER_FIELDS

#define TARVO_UI_RECT_MASK_2D_FIELDS(F)                                                                                \
    F(private_nonserialized, qv::Ref<RectCornerClipper>, m_CornerClipper, )                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::RectTransform>, m_RectTransform, )                                   \
    F(private_nonserialized, qv::Ref<ClippableSet>, m_ClipTargets, )                                                   \
    F(private_nonserialized, qv::Ref<ClipGraphicList>, m_ClipTargetGraphics, )                                         \
    F(private_nonserialized, bool, m_RecalculateClippers, )                                                            \
    F(private_nonserialized, qv::Ref<RectMaskList>, m_Clippers, )                                                      \
    F(private_nonserialized, TarvoEngine::Rect, m_LastClipRect, )                                                      \
    F(private_nonserialized, bool, m_LastClipRectValid, )                                                              \
    F(private_nonserialized, bool, m_ForceClip, )
class RectMask2D : public UIBehaviourBase, public IRectClipper, public TarvoEngine::IRaycastLocationFilter
{
    QV_CLASS(RectMask2D, UIBehaviourBase)
    QV_FIELDS(RectMask2D, TARVO_UI_RECT_MASK_2D_FIELDS)
  public:
    void Constructor();
    qv::Ref<TarvoEngine::RectTransform> GetRectTransform();
    // This mask's rectangle in the space of the outermost active canvas above it.
    TarvoEngine::Rect GetCanvasRect();
    // A null target is ignored; the next pass collects the clippers again and pushes to all.
    void AddClippable(qv::Ref<IRectClippable> clippable);
    // Takes the target's clip rectangle away at once.
    void RemoveClippable(qv::Ref<IRectClippable> clippable);
    // The common rectangle to every target when it changed (or once targets changed, always), then
    // the cull of each target that moved or saw a new rectangle. A failing target is logged and the
    // pass goes on with the next.
    void ApplyClipping() override;
    // Inside the rectangle as seen from the camera; any point while the mask is not active.
    bool IsLocationValid(TarvoEngine::Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera) override;

    int32_t ClipTargetCount() { return m_ClipTargets->Count(); }
    TarvoEngine::Rect LastClipRect() const { return m_LastClipRect; }
    bool LastClipRectValid() const { return m_LastClipRectValid; }

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override { m_RecalculateClippers = true; }
    void OnCanvasHierarchyChanged() override { m_RecalculateClippers = true; }

  private:
    void LogTargetFailure(qv::Ref<System::Exception> e, qv::Ref<IRectClippable> target);
};
#undef TARVO_UI_RECT_MASK_2D_FIELDS
} // namespace TarvoEngine::UI
