// In this file: life cycle; creation; setters; activation.

#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{
// Bytes per pixel of render-texture formats 0-25 and of depth formats 0-2.
const uint8_t kColorBytesPerPixel[kRTFormatCount] = {4, 4, 8, 4, 2,  2, 2, 4, 4, 8, 8, 16, 8,
                                                     4, 4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8,  2};
const uint8_t kDepthBytesPerPixel[3] = {0, 2, 4};

// All hook pointers are null until SetRenderTextureCameraHooks runs, so each use tests its own
// hook before calling it.
RenderTextureCameraHooks g_CameraHooks = {};
// Render textures in the order they finished loading (newest first).
RenderTexture* g_ListHead = nullptr;
// Changed only in Link and Unlink, so it equals the number of textures now in the list, whether or
// not their surfaces exist.
size_t g_ListCount = 0;
// Sum of m_MemorySize over textures that have surfaces. Create adds the figure and DestroySurfaces
// takes the same stored figure away. It is computed from descriptions, not measured on the device.
uint64_t g_CreatedMemory = 0;
// Surface -> owning render texture, for GetActive and the resolve of outgoing targets.
using SurfaceMap = std::unordered_map<const RenderSurfaceBase*, RenderTexture*>;
// Holds the main colour and depth surfaces of created textures. The resolved colour surface is not
// entered, so looking that one up finds no owner.
SurfaceMap* g_SurfaceMap = nullptr;

bool IsPowerOfTwo(int value)
{
    return IsPowerOfTwoTextureSize(value);
}

// These dimensions take their layer count from volumeDepth. A plain cube is left out because its
// six faces are fixed and handled separately by the callers.
bool IsVolumeDimension(int dimension)
{
    return dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
}

// The device keeps colour formats 1 and 3 as depth textures where it has them natively.
bool IsDepthAsTextureFormat(int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (format == kRTFormatDepth && caps.hasDepthTextures) ||
           (format == kRTFormatShadowMap && caps.hasNativeShadowMaps);
}

bool IsRenderTargetSizeSupported(int width, int height)
{
    const int maximum = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maximum && height <= maximum;
}

// Replaces the two placeholder formats with the device's choice. Any other value passes through
// unchecked, so Create must test the range of the result before indexing the caps tables with it.
int ResolveColorFormat(GfxDevice& device, int format)
{
    if (format == kRTFormatDefault)
        return device.GetDefaultRenderTextureFormat();
    if (format == kRTFormatDefaultHDR)
        return device.GetDefaultHDRRenderTextureFormat();
    return format;
}

// Largest power of two not above the sample count (1..8).
int SampleCountToPowerOfTwo(int samples)
{
    // Clamping first makes zero and negative counts give 1. For 6 samples the result grows 1, 2, 4
    // and stops because 8 is above 6.
    samples = std::clamp(samples, 1, 8);
    int result = 1;
    while (result * 2 <= samples)
        result *= 2;
    return result;
}

int MipCountForSize(int width, int height)
{
    // The longer side decides the chain length: 256 x 64 takes eight halvings of 256 to reach 1,
    // so it has nine levels. A 1 x 1 target has one.
    int side = std::max(width, height);
    int count = 1;
    while (side > 1)
    {
        side >>= 1;
        ++count;
    }
    return count;
}

void AddToSurfaceMap(RenderSurfaceHandle surface, RenderTexture* owner)
{
    if (surface == nullptr)
        return;
    if (g_SurfaceMap == nullptr)
        g_SurfaceMap = TARVO_NEW(SurfaceMap, kMemTexture)();
    (*g_SurfaceMap)[surface] = owner;
}

void RemoveFromSurfaceMap(RenderSurfaceHandle surface)
{
    if (surface != nullptr && g_SurfaceMap != nullptr)
        g_SurfaceMap->erase(surface);
}

// The viewport of a new target (step 4 of activation).
RectInt ActiveViewport(RenderTexture* texture, RenderSurfaceHandle color, int mip)
{
    // The pool may not exist yet, or no longer; that counts as no stereo.
    const int stereoMode = GetRenderBufferManagerPtr() != nullptr ? GetRenderBufferManager().GetStereoMode() : 0;
    // Outside stereo a texture target covers its whole mip. Width 1024 at mip 3 gives 1024 >> 3 =
    // 128, and the lower limit of 1 keeps the short side of a narrow target from shifting down to
    // 0.
    if (texture != nullptr && stereoMode == 0)
        return RectInt{0, 0, std::max(1, color->width >> mip), std::max(1, color->height >> mip)};
    RenderTextureCameraInfo camera = {};
    if (g_CameraHooks.getCurrentCamera != nullptr && g_CameraHooks.getCurrentCamera(camera))
    {
        if (texture == nullptr || stereoMode == 0)
            return camera.screenViewport;
        // Without a VR module the viewport scale is 1.
        const float* rect = camera.normalizedRect;
        // In stereo this flag decides whether the camera's normalized rectangle applies; without
        // it the whole mip is used. A rectangle of 0.5, 0, 0.5, 1 on a 2000 x 1000 mip gives x
        // 1000, y 0, width 1000, height 1000.
        const bool normalized = (texture->GetFlags() & kRTFlagNoAniso) != 0;
        const float x = normalized ? rect[0] : 0.0f, y = normalized ? rect[1] : 0.0f;
        const float w = normalized ? rect[2] : 1.0f, h = normalized ? rect[3] : 1.0f;
        const float mipWidth = static_cast<float>(std::max(1, color->width >> mip));
        const float mipHeight = static_cast<float>(std::max(1, color->height >> mip));
        return RectInt{static_cast<int>(std::lround(x * mipWidth)), static_cast<int>(std::lround(y * mipHeight)),
                       static_cast<int>(std::lround(w * mipWidth)), static_cast<int>(std::lround(h * mipHeight))};
    }
    // Reached only when no current camera is available. The fallbacks run in order: the texture's
    // own size (here only in stereo), the screen's size, then the size of the surface itself.
    if (texture != nullptr)
        return RectInt{0, 0, texture->GetWidth(), texture->GetHeight()};
    if (ScreenManager* screen = GetScreenManagerPtr())
        return RectInt{0, 0, screen->GetWidth(), screen->GetHeight()};
    return RectInt{0, 0, color != nullptr ? color->width : 0, color != nullptr ? color->height : 0};
}
// Outgoing multisampled targets resolve (every one with setup flag 8), unless setup flag 0x20.
void ResolveOutgoingTargets(GfxDevice& device, RenderSurfaceHandle incoming, uint32_t setupFlags)
{
    if (setupFlags & 0x20u)
        return;
    RenderSurfaceHandle active[kMaxSupportedRenderTargets] = {};
    // The device's count is capped to the size of the local array, so the loop cannot read past
    // it.
    const int count = std::min(device.GetActiveRenderTargets(active, nullptr), int(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        // A surface that is bound again stays in use and need not resolve yet. Setup flag 8 lifts
        // that exception.
        if (active[i] == nullptr || (!(setupFlags & 8u) && active[i] == incoming))
            continue;
        RenderTexture* owner = RenderTexture::FindFromSurface(active[i]);
        if (owner != nullptr && owner->GetAntiAliasing() > 1 && !(owner->GetFlags() & kRTFlagNoResolve))
            owner->ResolveAntiAliasedSurface();
    }
}
} // namespace

// Estimates the bytes of one sample per pixel; GetMemoryUsage multiplies by the sample count. For
// a 2D 1024 x 1024 target at 4 colour bytes and 4 depth bytes, colour is 4194304, mips raise it to
// 5592405, and depth brings the total to 9786709. An empty size gives 0.
uint64_t GetRenderTextureMemorySize(const RenderTextureDesc& desc, bool useMips)
{
    if (desc.width <= 0 || desc.height <= 0)
        return 0;
    // Widened before multiplying: 65536 x 65536 pixels would already overflow 32 bits.
    const uint64_t pixels = static_cast<uint64_t>(desc.width) * static_cast<uint64_t>(desc.height);
    uint64_t colorBytes = 0;
    // A format kept as a depth texture has its storage in the depth surface, so it adds no colour
    // bytes. An out-of-range format also adds none instead of indexing past the table.
    if (desc.colorFormat >= 0 && desc.colorFormat < kRTFormatCount && !IsDepthAsTextureFormat(desc.colorFormat))
        colorBytes = pixels * kColorBytesPerPixel[desc.colorFormat];
    if (IsVolumeDimension(desc.dimension))
        colorBytes *= static_cast<uint64_t>(std::max(desc.volumeDepth, 1));
    else if (desc.dimension == kTexDimCube)
        colorBytes *= 6u;
    // Each mip has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches one
    // third of the top level.
    if ((desc.flags & kRTFlagMipMap) && useMips)
        colorBytes += colorBytes / 3u;
    const int depth = desc.depthFormat >= 0 && desc.depthFormat < 3 ? desc.depthFormat : 0;
    return colorBytes + pixels * kDepthBytesPerPixel[depth];
}

// Rounds a bit count up to a format the pool of depth formats has: 1 to 16 give 16 bit, and
// anything larger, such as 32, gives 24 bit. Zero or less means no depth.
int DepthFormatFromBits(int bits)
{
    if (bits <= 0)
        return kDepthFormatNone;
    return bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    // The set is replaced as a whole, so a hook left null in the new set switches off the one
    // installed before.
    g_CameraHooks = hooks;
    NoteSeamInstalled("SetRenderTextureCameraHooks", hooks.getCurrentCamera != nullptr);
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return g_CameraHooks;
}

// ---- Life cycle ----

RenderTexture::RenderTexture(MemLabel label) : Texture(label)
{
    // The depth ID is reserved up front, though only Create can tell whether depth will be
    // sampled. Without a device it stays invalid, which is why the release path tests it.
    if (IsGfxDeviceCreated())
        m_DepthTexID = GetRealGfxDevice().AllocateTextureID();
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::ReleaseBeforeDestroy()
{
    // Surfaces go first, while the texture IDs are still mapped and the object is still whole for
    // the hook. The base class step comes last because the steps above still use this object's
    // state.
    Release();
    if (g_CameraHooks.textureReleased != nullptr)
        g_CameraHooks.textureReleased(*this);
    Unlink();
    UnmapTextureID(m_DepthTexID);
    // The device belongs to the main thread; the destructor may run on the deletion worker.
    if (m_DepthTexID.IsValid() && IsGfxDeviceCreated())
        GetRealGfxDevice().FreeTextureID(m_DepthTexID);
    m_DepthTexID = TextureID();
    Texture::ReleaseBeforeDestroy();
}

void RenderTexture::Link()
{
    // Loading the same texture again moves it to the head instead of entering it twice, so the
    // list stays free of cycles and the count stays right.
    Unlink();
    m_ListNext = g_ListHead;
    if (g_ListHead != nullptr)
        g_ListHead->m_ListPrev = this;
    g_ListHead = this;
    m_Linked = true;
    ++g_ListCount;
}

void RenderTexture::Unlink()
{
    // Makes a second call harmless: without this test a texture that is not in the list would
    // overwrite the head and lower the count.
    if (!m_Linked)
        return;
    if (m_ListPrev != nullptr)
        m_ListPrev->m_ListNext = m_ListNext;
    else
        g_ListHead = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrev = m_ListPrev;
    m_ListPrev = m_ListNext = nullptr;
    m_Linked = false;
    --g_ListCount;
}

void RenderTexture::OnAfterLoad(uint32_t)
{
    // Loaded values are brought into a usable range before anything is derived from them: a stored
    // width of 0 becomes 1. Samples are only clamped here, so 3 stays 3 until Create rounds it
    // down to 2.
    m_Desc.width = std::max(m_Desc.width, 1);
    m_Desc.height = std::max(m_Desc.height, 1);
    m_Desc.volumeDepth = std::max(m_Desc.volumeDepth, 1);
    m_Desc.samples = std::clamp(m_Desc.samples, 1, 8);
    if (IsDepthTexture())
        m_Desc.flags &= ~kRTFlagMipMap;
    // Done after the clamps, so the copied side is already at least 1.
    if (m_Desc.dimension == kTexDimCube)
        m_Desc.height = m_Desc.width;
    if ((!IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthTexture())
        m_TextureSettings.m_WrapMode = 1;
    Link();
    UpdateTexelSize((m_Desc.flags & kRTFlagMipMap) != 0);
}

size_t RenderTexture::GetMemoryUsage() const
{
    const uint64_t bytes = GetRenderTextureMemorySize(GetRenderTextureDesc(), CanUseMipMaps()) *
                           static_cast<uint64_t>(std::max(m_Desc.samples, 1));
    return static_cast<size_t>(bytes);
}

int RenderTexture::GetImageCount() const
{
    if (IsVolumeDimension(m_Desc.dimension))
        return m_Desc.volumeDepth;
    return m_Desc.dimension == kTexDimCube ? 6 : 1;
}

bool RenderTexture::CanUseMipMaps() const
{
    // Every device here renders into 3D mips when it has mipmapped render textures at all.
    return GetGraphicsCaps().hasMipmappedRenderTextures;
}

void RenderTexture::UpdateTexelSize(bool useMips)
{
    // A size that is not yet valid leaves the old texel sizes and one mip, avoiding a division by
    // zero. For 256 x 128 the sizes become 1/256 and 1/128. They are written as positive values,
    // which drops a sign set earlier by CorrectVerticalTexelSize.
    m_MipCount = 1;
    if (m_Desc.width <= 0 || m_Desc.height <= 0)
        return;
    m_TexelSizeX = 1.0f / static_cast<float>(m_Desc.width);
    m_TexelSizeY = 1.0f / static_cast<float>(m_Desc.height);
    if (useMips)
        m_MipCount = MipCountForSize(m_Desc.width, m_Desc.height);
}

void RenderTexture::ApplySettings()
{
    // This changes the stored settings, and does so even before the surfaces exist. The filter
    // correction further down works on a copy, so the filter that was asked for is kept.
    if (IsDepthTexture() || m_DepthSampled || (m_Desc.flags & kRTFlagNoAniso))
        m_TextureSettings.m_Aniso = 0;
    if (!IsCreated())
        return;
    GLTextureSettings settings = m_TextureSettings;
    if (m_Desc.colorFormat >= 0 && m_Desc.colorFormat < kRTFormatCount)
        CorrectFilterForRenderTextureFormat(settings, m_Desc.colorFormat);
    GfxDevice& device = GetGfxDevice();
    const bool npot = !IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height);
    ApplyTextureSettings(settings, device, m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(),
                         m_Desc.shadowSamplingMode, npot);
    // A sampled depth surface has its own texture ID and needs the settings too. It is passed as
    // having no mips and with colour space 0, whatever the colour texture uses.
    if (m_DepthSampled)
        ApplyTextureSettings(settings, device, m_DepthTexID, GetDimension(), false, 0, m_Desc.shadowSamplingMode, npot);
}

// ---- Creation ----

bool RenderTexture::Create()
{
    // Calling it again on a created texture is cheap and succeeds. The checks that follow all run
    // before the first surface is made, so failing one leaves nothing to destroy, though the size
    // and depth format in the description may already have been adjusted.
    if (IsCreated())
        return true;
    const int id = GetInstanceID();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Desc.width <= 0 || m_Desc.height <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (m_Desc.dimension == kTexDimCube &&
        (!IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height) || m_Desc.width != m_Desc.height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          id);
        return false;
    }
    if (!IsRenderTargetSizeSupported(m_Desc.width, m_Desc.height))
    {
        // Only power-of-two sizes are shrunk to fit; any other size that is too large fails.
        if (!IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        // The loop below never goes under 4 on a side, so with a smaller device limit it would
        // never end.
        if (caps.maxRenderTextureSize < 4)
        {
            ErrorFormatObject(id, "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                              caps.maxRenderTextureSize);
            return false;
        }
        int width = m_Desc.width, height = m_Desc.height;
        // Both sides are halved together to keep the proportions. With a limit of 4096, 16384 x 64
        // becomes 8192 x 32 and then 4096 x 16. The result is written back to the description, so
        // the texture reports the reduced size from then on.
        while (!IsRenderTargetSizeSupported(width, height))
        {
            width = std::max(width / 2, 4);
            height = std::max(height / 2, 4);
        }
        m_Desc.width = width;
        m_Desc.height = height;
    }
    // Slices beyond the device's limit cannot be made either (the size check covers only two sides).
    if (IsVolumeDimension(m_Desc.dimension) &&
        (m_Desc.volumeDepth < 1 || m_Desc.volumeDepth > std::max(caps.maxTextureArraySlices, 1)))
    {
        ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
        return false;
    }
    // The resolved format stays local; the description keeps the placeholder if it holds one. The
    // range tests below stand before the caps lookup because the format is its index.
    const int format = ResolveColorFormat(device, m_Desc.colorFormat);
    if (format < 0 || format >= kRTFormatCount || !caps.supportsRenderTextureFormat[format])
    {
        ErrorFormatObject(id, "RenderTexture.Create failed: format unsupported - %d.", format);
        return false;
    }
    if ((m_Desc.flags & kRTFlagRandomWrite) && !caps.supportsRandomWriteFormat[format])
    {
        ErrorFormatObject(id, "RenderTexture.Create failed: format unsupported for random writes - %d.", format);
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwo(m_Desc.width) && IsPowerOfTwo(m_Desc.height);
    if (!powerOfTwo && caps.npotRenderTextures == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Desc.dimension == kTexDimCube && (format == kRTFormatDepth || format == kRTFormatShadowMap))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    // A volume must be writable in some way: either the device renders into 3D textures, or the
    // texture is asked for with random write.
    if (m_Desc.dimension == kTexDim3D &&
        !(caps.has3DTextures && (caps.hasRenderTo3DTextures || (m_Desc.flags & kRTFlagRandomWrite))))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    if (m_Desc.dimension == kTexDim2DArray && !caps.has2DArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: 2DArray textures are not supported.", id);
        return false;
    }
    if (m_Desc.dimension == kTexDimCubeArray && !caps.hasCubeArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: CubeArray textures are not supported.", id);
        return false;
    }
    // Here the depth surface holds the actual contents, so a missing depth format is raised to 16
    // bit rather than refused.
    const bool depthAsTexture = IsDepthAsTextureFormat(format);
    if (depthAsTexture && m_Desc.depthFormat == kDepthFormatNone)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            id);
        m_Desc.depthFormat = kDepthFormat16;
    }
    // Without the mipmap flag, device support, and a power-of-two size or the higher level of
    // non-power-of-two support, the texture is still created, just with a single level.
    bool mips = (m_Desc.flags & kRTFlagMipMap) && CanUseMipMaps() && (powerOfTwo || caps.npotRenderTextures >= 2);

    // Samples: the largest count both the colour and the depth format take. No device here samples
    // multisampled textures directly, so a multisampled texture always resolves.
    int samples = SampleCountToPowerOfTwo(m_Desc.samples);
    // Each mask bit has the value of the sample count it stands for. If 8 is wanted, colour allows
    // 2 and 4, and depth allows 2, 4 and 8, then 8 fails on the colour mask and 4 is taken.
    // Dimensions other than 2D get one sample.
    if (caps.hasMultiSample && m_Desc.dimension == kTexDim2D && samples >= 2)
    {
        const int32_t colorMask =
            (m_Desc.flags & kRTFlagSRGB) ? caps.msaaSampleCountMaskSRGB[format] : caps.msaaSampleCountMask[format];
        const int32_t depthMask = caps.msaaDepthSampleCountMask[std::clamp(m_Desc.depthFormat, 0, 2)];
        while (samples > 1 && !((colorMask & samples) && (depthMask & samples)))
            samples /= 2;
    }
    else
        samples = 1;
    const bool multisampled = samples >= 2;
    const bool bindable = false;
    if (multisampled)
        mips = false;

    // m_TexID is the ID by which shaders sample this texture, so it goes to the surface that ends
    // up holding readable contents: depth for depth formats, the resolve target when multisampled,
    // and otherwise the colour surface. An ID left invalid means that surface gets no texture.
    TextureID colorTexture, resolveTexture, depthTexture;
    m_DepthSampled = false;
    if (depthAsTexture)
        depthTexture = !multisampled || (m_Desc.flags & kRTFlagKeepMSAADepthTextureID) ? m_TexID : TextureID();
    else
    {
        if (multisampled && !bindable)
            resolveTexture = m_TexID;
        else
            colorTexture = m_TexID;
        // Ordinary colour targets can also expose their depth through the second ID. This needs a
        // depth format, device support, and a single-sampled 2D or 2D array target.
        m_DepthSampled = m_Desc.depthFormat != kDepthFormatNone && caps.hasDepthBufferAsTexture &&
                         ((m_Desc.dimension == kTexDim2D && !multisampled) ||
                          (m_Desc.dimension == kTexDim2DArray && (!multisampled || (bindable && m_Desc.vrUsage != 0))));
        if (m_DepthSampled)
            depthTexture = m_DepthTexID;
    }

    // The description's flags are translated bit by bit into the flags the device takes for
    // surfaces. The resolve surface below is created with the same set.
    uint32_t colorFlags = 0;
    if (mips)
        colorFlags |= 0x2;
    if (m_Desc.flags & kRTFlagSRGB)
        colorFlags |= 0x4;
    if (m_Desc.flags & kRTFlagRandomWrite)
        colorFlags |= 0x10;
    if (m_Desc.flags & kRTFlagGenerateMips)
        colorFlags |= 0x80;
    if (depthAsTexture || (!colorTexture.IsValid() && !multisampled))
        colorFlags |= 0x40;
    if (m_ExtraSurfaceFlag)
        colorFlags |= 0x400;
    if (m_Desc.vrUsage != 0)
        colorFlags |= 0x200;
    const TextureDimension dimension = GetDimension();
    m_ColorHandle = device.CreateRenderColorSurface(colorTexture, m_Desc.width, m_Desc.height, samples,
                                                    m_Desc.volumeDepth, dimension, format, colorFlags);
    // The resolve target has the same size and format but one sample. When the description forbids
    // resolving, it is not made, and ResolveAntiAliasedSurface then does nothing.
    if (multisampled && !bindable && !(m_Desc.flags & kRTFlagNoResolve))
        m_ResolvedColorHandle = device.CreateRenderColorSurface(resolveTexture, m_Desc.width, m_Desc.height, 1,
                                                                m_Desc.volumeDepth, dimension, format, colorFlags);

    uint32_t depthFlags = 0;
    if (format == kRTFormatShadowMap)
    {
        depthFlags |= 0x8;
        m_Desc.shadowSamplingMode = 0;
    }
    if (m_Desc.flags & kRTFlagDepthSurfaceFlag)
        depthFlags |= 0x20;
    if (depthTexture.IsValid())
        depthFlags |= m_Desc.depthFormat == kDepthFormatNone ? 0x1000u : 0u;
    else
        depthFlags |= 0x40u | (m_Desc.depthFormat == kDepthFormatNone ? 0x1000u : 0u);
    if (m_Desc.vrUsage != 0)
        depthFlags |= 0x200;
    // A depth surface is requested even for depth format none, so a created texture has both
    // handles and the check below can treat either null as a failure.
    m_DepthHandle = device.CreateRenderDepthSurface(depthTexture, m_Desc.width, m_Desc.height, samples,
                                                    m_Desc.volumeDepth, dimension, m_Desc.depthFormat, depthFlags);

    if (m_ColorHandle == nullptr || m_DepthHandle == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", id);
        // Nothing has been entered in the surface map or the memory total yet, so the surfaces are
        // destroyed directly. Clearing the handles keeps a later DestroySurfaces from destroying
        // them again.
        device.DestroyRenderSurface(m_ColorHandle);
        device.DestroyRenderSurface(m_ResolvedColorHandle);
        device.DestroyRenderSurface(m_DepthHandle);
        m_ColorHandle = m_ResolvedColorHandle = m_DepthHandle = nullptr;
        return false;
    }

    // The figure is stored rather than recomputed at release, so the total goes down by exactly
    // what it went up.
    m_MemorySize = GetMemoryUsage();
    g_CreatedMemory += m_MemorySize;
    MapTextureID(m_TexID, this);
    if (m_DepthSampled)
        MapTextureID(m_DepthTexID, this);
    device.SetRenderSurfaceName(m_ColorHandle, GetName());
    device.SetRenderSurfaceName(m_DepthHandle, GetName());
    AddToSurfaceMap(m_ColorHandle, this);
    AddToSurfaceMap(m_DepthHandle, this);
    SetStoredColorSpace((m_Desc.flags & kRTFlagSRGB) ? 1 : 0);
    // Uses the mip decision made above, not the flag, so a multisampled texture reports one level
    // even when mipmaps were asked for.
    UpdateTexelSize(mips);
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    // Releasing twice, or before creation, ends here, so neither the total nor the hook sees a
    // texture that has no surfaces.
    if (m_ColorHandle == nullptr && m_ResolvedColorHandle == nullptr && m_DepthHandle == nullptr)
        return;
    // The entries must go before the surfaces do: the map is keyed by address, and a stale key
    // could later match a new surface and name the wrong owner.
    RemoveFromSurfaceMap(m_ColorHandle);
    RemoveFromSurfaceMap(m_DepthHandle);
    // The total is unsigned; taking the smaller value stops it from wrapping to a huge number.
    g_CreatedMemory -= std::min(g_CreatedMemory, m_MemorySize);
    m_MemorySize = 0;
    GfxDevice& device = GetGfxDevice();
    for (RenderSurfaceHandle* surface : {&m_ColorHandle, &m_ResolvedColorHandle, &m_DepthHandle})
    {
        if (*surface == nullptr)
            continue;
        // The hook runs before the destruction, while the handle still refers to a live surface.
        if (g_CameraHooks.surfaceReleased != nullptr)
            g_CameraHooks.surfaceReleased(*surface);
        device.DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::Release()
{
    // Destroying the bound colour target would leave the device pointing at a dead surface, so the
    // back buffer is bound first. The description, texture ID and list entry survive, so Create
    // can make the surfaces again.
    if (m_ColorHandle != nullptr && IsGfxDeviceCreated() &&
        GetGfxDevice().GetActiveRenderColorSurface(0) == m_ColorHandle)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr);
    }
    DestroySurfaces();
}

void RenderTexture::DiscardContents()
{
    DiscardContents(true, true);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color && m_ColorHandle != nullptr)
        device.DiscardContents(m_ColorHandle);
    if (color && m_ResolvedColorHandle != nullptr)
        device.DiscardContents(m_ResolvedColorHandle);
    if (depth && m_DepthHandle != nullptr)
        device.DiscardContents(m_DepthHandle);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    if (m_ResolvedColorHandle != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorHandle, m_ResolvedColorHandle);
}

void RenderTexture::ResolveInto(RenderTexture& destination)
{
    // Neither texture is created on demand here; if either colour surface is missing, the call
    // does nothing.
    if (destination.m_ColorHandle != nullptr && m_ColorHandle != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorHandle, destination.m_ColorHandle);
}

void RenderTexture::ClampRectToSize(int& x, int& y, int& width, int& height) const
{
    // A negative origin is cut off the size: x = -10 with width 100 becomes x = 0 with width 90. A
    // rectangle wholly to the left, such as x = -50 with width 20, ends with width -30, which
    // GrabPixels raises to 0.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!CreateIfNeeded())
        return;
    // Grabbed pixels are single-sampled, so a multisampled texture takes them in its resolve
    // surface. Without one there is nowhere to put them and the call returns.
    RenderSurfaceHandle surface = m_Desc.samples > 1 ? m_ResolvedColorHandle : m_ColorHandle;
    if (surface == nullptr)
        return;
    ClampRectToSize(x, y, width, height);
    width = std::max(width, 0);
    height = std::max(height, 0);
    GrabIntoSurface(surface, m_DepthHandle, x, y, width, height);
}

void RenderTexture::GrabIntoSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                    int height)
{
    GetGfxDevice().GrabIntoRenderTexture(color, depth, x, y, width, height);
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    // Devices with the OpenGL conventions render into textures upright: nothing to correct.
    if (GetGraphicsCaps().usesOpenGLConventions)
        return;
    // Only the sign changes, never the size, and repeating a call has no further effect.
    m_TexelSizeY = positive ? std::fabs(m_TexelSizeY) : -std::fabs(m_TexelSizeY);
}

bool RenderTexture::NeedsProjectionFlip() const
{
    return (m_Desc.flags & kRTFlagFlipProjection) && !GetGraphicsCaps().usesOpenGLConventions;
}

void RenderTexture::BindToPropertySheet(ShaderPropertySheet& sheet, int32_t propertyID) const
{
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureWithScaleOffset(propertyID, this, scale, offset, true);
}

// ---- Setters ----

bool RenderTexture::RefuseWhenCreated(const char* what)
{
    // True tells the setter to stop. Several setters compare the old and new values before calling
    // this, so setting an unchanged value on a created texture logs nothing.
    if (!IsCreated())
        return false;
    ErrorStringObject(what, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    UpdateTexelSize((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSize((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetColorFormat(int format)
{
    if (format == kRTFormatDefault && IsGfxDeviceCreated())
        format = GetGfxDevice().GetDefaultRenderTextureFormat();
    if (format < 0 || format >= kRTFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    if (IsDepthTexture() || (m_Desc.flags & kRTFlagNoAniso))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_Desc.depthFormat ||
        RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorFormat("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are "
                    "supported)",
                    dimension);
        return;
    }
    if (dimension == m_Desc.dimension ||
        RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    // The value is stored without a range check; Create later refuses depths below 1 or above the
    // device's slice limit.
    if (depth == m_Desc.volumeDepth ||
        RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorString("Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    if (samples == m_Desc.samples ||
        RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.samples = samples;
}

void RenderTexture::SetMipMap(bool on)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    // On a device without mipmapped render textures the request is dropped silently and the flag
    // stays off.
    SetFlagBits(kRTFlagMipMap, on && CanUseMipMaps());
    UpdateTexelSize((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetAutoGenerateMips(bool on)
{
    if (on == GetAutoGenerateMips() ||
        RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetFlagBits(kRTFlagGenerateMips, on);
}

void RenderTexture::SetSRGBReadWrite(bool on)
{
    // What can be granted is worked out before comparing: sRGB needs active colour space 1 and a
    // format other than the default HDR one. Asking for it elsewhere therefore counts as asking
    // for it off. It reads the colour format, so that must be set first.
    const bool wanted =
        on && GetActiveColorSpace() == 1 &&
        (!IsGfxDeviceCreated() || m_Desc.colorFormat != GetGfxDevice().GetDefaultHDRRenderTextureFormat());
    if (wanted == GetSRGBReadWrite() ||
        RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetFlagBits(kRTFlagSRGB, wanted);
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    // Unlike most setters this one works on a created texture, because it only changes sampling
    // settings, which are applied at once. Formats other than shadow map ignore it.
    if (mode == m_Desc.shadowSamplingMode || m_Desc.colorFormat != kRTFormatShadowMap)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // Copied whole first, except the values whose setters below check them: a value they refuse
    // leaves the previous one, never an invalid one.
    RenderTextureDesc copy = desc;
    copy.samples = m_Desc.samples;
    copy.colorFormat = m_Desc.colorFormat;
    copy.depthFormat = m_Desc.depthFormat;
    copy.dimension = m_Desc.dimension;
    copy.shadowSamplingMode = m_Desc.shadowSamplingMode;
    m_Desc = copy;
    SetWidth(desc.width);
    SetHeight(desc.height);
    // The colour format comes before the sRGB and shadow sampling steps, since both of those
    // depend on it.
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    SetFlagBits(kRTFlagKeepMSAADepthTextureID, (desc.flags & kRTFlagKeepMSAADepthTextureID) != 0);
    // A count such as 3 is refused with an error, and the texture keeps the count it had.
    SetAntiAliasing(desc.samples);
    if (m_Desc.colorFormat == kRTFormatShadowMap)
        m_Desc.shadowSamplingMode = desc.shadowSamplingMode;
    SetDimension(desc.dimension);
}

// ---- Activation ----

bool RenderTexture::SetActive(RenderTexture* texture, int mip, int face, int slice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // If the surfaces cannot be made, the back buffer is bound instead, and the call still returns
    // true.
    if (texture != nullptr && !texture->CreateIfNeeded())
        texture = nullptr;
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    if (texture != nullptr)
    {
        color = texture->m_ColorHandle;
        depth = texture->m_DepthHandle;
        if (!texture->HasMipMap())
            mip = 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mip = 0;
    }
    if (color == nullptr)
        color = device.GetBackBufferColorSurface();

    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    // Bounds the mip by the surface's real size: a 256 x 256 surface has nine levels, so a request
    // for 12 becomes 8. The back buffer has one level and gives 0.
    const int mipCount = color != nullptr && !color->backBuffer ? MipCountForSize(color->width, color->height) : 1;
    setup.mipLevel = std::clamp(mip, 0, mipCount - 1);
    setup.cubemapFace = face;
    setup.depthSlice = slice;
    // Moves the caller's bits to the places the device expects: 0x10 and 0x20 stay, bits 2 and 3
    // become bits 0 and 1, and bit 1 becomes bit 3. For example 0x26 gives 0x20 | 1 | 8 = 0x29.
    // ResolveOutgoingTargets reads the translated bits 8 and 0x20, not the caller's.
    setup.flags = (flags & 0x30u) | ((flags >> 2) & 3u) | ((flags & 2u) << 2);
    if (color != nullptr)
    {
        // Load and store actions set on a surface hold for one activation: they are copied into
        // the setup and then reset to 0. The don't-care flag overrides the load action only.
        setup.colorLoadAction[0] =
            (flags & kSetActiveDontCareColor) ? uint8_t(kSurfaceLoadDontCare) : color->loadAction;
        setup.colorStoreAction[0] = color->storeAction;
        color->loadAction = color->storeAction = 0;
    }
    if (depth != nullptr)
    {
        setup.depthLoadAction = (flags & kSetActiveDontCareDepth) ? uint8_t(kSurfaceLoadDontCare) : depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = depth->storeAction = 0;
    }

    // Must come before the new targets are set, because it asks the device which targets are still
    // bound.
    ResolveOutgoingTargets(device, color, setup.flags);
    device.SetRenderTargets(setup);

    if (!(flags & kSetActiveKeepViewport))
        device.SetViewport(ActiveViewport(texture, color, setup.mipLevel));
    device.SetFlipProjectionY(texture != nullptr && texture->NeedsProjectionFlip());
    return true;
}

bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                                      RenderTexture* const* textures, int mip, int face, int slice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // A count of 0 is raised to 1, and the first colour entry is read in any case, so the array
    // needs at least one element, though that may be null. The textures array is optional; only
    // its first entry is used, for viewport and projection flip.
    count = std::clamp(count, 1, int(kMaxSupportedRenderTargets));
    const uint32_t setupFlags = (flags & 0x30u) | ((flags >> 2) & 3u) | ((flags & 2u) << 2);
    ResolveOutgoingTargets(device, colors[0], setupFlags);
    SetRenderTargetsFromSurfaces(device, count, colors, depth, mip, face, slice, setupFlags);
    RenderTexture* first = textures != nullptr ? textures[0] : nullptr;
    if (!(flags & kSetActiveKeepViewport) && colors[0] != nullptr)
        device.SetViewport(ActiveViewport(first, colors[0], mip));
    device.SetFlipProjectionY(first != nullptr && first->NeedsProjectionFlip());
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle surface = device.GetActiveRenderColorSurface(index);
    // A target without a colour surface can still be found by its depth surface, since Create
    // enters both in the map. The back buffer belongs to no texture and gives null.
    if (surface == nullptr)
        surface = device.GetActiveRenderDepthSurface();
    if (surface == nullptr || surface->backBuffer)
        return nullptr;
    return FindFromSurface(surface);
}

RenderTexture* RenderTexture::FindFromSurface(RenderSurfaceHandle surface)
{
    if (surface == nullptr || g_SurfaceMap == nullptr)
        return nullptr;
    const SurfaceMap::const_iterator found = g_SurfaceMap->find(surface);
    return found != g_SurfaceMap->end() ? found->second : nullptr;
}

void RenderTexture::ReleaseAll()
{
    // Binding the back buffer first keeps Release from reporting an active texture. Release does
    // not unlink, so the next pointer stays valid during the walk.
    SetActive(nullptr);
    for (RenderTexture* texture = g_ListHead; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

size_t RenderTexture::GetLiveCount()
{
    return g_ListCount;
}

uint64_t RenderTexture::GetTotalCreatedMemory()
{
    return g_CreatedMemory;
}

void RenderTexture::InitializeClass()
{
    if (g_SurfaceMap == nullptr)
        g_SurfaceMap = TARVO_NEW(SurfaceMap, kMemTexture)();
}

void RenderTexture::CleanupClass()
{
    if (g_SurfaceMap != nullptr)
        TARVO_DELETE(g_SurfaceMap, kMemTexture);
    // With the pointer cleared, later lookups give null and removals do nothing, while a later
    // Create would make a new map.
    g_SurfaceMap = nullptr;
}
