#pragma once
// The player's check of the lighting ramp: once the ramp has built its texture, the target
// renderer's shared material samples it as its main texture (the toon shader of the cutscene
// extras reads it by the lighting term).
#include "Game/Objects/LightingRampTexture.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
#define GAME_LIGHTING_RAMP_CHECK_FIELDS(F)                                                                             \
    F(public, qv::Ref<LightingRampTexture>, ramp, )                                                                    \
    F(public, qv::Ref<TarvoEngine::Renderer>, target, )
class LightingRampCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LightingRampCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(LightingRampCheck, GAME_LIGHTING_RAMP_CHECK_FIELDS)
  public:
    void Update();
};
#undef GAME_LIGHTING_RAMP_CHECK_FIELDS
} // namespace Game
