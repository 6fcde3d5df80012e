#pragma once
// Colour feedback for anything clickable: the target fades (a TweenColor run from the colour
// showing) to the hover colour while the pointer rests over it, to the pressed colour while it is
// pressed, and back to the colour it had at start. WidgetButton adds a disabled state held by its
// collider (a button without an enabled collider cannot be hit) and shown by a 0.15 s fade to
// disabledColor. The start step never runs inside itself: a WidgetButton whose collider is off
// would otherwise go round through OnEnable, UpdateColor and the start step without end.
#include "Game/UI/Widgets/Tweens.h"

namespace Game
{
#define GAME_BUTTON_COLOR_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::GameObject>, tweenTarget, )                                                         \
    F(public, TarvoEngine::Color, hoverColor, (TarvoEngine::Color{0.6f, 1.0f, 0.2f, 1.0f}))                            \
    F(public, TarvoEngine::Color, pressedColor, (TarvoEngine::Color{0.5f, 0.5f, 0.5f, 1.0f}))                          \
    F(public, float, duration, 0.2f)                                                                                   \
    F(protected_nonserialized, TarvoEngine::Color, restColor, )                                                        \
    F(protected_nonserialized, bool, started, )                                                                        \
    F(protected_nonserialized, bool, highlighted, )                                                                    \
    F(private_nonserialized, bool, initRunning, )
class ButtonColor : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonColor, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonColor, GAME_BUTTON_COLOR_FIELDS)
  public:
    static constexpr float kDisabledFadeTime = 0.15f;

    // Runs the start step first while it has not run (without marking it done).
    TarvoEngine::Color get_RestColor();
    void set_RestColor(TarvoEngine::Color value) { restColor = value; }
    void Start();
    // Shows the highlight the event camera holds for the object now.
    virtual void OnEnable();
    // A fade cut short leaves the target at its rest colour.
    void OnDisable();
    virtual void OnHover(bool over);
    virtual void OnPress(bool pressed);

  protected:
    // The target (own object when empty) and its rest colour: its widget's, else its renderer
    // material's, else its light's; with none of them a warning and the component disables itself.
    void Init();
    void InitOnce();
};
#undef GAME_BUTTON_COLOR_FIELDS

#define GAME_WIDGET_BUTTON_FIELDS(F)                                                                                   \
    F(public, TarvoEngine::Color, disabledColor, (TarvoEngine::Color{0.5f, 0.5f, 0.5f, 1.0f}))
class WidgetButton final : public ButtonColor
{
    QV_CLASS(WidgetButton, ButtonColor)
    QV_FIELDS(WidgetButton, GAME_WIDGET_BUTTON_FIELDS)
  public:
    // The object has a collider and it is enabled.
    bool get_IsEnabled();
    // Switches the collider and fades to the rest or disabled colour; nothing without a collider.
    void set_IsEnabled(bool value);
    // Enabled while the collider is off: the disabled colour at once.
    void OnEnable() override;
    void OnHover(bool over) override;
    void OnPress(bool pressed) override;
    void UpdateColor(bool shouldBeEnabled, bool immediate);
};
#undef GAME_WIDGET_BUTTON_FIELDS
} // namespace Game
