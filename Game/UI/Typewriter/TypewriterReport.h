#pragma once
// The typewriter parts' one report on bad scene or save data: the context assertion when the part
// asserts the rule (silent on the player's platform), then always a warning with the object as
// context. The subject (the object's name, or a save key) follows the fixed text.
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
inline void ReportTypewriterFault(const qv::Ref<TarvoEngine::Component>& part, const char* text, bool asserted,
                                  qv::Ref<System::String> subject = nullptr)
{
    qv::Ref<TarvoEngine::GameObject> go = part->get_gameObject();
    qv::Ref<System::String> message =
        System::String::Concat(System::String::FromUtf8(text), subject.IsNull() ? go->get_name() : subject);
    if (asserted)
        GameDebug::AssertAndWarnWithContext(message, go);
    else
        GameDebug::Warn(message, go);
}
} // namespace Game
