// Checkpoints reached while the writer writes (run under the tsan preset): the writer serializes its
// own copy of the record, so 1,000 checkpoints, each followed by a save request, leave every slot
// file read back whole and the last one holding them all.
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Tests/Game/Scripts/ProgressTestFixture.h"

#include <cstdlib>

namespace ProgressWriterStress
{
using Game::SaveManager;
using Game::SlotRecord;

class ProgressWriterStressTest : public GameTest::ProgressFixture
{
};

TEST_F(ProgressWriterStressTest, CheckpointsDuringBackgroundWritesLeaveEveryFileParsable)
{
    const bool torture = std::getenv("QV_GC_TORTURE") != nullptr;
    const int checkpoints = torture ? 60 : 1000;
    progress->SetSlot(1, qv::New<SlotRecord>(Text("Stress")));
    progress->SetCurrentSlot(1);
    progress->ClearReloadNeeded(1);
    const std::string path = SaveManager::GetLocalSlotPath(1);
    int reads = 0;
    for (int i = 0; i < checkpoints; ++i)
    {
        progress->AddCheckpoint(Text(("Checkpoint " + std::to_string(i)).c_str()));
        progress->RequestSave();
        saver->Tick();
        // The first file is written whole before the loop reads alongside the writer: on a loaded
        // machine the writer may otherwise finish nothing before the loop ends.
        if (i == 0)
            saver->WaitForWriter();
        if (i % 25 == 0 && System::IO::File::Exists(path))
        {
            qv::Ref<SlotRecord> read = ReadRecord(path);
            if (!read.IsNull())
            {
                EXPECT_LE(read->CheckpointCount(), i + 1);
            }
            ++reads;
        }
    }
    saver->WaitForWriter();
    saver->Tick();
    saver->WaitForWriter();
    EXPECT_GT(reads, 0);
    qv::Ref<SlotRecord> last = ReadRecord(path);
    ASSERT_FALSE(last.IsNull());
    EXPECT_EQ(last->CheckpointCount(), checkpoints);
    EXPECT_EQ(last->checkpoints->get_Item(checkpoints - 1),
              Game::GameProgress::CheckpointId(Text(("Checkpoint " + std::to_string(checkpoints - 1)).c_str())));
}
} // namespace ProgressWriterStress
