/*
 * Maps the pointer's offset from the screen centre to a pair between -1 and 1, eases Current
 * toward it and turns the object from its starting rotation by that share of Degrees.
 */
#include "Game/Scripts/Scene/PanWithMouse.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::PanWithMouse, "", "PanWithMouse")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Examples/Pan With Mouse");
    t.Method<&PanWithMouse::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PanWithMouse::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void PanWithMouse::Start()
{
    CachedTransform = get_transform();
    StartRotation = CachedTransform->get_localRotation();
}

void PanWithMouse::Update()
{
    const float dt = UpdateRealTimeDelta();
    // The raised value is written back to the field, and it keeps the divisions below away from 0.
    if (Range < kMinRange)
        Range = kMinRange;
    const float hx = float(TarvoEngine::Screen::get_width()) * 0.5f;
    const float hy = float(TarvoEngine::Screen::get_height()) * 0.5f;
    if (!(hx > 0.0f) || !(hy > 0.0f))
        return;
    const TarvoEngine::Vector3 pointer = TarvoEngine::Input::get_mousePosition();
    // On a screen 1920 wide, a pointer at 1440 gives 0.5 with Range 1, and the full 1 with Range
    // 0.5.
    const float x = std::clamp((pointer.x - hx) / hx / Range, -1.0f, 1.0f);
    const float y = std::clamp((pointer.y - hy) / hy / Range, -1.0f, 1.0f);
    // A 0.02 s frame closes a tenth of the remaining gap.
    Current = TarvoEngine::Vector2::Lerp(Current, TarvoEngine::Vector2{x, y}, dt * kEaseRate);
    CachedTransform->set_localRotation(
        StartRotation * TarvoEngine::Quaternion::Euler(-Current.y * Degrees.y, Current.x * Degrees.x, 0.0f));
}
} // namespace Game
