// The tutorial's least mechanisms: the spinner turned by a drag and solved on release only near
// its current target, its sound layers fading with its sound flag and its saved settings; the code
// lock's three outcomes, keyless and keyed; a switch target's objects following it.
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest::TutorialMechanisms
{
// Adds a way to make drags without a screen and a list of raised events. The tests compare the
// whole list, so an event that is missing, extra or out of order fails.
class TutorialMechanismsTest : public PuzzleFixture
{
  protected:
    // Only the change between the previous and the current pixel along x matters here; y stays 0
    // and the touch is not put on any receiver.
    static qv::Ref<Game::TouchInfo> Drag(float fromX, float toX)
    {
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        touch->previousPixelPosition = TarvoEngine::Vector2{fromX, 0.0f};
        touch->pixelPosition = TarvoEngine::Vector2{toX, 0.0f};
        return touch;
    }
    std::vector<std::string> raised;
    void Note(const char* name) { raised.push_back(name); }
};

// One spinner is kept at 80 degrees and judged against two targets in turn, so the change in
// outcome comes from the target index and not from the angle.
TEST_F(TutorialMechanismsTest, TheSpinnerSolvesOnReleaseOnlyWithinTheToleranceOfItsTarget)
{
    qv::Ref<Game::SoundLayerItem> spinner = Add<Game::SoundLayerItem>(Make("Spinner"));
    spinner->targets = Game::SoundLayerTargets::New(2);
    spinner->targets->Data()[0] = 90.0f;
    spinner->targets->Data()[1] = 180.0f;
    spinner->tolerance = 10.0f;
    spinner->Start();
    spinner->SetState(2);
    spinner->OnTouchUpdate(Drag(0.0f, 160.0f)); // 80 degrees at 0.5 a pixel
    EXPECT_FLOAT_EQ(spinner->get_Angle(), 80.0f);
    spinner->OnTouchRemoved(nullptr);
    EXPECT_TRUE(spinner->get_IsSolved()) << "80 is within 10 of 90";
    // Solving has to be undone before the second release; otherwise the flag from the first one
    // would still stand when the test expects false.
    spinner->MarkUnsolved();
    {
        // Collects assertions for this block only, so the one for the bad index is counted apart
        // from the rest of the test.
        FailedAsserts asserts;
        spinner->SetTargetIndex(7);
        EXPECT_EQ(asserts.size(), 1u) << "no target 7";
    }
    EXPECT_EQ(spinner->targetIndex, 1) << "clamped to the last target";
    // The angle is still 80 and the target now 180, a difference of 100 against a tolerance of 10.
    spinner->OnTouchRemoved(nullptr);
    EXPECT_FALSE(spinner->get_IsSolved()) << "80 is far from 180";
    // No rest angle was stored on this spinner, so it goes back from 80 to 0.
    spinner->ReturnToRest();
    EXPECT_FLOAT_EQ(spinner->get_Angle(), 0.0f);
    spinner->SetActive(false);
    EXPECT_EQ(spinner->get_State(), 2) << "the sound flag leaves the puzzle state";
}

// Layer and target indices as the graph sets them: the layer clamped to the three layers, the
// target clamped to the targets with an assertion (naming the object) for one out of range.
struct SpinnerIndexCase
{
    // Passed to both SetLayer and SetTargetIndex, so one row shows how the two setters treat the
    // same number.
    int32_t asked;
    int32_t layer;
    int32_t target;
    // Speaks for the target alone: a layer out of range is clamped without an assertion.
    bool asserts;
};
// With three layers and two targets, 2 is a good layer but one past the last target, so the layer
// stays 2 while the target becomes 1 and asserts. 9 is out of range for both and still gives one
// assertion, not two.
const SpinnerIndexCase kSpinnerIndexCases[] = {
    {-1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 1, false}, {2, 2, 1, true}, {9, 2, 1, true}};

TEST_F(TutorialMechanismsTest, TheSpinnersLayerAndTargetIndicesAreClampedAndABadTargetAsserts)
{
    qv::Ref<Game::SoundLayerItem> spinner = Add<Game::SoundLayerItem>(Make("Indexed Spinner"));
    spinner->targets = Game::SoundLayerTargets::New(2);
    for (const SpinnerIndexCase& c : kSpinnerIndexCases)
    {
        SCOPED_TRACE(c.asked);
        FailedAsserts asserts;
        spinner->SetLayer(c.asked);
        spinner->SetTargetIndex(c.asked);
        EXPECT_EQ(spinner->layer, c.layer);
        EXPECT_EQ(spinner->targetIndex, c.target);
        ASSERT_EQ(asserts.size(), c.asserts ? 1u : 0u);
        if (c.asserts)
        {
            EXPECT_NE(asserts[0].find("Indexed Spinner"), std::string::npos) << asserts[0];
        }
    }
    // With no targets there is no last index to clamp to. The index was left at 1 by the final row
    // and must come back as 0, not as -1, with the assertion still raised.
    spinner->targets = nullptr;
    FailedAsserts asserts;
    spinner->SetTargetIndex(0);
    EXPECT_EQ(spinner->targetIndex, 0);
    EXPECT_EQ(asserts.size(), 1u) << "no targets at all";
}

TEST_F(TutorialMechanismsTest, TheSoundFlagFadesInTheChosenLayerAndOutTheOthers)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Layered Spinner");
    qv::Ref<Game::SoundLayerItem> spinner = Add<Game::SoundLayerItem>(go);
    spinner->layers = Game::SoundLayerSources::New(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        qv::Ref<TarvoEngine::AudioSource> source = Add<TarvoEngine::AudioSource>(Make("Layer"));
        source->set_clip(Clip(("layer" + std::to_string(i) + ".wav").c_str(), 5.0f));
        source->set_loop(true);
        source->set_volume(0.0f);
        spinner->layers->Data()[i] = source;
    }
    // The rate is volume per second, so a full fade from 0 to 1 takes five frames; the frame
    // counts below are chosen from that.
    spinner->layerFadeRate = 2.0f; // 0.2 a frame of 0.1 s
    auto volumes = [&]
    {
        std::vector<float> v;
        for (int32_t i = 0; i < 3; ++i)
            v.push_back(spinner->layers->Data()[i]->get_volume());
        return v;
    };
    // Runs the spinner's update before the audio frame, so a volume or a stop set by the spinner
    // is in place when the audio advances.
    auto frames = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            spinner->Update();
            AudioFrame();
        }
    };
    // Choosing a layer does not start it: the volumes must stay at 0 until the sound flag is set
    // as well.
    spinner->SetLayer(1);
    frames(2);
    EXPECT_EQ(volumes(), (std::vector<float>{0.0f, 0.0f, 0.0f})) << "silent while the sound is off";
    spinner->SetActive(true);
    frames(2);
    EXPECT_NEAR(volumes()[1], 0.4f, 1e-5f);
    EXPECT_TRUE(spinner->layers->Data()[1]->get_isPlaying());
    EXPECT_FALSE(spinner->layers->Data()[0]->get_isPlaying());
    // Four more frames would take the volume from 0.4 to 1.2, so reaching exactly 1 shows that it
    // is capped.
    frames(4);
    EXPECT_FLOAT_EQ(volumes()[1], 1.0f) << "held at the layer volume";
    // Both fades run in the same five frames: layer 1 falls from 1 to 0 while layer 2 rises from 0
    // to 1.
    spinner->SetLayer(2);
    frames(5);
    EXPECT_NEAR(volumes()[1], 0.0f, 1e-5f);
    EXPECT_FALSE(spinner->layers->Data()[1]->get_isPlaying()) << "stopped once silent";
    EXPECT_FLOAT_EQ(volumes()[2], 1.0f);
    // Clearing the flag fades out the chosen layer too, although the layer index still points at
    // it.
    spinner->SetActive(false);
    frames(5);
    EXPECT_EQ(volumes(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(spinner->layers->Data()[2]->get_isPlaying());
}

TEST_F(TutorialMechanismsTest, TheSpinnerSavesItsSoundFlagLayerTargetAndRestAngle)
{
    qv::Ref<Game::SoundLayerItem> spinner = Add<Game::SoundLayerItem>(Make("Saved Spinner"));
    spinner->targets = Game::SoundLayerTargets::New(3);
    spinner->Register();
    spinner->SetActive(true);
    spinner->SetLayer(2);
    spinner->SetTargetIndex(1);
    spinner->SetAngle(35.0f);
    // Takes the present angle of 35 as the rest angle, which is the value the record has to carry.
    spinner->StoreRestRotation();
    qv::Ref<Game::SavedState> state = spinner->CaptureState();
    // Every value checked below is first changed to something else, so a field left out of the
    // record or of the load would show its new value here.
    spinner->SetActive(false);
    spinner->SetLayer(0);
    spinner->SetTargetIndex(0);
    spinner->restAngle = 0.0f;
    FailedAsserts asserts;
    spinner->ApplyFields(state);
    EXPECT_TRUE(asserts.empty());
    EXPECT_TRUE(spinner->get_SoundOn());
    EXPECT_EQ(spinner->layer, 2);
    EXPECT_EQ(spinner->targetIndex, 1);
    EXPECT_FLOAT_EQ(spinner->restAngle, 35.0f);
}

TEST_F(TutorialMechanismsTest, TheCodeLockTellsInactiveWrongAndRightApart)
{
    qv::Ref<Game::SymbolCodePuzzle> lock = Add<Game::SymbolCodePuzzle>(Make("Code Lock"));
    lock->code = Game::SymbolCode::New(2);
    lock->code->Data()[0] = 3;
    lock->code->Data()[1] = 1;
    lock->symbols = Game::SymbolCode::New(2);
    lock->add_WrongCode(qv::MakeDelegateFromLambda<Game::SymbolCodePuzzle::WrongCodeHandler>(
        [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Note("WrongCode"); }));
    lock->add_CheckedWhileInactive(qv::MakeDelegateFromLambda<Game::SymbolCodePuzzle::CheckedWhileInactiveHandler>(
        [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Note("CheckedWhileInactive"); }));
    // Three checks in a row give the three outcomes: the first before the lock is active, the
    // second with symbols that do not match 3, 1, the third with the right ones.
    lock->Check();
    lock->SetState(2);
    lock->Check();
    lock->SetSymbol(0, 3);
    lock->SetSymbol(1, 1);
    lock->SetSymbol(5, 9); // outside the code: ignored
    lock->Check();
    // Three checks leave only two events: the right code raises neither of them and shows only in
    // the solved flag.
    EXPECT_EQ(raised, (std::vector<std::string>{"CheckedWhileInactive", "WrongCode"}));
    EXPECT_TRUE(lock->get_IsSolved());
}

// With keys: each pressed key sets the next symbol (its place in the key list) and the entry's last
// symbol runs the check; a touch of the inactive lock is a check too, and a lift checks nothing.
TEST_F(TutorialMechanismsTest, TheKeyedCodeLockChecksWhenItsEntryIsFullAndAnswersEveryEarlyTouch)
{
    qv::Ref<Game::SymbolCodePuzzle> lock = Add<Game::SymbolCodePuzzle>(Make("Keyed Lock"));
    std::vector<qv::Ref<TarvoEngine::Component>> keys;
    // A key's place in the list is the symbol it enters, so the order of these names fixes what
    // each press means: Key 2 enters 2.
    for (const char* name : {"Key 0", "Key 1", "Key 2"})
    {
        keys.push_back(Make(name)->get_transform());
        lock->keys->Add(keys.back());
    }
    lock->code = Game::SymbolCode::New(2);
    lock->code->Data()[0] = 2;
    lock->code->Data()[1] = 0;
    // Keys and code are set before Start. The test leaves the symbols alone, and the length check
    // at its end expects an entry as long as the code.
    lock->Start();
    lock->add_WrongCode(qv::MakeDelegateFromLambda<Game::SymbolCodePuzzle::WrongCodeHandler>(
        [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Note("WrongCode"); }));
    lock->add_CheckedWhileInactive(qv::MakeDelegateFromLambda<Game::SymbolCodePuzzle::CheckedWhileInactiveHandler>(
        [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Note("CheckedWhileInactive"); }));
    lock->add_LockedTouch(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Note("LockedTouch"); }));
    lock->SetState(1);
    // Touched twice in state 1, the lock must answer both times, with LockedTouch before
    // CheckedWhileInactive, so the answer is not limited to the first touch.
    lock->RaiseLockedTouch();
    lock->RaiseLockedTouch();
    EXPECT_EQ(raised,
              (std::vector<std::string>{"LockedTouch", "CheckedWhileInactive", "LockedTouch", "CheckedWhileInactive"}));
    raised.clear();
    lock->SetState(2);
    // The entries go to one lock and build on each other. The single 0 stays pending, so the 2
    // after it completes 0, 2 and is wrong for the code 2, 0. That check starts the entry afresh,
    // which is why 2 and then 0 solves it.
    const struct
    {
        std::vector<int> pressed;
        std::vector<std::string> raised;
        bool solved;
    } entries[] = {
        {{0}, {}, false},            // one symbol of two: no check yet
        {{2}, {"WrongCode"}, false}, // 0 then 2
        {{2, 0}, {}, true},          // the code, in its order
    };
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.pressed.size());
        raised.clear();
        for (int k : entry.pressed)
            lock->PressKey(keys[size_t(k)]);
        // The lift comes after the presses and must add nothing to the events; after the first
        // entry it must not run a check on the half-filled code either.
        lock->OnTouchRemoved(nullptr);
        EXPECT_EQ(raised, entry.raised);
        EXPECT_EQ(lock->get_IsSolved(), entry.solved);
    }
    EXPECT_EQ(lock->symbols->Length(), 2);
    // The right entry is still there after solving, in the order it was pressed; only a check that
    // failed has been written over.
    EXPECT_EQ(lock->symbols->Data()[0], 2);
    EXPECT_EQ(lock->symbols->Data()[1], 0);
    EXPECT_FALSE(lock->IsKeyDown(keys[1]));
}

TEST_F(TutorialMechanismsTest, ASwitchTargetShowsItsObjectsWhileOn)
{
    qv::Ref<Game::SwitchTargetVisibility> target = Add<Game::SwitchTargetVisibility>(Make("Switch Target"));
    qv::Ref<Game::VisibilityController> shown = Add<Game::VisibilityController>(Make("Shown"));
    target->shown = qv::New<Game::SwitchTargetControllers>();
    target->shown->Add(shown);
    // The list is filled before Start, since the first expectation is that Start itself leaves the
    // object hidden, before any call to SetOn.
    target->Start();
    EXPECT_FALSE(shown->get_IsVisible()) << "off at start";
    target->SetOn(true);
    EXPECT_TRUE(target->get_IsOn());
    EXPECT_TRUE(shown->get_IsVisible());
}
} // namespace GameTest::TutorialMechanisms
