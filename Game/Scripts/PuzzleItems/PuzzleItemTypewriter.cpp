/*
 * Prints the player's strikes and types an answer when a finished line matches a listed word.
 * Start hooks up the parts: the hammer sets a flag at its stop and prints as it starts back, a
 * full line or the return key leads to EndLine, and the carriage's return feeds the paper. EndLine
 * fills answerLine1 and answerLine2, which OnHammerStruck then uses up in place of the wheel's
 * letter. ContinueWriting takes one step per call, on the wheel, the hammer key or the return key,
 * and is called again by a relay's OnEnded or, while busy, by Update.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriter.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/UI/TextManager.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE_FULL(Game::PuzzleItemTypewriterWord, "", "Word", &Game::PuzzleItemTypewriter::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemTypewriterWordHandler, "", "WordHandler", Game::PuzzleItemTypewriter)
QV_DEFINE_TYPE(Game::PuzzleItemTypewriter, "", Game::Names::kPuzzleItemTypewriterClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Typewriter");
    t.FieldAttr("CorrectWord1", &TarvoEngine::TooltipAttribute::s_Type, "1st correct word entered");
    t.FieldAttr("CorrectWord2", &TarvoEngine::TooltipAttribute::s_Type, "2nd correct word entered");
    t.FieldAttr("CorrectWord3", &TarvoEngine::TooltipAttribute::s_Type, "3rd correct word entered");
    t.FieldAttr("CorrectWord4", &TarvoEngine::TooltipAttribute::s_Type, "4th correct word entered");
    t.FieldAttr("WordOutOfSequence", &TarvoEngine::TooltipAttribute::s_Type, "Correct word entered out of sequence");
    t.FieldAttr("FinishedWriting", &TarvoEngine::TooltipAttribute::s_Type, "AI finished writing");
    t.Method<&PuzzleItemTypewriter::Start>("Start");
    t.Method<&PuzzleItemTypewriter::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTypewriter::ContinueWriting>("ContinueWriting");
    t.Method<&PuzzleItemTypewriter::get_LastAnswerHadSecondLine>("get_LastAnswerHadSecondLine");
    t.Method<&PuzzleItemTypewriter::add_CorrectWord1>("add_CorrectWord1");
    t.Method<&PuzzleItemTypewriter::remove_CorrectWord1>("remove_CorrectWord1");
    t.Method<&PuzzleItemTypewriter::add_CorrectWord2>("add_CorrectWord2");
    t.Method<&PuzzleItemTypewriter::remove_CorrectWord2>("remove_CorrectWord2");
    t.Method<&PuzzleItemTypewriter::add_CorrectWord3>("add_CorrectWord3");
    t.Method<&PuzzleItemTypewriter::remove_CorrectWord3>("remove_CorrectWord3");
    t.Method<&PuzzleItemTypewriter::add_CorrectWord4>("add_CorrectWord4");
    t.Method<&PuzzleItemTypewriter::remove_CorrectWord4>("remove_CorrectWord4");
    t.Method<&PuzzleItemTypewriter::add_WordOutOfSequence>("add_WordOutOfSequence");
    t.Method<&PuzzleItemTypewriter::remove_WordOutOfSequence>("remove_WordOutOfSequence");
    t.Method<&PuzzleItemTypewriter::add_FinishedWriting>("add_FinishedWriting");
    t.Method<&PuzzleItemTypewriter::remove_FinishedWriting>("remove_FinishedWriting");
}

namespace Game
{
namespace
{
constexpr float kKeyPressTime = 0.1f;
constexpr float kReturnPressTime = 0.01f;

void PlayTypewriterClip(const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

// The upper-case text of the key, with a line break after it when it is not empty.
qv::Ref<System::String> AnswerLine(const qv::Ref<System::String>& key)
{
    if (System::String::IsNullOrEmpty(key))
        return System::String::Empty();
    qv::Ref<System::String> text = TextManager::Localize(key);
    if (System::String::IsNullOrEmpty(text))
        return System::String::Empty();
    // A text "Yes" becomes "YES" and a break. ContinueWriting meets that break last and presses
    // return for it, while an empty answer line causes no press.
    return System::String::Concat(text->ToUpper(), System::String::FromUtf8("\n"));
}

qv::Ref<System::String> WithoutLeadingBlanks(const qv::Ref<System::String>& text)
{
    const std::u16string_view v = text->View();
    // The search gives npos when there are only blanks; min turns that into the length, so "  AB"
    // becomes "AB" and "   " becomes empty. A line break is not a blank here and stays.
    const size_t at = std::min(v.find_first_not_of(u' '), v.size());
    return at == 0 ? text : System::String::FromUtf16(v.substr(at));
}
} // namespace

void PuzzleItemTypewriter::Start()
{
    PuzzleItem::Start();
    qv::Ref<TarvoEngine::GameObject> go = get_gameObject();
    const struct
    {
        bool present;
        const char* text;
    } parts[] = {
        {qv::IsLive(hammerKey.get()), Names::kTypewriterNoHammerKey},
        {qv::IsLive(returnKey.get()), Names::kTypewriterNoReturnKey},
        {qv::IsLive(daisyWheel.get()), Names::kTypewriterNoDaisyWheel},
        {qv::IsLive(hammer.get()), Names::kTypewriterNoHammer},
        {qv::IsLive(carriage.get()), Names::kTypewriterNoCarriage},
        {!paperGears.IsNull() && paperGears->Length() > 0, Names::kTypewriterNoPaperGears},
        {qv::IsLive(paper.get()), Names::kTypewriterNoPaper},
    };
    // A missing part does not stop the setup; the code below and the callbacks test a part before
    // using it.
    for (const auto& part : parts)
        if (!part.present)
            GameDebug::AssertAndWarn(part.text, go);

    // Combine adds to the handlers already set on the part, so those keep being called.
    if (qv::IsLive(returnKey.get()))
        returnKey->Pressed = qv::Combine<PuzzleItemTypewriterButton::Callback>(
            returnKey->Pressed,
            qv::MakeDelegate<PuzzleItemTypewriterButton::Callback, &PuzzleItemTypewriter::OnReturnPressed>(this));
    if (qv::IsLive(hammer.get()))
    {
        hammer->onReachedEnd = qv::Combine<SwingArm::ReachedEndHandler>(
            hammer->onReachedEnd,
            qv::MakeDelegate<SwingArm::ReachedEndHandler, &PuzzleItemTypewriter::OnHammerReachedEnd>(this));
        hammer->onReturnStarted = qv::Combine<SwingArm::ReturnStartedHandler>(
            hammer->onReturnStarted,
            qv::MakeDelegate<SwingArm::ReturnStartedHandler, &PuzzleItemTypewriter::OnHammerStruck>(this));
    }
    if (qv::IsLive(carriage.get()))
        carriage->onReturned = qv::Combine<CarriageFeed::ReturnedHandler>(
            carriage->onReturned,
            qv::MakeDelegate<CarriageFeed::ReturnedHandler, &PuzzleItemTypewriter::OnCarriageReturned>(this));

    // Each relay the machine presses a part through; a part that is itself missing was reported above.
    const struct
    {
        qv::Ref<TarvoEngine::Component> part;
        qv::Ref<MessageRelay>* relay;
    } relays[] = {
        {hammerKey, &hammerKeyAction},
        {returnKey, &returnKeyAction},
        {daisyWheel, &daisyWheelAction},
    };
    for (const auto& r : relays)
    {
        if (!qv::IsLive(r.part.get()))
            continue;
        qv::Ref<TarvoEngine::GameObject> partObject = r.part->get_gameObject();
        *r.relay = partObject->GetComponent<MessageRelay>();
        // A relay that is not live is stored as null, because RelaysPresent and ContinueWriting
        // test these fields for null only.
        if (!qv::IsLive(r.relay->get()))
        {
            *r.relay = nullptr;
            GameDebug::AssertAndWarnWithContext(
                System::String::Concat(System::String::FromUtf8(Names::kTypewriterNoRelay), partObject->get_name()),
                go);
            continue;
        }
        (*r.relay)->OnEnded = qv::Combine<MessageRelay::EndedHandler>(
            (*r.relay)->OnEnded,
            qv::MakeDelegate<MessageRelay::EndedHandler, &PuzzleItemTypewriter::ContinueWriting>(this));
    }

    if (qv::IsLive(paper.get()))
    {
        paper->Clear();
        // Its words are not saved, so neither is what they printed.
        paper->ClearOnLoad();
    }
    writingSource = SoundPool::AddLoopSource(go, writingLoop);
}

bool PuzzleItemTypewriter::MechanismBusy()
{
    if (qv::IsLive(carriage.get()) && carriage->returning)
        return true;
    if (paperGears.IsNull() || paperGears->Length() == 0)
        return false;
    // The first gear stands for the rest, since OnCarriageReturned advances them together.
    qv::Ref<PlatenRotator> first = (*paperGears)[0];
    return qv::IsLive(first.get()) && first->moving;
}

bool PuzzleItemTypewriter::RelaysPresent() const
{
    return !hammerKeyAction.IsNull() && !returnKeyAction.IsNull() && !daisyWheelAction.IsNull();
}

bool PuzzleItemTypewriter::get_IsWriting() const
{
    return answerLine1->Length() > 0 || answerLine2->Length() > 0 || awaitingStrike;
}

void PuzzleItemTypewriter::Update()
{
    // Set anew each frame, so the key comes free again by itself once the carriage and the paper
    // are still.
    if (qv::IsLive(hammerKey.get()))
        hammerKey->blocked = MechanismBusy();
    // A step that found the mechanism busy started no relay, so no OnEnded would follow from it to
    // resume the answer; it is tried again from here.
    if (busy)
        ContinueWriting();
    if (!qv::IsLive(writingSource.get()))
        return;
    // The loop sounds while answer text is left, including the closing break, which is taken off
    // only when return is pressed for it.
    if (answerLine1->Length() == 0 && answerLine2->Length() == 0)
    {
        if (writingSource->get_isPlaying())
            writingSource->Stop();
    }
    else if (!writingSource->get_isPlaying())
    {
        qv::Ref<PauseManager> pause = PauseManager::get_Instance();
        // Without a live PauseManager the game counts as running. During a pause the loop is not
        // started again.
        if (!qv::IsLive(pause.get()) || !pause->get_IsPaused())
            writingSource->Play();
    }
}

void PuzzleItemTypewriter::OnReturnPressed()
{
    // At column 0 there is no line to end, so only a sound is played. This also covers an answer
    // whose last character filled the line: EndLine has already run, and the return for its
    // closing break does not feed the paper a second time.
    if (column > 0)
    {
        PlayTypewriterClip(returnSound);
        EndLine();
    }
    else
        PlayTypewriterClip(emptyReturnSound);
}

void PuzzleItemTypewriter::OnHammerReachedEnd()
{
    m_HammerAtStop = true;
}

void PuzzleItemTypewriter::OnHammerStruck()
{
    // A return without a full swing (a blocked key let go) prints nothing.
    if (!m_HammerAtStop)
        return;
    // Used up here, so one full swing prints one character.
    m_HammerAtStop = false;
    if (qv::IsLive(carriage.get()))
        carriage->Advance();
    char16_t c;
    // An answer's character is taken off the text only when it is printed, so until then the steps
    // in ContinueWriting still find it in front. It comes from the text and not from the wheel,
    // which may have no segment for it. With no answer pending, wheel segment 0 prints A and
    // segment 2 prints C.
    if (answerLine1->Length() > 0)
    {
        c = (*answerLine1)[0];
        answerLine1 = answerLine1->Substring(1);
    }
    else if (answerLine2->Length() > 0)
    {
        c = (*answerLine2)[0];
        answerLine2 = answerLine2->Substring(1);
    }
    else
        c = char16_t(u'A' + (qv::IsLive(daisyWheel.get()) ? daisyWheel->get_CurrentSegment() : 0));
    if (qv::IsLive(paper.get()))
        paper->AppendChar(c, typingSecondLine);
    // With lineLength 10 the tenth character brings column to 10 and ends the line, which sets it
    // back to 0.
    column += 1;
    if (column >= lineLength)
        EndLine();
}

void PuzzleItemTypewriter::OnCarriageReturned()
{
    if (!paperGears.IsNull())
        for (int32_t i = 0; i < paperGears->Length(); ++i)
        {
            qv::Ref<PlatenRotator> gear = (*paperGears)[i];
            // A missing gear is skipped with a warning on each carriage return; the others still
            // turn.
            if (qv::IsLive(gear.get()))
                gear->Advance();
            else
                GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kTypewriterNullPaperGear),
                                                       get_gameObject()->get_name()),
                                get_gameObject());
        }
    if (qv::IsLive(paper.get()))
        paper->NewLine();
}

void PuzzleItemTypewriter::EndLine()
{
    // Read before StartReturn, because the carriage's return leads to NewLine and this line would
    // then no longer be the one being written.
    qv::Ref<System::String> line = qv::IsLive(paper.get()) ? paper->GetLastLine() : System::String::Empty();
    int32_t found = -1;
    qv::Ref<Word> word;
    const int32_t count = words.IsNull() ? 0 : words->get_Count();
    // The loop ends at the first match, so word stays on that entry and a duplicate further down
    // the list is not reached.
    for (int32_t i = 0; i < count && found < 0; ++i)
    {
        word = words->get_Item(i);
        if (!word.IsNull() && !word->wordKey.IsNull() &&
            System::String::Equals(TextManager::Localize(word->wordKey), line))
            found = i;
    }
    if (found >= 0)
    {
        // Filled before the events are raised, so a handler that asks get_IsWriting already sees
        // the pending answer.
        answerLine1 = AnswerLine(word->answerKey1);
        answerLine2 = AnswerLine(word->answerKey2);
        PlayTypewriterClip(wordSound);
        // lastWordIndex starts at -1, so index 0 is the first in order and raises CorrectWord1.
        // After that, index 1 raises CorrectWord2, while index 0 again or index 2 raises
        // WordOutOfSequence and leaves lastWordIndex at 0. The answer is set up in both cases.
        if (found == lastWordIndex + 1)
        {
            lastWordIndex = found;
            qv::Ref<WordHandler>* inOrder[] = {&CorrectWord1, &CorrectWord2, &CorrectWord3, &CorrectWord4};
            // From the fifth word on the order is still tracked, but no event is raised for it.
            if (found < 4)
                RaiseEvent(*inOrder[found], this);
        }
        else
            RaiseEvent(WordOutOfSequence, this);
    }
    if (qv::IsLive(carriage.get()))
        carriage->StartReturn();
    column = 0;
    // Without the relays the machine cannot press its keys: the answer is dropped, so graphs
    // waiting for its end go on.
    if (found >= 0 && !RelaysPresent())
    {
        answerLine1 = System::String::Empty();
        answerLine2 = System::String::Empty();
        FinishAnswer();
    }
}

void PuzzleItemTypewriter::FinishAnswer()
{
    // The flag still tells which line the last typed character came from. It is copied before the
    // reset and before the event, so handlers can read get_LastAnswerHadSecondLine.
    lastAnswerHadSecondLine = typingSecondLine;
    typingSecondLine = false;
    m_BreakingWord = false;
    RaiseEvent(FinishedWriting, this);
}

void PuzzleItemTypewriter::ContinueWriting()
{
    if (MechanismBusy())
    {
        busy = true;
        return;
    }
    busy = false;
    // Second half of a character: the wheel has been set, and now the hammer key is pressed. The
    // end of that press calls this method again for the next character.
    if (awaitingStrike)
    {
        awaitingStrike = false;
        if (!hammerKeyAction.IsNull())
            hammerKeyAction->BeginTimed(kKeyPressTime);
        return;
    }
    // The blank between two words would otherwise indent the new line: "GOOD DAY" wrapped after
    // GOOD goes on with "DAY", not " DAY".
    if (column == 0)
    {
        answerLine1 = WithoutLeadingBlanks(answerLine1);
        answerLine2 = WithoutLeadingBlanks(answerLine2);
    }
    // Points at the member itself, so cutting the text changes the field, and the address tells
    // below which of the two lines is being typed.
    qv::Ref<System::String>* text = answerLine1->Length() > 0   ? &answerLine1
                                    : answerLine2->Length() > 0 ? &answerLine2
                                                                : nullptr;
    if (text == nullptr)
    {
        FinishAnswer();
        return;
    }
    if ((**text)[0] == u'\n')
    {
        *text = (*text)->Substring(1);
        // The break is already cut off above, since the return key prints no character that would
        // remove it in OnHammerStruck. It also ends a word that was being broken.
        m_BreakingWord = false;
        if (!returnKeyAction.IsNull())
            returnKeyAction->BeginTimed(kReturnPressTime);
        return;
    }
    typingSecondLine = text == &answerLine2;
    TypeAnswerCharacter(*text);
}

void PuzzleItemTypewriter::TypeAnswerCharacter(qv::Ref<System::String>& text)
{
    const std::u16string_view v = text->View();
    // A word ends at a blank or at its line's break.
    const int32_t n = int32_t(std::min(v.find_first_of(u" \n"), v.size()));
    // The text stands at a blank, so a word that was being broken is over and the next one is
    // measured afresh.
    if (n == 0)
        m_BreakingWord = false;
    // With lineLength 10 and column 7, a word of five letters has 3 places left: return is pressed
    // and the text stays as it is, to be tried again from column 0.
    if (lineLength - column < n && !m_BreakingWord)
    {
        // A word longer than a whole line is typed from the line's start and broken at its end.
        if (column > 0)
        {
            if (!returnKeyAction.IsNull())
                returnKeyAction->BeginTimed(kReturnPressTime);
            return;
        }
        // Keeps the test above quiet for the rest of the word. Without it a word of 12 letters
        // would ask for a new line after its first letter, with 9 places left for 11 letters.
        m_BreakingWord = true;
    }
    const int32_t segments = qv::IsLive(daisyWheel.get()) ? daisyWheel->segmentCount : 0;
    const char16_t c = (*text->Substring(0, 1)->ToUpper())[0];
    int32_t target;
    // With 26 segments, C gives 2, and the character after Z gives 26 and is refused. Characters
    // without a segment, blanks included, leave the wheel where it is, clamped to its range. The
    // relay is started for them too, as its end is what brings on the strike.
    if (c > 64 && int32_t(c) - int32_t(u'A') < segments)
        target = int32_t(c) - int32_t(u'A');
    else
        target = std::clamp(qv::IsLive(daisyWheel.get()) ? daisyWheel->GetSegment() : 0, 0, std::max(segments - 1, 0));
    if (!daisyWheelAction.IsNull())
        daisyWheelAction->BeginWithValue(target);
    awaitingStrike = true;
}
} // namespace Game
