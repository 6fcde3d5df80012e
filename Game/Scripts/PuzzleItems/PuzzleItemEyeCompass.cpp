/*
 * Collects letters from the dial's callbacks into one string and judges it when the dial is let
 * go. Start hooks the handlers to the dial and the eye; from then on control comes in through
 * those callbacks. The string entered is the shared state: its length picks the wheel for the next
 * letter, IsCorrect compares it, and an active release empties it. The right word does not solve
 * the item by itself, as Solve is called from the eye's arrival callback.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemEyeCompass.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemEyeCompass::IncorrectSolutionEnteredHandler, "",
                          "IncorrectSolutionEnteredHandler", Game::PuzzleItemEyeCompass)
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemEyeCompass::DialMovedWhenInactiveHandler, "", "DialMovedWhenInactiveHandler",
                          Game::PuzzleItemEyeCompass)
QV_DEFINE_TYPE(Game::PuzzleItemEyeCompass, "", Game::Names::kPuzzleItemEyeCompassClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Eye Compass/Eye Compass");
    t.Method<&PuzzleItemEyeCompass::Start>("Start");
    t.Method<&PuzzleItemEyeCompass::OnDialMoved>("OnDialMoved");
    t.Method<&PuzzleItemEyeCompass::OnLetterSelected>("OnLetterSelected");
    t.Method<&PuzzleItemEyeCompass::OnDialReleased>("OnDialReleased");
    t.Method<&PuzzleItemEyeCompass::OnEyeArrived>("OnEyeArrived");
    t.Method<&PuzzleItemEyeCompass::IsCorrect>("IsCorrect");
    t.Method<&PuzzleItemEyeCompass::add_IncorrectSolutionEntered>("add_IncorrectSolutionEntered");
    t.Method<&PuzzleItemEyeCompass::remove_IncorrectSolutionEntered>("remove_IncorrectSolutionEntered");
    t.Method<&PuzzleItemEyeCompass::add_DialMovedWhenInactive>("add_DialMovedWhenInactive");
    t.Method<&PuzzleItemEyeCompass::remove_DialMovedWhenInactive>("remove_DialMovedWhenInactive");
}

namespace Game
{
namespace
{
// Scene data at fault: the assertion and one warning, "<text><object>".
void CompassExpect(bool condition, const char* text, const qv::Ref<TarvoEngine::GameObject>& go)
{
    if (!condition)
        GameDebug::AssertAndWarn(text, go);
}
} // namespace

// The checks only report. Start carries on after a failed one, so the handlers test the parts they
// use again.
void PuzzleItemEyeCompass::Start()
{
    PuzzleItem::Start();
    const qv::Ref<TarvoEngine::GameObject> go = get_gameObject();
    CompassExpect(qv::IsLive(dial.get()), Names::kEyeCompassNoDial, go);
    CompassExpect(!letterSpinners.IsNull(), Names::kEyeCompassNoWheels, go);
    CompassExpect(qv::IsLive(eye.get()), Names::kEyeCompassNoEye, go);
    CompassExpect(!letters.IsNull(), Names::kEyeCompassNoLetters, go);
    CompassExpect(qv::IsLive(face.get()), Names::kEyeCompassNoFace, go);
    const int32_t wheels = letterSpinners.IsNull() ? 0 : letterSpinners->Length();
    // The word needs one character per wheel: "OWL" needs three. Letters past the last wheel are
    // dropped, so a longer word could not be entered. A missing wheel array counts as 0 wheels.
    CompassExpect(!solution.IsNull() && solution->Length() == wheels, Names::kEyeCompassBadSolution, go);
    // Gathered into one flag, so several empty slots give a single warning.
    bool wheelsLive = true;
    for (int32_t i = 0; i < wheels; ++i)
        wheelsLive = wheelsLive && qv::IsLive(letterSpinners->Data()[i].get());
    CompassExpect(wheelsLive, Names::kEyeCompassNullWheel, go);
    if (qv::IsLive(dial.get()))
    {
        // Combine adds to the handlers already on the dial, where a plain assignment would drop
        // them.
        dial->Moved = qv::Combine<PuzzleItemCompassDial::Callback>(
            dial->Moved, qv::MakeDelegate<PuzzleItemCompassDial::Callback, &PuzzleItemEyeCompass::OnDialMoved>(this));
        dial->NotchReached = qv::Combine<PuzzleItemCompassDial::NotchCallback>(
            dial->NotchReached,
            qv::MakeDelegate<PuzzleItemCompassDial::NotchCallback, &PuzzleItemEyeCompass::OnLetterSelected>(this));
        dial->Released = qv::Combine<PuzzleItemCompassDial::Callback>(
            dial->Released,
            qv::MakeDelegate<PuzzleItemCompassDial::Callback, &PuzzleItemEyeCompass::OnDialReleased>(this));
    }
    if (qv::IsLive(eye.get()))
        eye->arrivalCallback = qv::Combine<Eye::ArrivedCallback>(
            eye->arrivalCallback, qv::MakeDelegate<Eye::ArrivedCallback, &PuzzleItemEyeCompass::OnEyeArrived>(this));
}

void PuzzleItemEyeCompass::OnDialMoved()
{
    if (get_IsActive() && qv::IsLive(eye.get()) && qv::IsLive(dial.get()))
        eye->LookAt(dial->FingerPoint());
}

void PuzzleItemEyeCompass::OnLetterSelected(int32_t index)
{
    if (!get_IsActive() || letterSpinners.IsNull())
        return;
    // The length of entered serves as the wheel index: with "O" entered the next letter goes to
    // wheel 1. This holds only while each string in letters is one character long.
    const int32_t position = entered.IsNull() ? 0 : entered->Length();
    if (position >= letterSpinners->Length())
        return;
    const int32_t count = letters.IsNull() ? 0 : letters->Length();
    // Scene data: the dial has more notches than the compass has letters.
    if (count == 0)
    {
        // No letter to clamp to.
        GameDebug::AssertAndWarn(Names::kEyeCompassNoLetters, get_gameObject());
        return;
    }
    if (index >= count)
        GameDebug::AssertAndWarn(Names::kEyeCompassBadLetter, get_gameObject());
    // With 4 letters, index 5 becomes 3. The clamped value is used for both the word and the
    // wheel, so the wheel shows the letter that was added.
    const int32_t c = std::clamp(index, 0, count - 1);
    entered = System::String::Concat(entered.IsNull() ? QV_STR(u"") : entered, letters->Data()[c]);
    // The letter has been added by now, so an empty wheel slot still uses up its place and later
    // letters keep their own wheels.
    if (qv::Ref<LetterWheel> wheel = letterSpinners->Data()[position]; qv::IsLive(wheel.get()))
        wheel->ShowIndex(c);
}

bool PuzzleItemEyeCompass::IsCorrect() const
{
    // A compass without a word has none to match.
    if (solution.IsNull() || entered.IsNull())
        return false;
    // An ordinal comparison matches exact characters: "owl" or the unfinished "OW" does not match
    // "OWL".
    return System::String::CompareOrdinal(entered, solution) == 0;
}

void PuzzleItemEyeCompass::OnDialReleased()
{
    if (!get_IsActive())
    {
        RaiseEvent(DialMovedWhenInactive, this);
        return;
    }
    // The wheels are reset only in the wrong branch, so the right word stays on show.
    if (IsCorrect())
    {
        if (!correctSound.IsNull())
            SoundPool::PlayClip(correctSound, nullptr, 1.0f);
        // The arrival this asks for leads to OnEyeArrived and so to Solve; the wrong branch uses
        // LookUp instead.
        if (qv::IsLive(eye.get()))
            eye->LookUpAndNotify();
        if (qv::IsLive(dial.get()))
            dial->SetState(0);
    }
    else
    {
        if (!incorrectSound.IsNull())
            SoundPool::PlayClip(incorrectSound, nullptr, 1.0f);
        if (!letterSpinners.IsNull())
            for (int32_t i = 0; i < letterSpinners->Length(); ++i)
                if (qv::Ref<LetterWheel> wheel = letterSpinners->Data()[i]; qv::IsLive(wheel.get()))
                    wheel->Reset();
        if (qv::IsLive(eye.get()))
            eye->LookUp();
        // Raised before entered is emptied, so a handler can still read the rejected word through
        // get_Entered.
        RaiseEvent(IncorrectSolutionEntered, this);
    }
    // Emptied after either outcome, so the next drag starts again at wheel 0. Without this the new
    // letters would be appended to the old word.
    entered = QV_STR(u"");
}
} // namespace Game
