#include "Game/UI/Widgets/CheckboxWidget.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_DELEGATE(Game::CheckboxStateChanged, "", "CheckboxStateChanged")
QV_DEFINE_TYPE(Game::CheckboxWidget, "", "CheckboxWidget")
{
    t.Method<&CheckboxWidget::get_IsChecked>("get_IsChecked");
    t.Method<&CheckboxWidget::set_IsChecked>("set_IsChecked");
    t.Method<&CheckboxWidget::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&CheckboxWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CheckboxWidget::OnClick>("OnClick");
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
}

void CheckboxWidget::Start()
{
    if (!qv::IsLive(messageTarget.get()))
        messageTarget = get_gameObject();
    checkedState = !initiallyChecked;
    started = true;
    SetState(initiallyChecked);
}

void CheckboxWidget::OnClick()
{
    if (get_enabled())
        set_IsChecked(!checkedState);
}

void CheckboxWidget::SetState(bool state)
{
    if (!started)
    {
        checkedState = initiallyChecked = state;
        ShowMark();
        return;
    }
    if (checkedState == state)
        return;
    checkedState = state;
    ShowMark();
    S().notifying = this;
    if (qv::Ref<StateChanged> handlers = stateChanged; handlers)
        handlers->Invoke(state);
    S().notifying = nullptr;
}
} // namespace Game
