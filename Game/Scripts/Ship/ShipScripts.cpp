/*
 * Warns about a rail that is too short and hangs the slider beside the nearer of the rail's two
 * ends. Both methods read endA and endB directly, so the two have to be assigned before either
 * runs.
 */
#include "Game/Scripts/Ship/ShipScripts.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ShipMarker, "", Game::Names::kShipMarkerClass) {}
QV_DEFINE_TYPE(Game::ShipFlag, "", Game::Names::kShipFlagClass) {}
QV_DEFINE_TYPE(Game::ShipRailSlider, "", Game::Names::kShipRailSliderClass)
{
    t.Method<&ShipRailSlider::Start>("Start");
    t.Method<&ShipRailSlider::AttachToNearerEnd>("AttachToNearerEnd");
}

namespace Game
{
using TarvoEngine::Vector3;

void ShipRailSlider::Start()
{
    Setup();
    const float d = (endB->get_transform()->get_position() - endA->get_transform()->get_position()).get_magnitude();
    // A length equal to the radius still warns: with a radius of 2, a rail of 2 is reported and
    // one of 2.5 is not.
    if (d > radius)
        return;
    qv::Ref<TarvoEngine::GameObject> go = get_gameObject();
    qv::Ref<System::String> message =
        System::String::Concat(System::String::FromUtf8(Names::kShipRailSliderShortRail), go->get_name());
    // The context assertion is silent on the player's platform; the warning shows it there.
    GameDebug::AssertAndWarnWithContext(message, go);
}

void ShipRailSlider::AttachToNearerEnd()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const Vector3 here = t->get_position();
    // Squared distances sort the same way as distances and need no square root.
    const float dA = (here - endA->get_transform()->get_position()).get_sqrMagnitude();
    const float dB = (here - endB->get_transform()->get_position()).get_sqrMagnitude();
    // At 3 from endA and 4 from endB, 9 against 16 picks endA; a tie also goes to endA.
    qv::Ref<TarvoEngine::Component> nearer = dB < dA ? endB : endA;
    // The slider becomes a sibling of that end, not its child.
    t->set_parent(nearer->get_transform()->get_parent());
}
} // namespace Game
