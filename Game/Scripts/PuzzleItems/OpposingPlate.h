#pragma once
// A plate turned about one axis in equal steps (segments). It counts every turn applied through it,
// so its step is a count in its own direction of travel; it snaps to the nearest step and reports
// which entry of its solution table it stands on. The saved record holds the table, not the turn.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using SolutionList = System::Collections::Generic::List<int32_t>;

// The table travels as a list: the save file's writer takes lists, not arrays.
#define GAME_OPPOSING_PLATE_STATE_FIELDS(F) F(public, qv::Ref<SolutionList>, Solutions, qv::New<SolutionList>())
class OpposingPlateState final : public SavedState
{
    QV_CLASS(OpposingPlateState, SavedState)
    QV_FIELDS(OpposingPlateState, GAME_OPPOSING_PLATE_STATE_FIELDS)
};
#undef GAME_OPPOSING_PLATE_STATE_FIELDS

#define GAME_OPPOSING_PLATE_FIELDS(F)                                                                                  \
    F(public, TarvoEngine::Vector3, Axis, TarvoEngine::Vector3::get_up())                                              \
    F(public, int32_t, Segments, 1)                                                                                    \
    F(public, float, SnapSpeed, 1.0f)                                                                                  \
    F(public, qv::Ref<qv::Array<int32_t>>, Solutions, qv::Array<int32_t>::New(0))                                      \
    F(private_nonserialized, float, Angle, )                                                                           \
    F(private_nonserialized, bool, Snapping, )                                                                         \
    F(private_nonserialized, float, TargetAngle, )
class OpposingPlate final : public SaveableBehaviour
{
    QV_CLASS(OpposingPlate, SaveableBehaviour)
    QV_FIELDS(OpposingPlate, GAME_OPPOSING_PLATE_FIELDS)
  public:
    using State = OpposingPlateState;
    // The most entries a saved table may hold.
    static constexpr int32_t kMaxSolutions = 64;

    // Segments below 1 are asserted (naming the object) and count as 1 from then on.
    void Start();
    void Update();
    // About Axis in the plate's own space; stops a snap where it stands. A turn that is not finite
    // is ignored.
    void Rotate(float degrees);
    void Snap();
    // Angle in whole steps, a remainder beyond half a step rounding away from zero.
    int32_t get_CurrentStep();
    // The step modulo Segments without its sign: one step back is segment 1.
    int32_t get_CurrentSegment();
    // The first entry equal to the current segment; -1 and false when none.
    bool FindSolution(int32_t& index);
    float get_Angle() const { return Angle; }
    bool get_Snapping() const { return Snapping; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A table longer than kMaxSolutions or with an entry outside 0..Segments-1 keeps the authored
    // one, with one error naming the save key.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    int32_t SegmentCount() const { return Segments < 1 ? 1 : Segments; }
};
#undef GAME_OPPOSING_PLATE_FIELDS
} // namespace Game
