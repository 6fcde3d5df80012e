/*
 * Declares the lookup tables that turn engine enum values into the numbers GL expects. Build fills
 * the members that depend on the context from a capability block and a level; GLWrapperGLES::Init
 * calls it once the block is filled, and RebuildTables repeats it after the block changes. Formats
 * are addressed by row: one getter turns an engine format into a row, GetFormatDesc turns the row
 * into its GL values. The static functions need no instance.
 */
#pragma once
// Translation of engine enums into GL values. The constant tables are shared; the ones that depend
// on the context (format table, targets, framebuffer targets, half-float type) are built once per
// wrapper from the capability block and the effective context level.
#include <cstdint>

struct GraphicsCaps;

// Marks an entry that has no GL counterpart. Zero cannot do this job because it is a real GL
// value, GL_ZERO or GL_POINTS for example.
constexpr uint32_t kGLNoValue = 0xBEEFBEEF;

// Single bits, combined with OR: a row holding both depth and stencil carries 0x8 | 0x10 = 0x18.
enum GLFormatFlags : uint32_t
{
    kGLFormatCompressed = 0x1,
    kGLFormatBlock4x4MipChain = 0x2,
    kGLFormatImmutableStorage = 0x4,
    kGLFormatDepth = 0x8,
    kGLFormatStencil = 0x10,
    kGLFormatFloat = 0x20,
    kGLFormatHalf = 0x40,
    kGLFormatInteger = 0x80,
};

struct GLFormatDesc
{
    uint32_t internalFormat;
    uint32_t pixelFormat;
    uint32_t type;
    uint32_t flags;
    uint32_t swizzle;
    uint32_t blockBytes;
};

constexpr int kGLFormatRowCount = 84;

struct GLBlendTarget
{
    // Sixteen bits hold GL blend enums such as GL_FUNC_ADD (0x8006), but not kGLNoValue, which
    // would be cut to 0xBEEF.
    uint16_t srcColor, dstColor, srcAlpha, dstAlpha;
    uint16_t colorEquation, alphaEquation;
    uint16_t equationKind;
};
struct GLBlendRecord
{
    uint8_t description[68];
    GLBlendTarget targets[8];
    bool blendingNeeded;
};
struct GLStencilRecord
{
    uint8_t description[12];
    uint16_t values[8];
};

class GLEnumTablesGLES
{
  public:
    GLEnumTablesGLES();
    void Build(const GraphicsCaps& caps, int level);

    // The mask keeps the read inside the two entries: index 2 reads entry 0.
    uint32_t GetFramebufferTarget(int index) const { return m_FramebufferTargets[index & 1]; }
    uint32_t GetTextureTarget(int dimension) const;
    const GLFormatDesc& GetFormatDesc(int row) const;
    int GetTextureFormatRow(int format, bool sRGB) const;
    int GetRenderTextureFormatRow(int format, bool sRGB) const;
    int GetDepthFormatRow(int depthFormat) const;
    uint32_t GetVertexType(int vertexFormat) const;
    // Binding indices in the wrapper run up to 101 while this table has ten entries, so anything
    // outside 0 to 9 yields the kGLNoValue number instead of reading past the end.
    uint32_t GetBufferTarget(int index) const { return index >= 0 && index < 10 ? m_BufferTargets[index] : 0xBEEFBEEF; }
    uint32_t GetLabelIdentifier(int kind) const;
    int GetDimensionOfTarget(uint32_t target) const;
    int GetDimensionOfSamplerType(uint32_t type) const;
    static int GetRowOfInternalFormat(uint32_t internalFormat);

    bool IsDepthStencilRow(int row) const;
    bool IsFloatRow(int row) const;
    bool IsIntegerRow(int row) const;

    // Constant tables (engine enum -> GL value).
    static uint32_t CompareFunction(int index);
    static uint32_t StencilOperation(int index);
    static uint32_t BlendFactor(int index);
    static uint32_t BlendEquation(int index);
    static uint32_t ShaderStage(int stage);
    static uint32_t Topology(int topology);
    static uint32_t ReadBuffer(int index);
    static uint32_t MinFilter(int filter, bool mipMaps);
    static uint32_t MagFilter(int filter);
    static uint32_t WrapMode(int wrap);
    static uint32_t BlitMask(int index);
    static uint32_t EnableCapability(int index);
    static uint32_t MemoryBarrier(int index);
    static int SRGBTwin(int row);
    static const uint32_t* Swizzle(int index); // four values
    static uint8_t PackVertexAttribute(int kind, int components, int vertexFormat);

    // The 68 is not enforced by the language, since an array parameter is a plain pointer; the
    // caller must supply a block of that length.
    static void ConvertBlendState(const uint8_t description[68], GLBlendRecord& out);
    static void ConvertStencilState(const uint8_t description[12], GLStencilRecord& out);

  private:
    uint32_t m_FramebufferTargets[2];
    uint32_t m_TextureTargets[6]; // dimensions 2..7
    struct SamplerTypeDimension
    {
        uint32_t type;
        int dimension;
    };
    SamplerTypeDimension m_SamplerTypes[24];
    int m_SamplerTypeCount;
    GLFormatDesc m_Formats[kGLFormatRowCount];
    uint32_t m_VertexTypes[5];
    uint32_t m_BufferTargets[10];
};
