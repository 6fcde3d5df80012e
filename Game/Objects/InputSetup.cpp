/*
 * Adds one of two control components to its own object in Awake, chosen by platform, and keeps it
 * for get_Input.
 */
#include "Game/Objects/InputSetup.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::InputSetup, "", "InputSetup")
{
    t.Method<&InputSetup::Awake>("Awake", qv::kMethodAttrPrivate);
}

namespace Game
{
void InputSetup::Awake()
{
    const int32_t platform = TarvoEngine::Application::get_platform();
    qv::Ref<TarvoEngine::Component> added;
    if (platform == kPhonePlatform || platform == kTabletPlatform)
        added = get_gameObject()->AddComponent<ControlManagerIOS>();
    else
        added = get_gameObject()->AddComponent<ControlManagerPC>();
    // The cast gives null for a component of another type; the assert reports that, and the throw
    // keeps the code below from using a null reference.
    Input = qv::As<TouchInterface>(added);
    GameDebug::Assert(qv::IsLive(Input.get()), QV_STR(u"InputSetup: the added input component is no touch interface"));
    if (Input.IsNull())
        qv::ThrowNullReference();
    // The touch interface's input switch is its component's enabled flag.
    Input->set_enabled(true);
}
} // namespace Game
