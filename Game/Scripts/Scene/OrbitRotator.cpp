/*
 * Start moves the object out to its radius, and Update then swings it round the stored centre.
 */
#include "Game/Scripts/Scene/OrbitRotator.h"

#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::OrbitRotator, "", Game::Names::kOrbitRotatorClass)
{
    t.Method<&OrbitRotator::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&OrbitRotator::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void OrbitRotator::Start()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The centre must be read before the move below, or the orbit would lie about the displaced
    // position.
    centre = t->get_position();
    t->set_position(centre + TarvoEngine::Vector3::get_right() * radius);
}

void OrbitRotator::Update()
{
    // At 180 degrees per second a 0.02 s frame turns 3.6 degrees.
    get_transform()->RotateAround(centre, TarvoEngine::Vector3::get_up(), speed * TarvoEngine::Time::get_deltaTime());
}
} // namespace Game
