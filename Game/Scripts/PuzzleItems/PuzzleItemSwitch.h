#pragma once
// A two-position toggle (a lever or rocker) confined between 0 (off) and throwAngle (on): let go,
// it accelerates at snapAcceleration towards the side it is nearer to. Each change of side clicks
// and raises SwitchChanged; resting on, untouched, it is solved (it never unsolves itself). Graphs
// force it to a side: SetForcedState waits for the next step, ForceOff unsolves and wakes it, and
// a save during a forced move stores where the move ends. Resting against the stop of its side it
// adds no speed, so it sleeps. A restored switch takes its side from the restored angle.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SWITCH_FIELDS(F)                                                                              \
    F(public, float, throwAngle, 90.0f)                                                                                \
    F(public, float, snapAcceleration, 90.0f)                                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, clickClip, )                                                            \
    F(protected_nonserialized, bool, isOn, )                                                                           \
    F(private_nonserialized, qv::Ref<Handler>, SwitchChanged, )                                                        \
    F(protected_nonserialized, bool, forced, )                                                                         \
    F(protected_nonserialized, bool, forcedOn, )
class PuzzleItemSwitch : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemSwitch, PuzzleItemRotate)
  public:
    struct Handler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(Handler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    QV_FIELDS(PuzzleItemSwitch, GAME_PUZZLE_ITEM_SWITCH_FIELDS)
  public:
    QV_EVENT_ACCESSORS(SwitchChanged, Handler)

    void SetForcedState(bool on);
    void ForceOff();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The side follows the restored angle, so a restored switch raises no change for where it stands.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

    bool get_IsOn() const { return isOn; }
    bool get_Forced() const { return forced; }
};
#undef GAME_PUZZLE_ITEM_SWITCH_FIELDS
} // namespace Game
