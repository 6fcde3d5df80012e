/*
 * Runs texture code against a graphics device that only records, so a test can check what would
 * have been sent to the driver. A test makes a texture with New or NewPatterned and calls into it,
 * and whatever reaches the device is appended to the capture device's lists in call order. The
 * fixture saves the global state before changing it, destroys its textures while the device is
 * still installed, and restores the globals last. For serialization, StoredBytes or WriteObject
 * produce the bytes that ReadObject and ReadObjectTolerant feed back into an object.
 */
#pragma once
// Shared pieces of the texture-class tests: a null device that keeps every upload (with a copy of
// its bytes) and every sampler call, installed with a capability record and the sampler globals of
// the test's own, and textures made through the class factory and destroyed with the fixture.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// One record serves all the upload calls. The device fills it by position, so the order of the
// fields matters, and fields that a call leaves out keep their 0.
struct TextureUploadCall
{
    int32_t id;
    int dimension;
    std::vector<uint8_t> bytes;
    int width, height, format, mipCount;
    uint32_t flags;
    // Bytes of one cube face, or of one slice for a 2D array; 0 for plain 2D and 3D uploads.
    int faceSize = 0;
    int depth = 0; // volume depth, slices or cubes
    int usage = 0;
    int colorSpace = 0;
};

struct TextureParamsCall
{
    int32_t id;
    int dimension;
    GfxTextureParams params;
};

// The overrides record and do not call the base class, so a test sees the arguments just as the
// texture code passed them.
class TextureCaptureDevice : public GfxDeviceNull
{
  public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize, int width,
                         int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                         int colorSpace) override
    {
        // The two zeros are the face size and the depth, which a 2D upload does not have.
        uploads.push_back({texture.m_ID, dimension, std::vector<uint8_t>(data, data + dataSize), width, height, format,
                           mipCount, uploadFlags, 0, 0, usageMode, colorSpace});
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int width,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        (void)colorSpace;
        // Faces are square, so the width is stored as the height too. The colour space is not kept
        // and reads as 0 in the record.
        uploads.push_back({texture.m_ID, kTexDimCube, std::vector<uint8_t>(data, data + dataSize), width, width, format,
                           mipCount, uploadFlags, faceDataSize});
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override
    {
        uploads.push_back(
            {texture.m_ID, kTexDim3D, Bytes(data, dataSize), width, height, format, mipCount, uploadFlags, 0, depth});
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t sliceSize, int width, int height,
                              int sliceCount, int format, int mipCount, uint32_t uploadFlags) override
    {
        // The size given is that of one slice, so the copy takes sliceSize * sliceCount bytes: 3
        // slices of 64 bytes make 192.
        uploads.push_back({texture.m_ID, kTexDim2DArray, Bytes(data, sliceSize * sliceCount), width, height, format,
                           mipCount, uploadFlags, static_cast<int>(sliceSize), sliceCount});
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int cubeCount,
                                int format, int mipCount, uint32_t uploadFlags) override
    {
        // Each cube has 6 faces, so 2 cubes copy 12 face sizes. The depth field holds the number
        // of cubes, not of faces.
        uploads.push_back({texture.m_ID, kTexDimCubeArray, Bytes(data, faceSize * cubeCount * 6), width, width, format,
                           mipCount, uploadFlags, static_cast<int>(faceSize), cubeCount});
    }
    void SetTextureParams(TextureID texture, TextureDimension dimension, const GfxTextureParams& params) override
    {
        sampling.push_back({texture.m_ID, dimension, params});
    }
    // Just notes the ID; earlier upload records of the texture stay in the list.
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture.m_ID); }
    void CopyTexture(TextureID source, TextureID destination) override
    {
        copies.push_back({source.m_ID, destination.m_ID, -1, -1});
    }
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int, TextureID destination,
                            int destinationElement, int destinationMip, int) override
    {
        // Element 2 at mip 3 is stored as 203, which is unambiguous as long as mips stay below
        // 100.
        copies.push_back({source.m_ID, destination.m_ID, sourceElement * 100 + sourceMip,
                          destinationElement * 100 + destinationMip});
    }
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int, int, int, int,
                           TextureID destination, int destinationElement, int destinationMip, int, int) override
    {
        // The rectangle is not recorded, so a region copy leaves the same kind of entry as a copy
        // of a whole element.
        copies.push_back({source.m_ID, destination.m_ID, sourceElement * 100 + sourceMip,
                          destinationElement * 100 + destinationMip});
    }

    // The last sampler call for an ID; fails the test when there was none.
    GfxTextureParams LastParams(TextureID id) const
    {
        // Walks backwards so that the newest call wins. The index is tested before it is lowered,
        // so an empty list ends the loop at once without wrapping below zero.
        for (size_t i = sampling.size(); i-- > 0;)
            if (sampling[i].id == id.m_ID)
                return sampling[i].params;
        // A non-fatal failure, because the fatal macros cannot be used in a function that returns
        // a value. The caller goes on with default parameters.
        ADD_FAILURE() << "no sampler call for texture " << id.m_ID;
        return GfxTextureParams();
    }

    static std::vector<uint8_t> Bytes(const uint8_t* data, size_t size)
    {
        // Null data gives an empty vector whatever the size says, so an upload without pixels can
        // be recorded too.
        return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }

    // (source, destination, element x 100 + mip of each; -1 for whole textures)
    struct CopyCall
    {
        int32_t source, destination, sourceAt, destinationAt;
    };

    std::vector<TextureUploadCall> uploads;
    std::vector<TextureParamsCall> sampling;
    std::vector<CopyCall> copies;
    std::vector<int32_t> deleted;
};

// Puts back the capability record and the sampler globals.
class ScopedTextureGlobals
{
  public:
    // Copies the whole capability record by value, so later changes through the reference from
    // GetGraphicsCaps do not reach the saved one.
    ScopedTextureGlobals() : m_Caps(GetGraphicsCaps())
    {
        Texture::GetAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
        m_AnisoMode = Texture::GetAnisotropicFilteringMode();
        m_MipLimit = Texture::GetMasterTextureLimit();
    }
    ~ScopedTextureGlobals()
    {
        GetGraphicsCaps() = m_Caps;
        // Catches what the setters below may log, so that restoring adds nothing to the console.
        ConsoleCapture quiet;
        Texture::SetMasterTextureLimit(m_MipLimit, false);
        Texture::SetAnisotropicFilteringMode(m_AnisoMode, true);
        Texture::SetAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
    }
    // A copy would restore the globals a second time, at a moment nobody expects.
    ScopedTextureGlobals(const ScopedTextureGlobals&) = delete;
    ScopedTextureGlobals& operator=(const ScopedTextureGlobals&) = delete;

  private:
    GraphicsCaps m_Caps;
    int m_AnisoMinimum = 1, m_AnisoMaximum = 16, m_AnisoMode = 1, m_MipLimit = 0;
};

// A capture device as the engine's device, an ES 3 capability record with full non-power-of-two
// support (tests change what they need), and the textures they make.
class TextureTest : public ::testing::Test
{
  protected:
    // Members are built in the order of their declaration: the device, the two scopes that install
    // it, then m_Globals. The body therefore changes the capabilities only after they were saved.
    TextureTest()
        : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()),
          m_RealDeviceScope(&SetRealGfxDevice, &m_Device, nullptr)
    {
        Texture::InitializeClass();
        m_Device.SetRenderer(kGfxRendererOpenGLES3);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotTextures = 2;
        caps.maxTextureSize = 16384;
        caps.hasMipMaxLevel = true;
        caps.maxCubeMapSize = 16384;
        caps.maxTextureArraySlices = 2048;
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        // Bound by reference to write into the record itself. With each format supported, a test
        // that needs a missing one turns it off.
        for (bool& supported : caps.supportsTextureFormat)
            supported = true;
    }
    ~TextureTest() override
    {
        // This runs before any member is destroyed, so the calls made by dying textures still
        // reach m_Device and its lists.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // Messages that are logged once must be able to appear again in the next test.
        ClearLogMessageOnceHistory();
    }

    // The texture belongs to the fixture, so the caller must not destroy it. It has no size or
    // pixels until InitTexture is called.
    template <typename T = Texture2D> T* New()
    {
        T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        m_Objects.push_back(texture);
        return texture;
    }
    // An RGBA32 texture whose level-0 texel (x, y) is (x, y, x ^ y, 255); later levels as rebuilt.
    Texture2D* NewPatterned(int width, int height, bool mips)
    {
        Texture2D* texture = New();
        EXPECT_TRUE(
            texture->InitTexture(width, height, kTexFormatRGBA32, mips ? uint32_t(Texture2D::kMipMaps) : 0u, 1, -1, 0));
        ImageReference level;
        // Gives direct access to the pixels of level 0, without the format and bounds handling of
        // SetPixel.
        EXPECT_TRUE(texture->GetImageReference(level, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Texels take 4 bytes in the order red, green, blue, alpha. Texel (5, 3) becomes
                // (5, 3, 6, 255), since 5 ^ 3 is 6.
                uint8_t* p = level.GetRowPtr(y) + x * 4;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x ^ y);
                p[3] = 255;
            }
        // The loop wrote to level 0 alone, so the smaller levels have to be derived from it.
        // Nothing is uploaded yet.
        texture->RebuildMipMap();
        return texture;
    }

    // Has to stay the first member: the scopes below take its address, and they must be undone
    // before it is destroyed.
    TextureCaptureDevice m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<GfxDevice*> m_RealDeviceScope;
    ScopedTextureGlobals m_Globals;
    std::vector<Object*> m_Objects;
};

// Stored fields written by hand, to break one at a time: 32-bit words in either byte order, padding
// to 4 bytes, strings as length and characters (padded).
class StoredBytes
{
  public:
    explicit StoredBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}
    void U32(uint32_t v)
    {
        // Assumes a little-endian host, where only big-endian output needs the swap: 1 is then
        // stored as 00 00 00 01.
        if (m_BigEndian)
            v = __builtin_bswap32(v);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + 4);
    }
    void Align()
    {
        // Pads with up to 3 zero bytes, counted from the start of the buffer. An aligned buffer is
        // left alone.
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    void Text(const std::string& s)
    {
        // The length counts the characters without the padding. "abc" takes 8 bytes: 4 for the
        // length, 3 characters and 1 zero. The characters are never swapped.
        U32(static_cast<uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        Align();
    }

    LabelVector<uint8_t> out;

  private:
    bool m_BigEndian;
};

// Serialized bytes of one object and the readers that take them back.
inline LabelVector<uint8_t> WriteObject(Object& object)
{
    LabelVector<uint8_t> bytes;
    // The writer appends to the vector it is given, which is then returned.
    BinaryStreamWriter writer(0, bytes);
    object.TransferBinaryStreamWriter(writer);
    return bytes;
}

// The reader type cannot be deduced and must be named by the caller; it decides which byte order
// the data is taken to have.
template <typename Reader> void ReadObject(Object& object, const LabelVector<uint8_t>& bytes, uint32_t flags = 0)
{
    Reader reader(flags);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    // Settled at compile time, so each reader type is compiled only with the transfer method that
    // accepts it.
    if constexpr (std::is_same_v<Reader, SwappedBinaryStreamReader>)
        object.TransferSwappedBinaryStreamReader(reader);
    else
        object.TransferBinaryStreamReader(reader);
    // Ends the cursor while its source still exists: source is declared after the reader and is
    // destroyed before it.
    reader.GetCursor().End();
}

// The stored type tree describes the layout of the bytes, which may differ from the fields the
// object has now.
inline void ReadObjectTolerant(Object& object, const LabelVector<uint8_t>& bytes, const TypeTree& stored,
                               uint32_t flags = 0)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(flags, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    object.TransferVersionTolerantReader(reader);
    reader.End();
}
