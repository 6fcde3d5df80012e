// Streamed texture uploads through the one upload manager: requests of every texture kind read from
// a stream file and uploaded with the file's bytes, the read slots and the staging ring, files that
// are missing or refused, textures destroyed mid-upload, and producers on several threads.
#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/PixelBlockTextures.h"
#include "Tests/Common/ArchiveFiles.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "TextureTestSupport.h"

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

namespace
{
// Bytes of the stream file: each texture's block at its own offset, every byte distinct per offset.
class StreamFile
{
  public:
    // Appends a block of `size` bytes; returns its offset.
    uint32_t Add(size_t size)
    {
        // The block starts where the bytes so far end, so blocks lie back to back and offsets
        // returned earlier stay valid.
        const uint32_t offset = static_cast<uint32_t>(m_Bytes.size());
        for (size_t i = 0; i < size; ++i)
            m_Bytes.push_back(static_cast<uint8_t>((offset + i) * 31 + (offset + i) / 251));
        return offset;
    }
    std::vector<uint8_t> Block(uint32_t offset, size_t size) const
    {
        // The range must lie within the bytes added so far, as nothing here checks it.
        return std::vector<uint8_t>(m_Bytes.begin() + offset, m_Bytes.begin() + offset + size);
    }
    void Write(const core::string& path) const
    {
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
    }

  private:
    std::vector<uint8_t> m_Bytes;
};

class AsyncUploadTest : public TextureTest
{
  protected:
    AsyncUploadTest() : m_Directory(m_Temporary.Path().c_str())
    {
        EXPECT_NE(GetAsyncUploadManagerPtr(), nullptr) << "the texture class start-up makes the manager";
        EXPECT_EQ(GetAsyncTextureUploadHooks(), GetAsyncUploadManagerPtr()) << "and installs it for the device";
    }
    // This body runs before the members and the base class are destroyed, so the stream file and
    // the capture device still exist while the remaining requests finish.
    ~AsyncUploadTest() override
    {
        // Nothing of one test may stay in the manager for the next.
        Drain();
    }

    AsyncUploadManager& Manager() { return *GetAsyncUploadManagerPtr(); }

    // A Texture2D whose pixels are a block of the stream file (RGBA32, no mips).
    Texture2D* NewStreamed2D(int width, int height, const char* path = "textures.resS")
    {
        Texture2D* texture = New();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        // Without the CPU image, the stream file is the only source of the pixels that the tests
        // later compare.
        texture->ReleaseCPUImage();
        // The failed-load test searches the console for this name, so it must be set before the
        // upload is queued.
        texture->SetName(("streamed" + std::to_string(m_Objects.size())).c_str());
        const size_t size = static_cast<size_t>(width) * height * 4;
        // Four bytes a texel and no mips: a 3 x 5 texture takes a block of 60 bytes. The block
        // exists only in memory until the file is written.
        texture->GetStreamDataForEdit() = {m_File.Add(size), static_cast<uint32_t>(size), core::string(path)};
        return texture;
    }

    // Call this after the last block is added and before a pass reads the file. It rewrites the
    // whole file, so calling it again after adding more blocks keeps the earlier offsets.
    void WriteFile() { m_File.Write(core::string(m_Temporary.Path().c_str()) + "/textures.resS"); }

    // Passes with a budget until every queued texture is done (or a pass limit is hit).
    void Drain()
    {
        for (int pass = 0; pass < 10000 && Manager().GetQueuedCount() != 0; ++pass)
        {
            m_Device.ProcessAsyncTextureUploads(50, AsyncUploadManager::kDefaultBufferSizeMB, 0);
            // Waiting for the read lets the next pass find something to upload instead of using up
            // the pass limit on a read still in flight.
            Manager().WaitForCurrentRead();
        }
        // The queue is already empty here. This extra pass lets the manager see that every request
        // is finished, release its staging memory and reset its counters.
        m_Device.ProcessAsyncTextureUploads(50, AsyncUploadManager::kDefaultBufferSizeMB, 0);
    }

    // Returns the first upload recorded under the texture's scaled ID, or null if there is none.
    // The pointer refers into the device's list, so use it before that list changes.
    const TextureUploadCall* UploadOf(const Texture& texture) const
    {
        for (const TextureUploadCall& call : m_Device.uploads)
            if (call.id == texture.GetTextureID().m_ID)
                return &call;
        return nullptr;
    }

    TemporaryFolder m_Temporary;
    ScopedCurrentDirectory m_Directory;
    StreamFile m_File;
};

bool IsDone(const Texture& texture)
{
    // Requests are recycled, so the pointer alone does not identify an upload. The sequence number
    // tells this texture's use of the request from a later one.
    return AsyncUploadManager::IsUploadDone(static_cast<const AsyncUploadRequest*>(texture.GetPendingAsyncUpload()),
                                            static_cast<uint32_t>(texture.GetPendingAsyncSequence()));
}
} // namespace

TEST_F(AsyncUploadTest, StreamedTexturesUploadTheFileBytesAndTheManagerGoesIdle)
{
    std::vector<Texture2D*> textures;
    const int sizes[][2] = {{1, 1}, {4, 4}, {3, 5}, {64, 32}, {17, 9}, {128, 128}, {2, 256}, {7, 7}};
    // Forty requests are more than the 32 read slots, so slots must be used again before all are
    // done. The eight sizes recur five times, and each texture still has its own block.
    for (int i = 0; i < 40; ++i)
        textures.push_back(NewStreamed2D(sizes[i % 8][0], sizes[i % 8][1]));
    WriteFile();
    for (Texture2D* texture : textures)
        texture->QueueAsyncUpload(1, 0);
    EXPECT_EQ(Manager().GetQueuedCount(), 40u);

    // A pass without time completes and issues reads but uploads nothing.
    for (int pass = 0; pass < 5; ++pass)
    {
        m_Device.ProcessAsyncTextureUploads(0, 4, 0);
        Manager().WaitForCurrentRead();
    }
    EXPECT_TRUE(m_Device.uploads.empty());
    // The finished reads wait in staging memory because no pass has had time to upload them.
    EXPECT_TRUE(Manager().HasStagingBuffer());

    // Waiting for one texture uploads it (and what was ready before it), and returns.
    textures[5]->OnAfterLoad(0);
    EXPECT_TRUE(IsDone(*textures[5]));
    EXPECT_NE(UploadOf(*textures[5]), nullptr);
    Drain();
    for (Texture2D* texture : textures)
    {
        ASSERT_TRUE(IsDone(*texture));
        const TextureUploadCall* call = UploadOf(*texture);
        ASSERT_NE(call, nullptr) << texture->GetName();
        const TextureStreamingInfo& stream = texture->GetStreamData();
        EXPECT_EQ(call->bytes, m_File.Block(stream.offset, stream.size)) << texture->GetName();
        EXPECT_EQ(call->width, texture->GetDataWidth());
        EXPECT_EQ(call->height, texture->GetDataHeight());
        EXPECT_TRUE(texture->IsUploaded());
    }
    // The last pass found every request finished: no staging memory, counters back to 0.
    EXPECT_FALSE(Manager().HasStagingBuffer());
    EXPECT_EQ(Manager().GetIssuedCount(), 0u);
    EXPECT_EQ(Manager().GetCompletedCount(), 0u);
    EXPECT_EQ(Manager().GetQueuedCount(), 0u);
    // Waiting on a request that was recycled returns at once.
    textures[0]->OnAfterLoad(0);
}

// Behind a threaded device client both upload operations run on the render thread: a pass is
// recorded and returns, a wait blocks until the render thread has uploaded the texture.
TEST_F(AsyncUploadTest, ThroughAThreadedClientUploadsRunOnTheRenderThread)
{
    // Notes the calling thread and counts the calls, then forwards to the capture device so that
    // the uploads are still recorded. Nothing locks these fields, so the test reads them only
    // after FinishRendering has let the render thread catch up.
    struct ThreadCaptureDevice : TextureCaptureDevice
    {
        void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                             int width, int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                             int colorSpace) override
        {
            threads.insert(std::this_thread::get_id());
            TextureCaptureDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                                  uploadFlags, usageMode, colorSpace);
        }
        void ProcessAsyncTextureUploads(int timeSliceMs, int bufferSize, int flags) override
        {
            ++passes;
            TextureCaptureDevice::ProcessAsyncTextureUploads(timeSliceMs, bufferSize, flags);
        }
        void WaitForAsyncTextureUpload(int flags, const void* request, uint64_t tag, int bufferSize) override
        {
            ++waits;
            TextureCaptureDevice::WaitForAsyncTextureUpload(flags, request, tag, bufferSize);
        }
        std::set<std::thread::id> threads;
        int passes = 0, waits = 0;
    };
    ThreadCaptureDevice* backend = TARVO_NEW(ThreadCaptureDevice, kMemGfxDevice)();
    backend->SetRenderer(kGfxRendererOpenGLES3);
    GfxDeviceClient* client =
        TARVO_NEW(GfxDeviceClient, kMemGfxDevice)(true, GfxDeviceClient::kDefaultRingSize, kGfxCreateThreaded);
    client->StartWithBackend(backend);
    {
        // The inner block ends this scope before the client is deleted, so the global device
        // pointer no longer refers to the client by then.
        ScopedGlobal<GfxDevice*> scope(&SetGfxDevice, client, GetGfxDevicePtr());
        std::vector<Texture2D*> textures;
        for (int i = 0; i < 12; ++i)
            textures.push_back(NewStreamed2D(8 + i, 4));
        WriteFile();
        for (Texture2D* texture : textures)
            texture->QueueAsyncUpload(1, 0);
        for (int pass = 0; pass < 3; ++pass)
            client->ProcessAsyncTextureUploads(0, 4, 0); // recorded: the render thread runs the pass
        // The main thread waits for one texture through the render thread, then for the rest.
        textures[7]->OnAfterLoad(0);
        EXPECT_TRUE(IsDone(*textures[7]));
        for (Texture2D* texture : textures)
            texture->OnAfterLoad(0);
        // The backend's list and counters belong to the render thread until this returns.
        client->FinishRendering();
        for (Texture2D* texture : textures)
        {
            ASSERT_TRUE(IsDone(*texture));
            const TextureUploadCall* call = nullptr;
            for (const TextureUploadCall& c : backend->uploads)
                if (c.id == texture->GetTextureID().m_ID)
                    call = &c;
            ASSERT_NE(call, nullptr) << texture->GetName();
            const TextureStreamingInfo& stream = texture->GetStreamData();
            EXPECT_EQ(call->bytes, m_File.Block(stream.offset, stream.size)) << texture->GetName();
        }
        EXPECT_TRUE(m_Device.uploads.empty()) << "nothing reached the device outside the client";
        EXPECT_EQ(backend->passes, 3) << "the passes themselves ran on the render thread";
        // Only a lower bound holds: one wait can also upload textures that were ready earlier, so
        // a later wait may find its texture already done.
        EXPECT_GE(backend->waits, 1);
        ASSERT_EQ(backend->threads.size(), 1u);
        EXPECT_NE(*backend->threads.begin(), std::this_thread::get_id()) << "uploads ran on the render thread";
        // These passes come after the count of 3 was checked. They let the manager retire the
        // finished requests before the queue is expected to be empty.
        for (int pass = 0; pass < 2; ++pass)
            client->ProcessAsyncTextureUploads(50, 4, 0);
        client->FinishRendering();
        EXPECT_EQ(Manager().GetQueuedCount(), 0u);
    }
    TARVO_DELETE(client, kMemGfxDevice);
}

// A load hands a streamed texture's request over while reading and integrates it only once the
// upload is done; the preload manager's every step runs an upload pass meanwhile.
TEST_F(AsyncUploadTest, LoadsWaitForTheirTexturesUploadsWhilePreloadStepsRunPasses)
{
    // The work function is empty because the test calls the loading and integration steps itself.
    struct TextureLoad : LoadOperation
    {
        void Perform() override {}
    } load;
    Texture2D* streamed = NewStreamed2D(8, 8);
    WriteFile();
    streamed->PrepareLoadedData();
    LoadOperation::OnObjectLoaded(streamed, &load);
    EXPECT_TRUE(load.HasPendingIntegration());
    // The budget is unlimited, so a false result can only come from the unfinished upload and not
    // from a lack of time.
    EXPECT_FALSE(load.IntegrateTimeSliced(PreloadManager::kUnlimitedBudget)) << "the upload has not run";

    const PreloadManagerHooks& preload = GetPreloadManagerHooks();
    ASSERT_NE(preload.mainThreadWork, nullptr);
    // The step limit turns an upload that never finishes into a failed check below instead of a
    // hang.
    for (int step = 0; step < 1000 && !IsDone(*streamed); ++step)
    {
        preload.mainThreadWork();
        Manager().WaitForCurrentRead();
    }
    ASSERT_TRUE(IsDone(*streamed));
    ASSERT_NE(UploadOf(*streamed), nullptr);
    // This is the only block in the file, so it starts at offset 0 and holds 8 * 8 * 4 = 256
    // bytes.
    EXPECT_EQ(UploadOf(*streamed)->bytes, m_File.Block(0, 8 * 8 * 4));
    EXPECT_TRUE(load.IntegrateTimeSliced(PreloadManager::kUnlimitedBudget));
    EXPECT_FALSE(load.HasPendingIntegration());

    // A texture without a stream is not waited for.
    LoadOperation::OnObjectLoaded(NewPatterned(4, 4, false), &load);
    EXPECT_TRUE(load.IntegrateTimeSliced(PreloadManager::kUnlimitedBudget));
}

// A stream path naming an entry of a mounted archive (as a loaded bundle's textures have) is read
// from the archive.
TEST_F(AsyncUploadTest, AStreamInAMountedArchiveIsReadFromTheArchive)
{
    // The path joins the mount point used below, "CAB-streamed/", to the entry's name. WriteFile
    // is not called, so the bytes can come only from the archive.
    Texture2D* streamed = NewStreamed2D(16, 8, "archive:/CAB-streamed/CAB-streamed.resS");
    const std::vector<uint8_t> bytes = m_File.Block(0, 16 * 8 * 4);
    const std::string archivePath = std::string(m_Temporary.Path().c_str()) + "/bundle";
    WriteArchiveFile(archivePath, {{"CAB-streamed.resS", bytes}}, 0);
    // The mount has to last until Drain has finished the read, so it is held for the rest of the
    // test.
    const ScopedMountedArchive archive(archivePath, "CAB-streamed/");
    ASSERT_TRUE(archive.Mounted());
    ConsoleCapture console;
    streamed->QueueAsyncUpload(1, 0);
    Drain();
    // A failed read would print a line, so an empty console rules out a silent fallback.
    EXPECT_EQ(console.Text(), "");
    ASSERT_TRUE(IsDone(*streamed));
    ASSERT_NE(UploadOf(*streamed), nullptr);
    EXPECT_EQ(UploadOf(*streamed)->bytes, bytes);
}

TEST_F(AsyncUploadTest, TheThirtyThirdRequestWaitsForAReadSlot)
{
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 33; ++i)
        textures.push_back(NewStreamed2D(4, 4));
    WriteFile();
    for (Texture2D* texture : textures)
        texture->QueueAsyncUpload(1, 0);
    m_Device.ProcessAsyncTextureUploads(0, 4, 0);
    // One pass fills all 32 slots and takes the 33rd request off the queue, but has to hold it
    // until a slot is free.
    EXPECT_EQ(Manager().GetIssuedCount(), 32u);
    EXPECT_TRUE(Manager().HasHeldRequest());
    Drain();
    EXPECT_TRUE(IsDone(*textures[32]));
    EXPECT_NE(UploadOf(*textures[32]), nullptr);
}

TEST_F(AsyncUploadTest, ARequestLargerThanTheBufferRegrowsItToThePowerOfTwoAbove)
{
    // The pixels take 640 * 640 * 4 = 1,638,400 bytes, which is more than the 1,048,576 of a 1 MB
    // buffer and fits in 2 MB.
    Texture2D* big = NewStreamed2D(640, 640); // 1.6 MB
    WriteFile();
    big->QueueAsyncUpload(1, 0);
    // The first pass makes a buffer of the requested 1 MB and finds the request too large for it.
    // Regrowing is left to the next pass, so the two states can be checked separately.
    m_Device.ProcessAsyncTextureUploads(50, 1, 0);
    EXPECT_EQ(Manager().GetStagingCapacity(), 1u << 20);
    EXPECT_TRUE(Manager().HasHeldRequest()) << "held until the buffer is regrown";
    m_Device.ProcessAsyncTextureUploads(50, 1, 0);
    EXPECT_EQ(Manager().GetIssuedCount(), 1u);
    EXPECT_EQ(Manager().GetStagingSize(), 640u * 640 * 4 + 4) << "with the format's tail bytes";
    EXPECT_EQ(Manager().GetStagingCapacity(), 2u << 20);
    for (int pass = 0; pass < 100 && !IsDone(*big); ++pass)
    {
        Manager().WaitForCurrentRead();
        m_Device.ProcessAsyncTextureUploads(50, 1, 0);
    }
    ASSERT_TRUE(IsDone(*big));
    ASSERT_NE(UploadOf(*big), nullptr);
    // The 4 tail bytes exist only in staging and are not part of what the device receives.
    EXPECT_EQ(UploadOf(*big)->bytes.size(), 640u * 640 * 4);
}

TEST_F(AsyncUploadTest, MissingOrRefusedStreamsPrintTheFailedLoadLineAndUploadNothing)
{
    // Each case spoils the stream data of an otherwise valid texture and names the path that the
    // console line should show.
    struct FailureCase
    {
        const char* what;
        void (*edit)(TextureStreamingInfo&);
        const char* path;
    } cases[] = {
        {"missing file", [](TextureStreamingInfo& s) { s.path = "missing.resS"; }, "missing.resS"},
        {"absolute path", [](TextureStreamingInfo& s) { s.path = "/etc/hostname"; }, "/etc/hostname"},
        {"parent folder", [](TextureStreamingInfo& s) { s.path = "sub/../../textures.resS"; },
         "sub/../../textures.resS"},
        {"total past the stored size", [](TextureStreamingInfo& s) { s.size -= 4; }, "textures.resS"},
        {"total past 2 GB", [](TextureStreamingInfo& s) { s.size = 0x80000000u; }, "textures.resS"},
    };
    for (const FailureCase& c : cases)
    {
        Texture2D* texture = NewStreamed2D(4, 4);
        WriteFile();
        // The edit comes after the file is written, so only the request is wrong. For a 4 x 4
        // texture the stored size drops from 64 to 60 in the fourth case and becomes 2,147,483,648
        // in the fifth.
        c.edit(texture->GetStreamDataForEdit());
        m_Device.uploads.clear();
        ConsoleCapture out;
        texture->QueueAsyncUpload(1, 0);
        texture->OnAfterLoad(0); // waits, and returns although nothing arrives
        EXPECT_TRUE(IsDone(*texture)) << c.what;
        // Paths the player may read are printed resolved (absolute), refused ones as stored.
        const std::string line = std::string("async texture load: failed to load ") + texture->GetName() + " from ";
        const size_t at = out.Text().find(line);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << out.Text();
        // Takes the text from the end of the prefix to the end of that line, which is the path as
        // printed.
        const std::string printed = out.Text().substr(at + line.size(), out.Text().find('\n', at) - at - line.size());
        EXPECT_TRUE(printed == c.path || printed == std::string(m_Temporary.Path()) + "/" + c.path)
            << c.what << ": " << printed;
        EXPECT_TRUE(m_Device.uploads.empty()) << c.what;
        // The limit is 64 MB, far below the 2 GB stored size of the last case, so that size must
        // be turned down before staging memory is reserved for it.
        EXPECT_LT(Manager().GetPeakStagingSize(), 64u << 20) << c.what << ": no staging for the stored size";
    }
}

TEST_F(AsyncUploadTest, EveryTextureKindUploadsThroughItsOwnDeviceCall)
{
    Cubemap* cube = New<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6, -1, 0));
    cube->ReleaseCPUImage();
    // Six faces of 2 * 2 * 4 = 16 bytes make 96.
    cube->GetStreamDataForEdit() = {m_File.Add(96), 96, "textures.resS"};

    // Pixel blocks streamed: made unreadable and uploaded once, so they keep no pixels.
    auto streamed = [&](PixelBlockTexture* texture, uint32_t size)
    {
        texture->SetIsReadable(false);
        texture->Apply(false);
        texture->GetStreamDataForEdit() = {m_File.Add(size), size, "textures.resS"};
    };
    Texture2DArray* array = New<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(2, 2, 3, kTexFormatRGBA32, true));
    // A layer holds its 2 x 2 level and a 1 x 1 mip, 16 + 4 = 20 bytes, and there are three
    // layers.
    streamed(array, 3 * 20);
    Texture3D* volume = New<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    streamed(volume, 32);
    CubemapArray* cubes = New<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(1, 1, 2, kTexFormatRGBA32, false));
    // Two cubes of six 1 x 1 faces at 4 bytes each make 48.
    streamed(cubes, 48);
    WriteFile();
    // Drops anything uploaded during set-up. UploadOf returns the first match, so an earlier
    // upload would hide the streamed one.
    m_Device.uploads.clear();

    cube->QueueAsyncUpload(1, 0);
    array->PrepareLoadedData();
    volume->PrepareLoadedData();
    cubes->PrepareLoadedData();
    Drain();
    // The element size is the bytes of one face or layer with its mips, and 0 for the volume. The
    // depth counts layers, slices or whole cubes, so the cube array expects 2 and not 12.
    struct Expected
    {
        Texture* texture;
        int dimension, elementSize, depth;
    } expected[] = {{cube, kTexDimCube, 16, 0},
                    {array, kTexDim2DArray, 20, 3},
                    {volume, kTexDim3D, 0, 2},
                    {cubes, kTexDimCubeArray, 4, 2}};
    for (const Expected& e : expected)
    {
        const TextureUploadCall* call = UploadOf(*e.texture);
        ASSERT_NE(call, nullptr) << e.dimension;
        EXPECT_EQ(call->dimension, e.dimension);
        const TextureStreamingInfo& stream = e.texture->GetStreamData();
        EXPECT_EQ(call->bytes, m_File.Block(stream.offset, stream.size)) << e.dimension;
        EXPECT_EQ(call->faceSize, e.elementSize) << e.dimension;
        EXPECT_EQ(call->depth, e.depth) << e.dimension;
    }
    EXPECT_EQ(cube->GetWrapMode(), 1) << "cubes clamp";
}

TEST_F(AsyncUploadTest, SizesTheDeviceCannotTakeArePreparedOnAJob)
{
    // With this set to 0 the 3 x 5 image cannot go up as it is. Both prepared images use the next
    // powers of two, 4 x 8.
    GetGraphicsCaps().npotTextures = 0;
    Texture2D* texture = NewStreamed2D(3, 5);
    WriteFile();
    texture->QueueAsyncUpload(1, 0);
    Drain();
    ASSERT_TRUE(IsDone(*texture));
    ASSERT_EQ(m_Device.uploads.size(), 2u) << "the scaled image and the padded one";
    const TextureUploadCall& scaled = m_Device.uploads[0];
    const TextureUploadCall& padded = m_Device.uploads[1];
    EXPECT_EQ(scaled.id, texture->GetTextureID().m_ID);
    EXPECT_EQ(padded.id, texture->GetUnscaledTextureID().m_ID);
    EXPECT_NE(scaled.id, padded.id);
    EXPECT_EQ(std::make_pair(scaled.width, scaled.height), std::make_pair(4, 8));
    EXPECT_EQ(std::make_pair(padded.width, padded.height), std::make_pair(4, 8));
    // The padded image holds the texels at the top left and repeats the last column and row.
    const std::vector<uint8_t> source = m_File.Block(texture->GetStreamData().offset, 60);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Clamping to the last source column and row gives the repeated edge. Padded texel (3,
            // 7) must equal source texel (2, 4), so byte 124 is compared with byte 56.
            const int sx = std::min(x, 2), sy = std::min(y, 4);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(padded.bytes[(y * 4 + x) * 4 + c], source[(sy * 3 + sx) * 4 + c]) << x << "," << y;
        }
}

TEST_F(AsyncUploadTest, ADestroyedTextureIsReadButNeverUploaded)
{
    Texture2D* kept = NewStreamed2D(4, 4);
    Texture2D* destroyed = NewStreamed2D(8, 8);
    WriteFile();
    kept->QueueAsyncUpload(1, 0);
    destroyed->QueueAsyncUpload(1, 0);
    // The ID is copied now because the texture is gone by the time the uploads are searched.
    const int32_t destroyedID = destroyed->GetTextureID().m_ID;
    m_Device.ProcessAsyncTextureUploads(0, 4, 0); // both reads in flight
    // The texture leaves the fixture's list first, so that the fixture does not destroy it a
    // second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), destroyed));
    DestroySingleObject(destroyed);
    Drain();
    EXPECT_NE(UploadOf(*kept), nullptr);
    for (const TextureUploadCall& call : m_Device.uploads)
        EXPECT_NE(call.id, destroyedID);
    // The destroyed texture's request must still be retired, or its staging memory would be kept.
    EXPECT_FALSE(Manager().HasStagingBuffer());
}

TEST_F(AsyncUploadTest, ProducersOnSeveralThreadsWhileTheConsumerRuns)
{
    // Requests filled by hand (odd sizes, missing files, some cancelled at once) from four threads;
    // the main thread consumes with short slices until every request is retired.
    constexpr int kThreads = 4, kPerThread = 60;
    struct Block
    {
        uint32_t offset, width, height;
    };
    std::vector<Block> blocks;
    for (int i = 0; i < 16; ++i)
    {
        // Widths run from 1 to 23 and heights from 1 to 19. Block 3, for example, is 1 + 21 = 22
        // wide and 1 + 15 = 16 high.
        const uint32_t width = 1 + (i * 7) % 23, height = 1 + (i * 5) % 19;
        blocks.push_back({m_File.Add(width * height * 4), width, height});
    }
    WriteFile();
    struct Handed
    {
        AsyncUploadRequest* request;
        uint32_t sequence;
        int32_t id;
        bool uploads;
    };
    // Each producer appends only to its own list, and the outer vector has its full size before
    // the threads start, so no lock is needed.
    std::vector<std::vector<Handed>> handed(kThreads);
    std::atomic<int> producersDone{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back(
            [&, t]()
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    const Block& b = blocks[static_cast<size_t>(i + t) % blocks.size()];
                    // The request may have served an earlier upload, so the fields are filled in
                    // again before it is queued.
                    AsyncUploadRequest& r = *Manager().GetFreeRequest();
                    // Each thread has its own run of 60 IDs, from 100000 to 100239 in all, so an
                    // upload can be traced to exactly one request.
                    const int32_t id = 100000 + t * kPerThread + i;
                    r.textureID.m_ID = id;
                    r.secondaryID = TextureID();
                    r.padded = r.converted = AsyncImageDescriptor();
                    r.name = "stress";
                    r.width = r.fullWidth = static_cast<int>(b.width);
                    r.height = r.fullHeight = static_cast<int>(b.height);
                    r.imageCount = 1;
                    r.format = kTexFormatRGBA32;
                    r.packed = 1u | (uint32_t(kTexDim2D) << kAsyncDimensionShift);
                    r.uploadData = nullptr;
                    r.fileOffset = b.offset;
                    r.totalSize = r.streamSize = uint64_t(b.width) * b.height * 4;
                    // Seven requests per thread name a missing file and nine are cancelled. Number
                    // 31 is both, which leaves 60 - 15 = 45 that should upload.
                    const bool missing = i % 9 == 4;
                    r.path = (m_Temporary.Path() + (missing ? "/missing.resS" : "/textures.resS")).c_str();
                    r.pathRefused = false;
                    // Once queued, the request may be picked up by the main thread at once, so its
                    // fields are not written after this. The sequence is kept for cancelling and
                    // for the final check.
                    const uint32_t sequence = Manager().QueueUploadRequest(&r);
                    const bool cancelled = i % 7 == 3;
                    if (cancelled)
                        AsyncUploadManager::CancelUploadRequest(&r, sequence);
                    handed[static_cast<size_t>(t)].push_back({&r, sequence, id, !missing && !cancelled});
                }
                producersDone.fetch_add(1);
            });
    ConsoleCapture out;
    // The producer count is read before the queue. An empty queue means the work is over only when
    // no producer can still add to it.
    while (producersDone.load() < kThreads || Manager().GetQueuedCount() != 0)
    {
        m_Device.ProcessAsyncTextureUploads(1, 1, 0);
        Manager().WaitForCurrentRead();
    }
    // Joining makes the lists filled by the producers visible to this thread before they are read
    // below.
    for (std::thread& producer : producers)
        producer.join();
    Drain();
    std::set<int32_t> uploaded;
    for (const TextureUploadCall& call : m_Device.uploads)
        uploaded.insert(call.id);
    for (const std::vector<Handed>& list : handed)
        for (const Handed& h : list)
        {
            // Failed and cancelled requests must count as done too, or something waiting for them
            // would never return.
            EXPECT_TRUE(AsyncUploadManager::IsUploadDone(h.request, h.sequence)) << h.id;
            // The check works both ways: each good request must have been uploaded, and no missing
            // or cancelled one may have been.
            EXPECT_EQ(uploaded.count(h.id) != 0, h.uploads) << h.id;
        }
    EXPECT_FALSE(Manager().HasStagingBuffer());
    EXPECT_EQ(Manager().GetQueuedCount(), 0u);
}
