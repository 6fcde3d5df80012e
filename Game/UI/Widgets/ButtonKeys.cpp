/*
 * Turns arrow, Tab and click input into changes of the event camera's selection, and a bound key
 * into press and click messages on its own object. The selection lives in WidgetEventCamera; the
 * controls hold only links to each other and keep no state between calls. ButtonKeys reacts to
 * calls, while ButtonKeyBinding polls Input in Update.
 */
#include "Game/UI/Widgets/ButtonKeys.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ButtonKeys, "", "ButtonKeys")
{
    t.Method<&ButtonKeys::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ButtonKeys::OnKey>("OnKey", qv::kMethodAttrPrivate);
    t.Method<&ButtonKeys::OnClick>("OnClick", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ButtonKeyBinding, "", "ButtonKeyBinding")
{
    t.Method<&ButtonKeyBinding::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Input;
using TarvoEngine::KeyCode;

void ButtonKeys::Start()
{
    // An existing live selection is left alone, so of several controls with startsSelected the
    // later ones do not take it over.
    if (startsSelected && !qv::IsLive(WidgetEventCamera::get_Selected().get()))
        WidgetEventCamera::set_Selected(get_gameObject());
}

bool ButtonKeys::SelectNeighbour(const qv::Ref<ButtonKeys>& neighbour)
{
    if (!qv::IsLive(neighbour.get()))
        return false;
    WidgetEventCamera::set_Selected(neighbour->get_gameObject());
    return true;
}

void ButtonKeys::OnKey(int32_t key)
{
    if (!get_enabled() || !SceneUtil::GetActive(get_gameObject()))
        return;
    switch (key)
    {
    case kUp:
        SelectNeighbour(selectOnUp);
        return;
    case kDown:
        SelectNeighbour(selectOnDown);
        return;
    case kRight:
        SelectNeighbour(selectOnRight);
        return;
    case kLeft:
        SelectNeighbour(selectOnLeft);
        return;
    // An arrow follows its own link with no fallback; Tab goes on to the search below.
    case kTab:
        break;
    default:
        return;
    }
    const bool shift = Input::GetKey(KeyCode(kLeftShift)) || Input::GetKey(KeyCode(kRightShift));
    // The first live link wins. With right empty and down set, Tab goes down; a control linked
    // only to the left goes left on Tab as well as on Shift+Tab.
    const qv::Ref<ButtonKeys> backwards[] = {selectOnLeft, selectOnUp, selectOnDown, selectOnRight};
    const qv::Ref<ButtonKeys> onwards[] = {selectOnRight, selectOnDown, selectOnUp, selectOnLeft};
    for (const qv::Ref<ButtonKeys>& neighbour : shift ? backwards : onwards)
        if (SelectNeighbour(neighbour))
            return;
}

void ButtonKeys::OnClick()
{
    if (get_enabled())
        SelectNeighbour(selectOnClick);
}

void ButtonKeyBinding::Update()
{
    // A keyCode of 0, the field's default, means that no key is bound.
    if (WidgetEventCamera::S().textEntryActive || keyCode == 0)
        return;
    constexpr auto kNoReceiverNeeded = TarvoEngine::SendMessageOptions::DontRequireReceiver;
    const KeyCode key = KeyCode(keyCode);
    if (Input::GetKeyDown(key))
        get_gameObject()->SendMessage(UiMessages::Press(), qv::BoxOf(true), kNoReceiverNeeded);
    if (Input::GetKeyUp(key))
    {
        // The release precedes the click, so receivers have left their pressed state when the
        // click arrives.
        get_gameObject()->SendMessage(UiMessages::Press(), qv::BoxOf(false), kNoReceiverNeeded);
        get_gameObject()->SendMessage(UiMessages::Click(), nullptr, kNoReceiverNeeded);
    }
}
} // namespace Game
