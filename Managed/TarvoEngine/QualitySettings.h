#pragma once
// The managed QualitySettings: the level names, the current level (set, raised, lowered) and the
// current level's budgets. A static class over internal calls (QualitySettings.api).
#include "Managed/TarvoEngine/Object.h"

namespace TarvoEngine
{

class QualitySettings;
} // namespace TarvoEngine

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
