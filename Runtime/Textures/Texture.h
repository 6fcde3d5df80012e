#pragma once
// The abstract base of every texture asset (class 27): device texture ID, sampler settings, usage
// code and colour space, texel size, mip count and the reference to pixel data kept in another
// file. Also the engine-wide texture services: the texture-ID -> texture map, the anisotropy limits
// and mode, the global mip limit and the unload/reload of every texture. Main thread only.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>

class GfxDevice;
class ImageReference;
struct AsyncUploadRequest;

// Sampler settings as stored ("GLTextureSettings", 16 bytes).
struct GLTextureSettings
{
    int32_t m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;      // 0 turns anisotropic filtering off
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    void Reset() { *this = GLTextureSettings(); }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

using TextureStreamingInfo = StreamingInfoOf<core::string>;

constexpr int kCubeFaceCount = 6;
// Stored sizes and counts are hidden from the inspector.
constexpr uint32_t kTextureHiddenMetaFlag = 0x10;

class Texture : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Texture, NamedObject)
  public:
    explicit Texture(MemLabel label);
    ~Texture() override;

    void ReleaseBeforeDestroy() override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void SetName(const char* name) override;
    bool ClassFlag() const override { return true; }

    // Re-applies the sampler settings to the device.
    virtual void ApplySettings();
    // The ID that addresses the texture at its data size.
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual void GetTexelSize(float& x, float& y) const
    {
        x = m_TexelSizeX;
        y = m_TexelSizeY;
    }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipCount() const { return m_MipCount; }
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool IsNonPowerOfTwoSupported() const { return false; }
    // Whether the pixels can be had again (in memory or from the object's file).
    virtual bool HasPixelData() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    virtual int GetVRTextureUsage() const { return 0; }
    // True when the texture's data is streamed (the upload was queued or is being waited for).
    virtual bool CompleteAsyncUpload();
    // The class's part of a streamed upload request (the base filled the common fields).
    virtual void FillAsyncUploadRequest(AsyncUploadRequest& request, int skip)
    {
        (void)request;
        (void)skip;
    }
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettingsForEdit() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipBias() const { return m_TextureSettings.m_MipBias; }
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // The colour space as the device gets it: 0 unless the player's active colour space is linear.
    int GetActiveTextureColorSpace() const;
    const TextureStreamingInfo& GetStreamData() const { return m_StreamData; }
    TextureStreamingInfo& GetStreamDataForEdit() { return m_StreamData; }

    // Each stores the value and re-applies the settings unless it is already the stored one.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetUsageMode(int mode);
    void SetColorSpace(int colorSpace);
    // Stores without re-applying (while the texture is being set up).
    void SetStoredColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }

    // The pending asynchronous upload the upload manager handed back (null and 0 when none).
    void SetPendingAsyncUpload(const void* request, uint64_t sequence)
    {
        m_AsyncRequest = request;
        m_AsyncSequence = sequence;
    }
    const void* GetPendingAsyncUpload() const { return m_AsyncRequest; }
    uint64_t GetPendingAsyncSequence() const { return m_AsyncSequence; }
    // Hands a streamed texture's pixels to the upload manager (from the loading thread too).
    void QueueAsyncUpload(uint32_t uploadFlags, int skip);
    // The stream path the player may read for this texture: a mounted archive entry, or a relative
    // path without ".." under the folder of the file the texture was read from. False otherwise.
    bool ResolveStreamPath(core::string& resolved) const;

    // The engine-wide texture-ID -> texture map (created by the class's init callback). Entering
    // an ID that is present keeps the existing entry.
    static void MapTextureID(TextureID id, Texture* texture);
    static bool UnmapTextureID(TextureID id);
    static Texture* FindTextureByID(TextureID id);
    static size_t GetMappedTextureCount();
    static void InitializeClass();
    static void CleanupClass();

    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    static void SetAnisotropicFilteringMode(int mode, bool force = false);
    static int GetAnisotropicFilteringMode();
    static void SetMasterTextureLimit(int limit, bool reload);
    static int GetMasterTextureLimit();
    static void ReloadAllTextures(bool unload, bool reload, bool force);

    template <typename TransferFunction> void Transfer(TransferFunction& transfer) { NamedObject::Transfer(transfer); }

  protected:
    // The stream reference; reading also notes the folder of the file being read.
    template <typename TransferFunction> void TransferStreamData(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamData, "m_StreamData");
        if constexpr (TransferFunction::IsReading())
            RecordStreamFolder();
    }
    void RecordStreamFolder();

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    TextureStreamingInfo m_StreamData;
    core::string m_StreamFolder;
    const void* m_AsyncRequest = nullptr;
    uint64_t m_AsyncSequence = 0;
};

inline bool IsPowerOfTwoTextureSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Sends settings to the device: non-power-of-two 2D textures clamp on devices without full support,
// anisotropy follows the global limits.
void ApplyTextureSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID id,
                          TextureDimension dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode,
                          bool nonPowerOfTwo);
// Point filtering for float and half formats the device cannot filter (settings changed in place).
void CorrectFilterForTextureFormat(GLTextureSettings& settings, int textureFormat);
void CorrectFilterForRenderTextureFormat(GLTextureSettings& settings, int renderTextureFormat);

// The object is persistent and its file still holds it.
bool IsPersistentAndAvailable(const Texture& texture);
// For textures whose pixels were dropped: re-reads the object from its file (which uploads it) and
// keeps the run-time sampler settings. False when the caller has CPU data to upload itself.
bool ReloadTextureFromDisk(Texture& texture, bool hasCpuData, bool readable);

// The registration step of the texture classes (the registration unit's class list); it also
// installs the resolver that gives materials' saved texture references their textures.
void RegisterTextureClasses();
struct TextureReferenceRecord;
// A live texture's main ID, dimension, texel size and decode values; false for no texture.
bool ResolveSavedTexture(int32_t instanceID, TextureReferenceRecord& out);
// The same for a texture at hand (no look-up by instance ID).
void GetTextureReference(const Texture& texture, TextureReferenceRecord& out);
void InstallSavedTextureResolver();
