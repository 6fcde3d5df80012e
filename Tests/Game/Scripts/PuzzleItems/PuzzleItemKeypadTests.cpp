// The latching keypad: presses through the panel's receiver hit-tested against the keys, the check
// when the count reaches the solution's size (available or not), a down key popping up without a
// check, a miss handed to the camera, keys without a collider, its record; and the tutorial's code
// lock built on it, whose record keeps the plain puzzle-item form an older save holds.
#include "Game/Core/GameController.h"
#include "Game/Objects/HintManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemKeypad.h"
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"
#include "Tests/Game/TouchTestSupport.h"

namespace GameTest::KeypadSuite
{
using TarvoEngine::Vector3;

class KeypadTest : public RotateFixture
{
  protected:
    static constexpr float kDepth = 0.25f;
    // Four unit keys K1-K4 along x at y = 1, the panel below them; the camera's receiver (with a
    // probe) on the main camera, which the controller holds.
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::Camera::get_main()->get_gameObject();
        Add<Game::TouchReceiver>(camera);
        Add<TouchProbe>(camera);
        Add<Game::GameController>(Make("Game Controller"))->mainCamera = camera->get_transform();
        keypad = Item<Game::PuzzleItemKeypad>("Panel", Vector3{0, -2, 0});
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "K" + std::to_string(i + 1);
            qv::Ref<TarvoEngine::GameObject> key = Make(name.c_str());
            key->get_transform()->set_position(Vector3{-3.0f + 2.0f * float(i), 1, 0});
            key->AddComponent<TarvoEngine::BoxCollider>();
            keys.push_back(key->get_transform());
            keypad->keys->Add(key->get_transform());
        }
        keypad->pressDirection = Vector3{0, 0, 1};
        keypad->pressDepth = kDepth;
        keypad->pressSound = Clip("press.wav", 1.0f);
        keypad->releaseSound = Clip("release.wav", 1.0f);
        keypad->correctSound = Clip("correct.wav", 1.0f);
        keypad->wrongSound = Clip("wrong.wav", 1.0f);
        for (int k : {0, 1, 2})
            keypad->solution->Add(keys[k]);
        keypad->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
            { solvedAtPressSounds.push_back(PooledWith(keypad->pressSound)); }));
    }
    // A finger landing on key k (0-based) through the panel's receiver, lifted at once.
    void Tap(int k)
    {
        qv::Ref<Game::TouchReceiver> own = keypad->get_gameObject()->GetComponent<Game::TouchReceiver>();
        qv::Ref<Game::TouchInfo> touch = TouchAt(keys[size_t(k)]->get_position());
        own->AddTouch(touch);
        own->RemoveTouch(touch);
    }
    float Depth(int k) const { return keys[size_t(k)]->get_position().z; }
    std::vector<float> Depths() const
    {
        std::vector<float> out;
        for (int k = 0; k < 4; ++k)
            out.push_back(Depth(k));
        return out;
    }

    qv::Ref<Game::PuzzleItemKeypad> keypad;
    std::vector<qv::Ref<TarvoEngine::Transform>> keys;
    std::vector<int32_t> solvedAtPressSounds;
};

TEST_F(KeypadTest, TheSolutionKeysInAnyOrderSolveAnAvailablePanelAndStayDown)
{
    keypad->Start();
    keypad->SetSolutionAvailable();
    for (int k : {2, 0, 1})
        Tap(k);
    EXPECT_TRUE(keypad->get_IsSolved());
    EXPECT_EQ(solvedAtPressSounds, (std::vector<int32_t>{2})) << "the completing press's sound after the solve";
    EXPECT_EQ(PooledWith(keypad->pressSound), 3);
    EXPECT_EQ(PooledWith(keypad->correctSound), 1);
    EXPECT_EQ(PooledWith(keypad->wrongSound), 0);
    EXPECT_EQ(Depths(), (std::vector<float>{kDepth, kDepth, kDepth, 0}));
}

TEST_F(KeypadTest, AFullWrongOrUnavailableSetPopsUpWithTheWrongSound)
{
    const struct
    {
        const char* what;
        bool available;
        std::vector<int> presses;
    } cases[] = {{"two right, one wrong", true, {0, 3, 1}}, {"the right three, unavailable", false, {0, 1, 2}}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemKeypad> fresh = keypad; // the same panel, all keys up again
        fresh->solutionAvailable = c.available;
        fresh->Start();
        const int32_t wrongBefore = PooledWith(fresh->wrongSound);
        for (size_t i = 0; i < c.presses.size(); ++i)
        {
            Tap(c.presses[i]);
            if (i + 1 < c.presses.size())
            {
                EXPECT_EQ(Depth(c.presses[i]), kDepth) << c.what << ": down until the set is full";
            }
        }
        EXPECT_FALSE(fresh->get_IsSolved()) << c.what;
        EXPECT_EQ(Depths(), (std::vector<float>{0, 0, 0, 0})) << c.what;
        EXPECT_EQ(fresh->pressedKeys->get_Count(), 0) << c.what;
        EXPECT_EQ(PooledWith(fresh->wrongSound) - wrongBefore, 1) << c.what;
    }
}

TEST_F(KeypadTest, ADownKeyPressedRisesWithoutACheckAndAMissDrivesTheCamera)
{
    keypad->Start();
    keypad->SetSolutionAvailable();
    Tap(0);
    Tap(1);
    Tap(1);
    EXPECT_EQ(Depths(), (std::vector<float>{kDepth, 0, 0, 0}));
    EXPECT_EQ(PooledWith(keypad->releaseSound), 1);
    EXPECT_EQ(PooledWith(keypad->wrongSound), 0);
    Tap(3);
    EXPECT_EQ(PooledWith(keypad->wrongSound), 0) << "two down of three: no check";

    Calls().clear();
    qv::Ref<Game::TouchReceiver> own = keypad->get_gameObject()->GetComponent<Game::TouchReceiver>();
    own->AddTouch(TouchAt(Vector3{0, -2, 0}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Main Camera OnTouchAdded 0"}));
    EXPECT_EQ(own->get_TouchCount(), 0);
    EXPECT_EQ(Depths(), (std::vector<float>{kDepth, 0, 0, kDepth}));
}

TEST_F(KeypadTest, AKeyWithoutAColliderIsReportedOnceNamingItAndNeverHit)
{
    FailedAsserts asserts;
    TarvoEngine::Object::DestroyImmediate(keys[1]->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>());
    keypad->keys->Add(nullptr);
    keypad->Start();
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_NE(asserts[0].find("without a collider is never hit on K2"), std::string::npos) << asserts[0];
    EXPECT_NE(asserts[1].find("empty key entry on Panel"), std::string::npos) << asserts[1];
    EXPECT_EQ(Warnings().size(), 2u);
    Calls().clear();
    Tap(1);
    EXPECT_EQ(Depth(1), 0.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Main Camera OnTouchAdded 0"}));
}

TEST_F(KeypadTest, ItsStartLeavesTheBaseStartUpAloneAndItsRecordKeepsAvailability)
{
    qv::Ref<Game::HintManager> hints = Add<Game::HintManager>(Make("Hints"));
    if (Game::HintManager::get_Instance().get() != hints.get())
        hints->Awake();
    keypad->hints->Add(Text("Press the keys."));
    keypad->get_gameObject()->GetComponent<TarvoEngine::Collider>()->set_enabled(false);
    keypad->Start();
    EXPECT_EQ(hints->Registered->get_Count(), 0);
    EXPECT_FALSE(keypad->get_gameObject()->GetComponent<TarvoEngine::Collider>()->get_enabled())
        << "the collider as the scene stored it";

    keypad->SetSolutionAvailable();
    qv::Ref<Game::SavedState> record = keypad->CreateState();
    keypad->SaveState(record);
    ASSERT_FALSE(qv::As<Game::PuzzleItemKeypad::State>(record).IsNull());
    keypad->solutionAvailable = false;
    keypad->LoadState(record, 1);
    EXPECT_TRUE(keypad->solutionAvailable);
}

class CodeLockTest : public SaveSceneFixture
{
};

TEST_F(CodeLockTest, TheCodeLockStartsAsAPuzzleItemAndReadsARecordAnOlderSaveWrote)
{
    qv::Ref<Game::HintManager> hints = Wake(Add<Game::HintManager>(Make("Hints")));
    qv::Ref<TarvoEngine::GameObject> go = Make("Code Lock");
    go->AddComponent<TarvoEngine::BoxCollider>();
    qv::Ref<Game::SymbolCodePuzzle> lock = Add<Game::SymbolCodePuzzle>(go);
    lock->hints->Add(Text("Set the symbols."));
    lock->Start();
    EXPECT_EQ(hints->Registered->get_Count(), 1) << "registered with the hint manager";
    EXPECT_FALSE(go->GetComponent<TarvoEngine::Collider>()->get_enabled()) << "state 0 applied at start";

    // Its record is the puzzle item's own, under the same class name an older save holds.
    qv::Ref<Game::SavedState> made = lock->CreateState();
    EXPECT_EQ(Game::ClassNameOf(made)->ToUtf8(), "PuzzleItemState");

    // A record written before the keypad family: the plain puzzle-item state, solved and active.
    qv::Ref<Game::SaveManager> manager = Wake(Add<Game::SaveManager>(Make("Save Manager")));
    auto old = qv::New<Game::PuzzleItemState>();
    old->objectName = Text("Code Lock");
    old->typeName = Text("SymbolCodePuzzle");
    old->Solved = true;
    old->State = 2;
    old->Enabled = true;
    old->HintSetIndex = -1;
    old->HintAvailable = true;
    auto doc = qv::New<Game::LevelStateDocument>();
    doc->states->Add(old);
    std::string error;
    const std::string path = Game::SaveManager::GetLocalSlotPath(3);
    ASSERT_TRUE(Game::SaveManager::WriteSaveFile(path, qv::New<Game::SlotRecord>(Text("Game")), doc, error)) << error;
    manager->CollectSaveables();
    ASSERT_TRUE(manager->LoadLevelState(path));
    EXPECT_TRUE(lock->get_IsSolved());
    EXPECT_TRUE(lock->get_IsActive());
    EXPECT_TRUE(go->GetComponent<TarvoEngine::Collider>()->get_enabled());
}
} // namespace GameTest::KeypadSuite
