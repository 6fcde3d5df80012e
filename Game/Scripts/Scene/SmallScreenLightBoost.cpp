/*
 * Applies one-time adjustments to scene objects in Start, each behind the same small-screen test.
 * There is no per-frame work, so a later change to the lights, the reference or the device
 * settings is not followed.
 */
#include "Game/Scripts/Scene/SmallScreenLightBoost.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::SmallScreenLightBoost, "", Game::Names::kSmallScreenLightBoostClass)
{
    t.Method<&SmallScreenLightBoost::Start>("Start", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::SmallScreenTransformMatch, "", Game::Names::kSmallScreenTransformMatchClass)
{
    t.Method<&SmallScreenTransformMatch::Start>("Start", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::SmallScreenScaler, "", Game::Names::kSmallScreenScalerClass)
{
    t.Method<&SmallScreenScaler::Start>("Start", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
bool OnSmallScreen()
{
    // Missing settings count as a normal screen, so every component here then leaves its object
    // alone.
    qv::Ref<DeviceQualitySettings> settings = DeviceSettings::get_Instance();
    return !settings.IsNull() && settings->SmallScreen;
}
} // namespace

void SmallScreenLightBoost::Start()
{
    if (!OnSmallScreen() || lights.IsNull())
        return;
    // Scales the current intensity in place, so the result depends on what was set before: with
    // factor 1.2, 1.0 becomes 1.2, and a second pass would give 1.44. Empty or destroyed slots are
    // passed over.
    for (int32_t i = 0; i < lights->Length(); ++i)
        if (qv::Ref<TarvoEngine::Light> light = (*lights)[i]; qv::IsLive(light.get()))
            light->set_intensity(light->get_intensity() * factor);
}

void SmallScreenTransformMatch::Start()
{
    if (!OnSmallScreen() || !qv::IsLive(reference.get()))
        return;
    // The camera only has to exist; its own position and rotation are not used.
    if (!qv::IsLive(TarvoEngine::Camera::get_main().get()))
    {
        if (!cameraReported)
            GameDebug::Warn(
                System::String::Concat(System::String::FromUtf8(std::string(Names::kSmallScreenTransformMatchClass) +
                                                                ": " + Names::kNoMainCamera),
                                       get_gameObject()->get_name()),
                get_gameObject());
        // Keeps a repeated call from warning again.
        cameraReported = true;
        return;
    }
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    self->set_position(reference->get_position());
    self->set_rotation(reference->get_rotation());
    // Scale is copied relative to the parent, unlike position and rotation, so the visible size
    // matches the reference only if both parents scale alike.
    self->set_localScale(reference->get_localScale());
}

void SmallScreenScaler::Start()
{
    if (!OnSmallScreen())
        return;
    // Zero, negative or not a number would flatten, mirror or break the object.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        // Not a number fails the first test because comparing it with zero is false; infinity
        // passes that one and is caught by isfinite.
        GameDebug::AssertAndWarnNaming(this, Names::kSmallScreenScalerBadScale);
        return;
    }
    get_transform()->set_localScale(TarvoEngine::Vector3{scale, scale, scale});
}
} // namespace Game
