#pragma once
// A safe's wheel lock: one dial sets several hidden wheels (NotchedRotator) in turn. The first whole
// segment move after a lift fixes the direction; turning on that way feeds angle to the wheel being
// set; each reversal moves on to the next wheel, and one after the last starts again at wheel 0.
// Lifting the finger stops the dial and restarts the sequence; with no finger on it the lock is
// solved as soon as every wheel is at its target, and otherwise sends the wheels back and plays
// failClip once per lift. A segmentCount below 1 (or a gearRatio not finite) switches it off.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/Scene/NotchedRotator.h"

namespace Game
{
using NotchedRotatorList = System::Collections::Generic::List<qv::Ref<NotchedRotator>>;

#define GAME_PUZZLE_ITEM_SAFE_LOCK_FIELDS(F)                                                                           \
    F(public, qv::Ref<NotchedRotatorList>, wheels, qv::New<NotchedRotatorList>())                                      \
    F(public, int32_t, segmentCount, 8)                                                                                \
    F(public, float, gearRatio, 1.0f)                                                                                  \
    F(public, qv::Ref<AudioClipList>, tickClips, qv::New<AudioClipList>())                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, reverseClip, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, failClip, )                                                             \
    F(protected_nonserialized, int32_t, currentWheel, )                                                                \
    F(protected_nonserialized, int32_t, lastDirection, )                                                               \
    F(protected_nonserialized, int32_t, lastHalfSegment, )                                                             \
    F(protected_nonserialized, bool, failPlayed, )
class PuzzleItemSafeLock : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemSafeLock, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemSafeLock, GAME_PUZZLE_ITEM_SAFE_LOCK_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    void OnTouchRemoved(qv::Ref<TouchInfo> touch) override;
    // A move between whole segments: a tick, the direction (the shorter way round), a reversal.
    void OnSegmentMoved(int32_t oldSegment, int32_t newSegment);
    void ResetSequence();
    void CheckCombination();
    int32_t get_CurrentWheel() const { return currentWheel; }
    int32_t get_LastDirection() const { return lastDirection; }

  private:
    int32_t WheelCount() const { return wheels.IsNull() ? 0 : wheels->get_Count(); }
    template <class F> void ForEachWheel(F&& f)
    {
        for (int32_t i = 0; i < WheelCount(); ++i)
            if (qv::Ref<NotchedRotator> w = wheels->get_Item(i); qv::IsLive(w.get()))
                f(i, w);
    }
};
#undef GAME_PUZZLE_ITEM_SAFE_LOCK_FIELDS
} // namespace Game
