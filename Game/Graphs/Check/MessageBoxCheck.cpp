/*
 * Follows a message box through its life by polling it in LateUpdate, while the dismissal arrives
 * through the callback handed over in Start. A flag for each stage makes its line appear once, on
 * the first frame where the stage is seen.
 */
#include "Game/Graphs/Check/MessageBoxCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::MessageBoxCheck, "", "MessageBoxCheck")
{
    t.Method<&MessageBoxCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MessageBoxCheck::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&MessageBoxCheck::OnDismissed>("OnDismissed", qv::kMethodAttrPrivate);
}

namespace Game
{
void MessageBoxCheck::Log(const char* what)
{
    GraphRuntime::LogInfo(System::String::Concat(QV_STR(u"message box "), System::String::FromUtf8(what),
                                                 QV_STR(u" at frame "),
                                                 System::Convert::ToString(TarvoEngine::Time::get_frameCount())));
}

void MessageBoxCheck::Start()
{
    // Needs messageBox to be assigned, since it is used here and in LateUpdate without a test.
    messageBox->Show(message, qv::MakeDelegate<MessageBox::DismissedCallback, &MessageBoxCheck::OnDismissed>(this), 0,
                     0.0f);
}

void MessageBoxCheck::LateUpdate()
{
    // The clip is looked at only on the frame where the box is first seen shown, so a clip that
    // starts later isn't logged.
    if (!m_Shown && messageBox->get_IsShown())
    {
        m_Shown = true;
        Log("shown");
        if (messageBox->box->IsPlaying(GraphRuntimeLiterals::MessageBoxShowClip0()))
            Log("show clip playing");
    }
    if (!m_Closable && messageBox->get_IsClosable())
    {
        m_Closable = true;
        Log("closable");
    }
    // Waits for the callback first, so a box that is inactive before its dismissal doesn't count
    // as hidden.
    if (m_Dismissed && !m_Hidden && !messageBox->box->get_gameObject()->get_activeSelf())
    {
        m_Hidden = true;
        Log("hidden");
    }
}

void MessageBoxCheck::OnDismissed()
{
    m_Dismissed = true;
    Log("dismissed");
}
} // namespace Game
