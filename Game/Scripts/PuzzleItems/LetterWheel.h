#pragma once
// A wheel of letters round its rim: ShowIndex eases it to (index + 1) steps (at most a full turn)
// with a click, Reset eases it back to its start without one. The rotation is the start rotation
// turned about the local axis by the current angle; the wheel settles on its target once a frame's
// step no longer changes the angle. It saves its start rotation, angles and whether it settled; a
// record with a value that is not a number keeps the wheel as it is (one error naming the key), and
// the start rotation is normalised (a zero one counts as none).
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_LETTER_WHEEL_STATE_FIELDS(F)                                                                              \
    F(public, TarvoEngine::Quaternion, baseRotation, (TarvoEngine::Quaternion::get_identity()))                        \
    F(public, float, currentAngle, )                                                                                   \
    F(public, float, targetAngle, )                                                                                    \
    F(public, bool, settled, )
class LetterWheelState final : public SavedState
{
    QV_CLASS(LetterWheelState, SavedState)
    QV_FIELDS(LetterWheelState, GAME_LETTER_WHEEL_STATE_FIELDS)
};
#undef GAME_LETTER_WHEEL_STATE_FIELDS

#define GAME_LETTER_WHEEL_FIELDS(F)                                                                                    \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, step, 72.0f)                                                                                      \
    F(public, float, easeRate, 5.0f)                                                                                   \
    F(public, qv::Ref<TarvoEngine::AudioClip>, clickSound, )                                                           \
    F(private_nonserialized, TarvoEngine::Quaternion, baseRotation, (TarvoEngine::Quaternion::get_identity()))         \
    F(private_nonserialized, float, currentAngle, 0.0f)                                                                \
    F(private_nonserialized, float, targetAngle, 0.0f)                                                                 \
    F(private_nonserialized, bool, settled, false)
class LetterWheel final : public SaveableBehaviour
{
    QV_CLASS(LetterWheel, SaveableBehaviour)
    QV_FIELDS(LetterWheel, GAME_LETTER_WHEEL_FIELDS)
  public:
    using State = LetterWheelState;
    static constexpr float kFullTurn = 360.0f;
    void Start();
    void Update();
    void ShowIndex(int32_t index);
    void Reset();
    float get_CurrentAngle() const { return currentAngle; }
    float get_TargetAngle() const { return targetAngle; }
    bool get_Settled() const { return settled; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_LETTER_WHEEL_FIELDS
} // namespace Game
