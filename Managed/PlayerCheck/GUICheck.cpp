#include "Managed/PlayerCheck/GUICheck.h"

#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <string>

QV_DEFINE_TYPE(PlayerCheck::GUICheck, "PlayerCheck", "GUICheck")
{
    t.Method<&GUICheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::GUIControlsCheck, "PlayerCheck", "GUIControlsCheck")
{
    t.Method<&GUIControlsCheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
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
    {
        qv::Ref<GUISkin> skin = GUI::get_skin();
        if (!m_Reported)
        {
            // What the built-in skin brought from its data: its custom styles (found ignoring case)
            // and its font.
            m_Reported = true;
            qv::Ref<qv::Array<qv::Ref<GUIStyle>>> custom = skin->get_customStyles();
            qv::Ref<Font> font = skin->get_font();
            PrintToConsole("GUICheck: skin %s, %d custom styles, HEADER %s, font %s\n",
                           skin->get_name()->ToUtf8().c_str(), custom.IsNull() ? 0 : custom->Length(),
                           skin->FindStyle(System::String::FromUtf8("HEADER")).IsNull() ? "missing" : "found",
                           font.IsNull() ? "none" : font->get_name()->ToUtf8().c_str());
        }
        skin->get_button()->Draw(area, GUIContent::S().none, id);
        break;
    }
    default:
        break;
    }
}

void GUIControlsCheck::OnGUI()
{
    using namespace TarvoEngine;
    qv::Ref<GUISkin> skin = GUI::get_skin();
    const float value = GUI::HorizontalSlider(Rect{16, 16, 200, 20}, m_Value, 0, 100, skin->get_horizontalSlider(),
                                              skin->get_horizontalSliderThumb());
    if (value != m_Value)
    {
        m_Value = value;
        PrintToConsole("GUIControlsCheck: value %.3f\n", static_cast<double>(value));
    }
    m_Scroll = GUI::BeginScrollView(Rect{16, 60, 150, 90}, m_Scroll, Rect{0, 0, 130, 400}, false, false);
    for (int i = 0; i < 20; ++i)
        GUI::Label(Rect{0, static_cast<float>(i * 20), 130, 20},
                   System::String::FromUtf8(("Row " + std::to_string(i)).c_str()));
    GUI::EndScrollView();
}
} // namespace PlayerCheck
