#pragma once
// The engine's culling group in least form: what a managed group owns and frees, and the 8-byte
// event record the engine hands to CullingGroup.SendEvents as a packed array. Spheres, distance
// bands and the per-cull events come with the culling work itself.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

// One visibility or distance-band change of one sphere.
struct CullingGroupEvent
{
    int32_t index;
    uint8_t prevState;
    uint8_t thisState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "scripts read the events as a packed array of 8-byte records");

class CullingGroup
{
  public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The changes collected since the last send, in the order they happened.
    dynamic_array<CullingGroupEvent>& GetPendingEvents() { return m_PendingEvents; }

  private:
    dynamic_array<CullingGroupEvent> m_PendingEvents;
};

// Made and freed under the "Culling" label; destroying null does nothing.
CullingGroup* CreateCullingGroup();
void DestroyCullingGroup(CullingGroup* group);
