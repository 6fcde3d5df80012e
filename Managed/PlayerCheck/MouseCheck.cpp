/*
 * Turns each mouse message into one console line: the handlers, registered by name, all pass their
 * own name to Report.
 */
#include "Managed/PlayerCheck/MouseCheck.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::MouseCheck, "PlayerCheck", "MouseCheck")
{
    t.Method<&MouseCheck::OnMouseEnter>("OnMouseEnter", qv::kMethodAttrPrivate);
    t.Method<&MouseCheck::OnMouseOver>("OnMouseOver", qv::kMethodAttrPrivate);
    t.Method<&MouseCheck::OnMouseExit>("OnMouseExit", qv::kMethodAttrPrivate);
    t.Method<&MouseCheck::OnMouseDown>("OnMouseDown", qv::kMethodAttrPrivate);
    t.Method<&MouseCheck::OnMouseUp>("OnMouseUp", qv::kMethodAttrPrivate);
    t.Method<&MouseCheck::OnMouseUpAsButton>("OnMouseUpAsButton", qv::kMethodAttrPrivate);
    t.Method<&MouseCheck::OnMouseDrag>("OnMouseDrag", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void MouseCheck::Report(const char* message)
{
    // The object's name is read anew for each message, and its temporary string lasts until the
    // print call returns.
    PrintToConsole("MouseCheck: %s %s\n", get_gameObject()->get_name()->ToUtf8().c_str(), message);
}
} // namespace PlayerCheck
