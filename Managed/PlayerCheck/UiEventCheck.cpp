/*
 * Registers the event scripts and holds the two pieces of shared work: the rectangle test that
 * adds hits to a raycast's result list, and the one function through which both logs print.
 */
#include "Managed/PlayerCheck/UiEventCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::RectRaycaster, "PlayerCheck", "RectRaycaster") {}
// Expanded once for each entry of TARVO_UI_EVENT_KINDS; only the interface name is used.
#define TARVO_EVENT_LOG_INTERFACE_(Kind, Iface, Operation, Record, Checked) t.Interface<TarvoEngine::UI::Iface>();
QV_DEFINE_TYPE(PlayerCheck::EventLog, "PlayerCheck", "EventLog"){TARVO_UI_EVENT_KINDS(TARVO_EVENT_LOG_INTERFACE_)}
#undef TARVO_EVENT_LOG_INTERFACE_
QV_DEFINE_TYPE(PlayerCheck::TapEventLog, "PlayerCheck", "TapEventLog")
{
    using namespace TarvoEngine::UI;
    t.Interface<IPointerEnterReceiver>().Interface<IPointerExitReceiver>().Interface<IPointerDownReceiver>();
    t.Interface<IPointerUpReceiver>().Interface<IPointerClickReceiver>().Interface<IDropReceiver>();
}

namespace PlayerCheck
{
void RectRaycaster::Raycast(qv::Ref<TarvoEngine::UI::PointerEvent> pointer,
                            qv::Ref<TarvoEngine::UI::RaycastResultList> results)
{
    if (targets.IsNull() || rects.IsNull())
        return;
    // The shorter array decides: 3 targets with 10 numbers give 10 / 4 = 2, so the third target is
    // not tested.
    const int32_t n = targets->Length() < rects->Length() / 4 ? targets->Length() : rects->Length() / 4;
    const TarvoEngine::Vector2 p = pointer->m_Position;
    for (int32_t i = 0; i < n; ++i)
    {
        const float* r = rects->Data() + 4 * i;
        qv::Ref<TarvoEngine::GameObject> target = targets->Data()[i];
        // Points on an edge count as inside, so targets that share an edge are both hit there.
        if (target == nullptr || p.x < r[0] || p.y < r[1] || p.x > r[2] || p.y > r[3])
            continue;
        TarvoEngine::UI::RaycastResult hit{};
        hit.m_GameObject = target;
        hit.m_Raycaster = this;
        // The list may already hold hits: with 2 in it, the next gets index 2.
        hit.m_Index = static_cast<float>(results->Count());
        hit.m_ScreenPosition = p;
        results->Add(hit);
    }
}

void PrintUiEvent(TarvoEngine::Component& log, const std::string& event)
{
    PrintToConsole("EventLog: %d %s %s\n", TarvoEngine::Time::get_frameCount(),
                   log.get_gameObject()->get_name()->ToUtf8().c_str(), event.c_str());
}
} // namespace PlayerCheck
