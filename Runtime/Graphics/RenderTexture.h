#pragma once
// The texture that cameras, command buffers and scripts render into (class 84). It keeps a
// description (size, formats, dimension, samples, mip and sRGB options), creates the device's
// colour, resolve and depth surfaces on demand with one exact message per refusal, knows which
// render texture owns each surface, and makes a render texture (or the back buffer) the active
// target. Main thread only.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>

class ShaderPropertySheet;

// Flag word of a render texture (and of its description).
enum RenderTextureFlags : uint32_t
{
    kRTFlagMipMap = 1u << 0,
    kRTFlagGenerateMips = 1u << 1,
    kRTFlagSRGB = 1u << 2,
    kRTFlagNoAniso = 1u << 3, // also: the VR viewport uses the camera's normalized rectangle
    kRTFlagRandomWrite = 1u << 4,
    kRTFlagCreatedFromScript = 1u << 5,
    kRTFlagDepthSurfaceFlag = 1u << 6,
    kRTFlagFlipProjection = 1u << 7,
    kRTFlagNoResolve = 1u << 8,
    kRTFlagKeepMSAADepthTextureID = 1u << 9,
    kRTDefaultFlags = kRTFlagGenerateMips | kRTFlagFlipProjection,
};

enum RenderTextureFormatCode : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatShadowMap = 3,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatCount = 26,
};

enum DepthBufferFormatCode : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2, // deeper than 16 bits: 4 bytes per pixel
};

// What SetRenderTextureDesc and the temporary pool take: ten 32-bit fields, in the order of the
// render texture's own from width to flags.
struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t samples = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = kRTFormatARGB32;
    int32_t depthFormat = kDepthFormat24;
    int32_t dimension = kTexDim2D;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = kRTDefaultFlags;
};
static_assert(sizeof(RenderTextureDesc) == 40, "ten 32-bit fields");

// Bytes of a description's surfaces (colour, all slices or faces, the mip third when mips are
// used, and depth), one sample. 64-bit: the largest descriptions do not fit in 32 bits.
uint64_t GetRenderTextureMemorySize(const RenderTextureDesc& desc, bool useMips);

class RenderTexture : public Texture
{
    TARVO_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit RenderTexture(MemLabel label);
    ~RenderTexture() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    size_t GetMemoryUsage() const override;
    void ApplySettings() override;

    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_Desc.dimension); }
    int GetImageCount() const override;
    int GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthTexture() const override
    {
        return m_Desc.colorFormat == kRTFormatDepth || m_Desc.colorFormat == kRTFormatShadowMap;
    }
    int GetVRTextureUsage() const override { return m_Desc.vrUsage; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Creates the surfaces; true when they exist afterwards.
    bool Create();
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    // Creates unless created; false when there are still no surfaces.
    bool CreateIfNeeded() { return IsCreated() || Create(); }
    // The back buffer becomes active first when this texture is; then the surfaces go.
    void Release();
    void DiscardContents();
    void DiscardContents(bool color, bool depth);
    void ResolveAntiAliasedSurface();
    void ResolveInto(RenderTexture& destination);
    void GrabPixels(int x, int y, int width, int height);
    static void GrabIntoSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                int height);
    void ClampRectToSize(int& x, int& y, int& width, int& height) const;
    void CorrectVerticalTexelSize(bool positive);
    bool NeedsProjectionFlip() const;
    void BindToPropertySheet(ShaderPropertySheet& sheet, int32_t propertyID) const;

    // Setters refuse (with their message) while the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetMipMap(bool on);
    void SetAutoGenerateMips(bool on);
    void SetSRGBReadWrite(bool on);
    void SetShadowSamplingMode(int mode);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    void SetVRUsage(int usage) { m_Desc.vrUsage = usage; }
    void SetExtraSurfaceFlag(bool on) { m_ExtraSurfaceFlag = on; }
    // Flag bits the pool sets without the description rules (bit 5 on reuse).
    void SetFlagBits(uint32_t bits, bool on) { m_Desc.flags = on ? (m_Desc.flags | bits) : (m_Desc.flags & ~bits); }
    bool CanUseMipMaps() const;

    int GetWidth() const { return m_Desc.width; }
    int GetHeight() const { return m_Desc.height; }
    int GetAntiAliasing() const { return m_Desc.samples; }
    int GetVolumeDepth() const { return m_Desc.volumeDepth; }
    int GetColorFormat() const { return m_Desc.colorFormat; }
    int GetDepthFormat() const { return m_Desc.depthFormat; }
    uint32_t GetFlags() const { return m_Desc.flags; }
    bool GetMipMap() const { return (m_Desc.flags & kRTFlagMipMap) != 0; }
    bool GetAutoGenerateMips() const { return (m_Desc.flags & kRTFlagGenerateMips) != 0; }
    bool GetSRGBReadWrite() const { return (m_Desc.flags & kRTFlagSRGB) != 0; }
    bool IsDepthSampled() const { return m_DepthSampled; }
    const RenderTextureDesc& GetRenderTextureDesc() const { return m_Desc; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    // Bytes counted in the render-texture statistics while created (one sample).
    uint64_t GetCreatedMemorySize() const { return m_MemorySize; }

    // Flags of SetActive.
    enum : uint32_t
    {
        kSetActiveKeepViewport = 1u << 0,
        kSetActiveResolveAll = 1u << 1, // setup flag 8: resolve every outgoing target
        kSetActiveDontCareColor = 1u << 2,
        kSetActiveDontCareDepth = 1u << 3,
        kSetActiveImmediate = 1u << 4, // setup flag 0x10
        kSetActiveNoResolve = 1u << 5, // setup flag 0x20
    };
    // Null is the back buffer; a texture that cannot be created counts as null. Face -1 is none.
    static bool SetActive(RenderTexture* texture, int mip = 0, int face = -1, int slice = 0, uint32_t flags = 0);
    // Several colour surfaces (count 1..8) and a depth surface with their textures (may be null,
    // or hold nulls for the back buffer); the viewport and projection flip follow the first.
    static bool SetActiveSurfaces(int count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                                  RenderTexture* const* textures, int mip, int face, int slice, uint32_t flags);
    static RenderTexture* GetActive(int index = 0);
    static RenderTexture* FindFromSurface(RenderSurfaceHandle surface);
    // The device is reset: the back buffer becomes active and every render texture is released.
    static void ReleaseAll();
    // Render textures linked after loading or creation.
    static size_t GetLiveCount();
    // Bytes of every created render texture.
    static uint64_t GetTotalCreatedMemory();
    static void InitializeClass();
    static void CleanupClass();

    static const char* GetTypeString() { return "RenderTexture"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void DestroySurfaces();
    void UpdateTexelSize(bool useMips);
    bool RefuseWhenCreated(const char* what);
    // A stored description the device could never create becomes the default one (logged).
    void SanitizeLoadedDescription();
    void Link();
    void Unlink();

    RenderTextureDesc m_Desc;
    TextureID m_DepthTexID;
    RenderSurfaceHandle m_ColorHandle = nullptr;
    RenderSurfaceHandle m_ResolvedColorHandle = nullptr;
    RenderSurfaceHandle m_DepthHandle = nullptr;
    uint64_t m_MemorySize = 0;
    RenderTexture* m_ListPrev = nullptr;
    RenderTexture* m_ListNext = nullptr;
    bool m_Linked = false;
    bool m_DepthSampled = false;
    bool m_ExtraSurfaceFlag = false;
};

// What activation and the pool need of the camera being rendered. Cameras live above this library
// and install the hooks; null entries mean no camera.
struct RenderTextureCameraInfo
{
    RectInt screenViewport; // the camera's viewport in target pixels
    float normalizedRect[4];
    int pixelWidth, pixelHeight;
};
struct RenderTextureCameraHooks
{
    // The render manager's current camera, when its rendering flag is set.
    bool (*getCurrentCamera)(RenderTextureCameraInfo& out);
    // Cameras whose target buffers use the surface forget them (before it is destroyed).
    void (*surfaceReleased)(RenderSurfaceHandle surface);
    // Cameras targeting the texture drop it (before it is destroyed).
    void (*textureReleased)(RenderTexture& texture);
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();

// Depth-buffer bits of the scripting API as a depth format: <= 0 none, <= 16 16-bit, else deeper.
int DepthFormatFromBits(int bits);
