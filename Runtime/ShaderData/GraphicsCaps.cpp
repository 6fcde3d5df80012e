/*
 * Holds the one process-wide capability record, built in static storage by the start-up step or by
 * the first reader. The constructor sets modest defaults, a back end overwrites them, and
 * InitRenderPathSupport then derives the render path flags and notifies listeners.
 * CheckGPUSupported compares the finished record with what a renderer needs. The system memory
 * figure is kept outside the record, so it can be overridden independently of it.
 */
#include "Runtime/ShaderData/GraphicsCaps.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unistd.h>

GraphicsCaps::GraphicsCaps()
    : deviceName(kMemString), deviceVendor(kMemString), apiVersionString(kMemString), deviceVersion(kMemString),
      driverVersion(kMemString)
{
    // Everything after the strings starts zeroed, then takes its default.
    char* first = reinterpret_cast<char*>(&vendorID);
    // The wipe runs from `vendorID` to the end of the object, so it relies on declaration order: a
    // member with its own constructor must be declared before `vendorID`, or its constructed state
    // is zeroed here.
    char* last = reinterpret_cast<char*>(this) + sizeof(GraphicsCaps);
    memset(first, 0, static_cast<size_t>(last - first));

    shaderLevel = 20;
    activeTier = 2;
    defaultVertexChannelMask = 4;
    videoMemoryMB = 16.0f;
    maxAnisotropy = 1;
    maxTextureUnits = 8;
    maxTextureSize = 256;
    maxCubeMapSize = 64;
    maxRenderTextureSize = 128;
    maxTextureArraySlices = 1;
    maxRenderTargets = 1;
    supportsRenderTextureFormat[7] = true;
    supportsRenderTextureFormat[9] = true;
    for (int i = 0; i < kRenderTextureFormatSlotCount; ++i)
    {
        supportsRandomWriteFormat[i] = true;
        // All bits set, so a test for any sample count succeeds until the mask is replaced.
        msaaSampleCountMask[i] = -1;
        msaaSampleCountMaskSRGB[i] = -1;
    }
    for (int i = 0; i < kDepthBufferKindCount; ++i)
        msaaDepthSampleCountMask[i] = -1;
    hasHalfFloatFiltering = true;
    hasFloatFiltering = true;
    hasDepthTextureFiltering = true;
    skipsCopyRegionCheck = true;
    hasPointLightShadows = true;
    hasNativeShadowMaps = true;
    reportedShadowFlag = true;
    hasShadowMapFormat = true;
    isDesktopClass = true;
    infiniteProjectionEpsilonScale = 1.0f;
}

namespace
{
// A plain static object: it exists before the first graphics code runs and its strings can be
// emptied at device shutdown. Strings allocate lazily, so construction needs no allocator.
// Made by the start-up step, or by the first reader when code runs without the engine's start-up
// (tools, fuzzers); readers may come from any thread.
alignas(GraphicsCaps) unsigned char gGraphicsCapsStorage[sizeof(GraphicsCaps)];
std::atomic<GraphicsCaps*> gGraphicsCaps{nullptr};
std::mutex gGraphicsCapsCreation;

GraphicsCaps& CreateGraphicsCapsOnce()
{
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the constructed record. Only creation and destruction take the mutex, which makes the
    // second load under it sufficient with relaxed order.
    GraphicsCaps* caps = gGraphicsCaps.load(std::memory_order_acquire);
    if (caps)
        return *caps;
    std::lock_guard<std::mutex> guard(gGraphicsCapsCreation);
    caps = gGraphicsCaps.load(std::memory_order_relaxed);
    if (caps == nullptr)
    {
        caps = new (gGraphicsCapsStorage) GraphicsCaps();
        gGraphicsCaps.store(caps, std::memory_order_release);
    }
    return *caps;
}

void CreateGraphicsCaps(void*)
{
    CreateGraphicsCapsOnce();
}

void DestroyGraphicsCaps(void*)
{
    std::lock_guard<std::mutex> guard(gGraphicsCapsCreation);
    // Only the destructor runs, since the storage is static. The cleared pointer means that a
    // later GetGraphicsCaps constructs a new record with defaults in the same place.
    if (GraphicsCaps* caps = gGraphicsCaps.exchange(nullptr, std::memory_order_acq_rel))
        caps->~GraphicsCaps();
}

StaticInitRegistrar gGraphicsCapsInit(&CreateGraphicsCaps, &DestroyGraphicsCaps, 0);

// -1 means no override. Zero is a real override and reads as unknown memory.
std::atomic<int> gSystemMemoryOverrideMB{-1};

int ReadSystemMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Multiplied in 64 bits because `long` may have 32. For example, 2097152 pages of 4096 bytes
    // are 8 GiB, and the shift by 20 gives 8192.
    return static_cast<int>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20);
}
} // namespace

GraphicsCaps& GetGraphicsCaps()
{
    return CreateGraphicsCapsOnce();
}

void ReleaseGraphicsCapsStrings()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    core::string* strings[] = {&caps.deviceName, &caps.deviceVendor, &caps.apiVersionString, &caps.deviceVersion,
                               &caps.driverVersion};
    for (core::string* s : strings)
    {
        // Swapping hands the old buffer to the temporary, whose destructor frees it at the end of
        // each pass. The record itself stays usable.
        core::string empty(kMemString);
        s->swap(empty);
    }
}

int GetGraphicsCapsSystemMemoryMB()
{
    const int set = gSystemMemoryOverrideMB.load(std::memory_order_relaxed);
    return set >= 0 ? set : ReadSystemMemoryMB();
}

void SetGraphicsCapsSystemMemoryMB(int megabytes)
{
    gSystemMemoryOverrideMB.store(megabytes < 0 ? -1 : megabytes, std::memory_order_relaxed);
}

float VideoMemoryMBForSystemMemory(int systemMemoryMB)
{
    if (systemMemoryMB <= 0)
        return 0.0f;
    // 6000 MB rounds up to 8192 and gives 2048; an exact power such as 4096 is not doubled and
    // gives 1024. Sizes of 1 and 2 give 0 through the integer division.
    uint64_t p = 1;
    while (p < static_cast<uint64_t>(systemMemoryMB))
        p <<= 1;
    return static_cast<float>(p / 4);
}

void GraphicsCaps::InitRenderPathSupport()
{
    const int memoryMB = GetGraphicsCapsSystemMemoryMB();
    hasPrePassPath = shaderLevel >= 30 && supportsRenderTextureFormat[1] && (memoryMB >= 450 || memoryMB == 0);
    hasDeferredPath = offersDeferredPath;
    // Invoked last, so that callbacks find both path flags already set.
    GetGlobalCallbacks().graphicsDeviceSetUp.Invoke();
}

core::string GraphicsCaps::CheckGPUSupported(int rendererKind) const
{
    // Major and minor version become one comparable number: 3.1 is 31, so the limit `v <= 30`
    // turns away 3.0 and accepts 3.1.
    const int v = glesMajorVersion * 10 + glesMinorVersion;
    const char* name = deviceName.c_str();
    // Comes before the version checks and applies to each renderer kind but the null one, so a
    // device failing both gets this message.
    if (!hasSRGBReadWrite && rendererKind != kGfxRendererNone && GetActiveColorSpace() == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", name);
    if (rendererKind == kGfxRendererOpenGLES2 || rendererKind == kGfxRendererOpenGLES3)
    {
        switch (glesLevel)
        {
        case 3:
        case 4:
            if (v <= 30)
                return Format(
                    "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name,
                    glesMajorVersion, glesMinorVersion);
            break;
        case 1:
            if (v <= 19)
                return Format(
                    "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name,
                    glesMajorVersion, glesMinorVersion);
            break;
        case 2:
            // Zero means that no version was filled in; the message then leaves out the version,
            // which would read 0.0.
            if (v == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
            if (v <= 29)
                return Format(
                    "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name,
                    glesMajorVersion, glesMinorVersion);
            break;
        default:
            break;
        }
    }
    else if (rendererKind == kGfxRendererOpenGLCore && v < 32)
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name,
                      glesMajorVersion, glesMinorVersion);
    // Renderer kinds without a version rule, such as Metal, get here once the colour space check
    // has passed.
    return core::string();
}
