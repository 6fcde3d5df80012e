#pragma once
// Moves a target (often a window above the collider it sits on) with the pointer on a plane facing
// the camera, or the target's panel: momentum, a wheel push, and optionally kept inside the clip
// area of that panel (at once by Clamp and ClampMomentum while dragging, by a spring with Spring).
// Clamp also switches momentum off; a target outside every panel never coasts. Real time.
// A drag whose ray misses the plane, or gives a point that is not finite, moves nothing; a nested
// call of the same handler is dropped with one warning.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"

namespace Game
{
#define GAME_DRAG_OBJECT_FIELDS(F)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Transform>, target, )                                                               \
    F(public, TarvoEngine::Vector3, dragAxes, (TarvoEngine::Vector3{1.0f, 1.0f, 1.0f}))                                \
    F(public, float, wheelSpeed, 0.0f)                                                                                 \
    F(public, bool, keepInsidePanel, false)                                                                            \
    F(public, ReboundMode, reboundMode, ReboundMode::Spring)                                                           \
    F(public, float, momentumGain, 35.0f)                                                                              \
    F(private_nonserialized, TarvoEngine::Plane, dragPlane, )                                                          \
    F(private_nonserialized, TarvoEngine::Vector3, lastDragPoint, )                                                    \
    F(private_nonserialized, qv::Ref<WidgetPanel>, panel, )                                                            \
    F(private_nonserialized, bool, isPressed, )                                                                        \
    F(private_nonserialized, TarvoEngine::Vector3, momentum, )                                                         \
    F(private_nonserialized, float, wheelDelta, )                                                                      \
    F(private_nonserialized, TarvoEngine::Bounds, targetBounds, )                                                      \
    F(private_nonserialized, bool, handling, )
class DragObject final : public RealTimeBehaviour
{
    QV_CLASS(DragObject, RealTimeBehaviour)
    QV_FIELDS(DragObject, GAME_DRAG_OBJECT_FIELDS)
  public:
    static constexpr float kParallelDot = 1.0e-5f;
    void FindPanel();
    void OnPress(bool pressed);
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnScroll(float delta);
    void LateUpdate();
    TarvoEngine::Vector3 get_Momentum() const { return momentum; }

  private:
    bool Usable();
    bool Clips() const;
    void StopSpring();
};
#undef GAME_DRAG_OBJECT_FIELDS
} // namespace Game
