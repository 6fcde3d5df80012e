/*
 * Ties an options control to one PlayerPrefs entry, in a mode chosen by the widgets Awake finds on
 * the object: a popup list first, then a checkbox, otherwise the child checkboxes as a group.
 * Awake must run before OnEnable, which restores through the references cached there. The single
 * controls save through the delegates subscribed in Awake, while a group saves only in OnDisable.
 */
#include "Game/UI/Widgets/SavedOption.h"

#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SavedOption, "", "SavedOption")
{
    t.Method<&SavedOption::get_Key>("get_Key");
    t.Method<&SavedOption::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&SavedOption::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&SavedOption::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&SavedOption::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&SavedOption::SaveSelection>("SaveSelection");
    t.Method<&SavedOption::SaveState>("SaveState");
}

namespace Game
{
using TarvoEngine::PlayerPrefs;

qv::Ref<System::String> SavedOption::get_Key()
{
    // Worked out on each call, so without a keyName, renaming the object moves it to another
    // entry.
    if (!System::String::IsNullOrEmpty(keyName))
        return keyName;
    return System::String::Concat(GraphRuntimeLiterals::SavedOptionKeyPrefix(), get_gameObject()->get_name());
}

void SavedOption::Awake()
{
    popupList = get_gameObject()->GetComponent<PopupListWidget>();
    checkbox = get_gameObject()->GetComponent<CheckboxWidget>();
    // Combined with the handlers already present, so other listeners of the widget are kept.
    if (qv::IsLive(popupList.get()))
        popupList->onSelectionChange = qv::Combine<PopupListWidget::SelectionHandler>(
            popupList->onSelectionChange,
            qv::MakeDelegate<PopupListWidget::SelectionHandler, &SavedOption::SaveSelection>(this));
    if (qv::IsLive(checkbox.get()))
        checkbox->stateChanged = qv::Combine<CheckboxWidget::StateChanged>(
            checkbox->stateChanged, qv::MakeDelegate<CheckboxWidget::StateChanged, &SavedOption::SaveState>(this));
}

void SavedOption::OnDestroy()
{
    // Takes back Awake's subscriptions; a widget may already be gone by now, hence the checks.
    if (qv::IsLive(checkbox.get()))
        checkbox->stateChanged = qv::Remove<CheckboxWidget::StateChanged>(
            checkbox->stateChanged, qv::MakeDelegate<CheckboxWidget::StateChanged, &SavedOption::SaveState>(this));
    if (qv::IsLive(popupList.get()))
        popupList->onSelectionChange = qv::Remove<PopupListWidget::SelectionHandler>(
            popupList->onSelectionChange,
            qv::MakeDelegate<PopupListWidget::SelectionHandler, &SavedOption::SaveSelection>(this));
}

qv::Ref<qv::Array<qv::Ref<CheckboxWidget>>> SavedOption::ChildCheckboxes()
{
    // Passing true includes inactive children, so a hidden box is restored and saved like the
    // others.
    return get_gameObject()->GetComponentsInChildren<CheckboxWidget>(true);
}

void SavedOption::OnEnable()
{
    if (qv::IsLive(popupList.get()))
    {
        qv::Ref<System::String> s = PlayerPrefs::GetString(get_Key());
        // With nothing stored, the popup keeps the selection it already has.
        if (!System::String::IsNullOrEmpty(s))
            popupList->SetSelection(s);
        return;
    }
    if (qv::IsLive(checkbox.get()))
    {
        // The default of 1 makes a checkbox with no stored state come up ticked.
        checkbox->set_IsChecked(PlayerPrefs::GetInt(get_Key(), 1) != 0);
        return;
    }
    qv::Ref<System::String> s = PlayerPrefs::GetString(get_Key());
    qv::Ref<qv::Array<qv::Ref<CheckboxWidget>>> boxes = ChildCheckboxes();
    for (int32_t i = 0; boxes && i < int32_t(boxes->Length()); ++i)
    {
        qv::Ref<CheckboxWidget> box = boxes->Data()[i];
        // The group stores the name of the ticked box's object, so those names must differ within
        // a group. The comparison is case-sensitive: a stored "Low" ticks "Low" but not "low".
        box->set_IsChecked(System::String::CompareOrdinal(box->get_gameObject()->get_name(), s) == 0);
    }
}

void SavedOption::OnDisable()
{
    // Single controls have saved on each change, so nothing is left to do for them.
    if (qv::IsLive(popupList.get()) || qv::IsLive(checkbox.get()))
        return;
    qv::Ref<qv::Array<qv::Ref<CheckboxWidget>>> boxes = ChildCheckboxes();
    for (int32_t i = 0; boxes && i < int32_t(boxes->Length()); ++i)
    {
        qv::Ref<CheckboxWidget> box = boxes->Data()[i];
        // The first ticked box in array order is saved and ends the search; with none ticked the
        // stored entry stays as it was.
        if (box->get_IsChecked())
        {
            SaveSelection(box->get_gameObject()->get_name());
            return;
        }
    }
}

void SavedOption::SaveSelection(qv::Ref<System::String> selection)
{
    PlayerPrefs::SetString(get_Key(), selection);
}

void SavedOption::SaveState(bool state)
{
    // Stored as an integer, matching the test against 0 in OnEnable.
    PlayerPrefs::SetInt(get_Key(), state ? 1 : 0);
}
} // namespace Game
