#pragma once
// The script of the generated default scene: reports its Start, counts its Updates and reports the
// application messages it receives, so that a run of the player can be checked from its output.
#include "Managed/TarvoEngine/Object.h"

#include <cstdint>

namespace PlayerCheck
{
class FrameCounter : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FrameCounter, TarvoEngine::GameBehaviour)
  public:
    FrameCounter() = default;
    void Start();
    void Update();
    void OnApplicationPause(bool paused);
    void OnApplicationFocus(bool focused);
    void OnApplicationQuit();
    int32_t updates = 0;
};
} // namespace PlayerCheck

// Registers "TarvoPlayerCheck.dll" with its classes; null when the assembly cannot be created.
namespace qv
{
class Assembly;
}
qv::Assembly* RegisterPlayerCheckAssembly();
