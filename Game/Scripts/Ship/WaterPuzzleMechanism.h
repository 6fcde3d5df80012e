#pragma once
// The Ship chest's water puzzle. A WaterElement is a tappable puzzle item: a tap while it is ready
// (enabled, not moving, not finished) turns it 120 degrees at its own speed with a random clip of
// its own, and once the player has turned it `finishTurns` times it is finished (its solved flag,
// so a save keeps it). A WaterElementGroup lists elements. The WaterPuzzleMechanism holds its own
// elements, the current source and target groups (scene data), two ordered step lists played one
// element turn after another (SequenceFinished after the last), and solves itself in its update
// once every element of the current target group has finished; the solve disarms it, Configure
// arms it again with the next two groups.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
class TouchInfo;
class WaterPuzzleMechanism;

#define GAME_WATER_ELEMENT_FIELDS(F)                                                                                   \
    F(public, float, turnSpeed, 240.0f)                                                                                \
    F(public, TarvoEngine::Vector3, turnAxis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                \
    F(public, int32_t, finishTurns, 1)                                                                                 \
    F(public, qv::Ref<AudioClipList>, turnSounds, qv::New<AudioClipList>())                                            \
    F(public, qv::Ref<PuzzleItem>, linkedItem, )                                                                       \
    F(public, float, pulseLow, 0.0f)                                                                                   \
    F(public, float, pulseHigh, 1.0f)                                                                                  \
    F(private_nonserialized, bool, moving, )                                                                           \
    F(private_nonserialized, float, turnedSoFar, )                                                                     \
    F(private_nonserialized, bool, tapTurn, )                                                                          \
    F(private_nonserialized, int32_t, turnsTaken, )                                                                    \
    F(private_nonserialized, bool, pulsing, )                                                                          \
    F(private_nonserialized, float, pulsePhase, )                                                                      \
    F(private_nonserialized, qv::Ref<WaterPuzzleMechanism>, stepOwner, )                                               \
    F(private_nonserialized, int32_t, stepSequence, )
class WaterElement final : public PuzzleItem
{
    QV_CLASS(WaterElement, PuzzleItem)
    QV_FIELDS(WaterElement, GAME_WATER_ELEMENT_FIELDS)
  public:
    static constexpr float kTurnDegrees = 120.0f;
    // A tap of the player: a turn that counts towards finishing, when ready.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // One sequence step: the turn and its clip, then the owner hears the step's end.
    void TurnForStep(qv::Ref<WaterPuzzleMechanism> owner, int32_t sequence);
    void Update();
    bool IsReady();
    bool get_IsMoving() const { return moving; }
    bool get_IsFinished() const { return solved; }
    bool get_IsPulsing() const { return pulsing; }
    void StartPulse()
    {
        pulsing = true;
        pulsePhase = 0.0f;
    }
    // Between the two limits while pulsing, the low one otherwise.
    float get_DisplayValue() const;

  private:
    void BeginTurn();
};
#undef GAME_WATER_ELEMENT_FIELDS
using WaterElementList = System::Collections::Generic::List<qv::Ref<WaterElement>>;

#define GAME_WATER_ELEMENT_GROUP_FIELDS(F)                                                                             \
    F(public, qv::Ref<WaterElementList>, elements, qv::New<WaterElementList>())                                        \
    F(public_nonserialized, bool, inUse, )
class WaterElementGroup final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WaterElementGroup, TarvoEngine::GameBehaviour)
    QV_FIELDS(WaterElementGroup, GAME_WATER_ELEMENT_GROUP_FIELDS)
  public:
    bool get_InUse() const { return inUse; }
};
#undef GAME_WATER_ELEMENT_GROUP_FIELDS
using WaterElementGroupList = System::Collections::Generic::List<qv::Ref<WaterElementGroup>>;

#define GAME_WATER_PUZZLE_MECHANISM_FIELDS(F)                                                                          \
    F(public, qv::Ref<WaterElementList>, elements, qv::New<WaterElementList>())                                        \
    F(public, qv::Ref<WaterElementGroup>, sourceGroup, )                                                               \
    F(public, qv::Ref<WaterElementGroup>, targetGroup, )                                                               \
    F(public, qv::Ref<WaterElementList>, sequenceA, qv::New<WaterElementList>())                                       \
    F(public, qv::Ref<WaterElementList>, sequenceB, qv::New<WaterElementList>())                                       \
    F(private_nonserialized, qv::Ref<WaterElementGroupList>, targets, qv::New<WaterElementGroupList>())                \
    F(private_nonserialized, int32_t, stepA, )                                                                         \
    F(private_nonserialized, int32_t, stepB, )                                                                         \
    F(private_nonserialized, bool, armed, true)                                                                        \
    F(private_nonserialized, bool, finishPending, )                                                                    \
    F(private_nonserialized, qv::Ref<Handler>, SequenceFinished, )
class WaterPuzzleMechanism final : public PuzzleItem
{
    QV_CLASS(WaterPuzzleMechanism, PuzzleItem)
    GAME_NODE_HANDLER
    QV_FIELDS(WaterPuzzleMechanism, GAME_WATER_PUZZLE_MECHANISM_FIELDS)
    GAME_NODE_EVENT(SequenceFinished)
  public:
    static constexpr int32_t kSequenceA = 0;
    static constexpr int32_t kSequenceB = 1;
    // An empty sequence warns and finishes from the next update, never inside the call: the caller
    // blocks input after it and SequenceFinished gives the block back.
    void PlaySequenceA() { PlaySequence(kSequenceA); }
    void PlaySequenceB() { PlaySequence(kSequenceB); }
    // Both groups asserted; replaced only when both exist. Then the target list, the items to
    // state 2, the solve undone and the mechanism armed, in any case.
    void Configure(qv::Ref<TarvoEngine::GameObject> source, qv::Ref<TarvoEngine::GameObject> target);
    // The argument is ignored. No current target group raises NullReferenceException.
    void PulseTargets(int32_t ignored);
    void Update();
    // A sequence step's element finished its turn.
    void OnStepTurned(int32_t sequence);
    bool get_IsArmed() const { return armed; }
    qv::Ref<WaterElementGroup> get_SourceGroup() const { return sourceGroup; }
    qv::Ref<WaterElementGroup> get_TargetGroup() const { return targetGroup; }
    qv::Ref<WaterElementGroupList> get_Targets() const { return targets; }

  private:
    void PlaySequence(int32_t sequence);
    void StartStep(int32_t sequence);
    qv::Ref<WaterElementList> Steps(int32_t sequence) const { return sequence == kSequenceA ? sequenceA : sequenceB; }
    bool TargetFinished() const;
};
#undef GAME_WATER_PUZZLE_MECHANISM_FIELDS
} // namespace Game
