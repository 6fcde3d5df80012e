#pragma once
// The typewriter's keys. Each is pressed and released by a finger (the TouchReceiver's touch-added
// and touch-removed messages) or by the typewriter itself (the begin and end messages of the
// MessageRelay on the key's object); both pairs do the same. PuzzleItemTypewriterButton slides in
// by pressDistance on every press (a second press adds to it) and back to its start-up position on
// release, calling Pressed on each press. PuzzleItemTypewriterHammerButton tilts, sounds and swings
// its hammer unless blocked; its release always restores it, sounds, calls Released and returns the
// hammer. An unset hammer is reported at Start and then skipped.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/UI/Typewriter/SwingArm.h"

namespace Game
{
struct PuzzleItemTypewriterButtonCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(PuzzleItemTypewriterButtonCallback, void())
};

#define GAME_PUZZLE_ITEM_TYPEWRITER_BUTTON_FIELDS(F)                                                                   \
    F(public, TarvoEngine::Vector3, pressDirection, )                                                                  \
    F(public, float, pressDistance, 0.5f)                                                                              \
    F(public_nonserialized, qv::Ref<PuzzleItemTypewriterButtonCallback>, Pressed, )                                    \
    F(private_nonserialized, TarvoEngine::Vector3, restPosition, )
class PuzzleItemTypewriterButton final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTypewriterButton, PuzzleItem)
    QV_FIELDS(PuzzleItemTypewriterButton, GAME_PUZZLE_ITEM_TYPEWRITER_BUTTON_FIELDS)
  public:
    using Callback = PuzzleItemTypewriterButtonCallback;
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo>) { Press(); }
    void OnTouchRemoved(qv::Ref<TouchInfo>) { Release(); }
    void OnRelayBegin() { Press(); }
    void OnRelayEnd() { Release(); }
    void Press();
    void Release();
    TarvoEngine::Vector3 get_RestPosition() const { return restPosition; }
};
#undef GAME_PUZZLE_ITEM_TYPEWRITER_BUTTON_FIELDS

#define GAME_PUZZLE_ITEM_TYPEWRITER_HAMMER_BUTTON_FIELDS(F)                                                            \
    F(public, TarvoEngine::Vector3, pressAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                               \
    F(public, float, pressAngle, 20.0f)                                                                                \
    F(public, qv::Ref<AudioClipList>, pressSounds, qv::New<AudioClipList>())                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, releaseSound, )                                                         \
    F(public, qv::Ref<SwingArm>, hammer, )                                                                             \
    F(public_nonserialized, qv::Ref<PuzzleItemTypewriterButtonCallback>, Released, )                                   \
    F(public_nonserialized, bool, blocked, )                                                                           \
    F(private_nonserialized, TarvoEngine::Quaternion, restRotation, TarvoEngine::Quaternion::get_identity())
class PuzzleItemTypewriterHammerButton final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTypewriterHammerButton, PuzzleItem)
    QV_FIELDS(PuzzleItemTypewriterHammerButton, GAME_PUZZLE_ITEM_TYPEWRITER_HAMMER_BUTTON_FIELDS)
  public:
    using Callback = PuzzleItemTypewriterButtonCallback;
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo>) { Press(); }
    void OnTouchRemoved(qv::Ref<TouchInfo>) { Release(); }
    void OnRelayBegin() { Press(); }
    void OnRelayEnd() { Release(); }
    void Press();
    void Release();
};
#undef GAME_PUZZLE_ITEM_TYPEWRITER_HAMMER_BUTTON_FIELDS
} // namespace Game
