/*
 * Keeps wind zones in insertion order in a ring around one sentinel; an unlisted node points to
 * itself, so linking and unlinking need no null checks.
 */
#include "Runtime/ParticleSystem/WindZones.h"

#include "Runtime/Objects/Transform.h"

Matrix4x4f WindZone::GetLocalToWorld() const
{
    if (transform == nullptr)
        return placement;
    Matrix4x4f m;
    transform->GetLocalToWorldMatrix(m);
    return m;
}

WindZoneNode::~WindZoneNode()
{
    if (IsListed())
        RemoveWindZone(*this);
}

WindZoneNode& GetWindZoneList()
{
    static WindZoneNode sentinel;
    return sentinel;
}

void InsertWindZone(WindZoneNode& node, WindZone& zone)
{
    if (node.IsListed())
        RemoveWindZone(node);
    WindZoneNode& list = GetWindZoneList();
    node.zone = &zone;
    node.previous = list.previous;
    node.next = &list;
    list.previous->next = &node;
    list.previous = &node;
}

void RemoveWindZone(WindZoneNode& node)
{
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Pointing the node back at itself makes IsListed false, and a repeated removal then changes
    // nothing.
    node.previous = &node;
    node.next = &node;
}
