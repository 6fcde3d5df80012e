/*
 * Checks the device interface and its base class on the null and recording devices, without a
 * threaded client. The recording device logs an operation id for each call and then runs the null
 * device's behaviour, so a base method that calls another one leaves two entries. Texture ids come
 * from a counter shared by the whole process, and the native texture registry is reached through
 * static functions. Tests that depend on either therefore use a child process, a scoped registry
 * or relative checks. The threaded tests judge their results only after joining all threads.
 */
#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(GfxDeviceInterface, OperationIdsFollowDeclarationOrder)
{
    // The command ids and the threaded client rely on this order.
    EXPECT_STREQ("InvalidateState", GetGfxOperationName(static_cast<GfxOperationId>(0)));
    // Only the order matters in these two checks. The pairs with + 1 and + 2 below demand direct
    // neighbours, so an operation declared between them breaks the test.
    EXPECT_LT(kGfxOp_Clear, kGfxOp_SetFlipProjectionY);
    EXPECT_LT(kGfxOp_SetSurfaceFlags, kGfxOp_AllocateTextureID);
    EXPECT_EQ(kGfxOp_ReleaseSharedObject + 1, kGfxOp_ReleaseSharedTextureData);
    EXPECT_EQ(kGfxOp_SendPluginEvent + 1, kGfxOp_InvokePluginCallback);
    EXPECT_EQ(kGfxOp_SetActiveDisplay + 1, kGfxOp_ProcessAsyncTextureUploads);
    EXPECT_EQ(kGfxOp_SetActiveDisplay + 2, kGfxOp_WaitForAsyncTextureUpload);
    EXPECT_STREQ("SetRenderTargetsImpl", GetGfxOperationName(static_cast<GfxOperationId>(kGfxOperationCount - 1)));
    // The count is one past the last valid id and must give the fallback name instead of reading
    // beyond the table.
    EXPECT_STREQ("<unknown>", GetGfxOperationName(kGfxOperationCount));
}

TEST(GfxDeviceInterface, RecordingDeviceLogsEachCallThenBehavesAsNullDevice)
{
    GfxDeviceRecording device;
    device.SetForcedCullMode(2);
    device.BeginPluginRendering(); // base: InvalidateState
    const float color[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor, color, 1.0f, 0);
    // The null device creates no state object and returns null, yet the call is logged like the
    // others.
    EXPECT_EQ(nullptr, device.CreateBlendState(*reinterpret_cast<const GfxBlendDesc*>(color)));
    EXPECT_EQ(2, device.GetDefaultHDRRenderTextureFormat());
    // InvalidateState stands right after BeginPluginRendering although the test never calls it:
    // the base method calls it on the same device.
    const std::vector<GfxOperationId> expected = {kGfxOp_SetForcedCullMode, kGfxOp_BeginPluginRendering,
                                                  kGfxOp_InvalidateState,   kGfxOp_Clear,
                                                  kGfxOp_CreateBlendState,  kGfxOp_GetDefaultHDRRenderTextureFormat};
    ASSERT_EQ(expected.size(), device.GetCalls().size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], device.GetCalls()[i]) << GetGfxOperationName(expected[i]);
    EXPECT_EQ(-1, device.GetForcedCullMode()); // InvalidateState reset it
    EXPECT_EQ(4, device.GetRenderer());

    int source = 0;
    // The null device allocates nothing. Filling stores the address of the source in the record
    // pointer instead of copying, so the source must outlive the record, and freeing only sets the
    // pointer back to null.
    void* record = device.AllocateDeviceRecord();
    EXPECT_EQ(nullptr, record);
    device.FillDeviceRecord(record, &source, 3);
    EXPECT_EQ(&source, record);
    device.FreeDeviceRecord(record);
    EXPECT_EQ(nullptr, record);
}

namespace
{
// A recording device that applies passes as every other device does: one call per part.
class PartByPartDevice : public GfxDeviceRecording
{
  public:
    // Names the base class explicitly to bypass the one-call version inherited from the recording
    // device.
    void ApplyPass(const GfxPassApplication& pass) override { GfxDevice::ApplyPass(pass); }
};
} // namespace

// The null and recording devices apply a pass in one call; their log and their state must read as
// if the parts had been called one by one.
TEST(GfxDeviceInterface, ApplyPassLogsAndSetsWhatItsPartsDo)
{
    // The five parts common to both cases, in the order they must be logged. The sixth depends on
    // the stencil flag and is appended below.
    const GfxOperationId parts[] = {kGfxOp_CountSetPassCall, kGfxOp_SetShadersMainThread, kGfxOp_SetBlendState,
                                    kGfxOp_SetDepthState, kGfxOp_SetRasterState};
    for (bool applyStencilState : {true, false})
    {
        SCOPED_TRACE(applyStencilState);
        GfxPassApplication pass = {};
        pass.stencilRef = 7;
        pass.applyStencilState = applyStencilState;
        std::vector<GfxOperationId> expected(std::begin(parts), std::end(parts));
        expected.push_back(applyStencilState ? kGfxOp_SetStencilState : kGfxOp_SetStencilRef);

        GfxDeviceRecording oneCall;
        PartByPartDevice byParts;
        // With recording off the device must still change its state like the others while its log
        // stays empty.
        GfxDeviceRecording silent;
        silent.SetRecording(false);
        for (GfxDeviceRecording* device : {&oneCall, static_cast<GfxDeviceRecording*>(&byParts), &silent})
        {
            // Starts from a reference of 3, different from the 7 in the pass, so that an untouched
            // value can be told from a newly set one.
            device->SetStencilRef(3);
            device->SetViewMatrix(Matrix4x4f::identity);
            // Without pending transform changes here, the later check for zero flags would prove
            // nothing.
            ASSERT_NE(0u, device->GetTransformDirtyFlags());
            device->ClearCalls();
            device->ApplyPass(pass);
            // Without the stencil flag the reference is set; with it the state carries it.
            EXPECT_EQ(applyStencilState ? 3 : 7, device->GetStencilRef());
            EXPECT_EQ(1u, device->GetFrameStats().renderThread.setPassCalls);
            EXPECT_EQ(0u, device->GetTransformDirtyFlags());
        }
        const dynamic_array<GfxOperationId>& logged = oneCall.GetCalls();
        EXPECT_EQ(expected, std::vector<GfxOperationId>(logged.begin(), logged.end()));
        const dynamic_array<GfxOperationId>& loggedByParts = byParts.GetCalls();
        EXPECT_EQ(expected, std::vector<GfxOperationId>(loggedByParts.begin(), loggedByParts.end()));
        EXPECT_TRUE(silent.GetCalls().empty());
    }
}

TEST(GfxDeviceBase, TextureIdsStartAtElevenInAFreshProcess)
{
    // A re-executed child: the counter is process-wide and never reset.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first two texture ids are 11 and 12 while the first compute buffer id is 1, so the two
    // kinds are counted separately.
    EXPECT_EXIT(
        {
            GfxDeviceNull device;
            CHILD_CHECK(device.AllocateTextureID().m_ID == 11);
            CHILD_CHECK(device.AllocateTextureID().m_ID == 12);
            CHILD_CHECK(device.AllocateComputeBufferID() == 1);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(GfxDeviceBase, TextureIdsNeverRepeatAcrossEightThreads)
{
    GfxDeviceNull device;
    const int kThreads = 8, kPerThread = 5000;
    // Sized before the threads start, and each thread appends only to its own list, so no lock is
    // needed.
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    ids[t].push_back(device.AllocateTextureID().m_ID);
            });
    for (std::thread& t : threads)
        t.join();
    std::set<int32_t> all;
    for (const std::vector<int32_t>& list : ids)
        for (int32_t id : list)
        {
            // Only a lower bound can be checked, because earlier tests in this process may have
            // moved the counter on.
            EXPECT_GE(id, 11);
            all.insert(id);
        }
    // Eight threads with 5000 ids each must give 40000 distinct values; a repeated id would make
    // the set smaller.
    EXPECT_EQ(static_cast<size_t>(kThreads * kPerThread), all.size());
}

TEST(GfxDeviceBase, TwoThreadsCreateOneDynamicVBO)
{
    // The object is created on first use, so each round needs a new device to give the two threads
    // another chance to collide.
    for (int round = 0; round < 20; ++round)
    {
        TestRecordingDevice device;
        DynamicVBO* seen[2] = {};
        std::thread a([&] { seen[0] = device.GetDynamicVBO(); });
        std::thread b([&] { seen[1] = device.GetDynamicVBO(); });
        a.join();
        b.join();
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_NE(nullptr, seen[0]);
        // Equal pointers are not enough: the slower thread must not have created a second object
        // and dropped it.
        EXPECT_EQ(1, device.createCount.load());
    }
}

TEST(GfxDeviceBase, ReloadDeviceResourcesReportsShaders)
{
    ConsoleCapture console;
    GfxDeviceNull device;
    device.ReloadDeviceResources(7);
    EXPECT_EQ(1u, console.Count("Cannot reload shaders on this platform"));
    // The count stays at 1: 5 lacks the bit worth 2 that is set in 7, and causes no shader
    // message.
    device.ReloadDeviceResources(5);
    EXPECT_EQ(1u, console.Count("Cannot reload shaders on this platform"));
}

TEST(GfxDeviceBase, DefaultVertexBuffersGrowByPowersOfTwo)
{
    GfxDeviceNull device;
    int stride = 0;
    // The second argument is the highest vertex index needed, so 0 asks for one vertex of 8 bytes.
    GfxBuffer* one = device.GetDefaultVertexBuffer(0, 0, stride);
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(8, stride);
    EXPECT_EQ(8u, one->desc.size);
    // Index 3 needs four vertices, 32 bytes. Index 2 needs three, which rounds up to four, and so
    // the next call gets the same buffer.
    GfxBuffer* four = device.GetDefaultVertexBuffer(0, 3, stride);
    EXPECT_EQ(32u, four->desc.size);
    EXPECT_EQ(four, device.GetDefaultVertexBuffer(0, 2, stride));
    GfxBuffer* normals = device.GetDefaultVertexBuffer(1, 1, stride);
    uint32_t words[2];
    std::memcpy(words, GetNullBufferData(normals), 8);
    EXPECT_EQ(0x00FF0000u, words[0]);
    EXPECT_EQ(0x000000FFu, words[1]);
    // Offset 24 is the fourth and last vertex, which shows that the buffer is filled to its end.
    std::memcpy(words, GetNullBufferData(four) + 24, 8);
    EXPECT_EQ(0xFFFFFFFFu, words[0]);
    EXPECT_EQ(0u, words[1]);
    // One buffer for each of the two kinds. Growing replaced the 8 byte buffer, so the pointer
    // from the first call must not be used any more.
    EXPECT_EQ(2u, device.GetBufferCount());
    device.ReleaseBaseResources();
    EXPECT_EQ(0u, device.GetBufferCount());
}

TEST(GfxDeviceBase, NativeTextureRegistry)
{
    ScopedTextureIdMap registry;
    GfxDeviceNull device;
    TextureID id = device.AllocateTextureID();
    TextureID never = device.AllocateTextureID();
    device.RegisterNativeTexture(id, 77, kTexDim2D);
    device.RegisterNativeTexture(id, 78, kTexDim3D); // replaces
    const size_t count = TextureIdMap::Count();
    // Removing an id that was never registered must leave the other entries alone, so the count is
    // compared before and after.
    device.UnregisterNativeTexture(never);
    EXPECT_EQ(count, TextureIdMap::Count());
    NativeTextureEntry entry;
    ASSERT_TRUE(TextureIdMap::Find(id, entry));
    EXPECT_EQ(78, entry.nativeTexture);
    EXPECT_EQ(kTexDim3D, entry.dimension);
    device.UnregisterNativeTexture(id);
    EXPECT_FALSE(TextureIdMap::Find(id, entry));
}

TEST(GfxDeviceBase, NativeTextureRegistryStress)
{
    ScopedTextureIdMap registry;
    GfxDeviceNull device;
    const int kWriters = 4, kReaders = 4, kPerThread = 2000;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    const TextureID id = device.AllocateTextureID();
                    // Each entry holds twice its id. Readers can check any entry they find against
                    // this rule without knowing which thread wrote it.
                    device.RegisterNativeTexture(id, id.m_ID * 2, kTexDim2D);
                    if (i % 3 == 0)
                        device.UnregisterNativeTexture(id);
                }
            });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back(
            [&]
            {
                NativeTextureEntry entry;
                for (int i = 0; i < kPerThread * 4; ++i)
                {
                    TextureID id;
                    // Since 7 and 8000 share no factor, the 8000 steps visit every id from 11 to
                    // 8010 exactly once, in scattered order.
                    id.m_ID = 11 + (i * 7) % (kWriters * kPerThread);
                    // Not finding an id is normal, as it may not be registered yet or may already
                    // be removed. Only an entry with a foreign value counts as an error.
                    if (TextureIdMap::Find(id, entry) && entry.nativeTexture != id.m_ID * 2)
                        mismatches.fetch_add(1);
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, mismatches.load());
}

TEST(GfxDeviceBase, SpinLockWordStates)
{
    ReadWriteSpinLock lock;
    // The word counts the readers, so two read locks give 2. Both must be released before the
    // write lock is taken, as this single thread would otherwise wait for itself.
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(2, lock.GetWord());
    lock.ReadUnlock();
    lock.ReadUnlock();
    lock.WriteLock();
    EXPECT_EQ(ReadWriteSpinLock::kWriterHeld, lock.GetWord());
    lock.WriteUnlock();
    EXPECT_EQ(0, lock.GetWord());
}
