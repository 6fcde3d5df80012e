/*
 * Runs the same device calls directly on a logging back end and through a client that may queue
 * them for a render thread, then compares what the back end saw. In threaded mode a call has only
 * been recorded when it returns, so tests read the log or the buffer bytes after FinishRendering,
 * or after a call that waits by itself. Several tests choose a ring smaller than the data they
 * send, which forces wrapping and waiting. Special back ends override single calls to slow them
 * down, to fix their answer or to checksum their data. The remaining tests cover thread start and
 * stop, fences, device hand-over and refused input.
 */
#include "GfxDeviceClientTestSupport.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ConsoleCapture.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// Reads the name of each task of this process from the Linux /proc tree and counts exact matches.
// If the directory cannot be opened the result is 0, the same as for no match.
int CountThreadsNamed(const char* name)
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
        {
            // Skips the "." and ".." entries; the others are numeric thread ids.
            if (entry->d_name[0] == '.')
                continue;
            // A thread may end between the directory read and this open. The read then fails, the
            // line stays empty and the thread is not counted.
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string line;
            std::getline(comm, line);
            count += line == name ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

// Ignores both arguments, so any request yields a new logging back end. Tests rely on this when
// they cast the client's back end to GfxDeviceArgLog.
GfxDevice* MakeArgLogBackend(int, uint32_t)
{
    return TARVO_NEW(GfxDeviceArgLog, kMemGfxDevice)(kMemGfxDevice);
}

// Registers the logging back end for one renderer while the object lives. The destructor sets the
// factory to null rather than restoring an earlier one, so two scopes for the same renderer must
// not nest.
struct ScopedFactory
{
    explicit ScopedFactory(int r) : renderer(r) { SetGfxBackendFactory(renderer, &MakeArgLogBackend); }
    ~ScopedFactory() { SetGfxBackendFactory(renderer, nullptr); }
    int renderer;
};

// The commands of a call log: queries (Get..., Is...) are answered by the client itself.
std::vector<std::string> Commands(const std::vector<std::string>& lines)
{
    std::vector<std::string> commands;
    // A search limited to position 0 is a prefix test. "GetViewport(...)" is dropped while
    // "SetViewport(...)" is kept, even though it contains "et" and "View" too.
    for (const std::string& line : lines)
        if (line.rfind("Get", 0) != 0 && line.rfind("Is", 0) != 0)
            commands.push_back(line);
    return commands;
}

// Fills the elements with seed, seed + 0.25 and so on, so no two elements of one matrix are equal.
// A seed of 2 gives 2.0 up to 5.75, all exact in a float, and so the matrices repeat bit for bit
// between runs.
Matrix4x4f TestMatrix(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = seed + static_cast<float>(i) * 0.25f;
    return m;
}

// Device calls of a small scene: states, transforms, targets, textures with data larger than a
// small ring, buffer updates and writes, many draws, frames and a readback.
void RunScene(GfxDevice& d, int frames)
{
    // Everything below depends only on the frame count, which lets two runs with the same count be
    // compared line by line. The direct and the client run must therefore go through this one
    // function.
    GfxBufferDesc desc;
    desc.size = 4096;
    desc.target = 1;
    std::vector<uint8_t> initial(4096, 7);
    GfxBuffer* vertices = d.CreateBuffer(desc, initial.data());
    desc.target = 2;
    GfxBuffer* indices = d.CreateBuffer(desc, nullptr);
    TextureID texture;
    texture.m_ID = 77;
    // 102400 bytes, more than the 64 KB and 16 KB rings used by the tests, so a single upload
    // cannot fit in one of them at once.
    std::vector<uint8_t> texels(100 * 1024);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 13);
    GfxDepthDesc depth = {1, 4};
    GfxDepthState* depthState = d.CreateDepthState(depth);
    for (int frame = 0; frame < frames; ++frame)
    {
        d.BeginFrame();
        ActivateBackBuffer(d);
        // The width follows the frame number, 320 for frame 0 and 323 for frame 3, which makes
        // commands of different frames distinguishable.
        d.SetViewport(RectInt{0, 0, 320 + frame, 200});
        d.SetScissorRect(RectInt{1, 2, 30, 40});
        const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        d.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, static_cast<uint32_t>(frame));
        d.SetDepthState(depthState);
        d.SetWorldMatrix(TestMatrix(static_cast<float>(frame)));
        d.SetViewMatrix(TestMatrix(2.0f));
        d.SetProjectionMatrix(TestMatrix(3.0f));
        d.SetFlipProjectionY(frame % 2 == 0); // changes every frame: unchanged values are not sent
        const GfxTextureBinding bindings[3] = {{77, 0, 1}, {78, 1, 2}, {79, 2, 3}};
        d.SetTextures(kShaderFragment, 3, bindings);
        GfxTextureParams params;
        params.filter = frame;
        d.SetTextureParams(texture, kTexDim2D, params);
        d.UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), 160, 160, 4, 1, 0, 0, frame);
        // Both streams use the same buffer with different strides, so each stride has to stay
        // paired with its own slot.
        GfxBuffer* streams[2] = {vertices, vertices};
        const int strides[2] = {12, 16};
        // With four frames this alone makes 1200 draws, the number that the replay test uses as
        // its lower bound for the log.
        for (int draw = 0; draw < 300; ++draw)
        {
            DrawBuffersRange ranges[2] = {};
            // The two ranges carry their counts in different fields, and the values change with
            // each draw. In frame 2, draw 10 has an index count of 10 in the first range and a
            // vertex count of 12 in the second.
            ranges[0].indexCount = static_cast<uint32_t>(draw);
            ranges[1].vertexCount = static_cast<uint32_t>(draw + frame);
            d.DrawBuffers(indices, streams, strides, 2, ranges, 2, nullptr);
        }
        d.UpdateBuffer(vertices, initial.data());
        // Maps 256 bytes from offset 128 but reports only 200 of them as written. A write may thus
        // end shorter than its mapping, and a null mapping skips the pair of calls altogether.
        if (void* mapped = d.BeginBufferWrite(vertices, 128, 256))
        {
            std::memset(mapped, frame, 256);
            d.EndBufferWrite(vertices, 200);
        }
        d.DisableScissor();
        d.EndFrame();
        d.PresentFrame();
        uint8_t pixels[16];
        d.ReadbackScreenPixels(0, 0, 2, 2, pixels);
    }
    d.DeleteBuffer(vertices);
    d.DeleteBuffer(indices);
    // Callers read the log right after this function returns. Without the wait a threaded client
    // could still have commands to replay.
    d.FinishRendering();
}
} // namespace

TEST(GfxDeviceClient, CreationStartsTheRenderThreadOnlyWhenThreaded)
{
    ScopedFactory factory(kGfxRendererMetal);
    for (bool threaded : {true, false})
    {
        // Both modes run in one test, so the trace tells which of them a failure belongs to.
        SCOPED_TRACE(threaded);
        ConsoleCapture console;
        GfxDevice* device = CreateGfxDevice(kGfxRendererMetal, threaded ? kGfxCreateThreaded : 0);
        ASSERT_NE(nullptr, device);
        EXPECT_TRUE(console.Contains(threaded ? "GfxDevice: creating device client; threaded=1"
                                              : "GfxDevice: creating device client; threaded=0"));
        // Mode 1 stands for a client with a render thread and mode 2 for one without.
        EXPECT_EQ(threaded ? 1 : 2, GetGfxDeviceMode());
        // Thread names stop at 15 characters.
        EXPECT_EQ(threaded ? 1 : 0, CountThreadsNamed("TarvoGfxDeviceW"));
        GfxDeviceClient* client = AsGfxDeviceClient(*device);
        ASSERT_NE(nullptr, client);
        auto& backend = static_cast<GfxDeviceArgLog&>(client->GetBackend());
        // Drops whatever was logged during creation, so that the count below covers only the call
        // made here.
        backend.ClearLines();
        device->SetViewport(RectInt{1, 2, 3, 4});
        // Without a render thread the call reached the back end before returning.
        if (!threaded)
        {
            EXPECT_EQ(1u, backend.Count("SetViewport"));
        }
        // The width is correct in both modes with no wait before it, because the client answers
        // from its own copy of the viewport.
        EXPECT_EQ(3, device->GetViewport().width);
        TARVO_DELETE(device, kMemGfxDevice);
        // Deleting the device has to end the render thread before it returns; a thread still
        // running here would be counted.
        EXPECT_EQ(0, CountThreadsNamed("TarvoGfxDeviceW"));
        // The mode is kept outside the device object. It goes back to 0, the value expected when
        // there is no device, before the next round creates one.
        SetGfxDeviceMode(0);
    }
}

TEST(GfxDeviceClient, CreationWithoutBackendFailsAndResetsTheMode)
{
    // No ScopedFactory is alive here, so the renderer has no back end to create. Creation must
    // return null, leave the mode at 0 and leave no render thread behind.
    ConsoleCapture console;
    EXPECT_EQ(nullptr, CreateGfxDevice(kGfxRendererMetal, kGfxCreateThreaded));
    EXPECT_EQ(0, GetGfxDeviceMode());
    EXPECT_EQ(0, CountThreadsNamed("TarvoGfxDeviceW"));
}

TEST(GfxDeviceClient, ReplayGivesTheSameCallsAsDirectCalls)
{
    // The direct run is the reference: no client is involved, so its log is by definition the
    // order the client has to reproduce.
    GfxDeviceArgLog direct;
    RunScene(direct, 4);
    const std::vector<std::string> expected = Commands(direct.Lines());
    ASSERT_GT(expected.size(), 1200u);

    // A 64 KB ring: uploads, draws and records wrap it many times.
    struct Case
    {
        // The case without a render thread passes a ring size of 0.
        bool threaded;
        uint32_t ring;
    } cases[] = {{true, 64 * 1024}, {true, GfxDeviceClient::kDefaultRingSize}, {false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ring);
        ClientFixture f(c.threaded, c.ring);
        RunScene(*f.client, 4);
        const std::vector<std::string> lines = Commands(f.log->Lines());
        // Checked first because the loop below indexes both lists with the same counter. The loop
        // then stops at the first difference, since one lost call would shift all the later ones.
        ASSERT_EQ(expected.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(expected[i], lines[i]) << "call " << i;
    }
}

TEST(GfxDeviceClient, UnknownCommandIdStopsTheProcessBeforeAnythingElseReplays)
{
    // This style runs the child by executing the test binary again instead of only forking. That
    // matters because the statement starts a render thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells the outcomes apart. Code 3 is the expected stop, while code 0 means that
    // the callback after the bad id was replayed or that FinishRendering returned. The last
    // argument is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(
        {
            ClientFixture f(true, 64 * 1024);
            f.client->SetViewport(RectInt{0, 0, 8, 8});
            f.client->WriteCommandId(10021);
            // Replaying this would end the process with code 0.
            f.client->InvokePluginCallback([](int) { std::_Exit(0); }, 1);
            f.client->Publish();
            f.client->FinishRendering();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "Gfx command not handled: 10021 \\(Last command: 10026\\)");
}

TEST(GfxDeviceClient, CpuFencesWrapPastZeroAndUnknownFencesAreReported)
{
    ClientFixture f(true, 64 * 1024);
    // Starts three steps below the wrap, so the next fences are 0xFFFFFFFE, 0xFFFFFFFF, 1 and 2.
    // Zero is skipped because it is what a client without fences returns.
    f.client->SetCpuFenceCounterForTests(0xFFFFFFFDu);
    const uint32_t expected[] = {0xFFFFFFFEu, 0xFFFFFFFFu, 1u, 2u};
    for (uint32_t fence : expected)
    {
        // At this point the last fence was 0xFFFFFFFF. The preview has to skip zero just as the
        // insertion does, or callers would wait for a number that is never issued.
        if (fence == 1u)
        {
            EXPECT_EQ(1u, f.client->GetNextCpuFence());
        }
        EXPECT_EQ(fence, f.client->InsertCpuFence());
    }
    // Every fence is waited for across the wrap.
    f.client->WaitOnCpuFence(2u);
    EXPECT_EQ(2u, f.client->GetWorker().GetExecutedFence());
    // This fence is older than fence 2 although its number is larger. A plain "executed >= fence"
    // test would see 2 < 0xFFFFFFFF and wait forever.
    f.client->WaitOnCpuFence(0xFFFFFFFFu);
    {
        ConsoleCapture console;
        // The next fence, 3, has not been inserted, so no command in the queue could ever complete
        // it. The wait has to report that and return instead of blocking.
        f.client->WaitOnCpuFence(f.client->GetNextCpuFence());
        EXPECT_TRUE(console.Contains("CPU fence is invalid or very old!"));
    }
    // A client without a render thread has no fences.
    ClientFixture single(false, 0);
    EXPECT_EQ(0u, single.client->InsertCpuFence());
    // Number 5 was never issued either, but with no render thread there is nothing to wait for and
    // the call simply returns.
    single.client->WaitOnCpuFence(5u);
}

TEST(GfxDeviceClient, NestedAcquisitionHandsTheDeviceOverOnce)
{
    ClientFixture f(true, 64 * 1024);
    // Acquisitions are counted. Two of them need two releases, and only the outermost pair moves
    // the device between threads.
    f.client->AcquireDeviceOnThisThread();
    f.client->AcquireDeviceOnThisThread();
    EXPECT_FALSE(f.client->IsRecording());
    // While held, calls reach the back end on this thread at once.
    f.client->SetViewport(RectInt{0, 0, 5, 5});
    EXPECT_EQ(1u, f.log->Count("SetViewport"));
    // Undoes the inner acquisition only, so the client is still not recording. The second release
    // hands the device back and recording resumes.
    f.client->ReleaseDeviceFromThisThread();
    EXPECT_FALSE(f.client->IsRecording());
    f.client->ReleaseDeviceFromThisThread();
    EXPECT_TRUE(f.client->IsRecording());
    // The render thread takes the device back as part of its own work, so its acquire call is
    // certain to be in the log only after this wait.
    f.client->FinishRendering();
    // One yield (released by the render thread, acquired here) and one reclaim (the reverse).
    EXPECT_EQ(2u, f.log->Count("ReleaseDeviceFromThisThread"));
    EXPECT_EQ(2u, f.log->Count("AcquireDeviceOnThisThread"));
}

TEST(GfxDeviceClient, DestructionReturnsAfterEveryEarlierCommandRan)
{
    // Declared outside the block because the log dies with the fixture. The back end copies its
    // lines here on destruction, and they are examined afterwards.
    std::vector<std::string> lines;
    {
        ClientFixture f(true, 64 * 1024);
        f.log->KeepLinesAtDestruction(&lines);
        // There is no FinishRendering after this loop on purpose: destruction alone has to drain
        // the 5000 commands.
        for (int i = 0; i < 5000; ++i)
            f.client->SetStencilRef(i);
    }
    size_t stencil = 0;
    for (const std::string& line : lines)
        stencil += line.rfind("SetStencilRef(", 0) == 0 ? 1 : 0;
    EXPECT_EQ(5000u, stencil);
    ASSERT_FALSE(lines.empty());
    // The count alone would not show order. The last entry must be 4999, the value recorded last.
    std::string last;
    for (const std::string& line : lines)
        if (line.rfind("SetStencilRef(", 0) == 0)
            last = line;
    EXPECT_EQ("SetStencilRef(4999,)", last);
}

namespace
{
// Presents take a while: the main thread must not get more than one present ahead.
class SlowPresentDevice : public GfxDeviceArgLog
{
  public:
    // The counter rises only after the sleep, so a present that has merely started is not counted
    // yet. The base call still logs it as usual.
    void PresentFrame() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        presented.fetch_add(1);
        GfxDeviceArgLog::PresentFrame();
    }
    // Written on the render thread and read on the main thread while both are running, hence
    // atomic.
    std::atomic<int> presented{0};
};
} // namespace

TEST(GfxDeviceClient, MainThreadRunsAtMostOnePresentAhead)
{
    SlowPresentDevice* backend = TARVO_NEW(SlowPresentDevice, kMemGfxDevice)();
    ClientFixture f(true, 64 * 1024, backend);
    for (int frame = 0; frame < 6; ++frame)
    {
        // For frame 0 nothing needs to have been presented. For frame 3 the counter must have
        // reached 3, which it can only do if this call waited for the slow present of frame 2.
        f.client->BeginFrame();
        // Beginning frame N waited for the present of frame N - 1.
        EXPECT_GE(backend->presented.load(), frame);
        f.client->EndFrame();
        f.client->PresentFrame();
    }
    // Two presents without a frame between them: the next BeginFrame waits once.
    f.client->PresentFrame();
    f.client->BeginFrame();
    EXPECT_GE(backend->presented.load(), 6);
    f.client->EndFrame();
    f.client->FinishRendering();
    // After the drain the number is exact: six presents from the loop and one extra.
    EXPECT_EQ(7, backend->presented.load());
}

TEST(GfxDeviceClient, IdenticalStateDescriptionsMakeOneRecordAndOneCommand)
{
    ClientFixture f(true, 64 * 1024);
    GfxBlendDesc a;
    // Clearing the whole struct and copying it with memcpy makes a and b equal in every byte,
    // padding included. They therefore match whether descriptions are compared by field or by
    // memory.
    std::memset(&a, 0, sizeof(a));
    a.flags = 5;
    GfxBlendDesc b;
    std::memcpy(&b, &a, sizeof(a));
    GfxBlendDesc c;
    std::memcpy(&c, &a, sizeof(a));
    c.flags = 6;
    GfxBlendState* first = f.client->CreateBlendState(a);
    EXPECT_EQ(first, f.client->CreateBlendState(b));
    // A single differing field, flags 6 instead of 5, must lead to a separate state object.
    EXPECT_NE(first, f.client->CreateBlendState(c));
    f.client->FinishRendering();
    // Three create calls give two commands: one for a, which b shares, and one for c.
    EXPECT_EQ(2u, f.log->Count("CreateBlendState"));
}

// A whole pass applied through the client reaches the back end as its parts, in their order, as
// if the engine had called them one by one.
TEST(GfxDeviceClient, ApplyPassReachesTheBackEndAsItsParts)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        // Index 0 holds the log of the separate calls and index 1 the log of the single ApplyPass
        // call, each from a fresh client.
        std::vector<std::string> runs[2];
        for (int oneCall = 0; oneCall < 2; ++oneCall)
        {
            ClientFixture f(threaded, GfxDeviceClient::kDefaultRingSize);
            GfxDeviceClient& client = *f.client;
            // Members not set below stay zero, so both variants pass on the same empty programs,
            // parameters and sheets.
            GfxPassApplication pass = {};
            pass.blend = client.CreateBlendState(MakeOpaqueBlendDesc());
            pass.depth = client.CreateDepthState(GfxDepthDesc{});
            pass.raster = client.CreateRasterState(GfxRasterDesc{});
            pass.stencil = client.CreateStencilState(GfxStencilDesc{});
            pass.stencilRef = 5;
            pass.applyStencilState = true;
            // The state creations must be replayed before the log is cleared. Otherwise they could
            // still arrive afterwards and be mixed with the commands of the pass.
            client.FinishRendering();
            f.log->ClearLines();
            if (oneCall == 1)
            {
                client.ApplyPass(pass);
            }
            else
            {
                client.CountSetPassCall();
                GraphicsHelper::SetShaders(client, pass.programs, pass.params, pass.sheet, pass.globalSheet);
                GraphicsHelper::SetRenderStates(client, pass.blend, pass.depth, pass.raster, pass.stencil,
                                                pass.stencilRef, pass.applyStencilState);
            }
            client.FinishRendering();
            runs[oneCall] = Commands(f.log->Lines());
            // Holds for both variants: the client passes on the parts and not the combined call,
            // so a back end sees no difference.
            EXPECT_EQ(0u, f.log->Count("ApplyPass"));
            for (const char* part : {"CountSetPassCall", "SetShadersMainThread", "SetBlendState", "SetDepthState",
                                     "SetRasterState", "SetStencilState"})
                EXPECT_EQ(1u, f.log->Count(part)) << part;
        }
        EXPECT_EQ(runs[0], runs[1]);
    }
}

namespace
{
// A back end that answers every dispatch as given.
class AnsweringDispatchLog : public GfxDeviceArgLog
{
  public:
    explicit AnsweringDispatchLog(bool answer) : m_Answer(answer) {}
    bool DispatchComputeProgram(ComputeProgramHandle* program, int x, int y, int z) override
    {
        // The base call is made for its log entry only; its result is replaced by the fixed
        // answer.
        GfxDeviceArgLog::DispatchComputeProgram(program, x, y, z);
        return m_Answer;
    }
    bool DispatchComputeProgramIndirect(ComputeProgramHandle* program, ComputeBufferID args, uint32_t offset) override
    {
        GfxDeviceArgLog::DispatchComputeProgramIndirect(program, args, offset);
        return m_Answer;
    }

  private:
    const bool m_Answer;
};
} // namespace

// A dropped dispatch reaches its caller as failure on either side of the queue: the client waits
// for the back end's answer.
TEST(GfxDeviceClient, DispatchesAnswerWhatTheBackEndDid)
{
    for (const bool threaded : {false, true})
        for (const bool ran : {false, true})
        {
            SCOPED_TRACE(std::string(threaded ? "threaded" : "direct") + (ran ? ", ran" : ", dropped"));
            ClientFixture f(threaded, 64 * 1024, TARVO_NEW(AnsweringDispatchLog, kMemGfxDevice)(ran));
            // The return value is needed at once, so a threaded client has to wait for the replay
            // here. No FinishRendering is needed before the log is counted.
            EXPECT_EQ(f.client->DispatchComputeProgram(nullptr, 1, 1, 1), ran);
            EXPECT_EQ(f.client->DispatchComputeProgramIndirect(nullptr, 3, 0), ran);
            EXPECT_EQ(f.log->Count("DispatchComputeProgram"), 1u);
            EXPECT_EQ(f.log->Count("DispatchComputeProgramIndirect"), 1u);
        }
}

TEST(GfxDeviceClient, BufferWritesPastTheBufferAreRefusedOnReplay)
{
    ClientFixture f(true, 64 * 1024);
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = f.client->CreateBuffer(desc, nullptr);
    ASSERT_NE(nullptr, buffer);
    // The buffer has 64 bytes. An empty write at offset 64 is allowed, one byte there is not, and
    // 64 bytes from offset 1 would end at 65. In the last case offset plus size overflows to 5, so
    // a check on the plain sum would let it pass.
    struct Case
    {
        size_t offset, size;
        bool refused;
    } cases[] = {{64, 0, false}, {64, 1, true}, {0, 64, false}, {1, 64, true}, {SIZE_MAX - 2, 8, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        f.log->ClearLines();
        ConsoleCapture console;
        // The client hands out staging memory even for a range that will be refused. The range is
        // judged only on replay, so the message appears after FinishRendering.
        void* staging = f.client->BeginBufferWrite(buffer, c.offset, c.size);
        ASSERT_NE(nullptr, staging);
        std::memset(staging, 1, c.size);
        f.client->EndBufferWrite(buffer, c.size);
        f.client->FinishRendering();
        EXPECT_EQ(c.refused, console.Contains("Illegal offset/size in BeginBufferWrite()"));
        // The back end sees the write only if bytes really travel: an empty write and a refused
        // one both leave no EndBufferWrite.
        EXPECT_EQ(c.refused || c.size == 0 ? 0u : 1u, f.log->Count("EndBufferWrite"));
    }
    // More bytes reported written than were mapped: only the mapped ones travel.
    {
        ConsoleCapture console;
        uint8_t* staging = static_cast<uint8_t*>(f.client->BeginBufferWrite(buffer, 0, 16));
        std::memset(staging, 9, 16);
        // Claims 4096 bytes for a mapping of 16. Copying the claimed number would read far past
        // the staging memory and write past the 64 byte buffer.
        f.client->EndBufferWrite(buffer, 4096);
        f.client->FinishRendering();
        EXPECT_TRUE(console.Contains("more bytes written than were mapped"));
        const uint8_t* bytes = GetNullBufferData(buffer);
        EXPECT_EQ(9, bytes[15]);
        EXPECT_EQ(1, bytes[16]); // from the full write above
    }
    f.client->DeleteBuffer(buffer);
}

// One command list of buffer writes, size 0 among them (the rest of the buffer), leaves the same
// bytes in the buffer whether it runs on the device itself or through the client.
void WriteBuffers(GfxDevice& d, GfxBuffer* buffer)
{
    // A size of 0 maps everything from the offset to the end of the 64 bytes, so fill holds the
    // real length: 48 for offset 16 and 24 for offset 40.
    struct Write
    {
        size_t offset, size, fill, written;
    } writes[] = {{0, 0, 64, 64}, {16, 0, 48, 48}, {8, 8, 8, 8}, {40, 0, 24, 24}};
    for (const Write& w : writes)
    {
        uint8_t* at = static_cast<uint8_t*>(d.BeginBufferWrite(buffer, w.offset, w.size));
        // A fatal check leaves only this function; the calling test goes on with its own checks.
        ASSERT_NE(nullptr, at);
        // The value depends on offset, position and length, so overlapping writes leave different
        // bytes and their order shows. Byte 16 gets 80 from the first write and ends as 16 * 3 + 0
        // + 48 = 96 from the second.
        for (size_t i = 0; i < w.fill; ++i)
            at[i] = static_cast<uint8_t>(w.offset * 3 + i + w.fill);
        d.EndBufferWrite(buffer, w.written);
    }
}

TEST(GfxDeviceClient, BufferWritesOfTheWholeBufferReadBackAsOnTheDevice)
{
    GfxBufferDesc desc;
    desc.size = 64;
    std::vector<uint8_t> zeros(64, 0);
    GfxDeviceArgLog direct;
    GfxBuffer* directBuffer = direct.CreateBuffer(desc, zeros.data());
    WriteBuffers(direct, directBuffer);
    // Copied out before the buffer is deleted, since the data belongs to the buffer.
    const std::vector<uint8_t> expected(GetNullBufferData(directBuffer), GetNullBufferData(directBuffer) + 64);
    direct.DeleteBuffer(directBuffer);
    // Byte 1 is touched by the first write alone: 0 * 3 + 1 + 64 = 65.
    EXPECT_EQ(65, expected[1]);
    EXPECT_EQ(40 * 3 + 23 + 24, expected[63]); // size 0 at offset 40 mapped the last 24 bytes

    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        ClientFixture f(threaded, 64 * 1024);
        GfxBuffer* buffer = f.client->CreateBuffer(desc, zeros.data());
        ASSERT_NE(nullptr, buffer);
        ConsoleCapture console;
        WriteBuffers(*f.client, buffer);
        f.client->FinishRendering();
        // The message would appear if the client took size 0 literally and treated 48 written
        // bytes as more than the mapping.
        EXPECT_FALSE(console.Contains("more bytes written than were mapped"));
        const uint8_t* bytes = GetNullBufferData(buffer);
        EXPECT_EQ(expected, std::vector<uint8_t>(bytes, bytes + 64));
        f.client->DeleteBuffer(buffer);
    }
}

TEST(GfxDeviceClient, ColourAndDepthSurfacesOfDifferentSizesAreReported)
{
    ClientFixture f(true, 64 * 1024);
    TextureID texture;
    RenderSurfaceHandle color = f.client->CreateRenderColorSurface(texture, 512, 512, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = f.client->CreateRenderDepthSurface(texture, 256, 256, 1, 1, kTexDim2D, 1, 0);
    RenderSurfaceHandle depthSame = f.client->CreateRenderDepthSurface(texture, 512, 512, 1, 1, kTexDim2D, 1, 0);
    ASSERT_NE(nullptr, color);
    // The same colour surface of 512 x 512 is paired first with a depth surface of 256 x 256 and
    // then with one of equal size; only the first pair may be reported.
    for (RenderSurfaceHandle d : {depth, depthSame})
    {
        RenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.depth = d;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        ConsoleCapture console;
        f.client->SetRenderTargets(setup);
        // Read without FinishRendering, so the sizes must be compared when the call is made and
        // not on replay.
        EXPECT_EQ(d == depth,
                  console.Contains("Dimensions of color surface does not match dimensions of depth surface"));
        // A mismatch is only reported, not refused: the new surfaces become the active ones in
        // both rounds.
        EXPECT_EQ(color, f.client->GetActiveRenderColorSurface(0));
        EXPECT_EQ(d, f.client->GetActiveRenderDepthSurface());
    }
    // Makes the back buffer the target first, so none of the surfaces destroyed next is still
    // active.
    ActivateBackBuffer(*f.client);
    for (RenderSurfaceHandle* s : {&color, &depth, &depthSame})
        f.client->DestroyRenderSurface(*s);
    f.client->FinishRendering();
}

TEST(GfxDeviceClient, SparseTileWithoutDataTravelsAsSizeZero)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        ClientFixture f(threaded, 64 * 1024);
        TextureID texture;
        texture.m_ID = 12;
        // A null pointer with a size of 4096 must not send that size. The log shows null and 0 in
        // place of data and size, while the real tile below shows a pointer and 8.
        f.client->UploadSparseTextureTile(texture, 1, 2, 0, nullptr, 4096, 64);
        const uint8_t tile[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        f.client->UploadSparseTextureTile(texture, 1, 2, 0, tile, sizeof(tile), 64);
        f.client->SetViewport(RectInt{0, 0, 1, 1});
        f.client->FinishRendering();
        const std::vector<std::string> lines = f.log->Lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NE(std::string::npos, lines[0].find(",1,2,0,0,0,64,)")) << lines[0];
        EXPECT_NE(std::string::npos, lines[1].find(",1,2,0,p,8,64,)")) << lines[1];
        // The viewport call follows the two tiles as a marker. If a tile took more or less from
        // the stream than was recorded, this command would not be read correctly.
        EXPECT_EQ(0u, lines[2].rfind("SetViewport(", 0));
    }
}

TEST(GfxDeviceClient, DrawsWithMoreStreamsThanTheReaderHoldsAreRefused)
{
    ClientFixture f(true, 64 * 1024);
    GfxBuffer* streams[17] = {};
    int strides[17] = {};
    DrawBuffersRange range = {};
    ConsoleCapture console;
    // 17 streams are one too many and the draw is dropped with a message. The next draw uses the
    // same arrays with 16, the largest accepted count, and is the only one logged.
    f.client->DrawBuffers(nullptr, streams, strides, 17, &range, 1, nullptr);
    f.client->DrawBuffers(nullptr, streams, strides, 16, &range, 1, nullptr);
    f.client->FinishRendering();
    EXPECT_TRUE(console.Contains("stream or draw count out of range"));
    EXPECT_EQ(1u, f.log->Count("DrawBuffers"));
}

namespace
{
class UploadChecksumDevice : public GfxDeviceArgLog
{
  public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize, int width,
                         int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                         int colorSpace) override
    {
        // Multiplying by 31 before each addition makes the sum depend on the order of the bytes,
        // so swapped pieces are noticed and not only wrong values.
        uint64_t sum = 0;
        for (size_t i = 0; i < dataSize; ++i)
            sum = sum * 31 + data[i];
        checksum = sum;
        size = dataSize;
        GfxDeviceArgLog::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                         uploadFlags, usageMode, colorSpace);
    }
    // Plain fields are enough here: the render thread writes them during the upload, and the test
    // reads them after FinishRendering.
    uint64_t checksum = 0;
    size_t size = 0;
};
} // namespace

TEST(GfxDeviceClient, TwentyMegabyteUploadCrossesTheRingIntact)
{
    UploadChecksumDevice* backend = TARVO_NEW(UploadChecksumDevice, kMemGfxDevice)();
    ClientFixture f(true, GfxDeviceClient::kDefaultRingSize, backend);
    // The 3 extra bytes make the size odd, so the last piece does not end on a word boundary.
    std::vector<uint8_t> texels(20 * 1024 * 1024 + 3);
    uint64_t expected = 0;
    for (size_t i = 0; i < texels.size(); ++i)
    {
        // Takes bits 13 to 20 of the product, which scatters the values so that neighbouring
        // stretches of the data differ. The expected sum uses the same formula as the back end.
        texels[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
        expected = expected * 31 + texels[i];
    }
    TextureID texture;
    texture.m_ID = 40;
    f.client->UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), 2048, 2560, 4, 1, 0, 0, 0);
    // The caller's memory may change at once: the stream holds its own copy.
    std::fill(texels.begin(), texels.end(), 0);
    f.client->FinishRendering();
    EXPECT_EQ(texels.size(), backend->size);
    EXPECT_EQ(expected, backend->checksum);
}

// Runs under the tsan preset: two threads through a small ring, waiting calls, fences, frames and
// device hand-over mixed with recorded commands.
TEST(GfxDeviceClientStress, ReplayAndFramesOnASmallRing)
{
    GfxDeviceArgLog direct;
    RunScene(direct, 2);
    const std::vector<std::string> expected = Commands(direct.Lines());
    for (int round = 0; round < 3; ++round)
    {
        ClientFixture f(true, 16 * 1024);
        for (int i = 0; i < 20; ++i)
        {
            // The fence is inserted before the stencil commands of this round, so waiting for it
            // at the end does not guarantee that they have run.
            const uint32_t fence = f.client->InsertCpuFence();
            f.client->SetStencilRef(i);
            // True for 0, 5, 10 and 15, which gives four hand-overs in each round. The negative
            // value is set directly on this thread while the device is held.
            if (i % 5 == 0)
            {
                f.client->AcquireDeviceOnThisThread();
                f.client->SetStencilRef(-i);
                f.client->ReleaseDeviceFromThisThread();
            }
            f.client->WaitOnCpuFence(fence);
        }
        // Drains the mixed commands before the log is cleared, so that only the scene remains to
        // be compared with the direct run.
        f.client->FinishRendering();
        f.log->ClearLines();
        RunScene(*f.client, 2);
        EXPECT_EQ(expected, Commands(f.log->Lines()));
    }
}

TEST(GfxDeviceClient, BufferUpdatesLargerThanTheRingArriveWhole)
{
    // 64 KB ring: a 20 KB update travels through it, a 200 KB one is read from the caller's memory.
    for (uint32_t size : {20u * 1024u, 200u * 1024u + 4u})
    {
        SCOPED_TRACE(size);
        ClientFixture f(true, 64 * 1024);
        GfxBufferDesc desc;
        desc.size = size;
        GfxBuffer* buffer = f.client->CreateBuffer(desc, nullptr);
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
        // The reference copy has to be taken now, because the caller's memory is zeroed right
        // after the update.
        const std::vector<uint8_t> expected = data;
        f.client->SetStencilRef(1);
        f.client->UpdateBuffer(buffer, data.data());
        // The caller may reuse its memory at once.
        std::fill(data.begin(), data.end(), 0);
        f.client->SetStencilRef(2);
        f.client->FinishRendering();
        ASSERT_EQ(0, std::memcmp(expected.data(), GetNullBufferData(buffer), size));
        // In order with the calls around it, and still an update of the whole buffer.
        const std::vector<std::string> lines = Commands(f.log->Lines());
        // Pointers are logged as "p", so the text is the same for every run and can be searched
        // for.
        const auto update = std::find(lines.begin(), lines.end(), "UpdateBuffer(p,p,)");
        ASSERT_NE(lines.end(), update) << ::testing::PrintToString(lines);
        // The update needs a neighbour on both sides before the iterators below may be
        // dereferenced.
        ASSERT_TRUE(update != lines.begin() && update + 1 != lines.end());
        EXPECT_EQ("SetStencilRef(1,)", *(update - 1));
        EXPECT_EQ("SetStencilRef(2,)", *(update + 1));
        // However the bytes travelled, the back end must see one update and not one for each
        // piece.
        EXPECT_EQ(1u, f.log->Count("UpdateBuffer"));
        f.client->DeleteBuffer(buffer);
    }
}
