// The typewriter and its keys, with real machine parts: the keys pressed by a finger or by their
// relay; the player's letters, the line's end by itself or by the return key, the word test and its
// events; the machine's answers typed through the relays (words moved to the next line, overlong
// words broken, other characters with the wheel left alone); the hammer key blocked while the
// mechanism moves; missing parts and relays reported, answers dropped without them.
#include "Game/Core/GameNames.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriter.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::TypewriterSuite
{
using Game::PuzzleItemTypewriter;
using Game::PuzzleItemTypewriterButton;
using Game::PuzzleItemTypewriterHammerButton;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// A whole machine built from real parts, driven by simulated fingers. Build sets up and connects
// the parts, StartAll starts them and attaches the recorders, Frames moves everything on by fixed
// steps and Settle runs frames until the parts rest. Input is the layer most tests use: it turns a
// string of keys into wheel turns, taps and ContinueWriting calls.
class TypewriterTest : public RotateFixture
{
  protected:
    void SetUp() override
    {
        RotateFixture::SetUp();
        // Drops whatever the base set-up logged, so that tests can count warnings from zero.
        LogLines().clear();
    }
    static std::string Str(const qv::Ref<System::String>& s) { return System::Utf8OrEmpty(s); }
    static int WarningsWith(const char* text)
    {
        int n = 0;
        for (const std::string& line : Warnings())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    template <class T> qv::Ref<T> Part(const char* name) { return Add<T>(Make(name)); }
    // The result is not live for a part built without a relay; callers check it before use.
    static qv::Ref<Game::MessageRelay> Relay(const qv::Ref<TarvoEngine::Component>& on)
    {
        return on->get_gameObject()->GetComponent<Game::MessageRelay>();
    }
    // A finger lands on the key and lifts, a few frames apart.
    void Tap(const qv::Ref<Game::PuzzleItem>& key, int heldFrames = 3)
    {
        // The touch is placed at the key's present position, so it starts on the key wherever a
        // test has put it.
        qv::Ref<Game::TouchInfo> touch = TouchAt(key->get_transform()->get_position());
        key->get_gameObject()->GetComponent<Game::TouchReceiver>()->AddTouch(touch);
        Frames(heldFrames);
        // No frame follows the release. Callers run frames or Settle themselves to let the hammer
        // and the carriage finish.
        key->get_gameObject()->GetComponent<Game::TouchReceiver>()->RemoveTouch(touch);
    }

    // The machine, every part with its relay; the wheel has 26 segments of 10 degrees (A-Z). Words:
    // w1 "TYPEWRITER" without an answer, w2 "INK" with the answer given. Started.
    void Build(const char* answer1 = "", const char* answer2 = "", bool started = true, const char* noRelayOn = "")
    {
        // Names the one object that is to go without a relay. The relays are added here, before
        // StartAll, because a missing one is reported once the machine is started.
        const std::string bare = noRelayOn;
        wheel = Item<Game::PuzzleItemRotateBetweenPointsWithSegments>("Daisy wheel");
        wheel->segmentCount = 26;
        // 26 segments of 10 degrees each make 260, so 'A' is at 0, 'B' at 10 and 'K' at 100.
        wheel->upperAngle = 260;
        wheel->springStiffness = 400;
        wheel->solveAtUpper = false;
        if (bare != "Daisy wheel")
            wheel->get_gameObject()->AddComponent<Game::MessageRelay>();
        hammerKey = Item<PuzzleItemTypewriterHammerButton>("Hammer key", Vector3{2, 0, 0});
        if (bare != "Hammer key")
            hammerKey->get_gameObject()->AddComponent<Game::MessageRelay>();
        returnKey = Item<PuzzleItemTypewriterButton>("Return key", Vector3{-2, 0, 0});
        returnKey->pressDirection = Vector3{0, 0, 1};
        if (bare != "Return key")
            returnKey->get_gameObject()->AddComponent<Game::MessageRelay>();
        hammer = Part<Game::SwingArm>("Hammer");
        hammer->axis = Vector3{1, 0, 0};
        hammer->maxAngle = 30;
        // The fixture's step comes to 0.02 s (in the key test an arm at 300 turns 6 degrees in one
        // update), so at 1500 the hammer covers its 30 degrees in a single frame.
        hammer->speed = 1500;
        // The key and the typewriter get the same hammer: the key swings it, and the typewriter
        // prints when it strikes.
        hammerKey->hammer = hammer;
        carriage = Part<Game::CarriageFeed>("Carriage");
        // Fast, as is the platen below, to keep the tests short. The test of the blocked key slows
        // both down to be able to strike while they move.
        carriage->returnSpeed = 100;
        carriage->returnClip = carriageBell;
        gear = Part<Game::PlatenRotator>("Platen");
        gear->speed = 2000;
        paper = Part<Game::PrintedTextDisplay>("Paper");
        // The paper turns the same platen that the typewriter watches through `paperGears`, so a
        // line feed shows up there as movement.
        paper->platen = gear;
        paper->firstLabel = Part<Game::LabelWidget>("Black ribbon");
        paper->secondLabel = Part<Game::LabelWidget>("Red ribbon");

        typewriter = Part<PuzzleItemTypewriter>("Typewriter");
        typewriter->hammerKey = hammerKey;
        typewriter->returnKey = returnKey;
        typewriter->daisyWheel = wheel;
        typewriter->hammer = hammer;
        typewriter->carriage = carriage;
        typewriter->paperGears = Game::PlatenRotatorArray::New(1);
        (*typewriter->paperGears)[0] = gear;
        typewriter->paper = paper;
        typewriter->emptyReturnSound = emptyReturn;
        typewriter->returnSound = returnBell;
        // Each entry is a word with the two lines of its answer. The order matters: the words are
        // expected in list order, so INK typed before TYPEWRITER raises WordOutOfSequence, and
        // CorrectWord2 only after it.
        const char* const entries[2][3] = {{"TYPEWRITER", "", ""}, {"INK", answer1, answer2}};
        for (const auto& w : entries)
        {
            qv::Ref<PuzzleItemTypewriter::Word> word = qv::New<PuzzleItemTypewriter::Word>();
            word->wordKey = Text(w[0]);
            word->answerKey1 = Text(w[1]);
            word->answerKey2 = Text(w[2]);
            typewriter->words->Add(word);
        }
        // A test that takes parts away builds without starting, changes the fields and then calls
        // StartAll itself.
        if (started)
            StartAll();
    }
    // The typewriter starts after all its parts. The recorders are attached last, so they see
    // nothing from the start itself but everything from the first key on.
    void StartAll()
    {
        hammer->Awake();
        hammer->Start();
        carriage->Awake();
        carriage->Start();
        gear->Awake();
        gear->Start();
        paper->Start();
        Begin(wheel);
        Begin(hammerKey);
        Begin(returnKey);
        typewriter->Start();
        for (const char* name : {"CorrectWord1", "CorrectWord2", "WordOutOfSequence", "FinishedWriting"})
        {
            const std::string n = name;
            // The name is captured by value; a reference to the loop variable would be dangling
            // once the event is raised. Names are joined by spaces in the order the events arrive,
            // which lets a test compare the whole sequence as one string.
            auto note = [this, name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
            { events += (events.empty() ? "" : " ") + std::string(name); };
            // FinishedWriting has a handler type of its own, while the three word events share
            // another. The same recorder fits both.
            if (n == "FinishedWriting")
                typewriter->add_FinishedWriting(qv::MakeDelegateFromLambda<PuzzleItemTypewriter::Handler>(note));
            else if (n == "CorrectWord1")
                typewriter->add_CorrectWord1(qv::MakeDelegateFromLambda<PuzzleItemTypewriter::WordHandler>(note));
            else if (n == "CorrectWord2")
                typewriter->add_CorrectWord2(qv::MakeDelegateFromLambda<PuzzleItemTypewriter::WordHandler>(note));
            else
                typewriter->add_WordOutOfSequence(qv::MakeDelegateFromLambda<PuzzleItemTypewriter::WordHandler>(note));
        }
        // Each counted strike (after the typewriter printed it): the character and the wheel's segment.
        hammer->onReturnStarted = qv::Combine<Game::SwingArm::ReturnStartedHandler>(
            hammer->onReturnStarted, qv::MakeDelegateFromLambda<Game::SwingArm::ReturnStartedHandler>(
                                         [this]
                                         {
                                             // A strike that printed nothing leaves the length as
                                             // it was and is not recorded. The first text grows
                                             // with every printed character, as a letter of the
                                             // red ribbon adds a blank to it, so its length serves
                                             // for both ribbons.
                                             const int32_t printed = paper->firstText->Length();
                                             if (printed != lastPrinted)
                                                 strikes += std::to_string(wheel->get_CurrentSegment()) + " ";
                                             lastPrinted = printed;
                                         }));
    }

    // Frames of the fixture's step for every part, in the engine's order (fixed step, then updates).
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The wheel moves first, then the relays, then the mechanism, and the typewriter last,
            // so that its update sees what the parts have done in the same frame. Changing the
            // order would shift when it blocks the hammer key or goes on to the next letter. The
            // keys have no step here: they act directly on a touch or a relay message.
            Step(wheel);
            for (const qv::Ref<TarvoEngine::Component>& part :
                 {qv::Ref<TarvoEngine::Component>(wheel), qv::Ref<TarvoEngine::Component>(hammerKey),
                  qv::Ref<TarvoEngine::Component>(returnKey)})
                if (qv::Ref<Game::MessageRelay> relay = Relay(part); qv::IsLive(relay.get()))
                    relay->Update();
            hammer->Update();
            carriage->Update();
            gear->Update();
            typewriter->Update();
        }
    }
    // Every part at rest, and with `answered` the machine's answer typed too.
    bool Idle(bool answered)
    {
        // A relay in any phase but 0 still has a message under way, which will press or turn its
        // part in a later frame.
        for (const qv::Ref<TarvoEngine::Component>& part :
             {qv::Ref<TarvoEngine::Component>(wheel), qv::Ref<TarvoEngine::Component>(hammerKey),
              qv::Ref<TarvoEngine::Component>(returnKey)})
            if (qv::Ref<Game::MessageRelay> relay = Relay(part); qv::IsLive(relay.get()) && relay->get_Phase() != 0)
                return false;
        // Writing counts as unrest only with `answered` set. After a word the answer waits for
        // ContinueWriting, so waiting for its end at that point would use up all the frames.
        return !(answered && typewriter->get_IsWriting()) && !carriage->returning && !gear->moving &&
               hammer->get_SwingState() == Game::SwingArm::kAtRest && !wheel->get_IsMovingToSegment();
    }
    // Frames until the machine rests; false when it never does.
    bool Settle(bool answered = false, int cap = 3000)
    {
        // The cap turns a machine that never comes to rest into a failed check instead of an
        // endless loop; 3000 frames are about a minute of game time.
        for (int i = 0; i < cap; ++i)
        {
            // Tested before the first step, so a machine already at rest gets no frame at all.
            // Tests that read a flag set by the typewriter's update therefore run one more frame
            // after this.
            if (Idle(answered))
                return true;
            Frames(1);
        }
        return false;
    }
    // The player turns the wheel to the letter and strikes it.
    void TypeLetter(char letter)
    {
        // Takes the capitals A to Z only: 'C' is 2 segments from 'A', so the wheel goes to 20
        // degrees.
        Place(wheel, float(letter - 'A') * 10.0f);
        wheel->WakeUp();
        // One step lets the wheel take in its new angle before the hammer falls; otherwise the
        // strike could still find the previous letter.
        Step(wheel);
        Tap(hammerKey);
        // This also waits out the carriage and the paper when the letter was the tenth and ended
        // the line by itself. The result is ignored here; a machine that got stuck shows in the
        // text.
        Settle();
    }
    // Letters, '|' the return key, '>' the graphs' ContinueWriting (then the machine types on).
    void Input(const char* keys)
    {
        for (const char* k = keys; *k != 0; ++k)
        {
            // Held for a single frame, so that a test can look at the machine while the carriage
            // is still on its way.
            if (*k == '|')
                Tap(returnKey, 1);
            else if (*k == '>')
                typewriter->ContinueWriting();
            else
            {
                TypeLetter(*k);
                continue;
            }
            // Only '>' waits for the answer to be typed out. After '|' the machine just has to
            // come to rest, even if an answer is pending.
            EXPECT_TRUE(Settle(*k == '>')) << "the machine comes to rest after '" << *k << "'";
        }
    }

    // The three clips are distinct objects, so the sounds of the return key on an empty line, of a
    // return after letters and of the carriage can be counted separately.
    qv::Ref<TarvoEngine::AudioClip> emptyReturn = Clip("Empty return", 0.2f);
    qv::Ref<TarvoEngine::AudioClip> returnBell = Clip("Return", 0.2f);
    qv::Ref<TarvoEngine::AudioClip> carriageBell = Clip("Carriage", 0.2f);
    qv::Ref<Game::PuzzleItemRotateBetweenPointsWithSegments> wheel;
    qv::Ref<PuzzleItemTypewriterHammerButton> hammerKey;
    qv::Ref<PuzzleItemTypewriterButton> returnKey;
    qv::Ref<Game::SwingArm> hammer;
    qv::Ref<Game::CarriageFeed> carriage;
    qv::Ref<Game::PlatenRotator> gear;
    qv::Ref<Game::PrintedTextDisplay> paper;
    qv::Ref<PuzzleItemTypewriter> typewriter;
    std::string events;
    // Each entry is a segment number followed by a space, so an expected string ends in a space
    // too.
    std::string strikes;
    int32_t lastPrinted = 0;
};

TEST_F(TypewriterTest, KeysSlideOrTiltOnEitherPressAndABlockedHammerKeyOnlyReleases)
{
    qv::Ref<TarvoEngine::AudioClip> click = Clip("Click", 0.1f);
    qv::Ref<TarvoEngine::AudioClip> clack = Clip("Clack", 0.1f);
    // Blocking concerns the hammer key only; the plain button has to move in every case. The last
    // case leaves the hammer out, which must cost one warning and nothing else.
    const struct
    {
        const char* name;
        bool byRelay, blocked, withHammer;
    } cases[] = {
        {"finger", false, false, true},      {"relay", true, false, true},       {"blocked finger", false, true, true},
        {"blocked relay", true, true, true}, {"no hammer", false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogLines().clear();
        // A quarter turn about y takes the key's own +z to world +x. Both keys are turned so that
        // a direction or tilt read in the parent's frame instead of the key's own would show.
        const Quaternion turned = Quaternion::AngleAxis(90, Vector3{0, 1, 0});
        qv::Ref<PuzzleItemTypewriterButton> button = Item<PuzzleItemTypewriterButton>("Button", Vector3{1, 2, 3});
        button->get_transform()->set_localRotation(turned);
        button->pressDirection = Vector3{0, 0, 1};
        qv::Ref<Game::MessageRelay> buttonRelay = button->get_gameObject()->AddComponent<Game::MessageRelay>();
        int pressed = 0;
        button->Pressed = qv::MakeDelegateFromLambda<PuzzleItemTypewriterButton::Callback>([&pressed] { ++pressed; });
        Begin(button);

        qv::Ref<PuzzleItemTypewriterHammerButton> key = Item<PuzzleItemTypewriterHammerButton>("Key", Vector3{4, 0, 0});
        key->get_transform()->set_localRotation(turned);
        qv::Ref<Game::MessageRelay> keyRelay = key->get_gameObject()->AddComponent<Game::MessageRelay>();
        qv::Ref<Game::SwingArm> arm;
        if (c.withHammer)
        {
            arm = Part<Game::SwingArm>("Arm");
            arm->maxAngle = 30;
            arm->speed = 300;
            arm->Awake();
            // Set before Begin, which is where a key without a hammer is reported.
            key->hammer = arm;
        }
        // With a single clip in the list, the sound played does not depend on which one the key
        // picks.
        key->pressSounds->Add(click);
        key->releaseSound = clack;
        int released = 0, returnStarted = 0;
        key->Released =
            qv::MakeDelegateFromLambda<PuzzleItemTypewriterHammerButton::Callback>([&released] { ++released; });
        if (c.withHammer)
            arm->onReturnStarted =
                qv::MakeDelegateFromLambda<Game::SwingArm::ReturnStartedHandler>([&returnStarted] { ++returnStarted; });
        Begin(key);
        EXPECT_EQ(WarningsWith(Game::Names::kTypewriterHammerKeyNoHammer), c.withHammer ? 0 : 1);
        // Set after Begin, in the way the typewriter blocks the key of a running machine.
        key->blocked = c.blocked;

        // Either way in: a finger on the key (the touch is returned), or the relay's begin message.
        auto press = [&](const qv::Ref<Game::PuzzleItem>& item, const qv::Ref<Game::MessageRelay>& relay,
                         int32_t finger) -> qv::Ref<Game::TouchInfo>
        {
            if (c.byRelay)
            {
                relay->BeginWithValue(0);
                return nullptr;
            }
            // Each press gets its own finger number, so the second press on the button is a new
            // touch while the first is still down.
            qv::Ref<Game::TouchInfo> touch = TouchAt(item->get_transform()->get_position(), finger);
            item->get_gameObject()->GetComponent<Game::TouchReceiver>()->AddTouch(touch);
            return touch;
        };
        auto release = [&](const qv::Ref<Game::PuzzleItem>& item, const qv::Ref<Game::MessageRelay>& relay,
                           const qv::Ref<Game::TouchInfo>& touch)
        {
            // The relay has no touch to give back, so the null returned by `press` is never looked
            // at here.
            if (c.byRelay)
                relay->End();
            else
                item->get_gameObject()->GetComponent<Game::TouchReceiver>()->RemoveTouch(touch);
        };

        // The button: in by 0.5 along its turned direction (+z turned to +x), again on a second press.
        qv::Ref<Game::TouchInfo> first = press(button, buttonRelay, 0);
        EXPECT_LT((button->get_transform()->get_localPosition() - Vector3{1.5f, 2, 3}).get_magnitude(), 1e-4f);
        // The second press adds another 0.5 to the first: x goes from 1 to 1.5 to 2.
        qv::Ref<Game::TouchInfo> second = press(button, buttonRelay, 1);
        EXPECT_LT((button->get_transform()->get_localPosition() - Vector3{2, 2, 3}).get_magnitude(), 1e-4f);
        EXPECT_EQ(pressed, 2);
        // Releasing one of the two fingers already brings the button all the way back to 1, not
        // just half way; the second release finds it at rest and must not push it beyond.
        release(button, buttonRelay, second);
        EXPECT_LT((button->get_transform()->get_localPosition() - Vector3{1, 2, 3}).get_magnitude(), 1e-4f);
        release(button, buttonRelay, first);
        EXPECT_LT((button->get_transform()->get_localPosition() - Vector3{1, 2, 3}).get_magnitude(), 1e-4f);
        EXPECT_EQ(pressed, 2) << "a release presses nothing";

        // The hammer key: tilted by 20 degrees about its own x, its only press sound, the hammer out.
        const int clicks = PooledWith(click), clacks = PooledWith(clack);
        qv::Ref<Game::TouchInfo> onKey = press(key, keyRelay, 2);
        // The tilt is multiplied on the right, so it is applied in the key's own turned frame.
        const Quaternion tilted = turned * Quaternion::AngleAxis(20, Vector3{1, 0, 0});
        const Quaternion expected = c.blocked ? turned : tilted;
        EXPECT_LT(Quaternion::Angle(key->get_transform()->get_localRotation(), expected), 0.01f);
        // The clips are shared by all cases, so only the difference to the count before the press
        // tells what this press played.
        EXPECT_EQ(PooledWith(click), clicks + (c.blocked ? 0 : 1));
        if (c.withHammer)
        {
            EXPECT_EQ(arm->get_SwingState(), c.blocked ? Game::SwingArm::kAtRest : Game::SwingArm::kSwingingOut);
            arm->Update();
            // 300 degrees a second over a step of 0.02 s make 6.
            EXPECT_EQ(arm->get_Angle(), c.blocked ? 0.0f : 6.0f) << "a blocked key swings nothing";
        }
        release(key, keyRelay, onKey);
        EXPECT_LT(Quaternion::Angle(key->get_transform()->get_localRotation(), turned), 0.01f);
        // The release is the same for a blocked key: it sounds and is reported although nothing
        // was pressed down, so whoever waits for `Released` still gets it.
        EXPECT_EQ(PooledWith(clack), clacks + 1);
        EXPECT_EQ(released, 1);
        if (c.withHammer)
        {
            // Asked back: a blocked key's hammer starts its return at once (from rest), a swinging one
            // once it is out.
            EXPECT_EQ(returnStarted, c.blocked ? 1 : 0);
            // One update has already run. At 6 degrees each, four more bring the arm out to 30,
            // and the other six are left for the way back to 0.
            for (int i = 0; i < 10; ++i)
                arm->Update();
            EXPECT_EQ(returnStarted, 1);
            EXPECT_EQ(arm->get_Angle(), 0.0f);
        }
    }
}

TEST_F(TypewriterTest, TheTypewriterPrintsEndsLinesTestsWordsAndTypesItsAnswers)
{
    // Each row types its input on a fresh machine and compares the whole outcome: texts, events,
    // sounds and the state left behind.
    const struct
    {
        const char* name;
        const char* answer1;
        const char* answer2;
        const char* input;
        // The texts of the two ribbons stay aligned: where one prints a letter, the other gets a
        // space, and both get each line's end. So "AB" and a return give "AB\n" on the first and
        // two spaces with "\n" on the second. In the last row YOU is on the second ribbon, with
        // three spaces on the first.
        const char* firstText;
        const char* secondText;
        const char* events;
        // A full line brings the carriage back without the return key, so the two counts can
        // differ. The 12-letter answer shows it: INK's return and the one after KL make 2 return
        // sounds, while the break after J adds a third carriage return.
        int emptyReturns, returns, carriageReturns;
        bool lastAnswerHadSecondLine;
        // For "A1B" the list is 8, 13, 10 for INK, then 0 for A, 0 again for the digit, which is
        // struck without turning the wheel, and 1 for B.
        const char* strikes; // the wheel's segment at each counted strike, or null
    } cases[] = {
        {"ten letters end the line by themselves and are tested", "", "", "TYPEWRITER", "TYPEWRITER\n", "          \n",
         "CorrectWord1", 0, 0, 1, false, nullptr},
        {"return on an empty line", "", "", "|", "", "", "", 1, 0, 0, false, nullptr},
        {"a return after letters", "", "", "AB|", "AB\n", "  \n", "", 0, 1, 1, false, nullptr},
        {"w2, then w1, then w2", "", "", "INK|TYPEWRITERINK|", "INK\nTYPEWRITER\nINK\n", nullptr,
         "WordOutOfSequence CorrectWord1 CorrectWord2", 0, 2, 3, false, nullptr},
        {"an answer word longer than the space left goes to the next line", "red bluebird", "", "INK|>",
         "INK\nRED \nBLUEBIRD\n", nullptr, "WordOutOfSequence FinishedWriting", 0, 3, 3, false, nullptr},
        {"a character other than a letter leaves the wheel", "A1B", "", "INK|>", "INK\nA1B\n", nullptr,
         "WordOutOfSequence FinishedWriting", 0, 2, 2, false, "8 13 10 0 0 1 "},
        {"a 12-letter answer word at column 0 is broken at the line's end", "ABCDEFGHIJKL", "", "INK|>",
         "INK\nABCDEFGHIJ\nKL\n", nullptr, "WordOutOfSequence FinishedWriting", 0, 2, 3, false, nullptr},
        {"an answer ending in its second line", "HI", "YOU", "INK|>", "INK\nHI\n   \n", "   \n  \nYOU\n",
         "WordOutOfSequence FinishedWriting", 0, 3, 3, true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogLines().clear();
        events.clear();
        strikes.clear();
        // Build puts in a new, empty paper, so the recorded length has to go back to 0 with it.
        // Otherwise a first strike could match the old length and go unrecorded.
        lastPrinted = 0;
        Build(c.answer1, c.answer2);
        // Taken after Build, since sounds of the earlier rows may still be in the pool.
        const int empties = PooledWith(emptyReturn), bells = PooledWith(returnBell),
                  carriages = PooledWith(carriageBell);
        Input(c.input);
        EXPECT_EQ(Str(paper->firstText), c.firstText);
        // Null marks a row that leaves the second ribbon unchecked.
        if (c.secondText != nullptr)
        {
            EXPECT_EQ(Str(paper->secondText), c.secondText);
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(PooledWith(emptyReturn) - empties, c.emptyReturns);
        EXPECT_EQ(PooledWith(returnBell) - bells, c.returns);
        EXPECT_EQ(PooledWith(carriageBell) - carriages, c.carriageReturns);
        EXPECT_EQ(typewriter->get_LastAnswerHadSecondLine(), c.lastAnswerHadSecondLine);
        // Every row ends on a finished or empty line, so the next letter would go to the start of
        // one.
        EXPECT_EQ(typewriter->get_Column(), 0);
        if (c.strikes != nullptr)
        {
            EXPECT_EQ(strikes, c.strikes);
        }
        EXPECT_TRUE(Warnings().empty()) << (Warnings().empty() ? "" : Warnings()[0]);
    }
}

TEST_F(TypewriterTest, TheHammerKeyIsBlockedWhileTheCarriageOrThePaperMovesAndAStrikeThenPrintsNothing)
{
    Build();
    // A tenth of the usual speeds, which stretches both movements over enough frames to strike
    // during each of them.
    carriage->returnSpeed = 10;
    gear->speed = 200;
    Input("AB");
    Tap(returnKey, 1);
    // The return starts with the tap; this further frame gives the typewriter an update in which
    // to see the carriage moving and block the key.
    Frames(1);
    ASSERT_TRUE(carriage->returning);
    EXPECT_TRUE(hammerKey->blocked);
    Tap(hammerKey);
    EXPECT_EQ(typewriter->get_Column(), 0) << "nothing printed while the carriage returns";
    int frames = 0;
    // The limit keeps a carriage that never arrives from hanging the test; the check of the platen
    // below then fails instead.
    while (carriage->returning && frames++ < 100)
        Frames(1);
    ASSERT_TRUE(gear->moving) << "the paper feeds once the carriage is back";
    EXPECT_TRUE(hammerKey->blocked);
    // Held for one frame only, so that the strike falls within the paper's movement, which is
    // shorter than the carriage's.
    Tap(hammerKey, 1);
    EXPECT_EQ(Str(paper->firstText), "AB\n");
    ASSERT_TRUE(Settle());
    // One more update with everything at rest, in which the typewriter can lift the block.
    Frames(1);
    EXPECT_FALSE(hammerKey->blocked);
    // A letter that prints now shows that the strikes made while blocked left neither a character
    // nor a shifted column behind.
    TypeLetter('C');
    EXPECT_EQ(Str(paper->firstText), "AB\nC");
}

TEST_F(TypewriterTest, MissingPartsAreReportedAtStartAndNeverCalledThrough)
{
    // An empty gear list and an unset one are reported alike, so both rows expect the same text.
    const struct
    {
        const char* name;
        const char* text;
        int warnings;
    } cases[] = {
        {"hammerKey", Game::Names::kTypewriterNoHammerKey, 1},
        {"returnKey", Game::Names::kTypewriterNoReturnKey, 1},
        {"daisyWheel", Game::Names::kTypewriterNoDaisyWheel, 1},
        {"hammer", Game::Names::kTypewriterNoHammer, 1},
        {"carriage", Game::Names::kTypewriterNoCarriage, 1},
        {"paperGears empty", Game::Names::kTypewriterNoPaperGears, 1},
        {"paperGears unset", Game::Names::kTypewriterNoPaperGears, 1},
        {"paper", Game::Names::kTypewriterNoPaper, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogLines().clear();
        FailedAsserts asserts;
        // Built without starting: the parts have to be gone before the typewriter's Start looks
        // for them.
        Build("", "", false);
        const std::string n = c.name;
        if (n == "hammerKey")
            typewriter->hammerKey = nullptr;
        else if (n == "returnKey")
            typewriter->returnKey = nullptr;
        else if (n == "daisyWheel")
            typewriter->daisyWheel = nullptr;
        else if (n == "hammer")
            typewriter->hammer = nullptr;
        else if (n == "carriage")
            typewriter->carriage = nullptr;
        else if (n == "paperGears empty")
            typewriter->paperGears = Game::PlatenRotatorArray::New(0);
        else if (n == "paperGears unset")
            typewriter->paperGears = nullptr;
        else
            typewriter->paper = nullptr;
        // A part taken from the typewriter is still held by the fixture, so it is started and
        // stepped as usual. What is missing is only the typewriter's own reference to it.
        StartAll();
        EXPECT_EQ(WarningsWith(c.text), c.warnings);
        EXPECT_EQ(Warnings().size(), size_t(c.warnings)) << "one report a missing part";
        EXPECT_EQ(asserts.size(), size_t(c.warnings));
        EXPECT_EQ(WarningsWith("Typewriter"), c.warnings) << "the warning names the typewriter";
        // Typing, a return and an answer request run on without the part.
        Input("AB|>");
        // A second request, coming when the first has been dealt with, must be harmless too. No
        // text is compared in this test, as it depends on the part that is missing.
        typewriter->ContinueWriting();
        Frames(20);
    }
}

TEST_F(TypewriterTest, WithoutARelayAnAnswerIsDroppedAndItsEndRaisedAndAnEmptyPaperGearListNeverBlocks)
{
    for (const char* part : {"Hammer key", "Return key", "Daisy wheel"})
    {
        SCOPED_TRACE(part);
        LogLines().clear();
        events.clear();
        Build("LONG ANSWER", "", true, part);
        EXPECT_EQ(WarningsWith(Game::Names::kTypewriterNoRelay), 1);
        // The report ends in the name of the object without a relay, so the two joined must be
        // found as one text.
        EXPECT_EQ(WarningsWith((std::string(Game::Names::kTypewriterNoRelay) + part).c_str()), 1)
            << "the report names the part";
        // The letters come from fingers on the keys, which need no relay, so the word is still
        // typed and recognised. There is no '>' here: the end of writing has to come without a
        // ContinueWriting, or anything waiting for it would wait forever.
        Input("INK|");
        EXPECT_EQ(events, "WordOutOfSequence FinishedWriting");
        EXPECT_FALSE(typewriter->get_IsWriting());
        // Nothing is pending any more, so this has to leave both the paper and the machine alone.
        typewriter->ContinueWriting();
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Str(paper->firstText), "INK\n") << "nothing of the answer typed";
    }

    LogLines().clear();
    Build("", "", false);
    typewriter->paperGears = Game::PlatenRotatorArray::New(0);
    StartAll();
    EXPECT_EQ(WarningsWith(Game::Names::kTypewriterNoPaperGears), 1);
    Input("AB|");
    // The typewriter decides about the block in its update, so one has to run after the line has
    // ended.
    Frames(1);
    EXPECT_FALSE(hammerKey->blocked) << "no gear counts as a paper at rest";
    Input("C");
    EXPECT_EQ(Str(paper->firstText), "AB\nC");
}
TEST_F(TypewriterTest, TheWritingLoopPlaysOnlyWhileAnAnswerIsPending)
{
    // Not started yet, because the clip has to be set before the typewriter's Start.
    Build("GO", "", false);
    typewriter->writingLoop = Clip("Writing", 1.0f);
    StartAll();
    qv::Ref<TarvoEngine::AudioSource> loop = typewriter->get_gameObject()->GetComponent<TarvoEngine::AudioSource>();
    ASSERT_TRUE(qv::IsLive(loop.get()));
    // This line goes through the same return and word test as a real word, so the loop staying
    // silent shows that it depends on the answer and not on the return key.
    Input("AB|");
    EXPECT_FALSE(loop->get_isPlaying()) << "a line that is no word starts nothing";
    Input("INK|");
    EXPECT_TRUE(loop->get_isPlaying()) << "from the word on, while its answer is pending";
    typewriter->ContinueWriting();
    // Waits for the answer as well, as the loop may stop only after its last line is finished.
    ASSERT_TRUE(Settle(true));
    Frames(1);
    EXPECT_FALSE(loop->get_isPlaying());
    EXPECT_EQ(Str(paper->firstText), "AB\nINK\nGO\n");
}

TEST_F(TypewriterTest, ItsPaperSavesWhatItPrintedButStartsAfreshAfterALoadSoARetypedWordPrintsOnce)
{
    Build();
    // Ten letters fill the line, so the paper holds a finished line when it is saved.
    Input("TYPEWRITER");
    paper->Register();
    qv::Ref<Game::SavedState> record = paper->CaptureState();
    // Restored as the save manager does: the fields, then the class's own load.
    paper->ApplyFields(record);
    // ApplyFields alone would put the saved line back on the paper. The load that follows has to
    // empty it again, or the word typed below would stand there twice.
    paper->LoadState(record, 1);
    EXPECT_EQ(Str(paper->firstText), "");
    EXPECT_EQ(Str(paper->secondText), "");
    EXPECT_EQ(Str(paper->firstLabel->GetText()), "") << "the load shows the emptied paper";
    // Typed on the emptied paper, the line must appear once and from column 0, so the machine and
    // its paper have to agree after the load.
    Input("TYPEWRITER");
    EXPECT_EQ(Str(paper->firstText), "TYPEWRITER\n");
    // The record itself still holds the texts, as a paper of no typewriter's keeps them.
    paper->Clear();
    paper->AppendChar(u'Q', false);
    qv::Ref<Game::SavedState> again = paper->CaptureState();
    bool held = false;
    for (int32_t i = 0; i < again->fieldValues->get_Count(); ++i)
    {
        qv::Ref<Game::SavedFieldValue> pair = again->fieldValues->get_Item(i);
        // The name is tested first, so the cast to a string is made for this field only; other
        // fields may hold values of other types.
        held = held || (Str(pair->name) == "firstText" && Str(qv::Cast<System::String>(pair->value)) == "Q");
    }
    EXPECT_TRUE(held);
    EXPECT_TRUE(Warnings().empty()) << (Warnings().empty() ? "" : Warnings()[0]);
}
} // namespace GameTest::TypewriterSuite
