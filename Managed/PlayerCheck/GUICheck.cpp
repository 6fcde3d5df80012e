#include "Managed/PlayerCheck/GUICheck.h"

#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::GUICheck, "PlayerCheck", "GUICheck")
{
    t.Method<&GUICheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void GUICheck::OnGUI()
{
    using namespace TarvoEngine;
    const Rect area{16, 16, 96, 32};
    qv::Ref<Event> current = Event::get_current();
    const int32_t id = GUIUtility::GetControlID(FocusType::Passive);
    switch (current->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        if (area.Contains(current->get_mousePosition()))
        {
            GUIUtility::set_hotControl(id);
            current->Use();
            PrintToConsole("GUICheck: down\n");
        }
        break;
    case EventType::MouseUp:
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            current->Use();
            PrintToConsole("GUICheck: up\n");
        }
        break;
    case EventType::Repaint:
        GUI::get_skin()->get_button()->Draw(area, GUIContent::S().none, id);
        break;
    default:
        break;
    }
}
} // namespace PlayerCheck
