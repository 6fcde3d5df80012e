/*
 * Sends the mask on once at the start, then prints a line for each OnTouchAdded message without
 * looking at the touch.
 */
#include "Managed/PlayerCheck/TouchPickCheck.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::TouchPickCheck, "PlayerCheck", "TouchPickCheck")
{
    t.Method<&TouchPickCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TouchPickCheck::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void TouchPickCheck::Start()
{
    // Sent by method name, so this script needs no type from the receiver; the integer is boxed to
    // travel as an object.
    if (raycastMask != 0)
        SendMessage(QV_STR(u"set_RaycastMask"), qv::BoxOf(raycastMask),
                    TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

void TouchPickCheck::OnTouchAdded(qv::Ref<System::Object>)
{
    PrintToConsole("TouchPickCheck: %s OnTouchAdded\n", get_gameObject()->get_name()->ToUtf8().c_str());
}
} // namespace PlayerCheck
