/*
 * Sends a slowly changing state through a network view and logs what arrives.
 * OnSerializeNetworkView serves both directions, with the stream deciding whether values are
 * written or read. It also keeps the first stream it is given, which the next Update probes once
 * to see whether it is still usable outside the callback.
 */
#include "Managed/PlayerCheck/NetworkStateCheck.h"

#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>

QV_DEFINE_TYPE(PlayerCheck::NetworkStateCheck, "PlayerCheck", "NetworkStateCheck")
{
    t.Method<&NetworkStateCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&NetworkStateCheck::OnSerializeNetworkView>("OnSerializeNetworkView", qv::kMethodAttrPrivate);
    t.Method<&NetworkStateCheck::Called>("Called", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void NetworkStateCheck::Update()
{
    if (m_Kept.IsNull() || m_KeptChecked)
        return;
    // Set before the probe, so the check runs once whatever its outcome.
    m_KeptChecked = true;
    qv::Ref<System::Exception> thrown = qv::Catch([&] { m_Kept->get_isReading(); });
    PrintToConsole("NetworkStateCheck: a kept stream %s\n", qv::Is<System::NullReferenceException>(thrown)
                                                                ? "raises NullReferenceException"
                                                                : "still reaches a packer");
}

void NetworkStateCheck::OnSerializeNetworkView(qv::Ref<TarvoEngine::BitStream> stream,
                                               TarvoEngine::NetworkMessageInfo info)
{
    if (stream->get_isReading() && !m_InfoPrinted)
    {
        m_InfoPrinted = true;
        PrintToConsole("NetworkStateCheck: state of view %d from player %d%s\n", info.get_networkViewID().m_ID,
                       info.get_sender().index, info.get_timestamp() > 0.0 ? " timed" : "");
    }
    if (m_Kept.IsNull())
        m_Kept = stream;
    const bool writing = stream->get_isWriting();
    // The level rises every five writes and stops at 3: m_Writes 0 to 4 give 0, 5 to 9 give 1, 10
    // to 14 give 2, and 15 onwards give 3. A reader's 0 is only a placeholder.
    int32_t level = writing ? std::min(m_Writes++ / 5, 3) : 0;
    bool odd = level % 2 == 1;
    TarvoEngine::Vector3 at{static_cast<float>(level), 0.0f, 0.0f};
    // Both directions run these same calls, so the order and types match; when reading, they
    // overwrite the three locals.
    stream->Serialize(level);
    stream->Serialize(odd);
    stream->Serialize(at);
    // A reader logs only a changed level, so repeats of the same state stay silent.
    if (writing || level == m_Level)
        return;
    m_Level = level;
    PrintToConsole("NetworkStateCheck: received %d %s %.1f\n", level, odd ? "true" : "false", at.x);
}

void NetworkStateCheck::Called(int32_t level, qv::Ref<System::String> text, TarvoEngine::NetworkMessageInfo info)
{
    // A null text prints as "null", and the suffix appears only for a timestamp above zero.
    PrintToConsole("NetworkStateCheck: called %d %s by player %d for view %d%s\n", level,
                   text.IsNull() ? "null" : text->ToUtf8().c_str(), info.get_sender().index,
                   info.get_networkViewID().m_ID, info.get_timestamp() > 0.0 ? " timed" : "");
}
} // namespace PlayerCheck
