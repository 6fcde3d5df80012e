#include "Game/Scripts/ScreenTextDisplay.h"

#include "Game/Objects/HUD.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ScreenTextDisplay, "", "ScreenTextDisplay")
{
    t.Method<&ScreenTextDisplay::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&ScreenTextDisplay::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&ScreenTextDisplay::Show>("Show");
}

namespace Game
{
void ScreenTextDisplay::Awake()
{
    S().s_Instance = this;
}

void ScreenTextDisplay::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void ScreenTextDisplay::Show(qv::Ref<System::String> text, qv::Ref<System::String> subtitle, float)
{
    if (text.IsNull())
        return;
    current = text;
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        hud->ShowTextBox(text, subtitle);
}
} // namespace Game
