/*
 * Two scripts print what the managed particle API reports, one line or more per LateUpdate.
 * ParticleCheck changes its system at set values of its own call counter, then prints the
 * resulting counts. ParticleExtrasCheck has two entry points, the trigger message and LateUpdate,
 * and both go through FindSystems before they touch a system. Its three particle reads share one
 * array, so what a read leaves there holds only until the next one.
 */
#include "Managed/PlayerCheck/ParticleCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::ParticleCheck, "PlayerCheck", "ParticleCheck")
{
    t.Method<&ParticleCheck::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::ParticleExtrasCheck, "PlayerCheck", "ParticleExtrasCheck")
{
    t.Method<&ParticleExtrasCheck::OnParticleTrigger>("OnParticleTrigger", qv::kMethodAttrPrivate);
    t.Method<&ParticleExtrasCheck::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void ParticleCheck::LateUpdate()
{
    // Counts calls from 1, including those that return early below, so the thresholds 6, 12 and 24
    // don't wait for the systems to be found.
    ++m_Frame;
    // The child is looked up only together with the parent: once m_System is set this block is
    // skipped, and a child missing at that moment stays null.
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
    // Each null test becomes 0 or 1, so the sum runs from 0 to 2.
    if (m_Frame == 1)
        PrintToConsole("ParticleCheck: renderers %d\n",
                       static_cast<int>(m_System->GetComponent<TarvoEngine::Renderer>().IsNull() ? 0 : 1) +
                           static_cast<int>(m_Child->GetComponent<TarvoEngine::Renderer>().IsNull() ? 0 : 1));
    if (m_Frame == 6)
    {
        m_System->set_emissionRate(200.0f);
        PrintToConsole("ParticleCheck: rate %.1f\n", static_cast<double>(m_System->get_emissionRate()));
    }
    // Stop and Clear are called on the parent alone; the child's count and playing flag in the
    // line below show whether they reached it.
    if (m_Frame == 12)
        m_System->Stop();
    if (m_Frame == 24)
        m_System->Clear();
    // Printed after this frame's changes, so the line for frame 24 already shows the counts after
    // Clear.
    PrintToConsole("ParticleCheck: frame %d count %d child %d playing %d\n", static_cast<int>(m_Frame),
                   static_cast<int>(m_System->get_particleCount()), static_cast<int>(m_Child->get_particleCount()),
                   m_Child->get_isPlaying() ? 1 : 0);
}

// Looks the systems up on first use, because either callback may come first. The array is created
// in the same step as the lookup, so when this returns true m_Particles exists too. False means
// the caller must not use either system.
bool ParticleExtrasCheck::FindSystems()
{
    if (m_System.IsNull())
    {
        m_System = get_gameObject()->GetComponent<TarvoEngine::ParticleSystem>();
        if (get_transform()->get_childCount() > 0)
            m_Rate = get_transform()->GetChild(0)->GetComponent<TarvoEngine::ParticleSystem>();
        m_Particles = qv::Array<TarvoEngine::ParticleSystemParticle>::New(256);
    }
    if (!m_System || !m_Rate)
    {
        PrintToConsole("ParticleExtras: frame %d without its systems\n", TarvoEngine::Time::get_frameCount());
        return false;
    }
    return true;
}

void ParticleExtrasCheck::OnParticleTrigger()
{
    if (!FindSystems())
        return;
    const int32_t entered =
        m_System->GetTriggerParticles(TarvoEngine::ParticleSystemTriggerEventType::Enter, m_Particles);
    // Leaving here on zero also guards the print below, which reads entry 0 of the array.
    if (entered == 0)
        return;
    // Sums over all messages: 3 entered and then 2 gives a total of 5.
    m_Entered += entered;
    PrintToConsole("ParticleExtras: frame %d entered %d total %d first z %.3f\n", TarvoEngine::Time::get_frameCount(),
                   static_cast<int>(entered), static_cast<int>(m_Entered),
                   static_cast<double>((*m_Particles)[0].get_position().z));
}

void ParticleExtrasCheck::ReportLitParticles()
{
    qv::Ref<TarvoEngine::GameObject> go =
        TarvoEngine::GameObject::Find(System::String::FromUtf8("ParticleLights.System"));
    // A missing object, a missing component and a system with no particles all end as count 0. The
    // flag then stays false and LateUpdate asks again next frame.
    qv::Ref<TarvoEngine::ParticleSystem> lights = go ? go->GetComponent<TarvoEngine::ParticleSystem>() : nullptr;
    const int32_t count = lights ? lights->GetParticles(m_Particles) : 0;
    if (count == 0)
        return;
    m_LightsReported = true;
    for (int32_t i = 0; i < count; ++i)
    {
        const TarvoEngine::Vector3 p = (*m_Particles)[i].get_position();
        PrintToConsole("ParticleExtras: lit particle %d at %.5f %.5f %.5f\n", static_cast<int>(i),
                       static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
    }
}

void ParticleExtrasCheck::LateUpdate()
{
    if (!FindSystems())
        return;
    // Must come before the read of m_System below: both fill m_Particles, and in the other order
    // the loop would test the positions of the lit particles.
    if (!m_LightsReported)
        ReportLitParticles();
    const int32_t count = m_System->GetParticles(m_Particles);
    int past = 0;
    // A particle exactly at boxNear counts: with boxNear 2.0, depths 1.9, 2.0 and 2.5 give 2.
    for (int32_t i = 0; i < count; ++i)
        past += (*m_Particles)[i].get_position().z >= boxNear ? 1 : 0;
    PrintToConsole("ParticleExtras: frame %d time %.5f past %d total %d rate %.4f count %d\n",
                   TarvoEngine::Time::get_frameCount(), static_cast<double>(TarvoEngine::Time::get_time()), past,
                   static_cast<int>(m_Entered),
                   static_cast<double>(m_Rate->get_emission().get_rateOverTimeMultiplier()),
                   static_cast<int>(m_Rate->get_particleCount()));
}
} // namespace PlayerCheck
