#pragma once
// A toggle whose check mark's alpha shows its state. Least form until its owner completes it: the
// stored settings, the state with its report through stateChanged (silent before Start, which
// reports the initial state) and the click that flips it; no groups, tweens, animation or message.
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
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, ownTransform, )
#define GAME_CHECKBOX_WIDGET_STATICS(F) F(public, qv::Ref<CheckboxWidget>, notifying, )
class CheckboxWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CheckboxWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(CheckboxWidget, GAME_CHECKBOX_WIDGET_FIELDS)
    QV_STATICS(CheckboxWidget, GAME_CHECKBOX_WIDGET_STATICS)
  public:
    // Least form until its owner completes it.
    using StateChanged = CheckboxStateChanged;
    bool get_IsChecked() const { return checkedState; }
    void set_IsChecked(bool value) { SetState(value); }
    void Awake();
    void Start();
    // While enabled: flips the state.
    void OnClick();

  private:
    void SetState(bool state);
    void ShowMark();
};
#undef GAME_CHECKBOX_WIDGET_FIELDS
#undef GAME_CHECKBOX_WIDGET_STATICS
} // namespace Game
