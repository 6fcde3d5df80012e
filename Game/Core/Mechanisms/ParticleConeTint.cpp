/*
 * Recolours a limited number of live particles a frame by testing whether they lie inside a cone.
 * Start finds the system and prepares the cone's cosine; Update copies the particles out, colours
 * the next few and writes them back. The index field carries the place in the cycle from one frame
 * to the next.
 */
#include "Game/Core/Mechanisms/ParticleConeTint.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::ParticleConeTint, "", Game::Names::kParticleConeTintClass)
{
    t.Method<&ParticleConeTint::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ParticleConeTint::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Color32;
using TarvoEngine::Vector3;

void ParticleConeTint::Start()
{
    system = get_gameObject()->GetComponent<TarvoEngine::ParticleSystem>();
    if (qv::IsLive(system.get()))
        system->set_startColor(outsideColour);
    // coneAngle is the full opening in degrees, so 20 gives the cosine of 10 degrees, about 0.985.
    // It is computed once; a later change of coneAngle has no effect.
    cosHalfAngle = std::cos(coneAngle * 0.017453292f * 0.5f);
}

bool ParticleConeTint::Ready()
{
    // Tested every frame, so colouring begins once a reference is assigned later, even after the
    // warning.
    if (qv::IsLive(system.get()) && qv::IsLive(reference.get()))
        return true;
    if (!reportedMissing)
    {
        reportedMissing = true;
        GameDebug::Warn(System::String::Concat(QV_STR(u"ParticleConeTint: no particle system or no reference, "
                                                      u"nothing is coloured, on "),
                                               get_gameObject()->get_name()),
                        get_gameObject());
    }
    return false;
}

void ParticleConeTint::Update()
{
    if (!Ready())
        return;
    const int32_t count = system->get_particleCount();
    if (particles.IsNull() || particles->Length() < count)
        particles = qv::Array<TarvoEngine::ParticleSystemParticle>::New(count);
    const int32_t live = system->GetParticles(particles);
    if (live == 0)
        return;
    const Vector3 apex = reference->get_position();
    const Vector3 axis = reference->get_forward();
    const Color32 outside = Color32::FromColor(outsideColour);
    const Color32 inside = Color32::FromColor(insideColour);
    const Color32 flicker = Color32::FromColor(flickerColour);
    for (int32_t k = 0; k < particlesPerFrame; ++k)
    {
        // Steps first, then wraps: with 3 live particles index runs 1, 2, 0. The test against live
        // also brings it back to 0 when the system has shrunk since the last frame.
        index = index + 1 < live ? index + 1 : 0;
        TarvoEngine::ParticleSystemParticle& p = particles->Data()[index];
        const Vector3 direction = Vector3::Normalize(p.get_position() - apex);
        // Both vectors have unit length, so a larger dot product means a smaller angle to the
        // axis. With flickerOdds 10, one in ten inside picks flickers on average.
        if (Vector3::Dot(direction, axis) > cosHalfAngle)
            p.set_startColor(TarvoEngine::Random::Range(0, flickerOdds) == 0 ? flicker : inside);
        else
            p.set_startColor(outside);
    }
    system->SetParticles(particles, live);
}
} // namespace Game
