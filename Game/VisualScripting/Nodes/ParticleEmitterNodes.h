#pragma once
// Particle emitter nodes ("Actions/Particles"): start or stop the particle systems of the target
// game objects, children included, clearing them first when "Clear Particles" is set. Both inputs
// take (GameObject[] "Target", bool "Clear Particles"); a dead target or one without a system is
// skipped without a message, a null array raises NullReferenceException.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
using TarvoEngine::GameObjectArray;

// "Particle System" (the one the room graphs use) and "Particles": the same node under two names.
#define GAME_DECLARE_PARTICLE_EMITTER_NODE_(Name)                                                                      \
    class Name final : public LogicNode                                                                                \
    {                                                                                                                  \
        QV_CLASS(Name, LogicNode)                                                                                      \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        /* "Start Emitting" */                                                                                         \
        void Play(qv::Ref<GameObjectArray> target, bool clearParticles);                                               \
        /* "Stop Emitting": ends emission; emitted particles stay unless cleared */                                    \
        void Stop(qv::Ref<GameObjectArray> target, bool clearParticles);                                               \
        bool get_Out() const { return true; }                                                                          \
    };
GAME_DECLARE_PARTICLE_EMITTER_NODE_(ParticleSystemNode)
GAME_DECLARE_PARTICLE_EMITTER_NODE_(ParticlesNode)
#undef GAME_DECLARE_PARTICLE_EMITTER_NODE_

#define GAME_PARTICLE_EMITTER_NODE_CLASSES(X) X(ParticleSystemNode) X(ParticlesNode)
} // namespace Game
