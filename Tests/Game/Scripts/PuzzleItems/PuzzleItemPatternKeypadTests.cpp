// The pattern keypad: entries against the patterns in order (the empty pattern, an unavailable one
// skipped for a later one of the same keys, one key too many), the result shown for its time before
// the keys reset and SolutionEntered is raised, touches handed to the camera while a result shows or
// on a miss, the locked enter, keys and an enter button without a collider, and its record.
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPatternKeypad.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"
#include "Tests/Game/TouchTestSupport.h"

namespace GameTest::PatternKeypadSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// The pad is built but not started here: each test calls Start itself, after any change to
// colliders or locking it needs. Touches enter through the pad's own receiver, Update is stepped
// by Frames, and the two events leave their pattern indices in entered and locked, in the order
// raised.
class PatternKeypadTest : public RotateFixture
{
  protected:
    // Keys K1-K4 along x at y = 1 and the enter button at (0, -2), each with a unit box; the patterns
    // {}, {K1, K2} (unavailable) and {K1, K2}; the camera's receiver (with a probe) on the main camera.
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::Camera::get_main()->get_gameObject();
        Add<Game::TouchReceiver>(camera);
        Add<TouchProbe>(camera);
        Add<Game::GameController>(Make("Game Controller"))->mainCamera = camera->get_transform();
        pad = Item<Game::PuzzleItemPatternKeypad>("Pattern Pad", Vector3{0, -6, 0});
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "K" + std::to_string(i + 1);
            qv::Ref<TarvoEngine::GameObject> key = Make(name.c_str());
            // The keys stand at x = -3, -1, 1 and 3, so their unit boxes leave gaps of 1 and a tap
            // at a key's centre can meet no other key.
            key->get_transform()->set_position(Vector3{-3.0f + 2.0f * float(i), 1, 0});
            key->AddComponent<TarvoEngine::BoxCollider>();
            keys.push_back(key->get_transform());
            pad->keys->Add(key->get_transform());
        }
        qv::Ref<TarvoEngine::GameObject> enter = Make("Enter");
        enter->get_transform()->set_position(Vector3{0, -2, 0});
        pad->enterButton = enter->AddComponent<TarvoEngine::BoxCollider>();
        pad->pressClip = Clip("press.wav", 1.0f);
        pad->successClip = Clip("success.wav", 1.0f);
        pad->failClip = Clip("fail.wav", 1.0f);
        pad->solutions = Game::PatternSolutionArray::New(3);
        for (int i = 0; i < 3; ++i)
        {
            qv::Ref<Game::PuzzleItemPatternKeypad::Solution> s = qv::New<Game::PuzzleItemPatternKeypad::Solution>();
            s->keys = Game::PatternKeyTransforms::New(i == 0 ? 0 : 2);
            // The test on i keeps the empty pattern from writing into its array of length 0.
            for (int k = 0; i > 0 && k < 2; ++k)
                s->keys->Data()[k] = keys[size_t(k)];
            // Patterns 1 and 2 hold the same keys and differ only in this flag, so an entry of K1
            // and K2 has to come back as 2; a result of 1 would mean the flag was ignored.
            s->available = i != 1;
            pad->solutions->Data()[i] = s;
        }
        pad->add_SolutionEntered(qv::MakeDelegateFromLambda<Game::PuzzleItemPatternKeypad::SolutionEnteredHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::PatternKeypadEventArgs> e)
            { entered.push_back(e->get_SolutionIndex()); }));
        pad->add_PressedWhileLocked(
            qv::MakeDelegateFromLambda<Game::PuzzleItemPatternKeypad::PressedWhileLockedHandler>(
                [this](qv::Ref<System::Object>, qv::Ref<Game::PatternKeypadEventArgs> e)
                { locked.push_back(e->get_SolutionIndex()); }));
    }
    // A finger landing on the world point through the pad's own receiver, lifted at once.
    void TapAt(Vector3 at)
    {
        // Every tap is given to the pad's receiver, even one whose point lies off the keys, so it
        // is the pad that has to tell a key, the enter button and a miss apart by the point.
        qv::Ref<Game::TouchReceiver> own = pad->get_gameObject()->GetComponent<Game::TouchReceiver>();
        qv::Ref<Game::TouchInfo> touch = TouchAt(at);
        own->AddTouch(touch);
        own->RemoveTouch(touch);
    }
    // Indices count from 0 while the names count from 1: Tap(0) presses K1.
    void Tap(int k) { TapAt(keys[size_t(k)]->get_position()); }
    // The point is fixed and not read from enterButton, so it also serves the test that puts
    // another button in the same place.
    void TapEnter() { TapAt(Vector3{0, -2, 0}); }
    // One value per key, in the order K1 to K4: 0 at rest, 1 down, 2 in the error pose.
    std::vector<int32_t> States() const
    {
        std::vector<int32_t> out;
        for (const auto& k : keys)
            out.push_back(pad->KeyState(k));
        return out;
    }
    void Frames(int n, float dt = 0.1f)
    {
        // The frame time stays set after the call; Update reads no time of its own from the test,
        // so 20 frames at the default stand for 2 s.
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            pad->Update();
    }

    qv::Ref<Game::PuzzleItemPatternKeypad> pad;
    std::vector<qv::Ref<TarvoEngine::Transform>> keys;
    std::vector<int32_t> entered, locked;
};

TEST_F(PatternKeypadTest, AnEntryIsShownForItsTimeThenTheKeysResetAndAMatchIsReported)
{
    const struct
    {
        const char* what;
        std::vector<int> down;
        int32_t index; // -1: no pattern matches
    } cases[] = {{"no key down", {}, 0},
                 {"K1 and K2: the unavailable pattern skipped", {0, 1}, 2},
                 {"K1, K2 and K3: one too many", {0, 1, 2}, -1}};
    for (const auto& c : cases)
    {
        // All rows share one pad. Each begins with a fresh Start and an emptied list, so that a
        // report from the row before cannot pass for one of this row.
        pad->Start();
        entered.clear();
        // The sounds of earlier rows may still be counted, hence the checks below compare
        // differences against these two numbers.
        const int32_t success = PooledWith(pad->successClip), fail = PooledWith(pad->failClip);
        for (int k : c.down)
            Tap(k);
        TapEnter();
        EXPECT_EQ(pad->get_Mode(), 2) << c.what;
        // A match shows all four keys down, even for the empty pattern where none was pressed; a
        // failure puts all four into state 2.
        const int32_t shown = c.index >= 0 ? 1 : 2;
        EXPECT_EQ(States(), (std::vector<int32_t>(4, shown))) << c.what << ": every key down, or the error pose";
        EXPECT_EQ(PooledWith(pad->successClip) - success, c.index >= 0 ? 1 : 0) << c.what;
        EXPECT_EQ(PooledWith(pad->failClip) - fail, c.index >= 0 ? 0 : 1) << c.what;
        Frames(19); // 1.9 s
        EXPECT_TRUE(entered.empty()) << c.what << ": not before the result time";
        EXPECT_EQ(pad->get_Mode(), 2) << c.what;
        // This makes 2.1 s in total. The result time is thus pinned between 1.9 and 2.1 s, without
        // depending on how twenty steps of 0.1 round when summed.
        Frames(2);
        // A failed entry raises no event, yet the mode and the keys go back just as after a match.
        EXPECT_EQ(entered, c.index >= 0 ? std::vector<int32_t>{c.index} : std::vector<int32_t>{}) << c.what;
        EXPECT_EQ(pad->get_Mode(), 1) << c.what;
        EXPECT_EQ(States(), (std::vector<int32_t>(4, 0))) << c.what;
        EXPECT_FALSE(pad->get_IsSolved()) << c.what << ": the keypad never solves itself";
    }
}

TEST_F(PatternKeypadTest, KeysTurnToTheirPosesAndSettle)
{
    pad->Start();
    // Taken before the first press, because the poses below are turns relative to this rotation
    // about the key's own z axis.
    const Quaternion rest = keys[0]->get_localRotation();
    Tap(0);
    EXPECT_EQ(PooledWith(pad->pressClip), 1);
    // Settled once the dot product passes 0.9999: within 1.7 degrees.
    Frames(40);
    const Quaternion down = rest * Quaternion::AngleAxis(60.0f, Vector3{0, 0, 1});
    EXPECT_LT(Quaternion::Angle(keys[0]->get_localRotation(), down), 1.7f);
    // A second tap on a key that is down lifts it: 60 degrees back to 0.
    Tap(0);
    Frames(40);
    EXPECT_LT(Quaternion::Angle(keys[0]->get_localRotation(), rest), 1.7f) << "up again";
    Tap(3);
    TapEnter(); // K4 alone matches nothing: the error pose
    // 1.5 s is long enough to turn and still short of the result time, so the error pose has not
    // been reset yet. K2 is the key measured although only K4 was tapped, which shows that the
    // pose is given to every key.
    Frames(15);
    const Quaternion error = rest * Quaternion::AngleAxis(120.0f, Vector3{0, 0, 1});
    EXPECT_LT(Quaternion::Angle(keys[1]->get_localRotation(), error), 1.7f);
}

TEST_F(PatternKeypadTest, TouchesWhileAResultShowsOrOnAMissOrOnALockedKeyGoToTheCamera)
{
    pad->Start();
    Tap(0);
    Tap(1);
    TapEnter();
    // Drops what the taps so far recorded, so that the list holds only the touches made while the
    // result shows.
    Calls().clear();
    Tap(2);
    TapEnter();
    // This point lies on no key and not on the button; with the key and the button before it, that
    // makes the three calls expected.
    TapAt(Vector3{0, 5, 0});
    EXPECT_EQ(Calls(), (std::vector<std::string>(3, "Main Camera OnTouchAdded 0")));
    EXPECT_EQ(States(), (std::vector<int32_t>(4, 1))) << "the shown success untouched";
    Frames(21);
    // The enter tapped during the result adds no second report: one index for one entry.
    EXPECT_EQ(entered, (std::vector<int32_t>{2}));

    // Locked: the enter button raises PressedWhileLocked (-1) and leaves the keys; a key goes on.
    Tap(0);
    pad->SetInputLocked(true);
    Calls().clear();
    TapEnter();
    Tap(1);
    EXPECT_EQ(locked, (std::vector<int32_t>{-1}));
    // K1 was down before the lock and stays down; K2, tapped under the lock, does not change. Only
    // K2's touch reaches the camera, since the enter button keeps its own.
    EXPECT_EQ(States(), (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Main Camera OnTouchAdded 0"}));
    EXPECT_EQ(pad->get_Mode(), 0);
    pad->SetInputLocked(false);
    EXPECT_EQ(pad->get_Mode(), 1);

    // Start reads this flag, so the pad goes from mode 1 to mode 0 without a call to
    // SetInputLocked.
    pad->startLocked = true;
    pad->Start();
    EXPECT_EQ(pad->get_Mode(), 0);
}

TEST_F(PatternKeypadTest, KeysAndAnEnterButtonWithoutAColliderAreReportedOnceAndNeverHit)
{
    FailedAsserts asserts;
    TarvoEngine::Object::DestroyImmediate(keys[1]->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>());
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare Enter");
    bare->get_transform()->set_position(Vector3{0, -2, 0});
    // The old button's collider is held here so that it can be destroyed once the pad points at
    // the new button. It has to go because it occupies the same spot as Bare Enter, and a tap
    // there would still find a box.
    qv::Ref<TarvoEngine::Component> enter = pad->enterButton;
    pad->enterButton = bare->get_transform();
    TarvoEngine::Object::DestroyImmediate(enter);
    // The colliders must be gone before this call, which makes the reports: the key first, then
    // the button.
    pad->Start();
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_NE(asserts[0].find("a key without a collider is never hit on K2"), std::string::npos) << asserts[0];
    EXPECT_NE(asserts[1].find("an enter button without a collider is never hit on Bare Enter"), std::string::npos)
        << asserts[1];
    EXPECT_EQ(Warnings().size(), 2u);
    Calls().clear();
    Tap(1);
    TapEnter();
    EXPECT_EQ(States(), (std::vector<int32_t>(4, 0)));
    EXPECT_EQ(pad->get_Mode(), 1);
    // With nothing to hit, both taps count as misses and go on to the camera.
    EXPECT_EQ(Calls(), (std::vector<std::string>(2, "Main Camera OnTouchAdded 0")));
}

TEST_F(PatternKeypadTest, TheRecordKeepsModeAndFlagsAndABadOneIsClampedOrCutToThePatterns)
{
    pad->Start();
    pad->SetSolutionAvailable(1, true);
    // The flags start as true, false, true; these calls make them true, true, false, so the record
    // cannot match by holding the initial values.
    pad->SetSolutionAvailable(2, false);
    pad->SetSolutionAvailable(3, true); // past the patterns: ignored
    pad->SetInputLocked(true);
    qv::Ref<Game::SavedState> record = pad->CreateState();
    // The record's XML type name has to equal the constant, as a saved record is identified by it.
    EXPECT_EQ(System::Xml::Serialization::XmlSerializer::XmlTypeName(record->GetClass()),
              Game::Names::kPuzzleItemPatternKeypadStateRecord);
    pad->SaveState(record);
    qv::Ref<Game::PuzzleItemPatternKeypad::State> s = qv::As<Game::PuzzleItemPatternKeypad::State>(record);
    ASSERT_EQ(s->available->get_Count(), 3);
    EXPECT_EQ(s->mode, 0);

    // Each row overwrites the same record. The mode is limited to 0-2, so 7 becomes 2 and -1
    // becomes 0; of four flags the first three are used and the last is dropped.
    const struct
    {
        const char* what;
        int32_t mode;
        std::vector<bool> flags;
        int32_t restoredMode;
        std::vector<bool> restored;
        const char* report; // nullptr: none
    } cases[] = {
        {"as saved", 0, {true, true, false}, 0, {true, true, false}, nullptr},
        {"a mode of 7", 7, {false, false, true}, 2, {false, false, true}, "a saved mode outside 0-2 is clamped on"},
        {"a mode of -1", -1, {true, true, true}, 0, {true, true, true}, "a saved mode outside 0-2 is clamped on"},
        {"two flags for three patterns",
         1,
         {false, false},
         1,
         {false, false, false},
         "the saved pattern flags do not match the patterns on"},
        {"four flags for three patterns",
         1,
         {true, true, true, false},
         1,
         {true, true, true},
         "the saved pattern flags do not match the patterns on"},
    };
    for (const auto& c : cases)
    {
        // Made anew for each row, so the count below covers this load alone.
        FailedAsserts asserts;
        // With every flag off beforehand, a flag found on after the load can only have come from
        // the record.
        for (int i = 0; i < 3; ++i)
            pad->SetSolutionAvailable(i, false);
        s->mode = c.mode;
        s->available->Clear();
        for (bool f : c.flags)
            s->available->Add(f);
        pad->LoadState(record, 1);
        EXPECT_EQ(pad->get_Mode(), c.restoredMode) << c.what;
        std::vector<bool> now;
        for (int i = 0; i < 3; ++i)
            now.push_back(pad->solutions->Data()[i]->available);
        EXPECT_EQ(now, c.restored) << c.what;
        ASSERT_EQ(asserts.size(), c.report ? 1u : 0u) << c.what;
        if (c.report)
        {
            EXPECT_NE(asserts[0].find(std::string(c.report) + " Pattern Pad"), std::string::npos) << asserts[0];
        }
    }
}
} // namespace GameTest::PatternKeypadSuite
