/*
 * Decides which format a texture gets on the GPU, allocates its storage and sends pixels to GL,
 * converting or decoding them on the CPU where the stored format differs from the source. Whole
 * textures and sub-rectangles both take their stored format from GetUploadTextureFormat, so a
 * later partial update matches the first upload. GL names and sizes live in the registry's
 * records, while tile geometry of sparse textures sits in a separate map keyed by texture ID. A
 * sparse texture must be created before its tiles are uploaded, because tiles for an ID absent
 * from that map are ignored.
 */
#include "Runtime/GfxDevice/GLES/TextureUploadsGLES.h"

#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace
{
bool IsSupported(const GraphicsCaps& caps, int format)
{
    // The range test comes first so that the format never indexes the caps table with a negative
    // value or one of 64 and above.
    return format >= 0 && format < 64 && caps.supportsTextureFormat[format];
}

// Bytes of one level including its depth, or 0 on overflow of the 64-bit sum.
uint64_t LevelBytes(int width, int height, int depth, int format, int level)
{
    // Each dimension halves per level but stops at 1: a 256 x 64 texture at level 7 gives 2 x 1,
    // since 64 >> 7 is 0.
    const int w = std::max(1, width >> level);
    const int h = std::max(1, height >> level);
    const int d = std::max(1, depth >> level);
    return GetImageSize(w, h, format) * static_cast<uint64_t>(d);
}

// What tile uploads need to know later: the size of level 0, the tile size GL reported, and the
// tail value, kept as sparseLevels. Levels below sparseLevels have their pages committed tile by
// tile.
struct SparseRecord
{
    int width, height, tileWidth, tileHeight, sparseLevels, formatRow;
};
core::hash_map<int32_t, SparseRecord>& SparseTextures()
{
    // Built on the first call and shared by the whole process rather than owned by a device, so
    // entries stay until they are forgotten explicitly.
    static core::hash_map<int32_t, SparseRecord> records(kMemGfxDevice);
    return records;
}
} // namespace

// Slices lie directly behind each other with no row padding. For 4 x 2 RGBA32 pixels a row is 16
// bytes, so slice 1 starts at byte 32.
void ConvertImageSlices(int sourceFormat, int destinationFormat, int width, int height, int slices,
                        const uint8_t* source, uint8_t* destination)
{
    const int sourceRow = GetRowBytes(width, sourceFormat), destinationRow = GetRowBytes(width, destinationFormat);
    for (int slice = 0; slice < slices; ++slice)
    {
        // The cast to size_t comes before the multiplications, so large arrays do not overflow
        // int. ImageReference is given a mutable pointer, hence the const_cast; this image is only
        // the blit's source.
        const ImageReference from(width, height, sourceRow, sourceFormat,
                                  const_cast<uint8_t*>(source) + static_cast<size_t>(sourceRow) * height * slice);
        const ImageReference into(width, height, destinationRow, destinationFormat,
                                  destination + static_cast<size_t>(destinationRow) * height * slice);
        BlitImage(into, from, kBlitCopy);
    }
}

void DecompressLevelSlices(int sourceFormat, int storedFormat, int width, int height, int slices, const uint8_t* source,
                           uint8_t* destination, size_t destinationBytes)
{
    // A format without a decoder leaves zeros, never uninitialised memory. Every decoder writes
    // R, G, B, A in that order, DXT included, so nothing is reordered afterwards.
    memset(destination, 0, destinationBytes);
    // The two strides differ because source and destination have different formats. An 8 x 8 slice
    // stored as RGBA32 takes 256 bytes, so decoded slice 1 goes to byte 256 whatever the
    // compressed slice size is.
    const uint64_t sourceSlice = GetImageSize(width, height, sourceFormat);
    const uint64_t storedSlice = GetImageSize(width, height, storedFormat);
    for (int slice = 0; slice < slices; ++slice)
        DecompressImage(sourceFormat, storedFormat, width, height, source + sourceSlice * slice, width, height,
                        destination + storedSlice * slice);
}

// True for compressed formats only. An uncompressed format the device lacks is a matter for the
// conversion table in GetUploadTextureFormat.
bool MustDecompressTextureFormat(int format, const GraphicsCaps& caps)
{
    return IsCompressedFormat(format) && !IsSupported(caps, format);
}

int GetUploadTextureFormat(int format, const GraphicsCaps& caps)
{
    // BC6H keeps its half-float range when the device can store RGBAHalf. The other
    // undecodable-by-GPU formats, and BC6H without that support, end as RGBA32.
    if (MustDecompressTextureFormat(format, caps))
        return format == kTexFormatBC6H && IsSupported(caps, kTexFormatRGBAHalf) ? kTexFormatRGBAHalf
                                                                                 : kTexFormatRGBA32;
    // UploadTextureLevels sets a swizzle only in mode 2, so on desktop GL in another mode Alpha8
    // is widened to RGBA32 instead.
    if (format == kTexFormatAlpha8 && caps.glesTextureSwizzleMode != 2 && caps.glesIsDesktop)
        return kTexFormatRGBA32;
    switch (format)
    {
    case kTexFormatARGB4444:
        return kTexFormatRGBA4444;
    case kTexFormatARGB32:
        return kTexFormatRGBA32;
    // The candidates are tried in order, 6 before 20, and RGBA32 is the last resort, at the cost
    // of float precision.
    case kTexFormatARGBFloat:
        return IsSupported(caps, 6) ? 6 : (IsSupported(caps, 20) ? 20 : kTexFormatRGBA32);
    case kTexFormatBGR24:
        return kTexFormatRGB24;
    case kTexFormatBGRA32:
        return IsSupported(caps, 14) ? 14 : kTexFormatRGBA32;
    // Formats without a case are stored as they are, without a look at the caps.
    default:
        return format;
    }
}

// Fills in the record and allocates storage first, then works out how many levels the data covers,
// then uploads face by face. Invalid sizes, formats or dimensions return 0 before the record is
// touched; data too short for even one level returns 0 after the record and any storage have been
// set up.
size_t UploadTextureLevels(GLWrapperGLES& gl, TextureRecordGLES& record, const TextureUploadDesc& desc)
{
    if (desc.width <= 0 || desc.height <= 0 || desc.mipCount <= 0 || desc.format <= 0 ||
        desc.format >= kTexFormatTotalCount)
        return 0;
    const GraphicsCaps& caps = gl.Caps();
    const GLEnumTablesGLES& tables = gl.Tables();
    const int source = desc.format;
    const int stored = GetUploadTextureFormat(source, caps);
    const bool decompress = MustDecompressTextureFormat(source, caps);
    const bool convert = stored != source;
    const uint32_t target = tables.GetTextureTarget(desc.dimension);
    if (target == kGLNoValue)
        return 0;
    // A record that already has a GL name keeps it, so uploading again under the same ID does not
    // change the name.
    if (record.name == 0 || record.name == kInvalidGLName)
        record.name = gl.GenTexture();
    record.target = target;

    // The bind must precede the swizzle call, which receives only the target and so acts on the
    // texture bound there. The swizzle is looked up from the source format, not the stored one.
    gl.BindTextureOnUnit(0, record.name, target);
    if (caps.glesTextureSwizzleMode == 2 && (source == 1 || source == 8 || source == 9 || source == 14))
        gl.SetTextureSwizzle(target,
                             static_cast<int>(tables.GetFormatDesc(tables.GetTextureFormatRow(source, false)).swizzle));
    if (decompress)
        PrintDecompressionWarning(source);

    const int row = tables.GetTextureFormatRow(stored, desc.sRGB);
    const GLFormatDesc& formatDesc = tables.GetFormatDesc(row);
    record.formatRow = row;
    record.width = desc.width;
    record.height = desc.height;
    record.depth = desc.depth;

    // Cube faces and array slices are both walked as faces and keep their number at every level.
    // Only a 3D texture has a volume depth, which halves with the level: depth 8 becomes 4 at
    // level 1.
    const bool arrays = desc.dimension == kTexDim2DArray || desc.dimension == kTexDimCubeArray;
    const int faces = desc.dimension == kTexDimCUBE ? 6 : (arrays ? std::max(1, desc.depth) : 1);
    const int volumeDepth = desc.dimension == kTexDim3D ? std::max(1, desc.depth) : 1;
    // Storage creation may answer another level count than requested. The record, the size check
    // and the upload loop all use that answer.
    int mipCount = desc.mipCount;
    if (arrays || (formatDesc.flags & kGLFormatImmutableStorage))
        mipCount = gl.CreateTextureStorage(record.name, target, row, desc.mipCount, desc.width, desc.height,
                                           arrays ? faces : volumeDepth);
    record.mipCount = mipCount;
    if (desc.dimension == kTexDimCUBE)
        record.depth = 6;

    // Sizes are known before anything is read: the data must hold every face's levels.
    uint64_t faceBytes = 0;
    int completeLevels = 0;
    // A single face ignores the caller's stride, which makes lastFaceStart 0 and leaves only the
    // level sizes to be checked.
    const uint64_t faceStride = faces > 1 ? static_cast<uint64_t>(desc.faceStride) : 0;
    const uint64_t lastFaceStart = faceStride * static_cast<uint64_t>(faces - 1);
    // With a zero stride every face would read the same bytes, so no level counts as complete.
    if (faces > 1 && desc.faceStride == 0)
        completeLevels = 0;
    else
    {
        // A level counts only if the last face still holds it and it does not run into the next
        // face. Take a 16 x 16 RGBA32 cube with 5 levels: a face is 1024 + 256 + 64 + 16 + 4 =
        // 1364 bytes and the last one starts at 6820. With 8180 bytes of data four levels fit
        // exactly (6820 + 1360) and the fifth is left out on all faces.
        for (int level = 0; level < mipCount; ++level)
        {
            faceBytes += LevelBytes(desc.width, desc.height, volumeDepth, source, level);
            if (desc.data == nullptr || lastFaceStart + faceBytes > desc.dataSize ||
                (faces > 1 && faceBytes > faceStride))
                break;
            completeLevels = level + 1;
        }
    }
    if (completeLevels < mipCount)
    {
        ErrorFormat("Texture %d: upload data of %zu bytes is too short for %d faces of %d mip levels; %d complete "
                    "levels uploaded",
                    desc.id.m_ID, desc.dataSize, faces, mipCount, completeLevels);
    }
    // Past this point desc.data is not null, because a null pointer completes no level.
    if (completeLevels == 0)
        return 0;

    // Levels that need a conversion or a decoder go through one buffer sized for the largest level.
    uint8_t* buffer = nullptr;
    if (convert || decompress)
    {
        // Both dimensions are raised to the larger of the decoder's minimum and the stored block
        // size, so a tiny texture still gets a buffer a whole block can be written to. A 2 x 2
        // RGBA32 result with a minimum of 4 would get 64 bytes instead of 16.
        const int block = std::max(GetMinimumDecodeDimension(source), GetBlockDimension(stored));
        const uint64_t largest =
            GetImageSize(std::max(desc.width, block), std::max(desc.height, block), stored) * volumeDepth;
        buffer = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, static_cast<size_t>(largest)));
    }

    size_t total = 0;
    for (int face = 0; face < faces; ++face)
    {
        // Each face starts from its stride, not from where the previous one ended, so padding
        // between faces or levels left out do not shift the next face.
        const uint8_t* at = desc.data + faceStride * static_cast<uint64_t>(face);
        for (int level = 0; level < completeLevels; ++level)
        {
            const int w = std::max(1, desc.width >> level);
            const int h = std::max(1, desc.height >> level);
            const int d = std::max(1, volumeDepth >> level);
            const uint64_t sourceBytes = GetImageSize(w, h, source) * static_cast<uint64_t>(d);
            const uint64_t storedBytes = GetImageSize(w, h, stored) * static_cast<uint64_t>(d);
            const uint8_t* pixels = at;
            if (decompress)
                DecompressLevelSlices(source, stored, w, h, d, at, buffer, static_cast<size_t>(storedBytes));
            else if (convert)
                ConvertImageSlices(source, stored, w, h, d, at, buffer);
            if (buffer != nullptr)
                pixels = buffer;
            gl.UploadTextureImage(record.name, target, face, row, level, w, h, d, static_cast<size_t>(storedBytes),
                                  pixels);
            // The read position advances by source bytes while the total counts stored bytes; the
            // two differ once a conversion takes place.
            at += sourceBytes;
            total += static_cast<size_t>(storedBytes);
        }
    }
    if (buffer != nullptr)
        TARVO_FREE(kMemTempAlloc, buffer);
    return total;
}

// Writes one rectangle to an existing 2D texture. Bad arguments return silently, short data logs
// an error, and in both cases the texture is unchanged.
void UploadTextureSubImage(GLWrapperGLES& gl, uint32_t texture, int format, const uint8_t* data, size_t dataSize,
                           int mip, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || data == nullptr || format <= 0 || format >= kTexFormatTotalCount)
        return;
    const GLEnumTablesGLES& tables = gl.Tables();
    const uint32_t target = tables.GetTextureTarget(kTexDim2D);
    const int stored = GetUploadTextureFormat(format, gl.Caps());
    const int row = tables.GetTextureFormatRow(stored, false);
    const uint64_t sourceBytes = GetImageSize(width, height, format);
    if (sourceBytes > dataSize)
    {
        ErrorFormat("Texture sub-image upload: %zu bytes given, %llu needed", dataSize,
                    static_cast<unsigned long long>(sourceBytes));
        return;
    }
    gl.BindTextureOnUnit(0, texture, target);
    // Matching formats go straight from the caller's memory, without a temporary buffer.
    if (stored == format)
    {
        gl.UploadTextureSubImage(texture, target, row, mip, x, y, 0, width, height, 1, static_cast<size_t>(sourceBytes),
                                 data);
        return;
    }
    // The buffer is padded to the block size for the decoder, but the upload below passes the byte
    // count of the real rectangle.
    const int block = std::max(GetMinimumDecodeDimension(format), GetBlockDimension(stored));
    const uint64_t bytes = GetImageSize(std::max(width, block), std::max(height, block), stored);
    uint8_t* buffer = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempAlloc, static_cast<size_t>(bytes)));
    if (MustDecompressTextureFormat(format, gl.Caps()))
        DecompressLevelSlices(format, stored, width, height, 1, data, buffer, static_cast<size_t>(bytes));
    else
        ConvertImageSlices(format, stored, width, height, 1, data, buffer);
    gl.UploadTextureSubImage(texture, target, row, mip, x, y, 0, width, height, 1,
                             static_cast<size_t>(GetImageSize(width, height, stored)), buffer);
    TARVO_FREE(kMemTempAlloc, buffer);
}

uint64_t CreateSparseTexture(GLWrapperGLES& gl, TextureID id, int width, int height, int formatRow, int mipCount)
{
    // The old tile geometry goes first, so if creation fails the ID is no longer taken for sparse
    // and tile uploads ignore it.
    ForgetSparseTexture(id);
    const uint32_t target = gl.Tables().GetTextureTarget(kTexDim2D);
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id, target);
    if (record == nullptr)
        return 1ull | (1ull << 32);
    if (record->name == 0 || record->name == kInvalidGLName)
        record->name = gl.GenTexture();
    record->target = target;
    record->formatRow = formatRow;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    // The creation call receives a target and no name, so the texture has to be bound before it.
    gl.BindTextureOnUnit(0, record->name, target);
    int tileWidth = 1, tileHeight = 1, tail = 0;
    if (!gl.CreateSparseTexture(target, formatRow, mipCount, width, height, &tileWidth, &tileHeight, &tail))
        return 1ull | (1ull << 32);
    SparseTextures().insert_or_assign(id.m_ID, SparseRecord{width, height, tileWidth, tileHeight, tail, formatRow});
    // Tiles of 256 x 128 give 256 | (128 << 32). Going through uint32_t keeps a sign from
    // spreading into the other half.
    return static_cast<uint64_t>(static_cast<uint32_t>(tileWidth)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(tileHeight)) << 32);
}

// Null data gives the tile's pages back; other data commits them and then fills them. Tile
// coordinates count tiles, not pixels.
void UploadSparseTextureTile(GLWrapperGLES& gl, TextureID id, int tileX, int tileY, int mip, const uint8_t* data,
                             size_t dataSize)
{
    auto it = SparseTextures().find(id.m_ID);
    // The upper limit on mip keeps the shifts of the level size below the width of int.
    if (it == SparseTextures().end() || mip < 0 || mip >= 32 || tileX < 0 || tileY < 0)
        return;
    const SparseRecord sparse = it->second;
    const TextureRecordGLES* found = FindTextureRecordGLES(id);
    if (found == nullptr)
        return;
    const TextureRecordGLES record = *found;
    gl.BindTextureOnUnit(0, record.name, record.target);
    const int x = tileX * sparse.tileWidth;
    const int y = tileY * sparse.tileHeight;
    // The commit has to come before the pixel upload, since GL does not keep texels written to
    // uncommitted pages.
    if (mip < sparse.sparseLevels)
        gl.CommitTexturePages(record.target, mip, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    const int levelWidth = std::max(1, sparse.width >> mip);
    const int levelHeight = std::max(1, sparse.height >> mip);
    // Tiles at the right and bottom edge are cut to the level. For a level 300 wide with tiles of
    // 128, tileX 2 starts at 256 and uploads 44 pixels; tileX 3 starts at 384, gives a negative
    // width and uploads nothing.
    const int width = std::min(sparse.tileWidth, levelWidth - x);
    const int height = std::min(sparse.tileHeight, levelHeight - y);
    if (width <= 0 || height <= 0)
        return;
    const GLFormatDesc& desc = gl.Tables().GetFormatDesc(sparse.formatRow);
    // Width times height times blockBytes is the data size only where a block is one pixel, so the
    // comparison is limited to uncompressed formats.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * desc.blockBytes;
    if ((desc.flags & kGLFormatCompressed) == 0 && bytes > dataSize)
    {
        ErrorFormat("Texture %d: sparse tile data of %zu bytes is too short", id.m_ID, dataSize);
        return;
    }
    gl.UploadTextureSubImage(record.name, record.target, sparse.formatRow, mip, x, y, 0, width, height, 1, dataSize,
                             data);
}

// Drops the tile geometry only; the registry record and the GL texture stay. An unknown ID is no
// error.
void ForgetSparseTexture(TextureID id)
{
    SparseTextures().erase(id.m_ID);
}

bool IsSparseTexture(TextureID id)
{
    // An ID is found here only after CreateSparseTexture has succeeded for it.
    return SparseTextures().find(id.m_ID) != SparseTextures().end();
}

void ForgetAllSparseTextures()
{
    SparseTextures().clear();
}
