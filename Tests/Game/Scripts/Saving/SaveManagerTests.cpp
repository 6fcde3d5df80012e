// The save manager and its writer: requests coalesce and wait out a running write, slot -1 uses the
// loader's level, a level state applies to the registered components (another level's applies
// nothing, the hint manager's last, a failing record alone), writer errors are logged once, and the
// checkpoint-save and flash nodes. A level entered from a save gets its state back.
#include "Game/Camera/SmallComponents.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/Qorvex/Box.h"
#include "Runtime/Core/Threads/FrameLockedWork.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/Scripts/Saving/SaveTestFolder.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Game::GameProgress;
using Game::LevelStateDocument;
using Game::SavedFieldValue;
using Game::SavedState;
using Game::SaveManager;
using Game::SlotRecord;
using GameTest::SaveCalls;

// Holds the writer inside its write (between the flushed temporary and the rename) until released.
std::atomic<int> g_HeldWrites{0};
std::atomic<bool> g_Release{true};
void HoldWrite(const std::string&)
{
    g_HeldWrites.fetch_add(1);
    while (!g_Release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class SaveManagerTest : public GameTest::SaveFolderFixture
{
  protected:
    void SetUp() override
    {
        SaveFolderFixture::SetUp();
        SaveCalls().clear();
        g_HeldWrites = 0;
        g_Release = true;
        m_Clock = std::make_unique<GameTest::FrameClock>();
        m_Managers = Make("Managers");
        m_Controller = Wake(Add<Game::GameController>(m_Managers));
        m_Controller->set_CurrentLevelName(Text("Seance_Cabinet"));
        m_Loader = Wake(Add<Game::LevelLoader>(m_Managers));
        RestoreStartupSwitches();
        m_Progress = Wake(Add<GameProgress>(m_Managers));
        m_Saver = Wake(Add<SaveManager>(m_Managers));
        ASSERT_EQ(SaveManager::get_Instance().get(), m_Saver.get());
        ASSERT_EQ(GameProgress::get_Instance().get(), m_Progress.get());
        m_Progress->SetSlot(0, qv::New<SlotRecord>(Text("First")));
        m_Progress->SetCurrentSlot(0);
    }
    void TearDown() override
    {
        g_Release = true;
        SaveFolderFixture::TearDown();
        m_Clock.reset();
    }
    // Awake as the engine runs it, unless AddComponent has already.
    template <class T> static qv::Ref<T> Wake(qv::Ref<T> c)
    {
        if (T::get_Instance().get() != c.get())
            c->Awake();
        return c;
    }
    qv::Ref<GameTest::FloatSaveable> Clock(const char* name, const char* text)
    {
        auto c = Add<GameTest::FloatSaveable>(Make(name));
        c->values = qv::New<GameTest::FloatRecord>();
        c->values->text = Text(text);
        c->values->largest = 2.5f;
        return c;
    }
    void Frame()
    {
        m_Saver->Tick();
        m_Saver->OnGUI();
    }
    static qv::Ref<SlotRecord> ReadSlot(int slot)
    {
        qv::Ref<SlotRecord> p;
        EXPECT_EQ(SaveManager::TryReadProgress(SaveManager::GetLocalSlotPath(slot), p), SaveManager::kReadOk);
        return p;
    }
    static size_t Saves() { return LinesWith('3', "SaveManager: saving slot"); }

    std::unique_ptr<GameTest::FrameClock> m_Clock;
    qv::Ref<TarvoEngine::GameObject> m_Managers;
    qv::Ref<Game::GameController> m_Controller;
    qv::Ref<Game::LevelLoader> m_Loader;
    qv::Ref<GameProgress> m_Progress;
    qv::Ref<SaveManager> m_Saver;
};

TEST_F(SaveManagerTest, TwoRequestsInAFrameSaveOnce)
{
    m_Progress->RequestSave();
    m_Progress->RequestSave();
    Frame();
    m_Saver->WaitForWriter();
    Frame();
    m_Saver->WaitForWriter();
    EXPECT_EQ(Saves(), 1u);
    EXPECT_FALSE(ReadSlot(0).IsNull());
}

TEST_F(SaveManagerTest, ARequestDuringAWriteIsWrittenAfterIt)
{
    ScopedGlobal<void (*)(const std::string&)> hold([](auto f) { System::IO::File::s_BeforeRenameHook = f; },
                                                    &HoldWrite, nullptr);
    g_Release = false;
    m_Progress->RequestSave();
    Frame();
    while (g_HeldWrites.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(m_Saver->IsBusy());
    // A checkpoint reached while the first save is on disk's way.
    m_Progress->AddCheckpoint(Text("Cellar"));
    m_Progress->RequestSave();
    Frame();
    Frame();
    EXPECT_TRUE(m_Saver->IsSaveRequested());
    EXPECT_EQ(Saves(), 1u);
    g_Release = true;
    m_Saver->WaitForWriter();
    Frame();
    m_Saver->WaitForWriter();
    EXPECT_EQ(Saves(), 2u);
    EXPECT_FALSE(m_Saver->IsSaveRequested());
    qv::Ref<SlotRecord> p = ReadSlot(0);
    ASSERT_FALSE(p.IsNull());
    ASSERT_EQ(p->checkpoints->get_Count(), 1);
    EXPECT_EQ(p->checkpoints->get_Item(0), GameProgress::CheckpointId(Text("Cellar")));
}

TEST_F(SaveManagerTest, SlotMinusOneWritesTheDefaultFileWithTheLoadersLevel)
{
    m_Progress->DeselectSlot();
    m_Loader->set_CurrentLevelIndex(6);
    m_Progress->RequestSave();
    Frame();
    m_Saver->WaitForWriter();
    EXPECT_EQ(SaveManager::GetLocalSlotPath(-1), SaveManager::GetLocalSlotPath(-4));
    qv::Ref<SlotRecord> p = ReadSlot(-1);
    ASSERT_FALSE(p.IsNull());
    EXPECT_EQ(p->currentLevel, 6);
    EXPECT_FALSE(System::IO::File::Exists(SaveManager::GetLocalSlotPath(0)));
}

TEST_F(SaveManagerTest, AReplayedLevelIsNotSaved)
{
    m_Loader->SetSingleLevelMode(true);
    m_Progress->RequestSave();
    EXPECT_FALSE(m_Saver->IsSaveRequested());
}

// The user's path: components captured by a checkpoint node's save, changed, and restored when
// the level is entered again from the slot.
TEST_F(SaveManagerTest, ALevelEnteredFromTheSaveGetsItsStateBack)
{
    auto probe = Add<GameTest::SaveProbe>(Make("Drawer"));
    probe->count = 9;
    probe->offset = TarvoEngine::Vector3{1, 2, 3};
    auto clock = Clock("Clock", "twelve");
    m_Saver->CollectSaveables();
    auto node = qv::New<Game::SaveProgressAndCheckpointNode>();
    node->In(Text("Drawer open"));
    EXPECT_TRUE(node->get_Out());
    Frame();
    m_Saver->WaitForWriter();

    probe->count = 0;
    probe->offset = TarvoEngine::Vector3{};
    clock->values = nullptr;
    int raised = 0;
    auto onLoaded = qv::MakeDelegateFromLambda<SaveManager::Handler>([&raised] { ++raised; });
    m_Saver->add_levelStateLoaded(onLoaded);
    ASSERT_TRUE(m_Saver->LoadCurrentLevelState());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(probe->count, 9);
    EXPECT_EQ(probe->offset.z, 3);
    ASSERT_FALSE(clock->values.IsNull());
    EXPECT_EQ(clock->values->text->ToUtf8(), "twelve");
    EXPECT_EQ(clock->values->largest, 2.5f);
    qv::Ref<SlotRecord> p = ReadSlot(0);
    ASSERT_EQ(p->checkpoints->get_Count(), 1);
    EXPECT_EQ(p->checkpoints->get_Item(0), GameProgress::CheckpointId(Text("Drawer open")));
    m_Saver->remove_levelStateLoaded(onLoaded);
}

// Without a selected slot (a room run on its own) the checkpoints saved beside the level state come
// back with it, so that the next save keeps them; a numbered slot's come from its own read.
TEST_F(SaveManagerTest, TheDefaultSlotsCheckpointsComeBackWithItsLevelState)
{
    m_Progress->DeselectSlot();
    m_Saver->CollectSaveables();
    auto node = qv::New<Game::SaveProgressAndCheckpointNode>();
    node->In(Text("Drawer open"));
    Frame();
    m_Saver->WaitForWriter();
    m_Progress->get_DefaultSlot()->checkpoints->Clear();
    m_Progress->GetSlot(0)->checkpoints->Add(7);

    ASSERT_TRUE(m_Saver->LoadCurrentLevelState());
    const qv::Ref<SlotRecord> current = m_Progress->get_DefaultSlot();
    ASSERT_EQ(current->checkpoints->get_Count(), 1);
    EXPECT_EQ(current->checkpoints->get_Item(0), GameProgress::CheckpointId(Text("Drawer open")));
    EXPECT_EQ(m_Progress->GetSlot(0)->checkpoints->get_Count(), 1) << "slot 0 untouched";
    node->In(Text("Drawer shut"));
    Frame();
    m_Saver->WaitForWriter();
    qv::Ref<SlotRecord> p = ReadSlot(-1);
    ASSERT_EQ(p->checkpoints->get_Count(), 2);
    EXPECT_EQ(p->checkpoints->get_Item(1), GameProgress::CheckpointId(Text("Drawer shut")));

    // Another level's state brings none of its checkpoints.
    m_Progress->get_DefaultSlot()->checkpoints->Clear();
    m_Controller->set_CurrentLevelName(Text("Seance_Desk"));
    ASSERT_TRUE(m_Saver->LoadCurrentLevelState());
    EXPECT_EQ(m_Progress->get_DefaultSlot()->checkpoints->get_Count(), 0);
    m_Controller->set_CurrentLevelName(Text("Seance_Cabinet"));

    // A numbered slot's load leaves its record as it is.
    m_Progress->SetCurrentSlot(0);
    node->In(Text("Lid open"));
    Frame();
    m_Saver->WaitForWriter();
    m_Progress->GetSlot(0)->checkpoints->Clear();
    ASSERT_TRUE(m_Saver->LoadCurrentLevelState());
    EXPECT_EQ(m_Progress->GetSlot(0)->checkpoints->get_Count(), 0);
}

// The graphs' side of a load: the game-loaded event component raises Loaded once per loaded state,
// hooked while enabled (and only once, however often it is enabled and started).
TEST_F(SaveManagerTest, ALoadedSaveRaisesTheGameLoadedEventOnce)
{
    auto event = Add<Game::GameLoadedEvent>(Make("Graph Events"));
    event->OnEnable();
    event->Start();
    int raised = 0;
    event->add_Loaded(qv::MakeDelegateFromLambda<Game::GameLoadedEvent::Handler>(
        [&raised](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
        {
            EXPECT_EQ(qv::As<Game::GameLoadedEvent>(sender).get() != nullptr, true);
            ++raised;
        }));
    m_Progress->RequestSave();
    Frame();
    m_Saver->WaitForWriter();
    EXPECT_EQ(raised, 0);
    ASSERT_TRUE(m_Saver->LoadCurrentLevelState());
    EXPECT_EQ(raised, 1);
    event->OnDisable();
    ASSERT_TRUE(m_Saver->LoadCurrentLevelState());
    EXPECT_EQ(raised, 1) << "not while disabled";
}

TEST_F(SaveManagerTest, AnotherLevelsStateAppliesNothingButRaisesTheEvent)
{
    auto probe = Add<GameTest::SaveProbe>(Make("Drawer"));
    probe->count = 4;
    m_Saver->CollectSaveables();
    m_Progress->RequestSave();
    Frame();
    m_Saver->WaitForWriter();
    probe->count = 1;
    m_Controller->set_CurrentLevelName(Text("Seance_Desk"));
    int raised = 0;
    auto onLoaded = qv::MakeDelegateFromLambda<SaveManager::Handler>([&raised] { ++raised; });
    m_Saver->add_levelStateLoaded(onLoaded);
    EXPECT_TRUE(m_Saver->LoadCurrentLevelState());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(probe->count, 1);
    EXPECT_TRUE(SaveCalls().empty());
    EXPECT_EQ(LinesWith('3', "level state loaded from"), 1u);
    m_Saver->remove_levelStateLoaded(onLoaded);
}

TEST_F(SaveManagerTest, TheHintManagersRecordAppliesLastAndAFailingRecordAlone)
{
    auto hints = Wake(Add<Game::HintManager>(Make("Hints")));
    auto probe = Add<GameTest::SaveProbe>(Make("Drawer"));
    auto raising = Clock("Raiser", "raise");
    auto clock = Clock("Clock", "fine");
    m_Saver->CollectSaveables();
    qv::Ref<LevelStateDocument> doc = m_Saver->CaptureLevelState();
    // The hint manager's record first in the file, with a value its field cannot take (asserted
    // when it is applied), and one for a component the level no longer has.
    for (int32_t i = doc->states->get_Count() - 1; i >= 0; --i)
        if (doc->states->get_Item(i)->typeName->ToUtf8() == "HintManager")
            doc->states->RemoveAt(i);
    auto hintRecord = qv::New<SavedState>();
    hintRecord->objectName = Text("Hints");
    hintRecord->typeName = Text("HintManager");
    hintRecord->fieldValues = qv::New<System::Collections::Generic::List<qv::Ref<SavedFieldValue>>>();
    hintRecord->fieldValues->Add(qv::New<SavedFieldValue>(Text("Registered"), qv::BoxOf(int32_t(3))));
    doc->states->Insert(0, hintRecord);
    auto gone = qv::New<SavedState>();
    gone->objectName = Text("Gone");
    gone->typeName = Text("GameTest.SaveProbe");
    doc->states->Insert(1, gone);
    std::string error;
    const std::string path = SaveManager::GetLocalSlotPath(0);
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, m_Progress->get_CurrentSlot(), doc, error)) << error;

    auto noteAsserts = qv::MakeDelegateFromLambda<Game::GameAssertCallback>(
        [](bool ok, qv::Ref<System::String> message)
        {
            if (!ok)
                SaveCalls().push_back("assert " + message->ToUtf8());
        });
    ScopedGlobal<qv::Ref<Game::GameAssertCallback>> handler([](const qv::Ref<Game::GameAssertCallback>& h)
                                                            { Game::GameDebug::S().AssertHandler = h; },
                                                            noteAsserts, Game::GameDebug::S().AssertHandler);
    clock->values = nullptr;
    ASSERT_TRUE(m_Saver->LoadLevelState(path));
    std::string calls;
    for (const std::string& c : SaveCalls())
        calls += c + "\n";
    ASSERT_EQ(SaveCalls().size(), 5u) << calls;
    EXPECT_NE(SaveCalls()[0].find("assert SaveManager: no saveable for GoneGameTest.SaveProbe"), std::string::npos)
        << SaveCalls()[0];
    // The three components in registration order, then the hint manager.
    EXPECT_EQ(std::count(SaveCalls().begin() + 1, SaveCalls().begin() + 4, "float load 1"), 2) << calls;
    EXPECT_EQ(std::count_if(SaveCalls().begin() + 1, SaveCalls().begin() + 4,
                            [](const std::string& c) { return c.rfind("load 1", 0) == 0; }),
              1)
        << calls;
    EXPECT_NE(SaveCalls()[4].find("field 'Registered' of 'HintsHintManager'"), std::string::npos) << calls;
    // The raising record is reported; the clock after it still got its state.
    EXPECT_EQ(LinesWith('2', "restoring 'RaiserGameTest.FloatSaveable' failed"), 1u);
    ASSERT_FALSE(clock->values.IsNull());
    EXPECT_EQ(clock->values->text->ToUtf8(), "fine");
    (void)hints;
    (void)probe;
    (void)raising;
}

// A slot saved between levels (a level ended, the next begins) holds no level state: nothing to
// apply and no error; a missing file is still the error it was.
TEST_F(SaveManagerTest, ASlotWithoutALevelStateAppliesNothingWithoutAnError)
{
    struct Case
    {
        const char* name;
        bool written;
        size_t errors;
    } const cases[] = {{"saved between levels", true, 0}, {"no file", false, 1}};
    const std::string path = SaveManager::GetLocalSlotPath(1);
    for (const Case& c : cases)
    {
        std::remove(path.c_str());
        std::string error;
        if (c.written)
        {
            ASSERT_TRUE(SaveManager::WriteSaveFile(path, m_Progress->get_CurrentSlot(), nullptr, error)) << error;
        }
        const size_t before = GameTest::LogLines().size();
        EXPECT_FALSE(m_Saver->LoadLevelState(path)) << c.name;
        EXPECT_FALSE(m_Saver->get_LevelStateUnreadable()) << c.name;
        const auto errors = std::count_if(
            GameTest::LogLines().begin() + std::ptrdiff_t(before), GameTest::LogLines().end(),
            [](const std::string& l) { return l.rfind("0 ", 0) == 0 && l.find("no level state in") != l.npos; });
        EXPECT_EQ(size_t(errors), c.errors) << c.name;
    }
}

TEST_F(SaveManagerTest, ASaveIsWrittenWhenTheWritersHandleSlotsHaveBeenReusedManyTimes)
{
    Clock("Pendulum", "ticking");
    m_Saver->CollectSaveables();
    // Freed slots come back first: the next handles, the writer's among them, carry a generation
    // above 32 bits.
    qv::Ref<System::Object> filler = Text("filler");
    std::vector<int64_t> handles(64);
    for (int round = 0; round < 1024; ++round)
    {
        for (int64_t& h : handles)
            h = qv::NewHandle(filler, qv::HandleKind::Strong);
        for (auto h = handles.rbegin(); h != handles.rend(); ++h)
            qv::FreeHandle(*h);
    }
    m_Progress->RequestSave();
    Frame();
    m_Saver->WaitForWriter();
    EXPECT_FALSE(ReadBytes(SaveManager::GetLocalSlotPath(0)).empty());
}

TEST_F(SaveManagerTest, AWriterErrorIsLoggedOnceAndADifferentOneAgainAndTheOldFileStays)
{
    auto odd = Add<GameTest::OddSaveable>(Make("Odd"));
    odd->odd = qv::BoxOf(int32_t(1));
    m_Saver->CollectSaveables();
    m_Progress->RequestSave();
    Frame();
    m_Saver->WaitForWriter();
    const std::string path = SaveManager::GetLocalSlotPath(0);
    const std::string before = ReadBytes(path);
    ASSERT_FALSE(before.empty());
    struct Step
    {
        qv::Ref<System::Object> value;
        const char* className;
    } steps[] = {{qv::BoxOf(TarvoEngine::Rect{0, 0, 1, 1}), "Rect"},
                 {qv::BoxOf(TarvoEngine::KeyCode::Space), "KeyCode"}};
    for (const Step& step : steps)
    {
        odd->odd = step.value;
        m_Progress->RequestSave();
        Frame();
        m_Saver->WaitForWriter();
        for (int frame = 0; frame < 3; ++frame)
            Frame();
        EXPECT_EQ(LinesWith('0', step.className), 1u) << step.className;
        EXPECT_EQ(ReadBytes(path), before) << step.className;
    }
    EXPECT_EQ(LinesOf('0'), 2u);
}

TEST_F(SaveManagerTest, SavingASlotWaitsForTheWriterAndKeepsItsLevelState)
{
    auto probe = Add<GameTest::SaveProbe>(Make("Drawer"));
    probe->count = 5;
    m_Saver->CollectSaveables();
    ScopedGlobal<void (*)(const std::string&)> hold([](auto f) { System::IO::File::s_BeforeRenameHook = f; },
                                                    &HoldWrite, nullptr);
    g_Release = false;
    m_Progress->RequestSave();
    Frame();
    while (g_HeldWrites.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread release(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            g_Release = true;
        });
    m_Progress->get_CurrentSlot()->furthestLevel = 8;
    m_Progress->SaveCurrentSlot(true); // waits for the running write, then writes on this thread
    release.join();
    EXPECT_EQ(ReadSlot(0)->furthestLevel, 8);
    qv::Ref<LevelStateDocument> kept = SaveManager::LoadLevelStateFile(SaveManager::GetLocalSlotPath(0));
    ASSERT_FALSE(kept.IsNull());
    EXPECT_EQ(kept->states->get_Count(), 1);
    // A slot without a file keeps no level state.
    m_Progress->SetSlot(4, qv::New<SlotRecord>(Text("Fourth")));
    m_Progress->SetCurrentSlot(4);
    m_Progress->SaveCurrentSlot(true);
    EXPECT_FALSE(ReadSlot(4).IsNull());
    EXPECT_TRUE(SaveManager::LoadLevelStateFile(SaveManager::GetLocalSlotPath(4)).IsNull());
}

TEST_F(SaveManagerTest, TheCheckpointNodeWithoutANameOnlySavesAndARepeatIsAsserted)
{
    auto node = qv::New<Game::SaveProgressAndCheckpointNode>();
    node->In(Text(""));
    node->In(nullptr);
    EXPECT_TRUE(m_Saver->IsSaveRequested());
    EXPECT_EQ(m_Progress->get_CurrentSlot()->checkpoints->get_Count(), 0);
    node->In(Text("Stairs"));
    node->In(Text("Stairs"));
    EXPECT_EQ(m_Progress->get_CurrentSlot()->checkpoints->get_Count(), 1);
    EXPECT_EQ(LinesWith('0', "checkpoint already reached: Stairs"), 1u);
    auto plain = qv::New<Game::SaveProgressNode>();
    plain->In();
    EXPECT_TRUE(plain->get_Out());
    Frame();
    m_Saver->WaitForWriter();
    EXPECT_EQ(Saves(), 1u);
}

TEST_F(SaveManagerTest, TheScreenFlashFadesToWhiteInHalfTheTimeAndBack)
{
    auto fader = Wake(Add<Game::ScreenFader>(Make("Screen Fader")));
    auto node = qv::New<Game::ScreenFlashNode>();
    node->In(1.0f);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(node->duration, 1.0f);
    EXPECT_FALSE(fader->get_FadeAudio());
    EXPECT_TRUE(fader->IsFadingToColour());
    auto step = [&](double seconds)
    {
        m_Clock->Step(seconds);
        fader->Update();
    };
    step(0.25);
    EXPECT_NEAR(fader->get_Progress(), 0.5f, 1e-4f);
    step(0.25);
    TarvoEngine::Color c = fader->get_CurrentColour();
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.g, 1);
    EXPECT_EQ(c.b, 1);
    EXPECT_EQ(fader->get_Progress(), 1);
    // The fade ends in the first frame after its time; the fade back begins from its callback.
    step(0.25);
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_FALSE(fader->get_FadeAudio());
    step(0.25);
    EXPECT_NEAR(fader->get_Progress(), 0.5f, 1e-4f);
    step(0.25);
    step(0.25);
    EXPECT_EQ(fader->get_Progress(), 0);
    EXPECT_FALSE(fader->IsFading());
    // Duration 0: white at once, the fade back in the fader's next update, clear in the one after.
    node->In(0);
    EXPECT_EQ(fader->get_Progress(), 1);
    step(0.25);
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_EQ(fader->get_Progress(), 0);
    step(0.25);
    EXPECT_FALSE(fader->IsFading());
}
// A folder that takes no more bytes (a file-size limit holds for root too, where a read-only folder
// does not): the write fails on the writer, the old file stays whole, no temporary is left, and
// OnGUI reports the failure once however many frames pass.
TEST_F(SaveManagerTest, AWriteTheFolderRefusesKeepsTheOldFileAndIsLoggedOnce)
{
    auto clock = Clock("Clock", std::string(4096, 'x').c_str());
    m_Saver->CollectSaveables();
    const std::string path = SaveManager::GetLocalSlotPath(0);
    std::string error;
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, m_Progress->get_CurrentSlot(), nullptr, error)) << error;
    const std::string before = ReadBytes(path);
    {
        ScopedGlobal<void (*)(int)> ignoreSignal([](auto handler) { std::signal(SIGXFSZ, handler); }, SIG_IGN, SIG_DFL);
        rlimit previous{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        small.rlim_cur = 64;
        ScopedGlobal<rlimit> limit([](const rlimit& l) { setrlimit(RLIMIT_FSIZE, &l); }, small, previous);
        m_Progress->RequestSave();
        Frame();
        m_Saver->WaitForWriter();
    }
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    EXPECT_EQ(LinesWith('0', "SaveManager: writing '" + path + "' failed"), 1u);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(System::IO::Directory::GetFiles(System::IO::Path::GetDirectoryName(path), ""),
              std::vector<std::string>{"slot0.save"});
    (void)clock;
}

TEST_F(SaveManagerTest, StartingRemovesTheTemporariesOfWritesCutShortAndNoOtherFile)
{
    // A save killed by the file-size limit (SIGXFSZ at its default action) mid-write, in a child.
    const std::string path = SaveManager::GetLocalSlotPath(0);
    const std::string folder = System::IO::Path::GetDirectoryName(path);
    std::string error;
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, m_Progress->get_CurrentSlot(), nullptr, error)) << error;
    const std::string kept = ReadBytes(path);
    const std::vector<uint8_t> big(4096, 7);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{64, 64};
        setrlimit(RLIMIT_FSIZE, &small);
        std::string childError;
        System::IO::File::WriteAllBytesAtomic(path, big.data(), big.size(), childError);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> left = System::IO::Directory::GetFiles(folder, "");
    ASSERT_EQ(left.size(), 2u);
    const std::string interrupted = left[0];
    ASSERT_EQ(interrupted.rfind(".slot0.save.", 0), 0u) << interrupted;

    // Names that merely resemble the pattern, and its own for other slot files.
    const std::vector<std::string> others = {".slot0.save.ABC12",  ".slot0.save.ABC1234", ".slot0.save.AB-12x",
                                             "slot0.save.ABC123",  ".slot9.save.ABC123",  ".notes.txt.ABC123",
                                             ".slot0.saveABC1234", "..slot0.save.ABC123"};
    for (const std::string& name : others)
        WriteBytes(System::IO::Path::Combine(folder, name), "x");
    WriteBytes(System::IO::Path::Combine(folder, ".slot3.save.q1W2e3"), "x");
    WriteBytes(System::IO::Path::Combine(folder, ".default.save.Zz09Aa"), "x");

    // The next start of the manager.
    m_Saver->OnDestroy();
    m_Saver = Wake(Add<SaveManager>(Make("Managers again")));
    ASSERT_EQ(SaveManager::get_Instance().get(), m_Saver.get());
    std::vector<std::string> expected = others;
    expected.push_back("slot0.save");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(System::IO::Directory::GetFiles(folder, ""), expected);
    EXPECT_EQ(ReadBytes(path), kept);
    EXPECT_EQ(SaveManager::RemoveStaleTemporaries(folder), 0);
}

TEST_F(SaveManagerTest, QuittingWaitsForARunningWrite)
{
    ScopedGlobal<void (*)(const std::string&)> hold([](auto f) { System::IO::File::s_BeforeRenameHook = f; },
                                                    &HoldWrite, nullptr);
    g_Release = false;
    m_Progress->RequestSave();
    Frame();
    while (g_HeldWrites.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread release(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            g_Release = true;
        });
    m_Saver->OnApplicationQuit();
    release.join();
    EXPECT_FALSE(m_Saver->IsBusy());
    EXPECT_FALSE(ReadSlot(0).IsNull());
    EXPECT_EQ(LinesOf('2'), 0u);
}

// A request made while the writer was busy, still pending when the game quits, is written before the
// process ends: the checkpoint reached meanwhile is in the file.
TEST_F(SaveManagerTest, QuittingWritesARequestStillWaitingForTheWriter)
{
    ScopedGlobal<void (*)(const std::string&)> hold([](auto f) { System::IO::File::s_BeforeRenameHook = f; },
                                                    &HoldWrite, nullptr);
    g_Release = false;
    m_Progress->RequestSave();
    Frame();
    while (g_HeldWrites.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_Progress->AddCheckpoint(Text("Cellar"));
    m_Progress->RequestSave();
    Frame();
    ASSERT_TRUE(m_Saver->IsSaveRequested());
    g_Release = true;
    m_Saver->OnApplicationQuit();
    EXPECT_FALSE(m_Saver->IsSaveRequested());
    EXPECT_FALSE(m_Saver->IsBusy());
    EXPECT_EQ(Saves(), 2u);
    qv::Ref<SlotRecord> saved = ReadSlot(0);
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->checkpoints->get_Count(), 1);
    EXPECT_EQ(LinesOf('2'), 0u);
}

// Frame-locked (the player's fixed clock), the writer's speed decides nothing: each request is on
// disk when the frame that served it ends, so a request in every frame is written in every frame.
TEST_F(SaveManagerTest, FrameLockedSavesAreOnDiskWhenTheirFrameEnds)
{
    ScopedGlobal<bool> locked(&SetFrameLockedWork, true, IsFrameLockedWork());
    for (int frame = 1; frame <= 3; ++frame)
    {
        m_Progress->AddCheckpoint(Text(("Room" + std::to_string(frame)).c_str()));
        m_Progress->RequestSave();
        Frame();
        EXPECT_FALSE(m_Saver->IsBusy()) << "frame " << frame;
        EXPECT_FALSE(m_Saver->IsSaveRequested()) << "frame " << frame;
        qv::Ref<SlotRecord> saved = ReadSlot(0);
        ASSERT_FALSE(saved.IsNull());
        EXPECT_EQ(saved->checkpoints->get_Count(), frame);
    }
    EXPECT_EQ(Saves(), 3u);
}
} // namespace

// A component's own Register reaches the manager's table under its key (a second with the same
// key is asserted once and left out); the collection registers only through it.
TEST_F(SaveManagerTest, RegisterPutsTheComponentInTheManagersTableOnce)
{
    auto probe = Add<GameTest::SaveProbe>(Make("Drawer"));
    probe->count = 6;
    probe->Register();
    EXPECT_EQ(probe->get_SavedFields()->get_Count(), 5);
    auto twin = Add<GameTest::SaveProbe>(Make("Drawer"));
    GameTest::LogLines().clear();
    twin->Register();
    EXPECT_EQ(LinesWith('0', "share the key DrawerGameTest.SaveProbe"), 1u);
    qv::Ref<LevelStateDocument> captured = m_Saver->CaptureLevelState();
    ASSERT_EQ(captured->states->get_Count(), 1);
    EXPECT_EQ(qv::Unbox<int32_t>(captured->states->get_Item(0)->fieldValues->get_Item(0)->value), 6);

    // The collection rebuilds the table: each component once, the twin (on an inactive object) still
    // left out.
    twin->get_gameObject()->SetActive(false);
    GameTest::LogLines().clear();
    m_Saver->CollectSaveables();
    EXPECT_EQ(m_Saver->CaptureLevelState()->states->get_Count(), 1);
    EXPECT_EQ(LinesWith('0', "share the key"), 0u);
}
