#pragma once
// The managed 2D physics API: the settings' gravity and query switch (Physics2D) and the rigid
// body's velocities and forces (Rigidbody2D). Members from Physics2D.api.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/SerializationTypes.h"

#include <cstdint>

namespace TarvoEngine
{
// 0 adds a force for the next step, 1 an impulse at once.
enum class ForceMode2D : int32_t
{
    Force = 0,
    Impulse = 1,
};
} // namespace TarvoEngine

QV_ENUM(TarvoEngine::ForceMode2D, "TarvoEngine", "ForceMode2D")

#include "Managed/TarvoEngine/Physics2D.api.h"

namespace TarvoEngine
{
class Physics2D : public System::Object
{
    QV_CLASS(Physics2D, System::Object)
    QV_API_TarvoEngine_Physics2D
};

class Rigidbody2D : public Component
{
    QV_CLASS(Rigidbody2D, Component)
    QV_API_TarvoEngine_Rigidbody2D Rigidbody2D() = default;
};
} // namespace TarvoEngine
