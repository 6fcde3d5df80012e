#pragma once
// Small effect and motion components: EffectSwitch switches two authored sets of effects on and off;
// WidgetPulse pulses the alpha of its hierarchy's widgets; AfterimageEffect freezes one frame and
// blends it away; DragTilt tilts its parent by drags, with inertia and a maximum angle;
// ShaderOverlay draws a picture over the screen through a shader with six values; TremblingGauge
// turns a needle to a target with a tremble and drives a glow value (saved with the room's
// progress); LookAtCamera keeps its object turned to the main camera.
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/UI/Widgets/Widget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
class BackdropCrossFader;

using VisibilityControllerList = System::Collections::Generic::List<qv::Ref<VisibilityController>>;
using AnimationList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Animation>>;
using ParticleSystemList = System::Collections::Generic::List<qv::Ref<TarvoEngine::ParticleSystem>>;
using BehaviourList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Behaviour>>;

#define GAME_EFFECT_SWITCH_FIELDS(F)                                                                                   \
    F(public, qv::Ref<VisibilityControllerList>, VisibilityA, qv::New<VisibilityControllerList>())                     \
    F(public, qv::Ref<AnimationList>, AnimationsA, qv::New<AnimationList>())                                           \
    F(public, qv::Ref<ParticleSystemList>, ParticlesA, qv::New<ParticleSystemList>())                                  \
    F(public, qv::Ref<BehaviourList>, BehavioursA, qv::New<BehaviourList>())                                           \
    F(public, qv::Ref<VisibilityControllerList>, VisibilityB, qv::New<VisibilityControllerList>())                     \
    F(public, qv::Ref<AnimationList>, AnimationsB, qv::New<AnimationList>())                                           \
    F(public, qv::Ref<ParticleSystemList>, ParticlesB, qv::New<ParticleSystemList>())                                  \
    F(public, qv::Ref<BehaviourList>, BehavioursB, qv::New<BehaviourList>())                                           \
    F(public, qv::Ref<TarvoEngine::Renderer>, RestoreRenderer, )                                                       \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>>, RestoreMaterials, )                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, SoundB, )
// Each switch walks particle systems, behaviours, animations (never the object's own Animation),
// then visibility controllers.
class EffectSwitch final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EffectSwitch, TarvoEngine::GameBehaviour)
    QV_FIELDS(EffectSwitch, GAME_EFFECT_SWITCH_FIELDS)
  public:
    void SwitchOnA();
    // SoundB first (through the sound pool).
    void SwitchOnB();
    void SwitchOffA();
    // Then RestoreMaterials onto RestoreRenderer.
    void SwitchOffB();

  private:
    void Switch(const qv::Ref<VisibilityControllerList>& visibility, const qv::Ref<AnimationList>& animations,
                const qv::Ref<ParticleSystemList>& particles, const qv::Ref<BehaviourList>& behaviours, bool on);
};
#undef GAME_EFFECT_SWITCH_FIELDS

#define GAME_WIDGET_PULSE_FIELDS(F)                                                                                    \
    F(public, float, BaseAlpha, 1.0f)                                                                                  \
    F(public, float, Period, 1.0f)                                                                                     \
    F(public, qv::Ref<qv::Array<qv::Ref<Widget>>>, Widgets, )
class WidgetPulse final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetPulse, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetPulse, GAME_WIDGET_PULSE_FIELDS)
  public:
    void Awake();
    // Alpha BaseAlpha x the triangle wave of the game clock (0 up to 1 and back every 0.8 x Period).
    void Update();
    void ResetAlpha() { Apply(1.0f); }
    void SetEnabled(bool value) { set_enabled(value); }

  private:
    void Apply(float f);
};
#undef GAME_WIDGET_PULSE_FIELDS

#define GAME_AFTERIMAGE_EFFECT_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::Shader>, Shader, )                                                                  \
    F(public, float, StartA, 0.5f)                                                                                     \
    F(public, float, DurationA, 0.05f)                                                                                 \
    F(public, float, StartB, 0.5f)                                                                                     \
    F(public, float, DurationB, 1.0f)                                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, Capture, )                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, Material, )                                               \
    F(private_nonserialized, bool, CaptureNext, )                                                                      \
    F(private_nonserialized, float, Elapsed, std::numeric_limits<float>::infinity())
class AfterimageEffect final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AfterimageEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(AfterimageEffect, GAME_AFTERIMAGE_EFFECT_FIELDS)
  public:
    void Start();
    void Trigger();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    // Idle again once Elapsed passes both durations (a duration <= 0 counts as passed).
    void Update();
    // The two blend amounts at the current Elapsed (a duration <= 0 gives 0).
    float get_AmountA() const;
    float get_AmountB() const;
    float get_Elapsed() const { return Elapsed; }
    bool get_CaptureNext() const { return CaptureNext; }
    qv::Ref<TarvoEngine::RenderTexture> get_Capture() const { return Capture; }
    qv::Ref<TarvoEngine::Material> get_Material() const { return Material; }

  private:
    void EnsureMaterial();
};
#undef GAME_AFTERIMAGE_EFFECT_FIELDS

#define GAME_DRAG_TILT_FIELDS(F)                                                                                       \
    F(public, float, Sensitivity, 0.07f)                                                                               \
    F(public, float, Damping, 0.99f)                                                                                   \
    F(public, float, MaxAngle, 12.0f)                                                                                  \
    F(public, qv::Ref<BackdropCrossFader>, BlockingFader, )                                                            \
    F(public, float, YawSpeed, )                                                                                       \
    F(public, float, PitchSpeed, )                                                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, Pivot, )
class DragTilt final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DragTilt, TarvoEngine::GameBehaviour)
    QV_FIELDS(DragTilt, GAME_DRAG_TILT_FIELDS)
  public:
    void Start();
    // The drag's screen movement replaces both speeds (ignored while the blocking fader's screen is
    // in a group).
    void OnDrag(TarvoEngine::Vector2 drag);
    // The clamp's correction is skipped in a frame of dt 0 (it divides by dt).
    void Update();
    void Stop() { YawSpeed = PitchSpeed = 0.0f; }
    // Within MaxAngle of the pivot's rotation, measured as one angle about any axis.
    bool Clamp(TarvoEngine::Quaternion& rotation);
    qv::Ref<TarvoEngine::Transform> get_Pivot() const { return Pivot; }
};
#undef GAME_DRAG_TILT_FIELDS

#define GAME_SHADER_OVERLAY_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Shader>, Shader, )                                                                  \
    F(public, float, ParamA, 1.0f)                                                                                     \
    F(public, float, ParamB, 1.0f)                                                                                     \
    F(public, float, ParamC, 1.0f)                                                                                     \
    F(public, float, ParamD, 1.0f)                                                                                     \
    F(public, float, ParamE, 0.0f)                                                                                     \
    F(public, float, ParamF, 0.0f)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Texture>, MainTexture, )                                                            \
    F(public, qv::Ref<TarvoEngine::Texture>, SecondTexture, )                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, Material, )
class ShaderOverlay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShaderOverlay, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShaderOverlay, GAME_SHADER_OVERLAY_FIELDS)
  public:
    // Makes the material and switches the overlay off.
    void Start();
    void OnGUI();
    void SetEnabled(bool value) { set_enabled(value); }
    qv::Ref<TarvoEngine::Material> get_Material() const { return Material; }
};
#undef GAME_SHADER_OVERLAY_FIELDS

#define GAME_TREMBLING_GAUGE_STATE_FIELDS(F)                                                                           \
    F(public, bool, Enabled, )                                                                                         \
    F(public, float, Target, )
class TremblingGaugeState final : public SavedState
{
    QV_CLASS(TremblingGaugeState, SavedState)
    QV_FIELDS(TremblingGaugeState, GAME_TREMBLING_GAUGE_STATE_FIELDS)
};
#undef GAME_TREMBLING_GAUGE_STATE_FIELDS

#define GAME_TREMBLING_GAUGE_FIELDS(F)                                                                                 \
    F(public, TarvoEngine::Vector3, Axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, AngleScale, 35.0f)                                                                                \
    F(public, float, Jitter, 0.1f)                                                                                     \
    F(public, float, Speed, 3.0f)                                                                                      \
    F(public, qv::Ref<TarvoEngine::Renderer>, GlowRenderer, )                                                          \
    F(public, int32_t, GlowMaterialIndex, )                                                                            \
    F(private_nonserialized, float, Target, )                                                                          \
    F(private_nonserialized, float, Current, )                                                                         \
    F(private_nonserialized, TarvoEngine::Quaternion, RestRotation, TarvoEngine::Quaternion::get_identity())           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, glowMaterial, )
class TremblingGauge final : public SaveableBehaviour
{
    QV_CLASS(TremblingGauge, SaveableBehaviour)
    QV_FIELDS(TremblingGauge, GAME_TREMBLING_GAUGE_FIELDS)
  public:
    // A glow index past the renderer's materials is warned about once; the gauge then drives no glow.
    void Start();
    // Called by graphs; a non-zero target enables the gauge.
    void SetTarget(float value);
    // Back at rest (target and needle below 0.01) it disables itself.
    void Update();
    float get_Target() const { return Target; }
    float get_Current() const { return Current; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> record) override;
    // The needle stands at the saved target at once; a target that is not a number loads as 0.
    void LoadState(qv::Ref<SavedState> record, int32_t version) override;

  private:
    void Pose();
};
#undef GAME_TREMBLING_GAUGE_FIELDS

class LookAtCamera final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LookAtCamera, TarvoEngine::GameBehaviour)
  public:
    void LateUpdate();
};
} // namespace Game
