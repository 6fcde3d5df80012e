#pragma once
// The raycaster of a canvas: the graphics of its canvas under the pointer, front to back (greater
// depth first), each refused when it faces away (if asked), lies behind the camera or lies at or
// beyond the nearest 2D or 3D collider in front of the canvas (when blocking is asked for, on a
// canvas that is not a screen overlay). A cast allocates nothing once its lists are warm.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Events/RaycasterBase.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

#include <cstdint>

namespace TarvoEngine::UI
{
// Which physics colliders can hide graphics. A stored value outside 0..3 blocks with neither.
enum class BlockerKind : int32_t
{
    None = 0,
    Physics2D = 1,
    Physics3D = 2,
    All = 3,
};
} // namespace TarvoEngine::UI
QV_ENUM(TarvoEngine::UI::BlockerKind, "TarvoEngine.UI", "BlockerKind")

namespace TarvoEngine::UI
{
using GraphicRefList = System::Collections::Generic::List<qv::Ref<Graphic>>;

#define TARVO_UI_GRAPHIC_RAYCASTER_FIELDS(F)                                                                           \
    F(private, bool, m_IgnoreReversed, true)                                                                           \
    F(protected, BlockerKind, m_Blockers, BlockerKind::None)                                                           \
    F(protected, TarvoEngine::LayerMask, m_BlockerMask, TarvoEngine::LayerMask{-1})                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Canvas>, m_Canvas, )                                                 \
    F(private_nonserialized, qv::Ref<GraphicRefList>, m_HitGraphics, qv::New<GraphicRefList>())
#define TARVO_UI_GRAPHIC_RAYCASTER_STATICS(F)                                                                          \
    F(private, qv::Ref<GraphicRefList>, s_SortedGraphics, qv::New<GraphicRefList>())
class GraphicRaycaster : public RaycasterBase
{
    QV_CLASS(GraphicRaycaster, RaycasterBase)
    QV_FIELDS(GraphicRaycaster, TARVO_UI_GRAPHIC_RAYCASTER_FIELDS)
    QV_STATICS(GraphicRaycaster, TARVO_UI_GRAPHIC_RAYCASTER_STATICS)
  public:
    bool get_ignoreReversedGraphics() const { return m_IgnoreReversed; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversed = value; }
    BlockerKind get_blockingObjects() const { return m_Blockers; }
    void set_blockingObjects(BlockerKind value) { m_Blockers = value; }
    TarvoEngine::LayerMask get_blockingMask() const { return m_BlockerMask; }
    void set_blockingMask(TarvoEngine::LayerMask value) { m_BlockerMask = value; }

    // The canvas on this object, looked up again while the stored one is missing or destroyed.
    qv::Ref<TarvoEngine::Canvas> GetCanvas();
    // The canvas's sorting order (render order of its root) on an overlay canvas, else (also without
    // a canvas) the minimum.
    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    // None without a canvas, on an overlay canvas and on a camera canvas without a camera; else the
    // canvas's camera or the main camera.
    qv::Ref<TarvoEngine::Camera> GetEventCamera() override;
    void Raycast(qv::Ref<PointerEvent> pointer, qv::Ref<RaycastResultList> results) override;

    // The canvas's graphics under the point that are drawn, raycast targets and accepted by their
    // own test, greater depth first, appended to `results`.
    static void FindGraphicsUnder(qv::Ref<TarvoEngine::Canvas> canvas, qv::Ref<TarvoEngine::Camera> eventCamera,
                                  TarvoEngine::Vector2 point, qv::Ref<GraphicRefList> results);

  private:
    // The distance from which colliders hide graphics (the nearer of the 2D and the 3D hit).
    float BlockingDistance(qv::Ref<TarvoEngine::Camera> camera, bool hasCamera, TarvoEngine::Ray ray);
};
#undef TARVO_UI_GRAPHIC_RAYCASTER_FIELDS
#undef TARVO_UI_GRAPHIC_RAYCASTER_STATICS
} // namespace TarvoEngine::UI
