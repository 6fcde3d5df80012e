/*
 * Keeps what textures share: a device ID held from construction to ReleaseBeforeDestroy, a map
 * from that ID back to the texture, sampler settings pushed to the device, and the queueing of
 * pixels streamed from a separate file. InitializeClass creates the map and the upload manager,
 * and CleanupClass takes them down. For streamed pixels, QueueAsyncUpload fills a request and
 * remembers its sequence number; CompleteAsyncUpload later maps the ID and waits if the upload is
 * not done. Anisotropy limits and the master mip limit are file-wide values, and changing them
 * walks the live textures.
 */
#include "Runtime/Textures/Texture.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ProceduralTextureReload.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// Texture ID -> texture. Changed only on the main thread, so no lock.
using TextureMap = std::map<int32_t, Texture*>;
TextureMap* g_TextureMap = nullptr;

int g_AnisoMinimum = 1;
int g_AnisoMaximum = 16;
int g_AnisoMode = 1;
int g_MasterTextureLimit = 0;

constexpr int kForcedAnisoMinimum = 9;
constexpr int kAnisoMaximum = 16;

void (*g_ProceduralReload)(bool unload, bool reload) = nullptr;

std::vector<Texture*> CollectLiveTextures(bool sorted)
{
    std::vector<Object*> objects;
    FindObjectsOfType(TypeOf<Texture>(), objects, sorted);
    std::vector<Texture*> textures;
    textures.reserve(objects.size());
    for (Object* object : objects)
        textures.push_back(static_cast<Texture*>(object));
    return textures;
}
} // namespace

Texture::Texture(MemLabel label) : NamedObject(label)
{
    if (IsGfxDeviceCreated())
        m_TexID = GetRealGfxDevice().AllocateTextureID();
}

Texture::~Texture() = default;

void Texture::ReleaseBeforeDestroy()
{
    // A streamed upload still in flight must not land under the freed ID.
    if (m_AsyncRequest != nullptr)
        AsyncUploadManager::CancelUploadRequest(static_cast<const AsyncUploadRequest*>(m_AsyncRequest),
                                                static_cast<uint32_t>(m_AsyncSequence));
    m_AsyncRequest = nullptr;
    // The ID leaves the map and the shader properties before it is freed. A freed ID may be handed
    // out again, and a leftover entry would then lead to the wrong texture.
    UnmapTextureID(m_TexID);
    if (PassContext* context = GetGlobalPassContextPtr())
        context->properties.ClearTextureReferences(m_TexID.m_ID);
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().FreeTextureID(m_TexID);
    m_TexID = TextureID();
    NamedObject::ReleaseBeforeDestroy();
}

// Brings out-of-range settings back to the nearest known value: a filter of 7 becomes 2, a wrap
// mode of -1 becomes 0.
void Texture::CheckConsistency()
{
    m_TextureSettings.m_FilterMode = std::clamp(m_TextureSettings.m_FilterMode, 0, 2);
    m_TextureSettings.m_WrapMode = std::clamp(m_TextureSettings.m_WrapMode, 0, 1);
}

void Texture::ResetDefaults()
{
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    // Compared before the base class stores the new name, while GetName still returns the old one;
    // an unchanged name costs no device call.
    if (m_TexID.IsValid() && strcmp(name != nullptr ? name : "", GetName()) != 0)
        GetGfxDevice().SetTextureName(m_TexID, name);
    NamedObject::SetName(name);
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    // A size of 0 counts as a power of two.
    const int width = GetGPUWidth(), height = GetGPUHeight();
    const bool npot =
        (width != 0 && !IsPowerOfTwoTextureSize(width)) || (height != 0 && !IsPowerOfTwoTextureSize(height));
    ApplyTextureSettings(m_TextureSettings, GetGfxDevice(), m_TexID, GetDimension(), HasMipMap(),
                         GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
}

// The result tells whether the pixels are streamed, not whether they arrived: a texture with a
// stream path but no queued request logs an error and still returns true.
bool Texture::CompleteAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    MapTextureID(m_TexID, this);
    if (m_AsyncRequest == nullptr)
    {
        ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.",
                          GetInstanceID());
        return true;
    }
    // The sequence number goes with the pointer because request objects are reused, so the pointer
    // alone does not identify this upload.
    if (!AsyncUploadManager::IsUploadDone(static_cast<const AsyncUploadRequest*>(m_AsyncRequest),
                                          static_cast<uint32_t>(m_AsyncSequence)))
        GetGfxDevice().WaitForAsyncTextureUpload(m_TexID.m_ID, m_AsyncRequest, m_AsyncSequence,
                                                 AsyncUploadManager::kDefaultBufferSizeMB);
    return true;
}

// Must run while the persistent manager is reading the texture's file, since the folder is taken
// from the active stream: "data/level1" gives "data". Without an active stream the folder stays
// empty and ResolveStreamPath uses the stored path without one.
void Texture::RecordStreamFolder()
{
    m_StreamFolder.clear();
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || manager->GetActiveStream() < 0)
        return;
    m_StreamFolder = DeleteLastPathNameComponent(core::string(manager->GetPathName(manager->GetActiveStream())));
}

// Turns the stored path into one that can be opened, or returns false and leaves `resolved` alone.
// A mounted path is taken as it stands; another relative path is joined to the recorded folder, so
// "tex.bin" under "data" becomes "data/tex.bin".
bool Texture::ResolveStreamPath(core::string& resolved) const
{
    const core::string& stored = m_StreamData.path;
    if (stored.empty() || stored[0] == '/' || stored[0] == '~')
        return false;
    // No ".." component anywhere, whoever handles the path.
    for (size_t start = 0; start <= stored.size();)
    {
        // Whole components are compared, so "a/../b" is refused while "a..b" passes. The last
        // component ends at the end of the string.
        size_t end = stored.find('/', start);
        if (end == core::string::npos)
            end = stored.size();
        if (end - start == 2 && stored[start] == '.' && stored[start + 1] == '.')
            return false;
        start = end + 1;
    }
    // Comes before the colon test because a mounted path may contain a colon, which is refused
    // elsewhere.
    if (HasFileSystem() && GetFileSystem().IsMountedPath(stored.c_str()))
    {
        resolved = stored;
        return true;
    }
    if (stored.find(':') != core::string::npos)
        return false;
    resolved = m_StreamFolder.empty() ? stored : AppendPathName(m_StreamFolder, stored);
    if (HasFileSystem())
        resolved = GetFileSystem().ResolvePath(resolved.c_str());
    return true;
}

// Does nothing for a texture without a stream path or when there is no upload manager. Otherwise
// the request is filled from scratch, since a reused one still carries the values of its last
// upload.
void Texture::QueueAsyncUpload(uint32_t uploadFlags, int skip)
{
    if (m_StreamData.path.empty())
        return;
    AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
    if (manager == nullptr)
        return;
    AsyncUploadRequest& r = *manager->GetFreeRequest();
    r.textureID = m_TexID;
    r.secondaryID = TextureID();
    r.padded = r.converted = AsyncImageDescriptor();
    r.name = GetName();
    r.totalSize = r.imageSize = r.elementSize = 0;
    r.staging = r.uploadData = nullptr;
    r.imageCount = 1;
    r.cubeCount = 0;
    r.depth = 0;
    r.width = r.fullWidth = GetDataWidth();
    r.height = r.fullHeight = GetDataHeight();
    r.uploadFlags = uploadFlags;
    r.mipBias = m_TextureSettings.m_MipBias;
    // Each value is masked to its own width before the shift, so one that is too large cannot
    // spill into its neighbour. The anisotropy has six bits, enough for 0 to 63.
    r.packed = (static_cast<uint32_t>(GetMipCount()) & kAsyncMipCountMask) |
               ((static_cast<uint32_t>(m_TextureSettings.m_Aniso) & 0x3Fu) << kAsyncAnisoShift) |
               ((static_cast<uint32_t>(GetDimension()) & 0xFu) << kAsyncDimensionShift) |
               ((static_cast<uint32_t>(m_UsageMode) & 0xFu) << kAsyncUsageShift) |
               ((static_cast<uint32_t>(m_TextureSettings.m_FilterMode) & 0x7u) << kAsyncFilterShift) |
               ((static_cast<uint32_t>(m_TextureSettings.m_WrapMode) & 0x3u) << kAsyncWrapShift) |
               ((static_cast<uint32_t>(GetActiveTextureColorSpace()) & 0x3u) << kAsyncColorSpaceShift);
    r.skip = static_cast<uint32_t>(skip);
    r.owner = this;
    r.prepareScheduled = false;
    r.fileOffset = m_StreamData.offset;
    r.streamSize = m_StreamData.size;
    // A refused path does not stop the request: it is queued with the flag set and the stored path
    // kept in it.
    r.pathRefused = !ResolveStreamPath(r.path);
    if (r.pathRefused)
        r.path = m_StreamData.path;
    // The class adds its part after the common fields, so it can replace them, and before
    // queueing, when the request passes to the upload manager.
    FillAsyncUploadRequest(r, skip);
    const uint32_t sequence = manager->QueueUploadRequest(&r);
    SetPendingAsyncUpload(&r, sequence);
}

#define TARVO_TEXTURE_SETTER(Name, field)                                                                              \
    void Texture::Name(int value)                                                                                      \
    {                                                                                                                  \
        if (field == value)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        ApplySettings();                                                                                               \
    }
// Setting the current value again makes no device call; a change sends the whole set of sampler
// settings.
TARVO_TEXTURE_SETTER(SetFilterMode, m_TextureSettings.m_FilterMode)
TARVO_TEXTURE_SETTER(SetWrapMode, m_TextureSettings.m_WrapMode)
TARVO_TEXTURE_SETTER(SetAnisoLevel, m_TextureSettings.m_Aniso)
TARVO_TEXTURE_SETTER(SetUsageMode, m_UsageMode)
TARVO_TEXTURE_SETTER(SetColorSpace, m_ColorSpace)
#undef TARVO_TEXTURE_SETTER

void Texture::MapTextureID(TextureID id, Texture* texture)
{
    // emplace keeps an existing entry, so mapping the same ID twice is harmless, but giving it to
    // another texture needs UnmapTextureID first.
    if (g_TextureMap != nullptr)
        g_TextureMap->emplace(id.m_ID, texture);
}

bool Texture::UnmapTextureID(TextureID id)
{
    return g_TextureMap != nullptr && g_TextureMap->erase(id.m_ID) != 0;
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (g_TextureMap == nullptr)
        return nullptr;
    const TextureMap::const_iterator found = g_TextureMap->find(id.m_ID);
    return found != g_TextureMap->end() ? found->second : nullptr;
}

size_t Texture::GetMappedTextureCount()
{
    return g_TextureMap != nullptr ? g_TextureMap->size() : 0;
}

void Texture::InitializeClass()
{
    if (g_TextureMap == nullptr)
        g_TextureMap = TARVO_NEW(TextureMap, kMemTexture)();
    CreateAsyncUploadManager();
    // After a lost context the device asks for every texture again.
    SetReloadTexturesHook([]() { ReloadAllTextures(true, true, false); });
}

void Texture::CleanupClass()
{
    // The hook goes first so the device can no longer ask for a reload during teardown. The
    // built-in textures go while the upload manager and map still exist, as releasing a texture
    // may use both.
    SetReloadTexturesHook(nullptr);
    DestroyBuiltinTextures();
    DestroyAsyncUploadManager();
    TARVO_DELETE(g_TextureMap, kMemTexture);
    g_TextureMap = nullptr;
}

void Texture::SetAnisoLimits(int minimum, int maximum)
{
    g_AnisoMinimum = minimum;
    g_AnisoMaximum = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > kAnisoMaximum)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = g_AnisoMinimum;
    maximum = g_AnisoMaximum;
}

// Mode 0 limits anisotropy to 1, mode 2 raises it to at least 9, and other modes allow 1 to 16. A
// filtered texture set to 4 thus gets 1, 9 or 4. `force` applies the limits again when the mode
// has not changed.
void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == g_AnisoMode && !force)
        return;
    g_AnisoMode = mode;
    if (mode == 2)
        SetAnisoLimits(kForcedAnisoMinimum, kAnisoMaximum);
    else if (mode == 0)
        SetAnisoLimits(1, 1);
    else
        SetAnisoLimits(1, kAnisoMaximum);
    for (Texture* texture : CollectLiveTextures(false))
        texture->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return g_AnisoMode;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    // Quality data supplies the value: a negative limit would skip mips below level 0.
    limit = std::max(limit, 0);
    if (limit == g_MasterTextureLimit)
        return;
    g_MasterTextureLimit = limit;
    if (!reload)
        return;
    for (Texture* texture : CollectLiveTextures(false))
    {
        // Textures without pixel data are left on the device as they are, since they have nothing
        // here to upload again.
        if (!texture->HasPixelData() || !texture->ClassFlag())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    if (g_ProceduralReload != nullptr)
        g_ProceduralReload(true, true);
}

int Texture::GetMasterTextureLimit()
{
    return g_MasterTextureLimit;
}

void Texture::ReloadAllTextures(bool unload, bool reload, bool force)
{
    // Each texture is unloaded and uploaded before the next one is touched, and the two flags work
    // independently. Unlike SetMasterTextureLimit, this does not ask for pixel data first.
    for (Texture* texture : CollectLiveTextures(true))
    {
        if (!texture->ClassFlag())
            continue;
        if (unload)
            texture->UnloadFromGfxDevice(force);
        if (reload)
            texture->UploadToGfxDevice();
    }
    if (g_ProceduralReload != nullptr)
        g_ProceduralReload(unload, reload);
}

void SetProceduralTextureReload(void (*reload)(bool unload, bool reload))
{
    g_ProceduralReload = reload;
}

void ApplyTextureSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID id,
                          TextureDimension dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode,
                          bool nonPowerOfTwo)
{
    GfxTextureParams params;
    params.filter = settings.m_FilterMode;
    params.wrap = settings.m_WrapMode;
    // Overrides the wrap mode in the device parameters only; the texture's own setting keeps its
    // value.
    if (nonPowerOfTwo && GetGraphicsCaps().npotTextures < 2 && dimension == kTexDim2D)
        params.wrap = 1;
    params.anisotropy = 1;
    // Filter mode 0 or a level of 0 keeps anisotropy at 1, even when the minimum is raised to 9.
    if (settings.m_FilterMode != 0 && settings.m_Aniso != 0)
        params.anisotropy =
            settings.m_Aniso < g_AnisoMinimum ? g_AnisoMinimum : std::min(settings.m_Aniso, g_AnisoMaximum);
    params.mipBias = settings.m_MipBias;
    params.hasMips = hasMipMaps;
    params.colorSpace = colorSpace;
    params.shadowMode = shadowSamplingMode;
    device.SetTextureParams(id, dimension, params);
}

// Changes the caller's settings in place, dropping the filter to 0 where the device cannot filter
// the format; other formats keep theirs.
void CorrectFilterForTextureFormat(GLTextureSettings& settings, int textureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (textureFormat)
    {
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
        if (!caps.hasHalfFloatFiltering)
            settings.m_FilterMode = 0;
        break;
    case kTexFormatARGBFloat:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
        if (!caps.hasFloatFiltering)
            settings.m_FilterMode = 0;
        break;
    default:
        break;
    }
}

void CorrectFilterForRenderTextureFormat(GLTextureSettings& settings, int renderTextureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (renderTextureFormat)
    {
    case 1:
    case 2:
    case 3:
    case 13:
    case 15:
        if (!caps.hasHalfFloatFiltering)
            settings.m_FilterMode = 0;
        break;
    case 11:
    case 12:
    case 14:
        if (!caps.hasFloatFiltering)
            settings.m_FilterMode = 0;
        break;
    default:
        break;
    }
    // Format 1 has to pass two tests: it keeps its filter only if the device filters both half
    // floats and depth textures.
    if (renderTextureFormat == 1 && !caps.hasDepthTextureFiltering)
        settings.m_FilterMode = 0;
}

bool IsPersistentAndAvailable(const Texture& texture)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return texture.IsPersistent() && manager != nullptr && manager->IsObjectAvailable(texture.GetInstanceID());
}

// False means the texture was left alone because it has CPU pixels or is readable. The settings
// are copied first, since reading the object again overwrites them and changes made at run time
// would be lost. A texture that is not persistent skips the read but still gets its settings
// applied and returns true.
bool ReloadTextureFromDisk(Texture& texture, bool hasCpuData, bool readable)
{
    if (hasCpuData || readable)
        return false;
    const GLTextureSettings kept = texture.GetSettings();
    if (texture.IsPersistent() && GetPersistentManagerPtr() != nullptr)
        GetPersistentManager().ReloadFromDisk(texture);
    texture.GetSettingsForEdit() = kept;
    texture.ApplySettings();
    return true;
}
