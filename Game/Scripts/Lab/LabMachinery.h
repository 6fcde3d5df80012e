#pragma once
// The Lab's spinning and flashing machinery, with the operations its graphs call. A LabRotor spins
// about its local axis while enabled, speeding up to its top speed, and saves that it spins. A
// LabRotorSequence starts one rotor per Advance with that step's sound and loop and raises
// Completed on the step that starts the last one; then it ramps every rotor's multiplier to its top
// multiplier and, once all run at top speed, shows its discharge at a random rotation each frame.
// Advance past the last asserts and does nothing, ResetSequence allows a new run. A LabCogTrain
// turns its cogs for `duration` seconds after Run, easing in and out, each cog the other way at the
// tooth ratio; a cog with fewer than one tooth stops the chain there. A LabCurveFlash flashes its
// sibling SimpleImageEffect along its curve at the pattern entry that NextPattern selects (0: no
// change), repeating at that interval until StopFlashes; an empty pattern is logged and changes
// nothing, a curve without keys ends a flash at once. Saved records that fail their checks keep
// the authored state with one error naming the save key.
#include "Game/Camera/SmallComponents.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using LabClipList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioClip>>;

#define GAME_LAB_ROTOR_STATE_FIELDS(F)                                                                                 \
    F(public, bool, spinning, )                                                                                        \
    F(public, float, speed, )                                                                                          \
    F(public, float, multiplier, 1.0f)
class LabRotorState final : public SavedState
{
    QV_CLASS(LabRotorState, SavedState)
    QV_FIELDS(LabRotorState, GAME_LAB_ROTOR_STATE_FIELDS)
};
#undef GAME_LAB_ROTOR_STATE_FIELDS

#define GAME_LAB_ROTOR_FIELDS(F)                                                                                       \
    F(public, float, topSpeed, 1080.0f)                                                                                \
    F(public, float, acceleration, 100.0f)                                                                             \
    F(public, TarvoEngine::Vector3, axis, TarvoEngine::Vector3{1.0f, 0.0f, 0.0f})                                      \
    F(public, float, multiplier, 1.0f)                                                                                 \
    F(public, float, speed, 0.0f)
class LabRotor final : public SaveableBehaviour
{
    QV_CLASS(LabRotor, SaveableBehaviour)
    QV_FIELDS(LabRotor, GAME_LAB_ROTOR_FIELDS)
  public:
    using State = LabRotorState;
    void Start();
    void Update();
    // Spins on from the current speed.
    void Resume() { set_enabled(true); }
    bool IsSpinning() { return get_enabled(); }
    bool IsAtTopSpeed() const;
    // A multiplier that is not finite or below 0 is kept out (the turn is multiplier x speed).
    void set_Multiplier(float value);
    float get_Speed() const { return speed; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Speed clamped to 0..top speed; a non-finite value or a negative multiplier keeps the rotor.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_LAB_ROTOR_FIELDS

using LabRotorList = System::Collections::Generic::List<qv::Ref<LabRotor>>;

#define GAME_LAB_ROTOR_SEQUENCE_STATE_FIELDS(F) F(public, int32_t, count, )
class LabRotorSequenceState final : public SavedState
{
    QV_CLASS(LabRotorSequenceState, SavedState)
    QV_FIELDS(LabRotorSequenceState, GAME_LAB_ROTOR_SEQUENCE_STATE_FIELDS)
};
#undef GAME_LAB_ROTOR_SEQUENCE_STATE_FIELDS

#define GAME_LAB_ROTOR_SEQUENCE_FIELDS(F)                                                                              \
    F(public, qv::Ref<LabRotorList>, parts, qv::New<LabRotorList>())                                                   \
    F(public, qv::Ref<TarvoEngine::GameObject>, discharge, )                                                           \
    F(public, float, topMultiplier, 5.0f)                                                                              \
    F(public, float, rampTime, 2.0f)                                                                                   \
    F(public, qv::Ref<LabClipList>, stepClips, qv::New<LabClipList>())                                                 \
    F(public, qv::Ref<LabClipList>, loopClips, qv::New<LabClipList>())                                                 \
    F(private_nonserialized, int32_t, count, 0)                                                                        \
    F(private_nonserialized, float, multiplier, 1.0f)                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, audio, )                                               \
    F(private_nonserialized, qv::Ref<Handler>, Completed, )
class LabRotorSequence final : public SaveableBehaviour
{
    QV_CLASS(LabRotorSequence, SaveableBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(LabRotorSequence, GAME_LAB_ROTOR_SEQUENCE_FIELDS)
    GAME_NODE_EVENT(Completed)
  public:
    using State = LabRotorSequenceState;
    void Start();
    void Update();
    void Advance();
    void ResetSequence();
    int32_t get_Count() const { return count; }
    float get_Multiplier() const { return multiplier; }
    qv::Ref<TarvoEngine::AudioSource> get_Audio() const { return audio; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A count outside 0..rotors is clamped, with the error naming the key.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_LAB_ROTOR_SEQUENCE_FIELDS

#define GAME_LAB_COG_FIELDS(F)                                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, transform, )                                                            \
    F(public, int32_t, teeth, )
class LabCog final : public System::Object
{
    QV_CLASS(LabCog, System::Object)
    QV_FIELDS(LabCog, GAME_LAB_COG_FIELDS)
};
#undef GAME_LAB_COG_FIELDS

using LabCogList = System::Collections::Generic::List<qv::Ref<LabCog>>;

#define GAME_LAB_COG_TRAIN_FIELDS(F)                                                                                   \
    F(public, float, duration, 4.0f)                                                                                   \
    F(public, float, maxSpeed, 360.0f)                                                                                 \
    F(public, float, rampTime, 1.0f)                                                                                   \
    F(public, TarvoEngine::Vector3, axis, TarvoEngine::Vector3{0.0f, 0.0f, 1.0f})                                      \
    F(private_nonserialized, float, speed, 0.0f)                                                                       \
    F(private_nonserialized, float, direction, 1.0f)                                                                   \
    F(private_nonserialized, float, remaining, 0.0f)                                                                   \
    F(public, qv::Ref<LabCogList>, gears, qv::New<LabCogList>())                                                       \
    F(private_nonserialized, bool, m_TeethReported, false)
class LabCogTrain final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabCogTrain, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabCogTrain, GAME_LAB_COG_TRAIN_FIELDS)
  public:
    using Cog = LabCog;
    // Idle; a cog with fewer than one tooth is asserted and warned about once.
    void Start();
    void Update();
    // Restarts the whole run, soft start included.
    void Run(bool forward);
    float get_Speed() const { return speed; }
    float get_Direction() const { return direction; }
};
#undef GAME_LAB_COG_TRAIN_FIELDS

#define GAME_LAB_CURVE_FLASH_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, curve, )                                                           \
    F(public, qv::Ref<LabClipList>, sounds, qv::New<LabClipList>())                                                    \
    F(public, float, soundTime, 0.0f)                                                                                  \
    F(public, qv::Ref<qv::Array<float>>, pattern, qv::Array<float>::New(0))                                            \
    F(private_nonserialized, qv::Ref<SimpleImageEffect>, target, )                                                     \
    F(private_nonserialized, float, delay, 0.0f)                                                                       \
    F(private_nonserialized, float, flashTime, -1.0f)                                                                  \
    F(private_nonserialized, int32_t, patternIndex, -1)                                                                \
    F(private_nonserialized, float, interval, 0.0f)                                                                    \
    F(private_nonserialized, int32_t, flashes, 0)
class LabCurveFlash final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabCurveFlash, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabCurveFlash, GAME_LAB_CURVE_FLASH_FIELDS)
  public:
    // Takes the sibling SimpleImageEffect (asserted, warned about when missing); idle.
    void Start();
    void Update();
    void NextPattern();
    void StopFlashes();
    qv::Ref<SimpleImageEffect> get_Target() const { return target; }
    bool get_IsFlashing() const { return flashTime >= 0.0f; }
    // Flashes begun so far.
    int32_t get_Flashes() const { return flashes; }
    float get_Delay() const { return delay; }
    int32_t get_PatternIndex() const { return patternIndex; }
};
#undef GAME_LAB_CURVE_FLASH_FIELDS
} // namespace Game
