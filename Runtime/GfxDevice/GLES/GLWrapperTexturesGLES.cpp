// Texture storage, sampling parameters, uploads, copies and sampler objects.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Binds a texture on the active unit for a piece of work and hands back what that unit's record
// held, so the caller can pass it to RestoreBinding when done. The work in between must stay on
// the same unit, and nested pairs must be restored in reverse order.
GLWrapperGLES::SavedBinding GLWrapperGLES::BindForWork(uint32_t texture, uint32_t target)
{
    const int unit = m_ActiveUnit >= 0 && m_ActiveUnit < kGLMaxTextureUnits ? m_ActiveUnit : 0;
    // A negative m_ActiveUnit means no unit is recorded as active. Unit 0 is then selected, the
    // same unit whose record is saved below, so the bind and the restore act on one unit.
    if (m_ActiveUnit < 0)
        ActiveTexture(0);
    const SavedBinding saved{m_UnitTextures[unit], m_UnitTargets[unit]};
    BindTexture(texture, target);
    return saved;
}

// Binds on whichever unit is active now, which must still be the one BindForWork used.
void GLWrapperGLES::RestoreBinding(const SavedBinding& saved)
{
    BindTexture(saved.texture, saved.target);
}

// glGenTextures only reserves a name; the texture takes its target at the first bind, which
// CreateTextureStorage makes.
uint32_t GLWrapperGLES::GenTexture()
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

// Drops the usable level count that CreateTextureStorage returns; GetUsableMipCount gives it for
// the same format, dimension and mip count.
uint32_t GLWrapperGLES::CreateTexture(uint32_t target, int formatRow, int mipCount, int width, int height, int depth)
{
    const uint32_t texture = GenTexture();
    CreateTextureStorage(texture, target, formatRow, mipCount, width, height, depth);
    return texture;
}

// Counts the levels, from level 0 down, whose side stays at or above the smallest size set for the
// format. It works from the level count alone and assumes a full chain ending at 1x1. Counts below
// 2 come back unchanged, and a chain shorter than the cut gives 1, so level 0 is kept.
int GLWrapperGLES::GetUsableMipCount(int formatRow, uint32_t formatFlags, int dimension, int mipCount)
{
    if (mipCount < 2)
        return mipCount;
    int smallest = 1;
    if (formatRow == 50 || formatRow == 51 || formatRow == 54 || formatRow == 55)
        smallest = 16;
    else if (formatRow == 52 || formatRow == 53 || formatRow == 56 || formatRow == 57)
        smallest = dimension == kTexDim2D ? 8 : 16;
    else if (formatFlags & kGLFormatBlock4x4MipChain)
        smallest = 4;
    int chain = 0;
    // Counts the sizes from the smallest side down to 1: 16 gives 5 (16, 8, 4, 2, 1), 8 gives 4, 4
    // gives 3 and 1 gives 1.
    for (int side = smallest; side > 0; side >>= 1)
        ++chain;
    // A 512-pixel side has 10 levels. With a smallest side of 16, 10 - 5 + 1 = 6 keeps levels 0 to
    // 5, and level 5 is 16 wide. With no limit, 10 - 1 + 1 keeps all 10.
    return mipCount < chain ? 1 : mipCount - chain + 1;
}

// Gives a texture its storage without pixel data and returns how many levels may be sampled, which
// can be fewer than mipCount. A texture that already has immutable storage is left as it is,
// parameters included, but the count is still returned. Otherwise the format and the immutable
// argument choose between glTexStorage, which fixes size and levels for good, and glTexImage,
// which allows redefinition.
int GLWrapperGLES::CreateTextureStorage(uint32_t texture, uint32_t target, int formatRow, int mipCount, int width,
                                        int height, int depth, bool immutable)
{
    NoteWrite();
    const int dimension = m_Tables.GetDimensionOfTarget(target);
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(formatRow);
    const int usable = GetUsableMipCount(formatRow, desc.flags, dimension, mipCount);
    // Where the sampled range can be limited, immutable storage gets the full chain and
    // GL_TEXTURE_MAX_LEVEL hides the end of it; elsewhere the unusable levels are not allocated.
    // With 10 levels of which 6 are usable, that is 10 levels with a maximum of 5, or just 6
    // levels.
    const int storageLevels = m_Caps->glesHasTextureMaxLevel ? mipCount : usable;
    const SavedBinding saved = BindForWork(texture, target);

    // GL refuses to reallocate immutable storage, so this asks first. Without texture-storage
    // support the value stays 0 and allocation goes ahead.
    GLint hasStorage = 0;
    if (m_Caps->glesHasTextureStorage)
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &hasStorage);
    if (hasStorage == 0)
    {
        // GL's default minification filter reads mipmaps, so a texture with a single level would
        // count as incomplete until another filter is set.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (m_Caps->glesAboveES2)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        if (m_Caps->hasMipMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, usable - 1);
        // These dimensions pass a depth or layer count through the 3D entry points. For a cube
        // array GL counts faces, so two cubes are a depth of 12.
        const bool volume = dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
        // A compressed format gets immutable storage only through its own flag; the caller's
        // request alone is not enough.
        if ((desc.flags & kGLFormatImmutableStorage) ||
            (immutable && m_Caps->glesHasTextureStorage && !(desc.flags & kGLFormatCompressed)))
        {
            if (volume)
                gl.glTexStorage3D(target, storageLevels, desc.internalFormat, width, height, depth);
            else
                gl.glTexStorage2D(target, storageLevels, desc.internalFormat, width, height);
        }
        else
        {
            // ES 2.0 takes no sized internal formats in glTexImage2D: the internal format must
            // equal the pixel format.
            const GLint internal =
                static_cast<GLint>(m_Level == kGLContextLevelES2 ? desc.pixelFormat : desc.internalFormat);
            bool allocated = true;
            if (desc.flags & kGLFormatCompressed)
            {
                if (dimension == kTexDim2D)
                    gl.glCompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, 0, nullptr);
                else if (dimension == kTexDimCUBE)
                {
                    for (GLenum face = 0; face < 6; ++face)
                        gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, desc.internalFormat, width,
                                                  height, 0, 0, nullptr);
                }
                else if (volume)
                    gl.glCompressedTexImage3D(target, 0, desc.internalFormat, width, height, depth, 0, 0, nullptr);
                else
                    allocated = false;
            }
            else if (dimension == kTexDim2D)
                gl.glTexImage2D(target, 0, internal, width, height, 0, desc.pixelFormat, desc.type, nullptr);
            else if (dimension == kTexDimCUBE)
            {
                // The six face targets are consecutive enum values, and a cube map is complete
                // only when all its faces match in size and format.
                for (GLenum face = 0; face < 6; ++face)
                    gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0,
                                    desc.pixelFormat, desc.type, nullptr);
            }
            else if (volume)
                gl.glTexImage3D(target, 0, internal, width, height, depth, 0, desc.pixelFormat, desc.type, nullptr);
            else
                allocated = false;
            // Only level 0 was specified above. Generating mipmaps defines the remaining levels,
            // which array uploads rely on because glTexSubImage3D needs an existing level.
            if (allocated && mipCount >= 2)
                gl.glGenerateMipmap(target);
        }
    }
    RestoreBinding(saved);
    return usable;
}

// Works on the texture currently bound to target and binds nothing itself, so the caller binds
// first. The tile size is written even on failure, firstTailLevel only on success. Levels before
// the tail have no memory until CommitTexturePages gives them pages.
bool GLWrapperGLES::CreateSparseTexture(uint32_t target, int formatRow, int mipCount, int width, int height,
                                        int* tileWidth, int* tileHeight, int* firstTailLevel)
{
    NoteWrite();
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(formatRow);
    GLint pageX = 0, pageY = 0;
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &pageX);
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &pageY);
    *tileWidth = pageX;
    *tileHeight = pageY;
    // A page size of 0 (no sparse support for the format) can never divide the size.
    if (pageX <= 0 || pageY <= 0 || width % pageX != 0 || height % pageY != 0)
    {
        ErrorFormat("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                    "trying to create texture of size %ix%i",
                    pageX, pageY, width, height);
        return false;
    }
    // The sparse flag has to be set before storage is allocated, as glTexStorage2D makes the
    // texture immutable.
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, 1);
    gl.glTexStorage2D(target, mipCount, desc.internalFormat, width, height);
    // Levels below this count are committed page by page and the rest form the tail, so the count
    // is also the index of the first tail level.
    GLint tail = 0;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &tail);
    *firstTailLevel = tail;
    // The tail is committed as one unit through its first level. A count equal to mipCount means
    // there is no tail.
    if (tail < mipCount && gl.glTexPageCommitment != nullptr)
    {
        // The size of the first tail level, kept at 1 or more: 2048 x 1024 with a tail at 4 gives
        // 128 x 64.
        const int w = width >> tail > 1 ? width >> tail : 1;
        const int h = height >> tail > 1 ? height >> tail : 1;
        gl.glTexPageCommitment(target, tail, 0, 0, 0, w, h, 1, GL_TRUE);
    }
    return true;
}

// Offsets and sizes are in texels, and GL wants whole pages except where the region reaches the
// level's edge. The texture must already be bound to target. Without the entry point the call does
// nothing.
void GLWrapperGLES::CommitTexturePages(uint32_t target, int level, int x, int y, int z, int width, int height,
                                       int depth, bool commit)
{
    NoteWrite();
    if (gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// A buffer texture has no storage of its own: it reads the buffer's memory through the row's
// internal format, so later writes to the buffer show up in the texture.
void GLWrapperGLES::CreateTextureBuffer(uint32_t texture, int formatRow, uint32_t buffer)
{
    if (gl.glTexBuffer == nullptr)
        return;
    const SavedBinding saved = BindForWork(texture, GL_TEXTURE_BUFFER);
    gl.glTexBuffer(GL_TEXTURE_BUFFER, m_Tables.GetFormatDesc(formatRow).internalFormat, buffer);
    RestoreBinding(saved);
}

// Changes the texture bound to target on the active unit; nothing is bound or restored here.
// Optional parameters the context lacks are skipped without a message.
void GLWrapperGLES::SetTextureSamplerParams(uint32_t target, int filter, int wrap, int anisotropy, bool hasMipMaps,
                                            int compareMode, float mipBias, bool skipSRGBDecode)
{
    const GLint wrapMode = static_cast<GLint>(GLEnumTablesGLES::WrapMode(wrap));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (m_Caps->has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GLEnumTablesGLES::MagFilter(filter)));
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                       static_cast<GLint>(GLEnumTablesGLES::MinFilter(filter, hasMipMaps)));
    // Below 1 the previous anisotropy stays, since GL rejects such values. Larger requests are
    // capped: 16 with a maximum of 8 sets 8.
    if (anisotropy >= 1 && m_Caps->hasAnisotropicFiltering)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           anisotropy < m_Caps->maxAnisotropy ? anisotropy : m_Caps->maxAnisotropy);
    if (m_Caps->hasMipLevelBias)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    // Mode 0 turns depth comparison on, so a lookup tests reference <= stored depth; mode 1 turns
    // it off, so the depth itself is read. Another value leaves the texture's mode alone.
    if (m_Caps->hasShadowMapFormat)
    {
        if (compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (compareMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    // Skipping the decode makes sampling return the stored sRGB values without converting them to
    // linear.
    if (m_Caps->glesHasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, skipSRGBDecode ? GL_SKIP_DECODE_EXT : GL_DECODE_EXT);
}

// The table row holds the sources of red, green, blue and alpha in that order. They are set one at
// a time because OpenGL ES has no single parameter for all four.
void GLWrapperGLES::SetTextureSwizzle(uint32_t target, int swizzleIndex)
{
    const uint32_t* swizzle = GLEnumTablesGLES::Swizzle(swizzleIndex);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, static_cast<GLint>(swizzle[0]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, static_cast<GLint>(swizzle[1]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, static_cast<GLint>(swizzle[2]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, static_cast<GLint>(swizzle[3]));
}

// Fills one whole level of a face, slice or volume. Formats flagged for immutable storage are
// written with sub-image calls, as GL refuses to redefine their levels; the others have the level
// respecified, except in arrays. imageSize counts only for compressed data; otherwise GL derives
// the byte count from the size, format and unpack state.
void GLWrapperGLES::UploadTextureImage(uint32_t texture, uint32_t target, int faceOrSlice, int formatRow, int level,
                                       int width, int height, int depth, size_t imageSize, const void* data)
{
    NoteWrite();
    const int dimension = m_Tables.GetDimensionOfTarget(target);
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(formatRow);
    const SavedBinding saved = BindForWork(texture, target);
    // A cube face is a target of its own: faceOrSlice 3 is GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. In a
    // cube array it is a layer index instead, where face 1 of cube 2 is 2 * 6 + 1 = 13.
    const GLenum faceTarget =
        dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(faceOrSlice) : target;
    const bool arrays = dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
    const GLsizei size = static_cast<GLsizei>(imageSize);
    if (desc.flags & kGLFormatCompressed)
    {
        if (arrays)
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, 1, desc.internalFormat, size,
                                         data);
        else if (desc.flags & kGLFormatImmutableStorage)
            gl.glCompressedTexSubImage2D(faceTarget, level, 0, 0, width, height, desc.internalFormat, size, data);
        else
            gl.glCompressedTexImage2D(faceTarget, level, desc.internalFormat, width, height, 0, size, data);
    }
    else if (desc.flags & kGLFormatImmutableStorage)
    {
        if (dimension == kTexDim3D)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.pixelFormat, desc.type, data);
        else if (arrays)
            gl.glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, 1, desc.pixelFormat, desc.type, data);
        else
            gl.glTexSubImage2D(faceTarget, level, 0, 0, width, height, desc.pixelFormat, desc.type, data);
    }
    else
    {
        // Must pick the same internal format as CreateTextureStorage, or the mip chain would mix
        // formats and be incomplete.
        const GLint internal =
            static_cast<GLint>(m_Level == kGLContextLevelES2 ? desc.pixelFormat : desc.internalFormat);
        // glTexImage3D would respecify the level with all its slices, so a single slice goes in as
        // a sub-image and the level must already exist.
        if (arrays)
            gl.glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, 1, desc.pixelFormat, desc.type, data);
        else if (dimension == kTexDim3D)
            gl.glTexImage3D(target, level, internal, width, height, depth, 0, desc.pixelFormat, desc.type, data);
        else
            gl.glTexImage2D(faceTarget, level, internal, width, height, 0, desc.pixelFormat, desc.type, data);
    }
    RestoreBinding(saved);
}

// Overwrites a region of a level that already has storage, so mutable and immutable textures take
// the same calls. z and depth count only for uncompressed 3D textures. With a block-compressed
// format, x and y must lie on block boundaries.
void GLWrapperGLES::UploadTextureSubImage(uint32_t texture, uint32_t target, int formatRow, int level, int x, int y,
                                          int z, int width, int height, int depth, size_t imageSize, const void* data)
{
    NoteWrite();
    const int dimension = m_Tables.GetDimensionOfTarget(target);
    const GLFormatDesc& desc = m_Tables.GetFormatDesc(formatRow);
    const SavedBinding saved = BindForWork(texture, target);
    if (desc.flags & kGLFormatCompressed)
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat,
                                     static_cast<GLsizei>(imageSize), data);
    else if (dimension == kTexDim3D)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.pixelFormat, desc.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, desc.pixelFormat, desc.type, data);
    RestoreBinding(saved);
}

// Copies inside GL without touching a texture unit. Offsets are used unchanged at each level while
// the size shrinks, so a copy of several mips suits regions that start at 0. Without copy-image
// support it returns silently with nothing copied.
void GLWrapperGLES::CopyTextureImage(uint32_t source, uint32_t sourceTarget, int sourceLevel, int sourceX, int sourceY,
                                     int sourceZ, uint32_t destination, uint32_t destinationTarget,
                                     int destinationLevel, int destinationX, int destinationY, int destinationZ,
                                     int sliceCount, int mipCount, int width, int height, int depth)
{
    NoteWrite();
    if (!m_Caps->glesHasCopyImage || gl.glCopyImageSubData == nullptr)
        return;
    const bool destination3D = m_Tables.GetDimensionOfTarget(destinationTarget) == kTexDim3D;
    for (int s = 0; s < sliceCount; ++s)
    {
        for (int m = 0; m < mipCount; ++m)
        {
            const int w = width >> m > 1 ? width >> m : 1;
            const int h = height >> m > 1 ? height >> m : 1;
            // Volumes halve in depth per level, array layers do not: 16 at m = 2 becomes 4 for a
            // 3D destination and stays 16 otherwise.
            const int d = destination3D ? (depth >> m > 1 ? depth >> m : 1) : depth;
            gl.glCopyImageSubData(source, sourceTarget, sourceLevel + m, sourceX, sourceY, sourceZ + s, destination,
                                  destinationTarget, destinationLevel + m, destinationX, destinationY, destinationZ + s,
                                  w, h, d);
        }
    }
}

// GL recomputes the lower levels from the base level, so that one must be uploaded first, and
// earlier contents of the generated levels are replaced.
void GLWrapperGLES::GenerateMipmaps(uint32_t texture, uint32_t target)
{
    NoteWrite();
    const SavedBinding saved = BindForWork(texture, target);
    gl.glGenerateMipmap(target);
    RestoreBinding(saved);
}

// While bound to a unit, a sampler object's settings replace those of the texture there. The
// minification filter is asked for without mipmaps; comparison, bias and sRGB decode keep GL's
// defaults.
uint32_t GLWrapperGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    const GLint wrapMode = static_cast<GLint>(GLEnumTablesGLES::WrapMode(wrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (m_Caps->has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GLEnumTablesGLES::MagFilter(filter)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                           static_cast<GLint>(GLEnumTablesGLES::MinFilter(filter, false)));
    if (anisotropy > 0 && m_Caps->hasAnisotropicFiltering)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                               anisotropy < m_Caps->maxAnisotropy ? anisotropy : m_Caps->maxAnisotropy);
    return sampler;
}

// Overwrites the caller's name with kInvalidGLName, so a second call with the same variable does
// nothing.
void GLWrapperGLES::DeleteSampler(uint32_t& sampler)
{
    if (sampler == 0 || sampler == kInvalidGLName)
        return;
    gl.glDeleteSamplers(1, &sampler);
    sampler = kInvalidGLName;
}

uint32_t GLWrapperGLES::GetTextureTargetOf(int dimension, uint32_t) const
{
    return m_Tables.GetTextureTarget(dimension);
}
