/*
 * Polls the HUD's message text after each frame's updates and logs it when the string object has
 * changed.
 */
#include "Game/Graphs/Check/HudMessageCheck.h"

#include "Game/Objects/HUD.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::HudMessageCheck, "", "HudMessageCheck")
{
    t.Method<&HudMessageCheck::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
void HudMessageCheck::LateUpdate()
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        return;
    qv::Ref<System::String> text = hud->get_MessageText();
    // Compares string objects, not characters. A null text leaves m_Seen as it was, so the same
    // object coming back is not logged again.
    if (text.IsNull() || text.get() == m_Seen.get())
        return;
    m_Seen = text;
    GraphRuntime::LogInfo(System::String::Concat(QV_STR(u"hud message: "), text));
}
} // namespace Game
