#pragma once
// The fader check scene's script. With the preference "FaderCheck.mode" 0 (or none) it sets the
// fader's overlay (its own white texture, 256 x 192 reference pixels) and fades to black over 1 s
// from its tenth frame; 1: the listener at volume 0.8, the same fade with the audio, and at frame 80
// a fade clear with the audio over 0.5 s; 2: time scale 0 from frame 10, then the fade, and the
// coverage at frame 40. Each step and callback is logged with its frame (the graph runtime's
// information log).
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_FADER_CHECK_FIELDS(F)                                                                                     \
    F(private_nonserialized, int32_t, m_Mode, )                                                                        \
    F(private_nonserialized, int32_t, m_Frame, )
class FaderCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FaderCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(FaderCheck, GAME_FADER_CHECK_FIELDS)
  public:
    void Start();
    void Update();
    static void OnCovered();
    static void OnCleared();
};
#undef GAME_FADER_CHECK_FIELDS
} // namespace Game
