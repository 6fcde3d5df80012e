#pragma once
// The process-wide list of wind zones (a circular doubly-linked list around a sentinel), read by
// the external-forces module. No wind-zone component exists yet, so nothing in the game inserts
// into it; tests do. Main thread only.
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

class Transform;

enum class WindMode : int32_t
{
    Directional = 0,
    Spherical = 1,
};

// The five values the particle system reads, and where the zone is: its transform when set, else
// `placement` (position column 3, forward axis column 2).
struct WindZone
{
    Transform* transform = nullptr;
    Matrix4x4f placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t mode = 0;
    float radius = 20.0f;
    float windMain = 1.0f;
    float windPulseMagnitude = 0.5f;
    float windPulseFrequency = 0.01f;

    Matrix4x4f GetLocalToWorld() const;
};

struct WindZoneNode
{
    WindZoneNode* previous = this;
    WindZoneNode* next = this;
    WindZone* zone = nullptr;

    WindZoneNode() = default;
    WindZoneNode(const WindZoneNode&) = delete;
    WindZoneNode& operator=(const WindZoneNode&) = delete;
    // A node still listed unlinks itself.
    ~WindZoneNode();
    bool IsListed() const { return next != this; }
};

// The sentinel: zones are sentinel.next onwards until the sentinel again.
WindZoneNode& GetWindZoneList();
// Links node (carrying zone) at the end of the list; a listed node moves there.
void InsertWindZone(WindZoneNode& node, WindZone& zone);
void RemoveWindZone(WindZoneNode& node);
