/*
 * Funnels clicks and code calls into SetState, which clears the rest of the radio group, stores
 * the state, updates the mark and then reports. Start makes the first report; until then a change
 * only rewrites the initial state. The two followers at the end turn the report into an enabled
 * component or an active object and share the rule state != invert.
 */
#include "Game/UI/Widgets/CheckboxWidget.h"

#include "Game/Objects/AnimationPlayer.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/Tweens.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_DELEGATE(Game::CheckboxStateChanged, "", "CheckboxStateChanged")
QV_DEFINE_TYPE(Game::CheckboxWidget, "", "CheckboxWidget")
{
    t.Method<&CheckboxWidget::get_IsChecked>("get_IsChecked");
    t.Method<&CheckboxWidget::set_IsChecked>("set_IsChecked");
    t.Method<&CheckboxWidget::SetState>("SetState");
    t.Method<&CheckboxWidget::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&CheckboxWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CheckboxWidget::OnClick>("OnClick");
}
QV_DEFINE_TYPE(Game::CheckboxControlledComponent, "", "CheckboxControlledComponent")
{
    t.Method<&CheckboxControlledComponent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CheckboxControlledComponent::OnStateChanged>("OnStateChanged");
    t.Method<&CheckboxControlledComponent::OnActivate>("OnActivate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::CheckboxControlledObject, "", "CheckboxControlledObject")
{
    t.Method<&CheckboxControlledObject::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&CheckboxControlledObject::OnActivate>("OnActivate", qv::kMethodAttrPrivate);
}

namespace Game
{
void CheckboxWidget::ShowMark()
{
    if (qv::IsLive(checkMark.get()))
        checkMark->set_Alpha(checkedState ? 1.0f : 0.0f);
}

void CheckboxWidget::Awake()
{
    ownTransform = get_transform();
    checkedState = initiallyChecked;
    ShowMark();
    // The flag is converted once into a group under the parent; a live groupRoot that was set
    // explicitly wins over it.
    if (legacyGroupFlag)
    {
        legacyGroupFlag = false;
        if (!qv::IsLive(groupRoot.get()))
            groupRoot = ownTransform->get_parent();
    }
}

void CheckboxWidget::Start()
{
    if (!qv::IsLive(messageTarget.get()))
        messageTarget = get_gameObject();
    // SetState ignores an unchanged state, so the field first takes the opposite: with
    // initiallyChecked true it becomes false, and SetState(true) then goes through. started must
    // be set before the call, or SetState would take its silent branch.
    checkedState = !initiallyChecked;
    started = true;
    SetState(initiallyChecked); // the start always reports the initial state
}

void CheckboxWidget::OnClick()
{
    if (!get_enabled())
        return;
    ReentryGuard guard(clicking, qv::Ref<TarvoEngine::Component>(this));
    if (guard.Entered())
        set_IsChecked(!checkedState);
}

void CheckboxWidget::set_IsChecked(bool value)
{
    if (!qv::IsLive(groupRoot.get()) || value || groupAllowsNone || !started)
        SetState(value);
}

void CheckboxWidget::SetState(bool state)
{
    if (!started)
    {
        // Both fields are written, since Awake and Start take the state from initiallyChecked and
        // would undo a change to checkedState alone.
        checkedState = initiallyChecked = state;
        ShowMark();
        return;
    }
    if (checkedState == state)
        return;
    if (state && qv::IsLive(groupRoot.get()))
    {
        // Inactive members count too. They are cleared through SetState, as set_IsChecked would
        // refuse, and the recursion ends there because a false state skips this block. If two
        // members begin checked, the first to start sets the other's initiallyChecked to false, so
        // the other starts unchecked.
        qv::Ref<qv::Array<qv::Ref<CheckboxWidget>>> members =
            groupRoot->get_gameObject()->GetComponentsInChildren<CheckboxWidget>(true);
        for (int32_t i = 0; i < members->Length(); ++i)
        {
            qv::Ref<CheckboxWidget> other = members->Data()[i];
            if (qv::IsLive(other.get()) && other.get() != this &&
                qv::CompareRefs(other->groupRoot.get(), groupRoot.get()))
                other->SetState(false);
        }
    }
    checkedState = state;
    if (qv::IsLive(checkMark.get()))
    {
        if (switchInstantly)
            ShowMark();
        else
            TweenAlpha::Begin(checkMark->get_gameObject(), kMarkFadeTime, state ? 1.0f : 0.0f);
    }
    // Set after the loop, because a member's own report ends by clearing it.
    S().notifying = this;
    if (qv::Ref<StateChanged> handlers = stateChanged; handlers)
        handlers->Invoke(state);
    if (qv::IsLive(messageTarget.get()) && !System::String::IsNullOrEmpty(messageName))
        messageTarget->SendMessage(messageName, qv::BoxOf(state), TarvoEngine::SendMessageOptions::DontRequireReceiver);
    S().notifying = nullptr;
    if (qv::IsLive(checkAnimation.get()))
        AnimationPlayer::Play(checkAnimation, state ? PlayDirection::Forward : PlayDirection::Backward);
}

// ---- the followers ----

void CheckboxControlledComponent::Start()
{
    qv::Ref<CheckboxWidget> box = get_gameObject()->GetComponent<CheckboxWidget>();
    if (!qv::IsLive(box.get()))
        return;
    subscribed = true;
    box->stateChanged = qv::Combine<CheckboxWidget::StateChanged>(
        box->stateChanged,
        qv::MakeDelegate<CheckboxWidget::StateChanged, &CheckboxControlledComponent::OnStateChanged>(this));
}

void CheckboxControlledComponent::OnStateChanged(bool state)
{
    if (get_enabled() && qv::IsLive(target.get()))
        target->set_enabled(state != invert);
}

void CheckboxControlledComponent::OnActivate(bool state)
{
    // A checkbox that starts before this component reports its initial state by message while
    // subscribed is still false; once subscribed, the message is ignored so the target is not set
    // twice.
    if (!subscribed)
        OnStateChanged(state);
}

void CheckboxControlledObject::OnEnable()
{
    // Takes over the current state at once, without waiting for the next report.
    if (qv::Ref<CheckboxWidget> box = get_gameObject()->GetComponent<CheckboxWidget>(); qv::IsLive(box.get()))
        OnActivate(box->get_IsChecked());
}

void CheckboxControlledObject::OnActivate(bool state)
{
    if (!qv::IsLive(target.get()))
        return;
    SceneUtil::SetActiveRecursively(target, state != invert);
    if (qv::Ref<WidgetPanel> panel = SceneUtil::FindInParents<WidgetPanel>(target); qv::IsLive(panel.get()))
        panel->ForceRebuild();
}
} // namespace Game
