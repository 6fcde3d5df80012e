/*
 * Draws an editable field and a plain label in one shared rectangle, from two separate scripts.
 * The field's text lives in m_Text, which goes into each OnGUI call and is replaced by what the
 * field returns.
 */
#include "Managed/PlayerCheck/TextFieldCheck.h"

#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::TextFieldCheck, "PlayerCheck", "TextFieldCheck")
{
    t.Method<&TextFieldCheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::TextFieldLabelCheck, "PlayerCheck", "TextFieldLabelCheck")
{
    t.Method<&TextFieldLabelCheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
namespace
{
constexpr TarvoEngine::Rect kTextFieldCheckRect{16, 16, 160, 28};
} // namespace

void TextFieldCheck::OnGUI()
{
    using namespace TarvoEngine;
    // Cleared first, so that a control drawn earlier in the pass cannot raise the flag read below.
    GUI::set_changed(false);
    qv::Ref<System::String> text = GUI::TextField(kTextFieldCheckRect, m_Text);
    // Compares contents, and has to run before m_Text is overwritten.
    if (!System::String::Equals(text, m_Text))
        PrintToConsole("TextFieldCheck: text \"%s\"\n", text->ToUtf8().c_str());
    if (GUI::get_changed())
        PrintToConsole("TextFieldCheck: changed\n");
    m_Text = text;
}

void TextFieldLabelCheck::OnGUI()
{
    using namespace TarvoEngine;
    GUI::Label(kTextFieldCheckRect, System::String::FromUtf8("Tarvo"), GUI::get_skin()->get_textField());
}
} // namespace PlayerCheck
