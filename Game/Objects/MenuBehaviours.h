#pragma once
// Small behaviours of the menus and the HUD on the widget layer: WidgetEdgeFollower keeps its object
// beside the left or right edge of a widget whose width changes; BackdropCrossFader fades the front
// end's two backdrops so each screen shows over its group's backdrop, following the screen's own
// fade; ViewYawFollower turns an element about its vertical axis by where it stands on the screen;
// MotionTilt tilts an element sideways while it moves and springs it back. The last two run as
// real-time callbacks of the update dispatcher, in their UpdateOrder.
#include "Game/UI/Widgets/UpdateDispatcher.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_WIDGET_EDGE_FOLLOWER_FIELDS(F)                                                                            \
    F(public, qv::Ref<Widget>, Target, )                                                                               \
    F(public, int32_t, Side, )                                                                                         \
    F(public, float, Gap, 10.0f)
class WidgetEdgeFollower final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetEdgeFollower, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetEdgeFollower, GAME_WIDGET_EDGE_FOLLOWER_FIELDS)
  public:
    // Side 0 left of the widget, 1 right of it, any other keeps x; corrected for the widget's pivot.
    void Update();
};
#undef GAME_WIDGET_EDGE_FOLLOWER_FIELDS

using WidgetPanelList = System::Collections::Generic::List<qv::Ref<WidgetPanel>>;

#define GAME_BACKDROP_CROSS_FADER_FIELDS(F)                                                                            \
    F(public, qv::Ref<WidgetPanelList>, FirstGroupScreens, qv::New<WidgetPanelList>())                                 \
    F(public, qv::Ref<WidgetPanelList>, SecondGroupScreens, qv::New<WidgetPanelList>())                                \
    F(public, qv::Ref<WidgetPanel>, FirstBackdrop, )                                                                   \
    F(public, qv::Ref<WidgetPanel>, SecondBackdrop, )                                                                  \
    F(private_nonserialized, float, visibility, )                                                                      \
    F(private_nonserialized, float, firstWeight, )                                                                     \
    F(private_nonserialized, float, secondWeight, )                                                                    \
    F(private_nonserialized, qv::Ref<WidgetPanel>, currentScreen, )                                                    \
    F(private_nonserialized, bool, inGroup, )                                                                          \
    F(private_nonserialized, bool, inSecondGroup, )                                                                    \
    F(private_nonserialized, float, delay, )                                                                           \
    F(private_nonserialized, float, delayTotal, )
class BackdropCrossFader final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(BackdropCrossFader, TarvoEngine::GameBehaviour)
    QV_FIELDS(BackdropCrossFader, GAME_BACKDROP_CROSS_FADER_FIELDS)
  public:
    void SetScreen(qv::Ref<WidgetPanel> screen, qv::Ref<WidgetPanel> previous, bool instant);
    bool get_InGroup() const { return inGroup; }
    // A hold: the second backdrop fades from 1 to 0 over the seconds, the first stays hidden.
    void StartDelay(float seconds);
    void ApplyImmediately();
    void Update();
    float get_Visibility() const { return visibility; }
    float get_FirstWeight() const { return firstWeight; }
    float get_SecondWeight() const { return secondWeight; }

  private:
    void SetWeights();
};
#undef GAME_BACKDROP_CROSS_FADER_FIELDS

#define GAME_VIEW_YAW_FOLLOWER_FIELDS(F)                                                                               \
    F(public, int32_t, UpdateOrder, )                                                                                  \
    F(public, qv::Ref<TarvoEngine::Camera>, ViewCamera, )                                                              \
    F(public, float, MaxYaw, 20.0f)                                                                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
class ViewYawFollower final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ViewYawFollower, TarvoEngine::GameBehaviour)
    QV_FIELDS(ViewYawFollower, GAME_VIEW_YAW_FOLLOWER_FIELDS)
  public:
    void Start();
    // Straight again (identity) when switched off.
    void OnDisable();
    // -MaxYaw at the left screen edge, +MaxYaw at the right.
    void Follow(float deltaTime);
};
#undef GAME_VIEW_YAW_FOLLOWER_FIELDS

#define GAME_MOTION_TILT_FIELDS(F)                                                                                     \
    F(public, int32_t, UpdateOrder, )                                                                                  \
    F(public, float, DegreesPerUnit, 30.0f)                                                                            \
    F(private_nonserialized, TarvoEngine::Vector3, lastPosition, )                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, float, angle, )                                                                           \
    F(private_nonserialized, bool, needsInit, true)
class MotionTilt final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MotionTilt, TarvoEngine::GameBehaviour)
    QV_FIELDS(MotionTilt, GAME_MOTION_TILT_FIELDS)
  public:
    static constexpr float kSpringStrength = 20.0f;
    void Start();
    void OnEnable() { needsInit = true; }
    void Tilt(float deltaTime);
    float get_Angle() const { return angle; }
};
#undef GAME_MOTION_TILT_FIELDS
} // namespace Game
