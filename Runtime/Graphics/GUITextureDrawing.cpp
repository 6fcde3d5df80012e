/*
 * Draws a texture as a screen rectangle by two routes. DrawGUITexture writes a quad or a
 * nine-slice grid into a chunk of the device's dynamic vertex buffer, releases it, and then draws
 * that one chunk once for each requested pass that SetPass accepts. DrawGUITextureQuad sends four
 * corners through the device's immediate mode instead. Both put the texture into the material
 * itself before SetPass, so the material keeps it after the draw; the check in HoldsMainTexture
 * saves that work when the same texture comes again. The GUI material is shared by both routes and
 * remembered between calls.
 */
#include "Runtime/Graphics/GUITextureDrawing.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Simd/Floor4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TarvoPropertySheet.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// 1 + 4 + 8, so bits 0, 2 and 3. The mask has to name just what GUITextureVertex holds, since it
// goes both to the registered format and to DrawChunk.
const uint32_t kGUITextureChannels = 13; // position, colour, first texture coordinate

// Written straight into the chunk's memory, so field order and size are the buffer's layout: 12
// bytes of position, 4 of colour, 8 of texture coordinates. The SSE2 branch of WriteGeometry
// stores by byte offset and depends on the same order.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "the GUI texture vertex is 24 bytes");

// Defined above the flag that registers it, because initializers within one source file run from
// top to bottom. DrawGUITexture tests `format` for null and then asks the device for a declaration
// by layout.
StaticVertexFormat g_GUITextureVertexFormat = {0, nullptr};
// The variable exists to make the registration call run during static initialization.
const bool g_GUITextureVertexFormatRegistered =
    RegisterStaticVertexFormat(g_GUITextureVertexFormat, static_cast<int32_t>(kGUITextureChannels));

// By instance ID (the pointer trusted while nothing was destroyed): a destroyed material is made
// again, never used freed.
RememberedPPtr<Material> g_GUITextureMaterial;

// A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0, while 96
// & 95 is 64. Zero would pass the bit test, hence the separate check for a positive size.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// A texture stored padded to a power of two is sampled over its image part only.
Vector2f MainTextureScale(const Texture& texture)
{
    const int iw = texture.GetDataWidth(), ih = texture.GetDataHeight();
    // Three cases need no scale: both sides are powers of two, the texture is not 2D, or it
    // reports support for other sizes.
    if ((IsPowerOfTwoSize(iw) && IsPowerOfTwoSize(ih)) || texture.GetDimension() != kTexDim2D ||
        texture.IsNonPowerOfTwoSupported())
        return Vector2f(1.0f, 1.0f);
    // The global mip limit drops top levels of mipmapped textures, so both sizes are shifted down
    // by it before the division; a texture without mipmaps is not shifted.
    const int s = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // A 100 x 50 image stored as 128 x 64 gives 100 / 128 = 0.78125 and 50 / 64 = 0.78125. With a
    // limit of 1 the widths become 50 and 64, the same ratio; an odd image size loses its half
    // texel in the shift.
    const int gw = texture.GetGPUWidth() >> s, gh = texture.GetGPUHeight() >> s;
    // The shift can bring a small stored size down to 0; a scale of 1 then stands in for the
    // division.
    return Vector2f(gw < 1 ? 1.0f : static_cast<float>(iw >> s) / static_cast<float>(gw),
                    gh < 1 ? 1.0f : static_cast<float>(ih >> s) / static_cast<float>(gh));
}

// True when the material's saved and built properties already hold what setting this main
// texture would write (GUI draws in a row mostly use one texture): the same instance ID, scale and
// zero offset saved; the same reference, texel size, decode values and "_ST" built.
bool HoldsMainTexture(const Material& material, int32_t mainTex, int32_t textureID,
                      const TextureReferenceRecord& record, const Vector2f& scale)
{
    const SharedMaterialData* data = material.GetSharedData();
    // Answering false is the cautious result throughout this function: it costs a repeat of the
    // setters, while a wrong true would leave the previous texture in the draw.
    if (data == nullptr || !data->IsBuilt() || data->shader == nullptr || record.textureID == 0)
        return false;
    // A scale the sheet would round to 1 is written as 1: only a scale it keeps is compared.
    const bool unit = scale.x == 1.0f && scale.y == 1.0f;
    // Both parts within 1e-6 of 1 but not exactly 1: the sheet would hold 1 and the bitwise
    // comparison below would not match the raw scale, so the setters run.
    if (!unit && std::fabs(scale.x - 1.0f) <= 1e-6f && std::fabs(scale.y - 1.0f) <= 1e-6f)
        return false;
    FastPropertyName name;
    name.index = mainTex;
    const std::map<FastPropertyName, TarvoTexEnv>& saved = material.GetSavedProperties().m_TexEnvs;
    // A property with no saved entry is no mismatch; the built sheet then decides alone.
    if (auto it = saved.find(name); it != saved.end())
    {
        const TarvoTexEnv& env = it->second;
        if (env.m_Texture.GetInstanceID() != textureID || env.m_Scale.x != scale.x || env.m_Scale.y != scale.y ||
            env.m_Offset.x != 0.0f || env.m_Offset.y != 0.0f)
            return false;
    }
    // The saved values can agree while the built ones do not, for example when the same texture
    // object has a new device texture or texel size, so the sheet is compared against the fresh
    // record.
    const ShaderPropertySheet& sheet = data->properties;
    const int position = sheet.FindProperty(mainTex, kShaderPropTexture);
    if (position < 0)
        return false;
    const TexturePropertyValue& value = sheet.GetTextureValue(position);
    if (value.textureID != record.textureID || value.dimension != record.dimension || value.extra != record.extra)
        return false;
    // The companions of a texture value are positions among the sheet's vectors, and this count
    // bounds them.
    const int vectors = sheet.GetCount(kShaderPropVector);
    // Bytewise, as two 8-byte words (a memcmp call per vector was most of this check).
    auto holds = [&](int32_t companion, const float* expected)
    {
        if (companion < 0 || companion >= vectors)
            return false;
        // Equality of bits is stricter than equality of floats: 0.0 and -0.0 count as different,
        // which again costs just a repeated write.
        uint64_t have[2], want[2];
        std::memcpy(have, sheet.GetValueBytes(kShaderPropVector, companion), sizeof(have));
        std::memcpy(want, expected, sizeof(want));
        return ((have[0] ^ want[0]) | (have[1] ^ want[1])) == 0;
    };
    // Scale first, then offset, the order of an "_ST" vector.
    const float st[4] = {scale.x, scale.y, 0.0f, 0.0f};
    return holds(value.texelSizeCompanion, record.texelSize) && holds(value.hdrCompanion, record.decodeValues) &&
           holds(value.stCompanion, st);
}

void SetMainTexture(Material& material, Texture& texture)
{
    // Looked up once, on the first call; later draws reuse the index.
    static const int32_t mainTex = FastPropertyName("_MainTex").index;
    // The setters build the properties only when they are not built: a rebuild per draw would copy
    // the shader's whole sheet each time.
    TextureReferenceRecord record;
    // The record is taken from the texture on each call, so it serves both as the value to compare
    // with and as the one to write.
    GetTextureReference(texture, record);
    const Vector2f scale = MainTextureScale(texture);
    if (HoldsMainTexture(material, mainTex, texture.GetInstanceID(), record, scale))
        return;
    material.SetTexture(mainTex, texture.GetInstanceID(), &record);
    material.SetTextureScaleAndOffset(mainTex, scale, Vector2f(0.0f, 0.0f));
}

// Vertices and indices of one quad or of the nine-slice grid; answers the index count.
uint32_t WriteGeometry(GUITextureVertex* v, uint16_t* indices, const Rectf& screenRect, const Rectf& sourceRect,
                       const int border[4], ColorRGBA32 color, float borderScale, float tw, float th, float uScale,
                       float vScale)
{
    // Snap of the four edges at once.
    const float edges[4] = {screenRect.x + 0.5f, screenRect.x + screenRect.width + 0.5f, screenRect.y + 0.5f,
                            screenRect.y + screenRect.height + 0.5f};
    // The edges are rounded, not the size: x 10.3 with width 20.4 gives 10.8 and 31.2, floored to
    // 10 and 31. Two rectangles whose shared edge has the same value therefore meet without a gap
    // or an overlap.
    float snapped[4];
    Floor4(edges, snapped);
    const float x0 = snapped[0], x1 = snapped[1], y0 = snapped[2], y1 = snapped[3];
    // The source rectangle covers 0..1 of the image; the scales turn that into coordinates of the
    // stored texture.
    const float uLo = uScale * sourceRect.x, uHi = uScale * (sourceRect.x + sourceRect.width);
    const float vLo = vScale * sourceRect.y, vHi = vScale * (sourceRect.y + sourceRect.height);
    const int left = border[0], right = border[1], top = border[2], bottom = border[3];
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        // The larger y takes the lower v, so the picture stands upright where y grows downwards.
        // Vertices 0 and 1 are the y1 edge, 2 and 3 the y0 edge.
        v[0] = {x0, y1, 0.0f, color, uLo, vLo};
        v[1] = {x1, y1, 0.0f, color, uHi, vLo};
        v[2] = {x0, y0, 0.0f, color, uLo, vHi};
        v[3] = {x1, y0, 0.0f, color, uHi, vHi};
        // The two triangles share the diagonal 1-2 and wind the same way, so culling treats them
        // alike.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, quad, sizeof(quad));
        return 6;
    }
    // Borders are measured in whole pixels from the snapped edges: edges 10 and 110 with left 8
    // and right 12 give columns 10, 18, 98 and 110. The middle column takes all the stretching.
    const float xs[4] = {x0, x0 + static_cast<float>(left), x1 - static_cast<float>(right), x1};
    // Here the border is converted to texels: left 8 with a texel size of 1/64 and a border scale
    // of 2 spans 16 texels, or 0.25 in u.
    const float us[4] = {uLo, uLo + static_cast<float>(left) * tw * borderScale,
                         uHi - static_cast<float>(right) * tw * borderScale, uHi};
    // Rows run from y1 to y0, so the bottom border comes first, and `vs` has to start from vLo in
    // the same order.
    const float ys[4] = {y1, y1 - static_cast<float>(bottom), y0 + static_cast<float>(top), y0};
    const float vs[4] = {vLo, vLo + static_cast<float>(bottom) * th * borderScale,
                         vHi - static_cast<float>(top) * th * borderScale, vHi};
#if defined(__SSE2__)
    // Each vertex as three 8-byte pairs, (x, y), (0, colour) and (u, v): a row's four (x, y) and
    // (u, v) pairs come from two interleaves each (field by field it was eight instructions a vertex).
    static_assert(offsetof(GUITextureVertex, y) == 4 && offsetof(GUITextureVertex, color) == 12 &&
                  offsetof(GUITextureVertex, v) == 20);
    // The columns are the same in each row, so they are loaded once outside the loop.
    const __m128 columnsX = _mm_loadu_ps(xs), columnsU = _mm_loadu_ps(us);
    uint32_t colorBits;
    std::memcpy(&colorBits, &color, sizeof(colorBits));
    // On this little-endian target the upper half of the word lands in the later bytes: written at
    // offset 8, it puts zero in z and the colour at offset 12.
    const uint64_t zeroAndColor = static_cast<uint64_t>(colorBits) << 32; // z = 0.0f is all zero bits
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
    {
        const __m128 y = _mm_set1_ps(ys[r]), vRow = _mm_set1_ps(vs[r]);
        // The low interleave gives (x0, y, x1, y) and the high one (x2, y, x3, y), so each
        // register holds the position pairs of two neighbouring vertices.
        const __m128 xy[2] = {_mm_unpacklo_ps(columnsX, y), _mm_unpackhi_ps(columnsX, y)};
        const __m128 uv[2] = {_mm_unpacklo_ps(columnsU, vRow), _mm_unpackhi_ps(columnsU, vRow)};
        char* row = reinterpret_cast<char*>(v + 4 * r);
        for (int half = 0; half < 2; ++half)
        {
            // Each half covers two vertices, 48 bytes: the low pair of a register goes to the
            // first, the high pair to the second.
            char* first = row + 2 * half * sizeof(GUITextureVertex);
            char* second = first + sizeof(GUITextureVertex);
            _mm_storel_pi(reinterpret_cast<__m64*>(first), xy[half]);
            _mm_storeh_pi(reinterpret_cast<__m64*>(second), xy[half]);
            std::memcpy(first + 8, &zeroAndColor, sizeof(zeroAndColor));
            std::memcpy(second + 8, &zeroAndColor, sizeof(zeroAndColor));
            _mm_storel_pi(reinterpret_cast<__m64*>(first + 16), uv[half]);
            _mm_storeh_pi(reinterpret_cast<__m64*>(second + 16), uv[half]);
        }
    }
#else
    // Has to write the same sixteen vertices as the SSE2 branch, with row r and column c at 4r +
    // c, because both share the index table below.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            v[4 * r + c] = {xs[c], ys[r], 0.0f, color, us[c], vs[r]};
#endif
    // The grid's cells, row by row: (i, i + 4, i + 1), (i + 1, i + 4, i + 5) for i = 4r + c.
    static constexpr uint16_t kGrid[54] = {0, 4,  1, 1, 4,  5,  1, 5,  2,  2,  5,  6,  2,  6,  3,  3,  6,  7,
                                           4, 8,  5, 5, 8,  9,  5, 9,  6,  6,  9,  10, 6,  10, 7,  7,  10, 11,
                                           8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};
    // Nine cells of six indices, the centre included. A border of 0 leaves its cells without area,
    // yet they are still written, so the count stays 54 whichever borders are set.
    std::memcpy(indices, kGrid, sizeof(kGrid));
    return 54;
}
} // namespace

Material* GetGUITextureMaterial()
{
    if (Material* made = g_GUITextureMaterial.Dereference())
        return made;
    ScriptMapper* mapper = GetScriptMapperPtr();
    // Without a mapper the shader is null, and CreateMaterial is still asked.
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    Material* material = Material::CreateMaterial(shader, kHideFlagsHideAndDontSave);
    // A failed creation stores 0, which remembers nothing, so the next call tries again.
    g_GUITextureMaterial.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
    return material;
}

// Drops the remembered ID without destroying the material; a later GetGUITextureMaterial makes
// another.
void ForgetGUITextureMaterial()
{
    g_GUITextureMaterial.SetInstanceID(0);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, float borderScale, Material* material, int pass)
{
    // Asked for ahead of the null test, and even when the caller brings a material, so the shared
    // one is made by the first call in either case.
    Material* guiMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    float tw, th;
    texture->GetTexelSize(tw, th);
    // The fraction of the stored width that the image fills: a texel size of 1/128 with an image
    // 100 wide gives 0.78125.
    const float uScale = tw * static_cast<float>(texture->GetDataWidth());
    const float vScale = th * static_cast<float>(texture->GetDataHeight());
    const int border[4] = {leftBorder, rightBorder, topBorder, bottomBorder};
    // Has to agree with the border test in WriteGeometry: the chunk is sized from this answer, and
    // a grid written into room for a quad would run past its end.
    const bool sliced = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    DynamicVBOChunk chunk;
    const uint32_t vertexCount = sliced ? 16 : 4, indexCapacity = sliced ? 54 : 6;
    // No buffer or no room means no draw, without a log entry.
    if (vbo == nullptr ||
        !vbo->GetChunk(sizeof(GUITextureVertex), vertexCount, indexCapacity, kPrimitiveTriangles, chunk))
        return;
    const uint32_t indexCount = WriteGeometry(static_cast<GUITextureVertex*>(chunk.vertices), chunk.indices, screenRect,
                                              sourceRect, border, color, borderScale, tw, th, uScale, vScale);
    // The chunk is closed with the counts actually written before anything draws from it; the
    // passes below then reuse it without writing again.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);

    // Reached when the caller gave no material and the shared one could not be made.
    if (material == nullptr && guiMaterial == nullptr)
        return;
    Material& drawWith = material != nullptr ? *material : *guiMaterial;
    SetMainTexture(drawWith, *texture);
    const int passCount = drawWith.GetPassCount();
    // Logs without returning: no index in the loop below equals such a pass, so nothing is drawn.
    // With two passes, pass 2 logs and both iterations are skipped.
    if (pass >= passCount)
        ErrorFormat("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                    drawWith.GetName(), passCount);
    PassContext* context = GetGlobalPassContextPtr();
    if (context == nullptr)
        return;
    Shader* shader = drawWith.GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const VertexChannelLayout& layout = GetPositionColorUVLayout();
    // The registered format is preferred; the layout lookup covers the case where it has no
    // format. Both describe the same 24-byte vertex.
    VertexDeclaration* declaration =
        g_GUITextureVertexFormat.format != nullptr
            ? GetVertexDeclarationForChannels(g_GUITextureVertexFormat.format, kGUITextureChannels, nullptr)
            : device.GetVertexDeclaration(layout);
    for (int i = 0; i < passCount; ++i)
    {
        // Any negative pass lets every index through; pass 1 of three draws just the second.
        if (pass >= 0 && pass != i)
            continue;
        // A pass that SetPass refuses is skipped, and the loop goes on to the next one.
        if (drawWith.SetPass(i, *context, subShader))
            vbo->DrawChunk(chunk, kGUITextureChannels, layout, declaration, nullptr, 0);
    }
}

// Unlike DrawGUITexture it does not snap the rectangle to whole pixels, and a missing texture is
// not logged.
void DrawGUITextureQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf& uvRect)
{
    Material* material = GetGUITextureMaterial();
    PassContext* context = GetGlobalPassContextPtr();
    if (texture == nullptr || material == nullptr || context == nullptr)
        return;
    SetMainTexture(*material, *texture);
    Shader* shader = material->GetShader();
    int32_t channels = 0;
    // SetPass also fills in the channels, which ImmediateBegin needs below, so the pass has to be
    // set before the quad is opened.
    if (!material->SetPass(0, *context, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0, &channels))
        return;
    GfxDevice& device = GetGfxDevice();
    const float r = color.r * 0.5f, g = color.g * 0.5f, b = color.b * 0.5f, a = color.a * 0.5f;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float u = uvRect.x, v = uvRect.y, uw = uvRect.width, vh = uvRect.height;
    // Corners go round the rectangle, as a quad primitive needs. The low v sits at the low y, the
    // reverse of WriteGeometry; a `uvRect` of (0, 1, 1, -1) turns it over, with v 1 at y and 0 at
    // y + h.
    const float corners[4][4] = {
        {x, y, u, v}, {x, y + h, u, v + vh}, {x + w, y + h, u + uw, v + vh}, {x + w, y, u + uw, v}};
    device.ImmediateBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
    // Colour and coordinates come before the position, because the vertex call takes the values
    // current at that moment.
    for (const auto& c : corners)
    {
        device.ImmediateColor(r, g, b, a);
        device.ImmediateTexCoordAll(c[2], c[3], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
}
