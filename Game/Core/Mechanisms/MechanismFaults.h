#pragma once
// The one report of bad scene or save data in the mechanisms: an assertion with the object as
// context (silent on the player's platform) and a warning naming it, "<text> on <object name>".
#include "Game/Objects/GameDebug.h"

namespace Game
{
inline void ReportMechanismFault(const qv::Ref<TarvoEngine::Component>& component, const char16_t* text)
{
    qv::Ref<TarvoEngine::GameObject> go = component->get_gameObject();
    qv::Ref<System::String> message =
        System::String::Concat(System::String::FromUtf16(std::u16string_view(text)), go->get_name());
    GameDebug::AssertWithContext(false, message, go);
    GameDebug::Warn(message, go);
}
} // namespace Game
