/*
 * Turns each UI message into one console line: a handler makes text of its argument, and Report
 * puts the object's and the message's names before it. Messages find their handlers by the names
 * registered below, so a new handler needs an entry there as well as a method.
 */
#include "Managed/PlayerCheck/UiMessageCheck.h"

#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstdio>

QV_DEFINE_TYPE(PlayerCheck::UiMessageCheck, "PlayerCheck", "UiMessageCheck")
{
    t.Method<&UiMessageCheck::OnHover>("OnHover", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnSelect>("OnSelect", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnDoubleClick>("OnDoubleClick", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnDrop>("OnDrop", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnInput>("OnInput", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnKey>("OnKey", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnTooltip>("OnTooltip", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnActivate>("OnActivate", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnSubmit>("OnSubmit", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnInputChanged>("OnInputChanged", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnLocalize>("OnLocalize", qv::kMethodAttrPrivate);
    t.Method<&UiMessageCheck::OnSelectionChange>("OnSelectionChange", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void UiMessageCheck::OnDrag(TarvoEngine::Vector2 delta)
{
    char text[64];
    // %g drops trailing zeros, so a delta of 3 and -1.5 gives "(3, -1.5)". A float takes at most
    // 12 characters this way, so the longest text is 28 and fits.
    std::snprintf(text, sizeof text, "(%g, %g)", delta.x, delta.y);
    Report("OnDrag", text);
}

void UiMessageCheck::OnDrop(qv::Ref<TarvoEngine::GameObject> dragged)
{
    // A null object and a destroyed one both print as "null"; the name is read from a live one
    // only.
    Report("OnDrop", qv::IsLive(dragged.get()) ? dragged->get_name()->ToUtf8() : std::string("null"));
}

void UiMessageCheck::OnInput(qv::Ref<System::String> text)
{
    // Null prints the same as empty text: no argument at all. OnSubmit and OnSelectionChange do
    // likewise.
    Report("OnInput", text.IsNull() ? std::string() : text->ToUtf8());
}

void UiMessageCheck::OnSubmit(qv::Ref<System::String> text)
{
    Report("OnSubmit", text.IsNull() ? std::string() : text->ToUtf8());
}

void UiMessageCheck::OnSelectionChange(qv::Ref<System::String> item)
{
    Report("OnSelectionChange", item.IsNull() ? std::string() : item->ToUtf8());
}

void UiMessageCheck::OnScroll(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    Report("OnScroll", text);
}

void UiMessageCheck::Report(const char* message, const std::string& argument)
{
    // The space depends on the argument, so that none trails: for an object "A", OnClick prints
    // "UiMessageCheck: A OnClick" and OnKey(5) "UiMessageCheck: A OnKey 5".
    PrintToConsole("UiMessageCheck: %s %s%s%s\n", get_gameObject()->get_name()->ToUtf8().c_str(), message,
                   argument.empty() ? "" : " ", argument.c_str());
}
} // namespace PlayerCheck
