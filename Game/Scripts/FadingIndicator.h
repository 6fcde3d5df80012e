#pragma once
// A pointer a graph turns on and off: on, it fades a float property of one of its renderer's
// materials in (only once the game is running) and animates its own transform (mode 0 spin,
// 1 slide, 2 pulse, 3 swing, anything else still); off, it fades out and then switches itself and
// its renderer off, keeping its last pose. The material receives fade x envelope, the envelope
// ramping up over the first and down over the last tenth of each slide or swing and falling and
// rising in turn when pulsing. Start-up runs in Awake, so it precedes any graph call. A period
// that is not above 0, or a slide distance or swing angle of 0, animates nothing; a material index
// the renderer does not have is logged once and the value not written; without a renderer it
// asserts once and leaves the renderer alone.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
#define GAME_FADING_INDICATOR_FIELDS(F)                                                                                \
    F(public, int32_t, materialIndex, 0)                                                                               \
    F(public, float, fadeTime, 0.4f)                                                                                   \
    F(public, int32_t, mode, 0)                                                                                        \
    F(public, TarvoEngine::Vector3, axis, TarvoEngine::Vector3{-1.0f, 0.0f, 0.0f})                                     \
    F(public, float, distance, 0.5f)                                                                                   \
    F(public, float, period, 1.0f)                                                                                     \
    F(public, float, angle, 20.0f)                                                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Renderer>, targetRenderer, )                                         \
    F(private_nonserialized, float, fade, 0.0f)                                                                        \
    F(private_nonserialized, bool, active, false)                                                                      \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Quaternion, startRotation, )                                                 \
    F(private_nonserialized, float, phase, 0.0f)                                                                       \
    F(private_nonserialized, float, envelope, 1.0f)                                                                    \
    F(private_nonserialized, bool, rising, true)                                                                       \
    F(private_nonserialized, bool, m_IndexReported, false)
class FadingIndicator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FadingIndicator, TarvoEngine::GameBehaviour)
    QV_FIELDS(FadingIndicator, GAME_FADING_INDICATOR_FIELDS)
  public:
    static constexpr int32_t kSpin = 0, kSlide = 1, kPulse = 2, kSwing = 3;

    void Awake();
    void Update();
    // Nothing when already so; otherwise enables the component and its renderer, so the fade in
    // or out can run.
    void SetIndicatorActive(bool on);

    float get_Fade() const { return fade; }
    float get_Envelope() const { return envelope; }
    float get_Phase() const { return phase; }
    bool get_Active() const { return active; }

  private:
    void Animate(float dt);
    void ApplyMaterialValue();
};
#undef GAME_FADING_INDICATOR_FIELDS
} // namespace Game
