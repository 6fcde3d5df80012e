/*
 * Lends render textures by description and takes them back for reuse. A lent texture is listed in
 * m_Taken under its instance ID; releasing it moves its description to the tail of a ring of free
 * entries, where a matching request can take it until GarbageCollect finds it too old. Both lists
 * hold IDs, not pointers, so a texture destroyed elsewhere is noticed on lookup. Grab passes
 * borrow from the same pool through the functions that InitRenderBufferManager installs.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/Core/Containers/BlockPool.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Shaders/GrabPass.h"

#include <cstdint>

namespace
{
// Null before InitRenderBufferManager and again after CleanupRenderBufferManager; the grab
// functions and the pointer getter allow for that.
RenderBufferManager* g_RenderBufferManager = nullptr;

constexpr int kPoolChunkSize = 32768;
// Compared flag bits: sRGB, random write, depth-surface flag, no resolve.
constexpr uint32_t kMatchedFlags = 0x154;

FixedSizeBlockPool* MakeNodePool(size_t blockSize)
{
    FixedSizeBlockPool* pool = TARVO_NEW(FixedSizeBlockPool, kMemPoolAlloc)(
        kMemPoolAlloc, false, "mempoolalloc", static_cast<int>(blockSize), kPoolChunkSize, 16);
    RegisterBlockPool(pool);
    return pool;
}

// One pool for each block size, made on first use and shared by all types of that size.
template <size_t Size> FixedSizeBlockPool& NodePool()
{
    static FixedSizeBlockPool* pool = MakeNodePool(Size);
    return *pool;
}

// The script flag is not among the compared bits, so a texture released by a script can serve the
// engine and the other way round; GetTempBuffer sets that flag anew on reuse.
bool DescriptionsMatch(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    return a.width == b.width && a.height == b.height && a.samples == b.samples && a.volumeDepth == b.volumeDepth &&
           a.colorFormat == b.colorFormat && a.depthFormat == b.depthFormat && a.dimension == b.dimension &&
           a.vrUsage == b.vrUsage && (a.flags & kMatchedFlags) == (b.flags & kMatchedFlags);
}

// Null when the object is gone or when the ID belongs to something that is not a render texture.
RenderTexture* LiveTexture(int32_t instanceID)
{
    Object* object = InstanceIDToObjectNoLoad(instanceID);
    return object != nullptr && object->IsDerivedFrom<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

// Grab passes copy into temporary textures of the pool: no depth, named for the grab, bilinear.
bool AcquireGrabTexture(int width, int height, int format, GrabTexture& out)
{
    if (g_RenderBufferManager == nullptr)
        return false;
    RenderTexture* texture = g_RenderBufferManager->GetTempBuffer(width, height, kDepthFormatNone, format, 0, 0, 0, 1);
    if (texture == nullptr)
        return false;
    // A reused texture may not have its surfaces at this point. When they cannot be made, the
    // texture goes back to the pool, otherwise it would stay listed as taken.
    if (!texture->CreateIfNeeded())
    {
        g_RenderBufferManager->ReleaseTempBuffer(texture);
        return false;
    }
    texture->SetName("GrabPass Temp");
    texture->SetFilterMode(1);
    out.texture = texture->GetTextureID();
    // The resolved surface is preferred where there is one; otherwise the colour surface itself is
    // handed out.
    out.color = texture->GetResolvedColorSurfaceHandle() != nullptr ? texture->GetResolvedColorSurfaceHandle()
                                                                    : texture->GetColorSurfaceHandle();
    out.width = texture->GetWidth();
    out.height = texture->GetHeight();
    out.format = format;
    // Kept so that ReleaseGrabTexture can find the pooled texture again.
    out.pooled = texture;
    return true;
}

// Clears the pointer even without a pool, so the grab no longer refers to a texture that went with
// it.
void ReleaseGrabTexture(GrabTexture& texture)
{
    if (g_RenderBufferManager != nullptr)
        g_RenderBufferManager->ReleaseTempBuffer(static_cast<RenderTexture*>(texture.pooled));
    texture.pooled = nullptr;
}

// A size below 1 is relative to the current camera's pixel size: 0 takes it whole, -n divides it.
int CameraRelativeSize(int requested, int cameraSize)
{
    if (requested >= 0)
        return cameraSize;
    // -2 of 1920 gives 960. The division is done in 64 bits because the smallest int has no
    // positive counterpart in 32.
    return static_cast<int>(static_cast<int64_t>(cameraSize) / -static_cast<int64_t>(requested));
}
} // namespace

// Single elements, which is how a map asks for its nodes, come from the fixed-size pool; larger
// counts go to the general allocator.
template <typename T> T* RenderBufferPoolAllocator<T>::allocate(size_t count)
{
    if (count == 1)
        return static_cast<T*>(NodePool<sizeof(T)>().AllocateBlock());
    return static_cast<T*>(TARVO_MALLOC_ALIGNED(kMemPoolAlloc, count * sizeof(T), alignof(T)));
}

// The count chooses the allocator, so it has to be the one given to allocate.
template <typename T> void RenderBufferPoolAllocator<T>::deallocate(T* pointer, size_t count)
{
    if (count == 1)
        NodePool<sizeof(T)>().Deallocate(pointer);
    else
        TARVO_FREE(kMemPoolAlloc, pointer);
}

RenderBufferManager::RenderBufferManager()
{
    // An empty ring is the head pointing at itself, so linking and unlinking need no null checks.
    m_Head.prev = m_Head.next = &m_Head;
}

RenderBufferManager::~RenderBufferManager()
{
    Cleanup();
}

// Also frees the entry, so whatever is still needed from it, its `next` included, has to be read
// before the call.
void RenderBufferManager::Unlink(FreeEntry* entry)
{
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    --m_FreeCount;
    NodePool<sizeof(FreeEntry)>().Deallocate(entry);
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  uint32_t creationFlags, int readWrite, int vrUsage, int samples,
                                                  int volumeDepth)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.samples = samples;
    desc.volumeDepth = volumeDepth;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    // The cube flag wins when both shape flags are set.
    desc.dimension = (creationFlags & kRBCreateCube)      ? kTexDimCube
                     : (creationFlags & kRBCreate2DArray) ? kTexDim2DArray
                                                          : kTexDim2D;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = vrUsage;
    desc.flags = kRTFlagGenerateMips | kRTFlagFlipProjection;
    // Asks for sRGB unless readWrite is 1; the overload below can still take the flag away.
    if (readWrite != 1)
        desc.flags |= kRTFlagSRGB;
    if (creationFlags & kRBCreateRandomWrite)
        desc.flags |= kRTFlagRandomWrite;
    if (creationFlags & kRBCreateFromScript)
        desc.flags |= kRTFlagCreatedFromScript;
    if (creationFlags & kRBCreateDepthSurfaceFlag)
        desc.flags |= kRTFlagDepthSurfaceFlag;
    return GetTempBuffer(desc);
}

// Adjusts the description first, then looks for a free match, and creates a texture when there is
// none. The order matters because free entries carry adjusted descriptions. Null means a refused
// description or a failed creation.
RenderTexture* RenderBufferManager::GetTempBuffer(const RenderTextureDesc& requested)
{
    RenderTextureDesc desc = requested;
    GfxDevice* device = GetGfxDevicePtr();
    const int defaultHDR = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatDefaultHDR;
    // Resolved just to decide about sRGB. The description keeps the format as requested, so a
    // request for the default format matches entries that were requested the same way.
    int format = desc.colorFormat;
    if (device != nullptr && format == kRTFormatDefaultHDR)
        format = defaultHDR;
    else if (device != nullptr && format == kRTFormatDefault)
        format = device->GetDefaultRenderTextureFormat();
    // sRGB survives when the colour space is 1, the flag was asked for and the format is not the
    // default HDR one. Clearing it otherwise lets requests that differ in nothing else share a
    // texture.
    if (!(GetActiveColorSpace() == 1 && (desc.flags & kRTFlagSRGB) && format != defaultHDR))
        desc.flags &= ~kRTFlagSRGB;

    if (desc.width < 1 || desc.height < 1)
    {
        // A cube needs an exact size and cannot take it from the camera.
        if (desc.dimension == kTexDimCube)
            return nullptr;
        RenderTextureCameraInfo camera = {};
        const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
        if (hooks.getCurrentCamera == nullptr || !hooks.getCurrentCamera(camera))
            return nullptr;
        // Never 0: a divided size below one pixel still gets one.
        desc.width = std::max(CameraRelativeSize(desc.width, camera.pixelWidth), 1);
        desc.height = std::max(CameraRelativeSize(desc.height, camera.pixelHeight), 1);
    }
    // Cube faces have to be square with a power-of-two side.
    if (desc.dimension == kTexDimCube && (desc.width != desc.height || !IsPowerOfTwoTextureSize(desc.width)))
        return nullptr;
    if (desc.samples != 1 && desc.samples != 2 && desc.samples != 4 && desc.samples != 8)
        return nullptr;

    // Releases are added at the tail, so the search meets the longest-unused match first. Entries
    // whose texture is gone are passed over here and removed by GarbageCollect.
    for (FreeEntry* entry = m_Head.next; entry != &m_Head; entry = entry->next)
    {
        RenderTexture* texture = LiveTexture(entry->instanceID);
        if (texture == nullptr || !DescriptionsMatch(entry->desc, desc))
            continue;
        // Copied before Unlink, which frees the entry that holds both the ID and the description.
        m_Taken[entry->instanceID] = entry->desc;
        Unlink(entry);
        // Sampling back to the pool's defaults; the device hears of it only when something changed.
        GLTextureSettings& settings = texture->GetSettingsForEdit();
        const GLTextureSettings defaults{1, 0, 0.0f, 1};
        if (settings.m_FilterMode != defaults.m_FilterMode || settings.m_Aniso != defaults.m_Aniso ||
            settings.m_MipBias != defaults.m_MipBias || settings.m_WrapMode != defaults.m_WrapMode)
        {
            settings = defaults;
            texture->ApplySettings();
        }
        const bool fromScript = (desc.flags & kRTFlagCreatedFromScript) != 0;
        texture->SetFlagBits(kRTFlagCreatedFromScript, fromScript);
        // A script gets a reused texture with its contents discarded; other callers do not get
        // that step.
        if (fromScript)
            texture->DiscardContents();
        texture->CorrectVerticalTexelSize(true);
        return texture;
    }

    // Counted before production, so the third attempt is named "TempBuffer 3 256x128" even when an
    // earlier one failed.
    ++m_CreatedCount;
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetDefaults();
    texture->SetHideFlags(kHideFlagsHideAndDontSave);
    texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height).c_str());
    texture->SetRenderTextureDesc(desc);
    texture->OnAfterLoad(4);
    // A script's texture waits for its first use; the others get their surfaces now.
    if (!(desc.flags & kRTFlagCreatedFromScript))
        texture->Create();
    m_Taken[texture->GetInstanceID()] = desc;
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int32_t id = texture->GetInstanceID();
    const TakenMap::iterator taken = m_Taken.find(id);
    // Also catches a second release of the same texture, as the first one erased its record.
    if (taken == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", id);
        return;
    }
    FreeEntry* entry = static_cast<FreeEntry*>(NodePool<sizeof(FreeEntry)>().AllocateBlock());
    // Without an entry the texture stays listed as taken, so Cleanup still finds and destroys it.
    if (entry == nullptr)
        return;
    // Ages are counted in GarbageCollect calls, not in time.
    entry->releasedAt = m_CleanupCounter;
    entry->instanceID = id;
    // Copied before the erase below, which invalidates the iterator.
    entry->desc = taken->second;
    entry->prev = m_Head.prev;
    entry->next = &m_Head;
    m_Head.prev->next = entry;
    m_Head.prev = entry;
    ++m_FreeCount;
    m_Taken.erase(taken);
}

// Destroys textures unused for more than `maxAge` calls. With 15, one released at count 10
// survives up to count 25 (age 15) and goes at 26.
void RenderBufferManager::GarbageCollect(int maxAge)
{
    ++m_CleanupCounter;
    for (FreeEntry* entry = m_Head.next; entry != &m_Head;)
    {
        // Read ahead, because Unlink may free this entry before the loop moves on.
        FreeEntry* next = entry->next;
        const int64_t age = static_cast<int64_t>(m_CleanupCounter) - entry->releasedAt;
        // A stamp later than the counter gives a negative age and counts as expired too.
        if (age > maxAge || age < 0)
        {
            // The texture may have been destroyed already; its entry is removed all the same.
            if (RenderTexture* texture = LiveTexture(entry->instanceID))
                DestroySingleObject(texture);
            Unlink(entry);
        }
        entry = next;
    }
}

// Takes back lent textures as well as free ones, so a pointer still held by a borrower is dead
// afterwards.
void RenderBufferManager::Cleanup()
{
    for (const auto& taken : m_Taken)
        if (RenderTexture* texture = LiveTexture(taken.first))
            DestroySingleObject(texture);
    m_Taken.clear();
    while (m_Head.next != &m_Head)
    {
        FreeEntry* entry = m_Head.next;
        if (RenderTexture* texture = LiveTexture(entry->instanceID))
            DestroySingleObject(texture);
        Unlink(entry);
    }
}

// Requires the manager to exist; where that is not certain, GetRenderBufferManagerPtr lets the
// caller test for null.
RenderBufferManager& GetRenderBufferManager()
{
    return *g_RenderBufferManager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return g_RenderBufferManager;
}

// A repeated call keeps the existing pool and its textures and just installs the grab functions
// again.
void InitRenderBufferManager()
{
    if (g_RenderBufferManager == nullptr)
        g_RenderBufferManager = TARVO_NEW(RenderBufferManager, kMemGfxDevice)();
    SetGrabTextureSource(GrabTextureSource{&AcquireGrabTexture, &ReleaseGrabTexture});
}

void CleanupRenderBufferManager()
{
    if (g_RenderBufferManager != nullptr)
        TARVO_DELETE(g_RenderBufferManager, kMemGfxDevice);
    g_RenderBufferManager = nullptr;
    // The grab textures went with the pool: forgotten, not given back.
    ForgetGrabTextures();
    // An empty source keeps later grabs from reaching the functions above once the pool is gone.
    SetGrabTextureSource(GrabTextureSource{});
}

// Each run ages the free textures by one; the optional hook follows even when there is no pool.
void RenderTextureCleanupStep()
{
    if (g_RenderBufferManager != nullptr)
        g_RenderBufferManager->GarbageCollect(15);
    if (PlayerLoopStep after = GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup)
        after();
}

// Emits the allocator's members for the map's element type here, where their definitions are.
template struct RenderBufferPoolAllocator<std::pair<const int32_t, RenderTextureDesc>>;
