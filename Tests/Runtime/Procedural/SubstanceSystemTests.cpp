// The procedural-material system: its command queues, the results executed by the update, the
// uploads per update and the fence after the last, the kit's processor slots, and the worker and
// the result lock under concurrent producers (run under tsan).
#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Procedural/ProceduralTestSupport.h"
#include "Tests/Runtime/Textures/TextureTestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The suite's class lists are added by ProceduralMaterialTests.cpp.

SubstanceCommand OutputReady(int32_t materialID, int32_t textureID, uint16_t size)
{
    SubstanceCommand command;
    command.type = kSubstanceCommandOutputReady;
    // The command names its objects by instance ID, not by pointer, so a test can destroy them
    // while the result is still queued.
    command.first.ints[0] = materialID;
    command.first.ints[1] = textureID;
    // Mip count 0: the whole chain.
    const uint64_t bytes = GetMipChainSize(size, size, kTexFormatRGBA32, GetMipChainLength(size, size, 1));
    // Nothing here writes the pixels: the tests look at sizes and counters, not at contents.
    command.block.result = {SubstanceSystem::OnMalloc(size_t(bytes), 16), size, size, 0, 0, 0, 0};
    return command;
}

// Objects made through New are listed in m_Objects, so a test that destroys one itself has to take
// it off that list first.
class SubstanceSystemTest : public TextureTest
{
  protected:
    struct Pair
    {
        ProceduralMaterial* material;
        ProceduralTexture* texture;
    };
    // The material and the texture are not tied to each other here; only a result naming both IDs
    // connects them. The material starts with one request waiting for its answer.
    Pair NewPair()
    {
        auto* material = New<ProceduralMaterial>();
        auto* texture = New<ProceduralTexture>();
        material->m_PendingRequests = 1;
        return {material, texture};
    }
    // Until the worker has run everything the updates handed it (the worker of `system` is off).
    static void Drain(SubstanceSystem& system)
    {
        // The limit of 8 rounds turns a system that never falls idle into a failed expectation in
        // the test instead of a hang.
        for (int i = 0; i < 8 && system.IsProcessing(); ++i)
        {
            // The update comes first because it hands the queued commands over; the batch can only
            // run what it was handed.
            system.Update(false);
            system.RunWorkerBatch();
        }
    }
};

TEST(SubstanceCommandQueue, GrowsByDoublingAndKeepsOnlySmallBuffersAfterExecution)
{
    struct Case
    {
        size_t pushes, capacity, capacityAfterReset;
    };
    // Three pushes grow the capacity 1, 2, 4. A full queue of 32 keeps its buffer after execution,
    // while the 33rd push doubles it to 64, which is given up, leaving 0.
    for (const Case& c : {Case{1, 1, 1}, Case{3, 4, 4}, Case{32, 32, 32}, Case{33, 64, 0}})
    {
        SubstanceCommandQueue queue;
        for (size_t i = 0; i < c.pushes; ++i)
            ASSERT_TRUE(queue.Push(SubstanceCommand{}));
        EXPECT_EQ(c.capacity, queue.Capacity()) << c.pushes;
        queue.ResetAfterExecution();
        EXPECT_EQ(0u, queue.Count());
        EXPECT_EQ(c.capacityAfterReset, queue.Capacity()) << c.pushes;
    }
}

TEST(SubstanceHardwareResources, ProcessorSlotsFollowTheModeAndTheBudgetTheActivity)
{
    struct Case
    {
        int mode, processors;
        int ninesFrom, ninesTo; // slots [from, to) hold 9, the others 1
    };
    // In mode 2, 8 processors open 4 slots, and 1 or 0 processors still open one. Mode 1 opens one
    // slot even with 8 processors, and modes 0 and 3 open all 32 whatever the count.
    const Case cases[] = {
        {2, 1, 0, 1}, {2, 8, 0, 4}, {2, 0, 0, 1}, {1, 8, 0, 1}, {0, 8, 0, 32}, {3, 1, 0, 32},
    };
    for (const Case& c : cases)
    {
        // Left uninitialised on purpose of the checks below: the zeros they expect have to be
        // written by the fill.
        unsigned char record[kSubstanceHardwareResourcesSize];
        FillSubstanceHardwareResources(record, c.mode, c.processors, true);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(i >= c.ninesFrom && i < c.ninesTo ? 9 : 1, record[4 + i])
                << "mode " << c.mode << " processors " << c.processors << " slot " << i;
        // Samples around the slots, which take up bytes 4 to 35: the four bytes before them, the
        // one right after, and some further on.
        for (int i : {0, 1, 2, 3, 36, 71, 80, 111})
            EXPECT_EQ(0, record[i]) << i;
    }
    unsigned char record[kSubstanceHardwareResourcesSize];
    FillSubstanceHardwareResources(record, 0, 4, true);
    // Bytes 72 to 75 read as a little-endian word are 0x04000000 for an active system; the
    // inactive one below has 1 there.
    EXPECT_EQ(0x04, record[75]);
    EXPECT_EQ(0, record[72] | record[73] | record[74] | record[76]);
    // The same record is filled again, so byte 75 must be put back to 0 and not merely left alone.
    FillSubstanceHardwareResources(record, 0, 4, false);
    EXPECT_EQ(1, record[72]);
    EXPECT_EQ(0, record[75]);
}

TEST_F(SubstanceSystemTest, FortyOneReadyMaterialsUploadFortyThenOneAndOnlyTheLastUpdateFences)
{
    SubstanceSystem system(false);
    Drain(system); // the ready command
    EXPECT_TRUE(system.IsReady());
    std::vector<Pair> pairs;
    for (int i = 0; i < 41; ++i)
    {
        pairs.push_back(NewPair());
        // Each result has a size of its own, 4 to 44, so the width checked at the end shows that
        // every texture got its own result.
        system.PostResult(
            OutputReady(pairs.back().material->GetInstanceID(), pairs.back().texture->GetInstanceID(), uint16_t(4 + i)),
            true);
    }
    // Forty of the 41 materials are uploaded. One is left waiting, and while it waits no fence is
    // inserted.
    system.Update(false);
    EXPECT_EQ(1u, system.GetMaterialsWaitingForUpload());
    EXPECT_EQ(1, system.GetOutputsWaitingForUpload());
    EXPECT_EQ(0, system.GetFencesWaiting());
    system.Update(false);
    EXPECT_EQ(0, system.GetOutputsWaitingForUpload());
    EXPECT_EQ(1, system.GetFencesWaiting());
    EXPECT_TRUE(system.IsProcessing()) << "until the worker has waited on the fence";
    // A fence takes one more round: this update passes it on, and only the worker's batch ends the
    // wait and lets the system fall idle.
    system.Update(false); // hands the fence to the worker
    EXPECT_TRUE(system.RunWorkerBatch());
    EXPECT_FALSE(system.IsProcessing());
    for (int i = 0; i < 41; ++i)
    {
        EXPECT_EQ(0, pairs[i].material->m_PendingRequests) << i;
        EXPECT_EQ(4 + i, pairs[i].texture->m_TextureParameters.width) << i;
        EXPECT_EQ(GetMipChainLength(4 + i, 4 + i, 1), pairs[i].texture->m_TextureParameters.mipLevels) << i;
        EXPECT_EQ(kTexFormatRGBA32, pairs[i].texture->m_TextureParameters.textureFormat) << i;
    }
}

TEST_F(SubstanceSystemTest, ResultsOfDestroyedObjectsAreDroppedAndTheCountersStillReachZero)
{
    SubstanceSystem system(false);
    Pair gone = NewPair();
    Pair textureGone = NewPair();
    // One request for each of the two rounds of results below; the second round has to be answered
    // even though the texture is gone by then.
    textureGone.material->m_PendingRequests = 2;
    const int32_t goneMaterial = gone.material->GetInstanceID();
    system.PostResult(OutputReady(goneMaterial, gone.texture->GetInstanceID(), 8), true);
    system.PostResult(OutputReady(goneMaterial, gone.texture->GetInstanceID(), 8), true);
    system.PostResult(OutputReady(textureGone.material->GetInstanceID(), textureGone.texture->GetInstanceID(), 8),
                      false);
    SubstanceCommand done;
    done.type = kSubstanceCommandRequestDone;
    done.block.materialID = goneMaterial;
    system.PostResult(done, true);
    system.Update(false); // executes the results; the uploads find the objects still there
    EXPECT_EQ(0, system.GetOutputsWaitingForUpload());

    // The same results again, but this time the objects are destroyed between posting and the
    // update that executes them.
    system.PostResult(OutputReady(goneMaterial, gone.texture->GetInstanceID(), 8), true);
    system.PostResult(OutputReady(goneMaterial, gone.texture->GetInstanceID(), 8), true);
    system.PostResult(OutputReady(textureGone.material->GetInstanceID(), textureGone.texture->GetInstanceID(), 8),
                      true);
    system.PostResult(done, true);
    // Read now, because the texture is destroyed below; 8 shows that the first round did reach it.
    const int32_t keptWidth = textureGone.texture->m_TextureParameters.width;
    // One pair loses its material and the other its texture, so both lookups by ID come up empty
    // once.
    for (Object* object : {static_cast<Object*>(gone.material), static_cast<Object*>(textureGone.texture)})
    {
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object));
        DestroySingleObject(object);
    }
    Drain(system);
    EXPECT_FALSE(system.IsProcessing());
    EXPECT_EQ(0, system.GetOutputsWaitingForUpload());
    EXPECT_EQ(8, keptWidth);
    EXPECT_EQ(0, textureGone.material->m_PendingRequests) << "answered by both uploads";
}

TEST_F(SubstanceSystemTest, TheSeamsReachTheSystemOnlyWhileItExists)
{
    // Kept so that the end of the test can check that destroying the system puts back the step
    // that was there before it.
    PlayerLoopStep step = GetPlayerLoopStepTable().steps[kStepProceduralMaterialUpdate];
    EXPECT_EQ(nullptr, GetSubstanceSystem());
    CreateSubstanceSystem(false);
    ASSERT_NE(nullptr, GetSubstanceSystem());
    ASSERT_NE(nullptr, GetPlayerLoopStepTable().steps[kStepProceduralMaterialUpdate]);
    ASSERT_NE(nullptr, GetLoadOperationHooks().isProceduralMaterialBusy);
    EXPECT_TRUE(GetLoadOperationHooks().isProceduralMaterialBusy()) << "the ready command is pending";
    // Called through the table, not on the system, so that the installed step itself is tested.
    // The worker is off, hence the batch run by hand.
    GetPlayerLoopStepTable().steps[kStepProceduralMaterialUpdate]();
    GetSubstanceSystem()->RunWorkerBatch();
    EXPECT_FALSE(GetLoadOperationHooks().isProceduralMaterialBusy());
    EXPECT_TRUE(GetSubstanceSystem()->IsReady());
    DestroySubstanceSystem();
    EXPECT_EQ(nullptr, GetSubstanceSystem());
    EXPECT_EQ(step, GetPlayerLoopStepTable().steps[kStepProceduralMaterialUpdate]);
    EXPECT_EQ(nullptr, GetLoadOperationHooks().isProceduralMaterialBusy);
}

TEST_F(SubstanceSystemTest, StressProducersPostUnderTheLockWhileTheMainThreadUpdatesAndTheWorkerRuns)
{
    SubstanceSystem system(true);
    constexpr int kProducers = 4;
    constexpr int kResultsEach = 300;
    std::vector<Pair> pairs;
    for (int i = 0; i < kProducers; ++i)
        pairs.push_back(NewPair());
    // The IDs are collected before any thread starts: the producers then touch plain integers and
    // never the objects the main thread's updates change.
    std::vector<int32_t> materialIDs, textureIDs;
    for (const Pair& pair : pairs)
    {
        materialIDs.push_back(pair.material->GetInstanceID());
        textureIDs.push_back(pair.texture->GetInstanceID());
        // As many requests as results, so the count can't drop below zero as long as no result is
        // answered twice.
        pair.material->m_PendingRequests = kResultsEach;
    }
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kResultsEach; ++i)
                    system.PostResult(OutputReady(materialIDs[p], textureIDs[p], uint16_t(1 + i % 5)), true);
                running.fetch_sub(1);
            });
    SubstanceCommand ignored; // worker work every frame: the swap races the worker's batches
    while (running.load() > 0)
    {
        system.PostRequest(ignored);
        system.Update(false);
    }
    // Joined before the final wait, so nothing can be posted after the system has been found
    // complete.
    for (std::thread& producer : producers)
        producer.join();
    system.WaitForCompletion();
    EXPECT_FALSE(system.IsProcessing());
    EXPECT_EQ(0, system.GetOutputsWaitingForUpload());
    // Zero can't be expected here: several results for one material may be answered together, and
    // how they fall into batches depends on timing.
    for (const Pair& pair : pairs)
        EXPECT_GE(pair.material->m_PendingRequests, 0) << "one answer per batch of results at most";
}
TEST_F(SubstanceSystemTest, ASecondGenerateRefreshesTheQueuedOneAndTheWorkerGivesTheRecordBack)
{
    proceduraltest::TestLink testLink;
    // The link is declared before the system and so outlives it, along with any command that still
    // refers to it.
    SubstanceLink& link = testLink.link;
    SubstanceSystem system(false);
    Drain(system);
    Pair pair = NewPair();
    pair.material->m_Link = &link;
    pair.material->m_PendingRequests = 2; // the callers count each request
    system.QueueSubstance(*pair.material, SubstanceSystem::kQueueGenerate);
    // Changed between the two requests, so that the record shows whether the second one refreshed
    // it.
    pair.material->m_Flags |= kProceduralReadable;
    system.QueueSubstance(*pair.material, SubstanceSystem::kQueueGenerate);
    EXPECT_EQ(1, system.GetPendingCommands()) << "one generate command";
    // The second request takes its own count back, 2 to 1, since the one queued command answers
    // for both.
    EXPECT_EQ(1, pair.material->m_PendingRequests);
    // Cleared so that the flag checked below can only have come from the worker's record.
    pair.material->m_Flags = 0;
    Drain(system);
    EXPECT_FALSE(system.IsProcessing());
    EXPECT_EQ(0, pair.material->m_PendingRequests) << "answered without outputs";
    EXPECT_EQ(uint32_t(kProceduralReadable), pair.material->m_Flags) << "the refreshed record came back";
    EXPECT_EQ(&link, pair.material->m_Link);
    pair.material->m_Link = nullptr; // before the link goes
}

TEST_F(SubstanceSystemTest, UnlinkedMaterialsAreQueuedForLinkingOnceAndFailedOrFrozenOnesNotAtAll)
{
    SubstanceSystem system(false);
    Drain(system);
    Pair pair = NewPair();
    pair.material->m_PendingRequests = 2;
    system.QueueSubstance(*pair.material, SubstanceSystem::kQueueGenerate);
    system.QueueSubstance(*pair.material, SubstanceSystem::kQueueGenerate);
    EXPECT_EQ(1, system.GetPendingCommands());
    EXPECT_EQ(1, pair.material->m_PendingRequests) << "the second request is answered by the first";
    EXPECT_TRUE(system.RequestPack(*pair.material));

    {
        // Playing is set for this block only; the failed and frozen cases after it run with the
        // earlier state.
        ScopedGlobal<bool> playing(&SetGamePlaying, true, IsGamePlaying());
        Pair baked = NewPair();
        baked.material->m_LoadingBehavior = 3;
        system.QueueSubstance(*baked.material, SubstanceSystem::kQueueGenerate);
        system.QueueSubstance(*baked.material, SubstanceSystem::kQueueGenerate);
        // Two requests leave the count at the 1 NewPair gave it, whereas the first pair's count
        // went from 2 to 1.
        EXPECT_EQ(1, baked.material->m_PendingRequests) << "behaviour 3 while playing keeps its count";
        Pair onDemand = NewPair();
        onDemand.material->m_LoadingBehavior = 0;
        system.QueueSubstance(*onDemand.material, SubstanceSystem::kQueueGenerate);
        EXPECT_NE(0u, onDemand.material->m_Flags & kProceduralGenerateWhilePlaying);
    }
    // One command each for the first pair, the baked one and the on-demand one; repeated requests
    // added none.
    EXPECT_EQ(3, system.GetPendingCommands());

    Pair failed = NewPair();
    failed.material->m_Flags = kProceduralFailed;
    system.QueueSubstance(*failed.material, SubstanceSystem::kQueueGenerate);
    EXPECT_FALSE(system.RequestPack(*failed.material));
    ConsoleCapture console;
    Pair frozen = NewPair();
    frozen.material->SetName("Bricks");
    frozen.material->m_Flags = kProceduralFrozen;
    system.QueueSubstance(*frozen.material, SubstanceSystem::kQueueGenerate);
    // Still 3: neither the failed nor the frozen material added a command, and only the frozen one
    // is checked for a message.
    EXPECT_EQ(3, system.GetPendingCommands());
    EXPECT_NE(std::string::npos, console.Text().find("ProceduralMaterial Bricks has been frozen with "
                                                     "FreezeAndReleaseSourceData() and QueueSubstance() cannot be "
                                                     "used anymore."))
        << console.Text();

    // The update adds the linking command; a material without a package comes back unlinked.
    Drain(system);
    EXPECT_FALSE(system.IsProcessing());
    EXPECT_EQ(nullptr, pair.material->m_Link);
}

TEST_F(SubstanceSystemTest, ABudgetReleaseIsQueuedOncePerLinkAndQueuedRecordsDieWithTheSystem)
{
    proceduraltest::TestLink testLink;
    SubstanceLink& link = testLink.link;
    SubstanceSystem system(false);
    Pair first = NewPair();
    Pair second = NewPair();
    first.material->m_Link = second.material->m_Link = &link;
    system.QueueSubstance(*first.material, SubstanceSystem::kQueueRelease);
    system.QueueSubstance(*second.material, SubstanceSystem::kQueueRelease);
    // This test doesn't drain first, so the ready command still counts. The second release finds
    // the shared link already queued.
    EXPECT_EQ(2, system.GetPendingCommands()) << "the ready command and one release";
    system.QueueSubstance(*first.material, SubstanceSystem::kQueueGenerate);
    // A pending release doesn't absorb a generate request for the same link; it gets a command of
    // its own.
    EXPECT_EQ(3, system.GetPendingCommands());
    first.material->m_Link = second.material->m_Link = nullptr; // before the link goes
    // Destroyed unexecuted (the leak check sees the records go).
}
} // namespace
