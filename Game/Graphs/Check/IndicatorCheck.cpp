/*
 * Switches the indicator on at one engine frame and off at another, logging each switch; all other
 * frames return at once.
 */
#include "Game/Graphs/Check/IndicatorCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::IndicatorCheck, "", "IndicatorCheck")
{
    t.Method<&IndicatorCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void IndicatorCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (frame != onFrame && frame != offFrame)
        return;
    // If both fields hold the same frame, this is true and the indicator is only switched on.
    const bool on = frame == onFrame;
    indicator->SetIndicatorActive(on);
    GraphRuntime::LogInfo(System::String::Concat(on ? QV_STR(u"indicator on") : QV_STR(u"indicator off"),
                                                 QV_STR(u" at frame "), System::Convert::ToString(frame)));
}
} // namespace Game
