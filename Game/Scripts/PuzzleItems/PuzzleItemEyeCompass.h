#pragma once
// A word spelt with a compass dial: in one drag every letter the dial comes to point at is added to
// the word and shown on the next letter wheel; letting go submits it. The right word plays a sound,
// locks the dial and turns the eye back up, and the compass is solved when the eye has arrived; a
// wrong one plays another sound, blanks the wheels, turns the eye up and raises
// IncorrectSolutionEntered. Let go while the compass is not active, the dial only raises
// DialMovedWhenInactive. Missing parts are reported at Start naming the object and skipped; a null
// solution never matches.
#include "Game/Core/Mechanisms/Eye.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/PuzzleItems/LetterWheel.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCompassDial.h"

namespace Game
{
using LetterWheelArray = qv::Array<qv::Ref<LetterWheel>>;
using CompassLetterArray = qv::Array<qv::Ref<System::String>>;

#define GAME_PUZZLE_ITEM_EYE_COMPASS_FIELDS(F)                                                                         \
    F(public, qv::Ref<PuzzleItemCompassDial>, dial, )                                                                  \
    F(public, qv::Ref<LetterWheelArray>, letterSpinners, )                                                             \
    F(public, qv::Ref<Eye>, eye, )                                                                                     \
    F(public, qv::Ref<CompassLetterArray>, letters, )                                                                  \
    F(public, qv::Ref<Face>, face, )                                                                                   \
    F(public, qv::Ref<System::String>, solution, QV_STR(u"OWL"))                                                       \
    F(public, qv::Ref<TarvoEngine::AudioClip>, correctSound, )                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, incorrectSound, )                                                       \
    F(private_nonserialized, qv::Ref<IncorrectSolutionEnteredHandler>, IncorrectSolutionEntered, )                     \
    F(private_nonserialized, qv::Ref<DialMovedWhenInactiveHandler>, DialMovedWhenInactive, )                           \
    F(protected_nonserialized, qv::Ref<System::String>, entered, QV_STR(u""))
class PuzzleItemEyeCompass final : public PuzzleItem
{
    QV_CLASS(PuzzleItemEyeCompass, PuzzleItem)
  public:
    struct IncorrectSolutionEnteredHandler final
        : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(IncorrectSolutionEnteredHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    struct DialMovedWhenInactiveHandler final
        : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(DialMovedWhenInactiveHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    QV_FIELDS(PuzzleItemEyeCompass, GAME_PUZZLE_ITEM_EYE_COMPASS_FIELDS)
  public:
    QV_EVENT_ACCESSORS(IncorrectSolutionEntered, IncorrectSolutionEnteredHandler)
    QV_EVENT_ACCESSORS(DialMovedWhenInactive, DialMovedWhenInactiveHandler)

    void Start();
    void OnDialMoved();
    // Past the word's end the letter is ignored; an index outside letters is asserted and clamped.
    void OnLetterSelected(int32_t index);
    void OnDialReleased();
    void OnEyeArrived() { Solve(); }
    bool IsCorrect() const;
    qv::Ref<System::String> get_Entered() const { return entered; }
};
#undef GAME_PUZZLE_ITEM_EYE_COMPASS_FIELDS
} // namespace Game
