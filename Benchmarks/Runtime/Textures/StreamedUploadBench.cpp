// 64 textures of 512 x 512 RGBA32 streamed from one stream file through the upload manager onto the
// machine's OpenGL ES driver, beside one pread per texture and a direct glTexImage2D.
#include "Benchmarks/Common/LiveBenchDevice.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Compares the engine's streamed texture uploads with a plain read-and-upload loop over the same
// temporary file. The fixture creates the device, writes the file and makes its folder the current
// directory; a null device tells both benchmarks to skip. The streamed side queues all textures,
// then alternates between processing uploads and waiting for reads until the queue is empty. Both
// sides call glFinish inside the timed loop, so they include the driver's work and not just the
// submission.
constexpr int kTextureCount = 64;
constexpr int kSide = 512;
// 1,048,576 bytes, so the file holds 64 MiB.
constexpr uint32_t kTextureBytes = kSide * kSide * 4;

// The GLES device and the stream file, made once for the process (null device when EGL has none).
struct StreamBench
{
    GfxDeviceGLES* device = nullptr;
    std::string folder;
    std::string file;

    StreamBench()
    {
        device = static_cast<GfxDeviceGLES*>(StartLiveBenchDevice(&RegisterTextureClasses));
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tarvo-stream-bench-XXXXXX";
        if (device == nullptr || mkdtemp(pattern) == nullptr)
        {
            device = nullptr;
            return;
        }
        folder = pattern;
        file = folder + "/textures.resS";
        std::vector<uint8_t> block(kTextureBytes);
        FILE* f = std::fopen(file.c_str(), "wb");
        for (int i = 0; i < kTextureCount && f != nullptr; ++i)
        {
            // Adding the texture's index shifts every byte, so the blocks differ from one another.
            for (uint32_t b = 0; b < kTextureBytes; ++b)
                block[b] = static_cast<uint8_t>(b * 13 + i);
            std::fwrite(block.data(), 1, block.size(), f);
        }
        // Buffered data may reach the disk only on closing, so a failed close also marks the
        // fixture as unusable.
        if (f == nullptr || std::fclose(f) != 0)
            device = nullptr;
        // The textures name their stream file without a folder, so it is looked up from here.
        GetFileSystem().SetCurrentDirectory(folder.c_str());
    }
    ~StreamBench()
    {
        // The file goes first, since rmdir removes only empty directories.
        std::remove(file.c_str());
        rmdir(folder.c_str());
    }
};

StreamBench& Bench()
{
    static StreamBench bench;
    return bench;
}

void BM_StreamTextures64_512(benchmark::State& state)
{
    StreamBench& bench = Bench();
    if (bench.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kTextureCount; ++i)
    {
        Texture2D* texture = MakeBenchObject<Texture2D>();
        texture->ResetDefaults();
        texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, -1, 0);
        // The pixels are meant to come from the stream range set next, so the CPU copy is given
        // up.
        texture->ReleaseCPUImage();
        // Texture i owns the i-th block: number 3 starts at byte 3,145,728.
        texture->GetStreamDataForEdit() = {static_cast<uint32_t>(i) * kTextureBytes, kTextureBytes, "textures.resS"};
        textures.push_back(texture);
    }
    AsyncUploadManager& manager = *GetAsyncUploadManagerPtr();
    for (auto _ : state)
    {
        for (Texture2D* texture : textures)
            texture->QueueAsyncUpload(1, 0);
        // An upload pass can only use data that has been read, so each pass is followed by a wait
        // for the read in progress. The loop ends when nothing is queued, which lets the next
        // iteration queue the same textures again.
        while (manager.GetQueuedCount() != 0)
        {
            bench.device->ProcessAsyncTextureUploads(1000, 16, 0);
            manager.WaitForCurrentRead();
        }
        bench.device->GetApi().gl.glFinish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kTextureCount) * kTextureBytes);
    for (Texture2D* texture : textures)
        DestroySingleObject(texture);
}
// Wall-clock time is reported because waiting for reads and for the driver uses little CPU time on
// this thread.
BENCHMARK(BM_StreamTextures64_512)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreadTexImage64_512(benchmark::State& state)
{
    StreamBench& bench = Bench();
    if (bench.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const GLFunctionTable& gl = bench.device->GetApi().gl;
    const int fd = open(bench.file.c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(kTextureBytes);
    GLuint names[kTextureCount] = {};
    gl.glActiveTexture(GL_TEXTURE0);
    for (auto _ : state)
    {
        // Names are created and deleted within the timed loop, so this side pays for new textures
        // in each iteration, while the streamed side reuses its objects.
        gl.glGenTextures(kTextureCount, names);
        for (int i = 0; i < kTextureCount; ++i)
        {
            // pread takes the offset directly, so no seek is needed. The comparison catches a
            // failed read (-1) as well as a short one.
            if (pread(fd, buffer.data(), kTextureBytes, static_cast<off_t>(i) * kTextureBytes) != kTextureBytes)
                state.SkipWithError("short read");
            gl.glBindTexture(GL_TEXTURE_2D, names[i]);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        }
        gl.glFinish();
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(kTextureCount, names);
    }
    close(fd);
    // The texture calls bypassed the device's API object, so its state is reset before the device
    // is used again.
    bench.device->GetApi().ResetState();
    state.SetBytesProcessed(state.iterations() * int64_t(kTextureCount) * kTextureBytes);
}
BENCHMARK(BM_PreadTexImage64_512)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
