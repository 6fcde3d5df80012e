/*
 * Ties engine texture IDs to GL texture objects through records looked up by ID, and creates,
 * fills, binds, copies, labels and deletes those textures. Whole-texture uploads pack their
 * arguments into a TextureUploadDesc, find or create the record, and hand both to one shared step
 * that issues a memory barrier before the data goes to GL. Copies look up both records, check that
 * the formats are compatible, issue a barrier and then copy. Binding goes through m_TextureUnits,
 * the device's picture of what each unit holds, so deleting a texture must clear its entries there
 * too. A texture needs a GL name before it can be copied from, copied into or labelled.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadsGLES.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int kGLLabelTexture = 7;
// Sampler kind 4: no shared sampler object; the texture's own parameters apply.
constexpr int kTextureOwnSampler = 4;

// Trilinear without mips is set as bilinear.
int SamplerFilter(const GfxTextureParams& params)
{
    // Filter 2 with hasMips false gives 1; every other combination passes through unchanged.
    return params.filter == 2 && !params.hasMips ? 1 : params.filter;
}

bool TextureDimensionHasRecord(TextureDimension dimension)
{
    // A range test, so it relies on the enum keeping all dimensions that can have a record between
    // kTexDim2D and kTexDimCubeArray.
    return dimension >= kTexDim2D && dimension <= kTexDimCubeArray;
}

// The copy source and destination, tested in this order; false (logged) skips the copy.
bool FindCopyRecords(const GLEnumTablesGLES& tables, TextureID source, TextureID destination,
                     const TextureRecordGLES*& sourceRecord, const TextureRecordGLES*& destinationRecord)
{
    // The out pointers are written as the lookups happen, so after a false return the source may
    // be set while the destination still holds the caller's initial value. Use them only after
    // true.
    sourceRecord = FindTextureRecordGLES(source);
    // Three states mean there is nothing to copy: no record for the ID, a record whose GL object
    // was not generated yet (0), and a record marked with kInvalidGLName.
    if (sourceRecord == nullptr || sourceRecord->name == 0 || sourceRecord->name == kInvalidGLName)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that "
                    "is not created yet?");
        return false;
    }
    destinationRecord = FindTextureRecordGLES(destination);
    if (destinationRecord == nullptr || destinationRecord->name == 0 || destinationRecord->name == kInvalidGLName)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                    "that is not created yet?");
        return false;
    }
    const GLFormatDesc& from = tables.GetFormatDesc(sourceRecord->formatRow);
    const GLFormatDesc& to = tables.GetFormatDesc(destinationRecord->formatRow);
    // The formats may differ as long as one block takes the same number of bytes, because an image
    // copy moves raw blocks without converting them. Block sizes of 8 and 8 pass; 8 and 16 are
    // logged and refused.
    if (from.blockBytes != to.blockBytes)
    {
        ErrorFormat("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                    "src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                    static_cast<int>(from.internalFormat), static_cast<int>(from.blockBytes),
                    static_cast<int>(to.internalFormat), static_cast<int>(to.blockBytes));
        return false;
    }
    return true;
}
} // namespace

TextureRecordGLES* GfxDeviceGLES::GetOrCreateTextureRecord(TextureID texture, uint32_t target)
{
    // An invalid ID, or a dimension for which the tables give no GL target, must not leave a
    // record behind. Callers therefore have to expect null.
    if (!texture.IsValid() || target == kGLNoValue)
        return nullptr;
    return GetOrCreateTextureRecordGLES(texture, target);
}

void GfxDeviceGLES::SetTextures(int stage, int count, const GfxTextureBinding* bindings)
{
    GfxDeviceUnused(stage);
    if (bindings == nullptr)
        return;
    // Unbinding needs some target as well, and without a record there is none to ask, so name 0 is
    // bound on the 2D target.
    const uint32_t target2D = m_Api.Tables().GetTextureTarget(kTexDim2D);
    for (int i = 0; i < count; ++i)
    {
        // The unit comes from each binding, not from its position in the array or from the stage.
        // A record whose name is still 0 also takes the first branch and binds 0 on its own
        // target.
        const TextureRecordGLES* record = FindTextureRecordGLES(TextureID{bindings[i].textureID});
        // An unknown ID binds no texture: never whatever the unit held before.
        if (record != nullptr && record->name != kInvalidGLName)
        {
            NeedTextureFetchGLES(*record);
            SetDeviceTextureGLES(m_TextureUnits, record->name, record->target, bindings[i].unit, kTextureOwnSampler);
        }
        else
            SetDeviceTextureGLES(m_TextureUnits, 0, target2D, bindings[i].unit, kTextureOwnSampler);
    }
}

namespace
{
// A texture's shadow sampling mode (0 compare depths, 1 read raw depth, 2 not a shadow map) as the
// sampler's compare mode (0 on, 1 off, 2 left alone).
int ShadowCompareMode(int shadowMode)
{
    // Modes 0 and 1 map to themselves; any other value, not just 2, leaves the compare mode alone.
    return shadowMode == 0 ? 0 : shadowMode == 1 ? 1 : 2;
}
} // namespace

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dimension, const GfxTextureParams& params)
{
    if (!TextureDimensionHasRecord(dimension))
        return;
    const uint32_t target = m_Api.Tables().GetTextureTarget(dimension);
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture, target);
    if (record == nullptr)
        return;
    // Parameters may arrive before any pixels, so the GL object is generated here on demand. The
    // target is stored along with the new name, while a texture that already has a name keeps its
    // recorded target.
    if (record->name == 0 || record->name == kInvalidGLName)
    {
        record->name = m_Api.GenTexture();
        record->target = target;
    }
    // GL sets texture parameters on whatever is bound, so the texture has to be bound first. Going
    // through m_TextureUnits keeps the device's record of unit 0 in step with GL.
    SetDeviceTextureGLES(m_TextureUnits, record->name, record->target, 0, kTextureOwnSampler);
    m_Api.SetTextureSamplerParams(record->target, SamplerFilter(params), params.wrap, params.anisotropy, params.hasMips,
                                  ShadowCompareMode(params.shadowMode), params.mipBias, false);
}

namespace
{
// The fields every upload of the family describes alike.
TextureUploadDesc DescribeUploadGLES(TextureID texture, TextureDimension dimension, int format, const uint8_t* data,
                                     size_t dataSize, int width, int height, int mipCount)
{
    // Face stride, depth and sRGB are not filled in here and keep the defaults of
    // TextureUploadDesc until the caller sets those its dimension needs.
    TextureUploadDesc desc;
    desc.id = texture;
    desc.dimension = dimension;
    desc.format = format;
    desc.data = data;
    desc.dataSize = dataSize;
    desc.width = width;
    desc.height = height;
    desc.mipCount = mipCount;
    return desc;
}
} // namespace

void GfxDeviceGLES::UploadLevelsGLES(TextureRecordGLES* record, const TextureUploadDesc& desc)
{
    // Null is accepted so that the upload methods can pass the result of GetOrCreateTextureRecord
    // straight in; an invalid ID or an unsupported dimension then uploads nothing.
    if (record == nullptr)
        return;
    // Must come before the upload, so that earlier shader writes to this texture are ordered ahead
    // of the new data.
    BeforeTextureAccessGLES(kBarrierTextureUpdateGLES, desc.id.m_ID);
    UploadTextureLevels(m_Api, *record, desc);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                                    int width, int height, int format, int mipCount, uint32_t uploadFlags,
                                    int usageMode, int colorSpace)
{
    // The lightmap usage changes nothing in what GL stores (the shaders decode it).
    GfxDeviceUnused(uploadFlags, usageMode);
    TextureUploadDesc desc = DescribeUploadGLES(texture, dimension, format, data, dataSize, width, height, mipCount);
    // Only the value 1 selects sRGB storage; any other colour space is uploaded as linear.
    desc.sRGB = colorSpace == 1;
    UploadLevelsGLES(GetOrCreateTextureRecord(texture, m_Api.Tables().GetTextureTarget(dimension)), desc);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mip, int x,
                                           int y, int width, int height, int format)
{
    // Updates one rectangle of one mip and needs no TextureUploadDesc, so it bypasses
    // UploadLevelsGLES and does the null check and the barrier itself.
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture, m_Api.Tables().GetTextureTarget(kTexDim2D));
    if (record == nullptr)
        return;
    if (record->name == 0 || record->name == kInvalidGLName)
        record->name = m_Api.GenTexture();
    BeforeTextureAccessGLES(kBarrierTextureUpdateGLES, texture.m_ID);
    UploadTextureSubImage(m_Api, record->name, format, data, dataSize, mip, x, y, width, height);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                      int width, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    GfxDeviceUnused(uploadFlags);
    // The size is signed, and a negative one would turn into a huge stride when cast to size_t
    // below.
    if (faceDataSize < 0)
        return;
    // Cube faces are square, so the width serves as the height too.
    TextureUploadDesc desc = DescribeUploadGLES(texture, kTexDimCUBE, format, data, dataSize, width, width, mipCount);
    desc.faceStride = static_cast<size_t>(faceDataSize);
    desc.sRGB = colorSpace == 1;
    UploadLevelsGLES(GetOrCreateTextureRecord(texture, m_Api.Tables().GetTextureTarget(kTexDimCUBE)), desc);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t uploadFlags)
{
    GfxDeviceUnused(uploadFlags);
    TextureUploadDesc desc = DescribeUploadGLES(texture, kTexDim3D, format, data, dataSize, width, height, mipCount);
    desc.depth = depth;
    UploadLevelsGLES(GetOrCreateTextureRecord(texture, m_Api.Tables().GetTextureTarget(kTexDim3D)), desc);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t sliceSize, int width,
                                         int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags)
{
    GfxDeviceUnused(uploadFlags);
    // The count is tested first, which keeps the division away from zero and the cast away from
    // negatives. The division then shows whether the total byte size would overflow: with a 32-bit
    // size_t and 4 slices, a slice may take at most 1073741823 bytes.
    if (sliceCount <= 0 || sliceSize > std::numeric_limits<size_t>::max() / static_cast<size_t>(sliceCount))
        return;
    TextureUploadDesc desc = DescribeUploadGLES(texture, kTexDim2DArray, format, data,
                                                sliceSize * static_cast<size_t>(sliceCount), width, height, mipCount);
    // The stride tells where one slice ends and the next begins. Six slices of 1024 bytes give a
    // data size of 6144, a stride of 1024 and a depth of 6.
    desc.faceStride = sliceSize;
    desc.depth = sliceCount;
    UploadLevelsGLES(GetOrCreateTextureRecord(texture, m_Api.Tables().GetTextureTarget(kTexDim2DArray)), desc);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width,
                                           int cubeCount, int format, int mipCount, uint32_t uploadFlags)
{
    GfxDeviceUnused(uploadFlags);
    // Two overflows are ruled out: the int face count, which limits cubeCount to 357913941, and
    // the total byte size. The first test also keeps the divisor of the second in range.
    if (cubeCount <= 0 || cubeCount > std::numeric_limits<int>::max() / 6 ||
        faceSize > std::numeric_limits<size_t>::max() / (static_cast<size_t>(cubeCount) * 6))
        return;
    TextureUploadDesc desc = DescribeUploadGLES(texture, kTexDimCubeArray, format, data,
                                                faceSize * static_cast<size_t>(cubeCount) * 6, width, width, mipCount);
    desc.faceStride = faceSize;
    // Depth counts faces, not cubes, as GL does for cube map arrays: 2 cubes give 12.
    desc.depth = cubeCount * 6;
    UploadLevelsGLES(GetOrCreateTextureRecord(texture, m_Api.Tables().GetTextureTarget(kTexDimCubeArray)), desc);
}

void GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                        int colorSpace, int& tileWidth, int& tileHeight)
{
    // Set before anything can fail, so that the early return still leaves the caller a usable tile
    // size of 1 by 1.
    tileWidth = tileHeight = 1;
    if (GetOrCreateTextureRecord(texture, m_Api.Tables().GetTextureTarget(kTexDim2D)) == nullptr)
        return;
    // The requested format is first mapped to the one used for uploads under these caps, and only
    // then looked up, so the row describes what is really stored.
    const int row = m_Api.Tables().GetTextureFormatRow(GetUploadTextureFormat(format, m_Api.Caps()), colorSpace == 1);
    // The leading :: picks the free function; without it the member of the same name would be
    // found instead.
    const uint64_t tile = ::CreateSparseTexture(m_Api, texture, width, height, row, mipCount);
    // Both tile sizes come packed in one 64-bit value, width in the low half and height in the
    // high half: 0x8000000100 unpacks to 256 wide and 128 high.
    tileWidth = static_cast<int>(tile & 0xFFFFFFFFu);
    tileHeight = static_cast<int>(tile >> 32);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data,
                                            size_t size, int rowBytes)
{
    // The row size is not passed on; the free function gets only the total size.
    GfxDeviceUnused(rowBytes);
    ::UploadSparseTextureTile(m_Api, texture, tileX, tileY, mip, data, size);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // Copied out because the record is destroyed before the GL object is deleted, and must not be
    // read after that.
    uint32_t name = record->name;
    ForgetSparseTexture(texture);
    // The smaller of the two limits keeps the loop within both the units in use and the units
    // tracked.
    const int units = std::min(m_Api.Caps().maxTextureUnits, static_cast<int>(kGLMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        // GL may hand a deleted name out again, so an entry left behind would make a later texture
        // with that name look already bound.
        if (m_TextureUnits.units[unit].texture == name)
            m_TextureUnits.units[unit] = DeviceStateGLES::Unit();
    }
    DestroyTextureRecordGLES(texture);
    // The wrapper unbinds it from every unit first.
    m_Api.DeleteTexture(name);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension)
{
    const uint32_t target = m_Api.Tables().GetTextureTarget(dimension);
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture, target);
    if (record == nullptr)
        return;
    // GL names are 32-bit, so the pointer-sized handle is narrowed. Name and target are both
    // overwritten, since the ID may already have a record.
    record->name = static_cast<uint32_t>(nativeTexture);
    record->target = target;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture belongs to whoever registered it.
    DestroyTextureRecordGLES(texture);
}

intptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // Returns 0 for an unknown ID, an invalid name and a texture with no GL object yet; the caller
    // cannot tell these apart.
    return record != nullptr && record->name != kInvalidGLName ? static_cast<intptr_t>(record->name) : 0;
}

// The later of the two write stamps is used, so one call covers both textures: stamps 5 and 9 pass
// on 9.
void GfxDeviceGLES::BeforeCopyImageGLES(const TextureRecordGLES& source, const TextureRecordGLES& destination)
{
    // A copy reads one and writes the other outside any shader: both must see a dispatch's stores.
    IssueBarrierNowGLES(kBarrierTextureUpdateGLES, std::max(source.writeStamp, destination.writeStamp));
}

// Copies from mip 0 as many levels as both textures have, but at least one: 10 source levels into
// 4 copy 4.
void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    // Without image copy support all three copy methods return silently, before any lookup could
    // log an error.
    if (!m_Api.Caps().glesHasCopyImage)
        return;
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!FindCopyRecords(m_Api.Tables(), source, destination, from, to))
        return;
    // Both references are valid only because FindCopyRecords returned true, so the barrier cannot
    // move above that check.
    BeforeCopyImageGLES(*from, *to);
    // Levels the destination lacks cannot be copied into.
    const int mips = std::max(1, std::min(from->mipCount, to->mipCount));
    // The record's depth means slices of one image for a 3D texture, but separate layers for the
    // other kinds, and the copy call takes these as different arguments. A 3D texture 16 deep
    // gives layers 1 and depth 16; a 2D array of 6 gives layers 6 and depth 1.
    const bool volume = m_Api.Tables().GetDimensionOfTarget(from->target) == kTexDim3D;
    const int layers = volume ? 1 : std::max(1, from->depth);
    const int depth = volume ? std::max(1, from->depth) : 1;
    m_Api.CopyTextureImage(from->name, from->target, 0, 0, 0, 0, to->name, to->target, 0, 0, 0, 0, layers, mips,
                           from->width, from->height, depth);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceUnused,
                                       TextureID destination, int destinationElement, int destinationMip,
                                       int destinationUnused)
{
    GfxDeviceUnused(sourceUnused, destinationUnused);
    // The upper limit on sourceMip protects the shifts below, since shifting a 32-bit int by 32 or
    // more is undefined.
    if (!m_Api.Caps().glesHasCopyImage || sourceElement < 0 || sourceMip < 0 || sourceMip > 31 ||
        destinationElement < 0 || destinationMip < 0)
        return;
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!FindCopyRecords(m_Api.Tables(), source, destination, from, to))
        return;
    BeforeCopyImageGLES(*from, *to);
    // Each mip halves the size, rounding down but never below 1: a width of 300 at mip 3 gives 37,
    // and a width of 4 gives 1.
    const int width = std::max(from->width >> sourceMip, 1);
    const int height = std::max(from->height >> sourceMip, 1);
    // The element goes in as the z offset, and exactly one layer and one mip are copied. The size
    // is that of the source level, whatever the destination level measures.
    m_Api.CopyTextureImage(from->name, from->target, sourceMip, 0, 0, sourceElement, to->name, to->target,
                           destinationMip, 0, 0, destinationElement, 1, 1, width, height, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                      int width, int height, TextureID destination, int destinationElement,
                                      int destinationMip, int destinationX, int destinationY)
{
    // An empty or negative rectangle counts as nothing to do and returns without logging. The size
    // comes from the caller, so no mip shift is needed here.
    if (!m_Api.Caps().glesHasCopyImage || width <= 0 || height <= 0 || sourceElement < 0 || sourceMip < 0 ||
        destinationElement < 0 || destinationMip < 0)
        return;
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!FindCopyRecords(m_Api.Tables(), source, destination, from, to))
        return;
    BeforeCopyImageGLES(*from, *to);
    m_Api.CopyTextureImage(from->name, from->target, sourceMip, sourceX, sourceY, sourceElement, to->name, to->target,
                           destinationMip, destinationX, destinationY, destinationElement, 1, 1, width, height, 1);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // A label attaches to an existing GL object, so a name given before the texture has one is
    // dropped, not kept for later.
    if (record != nullptr && name != nullptr && record->name != 0 && record->name != kInvalidGLName)
        m_Api.SetObjectLabel(kGLLabelTexture, record->name, name);
}
