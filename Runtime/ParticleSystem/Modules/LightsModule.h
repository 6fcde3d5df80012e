#pragma once
// Lights carried by particles. Its settings and kernels come later; until then the module is its
// base and has no template light.
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstdint>

struct ActiveLights;
struct LightCullingSetup;

class LightsModule : public ParticleSystemModule
{
  public:
    LightsModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "LightsModule"; }
    template <typename TF> void Transfer(TF& transfer) { TransferEnabled(transfer); }
    void Validate() {}

    // The particle lights of one type (spot or point) visible to the culled view, appended to
    // `out` with `count` raised per light. Main thread, after the frame's update jobs. Without a
    // template light (the settings that name one come later) there is none.
    void AddVisibleLights(const LightCullingSetup&, ActiveLights&, int&, int32_t) const {}
};
