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

class QualitySettings;
} // namespace TarvoEngine

QV_ENUM(TarvoEngine::ShadowProjection, "TarvoEngine", "ShadowProjection")
QV_ENUM(TarvoEngine::AnisotropicFiltering, "TarvoEngine", "AnisotropicFiltering")
QV_ENUM(TarvoEngine::BlendWeights, "TarvoEngine", "BlendWeights")

#include "Managed/TarvoEngine/QualitySettings.api.h"

namespace TarvoEngine
{
class QualitySettings final : public System::Object
{
    QV_CLASS(QualitySettings, System::Object)
    // Without the quality settings manager the getters answer 0 (names: an empty array) and the
    // setters do nothing.
    QV_API_TarvoEngine_QualitySettings QualitySettings() = default;
};
} // namespace TarvoEngine
