#pragma once
// The typewriter the player talks to the machine with. The player turns the daisy wheel to a letter
// and presses the hammer key: the hammer strikes (counted only once its swing reached the stop), the
// letter is printed and the carriage advances; a full line, or the return key, ends the line. A line
// that is a listed word makes the machine type the word's answer itself, letter by letter, through
// the relays on the wheel, the hammer key and the return key (a word that does not fit goes to the
// next line; one longer than a whole line is broken at the line's end). Words entered in list order
// raise CorrectWord1-4, others WordOutOfSequence, the end of each answer FinishedWriting. Missing
// parts are reported at Start; with a relay missing an answer is dropped and FinishedWriting raised
// at once. An empty paperGears counts as a platen that is not moving. Nothing of it is saved, and
// its paper starts afresh after a load.
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriterButton.h"
#include "Game/UI/Typewriter/CarriageFeed.h"
#include "Game/UI/Typewriter/PlatenRotator.h"
#include "Game/UI/Typewriter/PrintedTextDisplay.h"
#include "Game/UI/Typewriter/SwingArm.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_TYPEWRITER_WORD_FIELDS(F)                                                                     \
    F(public, qv::Ref<System::String>, wordKey, System::String::Empty())                                               \
    F(public, qv::Ref<System::String>, answerKey1, System::String::Empty())                                            \
    F(public, qv::Ref<System::String>, answerKey2, System::String::Empty())                                            \
    F(public, int32_t, number, -1)
// Scene data: a recognised word and the two lines of its answer, as text keys.
class PuzzleItemTypewriterWord final : public System::Object
{
    QV_CLASS(PuzzleItemTypewriterWord, System::Object)
    QV_FIELDS(PuzzleItemTypewriterWord, GAME_PUZZLE_ITEM_TYPEWRITER_WORD_FIELDS)
};
#undef GAME_PUZZLE_ITEM_TYPEWRITER_WORD_FIELDS

using TypewriterWordList = System::Collections::Generic::List<qv::Ref<PuzzleItemTypewriterWord>>;
using PlatenRotatorArray = qv::Array<qv::Ref<PlatenRotator>>;

struct PuzzleItemTypewriterWordHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
{
    QV_DELEGATE(PuzzleItemTypewriterWordHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
};

#define GAME_PUZZLE_ITEM_TYPEWRITER_FIELDS(F)                                                                          \
    F(public, qv::Ref<PuzzleItemTypewriterHammerButton>, hammerKey, )                                                  \
    F(public, qv::Ref<PuzzleItemTypewriterButton>, returnKey, )                                                        \
    F(public, qv::Ref<PuzzleItemRotateBetweenPointsWithSegments>, daisyWheel, )                                        \
    F(public, qv::Ref<SwingArm>, hammer, )                                                                             \
    F(public, qv::Ref<CarriageFeed>, carriage, )                                                                       \
    F(public, int32_t, lineLength, 10)                                                                                 \
    F(public, qv::Ref<PlatenRotatorArray>, paperGears, )                                                               \
    F(public, qv::Ref<PrintedTextDisplay>, paper, )                                                                    \
    F(public, qv::Ref<TypewriterWordList>, words, qv::New<TypewriterWordList>())                                       \
    F(public, qv::Ref<TarvoEngine::AudioClip>, emptyReturnSound, )                                                     \
    F(public, qv::Ref<TarvoEngine::AudioClip>, returnSound, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, wordSound, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, writingLoop, )                                                          \
    F(private_nonserialized, qv::Ref<PuzzleItemTypewriterWordHandler>, CorrectWord1, )                                 \
    F(private_nonserialized, qv::Ref<PuzzleItemTypewriterWordHandler>, CorrectWord2, )                                 \
    F(private_nonserialized, qv::Ref<PuzzleItemTypewriterWordHandler>, CorrectWord3, )                                 \
    F(private_nonserialized, qv::Ref<PuzzleItemTypewriterWordHandler>, CorrectWord4, )                                 \
    F(private_nonserialized, qv::Ref<PuzzleItemTypewriterWordHandler>, WordOutOfSequence, )                            \
    F(private_nonserialized, qv::Ref<Handler>, FinishedWriting, )                                                      \
    F(private_nonserialized, int32_t, lastWordIndex, -1)                                                               \
    F(private_nonserialized, int32_t, column, )                                                                        \
    F(private_nonserialized, qv::Ref<MessageRelay>, hammerKeyAction, )                                                 \
    F(private_nonserialized, qv::Ref<MessageRelay>, returnKeyAction, )                                                 \
    F(private_nonserialized, qv::Ref<MessageRelay>, daisyWheelAction, )                                                \
    F(private_nonserialized, qv::Ref<System::String>, answerLine1, System::String::Empty())                            \
    F(private_nonserialized, qv::Ref<System::String>, answerLine2, System::String::Empty())                            \
    F(private_nonserialized, bool, typingSecondLine, )                                                                 \
    F(private_nonserialized, bool, lastAnswerHadSecondLine, )                                                          \
    F(private_nonserialized, bool, busy, )                                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, writingSource, )                                       \
    F(private_nonserialized, bool, awaitingStrike, )                                                                   \
    F(private_nonserialized, bool, m_HammerAtStop, )                                                                   \
    F(private_nonserialized, bool, m_BreakingWord, )
class PuzzleItemTypewriter final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTypewriter, PuzzleItem)
    QV_FIELDS(PuzzleItemTypewriter, GAME_PUZZLE_ITEM_TYPEWRITER_FIELDS)
  public:
    using Word = PuzzleItemTypewriterWord;
    using WordHandler = PuzzleItemTypewriterWordHandler;
    QV_EVENT_ACCESSORS(CorrectWord1, WordHandler)
    QV_EVENT_ACCESSORS(CorrectWord2, WordHandler)
    QV_EVENT_ACCESSORS(CorrectWord3, WordHandler)
    QV_EVENT_ACCESSORS(CorrectWord4, WordHandler)
    QV_EVENT_ACCESSORS(WordOutOfSequence, WordHandler)
    GAME_NODE_EVENT(FinishedWriting)

    void Start();
    void Update();
    void OnReturnPressed();
    void OnHammerReachedEnd();
    // One character printed: the answer's next one while an answer is pending, else the wheel's
    // letter. Ignored unless the hammer's swing reached its stop.
    void OnHammerStruck();
    void OnCarriageReturned();
    // One step of the machine's answer; waits (busy) while the carriage or the paper moves.
    void ContinueWriting();
    bool get_LastAnswerHadSecondLine() const { return lastAnswerHadSecondLine; }
    int32_t get_Column() const { return column; }
    int32_t get_LastWordIndex() const { return lastWordIndex; }
    // Whether an answer is still to be typed.
    bool get_IsWriting() const;

  private:
    void EndLine();
    void TypeAnswerCharacter(qv::Ref<System::String>& text);
    // The carriage returning or the first paper gear turning (an empty or unset list: not moving).
    bool MechanismBusy();
    bool RelaysPresent() const;
    void FinishAnswer();
};
#undef GAME_PUZZLE_ITEM_TYPEWRITER_FIELDS
} // namespace Game
