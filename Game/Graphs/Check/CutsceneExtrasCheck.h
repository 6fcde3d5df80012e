#pragma once
// The player's check of the cutscene extras: once the ramp has built its texture, the target
// renderer's shared material samples it as its main texture (the toon shader reads it by the
// lighting term); at frame pauseFrame the game is paused (time scale 0) and the panel reveal
// restarted, so it opens again on real time alone. By message, HideLayer clears a named layer's
// bit in the main camera's culling mask and LogCullingMask logs the mask, for a save's check.
#include "Game/Objects/LightingRampTexture.h"
#include "Game/UI/Widgets/PanelReveal.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
#define GAME_CUTSCENE_EXTRAS_CHECK_FIELDS(F)                                                                           \
    F(public, qv::Ref<LightingRampTexture>, ramp, )                                                                    \
    F(public, qv::Ref<TarvoEngine::Renderer>, target, )                                                                \
    F(public, qv::Ref<PanelReveal>, reveal, )                                                                          \
    F(public, int32_t, pauseFrame, -1)                                                                                 \
    F(private_nonserialized, int32_t, frames, )
class CutsceneExtrasCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CutsceneExtrasCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(CutsceneExtrasCheck, GAME_CUTSCENE_EXTRAS_CHECK_FIELDS)
  public:
    void Update();
    void HideLayer(qv::Ref<System::String> layer);
    void LogCullingMask();
};
#undef GAME_CUTSCENE_EXTRAS_CHECK_FIELDS
} // namespace Game
