#pragma once
// The managed QualitySettings: the level names, the current level (set, raised, lowered) and the
// current level's budgets. A static class over internal calls (QualitySettings.api).
#include "Managed/TarvoEngine/Object.h"

namespace TarvoEngine
{
enum class ShadowProjection : int32_t
{
    CloseFit = 0,
    StableFit = 1,
};

enum class AnisotropicFiltering : int32_t
{
    Disable = 0,
    Enable = 1,
    ForceEnable = 2,
};

enum class BlendWeights : int32_t
{
    OneBone = 1,
    TwoBones = 2,
    FourBones = 4,
};

// The player's colour space (-1 before the player settings say).
enum class ColorSpace : int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};

class QualitySettings;
} // namespace TarvoEngine

QV_ENUM(TarvoEngine::ShadowProjection, "TarvoEngine", "ShadowProjection")
QV_ENUM(TarvoEngine::AnisotropicFiltering, "TarvoEngine", "AnisotropicFiltering")
QV_ENUM(TarvoEngine::BlendWeights, "TarvoEngine", "BlendWeights")
QV_ENUM(TarvoEngine::ColorSpace, "TarvoEngine", "ColorSpace")

#include "Managed/TarvoEngine/QualitySettings.api.h"

namespace TarvoEngine
{
class QualitySettings final : public System::Object
{
    QV_CLASS(QualitySettings, System::Object)
    // Without the quality settings manager the getters answer 0 (names: an empty array) and the
    // setters do nothing. maxQueuedFrames is the device's (0 without one); both colour spaces are
    // the player settings' one (gamma without them).
    QV_API_TarvoEngine_QualitySettings QualitySettings() = default;
};
} // namespace TarvoEngine
