#pragma once
// A toggle: a click flips its state, shown by the alpha of a check mark (faded in 0.15 s or set at
// once) and optionally by an animation played forwards or backwards. Every change after Start is
// reported three ways: the stateChanged delegate, a named message to messageTarget (default
// "OnActivate" to the own object) and the class-wide `notifying` during the report; before Start a
// change only sets the initial state, silently. Checkboxes naming the same groupRoot form a radio
// group: checking one reports the previous member's false first, and the checked member cannot be
// unchecked by a click unless groupAllowsNone. A message that comes back as a click on its own
// object ("OnClick" as messageName) is dropped as a nested click with one warning.
// CheckboxControlledComponent and CheckboxControlledObject follow a checkbox on their object.
#include "Game/UI/Widgets/Widget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
struct CheckboxStateChanged final : qv::DelegateOf<void(bool)>
{
    QV_DELEGATE(CheckboxStateChanged, void(bool))
};

class CheckboxWidget;
#define GAME_CHECKBOX_WIDGET_FIELDS(F)                                                                                 \
    F(public, qv::Ref<Widget>, checkMark, )                                                                            \
    F(public, qv::Ref<TarvoEngine::Animation>, checkAnimation, )                                                       \
    F(public, bool, switchInstantly, false)                                                                            \
    F(public, bool, initiallyChecked, true)                                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, groupRoot, )                                                            \
    F(public, bool, groupAllowsNone, false)                                                                            \
    F(public, qv::Ref<TarvoEngine::GameObject>, messageTarget, )                                                       \
    F(public, qv::Ref<System::String>, messageName, GraphRuntimeLiterals::ActivateMessage())                           \
    F(public_nonserialized, qv::Ref<CheckboxStateChanged>, stateChanged, )                                             \
    F(public, bool, legacyGroupFlag, false)                                                                            \
    F(private_nonserialized, bool, checkedState, true)                                                                 \
    F(private_nonserialized, bool, started, false)                                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, ownTransform, )                                          \
    F(private_nonserialized, bool, clicking, false)
#define GAME_CHECKBOX_WIDGET_STATICS(F) F(public, qv::Ref<CheckboxWidget>, notifying, )
class CheckboxWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CheckboxWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(CheckboxWidget, GAME_CHECKBOX_WIDGET_FIELDS)
    QV_STATICS(CheckboxWidget, GAME_CHECKBOX_WIDGET_STATICS)
  public:
    using StateChanged = CheckboxStateChanged;
    static constexpr float kMarkFadeTime = 0.15f;

    bool get_IsChecked() const { return checkedState; }
    // Refuses to uncheck a started group member unless groupAllowsNone.
    void set_IsChecked(bool value);
    void Awake();
    void Start();
    // While enabled: flips the state.
    void OnClick();
    void SetState(bool state);

  private:
    void ShowMark();
};

#define GAME_CHECKBOX_CONTROLLED_COMPONENT_FIELDS(F)                                                                   \
    F(public, qv::Ref<TarvoEngine::Behaviour>, target, )                                                               \
    F(public, bool, invert, false)                                                                                     \
    F(private_nonserialized, bool, subscribed, false)
// Enables the target while the checkbox on its object is checked (disables it with invert). It
// follows the checkbox's delegate when it found one at Start, else the checkbox's message, never both.
class CheckboxControlledComponent final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CheckboxControlledComponent, TarvoEngine::GameBehaviour)
    QV_FIELDS(CheckboxControlledComponent, GAME_CHECKBOX_CONTROLLED_COMPONENT_FIELDS)
  public:
    void Start();
    void OnStateChanged(bool state);
    void OnActivate(bool state);
};
#undef GAME_CHECKBOX_CONTROLLED_COMPONENT_FIELDS

#define GAME_CHECKBOX_CONTROLLED_OBJECT_FIELDS(F)                                                                      \
    F(public, qv::Ref<TarvoEngine::GameObject>, target, ) F(public, bool, invert, false)
// Activates the target while the checkbox is checked (deactivates it with invert) and rebuilds the
// panel above the target, so the change shows in the same frame.
class CheckboxControlledObject final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CheckboxControlledObject, TarvoEngine::GameBehaviour)
    QV_FIELDS(CheckboxControlledObject, GAME_CHECKBOX_CONTROLLED_OBJECT_FIELDS)
  public:
    void OnEnable();
    void OnActivate(bool state);
};
#undef GAME_CHECKBOX_CONTROLLED_OBJECT_FIELDS
#undef GAME_CHECKBOX_WIDGET_FIELDS
#undef GAME_CHECKBOX_WIDGET_STATICS
} // namespace Game
