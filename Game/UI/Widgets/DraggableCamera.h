#pragma once
// Pans a camera by dragging, with momentum and a wheel push, keeping its view inside the bounds of
// the widgets under contentRoot (a map larger than the screen): Clamp keeps it inside on every
// drag step and while coasting; ClampMomentum inside while dragging but springs back a fling;
// Spring lets it out while dragging and springs back on release and while coasting. Drags are in
// screen pixels scaled by the widget root, so one finger movement pans the same UI units on every
// screen height. Both classes run on real time (a paused game still pans).
//
// Scene data is outside input: without contentRoot the camera warns once at wake-up and switches
// itself off; drag and wheel deltas that are not finite are ignored, so the pose never becomes NaN.
// DragCamera, on the colliders that can be dragged, forwards the pointer messages to it; a camera
// on its own object and nested calls of the same handler are not forwarded.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
#define GAME_DRAGGABLE_CAMERA_FIELDS(F)                                                                                \
    F(public, qv::Ref<TarvoEngine::Transform>, contentRoot, )                                                          \
    F(public, TarvoEngine::Vector2, dragAxes, (TarvoEngine::Vector2{1.0f, 1.0f}))                                      \
    F(public, float, wheelSpeed, 0.0f)                                                                                 \
    F(public, ReboundMode, reboundMode, ReboundMode::Spring)                                                           \
    F(public, bool, absorbDragThreshold, true)                                                                         \
    F(public, float, momentumGain, 35.0f)                                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, ownCamera, )                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, ownTransform, )                                          \
    F(private_nonserialized, bool, isPressed, )                                                                        \
    F(private_nonserialized, TarvoEngine::Vector2, momentum, )                                                         \
    F(private_nonserialized, TarvoEngine::Bounds, contentBounds, )                                                     \
    F(private_nonserialized, float, wheelDelta, )                                                                      \
    F(private_nonserialized, qv::Ref<WidgetRoot>, root, )                                                              \
    F(private_nonserialized, bool, firstDragSkipped, )
class DraggableCamera final : public RealTimeBehaviour
{
    QV_CLASS(DraggableCamera, RealTimeBehaviour)
    QV_FIELDS(DraggableCamera, GAME_DRAGGABLE_CAMERA_FIELDS)
  public:
    static constexpr float kSpringStrength = 13.0f;
    TarvoEngine::Vector2 get_Momentum() const { return momentum; }
    void set_Momentum(TarvoEngine::Vector2 value) { momentum = value; }
    // The world offset that brings the view back inside the content (zero without content).
    TarvoEngine::Vector3 CalculateConstrainOffset();
    // Whether it moved the camera (immediate) or started a spring that will.
    bool ConstrainToBounds(bool immediate);
    void HandlePress(bool pressed);
    void HandleDrag(TarvoEngine::Vector2 delta);
    void HandleScroll(float delta);
    void Awake();
    void Start();
    void Update();

  private:
    void StopSpring();
};
#undef GAME_DRAGGABLE_CAMERA_FIELDS

#define GAME_DRAG_CAMERA_FIELDS(F)                                                                                     \
    F(public, qv::Ref<DraggableCamera>, draggableCamera, )                                                             \
    F(public, qv::Ref<TarvoEngine::Camera>, legacyTarget, )                                                            \
    F(private_nonserialized, bool, forwarding, )
class DragCamera final : public RealTimeBehaviour
{
    QV_CLASS(DragCamera, RealTimeBehaviour)
    QV_FIELDS(DragCamera, GAME_DRAG_CAMERA_FIELDS)
  public:
    void Awake();
    void OnPress(bool pressed);
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnScroll(float delta);

  private:
    bool Forwarding();
};
#undef GAME_DRAG_CAMERA_FIELDS
} // namespace Game
