// The writer hand-over under load (run under the tsan preset): the main thread changes the live
// progress, asks for saves every frame, reads the slot file back and polls the writer while the
// writer thread serializes, compresses and replaces the file. The last request always reaches the
// file, and every read sees a whole file.
#include "Game/Core/GameController.h"
#include "Game/Scripts/GameProgress.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/Scripts/Saving/SaveTestFolder.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <cstdlib>
#include <random>
#include <thread>

namespace
{
using Game::GameProgress;
using Game::SaveManager;
using Game::SlotRecord;

class SaveWriterStressTest : public GameTest::SaveFolderFixture
{
};

TEST_F(SaveWriterStressTest, EveryFrameAsksForASaveWhileTheWriterWrites)
{
    GameTest::FrameClock clock;
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    Add<Game::GameController>(managers);
    auto progress = Add<GameProgress>(managers);
    auto saver = Add<SaveManager>(managers);
    if (GameProgress::get_Instance().get() != progress.get())
        progress->Awake();
    if (SaveManager::get_Instance().get() != saver.get())
        saver->Awake();
    // Under the collector's torture mode (a collection before every allocation) a short run: the
    // hand-over's load is this test's point, and the tsan run keeps it.
    const bool torture = std::getenv("QV_GC_TORTURE") != nullptr;
    const int items = torture ? 4 : 40;
    for (int i = 0; i < items; ++i)
    {
        auto probe = Add<GameTest::SaveProbe>(Make(("Item" + std::to_string(i)).c_str()));
        probe->count = i;
    }
    saver->CollectSaveables();
    progress->SetSlot(2, qv::New<SlotRecord>(Text("Stress")));
    progress->SetCurrentSlot(2);
    const std::string path = SaveManager::GetLocalSlotPath(2);
    // A first save written before the frames start: every fifth frame then reads a whole file while
    // the writer may be replacing it, however slowly the writer runs.
    progress->RequestSave();
    saver->Tick();
    saver->WaitForWriter();
    ASSERT_TRUE(System::IO::File::Exists(path));

    std::mt19937 rng(17);
    int reads = 0;
    const int frames = torture ? 15 : 400;
    for (int frame = 0; frame < frames; ++frame)
    {
        qv::Ref<SlotRecord> live = progress->get_CurrentSlot();
        live->furthestLevel = frame;
        if (frame % 7 == 0)
            progress->AddCheckpoint(Text(("c" + std::to_string(frame)).c_str()));
        progress->RequestSave();
        saver->Tick();
        saver->OnGUI();
        (void)saver->IsBusy();
        if (frame % 5 == 0 && System::IO::File::Exists(path))
        {
            qv::Ref<SlotRecord> read;
            EXPECT_EQ(SaveManager::TryReadProgress(path, read), SaveManager::kReadOk) << frame;
            if (!read.IsNull())
            {
                EXPECT_LE(read->furthestLevel, frame);
            }
            ++reads;
        }
        if (rng() % 4 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 800));
    }
    saver->WaitForWriter();
    saver->Tick(); // the request of the last frame, if the writer was busy then
    saver->WaitForWriter();
    EXPECT_FALSE(saver->IsSaveRequested());
    qv::Ref<SlotRecord> last;
    ASSERT_EQ(SaveManager::TryReadProgress(path, last), SaveManager::kReadOk);
    EXPECT_EQ(last->furthestLevel, frames - 1);
    EXPECT_EQ(last->checkpoints->get_Count(), (frames + 6) / 7);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(LinesOf('0'), 0u);
}
} // namespace
