#pragma once
// Least form until its owner completes it.
// The eyepiece's camera effect: the eyepiece enables it while on and reads its effect amount.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_GOGGLES_FX_FIELDS(F) F(public, float, EffectAmount, )
class GogglesFX final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GogglesFX, TarvoEngine::GameBehaviour)
    QV_FIELDS(GogglesFX, GAME_GOGGLES_FX_FIELDS)
  public:
    float get_EffectAmount() const { return EffectAmount; }
};
#undef GAME_GOGGLES_FX_FIELDS
} // namespace Game
