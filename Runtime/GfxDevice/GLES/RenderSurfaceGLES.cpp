/*
 * Gives render surfaces their GL storage: a texture when the surface has a texture ID, otherwise
 * renderbuffers. Creation validates the format row, starts the owner count, registers a texture
 * name, then allocates from that registered record, so the record must be stored before allocation
 * runs. Aliases hold copies of the same GL names under their own IDs and raise the shared count.
 * Release lowers it, and only the last owner deletes GL objects. Texture records are read and
 * written as copies, so a change takes effect only once it is stored back.
 */
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"

#include <algorithm>

// Copies the record out. On false, out keeps what the caller had, which lets callers pass a
// default record and fill it in themselves.
bool FindSurfaceTextureGLES(int32_t textureID, TextureRecordGLES& out)
{
    if (textureID == 0)
        return false;
    const TextureRecordGLES* record = FindTextureRecordGLES(TextureID{textureID});
    if (record == nullptr)
        return false;
    out = *record;
    return true;
}

void StoreSurfaceTextureGLES(int32_t textureID, const TextureRecordGLES& record)
{
    if (textureID == 0)
        return;
    // The target passed here matters only for a new record; the assignment then replaces the whole
    // record, old or new, including its target.
    if (TextureRecordGLES* stored = GetOrCreateTextureRecordGLES(TextureID{textureID}, record.target))
        *stored = record;
}

void DeleteSurfaceTextureGLES(GLWrapperGLES& gl, int32_t textureID)
{
    TextureRecordGLES record;
    if (!FindSurfaceTextureGLES(textureID, record))
        return;
    // The GL name lives only in the record, so the texture is deleted before the record is
    // forgotten.
    if (record.name != 0)
        gl.DeleteTexture(record.name);
    ForgetSurfaceTextureGLES(textureID);
}

// Drops the record without touching the GL texture, as an alias must when other owners still use
// that texture.
void ForgetSurfaceTextureGLES(int32_t textureID)
{
    if (textureID != 0)
        DestroyTextureRecordGLES(TextureID{textureID});
}

uint32_t GetSurfaceTextureNameGLES(const RenderSurfaceBase* surface, uint32_t* target)
{
    TextureRecordGLES record;
    if (surface == nullptr || !FindSurfaceTextureGLES(surface->textureID, record))
        return 0;
    // The target is written only when a record was found; after a null surface or an unknown ID
    // the caller's value is unchanged.
    if (target != nullptr)
        *target = record.target;
    return record.name;
}

bool SurfaceHasStencilGLES(const GLWrapperGLES& gl, const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return false;
    if (surface->backBuffer)
        return true;
    // Row 0 means no format, so it answers false, as does a row outside the table.
    const int row = AsSurfaceGLES(surface)->formatRow;
    return row > 0 && row < kGLFormatRowCount && (gl.Tables().GetFormatDesc(row).flags & kGLFormatStencil) != 0;
}

namespace
{
// Binds a texture on the active unit for parameter calls and puts the unit's binding back after, so
// the device's unit records stay true.
class SurfaceTextureBindingGLES
{
  public:
    SurfaceTextureBindingGLES(GLWrapperGLES& gl, uint32_t texture, uint32_t target) : m_Api(gl)
    {
        // The wrapper may not have a valid active unit recorded yet. Unit 0 is selected then,
        // because the saved binding is looked up by unit index.
        if (gl.GetActiveUnit() < 0 || gl.GetActiveUnit() >= kGLMaxTextureUnits)
            gl.ActiveTexture(0);
        const int unit = gl.GetActiveUnit();
        m_Texture = gl.GetUnitTexture(unit);
        m_Target = gl.GetUnitTarget(unit);
        gl.BindTexture(texture, target);
    }
    ~SurfaceTextureBindingGLES()
    {
        // A target of 0 means the unit had no recorded binding to put back, so the surface's
        // texture stays bound there.
        if (m_Target != 0)
            m_Api.BindTexture(m_Texture, m_Target);
    }

  private:
    GLWrapperGLES& m_Api;
    uint32_t m_Texture = 0;
    uint32_t m_Target = 0;
};

// Counts the levels down to 1 by halving the largest side: 256x64 goes 256, 128, ... 1 and gives
// 9. Zero or negative sizes give 1.
int FullMipChainGLES(int width, int height, int depth)
{
    int side = std::max(std::max(width, height), depth);
    int count = 1;
    while (side > 1)
    {
        side >>= 1;
        ++count;
    }
    return count;
}

bool IsVolumeDimensionGLES(int dimension)
{
    return dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
}

// Takes the texture path when the surface's ID has a record with a GL name, and the renderbuffer
// path otherwise. Sizes are raised to at least 1 in both.
void AllocateSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface)
{
    TextureRecordGLES record;
    if (FindSurfaceTextureGLES(surface.textureID, record) && record.name != 0)
    {
        // A dimension outside the 2D to cube-array range is treated as plain 2D.
        const int dimension = surface.dimension >= kTexDim2D && surface.dimension <= kTexDimCubeArray
                                  ? surface.dimension
                                  : static_cast<int>(kTexDim2D);
        const uint32_t target = gl.Tables().GetTextureTarget(dimension);
        // With no GL target for this dimension the surface stays without storage; it does not fall
        // back to a renderbuffer.
        if (target == kGLNoValue)
            return;
        const int width = std::max(surface.width, 1);
        const int height = std::max(surface.height, 1);
        const int depth = IsVolumeDimensionGLES(dimension) ? std::max(surface.depth, 1) : 1;
        // Only a 3D texture's depth shrinks with its mips, so array layers must not lengthen the
        // chain: a 64x64 array of 256 layers gets 7 levels, a 64x64x256 volume gets 9.
        const int mipCount = (surface.flags & kSurfaceFlagMipChain)
                                 ? FullMipChainGLES(width, height, dimension == kTexDim3D ? depth : 1)
                                 : 1;
        gl.CreateTextureStorage(record.name, target, surface.formatRow, mipCount, width, height, depth,
                                (surface.flags & kSurfaceFlagRandomWrite) != 0);
        record.target = target;
        record.formatRow = surface.formatRow;
        record.width = width;
        record.height = height;
        // A cube is allocated with depth 1 but recorded with its 6 faces.
        record.depth = dimension == kTexDimCUBE ? 6 : depth;
        record.mipCount = mipCount;
        StoreSurfaceTextureGLES(surface.textureID, record);
        if (dimension == kTexDim2D)
        {
            SurfaceTextureBindingGLES binding(gl, record.name, target);
            gl.SetTextureSamplerParams(target, 1, 1, 1, mipCount > 1, 2, 0.0f, false);
        }
        return;
    }
    // Renderbuffer storage.
    const int width = std::max(surface.width, 1);
    const int height = std::max(surface.height, 1);
    // Existing renderbuffers are kept; only a zero name is filled in.
    if (surface.colorBuffer == 0)
        surface.colorBuffer = gl.CreateRenderbuffer(surface.samples, surface.formatRow, width, height);
    // Stencil gets its own renderbuffer only for a depth-stencil format on a context without
    // packed depth-stencil, and not when the Adreno depth-cube capability flag is set.
    if (surface.stencilBuffer == 0 && gl.Tables().IsDepthStencilRow(surface.formatRow) &&
        !gl.Caps().glesHasPackedDepthStencil && !gl.Caps().glesAdrenoDepthCubeBug)
        surface.stencilBuffer = gl.CreateRenderbuffer(surface.samples, 37, width, height);
}

bool CreateSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface, int formatRow)
{
    // Checked before anything is changed, so a refused row leaves the surface without a count or
    // GL names from this call.
    if (formatRow <= 0 || formatRow >= kGLFormatRowCount || gl.Tables().GetFormatDesc(formatRow).internalFormat == 0)
        return false;
    surface.formatRow = formatRow;
    surface.sharedCount = static_cast<int32_t*>(TARVO_MALLOC(kMemGfxDevice, sizeof(int32_t)));
    *surface.sharedCount = 1;
    const int maxSamples = std::max(gl.Caps().glesMaxSamples, 1);
    // Clamps to 1..maxSamples: with a limit of 4, a request for 8 becomes 4 and a request for 0
    // becomes 1.
    surface.samples = std::min(std::max(surface.samples, 1), maxSamples);
    if (surface.textureID != 0)
    {
        TextureRecordGLES record;
        if (!FindSurfaceTextureGLES(surface.textureID, record))
        {
            // A new ID starts as a 1x1 2D record with one level; allocation overwrites these
            // values, while a placeholder keeps them.
            record.target = gl.Tables().GetTextureTarget(kTexDim2D);
            record.width = record.height = record.depth = record.mipCount = 1;
        }
        if (record.name == 0)
            record.name = gl.GenTexture();
        record.formatRow = formatRow;
        // Must come before allocation, which looks the name up again and would make a renderbuffer
        // if it found none.
        StoreSurfaceTextureGLES(surface.textureID, record);
    }
    if (!(surface.flags & kSurfaceFlagPlaceholder))
        AllocateSurfaceStorageGLES(gl, surface);
    return true;
}
} // namespace

bool CreateColorSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface, int formatRow)
{
    return CreateSurfaceStorageGLES(gl, surface, formatRow);
}

bool CreateDepthSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface, int formatRow)
{
    if (!CreateSurfaceStorageGLES(gl, surface, formatRow))
        return false;
    TextureRecordGLES record;
    // Makes sampling return the result of a less-or-equal comparison with the reference value. The
    // sample count tested is the one already clamped by creation; multisampled surfaces are
    // skipped.
    if ((surface.flags & kSurfaceFlagDepthCompare) && surface.samples < 2 &&
        FindSurfaceTextureGLES(surface.textureID, record) && record.name != 0 && record.target != 0)
    {
        SurfaceTextureBindingGLES binding(gl, record.name, record.target);
        gl.gl.glTexParameteri(record.target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.gl.glTexParameteri(record.target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

void ReleaseSurfaceStorageGLES(GLWrapperGLES& gl, RenderSurfaceGLES& surface)
{
    int32_t* count = surface.sharedCount;
    surface.sharedCount = nullptr;
    // A missing count means storage was never shared, so this caller is the last owner. The
    // acquire-release decrement lets exactly one owner reach zero and see what the others did
    // before letting go.
    const bool last = count == nullptr || __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL) <= 0;
    if (!last)
    {
        // Other owners keep the GL objects; only this record's texture ID goes.
        ForgetSurfaceTextureGLES(surface.textureID);
        surface.colorBuffer = 0;
        surface.stencilBuffer = 0;
        return;
    }
    if (count != nullptr)
        TARVO_FREE(kMemGfxDevice, count);
    // Each alias's record carries the same GL name, so whichever owner comes last can delete the
    // texture through its own ID.
    DeleteSurfaceTextureGLES(gl, surface.textureID);
    if (surface.colorBuffer != 0)
        gl.DeleteRenderbuffer(surface.colorBuffer);
    if (surface.stencilBuffer != 0)
        gl.DeleteRenderbuffer(surface.stencilBuffer);
    surface.colorBuffer = 0;
    surface.stencilBuffer = 0;
}

void AliasSurfaceStorageGLES(RenderSurfaceGLES& surface, int32_t sourceTextureID)
{
    // The copied surface already points at the source's counter, so the increment is seen by both.
    // A source without storage has no counter to raise.
    if (surface.sharedCount != nullptr)
        __atomic_add_fetch(surface.sharedCount, 1, __ATOMIC_ACQ_REL);
    TextureRecordGLES record;
    // When both IDs are equal the record is already in place. If the source has no record, none is
    // made for the alias.
    if (surface.textureID != 0 && surface.textureID != sourceTextureID &&
        FindSurfaceTextureGLES(sourceTextureID, record))
        StoreSurfaceTextureGLES(surface.textureID, record);
}
