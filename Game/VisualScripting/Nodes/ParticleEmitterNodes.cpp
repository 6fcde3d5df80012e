/*
 * Starts or stops the particle systems found on an array of game objects. The inputs of both nodes
 * go through ForEachTargetSystem, which filters the targets and does the optional clearing, and
 * they differ only in the call they hand to it. The nodes keep no state of their own, so a call
 * works from its arguments alone.
 */
#include "Game/VisualScripting/Nodes/ParticleEmitterNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Platform/Qorvex/Reflection.h"

// Both types get the same category and input names, so they differ here only in type name and
// friendly name.
#define GAME_DEFINE_PARTICLE_EMITTER_NODE_(Name, Friendly)                                                             \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Actions/Particles");                                                                \
        t.Method<&Game::Name::Play>("Play").Attr(&MetaFriendlyName::s_Type, "Start Emitting");                         \
        t.Method<&Game::Name::Stop>("Stop").Attr(&MetaFriendlyName::s_Type, "Stop Emitting");                          \
    }
GAME_DEFINE_PARTICLE_EMITTER_NODE_(ParticleSystemNode, "Particle System")
GAME_DEFINE_PARTICLE_EMITTER_NODE_(ParticlesNode, "Particles")
#undef GAME_DEFINE_PARTICLE_EMITTER_NODE_

namespace Game
{
namespace
{
// act(system) for the live system of every live target, after clearing it (children included)
// when asked.
template <class Act> void ForEachTargetSystem(const qv::Ref<GameObjectArray>& targets, bool clear, Act act)
{
    // The array is read without a test, so a null one fails here, before any system is touched; an
    // empty one does nothing.
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i];
        if (!entry)
            continue;
        qv::Ref<TarvoEngine::ParticleSystem> system = entry->GetComponent<TarvoEngine::ParticleSystem>();
        if (!system)
            continue;
        // Clearing comes before act, so Play starts from an emptied system; in the other order the
        // clear could remove what Play had just begun.
        if (clear)
            system->Clear();
        act(system);
    }
}
} // namespace

// The lambdas capture nothing: clearParticles goes to the helper, so clearing works alike for
// start and stop.
#define GAME_PARTICLE_EMITTER_NODE_BODIES_(Name)                                                                       \
    void Name::Play(qv::Ref<GameObjectArray> target, bool clearParticles)                                              \
    {                                                                                                                  \
        ForEachTargetSystem(target, clearParticles, [](qv::Ref<TarvoEngine::ParticleSystem> s) { s->Play(); });        \
    }                                                                                                                  \
    void Name::Stop(qv::Ref<GameObjectArray> target, bool clearParticles)                                              \
    {                                                                                                                  \
        ForEachTargetSystem(target, clearParticles, [](qv::Ref<TarvoEngine::ParticleSystem> s) { s->Stop(); });        \
    }
GAME_PARTICLE_EMITTER_NODE_CLASSES(GAME_PARTICLE_EMITTER_NODE_BODIES_)
#undef GAME_PARTICLE_EMITTER_NODE_BODIES_
} // namespace Game
