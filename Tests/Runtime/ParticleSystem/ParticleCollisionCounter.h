#pragma once
// Counts "OnParticleCollision" on its game object and the disallowed operations seen meanwhile
// (registered by ParticleFrameUpdateTests.cpp for the whole suite).
#include "Runtime/Objects/GameObject.h"

#include <cstdint>
#include <vector>

class ParticleCollisionCounter : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(ParticleCollisionCounter, Component)
  public:
    explicit ParticleCollisionCounter(MemLabel label) : Component(label) {}
    static void InitializeClass();
    std::vector<GameObject*> others;
    uint32_t flagsSeen = 0;
};
