#include "Managed/PlayerCheck/ParticleCheck.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::ParticleCheck, "PlayerCheck", "ParticleCheck")
{
    t.Method<&ParticleCheck::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void ParticleCheck::LateUpdate()
{
    ++m_Frame;
    if (m_System.IsNull())
    {
        m_System = get_gameObject()->GetComponent<TarvoEngine::ParticleSystem>();
        if (get_transform()->get_childCount() > 0)
            m_Child = get_transform()->GetChild(0)->GetComponent<TarvoEngine::ParticleSystem>();
    }
    if (!m_System || !m_Child)
    {
        PrintToConsole("ParticleCheck: frame %d without its systems\n", static_cast<int>(m_Frame));
        return;
    }
    if (m_Frame == 1)
        PrintToConsole("ParticleCheck: renderers %d\n",
                       static_cast<int>(m_System->GetComponent<TarvoEngine::Renderer>().IsNull() ? 0 : 1) +
                           static_cast<int>(m_Child->GetComponent<TarvoEngine::Renderer>().IsNull() ? 0 : 1));
    if (m_Frame == 6)
    {
        m_System->set_emissionRate(200.0f);
        PrintToConsole("ParticleCheck: rate %.1f\n", static_cast<double>(m_System->get_emissionRate()));
    }
    if (m_Frame == 12)
        m_System->Stop();
    if (m_Frame == 24)
        m_System->Clear();
    PrintToConsole("ParticleCheck: frame %d count %d child %d playing %d\n", static_cast<int>(m_Frame),
                   static_cast<int>(m_System->get_particleCount()), static_cast<int>(m_Child->get_particleCount()),
                   m_Child->get_isPlaying() ? 1 : 0);
}
} // namespace PlayerCheck
