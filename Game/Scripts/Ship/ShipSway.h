#pragma once
// The Ship room's rocking: every frame the body, three bobbing objects and two rocking objects are
// rebuilt from their start poses plus sines of two phases (kept within one turn, so the motion never
// jumps), and up to three lights flicker by noise between two intensities. Its record keeps only
// whether the second and third lights are on. A rate, angle or axis that is not finite is warned
// about once at start-up, naming the object and the field, and the motions that use it keep their
// start poses.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_SHIP_SWAY_STATE_FIELDS(F)                                                                                 \
    F(public, bool, light2Enabled, )                                                                                   \
    F(public, bool, light3Enabled, )
class ShipSwayState final : public SavedState
{
    QV_CLASS(ShipSwayState, SavedState)
    QV_FIELDS(ShipSwayState, GAME_SHIP_SWAY_STATE_FIELDS)
};
#undef GAME_SHIP_SWAY_STATE_FIELDS

#define GAME_SHIP_SWAY_FIELDS(F)                                                                                       \
    F(public, float, phaseSpeedA, 2.0f)                                                                                \
    F(public, float, phaseSpeedB, 3.0f)                                                                                \
    F(public, qv::Ref<TarvoEngine::Component>, body, )                                                                 \
    F(public, TarvoEngine::Vector3, bodyAxisA, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                               \
    F(public, TarvoEngine::Vector3, bodyAxisB, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                               \
    F(public, float, bodyAngleA, 15.0f)                                                                                \
    F(public, float, bodyAngleB, 4.0f)                                                                                 \
    F(public, TarvoEngine::Vector3, bobDirection, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                            \
    F(public, float, bobDistance, 1.0f)                                                                                \
    F(public, TarvoEngine::Vector3, bobTiltAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                             \
    F(public, float, bobTiltAngle, 4.0f)                                                                               \
    F(public, qv::Ref<TarvoEngine::GameObject>, bobObject1, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, bobObject2, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, bobObject3, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, rockObject1, )                                                         \
    F(public, qv::Ref<TarvoEngine::GameObject>, rockObject2, )                                                         \
    F(public, TarvoEngine::Vector3, rockAxisA, (TarvoEngine::Vector3{-1.0f, 0.0f, 0.0f}))                              \
    F(public, TarvoEngine::Vector3, rockAxisB, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                               \
    F(public, float, rockAngleA, 10.0f)                                                                                \
    F(public, float, rockAngleB, 5.0f)                                                                                 \
    F(public, float, minIntensity, 0.8f)                                                                               \
    F(public, float, maxIntensity, 1.0f)                                                                               \
    F(public, float, flickerRate, 100.0f)                                                                              \
    F(public, qv::Ref<TarvoEngine::Light>, light1, )                                                                   \
    F(public, qv::Ref<TarvoEngine::Light>, light2, )                                                                   \
    F(public, qv::Ref<TarvoEngine::Light>, light3, )                                                                   \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Quaternion>>, startRotations, Identities())                \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, startPositions,                                 \
      qv::Array<TarvoEngine::Vector3>::New(3))                                                                         \
    F(private_nonserialized, float, phaseA, )                                                                          \
    F(private_nonserialized, float, phaseB, )                                                                          \
    F(private_nonserialized, float, flickerTime, )                                                                     \
    F(private_nonserialized, bool, bodyMoves, true)                                                                    \
    F(private_nonserialized, bool, bobMoves, true)                                                                     \
    F(private_nonserialized, bool, rockMoves, true)                                                                    \
    F(private_nonserialized, bool, flickers, true)
class ShipSway final : public SaveableBehaviour
{
    QV_CLASS(ShipSway, SaveableBehaviour)
    QV_FIELDS(ShipSway, GAME_SHIP_SWAY_FIELDS)
  public:
    // Setup: the axes normalised, the start poses recorded, the fields checked.
    void Start();
    // The frame step.
    void Update();
    float get_PhaseA() const { return phaseA; }
    float get_PhaseB() const { return phaseB; }
    float get_FlickerTime() const { return flickerTime; }
    // The lights' intensity at a noise value.
    float IntensityAt(float noise) const { return minIntensity + noise * (maxIntensity - minIntensity); }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // The six start rotations before setup.
    static qv::Ref<qv::Array<TarvoEngine::Quaternion>> Identities();
    // Warns about a field that is not finite; true when it is.
    bool CheckFinite(bool finite, const char* field);
    void RockFromStart(const qv::Ref<TarvoEngine::Transform>& t, int32_t index, TarvoEngine::Vector3 axisA,
                       float angleA, TarvoEngine::Vector3 axisB, float angleB, float sA, float sB);
};
#undef GAME_SHIP_SWAY_FIELDS
} // namespace Game
