/*
 * Keeps a table from engine texture IDs to Metal textures and moves pixels into, between and out
 * of them. The upload entry points all end in UploadTexture, which creates and registers the
 * native texture when the ID has none, then writes it face by face and level by level. The table
 * is shared state behind m_TextureLock, and GetTexture hands out a reference that stays usable
 * after the lock is released. Render surfaces hold their textures in slots of their own and also
 * enter the table when they have an ID. Copies, mip generation and readbacks must end the current
 * render encoder first, so they clear m_InPass.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Requested for both colour and depth storage. CreateSurfaceTexture replaces it with plain shader
// read when MetalTextureUsageSupported() says no.
constexpr uint32_t kSurfaceUsage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;

// One row of the upload table: an engine format, the engine format its pixels are rewritten to
// first, and the Metal pixel format for linear and sRGB sampling.
struct FormatMapping
{
    int format;
    int converted; // 0: uploaded as is
    // Both columns hold the same value where the row makes no sRGB distinction, so asking for sRGB
    // then changes nothing.
    uint32_t linear, sRGB;
};
// Searched from the top by engine format, so row order does not matter as long as each format
// appears once. The row {3, 4, 70, 71} means that format 3 is rewritten on the CPU to format 4 and
// stored as pixel format 70, or 71 for sRGB.
const FormatMapping kTextureFormats[] = {
    {1, 0, 1, 1},      {2, 13, 42, 42},   {13, 0, 42, 42},   {3, 4, 70, 71},    {5, 4, 70, 71},    {8, 4, 70, 71},
    {4, 0, 70, 71},    {6, 0, 125, 125},  {20, 0, 125, 125}, {7, 0, 40, 40},    {9, 0, 20, 20},    {14, 0, 80, 81},
    {15, 0, 25, 25},   {16, 0, 65, 65},   {17, 0, 115, 115}, {18, 0, 55, 55},   {19, 0, 105, 105}, {21, 0, 240, 240},
    {22, 0, 93, 93},   {30, 0, 160, 161}, {31, 0, 164, 165}, {32, 0, 162, 163}, {33, 0, 166, 167}, {41, 0, 170, 170},
    {42, 0, 172, 172}, {43, 0, 174, 174}, {44, 0, 176, 176}, {45, 0, 180, 181}, {46, 0, 182, 183}, {47, 0, 178, 179},
    {48, 0, 204, 186}, {54, 0, 204, 186}, {49, 0, 206, 188}, {55, 0, 206, 188}, {50, 0, 208, 190}, {56, 0, 208, 190},
    {51, 0, 212, 194}, {57, 0, 212, 194}, {52, 0, 216, 198}, {58, 0, 216, 198}, {53, 0, 218, 200}, {59, 0, 218, 200},
    {62, 0, 30, 31},   {63, 0, 10, 11},
};

// Indexed directly by render-texture format, so a row's position is its key and rows can't be
// reordered. The pair {0, 0} marks a format without colour storage. The 26 rows must stay in step
// with the range check in MetalPixelFormatForRenderTextureFormat.
const uint32_t kRenderTextureFormats[26][2] = {
    {80, 81},   {0, 0},     {115, 115}, {0, 0},     {40, 40}, {42, 42}, {41, 41},   {70, 71}, {90, 90},
    {92, 92},   {110, 110}, {125, 125}, {105, 105}, {65, 65}, {55, 55}, {25, 25},   {10, 11}, {123, 123},
    {103, 103}, {53, 53},   {80, 81},   {0, 0},     {92, 92}, {60, 60}, {113, 113}, {30, 31},
};

// The sample count matters only in the default case; 3D, cube and array textures keep their type
// whatever samples is.
MTLTextureType TextureTypeFor(TextureDimension dimension, uint32_t samples)
{
    switch (dimension)
    {
    case kTexDim3D:
        return MTLTextureType3D;
    case kTexDimCube:
        return MTLTextureTypeCube;
    case kTexDim2DArray:
        return MTLTextureType2DArray;
    default:
        return samples >= 2 ? MTLTextureType2DMultisample : MTLTextureType2D;
    }
}

// Counts mip levels by halving the largest side until it reaches 1, rounding down. 256x64x1 gives
// 9 levels, and 5x5x1 goes 5, 2, 1 and gives 3. A size of zero still gives one level.
int FullChain(int width, int height, int depth)
{
    int levels = 1;
    for (int size = std::max({width, height, depth}); size > 1; size >>= 1)
        ++levels;
    return levels;
}

} // namespace

// Returns 0 for a format the table lacks, which UploadTexture takes as the signal to decode on the
// CPU. convertedFormat is written in every case and equals format unless the row asks for a
// rewrite.
uint32_t MetalPixelFormatForTextureFormat(int format, bool sRGB, int& convertedFormat)
{
    convertedFormat = format;
    for (const FormatMapping& row : kTextureFormats)
        if (row.format == format)
        {
            if (row.converted != 0)
                convertedFormat = row.converted;
            return sRGB ? row.sRGB : row.linear;
        }
    return 0;
}

// An index outside the table and a {0, 0} row both come back as 0, so callers need a single test
// for "no storage".
uint32_t MetalPixelFormatForRenderTextureFormat(int format, bool sRGB)
{
    if (format < 0 || format >= 26)
        return 0;
    return kRenderTextureFormats[format][sRGB ? 1 : 0];
}

// --- Registry ---

void GfxDeviceMetal::RegisterTexture(TextureID texture, const MTLRef<MTLTexture>& native, uint8_t samplerFlags)
{
    m_TextureLock.WriteLock();
    // A known ID gets only its texture swapped. Its sampler key stays, so filter and wrap settings
    // survive a new native texture, and samplerFlags is ignored on that path.
    auto it = m_Textures.find(texture.m_ID);
    if (it != m_Textures.end())
        it->second.texture = native;
    else
    {
        TextureRecord record;
        record.texture = native;
        // The whole key is zeroed before byte 7 takes the flags, so a new record starts with
        // defined bytes where SetTextureParams has not yet written.
        std::memset(record.samplerKey, 0, sizeof(record.samplerKey));
        record.samplerKey[7] = samplerFlags;
        m_Textures.emplace(texture.m_ID, record);
    }
    m_TextureLock.WriteUnlock();
    // Done after the lock is released. The ID map gets a bare pointer, and it is the reference in
    // m_Textures that keeps the texture behind it alive.
    TextureIdMap::Register(texture, reinterpret_cast<intptr_t>(native.get()), kTexDimAny);
}

// The reference is copied while the read lock is held, so a delete on another thread can remove
// the record without pulling the texture from under the caller. An unknown ID gives null.
MTLRef<MTLTexture> GfxDeviceMetal::GetTexture(TextureID texture) const
{
    m_TextureLock.ReadLock();
    auto it = m_Textures.find(texture.m_ID);
    MTLRef<MTLTexture> found = it != m_Textures.end() ? it->second.texture : nullptr;
    m_TextureLock.ReadUnlock();
    return found;
}

size_t GfxDeviceMetal::GetTextureCount() const
{
    m_TextureLock.ReadLock();
    const size_t count = m_Textures.size();
    m_TextureLock.ReadUnlock();
    return count;
}

// Erasing an unknown ID does nothing. After a delete, the next upload to the same ID finds no
// record and builds a new native texture, which is how an ID can change size or format.
void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    m_TextureLock.WriteLock();
    m_Textures.erase(texture.m_ID);
    m_TextureLock.WriteUnlock();
    TextureIdMap::Unregister(texture);
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    DeleteTexture(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension)
{
    (void)dimension;
    // A native pointer from a plug-in: only textures this device made can be taken by reference.
    MTLTexture* raw = reinterpret_cast<MTLTexture*>(nativeTexture);
    // There is no index by native pointer, so this walks the whole table. A pointer that matches
    // no record leaves found null and the call has no effect.
    m_TextureLock.ReadLock();
    MTLRef<MTLTexture> found;
    for (const auto& entry : m_Textures)
        if (entry.second.texture.get() == raw)
            found = entry.second.texture;
    // The read lock has to be released before RegisterTexture, which takes the write lock on the
    // same object.
    m_TextureLock.ReadUnlock();
    // The value 2 sets bit 1 of samplerKey[7] if the ID is new. SetTextureParams rewrites bit 0
    // only, so this mark stays for the life of the record.
    if (found != nullptr)
        RegisterTexture(texture, found, 2);
}

// The local reference ends with the call, so the returned address carries no ownership. It is good
// only while the table or another holder keeps the texture.
intptr_t GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    return reinterpret_cast<intptr_t>(GetTexture(texture).get());
}

// Allocates an ID only when there is a texture to attach to it. With a null native texture the ID
// comes back as it was, so an invalid ID can be returned and callers have to check.
TextureID GfxDeviceMetal::RegisterNativeTextureID(TextureID texture, const MTLRef<MTLTexture>& native)
{
    if (!texture.IsValid() && native != nullptr)
        texture = AllocateTextureID();
    if (texture.IsValid() && native != nullptr)
        RegisterTexture(texture, native, 0);
    return texture;
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, TextureDimension dimension, const GfxTextureParams& params)
{
    (void)dimension;
    m_TextureLock.WriteLock();
    auto it = m_Textures.find(texture.m_ID);
    // Settings for an ID without a record are dropped, not remembered, so the texture has to be
    // uploaded or registered before its parameters are set.
    if (it != m_Textures.end())
    {
        it->second.samplerKey[4] = static_cast<uint8_t>(params.filter);
        it->second.samplerKey[5] = static_cast<uint8_t>(params.wrap);
        it->second.samplerKey[6] = static_cast<uint8_t>(params.anisotropy);
        // Only bit 0 follows hasMips and the other flag bits are kept. A key byte of 2 becomes 3
        // with mips and goes back to 2 without them.
        it->second.samplerKey[7] = static_cast<uint8_t>((it->second.samplerKey[7] & ~1u) | (params.hasMips ? 1u : 0u));
    }
    m_TextureLock.WriteUnlock();
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (MTLRef<MTLTexture> native = GetTexture(texture))
        native->setLabel(name);
}

// --- Uploads ---

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data,
                                     size_t dataSize, int width, int height, int format, int mipCount,
                                     uint32_t uploadFlags, int usageMode, int colorSpace)
{
    (void)uploadFlags;
    (void)usageMode;
    // This entry carries one image, so a cube dimension is treated as plain 2D; otherwise
    // UploadTexture would expect six faces in the data. The final 0 means that no stride between
    // faces is given.
    UploadTexture(texture, dimension == kTexDimCube ? kTexDim2D : dimension, format, data, dataSize, width, height, 1,
                  mipCount, colorSpace, 0);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                       int width, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    (void)uploadFlags;
    // A negative size would turn into a huge stride when cast to size_t below.
    if (faceDataSize < 0)
        return;
    // Cube faces are square, so width serves for both sides. faceDataSize is the distance from one
    // face to the next and may be larger than the face's own levels.
    UploadTexture(texture, kTexDimCube, format, data, dataSize, width, width, 1, mipCount, colorSpace,
                  static_cast<size_t>(faceDataSize));
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t uploadFlags)
{
    (void)uploadFlags;
    // Passing 0 for colorSpace selects the linear pixel format, because UploadTexture picks sRGB
    // only for the value 1.
    UploadTexture(texture, kTexDim3D, format, data, dataSize, width, height, depth, mipCount, 0, 0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t sliceSize, int width,
                                          int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags)
{
    (void)uploadFlags;
    // Keeps the product of slice size and count below from overflowing. A wrapped total would be a
    // small number and defeat the length check in UploadTexture.
    if (sliceCount <= 0 || sliceSize > SIZE_MAX / static_cast<size_t>(sliceCount))
        return;
    UploadTexture(texture, kTexDim2DArray, format, data, sliceSize * static_cast<size_t>(sliceCount), width, height,
                  sliceCount, mipCount, 0, sliceSize);
}

// Expects the faces or array slices one after another, each with its own mip chain from the
// largest level down. In a 3D texture, the depth slices of a level are contiguous. The steps are
// to choose the stored format, measure how many whole levels the data covers, find or create the
// native texture, then write it one 2D slice at a time.
void GfxDeviceMetal::UploadTexture(TextureID texture, TextureDimension dimension, int format, const uint8_t* data,
                                   size_t dataSize, int width, int height, int depthOrSlices, int mipCount,
                                   int colorSpace, size_t faceStride)
{
    if (width <= 0 || height <= 0 || depthOrSlices <= 0 || !texture.IsValid())
        return;
    int converted = format;
    uint32_t pixelFormat = MetalPixelFormatForTextureFormat(format, colorSpace == 1, converted);
    // Formats the device cannot sample are decoded on the CPU and uploaded as RGBA8.
    const bool decode = pixelFormat == 0 || !GetGraphicsCaps().supportsTextureFormat[format];
    // The zero test above comes first, so supportsTextureFormat is indexed only with formats the
    // table lists.
    if (decode)
    {
        converted = kTexFormatRGBA32;
        pixelFormat = colorSpace == 1 ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
    }
    const bool is3D = dimension == kTexDim3D;
    // depthOrSlices has two meanings: for an array it is the number of images to loop over, and
    // for a 3D texture it is the depth, which halves with each level.
    const int faces = dimension == kTexDimCube ? 6 : dimension == kTexDim2DArray ? depthOrSlices : 1;
    const int depth = is3D ? depthOrSlices : 1;
    // A mipCount of zero or less counts as 1, and too large a count is cut to the full chain:
    // 256x256 with mipCount 20 gives 9 levels. The chain of an int size has at most 31 levels, so
    // levelBytes has room for it.
    const int levels = std::min(FullChain(width, height, depth), std::max(1, mipCount));

    // Complete levels the data holds: short data uploads the leading whole levels only.
    uint64_t levelBytes[32] = {};
    // Sizes use the source format, since the data is still undecoded and unconverted here. At 4
    // bytes a pixel with unpadded rows, 4x4 with three levels takes 64 + 16 + 4 = 84 bytes.
    uint64_t faceBytes = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(1, width >> level), h = std::max(1, height >> level);
        const int d = is3D ? std::max(1, depth >> level) : 1;
        levelBytes[level] = GetImageSize(w, h, format) * static_cast<uint64_t>(d);
        faceBytes += levelBytes[level];
    }
    // Without a given stride the faces are taken to be packed with no gap between them.
    const uint64_t stride = faceStride != 0 ? faceStride : faceBytes;
    int completeLevels = levels;
    // The last face needs only its own levels, not a whole stride. Six faces of 84 bytes at a
    // stride of 100 therefore need 5 * 100 + 84 = 584 bytes. Null data also takes this branch.
    if (data == nullptr || static_cast<uint64_t>(faces - 1) * stride + faceBytes > dataSize || stride < faceBytes)
    {
        // Counts leading levels for as long as they fit. A single image that needs 64 + 16 + 4
        // bytes but comes with 80 keeps two levels. With null data the count stays 0, and the
        // native texture is still created below with nothing written to it.
        uint64_t used = 0;
        completeLevels = 0;
        const uint64_t perFace = dataSize / static_cast<uint64_t>(faces);
        while (completeLevels < levels && data != nullptr && used + levelBytes[completeLevels] <= perFace &&
               (faceStride == 0 || used + levelBytes[completeLevels] <= faceStride))
            used += levelBytes[completeLevels++];
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Metal: texture %d data is %zu bytes, short of its %d levels; %d uploaded", texture.m_ID,
                      dataSize, levels, completeLevels);
        ErrorString(message);
    }

    // An ID that already has a texture keeps it, and the size, format and level count passed in
    // don't reshape it. Only the first upload, or one after DeleteTexture, fills in a descriptor.
    MTLRef<MTLTexture> native = GetTexture(texture);
    if (native == nullptr)
    {
        MTLTextureDescriptor desc;
        desc.textureType = TextureTypeFor(dimension, 1);
        desc.pixelFormat = pixelFormat;
        desc.width = static_cast<uint32_t>(width);
        desc.height = static_cast<uint32_t>(height);
        desc.depth = static_cast<uint32_t>(depth);
        // A cube keeps an array length of 1 because Metal takes its six faces from the texture
        // type.
        desc.arrayLength = dimension == kTexDim2DArray ? static_cast<uint32_t>(depthOrSlices) : 1;
        desc.mipmapLevelCount = static_cast<uint32_t>(levels);
        // The pixel-format-view flag lets the texture be viewed later in another format, such as
        // its sRGB counterpart.
        desc.usage = MetalTextureUsageSupported()
                         ? MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView
                         : MTLTextureUsageShaderRead;
        native = m_Device->newTextureWithDescriptor(desc);
        if (native == nullptr)
            return; // refused: the ID stays unregistered and nothing is uploaded
        RegisterTexture(texture, native, 0);
    }
    // Block size is read from the texture itself and not from the mapping above, since a reused
    // texture was created by an earlier call.
    MTLPixelFormatInfo info;
    if (!MTLGetPixelFormatInfo(native->pixelFormat(), info))
        return;
    std::vector<uint8_t> temporary;
    bool decodeFailed = false;
    // A reused texture can have fewer levels than the data, and writing past its last level would
    // be invalid.
    const int levelsToWrite = std::min<int>(completeLevels, static_cast<int>(native->mipmapLevelCount()));
    for (int face = 0; face < faces; ++face)
    {
        const uint8_t* source = data + static_cast<size_t>(face) * stride;
        for (int level = 0; level < levelsToWrite; ++level)
        {
            const int w = std::max(1, width >> level), h = std::max(1, height >> level);
            const int d = is3D ? std::max(1, depth >> level) : 1;
            // Bytes of one depth slice at this level. A 3D level is written slice by slice, so the
            // decode and conversion code below deals with flat images only.
            const size_t sourceSlice = static_cast<size_t>(GetImageSize(w, h, format));
            for (int z = 0; z < d; ++z)
            {
                const uint8_t* bytes = source + static_cast<size_t>(z) * sourceSlice;
                if (decode)
                {
                    // Decoded pixels take 4 bytes each. assign also resets what the previous slice
                    // left behind, and the vector keeps its memory between rounds.
                    temporary.assign(static_cast<size_t>(w) * h * 4, 0);
                    // decodeFailed limits the message to one per upload; without it a bad cube map
                    // could log once for each face and level.
                    if (!DecompressImage(format, kTexFormatRGBA32, w, h, bytes, w, h, temporary.data()) &&
                        !decodeFailed)
                    {
                        decodeFailed = true;
                        std::fill(temporary.begin(), temporary.end(), 0);
                        char message[128];
                        std::snprintf(message, sizeof(message),
                                      "Metal: texture %d format %d could not be decoded; uploaded as zeros",
                                      texture.m_ID, format);
                        ErrorString(message);
                    }
                    bytes = temporary.data();
                }
                else if (converted != format)
                {
                    // Converted row by row because the row length differs between the two formats,
                    // so source and target offsets have to be worked out separately.
                    temporary.assign(static_cast<size_t>(GetImageSize(w, h, converted)), 0);
                    for (int row = 0; row < h; ++row)
                        ConvertPixelRow(format, bytes + static_cast<size_t>(row) * GetRowBytes(w, format), converted,
                                        temporary.data() + static_cast<size_t>(row) * GetRowBytes(w, converted), w);
                    bytes = temporary.data();
                }
                // Rounds up to whole blocks, because Metal measures rows of block formats in
                // blocks. A width of 5 with blocks 4 wide gives (5 + 3) / 4 = 2 blocks, or 16
                // bytes a row at 8 bytes a block. For formats with 1x1 blocks this is simply width
                // times pixel size.
                const uint32_t blocksWide = (static_cast<uint32_t>(w) + info.blockWidth - 1) / info.blockWidth;
                const size_t rowBytes = static_cast<size_t>(blocksWide) * info.bytesPerBlock;
                MTLRegion region{{0, 0, static_cast<uint32_t>(z)},
                                 {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1}};
                // A 3D slice is addressed through the region's z origin and keeps slice 0, while a
                // cube face or array layer is addressed through the slice argument and keeps z at
                // 0.
                native->replaceRegion(region, static_cast<uint32_t>(level),
                                      dimension == kTexDim3D ? 0u : static_cast<uint32_t>(face), bytes, rowBytes, 0);
            }
            // Steps by the source size of the level, all depth slices included, even when the
            // pixels written came from the temporary buffer.
            source += static_cast<size_t>(levelBytes[level]);
        }
    }
}

// Writes the bytes as they come, with no decoding or conversion, so format must have the same
// memory layout as the native texture. It never creates a texture: an unknown ID is ignored.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mip, int x,
                                            int y, int width, int height, int format)
{
    MTLRef<MTLTexture> native = GetTexture(texture);
    if (native == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || mip < 0)
        return;
    // replaceRegion gets no buffer length and would read past the end of short data, so the size
    // has to be checked here.
    if (GetImageSize(width, height, format) > dataSize)
    {
        ErrorString("Metal: texture sub-data shorter than its region; nothing uploaded");
        return;
    }
    native->replaceRegion(MTLRegionMake2D(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                          static_cast<uint32_t>(width), static_cast<uint32_t>(height)),
                          static_cast<uint32_t>(mip), data, static_cast<size_t>(GetRowBytes(width, format)));
}

// --- Copies ---

void GfxDeviceMetal::CopyTextureImpl(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                     int height, TextureID destination, int destinationElement, int destinationMip,
                                     int dx, int dy, bool wholeElements, bool region)
{
    MTLRef<MTLTexture> from = GetTexture(source);
    MTLRef<MTLTexture> to = GetTexture(destination);
    if (from == nullptr || to == nullptr)
        return;
    MTLPixelFormatInfo fi, ti;
    if (!MTLGetPixelFormatInfo(from->pixelFormat(), fi) || !MTLGetPixelFormatInfo(to->pixelFormat(), ti))
        return;
    // Different formats pass when their blocks match in bytes and width, as with RGBA8 and its
    // sRGB form: the blit moves raw blocks and converts no values.
    if (from->pixelFormat() != to->pixelFormat() &&
        (fi.bytesPerBlock != ti.bytesPerBlock || fi.blockWidth != ti.blockWidth))
    {
        // A drawn copy between formats needs the internal blit program of the draw path.
        ErrorString("Metal: copy between textures of different pixel formats is not supported");
        return;
    }
    (void)region;
    // Metal allows one open encoder per command buffer, so the render encoder must end before a
    // blit encoder starts. Ending it ends the pass too, hence the cleared flag.
    EndRenderEncoder();
    m_InPass = false;
    EnsureCommandBuffer();
    if (m_Command.commandBuffer == nullptr)
        return;
    MTLRef<MTLBlitCommandEncoder> blit = m_Command.commandBuffer->blitCommandEncoder();
    const int elements = wholeElements ? static_cast<int>(from->SliceCount()) : 1;
    const int mips = wholeElements ? static_cast<int>(std::min(from->mipmapLevelCount(), to->mipmapLevelCount())) : 1;
    for (int e = 0; e < elements; ++e)
        for (int m = 0; m < mips; ++m)
        {
            const uint32_t sm = static_cast<uint32_t>(wholeElements ? m : sourceMip);
            const uint32_t dm = static_cast<uint32_t>(wholeElements ? m : destinationMip);
            // Never less than one block, since a block format can't be copied in smaller units. A
            // width of 2 with blocks 4 wide is copied as 4, and for ordinary formats the floor is
            // one pixel. The height below works the same way.
            const uint32_t w =
                std::max<uint32_t>(fi.blockWidth, static_cast<uint32_t>(width) >> (wholeElements ? m : 0));
            const uint32_t h =
                std::max<uint32_t>(fi.blockHeight, static_cast<uint32_t>(height) >> (wholeElements ? m : 0));
            blit->copyFromTexture(from, static_cast<uint32_t>(wholeElements ? e : sourceElement), sm,
                                  MTLOrigin{static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0}, MTLSize{w, h, 1},
                                  to, static_cast<uint32_t>(wholeElements ? e : destinationElement), dm,
                                  MTLOrigin{static_cast<uint32_t>(dx), static_cast<uint32_t>(dy), 0});
        }
    // An encoder left open would block the next encoder and the commit of this command buffer.
    blit->endEncoding();
}

// Copies element 0, mip 0 only, at the size of the source, so the destination must be at least
// that large.
void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    MTLRef<MTLTexture> from = GetTexture(source);
    if (from == nullptr)
        return;
    CopyTextureImpl(source, 0, 0, 0, 0, static_cast<int>(from->width()), static_cast<int>(from->height()), destination,
                    0, 0, 0, 0, false, false);
}

void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceUnused,
                                        TextureID destination, int destinationElement, int destinationMip,
                                        int destinationUnused)
{
    (void)sourceUnused;
    (void)destinationUnused;
    MTLRef<MTLTexture> from = GetTexture(source);
    if (from == nullptr || sourceMip < 0)
        return;
    // The extent is that of the chosen source level, not the base size. For mip 2 of a 256x256
    // texture that is 64x64.
    CopyTextureImpl(source, sourceElement, sourceMip, 0, 0, static_cast<int>(from->LevelWidth(sourceMip)),
                    static_cast<int>(from->LevelHeight(sourceMip)), destination, destinationElement, destinationMip, 0,
                    0, false, false);
}

void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                       int width, int height, TextureID destination, int destinationElement,
                                       int destinationMip, int destinationX, int destinationY)
{
    // CopyTextureImpl casts these values to unsigned, where a negative offset would become a huge
    // one, so they are stopped here.
    if (sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0)
        return;
    CopyTextureImpl(source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination, destinationElement,
                    destinationMip, destinationX, destinationY, false, true);
}

void GfxDeviceMetal::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    // The mipmapped flag is also what made CreateSurfaceTexture allocate a full chain. Without it
    // the texture has one level and there is nothing to generate.
    if (surface == nullptr || (surface->flags & kSurfaceCreateMipmapped) == 0)
        return;
    RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    if (metal.texture == nullptr)
        return;
    // Encoders run in the order they were encoded, so ending the pass first places its draws
    // before the mip generation that reads them.
    EndRenderEncoder();
    EnsureCommandBuffer();
    if (m_Command.commandBuffer != nullptr)
    {
        MTLRef<MTLBlitCommandEncoder> blit = m_Command.commandBuffer->blitCommandEncoder();
        blit->generateMipmapsForTexture(SurfaceTexture(metal.texture));
        blit->endEncoding();
    }
    m_InPass = false;
}

// --- Render surfaces ---

size_t GfxDeviceMetal::GetRenderSurfaceStructSize(bool isColor)
{
    // The depth record derives from RenderSurfaceMetal and adds the single-sample slots. Shared
    // code can therefore cast either kind to RenderSurfaceMetal, but only a depth surface may be
    // cast further.
    return isColor ? sizeof(RenderSurfaceMetal) : sizeof(RenderDepthSurfaceMetal);
}

MTLRef<MTLTexture> GfxDeviceMetal::CreateSurfaceTexture(RenderSurfaceMetal& surface, uint32_t pixelFormat,
                                                        uint32_t usage)
{
    // A surface with the fallback flag gets a single-sample texture whatever sample count it
    // records.
    const uint32_t samples =
        (surface.flagsWord & kSurfaceFlagFallback) != 0 ? 1u : static_cast<uint32_t>(std::max(1, surface.samples));
    MTLTextureDescriptor desc;
    desc.textureType = TextureTypeFor(static_cast<TextureDimension>(surface.dimension), samples);
    desc.pixelFormat = pixelFormat;
    desc.width = static_cast<uint32_t>(std::max(1, surface.width));
    desc.height = static_cast<uint32_t>(std::max(1, surface.height));
    desc.depth = surface.dimension == kTexDim3D ? static_cast<uint32_t>(std::max(1, surface.depth)) : 1;
    desc.arrayLength = surface.dimension == kTexDim2DArray ? static_cast<uint32_t>(std::max(1, surface.depth)) : 1;
    // Depth counts towards the chain only for 3D surfaces. For an array it is the number of
    // layers, which does not shrink with the level.
    desc.mipmapLevelCount = (surface.flags & kSurfaceCreateMipmapped) != 0
                                ? static_cast<uint32_t>(FullChain(surface.width, surface.height,
                                                                  surface.dimension == kTexDim3D ? surface.depth : 1))
                                : 1;
    // Capped at 4 after the texture type was chosen, so a request for 8 samples still gives a
    // multisample texture, with 4 samples.
    desc.sampleCount = std::min(samples, 4u);
    desc.usage = MetalTextureUsageSupported() ? usage : MTLTextureUsageShaderRead;
    return m_Device->newTextureWithDescriptor(desc);
}

RenderSurfaceHandle GfxDeviceMetal::AllocRenderSurface(bool isColor)
{
    RenderSurfaceHandle surface = GfxThreadableDevice::AllocRenderSurface(isColor);
    // Remembers which handles came from this device; DeallocRenderSurface takes them out again.
    m_OwnSurfaces.insert(surface);
    return surface;
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    // Removed before the base class frees the record, so the set never holds a handle to freed
    // memory.
    m_OwnSurfaces.erase(surface);
    GfxThreadableDevice::DeallocRenderSurface(surface);
}

bool GfxDeviceMetal::CreateColorSurfaceStorage(RenderSurfaceHandle surface, int format)
{
    // Surfaces without storage report success, because their textures are supplied from outside,
    // as WrapNativeSurface does.
    if (surface == nullptr || (surface->flags & kSurfaceCreateNoStorage) != 0)
        return true;
    RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    const uint32_t pixelFormat =
        MetalPixelFormatForRenderTextureFormat(format, (surface->flags & kSurfaceCreateSRGB) != 0);
    if (pixelFormat == 0)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Metal: render-texture format %d has no colour storage", format);
        ErrorString(message);
        return false;
    }
    // A texture already in the slot is kept, so calling this again does not lose its contents. The
    // resolve texture further down is made anew each time.
    if (metal.texture == nullptr)
    {
        MTLRef<MTLTexture> texture = CreateSurfaceTexture(metal, pixelFormat, kSurfaceUsage);
        if (texture == nullptr)
            return false;
        AssignSurfaceTexture(metal.texture, texture);
        // Surfaces with an ID also enter the texture table, so GetTexture, and with it the copy
        // functions, can find them like uploaded textures.
        TextureID id;
        id.m_ID = surface->textureID;
        if (id.IsValid())
            RegisterTexture(id, texture, 0);
    }
    // Metal can't read multisample pixels directly from the CPU, so a single-sample companion
    // receives the resolved image. It takes everything but sample count and type from the main
    // texture's descriptor, and ReadSurfacePixels and GrabIntoRenderTexture prefer it.
    if (surface->samples > 1)
    {
        MTLTextureDescriptor resolve = SurfaceTexture(metal.texture)->descriptor();
        resolve.sampleCount = 1;
        resolve.textureType = MTLTextureType2D;
        MTLRef<MTLTexture> texture = m_Device->newTextureWithDescriptor(resolve);
        if (texture != nullptr)
        {
            const std::string label = SurfaceTexture(metal.texture)->label();
            if (!label.empty())
                texture->setLabel((label + " resolved").c_str());
        }
        AssignSurfaceTexture(metal.resolveOrStencil, texture);
    }
    return true;
}

bool GfxDeviceMetal::CreateDepthSurfaceStorage(RenderSurfaceHandle surface, int depthFormat)
{
    if (surface == nullptr || (surface->flags & kSurfaceCreateNoStorage) != 0)
        return true;
    RenderDepthSurfaceMetal& metal = *static_cast<RenderDepthSurfaceMetal*>(surface);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The companions are dropped before anything is built. Otherwise a surface rebuilt without
    // stencil, or with one sample, would keep the old ones.
    AssignSurfaceTexture(metal.resolveOrStencil, nullptr);
    AssignSurfaceTexture(metal.singleSampleDepth, nullptr);
    AssignSurfaceTexture(metal.singleSampleStencil, nullptr);
    if (depthFormat == 0)
        return true;
    // Depth is Depth32Float for every nonzero depthFormat. The value 2 adds a separate Stencil8
    // texture below, not a combined format.
    MTLRef<MTLTexture> depth = CreateSurfaceTexture(metal, MTLPixelFormatDepth32Float, kSurfaceUsage);
    if (depth == nullptr)
        return false;
    AssignSurfaceTexture(metal.texture, depth);
    // A template for the single-sample companions. It starts with the depth pixel format and is
    // switched to stencil after the depth companion has been made from it.
    MTLTextureDescriptor single = depth->descriptor();
    single.sampleCount = 1;
    single.textureType = MTLTextureType2D;
    if (surface->samples > 1 && caps.metalHasGPUFamily3)
        AssignSurfaceTexture(metal.singleSampleDepth, m_Device->newTextureWithDescriptor(single));
    if (depthFormat == 2)
    {
        // Starting from the depth texture's descriptor gives the stencil the same size and sample
        // count, which attachments of one render pass must share.
        MTLTextureDescriptor stencil = depth->descriptor();
        stencil.pixelFormat = MTLPixelFormatStencil8;
        AssignSurfaceTexture(metal.resolveOrStencil, m_Device->newTextureWithDescriptor(stencil));
        if (surface->samples > 1 && caps.metalHasGPUFamily3)
        {
            single.pixelFormat = MTLPixelFormatStencil8;
            AssignSurfaceTexture(metal.singleSampleStencil, m_Device->newTextureWithDescriptor(single));
        }
    }
    // Without GPU family 3, the companions depend on the fallback flag and not on the sample
    // count.
    if (!caps.metalHasGPUFamily3)
    {
        metal.depthFormat = depthFormat;
        if ((metal.flagsWord & kSurfaceFlagFallback) != 0)
        {
            // The template still has the depth pixel format at this point, because the branch that
            // switches it to stencil earlier runs only with GPU family 3.
            AssignSurfaceTexture(metal.singleSampleDepth, m_Device->newTextureWithDescriptor(single));
            if (depthFormat == 2)
            {
                single.pixelFormat = MTLPixelFormatStencil8;
                AssignSurfaceTexture(metal.singleSampleStencil, m_Device->newTextureWithDescriptor(single));
            }
        }
    }
    return true;
}

// Releases the textures but not the record itself, so storage can be created again for the same
// handle. DestroyNativeSurface frees the record as well.
void GfxDeviceMetal::DestroyRenderSurfaceStorage(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    TextureID id;
    id.m_ID = surface->textureID;
    // A back buffer's ID is left in the table even though its surface lets go of the texture.
    if (id.IsValid() && !surface->backBuffer)
        DeleteTexture(id);
    AssignSurfaceTexture(metal.texture, nullptr);
    AssignSurfaceTexture(metal.resolveOrStencil, nullptr);
    // Only depth surfaces were allocated with the extra slots, so the cast below is valid only
    // after this test.
    if (!surface->colorSurface)
    {
        RenderDepthSurfaceMetal& depth = static_cast<RenderDepthSurfaceMetal&>(metal);
        AssignSurfaceTexture(depth.singleSampleDepth, nullptr);
        AssignSurfaceTexture(depth.singleSampleStencil, nullptr);
    }
}

void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceHandle destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal& to = *static_cast<RenderSurfaceMetal*>(destination);
    const RenderSurfaceMetal& from = *static_cast<const RenderSurfaceMetal*>(source);
    // Has to be compared before the base fields are assigned, since that overwrites the
    // destination's size and the two would always match.
    const bool sameSize = to.width == from.width && to.height == from.height && to.depth == from.depth;
    // Saved and put back after the assignment because it tells which record type was allocated for
    // the destination, and a copy can't change that.
    const uint8_t color = to.colorSurface;
    *static_cast<RenderSurfaceBase*>(&to) = *static_cast<const RenderSurfaceBase*>(&from);
    to.colorSurface = color;
    // No pixels are copied: afterwards both surfaces refer to the same native textures.
    AssignSurfaceTexture(to.texture, SurfaceTexture(from.texture));
    AssignSurfaceTexture(to.resolveOrStencil, SurfaceTexture(from.resolveOrStencil));
    if (!sameSize)
        to.flagsWord = from.flagsWord;
    // Both sides must be depth records before either is cast. Between a colour and a depth surface
    // only the shared fields and slots are copied.
    if (!color && !from.colorSurface)
    {
        RenderDepthSurfaceMetal& toDepth = static_cast<RenderDepthSurfaceMetal&>(to);
        const RenderDepthSurfaceMetal& fromDepth = static_cast<const RenderDepthSurfaceMetal&>(from);
        if (!sameSize)
            toDepth.depthFormat = fromDepth.depthFormat;
        AssignSurfaceTexture(toDepth.singleSampleDepth, SurfaceTexture(fromDepth.singleSampleDepth));
        AssignSurfaceTexture(toDepth.singleSampleStencil, SurfaceTexture(fromDepth.singleSampleStencil));
    }
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (surface == nullptr || (surface->flags & kSurfaceCreateNoStorage) != 0)
        return;
    RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    // Each slot needs two tests, as the slot itself can be null and so can the reference inside
    // it. On a depth surface the second slot is the stencil, so both textures get the same label.
    for (SurfaceTextureRef slot : {metal.texture, metal.resolveOrStencil})
        if (slot != nullptr && *slot != nullptr)
            (*slot)->setLabel(name);
}

RenderSurfaceBase* GfxDeviceMetal::WrapNativeSurface(RenderSurfaceBase* existing, bool color,
                                                     const MTLRef<MTLTexture>& texture,
                                                     const MTLRef<MTLTexture>& resolveOrStencil, int width, int height,
                                                     int samples)
{
    // A target's texture may change under the same record.
    m_PipelineMemo.valid = false;
    // Reusing the record keeps handles held elsewhere valid. Its kind was fixed when it was
    // allocated, so existing must have been created with the same color value.
    RenderSurfaceBase* surface = existing != nullptr ? existing : AllocRenderSurface(color);
    RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    metal.width = width;
    metal.height = height;
    metal.depth = 1;
    // Clamped to 1 through 4: a count of 0 becomes 1, and 8 becomes 4.
    metal.samples = std::min(4, std::max(1, samples));
    metal.dimension = kTexDim2D;
    metal.colorSurface = color ? 1 : 0;
    // Makes the storage functions skip this surface, so they don't replace the supplied texture
    // with one of their own.
    metal.flags |= kSurfaceCreateNoStorage;
    AssignSurfaceTexture(metal.texture, texture);
    AssignSurfaceTexture(metal.resolveOrStencil, resolveOrStencil);
    // Derived from the textures supplied, with the numbering CreateDepthSurfaceStorage uses: 2
    // with a stencil texture, 1 with depth alone.
    if (!color && texture != nullptr)
        static_cast<RenderDepthSurfaceMetal&>(metal).depthFormat = resolveOrStencil != nullptr ? 2 : 1;
    return surface;
}

void GfxDeviceMetal::DestroyNativeSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The textures go first because releasing them reads the record, which the next call frees.
    DestroyRenderSurfaceStorage(surface);
    DeallocRenderSurface(surface);
}

// --- Readbacks ---

bool GfxDeviceMetal::ReadSurfacePixels(RenderSurfaceBase* surface, int x, int y, int width, int height, int imageFormat,
                                       void* destination, int destinationRowBytes)
{
    if (surface == nullptr || width <= 0 || height <= 0 || destination == nullptr)
        return false;
    RenderSurfaceMetal& metal = *static_cast<RenderSurfaceMetal*>(surface);
    // Reading splits the current pass in two. The load actions are reset so that those chosen for
    // the start of the pass are not applied again when it is reopened.
    for (RenderSurfaceBase* active : {static_cast<RenderSurfaceBase*>(m_Active.color[0]), m_Active.depth})
        if (active != nullptr)
            active->loadAction = 0;
    m_Active.colorLoadAction[0] = 0;
    m_Active.depthLoadAction = 0;
    // For a colour surface this slot holds the resolved image. For a depth surface it holds the
    // stencil, so the main texture is used instead.
    MTLRef<MTLTexture> texture = SurfaceTexture(metal.resolveOrStencil);
    if (texture == nullptr || !metal.colorSurface)
        texture = SurfaceTexture(metal.texture);
    if (texture == nullptr)
        return false;
    EndRenderEncoder();
    // getBytes reads texture memory from the CPU and does not wait for queued GPU work, so the
    // drawing has to be submitted first. A new command buffer is then started for whatever
    // follows. This happens before the bounds check, so even a refused read has ended the pass.
    CommitCommandBuffer(true);
    StartCommandBuffer();
    // The caller counts y from the bottom and the texture from the top. In a texture 100 high, y
    // 10 with height 20 becomes 100 - 10 - 20 = 70.
    if (!GetFlipProjectionY())
        y = static_cast<int>(texture->height()) - y - height;
    // The signs are tested first, because the comparisons after them are unsigned and a negative
    // sum would look huge.
    if (x < 0 || y < 0 || static_cast<uint32_t>(x + width) > texture->width() ||
        static_cast<uint32_t>(y + height) > texture->height())
        return false;
    int sourceFormat = kTexFormatBGRA32;
    switch (texture->pixelFormat())
    {
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
        sourceFormat = kTexFormatRGBA32;
        break;
    case MTLPixelFormatRGBA16Float:
        sourceFormat = kTexFormatRGBAHalf;
        break;
    case MTLPixelFormatRGBA32Float:
        sourceFormat = kTexFormatRGBAFloat;
        break;
    default:
        break;
    }
    MTLPixelFormatInfo info;
    MTLGetPixelFormatInfo(texture->pixelFormat(), info);
    const size_t rowBytes = static_cast<size_t>(width) * info.bytesPerBlock;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    texture->getBytes(rows.data(), rowBytes,
                      MTLRegionMake2D(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                                      static_cast<uint32_t>(height)),
                      0);
    // The texture's rows are top first; the engine's images are bottom first unless flipped.
    for (int row = 0; row < height; ++row)
    {
        // Without the flip the rows are taken in reverse: for a height of 3, destination row 0
        // comes from row 2 of the read block.
        const int from = GetFlipProjectionY() ? row : height - 1 - row;
        ConvertPixelRow(sourceFormat, rows.data() + static_cast<size_t>(from) * rowBytes, imageFormat,
                        static_cast<uint8_t*>(destination) + static_cast<size_t>(row) * destinationRowBytes, width);
    }
    return true;
}

bool GfxDeviceMetal::ReadbackScreenPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    const MetalShellHooks& hooks = GetMetalShellHooks();
    // The hook runs before the read, so anything it does to the back buffer is already in the
    // pixels returned.
    if (hooks.frameResolved != nullptr)
        hooks.frameResolved();
    // Rows are packed at 4 bytes a pixel, so rgba must hold width * height * 4 bytes.
    const bool ok = ReadSurfacePixels(m_BackColor, x, y, width, height, kTexFormatRGBA32, rgba, width * 4);
    return ok;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destinationX,
                                   int destinationY)
{
    // target is a view into the caller's image, and writing through it fills that image in place.
    // Its own size is used for the read, because clipping can make it smaller than the area
    // requested.
    ImageReference target = image.ClipImage(destinationX, destinationY, width, height);
    const bool ok = target.GetImageData() != nullptr &&
                    ReadSurfacePixels(m_Active.color[0], x, y, target.GetWidth(), target.GetHeight(),
                                      target.GetFormat(), target.GetImageData(), target.GetRowBytes());
    // The read ended the encoder and replaced the command buffer, so state set on the old encoder
    // no longer applies and must be sent again. This is done even when the read fails.
    m_InPass = false;
    InvalidateState();
    return ok;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                           int width, int height)
{
    (void)depth;
    // Opens the pass if none is running, so the source's pending load or clear is encoded before
    // its pixels are taken. Without an encoder the grab is dropped.
    EnsureRenderPass();
    if (m_Command.renderEncoder == nullptr || color == nullptr || width <= 0 || height <= 0)
        return;
    RenderSurfaceMetal* source = ActiveColor(0);
    RenderSurfaceMetal& target = *static_cast<RenderSurfaceMetal*>(color);
    if (source == nullptr || target.texture == nullptr)
        return;
    MTLRef<MTLTexture> from = SurfaceTexture(source->resolveOrStencil);
    if (from == nullptr)
        from = SurfaceTexture(source->texture);
    MTLRef<MTLTexture> to = SurfaceTexture(target.texture);
    if (from == nullptr || to == nullptr)
        return;
    if (source->loadAction != 0)
        source->loadAction = 0;
    m_Active.colorLoadAction[0] = 0;
    m_Active.depthLoadAction = 0;
    // Turns a bottom-based y into the texture's top-based row, as ReadSurfacePixels does for
    // itself. From a height of 100, y 10 and height 20 give 70.
    const int sy = static_cast<int>(from->height()) - y - height;
    if (x < 0 || sy < 0 || static_cast<uint32_t>(x + width) > from->width() ||
        static_cast<uint32_t>(width) > to->width() || static_cast<uint32_t>(height) > to->height())
        return;
    // Equal formats allow a copy on the GPU within the same command buffer. Unequal ones go
    // through the CPU, which is far slower because the queued work must finish first.
    if (from->pixelFormat() == to->pixelFormat())
    {
        EndRenderEncoder();
        MTLRef<MTLBlitCommandEncoder> blit = m_Command.commandBuffer->blitCommandEncoder();
        blit->copyFromTexture(from, 0, 0, MTLOrigin{static_cast<uint32_t>(x), static_cast<uint32_t>(sy), 0},
                              MTLSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1}, to, 0, 0,
                              MTLOrigin{});
        blit->endEncoding();
        m_GrabBlits++;
    }
    else
    {
        // Half-float RGBA takes 8 bytes a pixel and serves as the intermediate format, so values
        // above 1 survive on the way to a float target.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 8);
        // Gets the original y and not sy, because ReadSurfacePixels does its own flip and a second
        // one would undo it.
        if (ReadSurfacePixels(source, x, y, width, height, kTexFormatRGBAHalf, pixels.data(), width * 8))
        {
            MTLPixelFormatInfo info;
            MTLGetPixelFormatInfo(to->pixelFormat(), info);
            std::vector<uint8_t> converted(static_cast<size_t>(width) * height * info.bytesPerBlock);
            // Must match the pixel layout of the target, since replaceRegion stores these bytes
            // without converting them.
            int targetFormat =
                to->pixelFormat() == MTLPixelFormatRGBA16Float   ? kTexFormatRGBAHalf
                : to->pixelFormat() == MTLPixelFormatRGBA32Float ? kTexFormatRGBAFloat
                : (to->pixelFormat() == MTLPixelFormatBGRA8Unorm || to->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB)
                    ? kTexFormatBGRA32
                    : kTexFormatRGBA32;
            // Rows came bottom first; the texture wants top first.
            for (int row = 0; row < height; ++row)
                ConvertPixelRow(kTexFormatRGBAHalf, pixels.data() + static_cast<size_t>(height - 1 - row) * width * 8,
                                targetFormat, converted.data() + static_cast<size_t>(row) * width * info.bytesPerBlock,
                                width);
            to->replaceRegion(MTLRegionMake2D(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)), 0,
                              converted.data(), static_cast<size_t>(width) * info.bytesPerBlock);
        }
        m_GrabReadbacks++;
    }
    // Both branches have ended the render encoder, so the next draw needs a new pass with its
    // state set again.
    m_InPass = false;
    InvalidateState();
}
