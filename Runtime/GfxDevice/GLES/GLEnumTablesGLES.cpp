/*
 * Translates small integer codes for formats, blend and stencil state, samplers, topologies and
 * the like into GL enums, and maps some GL enums back. Mappings that are the same on every context
 * live in constant tables and static functions, while those that depend on the context are filled
 * in by Build from the capabilities and context level. Formats go through a row number: a format
 * code gives a row, SRGBTwin may move it to the sRGB neighbour, and GetFormatDesc returns the
 * row's GL description. Build has to run before the format descriptions, texture targets, sampler
 * types and vertex types hold real values. Codes outside a table mostly yield kGLNoValue, or row 0
 * for formats.
 */
#include "Runtime/GfxDevice/GLES/GLEnumTablesGLES.h"

#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>

namespace
{
// Indexed by texture format code; the value is a row of m_Formats, and 0 means there is no GL
// format. Codes 48 to 53 and 54 to 59 share the ASTC rows 72 to 82. Only the linear row is listed,
// as SRGBTwin derives the sRGB one.
const int kTextureFormatRows[64] = {0,  13, 20, 1,  3,  9,  27, 17, 5,  14, 39, 41, 43, 19, 7,  21,
                                    22, 23, 24, 25, 27, 0,  28, 26, 47, 48, 45, 46, 0,  0,  50, 54,
                                    52, 56, 60, 58, 59, 0,  0,  0,  0,  68, 69, 70, 71, 62, 64, 66,
                                    72, 74, 76, 78, 80, 82, 72, 74, 76, 78, 80, 82, 0,  0,  31, 12};
// Marks a render texture code without a row. It must be filtered out before the value is used as
// an index; GetRenderTextureFormatRow turns it into row 0.
const int kNoRow = -1;
const int kRenderTextureFormatRows[26] = {3,  0,  23, 0,  17, 19, 18, 0, 11,     0,  16, 27, 25,
                                          22, 24, 21, 12, 34, 33, 32, 7, kNoRow, 29, 15, 30, 31};

// Codes 0 and 8 both mean GL_ALWAYS, so a zeroed code lets every fragment pass.
const uint32_t kCompareFunctions[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const uint32_t kStencilOperations[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                        GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// The order follows the blend factor codes, not the GL values. For example, usual alpha blending
// is source 5 (GL_SRC_ALPHA) with destination 10 (GL_ONE_MINUS_SRC_ALPHA).
const uint32_t kBlendFactors[11] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
// Holds the equations for codes 21 to 35 in order; BlendEquation subtracts 21 before indexing.
const uint32_t kAdvancedEquations[15] = {GL_MULTIPLY,       GL_SCREEN,     GL_OVERLAY,       GL_DARKEN,
                                         GL_LIGHTEN,        GL_COLORDODGE, GL_COLORBURN,     GL_HARDLIGHT,
                                         GL_SOFTLIGHT,      GL_DIFFERENCE, GL_EXCLUSION,     GL_HSL_HUE,
                                         GL_HSL_SATURATION, GL_HSL_COLOR,  GL_HSL_LUMINOSITY};
const uint32_t kShaderStages[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                   GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
// Code 2 has no GL primitive type here, and its slot holds the same value that TableValue returns
// for an index out of range, so callers need only one check.
const uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kGLNoValue, GL_LINES, GL_LINE_STRIP, GL_POINTS};
const uint32_t kEnableCapabilities[17] = {GL_BLEND,
                                          GL_CULL_FACE,
                                          GL_DEBUG_OUTPUT,
                                          GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                          GL_DEPTH_TEST,
                                          GL_DITHER,
                                          GL_FRAMEBUFFER_SRGB,
                                          GL_LINE_SMOOTH,
                                          GL_MULTISAMPLE,
                                          GL_POLYGON_OFFSET_FILL,
                                          GL_POLYGON_OFFSET_LINE,
                                          GL_RASTERIZER_DISCARD,
                                          GL_SAMPLE_ALPHA_TO_COVERAGE,
                                          GL_SCISSOR_TEST,
                                          GL_STENCIL_TEST,
                                          GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                          GL_PROGRAM_POINT_SIZE};
const uint32_t kMemoryBarriers[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
// Each entry lists the sources for red, green, blue and alpha, and a format row refers to it by
// index. Entry 4 is the identity, entry 6 swaps red and blue, and entry 7 reads the red channel as
// alpha with black colour, which lets a one-channel red texture stand in for an alpha texture.
const uint32_t kSwizzles[9][4] = {{GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},
                                  {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
                                  {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
                                  {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
                                  {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};
// Copied into the object by the constructor, so the order here is the order of m_BufferTargets.
const uint32_t kBufferTargets[10] = {
    GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
    GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,    GL_TRANSFORM_FEEDBACK_BUFFER,
    GL_SHADER_STORAGE_BUFFER,    GL_ATOMIC_COUNTER_BUFFER};
// The EXT debug label extension has its own object names for buffers, shaders, programs, vertex
// arrays and queries, while the other kinds use the ordinary GL enums. That is why the two styles
// are mixed.
const uint32_t kLabelIdentifiers[10] = {GL_BUFFER_OBJECT_EXT,
                                        GL_SHADER_OBJECT_EXT,
                                        GL_PROGRAM_OBJECT_EXT,
                                        GL_VERTEX_ARRAY_OBJECT_EXT,
                                        GL_QUERY_OBJECT_EXT,
                                        GL_TRANSFORM_FEEDBACK,
                                        GL_SAMPLER,
                                        GL_TEXTURE,
                                        GL_RENDERBUFFER,
                                        GL_FRAMEBUFFER};

// Takes the table size from the array type, so a table can grow without touching its callers. The
// sign is tested first because a negative index cast to size_t would become a huge number.
template <typename T, size_t N> uint32_t TableValue(const T (&table)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? static_cast<uint32_t>(table[index]) : kGLNoValue;
}
} // namespace

GLEnumTablesGLES::GLEnumTablesGLES()
{
    // Clearing the raw bytes is valid only while the class has no virtual functions and no members
    // with constructors of their own. It leaves every format row empty and the sampler list at
    // length zero, so lookups made before Build find nothing.
    memset(this, 0, sizeof(*this));
    // Copies as many bytes as the member holds, so the constant table must be at least that large.
    memcpy(m_BufferTargets, kBufferTargets, sizeof(m_BufferTargets));
}

// Fills in everything that depends on the context. It can run again with other capabilities, since
// the rows are overwritten whole and the sampler list restarts from zero.
void GLEnumTablesGLES::Build(const GraphicsCaps& caps, int level)
{
    const bool es2 = level == kGLContextLevelES2;
    const bool esLevel = IsGLESLevel(level);
    const bool S = caps.glesHasTextureStorage;
    const bool R = caps.hasSRGBReadWrite;
    const int W = caps.glesTextureSwizzleMode;
    // ES 2 knows half floats only through the OES extension, which uses another enum value than
    // core GL; both the half-float rows and the vertex types need the right one.
    const uint32_t halfType = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    // glTexStorage accepts only sized internal formats, so the unsized sRGB enums are limited to
    // ES 2 contexts without texture storage.
    const uint32_t srgb8 = es2 && !S ? GL_SRGB_EXT : GL_SRGB8;
    const uint32_t srgbPixel = es2 && R && !S ? GL_SRGB_EXT : GL_RGB;
    const uint32_t srgbAlpha8 = es2 && !S ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8;
    const uint32_t srgbAlphaPixel = es2 && R && !S ? GL_SRGB_ALPHA_EXT : GL_RGBA;
    // In swizzle mode 1 the driver takes BGRA data directly. Otherwise the bytes are uploaded as
    // RGBA and swizzle entry 6 puts red and blue back in place.
    const uint32_t bgraPixel = W == 1 ? GL_BGRA_EXT : GL_RGBA;
    uint32_t bgraInternal = es2 && !S ? GL_RGBA : GL_RGBA8;
    // The ES BGRA extension wants BGRA as the internal format too: sized for texture storage,
    // unsized for glTexImage2D. Desktop GL keeps an RGBA internal format and takes BGRA only as
    // the pixel format.
    if (W == 1 && esLevel)
        bgraInternal = S ? GL_BGRA8_EXT : GL_BGRA_EXT;
    const uint32_t depth16 = caps.glesHasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;

    GLFormatDesc* f = m_Formats;
    // Replaces the whole row, flags included. Flags that are added afterwards, such as the
    // immutable storage bit, must therefore be set once all rows are written.
    auto row = [&](int index, uint32_t internal, uint32_t pixel, uint32_t type, uint32_t flags, uint32_t swizzle,
                   uint32_t bytes) { f[index] = GLFormatDesc{internal, pixel, type, flags, swizzle, bytes}; };
    // Row 0 is the empty description. The row getters return it for unknown codes, and
    // GetFormatDesc falls back to it for a bad row number.
    row(0, 0, 0, 0, 0, 0, 0);
    // From here on, the order of the rows is a contract: the code tables, SRGBTwin and
    // GetRowOfInternalFormat all hold these numbers as literals. An sRGB row directly follows its
    // linear row. In uncompressed colour rows the last value is the size of a pixel in bytes, such
    // as 3 for RGB8 and 16 for RGBA32F.
    row(1, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 0, 3, 3);
    row(2, srgb8, srgbPixel, GL_UNSIGNED_BYTE, 0, 3, 3);
    row(3, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4, 4);
    row(4, srgbAlpha8, srgbAlphaPixel, GL_UNSIGNED_BYTE, 0, 4, 4);
    // Same storage as row 1, but swizzle entry 5 exchanges red and blue when the texture is
    // sampled.
    row(5, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 0, 5, 3);
    row(6, srgb8, srgbPixel, GL_UNSIGNED_BYTE, 0, 5, 3);
    row(7, bgraInternal, bgraPixel, GL_UNSIGNED_BYTE, 0, 6, 4);
    row(8, srgbAlpha8, bgraPixel, GL_UNSIGNED_BYTE, 0, 6, 4);
    row(9, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 8, 4);
    row(10, srgbAlpha8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 8, 4);
    row(11, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 0, 4, 4);
    row(12, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0, 1, 1);
    // In swizzle mode 2 alpha textures are stored in the red channel and swizzle entry 7 moves it
    // to alpha; in the other modes the GL_ALPHA format is used.
    row(13, W == 2 ? GL_R8 : GL_ALPHA, W == 2 ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE, 0, 7, 1);
    row(14, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 0, 7, 2);
    row(15, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 0, 2, 4);
    row(16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 0, 4, 8);
    row(17, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0, 3, 2);
    row(18, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0, 4, 2);
    row(19, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 4, 2);
    row(20, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 6, 2);
    row(21, GL_R16F, GL_RED, halfType, kGLFormatHalf, 1, 2);
    row(22, GL_RG16F, GL_RG, halfType, kGLFormatHalf, 2, 4);
    row(23, GL_RGBA16F, GL_RGBA, halfType, kGLFormatHalf, 4, 8);
    row(24, GL_R32F, GL_RED, GL_FLOAT, kGLFormatFloat, 1, 4);
    row(25, GL_RG32F, GL_RG, GL_FLOAT, kGLFormatFloat, 2, 8);
    row(26, GL_RGB32F, GL_RGB, GL_FLOAT, kGLFormatFloat, 3, 12);
    row(27, GL_RGBA32F, GL_RGBA, GL_FLOAT, kGLFormatFloat, 4, 16);
    row(28, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 0, 3, 4);
    row(29, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 0, 3, 4);
    row(30, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, kGLFormatInteger, 4, 8);
    row(31, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 0, 2, 2);
    row(32, GL_R32I, GL_RED_INTEGER, GL_INT, kGLFormatInteger, 1, 4);
    row(33, GL_RG32I, GL_RG_INTEGER, GL_INT, kGLFormatInteger, 2, 8);
    row(34, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, kGLFormatInteger, 4, 16);
    row(35, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, kGLFormatDepth, 4, 2);
    // Takes the best depth format on offer: packed 24-bit depth with 8-bit stencil, then plain
    // 24-bit depth, then the 16-bit format chosen above.
    if (caps.glesHasPackedDepthStencil)
        row(36, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, kGLFormatDepth | kGLFormatStencil, 4, 3);
    else if (caps.glesHasDepth24)
        row(36, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, kGLFormatDepth | kGLFormatStencil, 4, 3);
    else
        row(36, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, kGLFormatDepth | kGLFormatStencil, 4, 3);
    // The zero pixel format and type mean that the row describes storage only, with no layout for
    // uploading pixels.
    row(37, GL_STENCIL_INDEX8, 0, 0, kGLFormatStencil, 4, 1);
    row(38, GL_COVERAGE_COMPONENT4_NV, 0, 0, 0, 4, 0);
    const uint32_t c = kGLFormatCompressed;
    // The ETC2 and EAC rows 60 to 71 carry an extra mip chain flag on top of the compressed one;
    // the S3TC, RGTC, BPTC, PVRTC, ATC and ASTC rows do not.
    const uint32_t e = kGLFormatCompressed | kGLFormatBlock4x4MipChain;
    // Compressed rows have no pixel format or type, because glCompressedTexImage2D takes neither.
    row(39, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, c, 3, 8);
    // Without sRGB support the twin row falls back to the linear enum. The block layout is the
    // same, so the texture data still loads, only without conversion to linear on sampling.
    row(40, R ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, c, 3, 8);
    row(41, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, c, 4, 16);
    row(42, R ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, c, 4, 16);
    row(43, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, c, 4, 16);
    row(44, R ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, c, 4, 16);
    row(45, GL_COMPRESSED_RED_RGTC1, 0, 0, c, 1, 8);
    row(46, GL_COMPRESSED_RG_RGTC2, 0, 0, c, 2, 16);
    row(47, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, c, 3, 16);
    row(48, GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, c, 4, 16);
    row(49, R ? GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM : GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, c, 4, 16);
    row(50, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, c, 3, 32);
    row(51, R ? GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, c, 3, 32);
    row(52, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, c, 3, 32);
    row(53, R ? GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, c, 3, 32);
    row(54, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, c, 4, 32);
    row(55, R ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, c, 4, 32);
    row(56, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, c, 4, 32);
    row(57, R ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, c, 4, 32);
    row(58, GL_ATC_RGB_AMD, 0, 0, c, 3, 8);
    row(59, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, c, 4, 16);
    // ES 2 has no core ETC2, so both the linear and the sRGB row use ETC1 there. On later contexts
    // ETC2 is used, whose decoders also read ETC1 data.
    row(60, es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, 0, 0, e, 3, 16);
    row(61, es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, 0, 0, e, 3, 16);
    row(62, GL_COMPRESSED_RGB8_ETC2, 0, 0, e, 3, 8);
    row(63, GL_COMPRESSED_SRGB8_ETC2, 0, 0, e, 3, 8);
    row(64, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, e, 4, 8);
    row(65, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, e, 4, 8);
    row(66, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, e, 4, 16);
    row(67, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, e, 4, 16);
    row(68, GL_COMPRESSED_R11_EAC, 0, 0, e, 1, 8);
    row(69, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, e, 1, 8);
    row(70, GL_COMPRESSED_RG11_EAC, 0, 0, e, 2, 16);
    row(71, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, e, 2, 16);
    // Linear and sRGB alternate for each block size, starting at row 72, so even rows are linear
    // and the next odd row is the sRGB twin. SRGBTwin depends on this: 6x6 is row 76 and its twin
    // is 77. Each ASTC block takes 16 bytes whatever its footprint.
    const uint32_t astc[12] = {GL_COMPRESSED_RGBA_ASTC_4x4,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4,
                               GL_COMPRESSED_RGBA_ASTC_5x5,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5,
                               GL_COMPRESSED_RGBA_ASTC_6x6,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6,
                               GL_COMPRESSED_RGBA_ASTC_8x8,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8,
                               GL_COMPRESSED_RGBA_ASTC_10x10, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10,
                               GL_COMPRESSED_RGBA_ASTC_12x12, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12};
    for (int i = 0; i < 12; ++i)
        row(72 + i, astc[i], 0, 0, c, 4, 16);

    if (S)
    {
        // Starts at 1 so that the empty row never claims to support immutable storage.
        for (int i = 1; i < kGLFormatRowCount; ++i)
        {
            // Row 13 can hold GL_ALPHA, an unsized format that glTexStorage rejects, so it is left
            // out on ES 2 and in swizzle mode 0.
            if (i == 13 && (level == kGLContextLevelES2 || W == 0))
                continue;
            // Rows 39 to 44 are the S3TC formats, which stay on the mutable path on Vivante GPUs.
            if (i >= 39 && i <= 44 && caps.glesIsVivante)
                continue;
            f[i].flags |= kGLFormatImmutableStorage;
        }
    }

    // Slots stand for dimension codes 2 to 7: 2D, 3D, cube, 2D array, cube array and buffer. This
    // array, the targets and the sampler lists below must keep that same order.
    const bool has[6] = {
        true, caps.has3DTextures, true, caps.has2DArrayTextures, caps.hasCubeArrayTextures, caps.glesHasTextureBuffer};
    const uint32_t targets[6] = {
        GL_TEXTURE_2D,    GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY,
        GL_TEXTURE_BUFFER};
    // Dimensions the context lacks get kGLNoValue, which GetTextureTarget hands on to its callers.
    for (int i = 0; i < 6; ++i)
        m_TextureTargets[i] = has[i] ? targets[i] : kGLNoValue;

    static const uint32_t kSamplers2D[] = {GL_SAMPLER_2D,
                                           GL_SAMPLER_2D_SHADOW,
                                           GL_SAMPLER_2D_MULTISAMPLE,
                                           GL_INT_SAMPLER_2D,
                                           GL_INT_SAMPLER_2D_MULTISAMPLE,
                                           GL_UNSIGNED_INT_SAMPLER_2D,
                                           GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE};
    static const uint32_t kSamplers3D[] = {GL_SAMPLER_3D, GL_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_3D};
    static const uint32_t kSamplersCube[] = {GL_SAMPLER_CUBE, GL_SAMPLER_CUBE_SHADOW, GL_INT_SAMPLER_CUBE,
                                             GL_UNSIGNED_INT_SAMPLER_CUBE};
    static const uint32_t kSamplers2DArray[] = {GL_SAMPLER_2D_ARRAY};
    static const uint32_t kSamplersCubeArray[] = {GL_SAMPLER_CUBE_MAP_ARRAY};
    static const uint32_t kSamplersBuffer[] = {GL_SAMPLER_BUFFER, GL_INT_SAMPLER_BUFFER,
                                               GL_UNSIGNED_INT_SAMPLER_BUFFER};
    struct SamplerList
    {
        const uint32_t* types;
        int count;
    };
    const SamplerList lists[6] = {{kSamplers2D, 7},      {kSamplers3D, 3},        {kSamplersCube, 4},
                                  {kSamplers2DArray, 1}, {kSamplersCubeArray, 1}, {kSamplersBuffer, 3}};
    // Resetting the count lets a second Build start over instead of adding to the old list.
    m_SamplerTypeCount = 0;
    for (int d = 0; d < 6; ++d)
    {
        // Sampler types of a missing dimension are left out, so GetDimensionOfSamplerType answers
        // -1 for them.
        if (!has[d])
            continue;
        for (int i = 0; i < lists[d].count; ++i)
        {
            const uint32_t type = lists[d].types[i];
            int at = 0;
            // Insertion sort by enum value, because GetDimensionOfSamplerType does a binary
            // search. With every dimension present the list holds 19 entries, and m_SamplerTypes
            // needs room for all of them.
            while (at < m_SamplerTypeCount && m_SamplerTypes[at].type < type)
                ++at;
            // A repeated type keeps the dimension it was first listed with.
            if (at < m_SamplerTypeCount && m_SamplerTypes[at].type == type)
                continue;
            // Source and destination overlap by all but one entry, so memmove is required rather
            // than memcpy. When the new type belongs at the end, zero bytes are moved.
            memmove(&m_SamplerTypes[at + 1], &m_SamplerTypes[at],
                    sizeof(SamplerTypeDimension) * static_cast<size_t>(m_SamplerTypeCount - at));
            m_SamplerTypes[at] = SamplerTypeDimension{type, d + 2};
            ++m_SamplerTypeCount;
        }
    }

    m_VertexTypes[0] = GL_FLOAT;
    // Vertex attributes need the same ES 2 distinction for half floats as the texture formats.
    m_VertexTypes[1] = halfType;
    m_VertexTypes[2] = GL_UNSIGNED_BYTE;
    m_VertexTypes[3] = GL_BYTE;
    m_VertexTypes[4] = GL_UNSIGNED_INT;

    // Separate draw and read bindings come with the multisample resolve support. Without it both
    // slots name GL_FRAMEBUFFER, so binding one of them also replaces the other.
    m_FramebufferTargets[0] = caps.glesHasMSAAResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = caps.glesHasMSAAResolve ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// Dimension codes start at 2, hence the offset: code 4 reads slot 2, the cube map. The result is
// kGLNoValue both for a code out of range and for a dimension the context lacks.
uint32_t GLEnumTablesGLES::GetTextureTarget(int dimension) const
{
    return dimension >= 2 && dimension <= 7 ? m_TextureTargets[dimension - 2] : kGLNoValue;
}

// Always returns a valid reference, so callers may read fields without checking; a bad row shows
// up as an all-zero description. The reference points into this object, and a later Build changes
// what it shows.
const GLFormatDesc& GLEnumTablesGLES::GetFormatDesc(int row) const
{
    return m_Formats[row >= 0 && row < kGLFormatRowCount ? row : 0];
}

// Uses only constant tables, so it does not tell whether the context supports the format. For
// example, code 4 gives row 3 (RGBA8), or row 4 with sRGB.
int GLEnumTablesGLES::GetTextureFormatRow(int format, bool sRGB) const
{
    if (format < 0 || format >= 64)
        return 0;
    const int row = kTextureFormatRows[format];
    return sRGB ? SRGBTwin(row) : row;
}

int GLEnumTablesGLES::GetRenderTextureFormatRow(int format, bool sRGB) const
{
    // The marker is tested before the row is used, so -1 never reaches SRGBTwin or a caller.
    if (format < 0 || format >= 26 || kRenderTextureFormatRows[format] == kNoRow)
        return 0;
    const int row = kRenderTextureFormatRows[format];
    return sRGB ? SRGBTwin(row) : row;
}

int GLEnumTablesGLES::GetDepthFormatRow(int depthFormat) const
{
    // Codes 0, 1 and 2 stand for no depth, the 16-bit row and the depth with stencil row.
    static const int kDepthRows[3] = {0, 35, 36};
    return depthFormat >= 0 && depthFormat < 3 ? kDepthRows[depthFormat] : 0;
}

uint32_t GLEnumTablesGLES::GetVertexType(int vertexFormat) const
{
    return vertexFormat >= 0 && vertexFormat < 5 ? m_VertexTypes[vertexFormat] : kGLNoValue;
}

uint32_t GLEnumTablesGLES::GetLabelIdentifier(int kind) const
{
    return TableValue(kLabelIdentifiers, kind);
}

int GLEnumTablesGLES::GetDimensionOfTarget(uint32_t target) const
{
    for (int d = 0; d < 6; ++d)
    {
        // Unsupported dimensions store kGLNoValue in their slot, so a caller passing that value
        // would otherwise match the first missing one.
        if (m_TextureTargets[d] == target && target != kGLNoValue)
            return d + 2;
    }
    return -1;
}

// Binary search over the list that Build sorted. An empty list makes high start at -1, so the loop
// is skipped and the answer is -1.
int GLEnumTablesGLES::GetDimensionOfSamplerType(uint32_t type) const
{
    int low = 0, high = m_SamplerTypeCount - 1;
    while (low <= high)
    {
        const int middle = (low + high) / 2;
        if (m_SamplerTypes[middle].type == type)
            return m_SamplerTypes[middle].dimension;
        if (m_SamplerTypes[middle].type < type)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// Finds the row for a GL internal format without using the built table, so it works on any
// context. Several rows can share one internal format, and a single one is chosen: GL_RGB8 gives
// row 1, not the swizzled row 5.
int GLEnumTablesGLES::GetRowOfInternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case GL_ALPHA:
    case GL_ALPHA8_EXT:
        return 13;
    case GL_ALPHA16:
        return 14;
    case GL_RGB8:
        return 1;
    case GL_RGBA4:
        return 19;
    case GL_RGB5_A1:
        return 18;
    case GL_RGB10_A2:
        return 11;
    case GL_RGBA16:
        return 16;
    case GL_DEPTH_COMPONENT16:
    // Both 16-bit depth enums lead to the same row, since Build picks one of them for row 35
    // depending on the context.
    case GL_DEPTH_COMPONENT16_NONLINEAR_NV:
        return 35;
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH24_STENCIL8:
        return 36;
    case GL_R16:
    case GL_R16F:
        return 21;
    case GL_RG16:
        return 15;
    case GL_R32F:
        return 24;
    case GL_RG16F:
        return 22;
    case GL_RG32F:
        return 25;
    case GL_RGBA32F:
        return 27;
    case GL_RGB32F:
        return 26;
    case GL_RGBA16F:
        return 23;
    case GL_R11F_G11F_B10F:
        return 29;
    case GL_RGB9_E5:
        return 28;
    case GL_SRGB8:
        return 2;
    case GL_SRGB_ALPHA_EXT:
    case GL_SRGB8_ALPHA8:
        return 4;
    case GL_RGB565:
        return 17;
    case GL_BGRA8_EXT:
        return 7;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
        return 39;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
        return 40;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        return 41;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
        return 42;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return 43;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
        return 44;
    case GL_COMPRESSED_RED_RGTC1:
        return 45;
    case GL_COMPRESSED_RG_RGTC2:
        return 46;
    case GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT:
        return 47;
    case GL_COMPRESSED_RGBA_BPTC_UNORM:
        return 48;
    case GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM:
        return 49;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG:
        return 50;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT:
        return 51;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG:
        return 52;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT:
        return 53;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
        return 54;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT:
        return 55;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
        return 56;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT:
        return 57;
    case GL_ATC_RGB_AMD:
        return 58;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD:
        return 59;
    case GL_ETC1_RGB8_OES:
        return 60;
    case GL_COMPRESSED_RGB8_ETC2:
        return 62;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        return 64;
    case GL_COMPRESSED_RGBA8_ETC2_EAC:
        return 66;
    case GL_COMPRESSED_R11_EAC:
        return 68;
    case GL_COMPRESSED_SIGNED_R11_EAC:
        return 69;
    case GL_COMPRESSED_RG11_EAC:
        return 70;
    case GL_COMPRESSED_SIGNED_RG11_EAC:
        return 71;
    default:
        break;
    }
    // Must list the formats in the same order as the array in Build, because the position is added
    // to 72 to get the row.
    static const uint32_t kASTC[12] = {GL_COMPRESSED_RGBA_ASTC_4x4,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4,
                                       GL_COMPRESSED_RGBA_ASTC_5x5,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5,
                                       GL_COMPRESSED_RGBA_ASTC_6x6,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6,
                                       GL_COMPRESSED_RGBA_ASTC_8x8,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8,
                                       GL_COMPRESSED_RGBA_ASTC_10x10, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10,
                                       GL_COMPRESSED_RGBA_ASTC_12x12, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12};
    for (int i = 0; i < 12; ++i)
    {
        if (kASTC[i] == internalFormat)
            return 72 + i;
    }
    // GL_RGBA8 has no case of its own and ends here, as does every format not recognised above, so
    // callers cannot tell the two apart.
    return 3;
}

// Needs both flags. Of the rows that Build writes only row 36 has them; row 35 is depth alone and
// row 37 stencil alone.
bool GLEnumTablesGLES::IsDepthStencilRow(int row) const
{
    const uint32_t flags = GetFormatDesc(row).flags;
    return (flags & kGLFormatDepth) && (flags & kGLFormatStencil);
}

bool GLEnumTablesGLES::IsFloatRow(int row) const
{
    // Half and full floats count alike, while the packed float formats in rows 28 and 29 carry
    // neither flag and give false.
    return (GetFormatDesc(row).flags & (kGLFormatFloat | kGLFormatHalf)) != 0;
}

bool GLEnumTablesGLES::IsIntegerRow(int row) const
{
    return (GetFormatDesc(row).flags & kGLFormatInteger) != 0;
}

uint32_t GLEnumTablesGLES::CompareFunction(int index)
{
    return TableValue(kCompareFunctions, index);
}

uint32_t GLEnumTablesGLES::StencilOperation(int index)
{
    return TableValue(kStencilOperations, index);
}

uint32_t GLEnumTablesGLES::BlendFactor(int index)
{
    return TableValue(kBlendFactors, index);
}

// Codes 0 to 4 are the basic equations and 21 to 35 the advanced ones, so 21 gives GL_MULTIPLY and
// 35 GL_HSL_LUMINOSITY. The gap from 5 to 20 has no GL equation and yields kGLNoValue.
uint32_t GLEnumTablesGLES::BlendEquation(int index)
{
    static const uint32_t kBasic[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    if (index >= 0 && index < 5)
        return kBasic[index];
    if (index >= 21 && index <= 35)
        return kAdvancedEquations[index - 21];
    return kGLNoValue;
}

uint32_t GLEnumTablesGLES::ShaderStage(int stage)
{
    return TableValue(kShaderStages, stage);
}

uint32_t GLEnumTablesGLES::Topology(int topology)
{
    return TableValue(kTopologies, topology);
}

// Codes 3 to 10 are colour attachments 0 to 7, relying on GL numbering those enums consecutively;
// code 5 gives attachment 2. Code 1 has no GL counterpart here.
uint32_t GLEnumTablesGLES::ReadBuffer(int index)
{
    if (index == 0)
        return GL_NONE;
    if (index == 2)
        return GL_BACK;
    if (index >= 3 && index <= 10)
        return GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(index - 3);
    return kGLNoValue;
}

// Filter code 2 blends between mip levels, so it has a value only when the texture has mipmaps;
// without them the result is kGLNoValue and the caller has to choose a simpler filter.
uint32_t GLEnumTablesGLES::MinFilter(int filter, bool mipMaps)
{
    static const uint32_t kNoMips[3] = {GL_NEAREST, GL_LINEAR, kGLNoValue};
    static const uint32_t kMips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    return mipMaps ? TableValue(kMips, filter) : TableValue(kNoMips, filter);
}

uint32_t GLEnumTablesGLES::MagFilter(int filter)
{
    // Magnification never reads mip levels, so GL has no trilinear choice and code 2 becomes plain
    // linear.
    static const uint32_t kMag[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    return TableValue(kMag, filter);
}

uint32_t GLEnumTablesGLES::WrapMode(int wrap)
{
    static const uint32_t kWrap[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
    return TableValue(kWrap, wrap);
}

uint32_t GLEnumTablesGLES::BlitMask(int index)
{
    // Code 3 is the combined mask for copying colour and depth in a single blit.
    static const uint32_t kMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                       GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    return TableValue(kMasks, index);
}

uint32_t GLEnumTablesGLES::EnableCapability(int index)
{
    return TableValue(kEnableCapabilities, index);
}

uint32_t GLEnumTablesGLES::MemoryBarrier(int index)
{
    return TableValue(kMemoryBarriers, index);
}

// Relies on each sRGB row following its linear one. Rows without a twin, and rows that are already
// sRGB, come back unchanged, so applying it twice does no harm.
int GLEnumTablesGLES::SRGBTwin(int row)
{
    switch (row)
    {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 39:
    case 41:
    case 43:
    case 48:
    case 50:
    case 52:
    case 54:
    case 56:
    case 60:
    case 62:
    case 64:
    case 66:
        return row + 1;
    default:
        // Covers the ASTC rows, where even means linear: 72 becomes 73, and 73 stays as it is.
        return (row >= 72 && row <= 82 && (row % 2) == 0) ? row + 1 : row;
    }
}

const uint32_t* GLEnumTablesGLES::Swizzle(int index)
{
    // A bad index gets entry 4, the identity swizzle, so the returned pointer is never null and
    // four values can always be read.
    return kSwizzles[index >= 0 && index < 9 ? index : 4];
}

// Packs an attribute into one byte: kind in bits 0 and 1, component count less one in bits 2 and
// 3, format from bit 4 up. Kind 1 with 3 components and format 2 gives 1 | 8 | 48 = 57. An
// argument out of range adds no bits and so reads like kind 0, one component or format 0.
uint8_t GLEnumTablesGLES::PackVertexAttribute(int kind, int components, int vertexFormat)
{
    static const uint8_t kKind[3] = {0, 1, 2};
    // A count of 0 sets both low bits. Kinds only go up to 2, so the value 3 there can come only
    // from an attribute without components.
    static const uint8_t kComponents[5] = {3, 0, 4, 8, 12};
    // Formats 2 and 3 have their bit patterns exchanged (48 and 32), so the format index cannot
    // simply be shifted into place.
    static const uint8_t kFormat[5] = {0, 16, 48, 32, 64};
    const uint8_t k = kind >= 0 && kind < 3 ? kKind[kind] : 0;
    const uint8_t c = components >= 0 && components < 5 ? kComponents[components] : 0;
    const uint8_t f = vertexFormat >= 0 && vertexFormat < 5 ? kFormat[vertexFormat] : 0;
    return static_cast<uint8_t>(k | c | f);
}

// Expands a 68-byte blend description, eight targets of 8 bytes followed by a 32-bit flag word,
// into GL enums. The raw bytes are kept in the record next to the converted values.
void GLEnumTablesGLES::ConvertBlendState(const uint8_t description[68], GLBlendRecord& out)
{
    memcpy(out.description, description, sizeof(out.description));
    uint32_t flags = 0;
    // Copied rather than read through a cast pointer, because a byte array gives no promise of
    // alignment for a uint32_t.
    memcpy(&flags, description + 64, sizeof(flags));
    // Bit 0 of the flag word asks for blending outright; the loop below can only turn the result
    // on, never off again.
    out.blendingNeeded = (flags & 1u) != 0;
    for (int t = 0; t < 8; ++t)
    {
        const uint8_t* entry = description + t * 8;
        GLBlendTarget& target = out.targets[t];
        // GL blend enums fit in 16 bits, which keeps the record small. Comparing a stored field
        // with the full 32-bit kGLNoValue may therefore not match.
        target.srcColor = static_cast<uint16_t>(BlendFactor(entry[1]));
        target.dstColor = static_cast<uint16_t>(BlendFactor(entry[2]));
        target.srcAlpha = static_cast<uint16_t>(BlendFactor(entry[3]));
        target.dstAlpha = static_cast<uint16_t>(BlendFactor(entry[4]));
        target.colorEquation = static_cast<uint16_t>(BlendEquation(entry[5]));
        target.alphaEquation = static_cast<uint16_t>(BlendEquation(entry[6]));
        const bool minMax = entry[5] == 3 || entry[5] == 4 || entry[6] == 3 || entry[6] == 4;
        const bool advanced = (entry[5] >= 21 && entry[5] <= 35) || (entry[6] >= 21 && entry[6] <= 35);
        // Combines both tests over colour and alpha: 0 for plain equations, 1 for min or max, 2
        // for an advanced equation, and 3 when one channel uses min or max and the other an
        // advanced one.
        target.equationKind = advanced ? (minMax ? 3 : 2) : (minMax ? 1 : 0);
        // One, zero and add write the source unchanged, so a target with factor codes 1, 0, 1, 0
        // and equation codes 0, 0 needs no blending. A single target that differs turns blending
        // on for the whole record.
        if (target.srcColor != GL_ONE || target.dstColor != GL_ZERO || target.srcAlpha != GL_ONE ||
            target.dstAlpha != GL_ZERO || target.colorEquation != GL_FUNC_ADD || target.alphaEquation != GL_FUNC_ADD)
            out.blendingNeeded = true;
    }
}

// Converts two groups of four bytes, starting at bytes 4 and 8, each a compare function followed
// by three stencil operations. Bytes 0 to 3 are not converted and survive only in the raw copy.
void GLEnumTablesGLES::ConvertStencilState(const uint8_t description[12], GLStencilRecord& out)
{
    memcpy(out.description, description, sizeof(out.description));
    out.values[0] = static_cast<uint16_t>(CompareFunction(description[4]));
    out.values[1] = static_cast<uint16_t>(StencilOperation(description[5]));
    out.values[2] = static_cast<uint16_t>(StencilOperation(description[6]));
    out.values[3] = static_cast<uint16_t>(StencilOperation(description[7]));
    // The second group repeats the layout of the first, so values[4] to values[7] mirror values[0]
    // to values[3].
    out.values[4] = static_cast<uint16_t>(CompareFunction(description[8]));
    out.values[5] = static_cast<uint16_t>(StencilOperation(description[9]));
    out.values[6] = static_cast<uint16_t>(StencilOperation(description[10]));
    out.values[7] = static_cast<uint16_t>(StencilOperation(description[11]));
}
