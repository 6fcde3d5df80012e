#pragma once
// What a room's playthrough asks of its generated objects: where a box collider's centre lies in
// the world and how a camera object sees.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "tools/datagen/content/Playthrough.h"

namespace Playthrough
{
// The player's default 30 frames a second: two of the host's 60 Hz ticks a frame.
constexpr int kDefaultTicksPerFrame = 2;

// False when the object is missing or has no box collider.
inline bool ColliderCentreOf(GameObject* go, Vector3f& centre)
{
    BoxCollider* box = go != nullptr ? go->QueryComponent<BoxCollider>() : nullptr;
    if (box == nullptr)
        return false;
    centre = go->QueryTransform()->TransformPoint(box->GetCenter());
    return true;
}

// False when the object is missing or has no camera.
inline bool FixedCameraOf(GameObject* go, FixedCamera& camera)
{
    Camera* c = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (c == nullptr)
        return false;
    camera = {go->QueryTransform()->GetPosition(), go->QueryTransform()->GetRotation(), c->GetFieldOfView()};
    return true;
}
} // namespace Playthrough
