#pragma once
// Turns a clipped WidgetPanel on the same object into a scrollable view: dragging moves the object
// and shifts the clip region back by the same step, so the window stays on screen while the
// content slides under it. Momentum after release (real time, so it coasts at time scale 0), a
// wheel push, rubber-band resistance past the edges with spring-back, two-way scroll bars, and a
// paging mode that settles on the grid child nearest where the momentum would stop.
//
// Scene data is outside input: without a WidgetPanel it warns once at Awake and ignores input and
// LateUpdate; paging without a WidgetGrid warns once and acts as off; a non-finite momentumGain,
// wheelSpeed, dragAxes or resetPosition takes its default with one warning; a non-finite bar value
// counts as 0.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Game/UI/Widgets/ScrollBarWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
// Content dragged past its edge: pulled back on every drag step (the first two) or sprung back on
// release.
enum class ReboundMode : int32_t
{
    Clamp = 0,
    ClampMomentum = 1,
    Spring = 2,
};
enum class ScrollBarVisibility : int32_t
{
    AlwaysShown = 0,
    WhenScrollable = 1,
    WhileMoving = 2,
};
} // namespace Game
QV_ENUM(Game::ReboundMode, "", "ReboundMode")
QV_ENUM(Game::ScrollBarVisibility, "", "ScrollBarVisibility")

namespace Game
{
class WidgetGrid;
struct DraggablePanelDragFinished final : qv::DelegateOf<void()>
{
    QV_DELEGATE(DraggablePanelDragFinished, void())
};

inline constexpr int32_t kNoDragPointer = -10;

#define GAME_DRAGGABLE_PANEL_WIDGET_FIELDS(F)                                                                          \
    F(public, bool, keepInsideClip, true)                                                                              \
    F(public, bool, lockWhenFits, false)                                                                               \
    F(public, ReboundMode, reboundMode, ReboundMode::Spring)                                                           \
    F(public, bool, absorbDragThreshold, true)                                                                         \
    F(public, TarvoEngine::Vector3, dragAxes, (TarvoEngine::Vector3{1.0f, 1.0f, 1.0f}))                                \
    F(public, float, wheelSpeed, 0.0f)                                                                                 \
    F(public, float, momentumGain, 35.0f)                                                                              \
    F(public, TarvoEngine::Vector2, resetPosition, )                                                                   \
    F(public, bool, resetPending, false)                                                                               \
    F(public, bool, resistOutOfBounds, true)                                                                           \
    F(public, qv::Ref<ScrollBarWidget>, horizontalBar, )                                                               \
    F(public, qv::Ref<ScrollBarWidget>, verticalBar, )                                                                 \
    F(public, ScrollBarVisibility, barVisibility, ScrollBarVisibility::WhenScrollable)                                 \
    F(public, bool, snapToChildren, false)                                                                             \
    F(public_nonserialized, qv::Ref<DraggablePanelDragFinished>, dragFinished, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, ownTransform, )                                          \
    F(private_nonserialized, qv::Ref<WidgetPanel>, panel, )                                                            \
    F(private_nonserialized, TarvoEngine::Plane, dragPlane, )                                                          \
    F(private_nonserialized, TarvoEngine::Vector3, lastDragPoint, )                                                    \
    F(private_nonserialized, bool, isPressed, false)                                                                   \
    F(private_nonserialized, TarvoEngine::Vector3, momentum, )                                                         \
    F(private_nonserialized, float, wheelDelta, 0.0f)                                                                  \
    F(private_nonserialized, TarvoEngine::Bounds, contentBounds, )                                                     \
    F(private_nonserialized, bool, boundsValid, false)                                                                 \
    F(private_nonserialized, bool, canMove, false)                                                                     \
    F(private_nonserialized, bool, ignoreBarEvents, false)                                                             \
    F(private_nonserialized, int32_t, dragPointerId, kNoDragPointer)                                                   \
    F(private_nonserialized, TarvoEngine::Vector2, dragStartOffset, )                                                  \
    F(private_nonserialized, bool, dragOffsetTaken, false)                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, currentChild, )                                          \
    F(private_nonserialized, qv::Ref<WidgetGrid>, grid, )                                                              \
    F(private_nonserialized, bool, awakened, false)
class DraggablePanelWidget final : public RealTimeBehaviour
{
    QV_CLASS(DraggablePanelWidget, RealTimeBehaviour)
    QV_FIELDS(DraggablePanelWidget, GAME_DRAGGABLE_PANEL_WIDGET_FIELDS)
  public:
    using DragFinished = DraggablePanelDragFinished;

    qv::Ref<WidgetPanel> get_Panel() const { return panel; }
    // Of every widget under the own transform, relative to it; measured again after a change.
    TarvoEngine::Bounds get_Bounds();
    bool get_CanMoveHorizontally();
    bool get_CanMoveVertically();
    qv::Ref<TarvoEngine::Transform> get_CurrentChild() const { return currentChild; }
    void set_CurrentChild(qv::Ref<TarvoEngine::Transform> value) { currentChild = value; }
    TarvoEngine::Vector3 get_Momentum() const { return momentum; }
    void set_Momentum(TarvoEngine::Vector3 value);
    // Whether it moved the content or started a spring that will.
    bool ConstrainToClip(bool instant);
    void JumpToChild(qv::Ref<TarvoEngine::Transform> child);
    void SpringToChild(qv::Ref<TarvoEngine::Transform> child);
    void StopSpring();
    void UpdateScrollbars(bool recalculate);
    // y 0 shows the top of the content.
    void ScrollToFraction(float x, float y, bool fromBars);
    void ResetScroll();
    void OnHorizontalBar(qv::Ref<ScrollBarWidget> bar);
    void OnVerticalBar(qv::Ref<ScrollBarWidget> bar);
    // Local offset: the own position moves by it and the clip region back.
    void ShiftContent(TarvoEngine::Vector3 offset);
    void ShiftContentWorld(TarvoEngine::Vector3 offset);
    void HandlePress(bool pressed);
    void HandleDrag(TarvoEngine::Vector2 delta);
    void HandleScroll(float delta);

    void Awake();
    void OnDestroy();
    void Start();
    void LateUpdate();

  private:
    bool CanMove();
    bool Clips() const;
    bool Paging() const;
    bool UsableNow();
    void OnPanelChanged() { UpdateScrollbars(true); }
    void ScrubSceneValues();
    void FadeBar(const qv::Ref<ScrollBarWidget>& bar, bool show, float dt);
};
#undef GAME_DRAGGABLE_PANEL_WIDGET_FIELDS
} // namespace Game
