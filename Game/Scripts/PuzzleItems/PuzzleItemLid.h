#pragma once
// A lid held shut by push buttons. While some of them are held it creaks (once per lift) and eases
// up to its lift angle, lowering again when they are let go; once all of them are held at the same
// moment it plays its opening sound and swings open by itself for good, solved when it gets there.
// An empty list opens at once, silently. Null entries of the list are reported once at Start and
// skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"

namespace Game
{
using PuzzleItemButtonList = System::Collections::Generic::List<qv::Ref<PuzzleItemButton>>;

#define GAME_PUZZLE_ITEM_LID_FIELDS(F)                                                                                 \
    F(public, qv::Ref<PuzzleItemButtonList>, buttons, qv::New<PuzzleItemButtonList>())                                 \
    F(public, float, liftRate, 0.1f)                                                                                   \
    F(public, float, openRate, 0.3f)                                                                                   \
    F(public, float, liftAngle, 90.0f)                                                                                 \
    F(public, float, openAngle, 170.0f)                                                                                \
    F(public, qv::Ref<TarvoEngine::AudioClip>, creakClip, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, openClip, )                                                             \
    F(protected_nonserialized, TarvoEngine::Quaternion, liftRotation, )                                                \
    F(protected_nonserialized, TarvoEngine::Quaternion, openRotation, )                                                \
    F(protected_nonserialized, TarvoEngine::Quaternion, closedRotation, )                                              \
    F(protected_nonserialized, bool, opening, )                                                                        \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, creakSource, )                                       \
    F(protected_nonserialized, bool, creakStarted, )
class PuzzleItemLid : public PuzzleItem
{
    QV_CLASS(PuzzleItemLid, PuzzleItem)
    QV_FIELDS(PuzzleItemLid, GAME_PUZZLE_ITEM_LID_FIELDS)
  public:
    void Start();
    void Update();
    bool get_IsOpening() const { return opening; }
    bool get_CreakStarted() const { return creakStarted; }
    qv::Ref<TarvoEngine::AudioSource> get_CreakSource() const { return creakSource; }
};
#undef GAME_PUZZLE_ITEM_LID_FIELDS
} // namespace Game
