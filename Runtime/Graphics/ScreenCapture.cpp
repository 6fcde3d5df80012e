/*
 * Turns a requested file name into a PNG of the screen in three stages. RequestScreenCapture
 * checks the name and stores it in one static request slot, CaptureScreenshot later takes that
 * request, reads the pixels and builds a job, and a writer thread encodes the job and stores the
 * file. The image comes from the installed hooks, either in one read or as n x n tiles interleaved
 * into a larger image. The request slot and the hook table have no lock, so they belong to the
 * main thread; the writer works from its job alone.
 */
#include "Runtime/Graphics/ScreenCapture.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
ScreenCaptureHooks g_ScreenCaptureHooks = {};

// The one request slot: a second request before the capture overwrites path and factor, so one
// file results.
struct PendingScreenCapture
{
    core::string path;
    int superSize = 0;
    bool pending = false;
};

// A function-local static is built on first use, so the string inside does not depend on the
// initialization order of other globals.
PendingScreenCapture& PendingCapture()
{
    static PendingScreenCapture pending;
    return pending;
}

// Everything the writer needs, copied out of the request so that a new request can be stored while
// the file is being written. The job owns `pixels`.
struct ScreenCaptureJob
{
    core::string path;
    uint8_t* pixels = nullptr; // RGBA, top row first
    uint32_t width = 0;
    uint32_t height = 0;
};

Thread& ScreenCaptureWriter()
{
    static Thread writer;
    return writer;
}

// Owns the job it is given: the pixels and the job are freed here whether or not the file was
// written. It runs as the thread's entry, or as a plain call when no thread could be started.
void* ScreenCaptureWriterMain(void* data)
{
    ScreenCaptureJob* job = static_cast<ScreenCaptureJob*>(data);
    // Three bytes per pixel because alpha is dropped before encoding; a 100 x 50 image takes 15000
    // bytes here against 20000 in RGBA.
    const size_t rgbSize = static_cast<size_t>(job->width) * job->height * 3;
    uint8_t* rgb = static_cast<uint8_t*>(TARVO_MALLOC(kMemDefault, rgbSize));
    ConvertRGBA32ToRGB24(job->pixels, job->width, job->height, job->width * 4, rgb);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    png.reserve(4096);
    const bool encoded = EncodePNGToMemory(rgb, job->width, job->height, job->width * 3, kPngRGB24, png);
    // A failed encode skips the write, so no file is created from partial data; both failures
    // share the message below.
    if (!encoded || !WriteBufferToFile(png.data(), png.size(), job->path.c_str()))
        ErrorFormat("Failed to store screen shot (%s)", job->path.c_str());
    TARVO_FREE(kMemDefault, rgb);
    TARVO_FREE(kMemDefault, job->pixels);
    TARVO_DELETE(job, kMemDefault);
    return nullptr;
}

// Reads the screen into `rgba`; a device that reads nothing back leaves the image cleared.
bool ReadScreen(int width, int height, uint8_t* rgba)
{
    memset(rgba, 0, static_cast<size_t>(width) * height * 4);
    if (g_ScreenCaptureHooks.readScreenPixels == nullptr)
        return true;
    return g_ScreenCaptureHooks.readScreenPixels(0, 0, width, height, rgba);
}

void ClearScreenCaptureRequest()
{
    PendingScreenCapture& pending = PendingCapture();
    pending.path.clear();
    pending.superSize = 0;
    pending.pending = false;
}

// Holds up engine cleanup until a file still being encoded is finished.
void StopScreenCaptureWriter(void*)
{
    WaitForScreenCaptureWriter();
}
void NoScreenCaptureInit(void*) {}
StaticInitRegistrar g_ScreenCaptureCleanup(NoScreenCaptureInit, StopScreenCaptureWriter);
} // namespace

void SetScreenCaptureHooks(const ScreenCaptureHooks& hooks)
{
    g_ScreenCaptureHooks = hooks;
}

// Swaps rows from the outside in through a buffer of one row. With 5 rows it exchanges 0 with 4
// and 1 with 3, and the middle row stays; a height of 0 or 1 swaps nothing.
void FlipScreenCaptureRows(uint8_t* rgba, int width, int height)
{
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> swap(stride);
    for (int top = 0, low = height - 1; top < low; ++top, --low)
    {
        uint8_t* a = rgba + stride * top;
        uint8_t* b = rgba + stride * low;
        memcpy(swap.data(), a, stride);
        memcpy(a, b, stride);
        memcpy(b, swap.data(), stride);
    }
}

const ScreenCaptureHooks& GetScreenCaptureHooks()
{
    return g_ScreenCaptureHooks;
}

// The parts are views into `fileName`, so nothing is copied until the join at the end.
// "/shots/./a/../b.png" gives "shots/b.png". `relative` is emptied first and stays empty on
// refusal.
bool ScreenCaptureRelativePath(const char* fileName, core::string& relative)
{
    relative.clear();
    if (fileName == nullptr)
        return false;
    // Lexically, element by element: "." stays, ".." climbs, and climbing out of the folder (or a
    // name that ends up naming the folder itself) is refused. A leading "/" is the folder's.
    std::vector<std::string_view> parts;
    std::string_view rest(fileName);
    while (!rest.empty())
    {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty parts come from leading, doubled or trailing slashes, so "a//b/" reads as "a/b".
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            // Nothing is left to climb out of: "a/../../b.png" fails at its second "..", even
            // though a later part names a file.
            if (parts.empty())
                return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // Reached by "", "/" or "a/..", which name the folder itself.
    if (parts.empty())
        return false;
    for (const std::string_view part : parts)
    {
        if (!relative.empty())
            relative += '/';
        relative.append(part.data(), part.size());
    }
    return true;
}

// A refused name leaves an earlier pending request as it was.
bool RequestScreenCapture(const char* fileName, int superSize)
{
    core::string relative;
    if (!ScreenCaptureRelativePath(fileName, relative))
    {
        ErrorFormat("Screenshot refused: the file name '%s' does not name a file in the documents folder",
                    fileName != nullptr ? fileName : "");
        return false;
    }
    PendingScreenCapture& pending = PendingCapture();
    pending.path = AppendPathName(GetPlatformDocumentsPath(), relative);
    // Clamped to 0..16, so -3 becomes 0 and 40 becomes 16. Factors 0 and 1 both mean a plain
    // capture.
    pending.superSize = superSize < 0                            ? 0
                        : superSize > kMaxScreenCaptureSuperSize ? kMaxScreenCaptureSuperSize
                                                                 : superSize;
    pending.pending = true;
    return true;
}

bool IsScreenCaptureRequested()
{
    return PendingCapture().pending;
}

// Looks without consuming: the request stays pending, and the outputs are left untouched when
// there is none.
bool GetScreenCaptureRequest(core::string& path, int& superSize)
{
    const PendingScreenCapture& pending = PendingCapture();
    if (!pending.pending)
        return false;
    path = pending.path;
    superSize = pending.superSize;
    return true;
}

// Once a request is found, each way out clears it, so a failed capture is logged once and not
// tried again next frame.
void CaptureScreenshot()
{
    PendingScreenCapture& pending = PendingCapture();
    if (!pending.pending)
        return;
    int width = 0;
    int height = 0;
    if (g_ScreenCaptureHooks.getScreenSize == nullptr || !g_ScreenCaptureHooks.getScreenSize(width, height) ||
        width <= 0 || height <= 0)
    {
        ErrorString("Failed to capture screen shot");
        ClearScreenCaptureRequest();
        return;
    }
    const int n = pending.superSize >= 2 ? pending.superSize : 1;
    const uint64_t outWidth = static_cast<uint64_t>(width) * n;
    const uint64_t outHeight = static_cast<uint64_t>(height) * n;
    // The size is computed in 64 bits and checked before anything is allocated. A 1920 x 1080
    // screen at factor 4 needs 132710400 bytes and passes; at factor 16 it needs 2123366400, above
    // the limit of 1073741824.
    if (outWidth * outHeight * 4 > kMaxScreenCaptureBytes)
    {
        ErrorString("Failed to capture screen shot");
        ClearScreenCaptureRequest();
        return;
    }
    uint8_t* image = static_cast<uint8_t*>(TARVO_MALLOC(kMemDefault, outWidth * outHeight * 4));
    bool read = true;
    if (n < 2)
        read = ReadScreen(width, height, image);
    else
    {
        uint8_t* tile = static_cast<uint8_t*>(TARVO_MALLOC(kMemDefault, static_cast<size_t>(width) * height * 4));
        if (g_ScreenCaptureHooks.beginSuperSampling != nullptr)
            g_ScreenCaptureHooks.beginSuperSampling(n);
        // A failed read ends both loops, but endSuperSampling below still runs, so the state
        // changed by beginSuperSampling is put back.
        for (int r = 0; r < n && read; ++r)
            for (int c = 0; c < n && read; ++c)
            {
                if (g_ScreenCaptureHooks.renderTile != nullptr)
                    g_ScreenCaptureHooks.renderTile(c, r, n);
                read = ReadScreen(width, height, tile);
                for (int y = 0; y < height && read; ++y)
                    for (int x = 0; x < width; ++x)
                    {
                        const size_t source = (static_cast<size_t>(y) * width + x) * 4;
                        // Spreads the tile's pixels n apart, shifted by (c, r), so the n x n tiles
                        // fill the image without overlapping. With width 4 and n = 2, pixel (1, 0)
                        // of tile c = 1, r = 1 lands in column 3, row 1: (1 * 8 + 3) * 4 = byte
                        // 44.
                        const size_t target =
                            ((static_cast<size_t>(y) * n + r) * outWidth + static_cast<size_t>(x) * n + c) * 4;
                        memcpy(image + target, tile + source, 4);
                    }
            }
        if (g_ScreenCaptureHooks.endSuperSampling != nullptr)
            g_ScreenCaptureHooks.endSuperSampling(n);
        TARVO_FREE(kMemDefault, tile);
    }
    if (!read)
    {
        TARVO_FREE(kMemDefault, image);
        ErrorString("Failed to capture screen shot");
        ClearScreenCaptureRequest();
        return;
    }
    // From here the job owns the image; this function must not free it any more.
    ScreenCaptureJob* job = TARVO_NEW(ScreenCaptureJob, kMemDefault)();
    job->path = pending.path;
    job->pixels = image;
    job->width = static_cast<uint32_t>(outWidth);
    job->height = static_cast<uint32_t>(outHeight);
    ClearScreenCaptureRequest();
    Thread& writer = ScreenCaptureWriter();
    // One Thread object is reused, so the previous file must be finished before Run. Two captures
    // in quick succession make the second wait here.
    writer.WaitForExit(false);
    writer.SetName("ScreenCaptureWriter");
    // Without a thread the file is written on the calling thread, which also frees the job.
    if (!writer.Run(&ScreenCaptureWriterMain, job))
        ScreenCaptureWriterMain(job);
}

void WaitForScreenCaptureWriter()
{
    ScreenCaptureWriter().WaitForExit(false);
}

// The device is tested for existence before its renderer is asked. With another renderer the
// request stays pending for whoever calls CaptureScreenshot.
void ScreenCaptureStep()
{
    // On OpenGL ES the display takes the capture just before presenting.
    if (IsScreenCaptureRequested() && IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererMetal)
        CaptureScreenshot();
}

void InstallScreenCaptureStep()
{
    NoteSeamInstalled("InstallScreenCaptureStep", true);
    GetPlayerLoopStepTable().steps[kStepScreenCapture] = &ScreenCaptureStep;
}
