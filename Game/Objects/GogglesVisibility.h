#pragma once
// What the eyepiece reveals: GogglesVisibility shows or hides renderers (the Lights and UI variants
// lights and widgets) as the eyepiece turns on and off and as its lens symbols are shown and
// hidden; with a Symbol only that symbol's events count. The visibility controller's message can
// veto it (ControllerVisible). Components unsubscribe when destroyed, so a destroyed one never
// ends the eyepiece's raise.
#include "Game/Camera/Goggles.h"
#include "Game/Scripts/Scene/VisibilityMessage.h"

namespace Game
{
#define GAME_GOGGLES_VISIBILITY_FIELDS(F)                                                                              \
    F(public, bool, ShowWhenOn, true)                                                                                  \
    F(public, qv::Ref<System::String>, Symbol, )                                                                       \
    F(public, bool, IncludeChildren, )                                                                                 \
    F(private_nonserialized, bool, ControllerVisible, )                                                                \
    F(private_nonserialized, qv::Ref<Goggles>, m_Subscribed, )                                                         \
    F(private_nonserialized, qv::Ref<Goggles::EventHandler>, m_OnShown, )                                              \
    F(private_nonserialized, qv::Ref<Goggles::EventHandler>, m_OnHidden, )
class GogglesVisibility : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GogglesVisibility, TarvoEngine::GameBehaviour)
    QV_FIELDS(GogglesVisibility, GAME_GOGGLES_VISIBILITY_FIELDS)
  public:
    void Awake();
    // Subscribes to the eyepiece (none: NullReferenceException), then applies the off state.
    void Start();
    void OnDestroy();
    void OnGogglesShown(qv::Ref<System::Object> sender, qv::Ref<GogglesEventArgs> args);
    void OnGogglesHidden(qv::Ref<System::Object> sender, qv::Ref<GogglesEventArgs> args);
    // The visibility controller's message: taken over (handled); hidden switches off the own
    // renderer only, without the notice.
    void OnVisibilityMessage(qv::Ref<VisibilityMessage> message);
    // Renderers whose flag changes get the notice (the literal table's) with the new flag.
    virtual void SetVisible(bool visible);
    bool get_ControllerVisible() const { return ControllerVisible; }

  private:
    bool Counts(const qv::Ref<GogglesEventArgs>& args) const;
};
#undef GAME_GOGGLES_VISIBILITY_FIELDS

#define GAME_GOGGLES_VISIBILITY_LIGHTS_FIELDS(F) F(public, bool, AlwaysOn, )
class GogglesVisibilityLights final : public GogglesVisibility
{
    QV_CLASS(GogglesVisibilityLights, GogglesVisibility)
    QV_FIELDS(GogglesVisibilityLights, GAME_GOGGLES_VISIBILITY_LIGHTS_FIELDS)
  public:
    void SetAlwaysOn(bool value);
    void SetVisible(bool visible) override;
};
#undef GAME_GOGGLES_VISIBILITY_LIGHTS_FIELDS

#define GAME_GOGGLES_VISIBILITY_UI_FIELDS(F)                                                                           \
    F(public, bool, Fade, )                                                                                            \
    F(public, float, FadeRate, 0.1f)                                                                                   \
    F(public, float, TargetAlpha, 1.0f)
class GogglesVisibilityUI final : public GogglesVisibility
{
    QV_CLASS(GogglesVisibilityUI, GogglesVisibility)
    QV_FIELDS(GogglesVisibilityUI, GAME_GOGGLES_VISIBILITY_UI_FIELDS)
  public:
    void SetVisible(bool visible) override;
    // With Fade: each widget's alpha moves toward TargetAlpha at FadeRate per 30th of a second.
    void Update();
};
#undef GAME_GOGGLES_VISIBILITY_UI_FIELDS
} // namespace Game
