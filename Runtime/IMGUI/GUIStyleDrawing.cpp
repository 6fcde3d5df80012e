// GUI drawing: the clip materials and the clip mask, backgrounds, content, text, the cursor and
// selections. Everything clips in the shaders through the mask and the clip-texture matrix.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Simd/Floor4.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Serialization/HideFlags.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// By instance ID: a destroyed object is made again, never used freed.
RememberedPPtr<Material> g_GUIClipMaterial;
RememberedPPtr<Material> g_GUIBlitMaterial;
RememberedPPtr<Material> g_GUIClipTextMaterial;
RememberedPPtr<Texture2D> g_GUIClipTexture;

constexpr int kGUIClipTextureSize = 16;

Material* MakeMaterialFromShader(RememberedPPtr<Material>& made, const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    Material* material = Material::CreateMaterial(shader, kHideFlagsHideAndDontSave);
    made.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
    return material;
}

// Every draw asks: the remembered material's check inline, the making out of line.
inline Material* MaterialFromShader(RememberedPPtr<Material>& made, const char* shaderName)
{
    if (Material* material = made.Dereference())
        return material;
    return MakeMaterialFromShader(made, shaderName);
}

ColorRGBAf Mul(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return Rectf{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

const Matrix4x4f& TopClipMatrix(const GUIState& state)
{
    return state.clip.entries.empty() ? Matrix4x4f::identity : state.clip.entries.back().clipTextureMatrix;
}

// floor(v + 0.5) of the corners, width and height from the rounded far edges.
Rectf SnapRect(const GUIStyle& style, const Rectf& rect)
{
    const float w = style.fixedWidth != 0.0f ? style.fixedWidth : rect.width;
    const float h = style.fixedHeight != 0.0f ? style.fixedHeight : rect.height;
    const float edges[4] = {rect.x + 0.5f, rect.y + 0.5f, w + rect.x + 0.5f, h + rect.y + 0.5f};
    float snapped[4];
    Floor4(edges, snapped);
    return Rectf{snapped[0], snapped[1], snapped[2] - snapped[0], snapped[3] - snapped[1]};
}

// The laid-out lines of a generator: one more than the times its cursor moves to another row.
int CountLines(const TextMeshGenerator* generator)
{
    if (generator == nullptr)
        return 1;
    int lines = 1;
    const dynamic_array<Vector2f>& cursors = generator->cursorPositions;
    for (size_t i = 1; i < cursors.size(); ++i)
        if (cursors[i].y != cursors[i - 1].y)
            ++lines;
    return lines;
}

// Everything a texture's reference record is made from, read without making it: the record
// follows from these alone.
struct FontTextureKey
{
    int32_t instanceID = 0;
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t vrUsage = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
    float texelX = 0.0f;
    float texelY = 0.0f;

    static FontTextureKey Of(const Texture* texture)
    {
        FontTextureKey key;
        if (texture == nullptr)
            return key;
        key.instanceID = texture->GetInstanceID();
        key.textureID = static_cast<int32_t>(texture->GetTextureID().m_ID);
        key.dimension = static_cast<int32_t>(texture->GetDimension());
        key.vrUsage = texture->GetVRTextureUsage();
        key.width = texture->GetDataWidth();
        key.height = texture->GetDataHeight();
        key.usageMode = texture->GetUsageMode();
        key.colorSpace = texture->GetActiveTextureColorSpace();
        texture->GetTexelSize(key.texelX, key.texelY);
        return key;
    }
    // Bytewise: ten 4-byte fields, no padding.
    bool operator==(const FontTextureKey& o) const { return std::memcmp(this, &o, sizeof(FontTextureKey)) == 0; }
};

static_assert(sizeof(FontTextureKey) == 40);

float Round(float v)
{
    return std::floor(v + 0.5f);
}

// An alignment's column and row as fractions of the free space, by table (no division).
float Column(int alignment)
{
    static constexpr float kFactors[9] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
    return alignment >= 0 && alignment <= 8 ? kFactors[alignment] : 0.0f;
}

float Row(int alignment)
{
    static constexpr float kFactors[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};
    return alignment >= 0 && alignment <= 8 ? kFactors[alignment] : 0.0f;
}

// Inlined into the drawing of content, which places every label's text through it.
[[gnu::always_inline]] inline void Layout(const Rectf& r, Vector2f& image, Vector2f text, Rectf& imageRect,
                                          Rectf& textRect, float& totalWidth, float& totalHeight, int imagePosition,
                                          int alignment, Vector2f contentOffset)
{
    auto scaleImage = [&image](float k)
    {
        image.x = std::floor(image.x * k + 0.5f);
        image.y = std::floor(image.y * k + 0.5f);
    };
    switch (imagePosition)
    {
    case kImageLeft:
        if (image.x > 0)
            scaleImage(std::clamp(std::min(r.height / image.y, (r.width - text.x) / image.x), 0.0f, 1.0f));
        totalWidth = image.x + text.x;
        totalHeight = std::max(image.y, text.y);
        break;
    case kImageAbove:
        if (image.x > 0)
            scaleImage(std::clamp(std::min(r.width / image.x, (r.height - text.y) / image.y), 0.0f, 1.0f));
        totalWidth = std::max(image.x, text.x);
        totalHeight = image.y + text.y;
        break;
    case kImageOnly:
        if (image.x > 0)
            scaleImage(std::min({r.height / image.y, r.width / image.x, 1.0f}));
        totalWidth = image.x;
        totalHeight = image.y;
        break;
    case kTextOnly:
        totalWidth = text.x;
        totalHeight = text.y;
        break;
    default:
        return;
    }
    // Round of both at once.
    const float place[4] = {contentOffset.x + r.x + Column(alignment) * (r.width - totalWidth) + 0.5f,
                            contentOffset.y + r.y + Row(alignment) * (r.height - totalHeight) + 0.5f, 0.0f, 0.0f};
    float rounded[4];
    Floor4(place, rounded);
    const float x = rounded[0], y = rounded[1];
    switch (imagePosition)
    {
    case kImageLeft:
        if (image.x > 0)
            imageRect = Rectf{x, y + (totalHeight - image.y) * 0.5f, image.x, image.y};
        if (text.x > 0)
            textRect = Rectf{image.x > 0 ? x + image.x + 1.0f : x, y + (totalHeight - text.y) * 0.5f, text.x, text.y};
        break;
    case kImageAbove:
        if (image.x > 0)
            imageRect = Rectf{Round(x + (totalWidth - image.x) * 0.5f), y, image.x, image.y};
        if (text.x > 0)
            textRect = Rectf{Round(x + (totalWidth - text.x) * 0.5f), y + image.y, text.x, text.y};
        break;
    case kImageOnly:
        if (image.x > 0)
            imageRect = Rectf{Round(x + (totalWidth - image.x) * 0.5f), y, image.x, image.y};
        break;
    default:
        if (text.x > 0)
            textRect = Rectf{x, y, text.x, text.y};
        break;
    }
}

void DrawWhiteQuad(const Rectf& rect, const ColorRGBAf& color)
{
    DrawStyleTexture(rect, GetWhiteTexture(), color, 0, 0, 0, 0);
}

// Both inlined into GUIStyle::Draw, the path of every label and button.
[[gnu::always_inline]] inline void DrawStyleBackground(const GUIStyle& style, GUIState& state, const Rectf& rect,
                                                       const GUIStyleState& styleState);
[[gnu::always_inline]] inline void DrawStyleContent(const GUIStyle& style, GUIState& state, const Rectf& rect,
                                                    const GUIContent& content, const GUIStyleState& styleState,
                                                    bool visibleLoaded);
} // namespace

namespace
{
// Every clipped shader samples the mask: one drawn before any other GUI draw (text first in a
// frame) would otherwise read the sampler's default texture, grey, and come out at half alpha.
Material* ClipMaterialFromShader(RememberedPPtr<Material>& made, const char* shaderName)
{
    EnsureGUIClipTexture();
    return MaterialFromShader(made, shaderName);
}
} // namespace

Material* GetGUIClipMaterial()
{
    return ClipMaterialFromShader(g_GUIClipMaterial, "Hidden/Internal-GUITextureClip");
}

Material* GetGUIBlitMaterial()
{
    return ClipMaterialFromShader(g_GUIBlitMaterial, "Hidden/Internal-GUITextureBlit");
}

Material* GetGUIClipTextMaterial()
{
    return ClipMaterialFromShader(g_GUIClipTextMaterial, "Hidden/Internal-GUITextureClipText");
}

Texture2D* EnsureGUIClipTexture()
{
    if (Texture2D* made = g_GUIClipTexture.Dereference())
        return made;
    // Without a device nothing is drawn, and the mask would have nowhere to be uploaded to.
    if (!IsGfxDeviceCreated())
        return nullptr;
    Texture2D* mask =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mask == nullptr)
        return nullptr;
    mask->ResetDefaults();
    mask->SetHideFlags(kHideFlagsHideAndDontSave);
    mask->SetName("TarvoGUIClip");
    g_GUIClipTexture.SetInstanceID(mask->GetInstanceID());
    if (!mask->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1, -1, 0))
        return mask;
    uint8_t* texels = mask->GetCPUImage()->GetData();
    for (int y = 0; y < kGUIClipTextureSize; ++y)
        for (int x = 0; x < kGUIClipTextureSize; ++x)
        {
            const bool ring = x == 0 || y == 0 || x == kGUIClipTextureSize - 1 || y == kGUIClipTextureSize - 1;
            texels[y * kGUIClipTextureSize + x] = ring ? 0 : 255;
        }
    mask->GetSettingsForEdit().m_FilterMode = 0;
    mask->GetSettingsForEdit().m_WrapMode = 1;
    mask->GetSettingsForEdit().m_Aniso = 0;
    mask->ApplySettings();
    mask->UpdateImageDataDontTouchMipmap();
    if (PassContext* context = GetGlobalPassContextPtr())
        SetGlobalTexture(*context, FastPropertyName("_GUIClipTexture").index, mask);
    return mask;
}

void DrawStyleTexture(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int left, int right, int top,
                      int bottom)
{
    DrawGUITexture(rect, texture, Rectf{0, 0, 1, 1}, left, right, top, bottom, color.ToColorRGBA32(), 1.0f,
                   GetGUIClipMaterial(), -1);
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    const Rectf r = SnapRect(*this, rect);
    const Rectf& vis = state.clip.visibleRect;
    if (r.y + r.height < vis.y || r.y > vis.y + vis.height)
        return;
    // A control neither on, hovered nor focused draws its normal state whatever the others hold
    // (the choice below would end there too).
    const GUIStyleState& st = !isHover && !on && !hasKeyboardFocus
                                  ? states[kGUIStyleNormal]
                                  : GetStyleState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawStyleBackground(*this, state, r, st);
    DrawStyleContent(*this, state, r, content, st, true);
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& styleState) const
{
    DrawStyleBackground(*this, state, rect, styleState);
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content,
                           const GUIStyleState& styleState) const
{
    DrawStyleContent(*this, state, rect, content, styleState, false);
}

void GUIStyle::LayoutContent(const Rectf& r, Vector2f& image, Vector2f text, Rectf& imageRect, Rectf& textRect,
                             float& totalWidth, float& totalHeight, int imagePosition, int alignment,
                             Vector2f contentOffset)
{
    Layout(r, image, text, imageRect, textRect, totalWidth, totalHeight, imagePosition, alignment, contentOffset);
}

namespace
{
void DrawStyleBackground(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIStyleState& styleState)
{
    GUIClip::SetClipTextureMatrix(state.clip.visibleRect, TopClipMatrix(state));
    Texture* background = GetGUIStyleBackground(styleState);
    if (background == nullptr)
        return;
    ColorRGBAf tint = Mul(state.color, state.backgroundColor);
    if (state.enabled == 0)
        tint.a *= 0.5f;
    const RectOffset& o = style.Overflow();
    const Rectf grown{rect.x - static_cast<float>(o.left), rect.y - static_cast<float>(o.top),
                      rect.width + static_cast<float>(o.Horizontal()), rect.height + static_cast<float>(o.Vertical())};
    const RectOffset& b = style.Border();
    DrawStyleTexture(grown, background, tint, b.left, b.right, b.top, b.bottom);
}

// `visibleLoaded`: the clip-texture matrix already holds the visible rectangle (the background
// was just drawn), so content that does not overflow draws without loading it again.
void DrawStyleContent(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                      const GUIStyleState& styleState, bool visibleLoaded)
{
    const Rectf& vis = state.clip.visibleRect;
    const Matrix4x4f& m = TopClipMatrix(state);
    ColorRGBAf tint = Mul(state.color, state.contentColor);
    ColorRGBAf textColor = Mul(styleState.textColor, tint);
    if (state.enabled == 0)
    {
        tint.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0, 0);
    if (style.imagePosition != kImageOnly && content.text.length != 0)
    {
        generator = style.GetGenerator(state, rect, content, textColor);
        if (generator != nullptr)
            textSize = Vector2f(generator->bounds.width, generator->bounds.height);
    }
    Texture* image = style.imagePosition != kTextOnly ? PPtr<Texture>(content.image).Dereference() : nullptr;
    Vector2f imageSize = image != nullptr ? Vector2f(static_cast<float>(image->GetDataWidth()),
                                                     static_cast<float>(image->GetDataHeight()))
                                          : Vector2f(0, 0);
    const Rectf contentRect = style.Padding().Shrink(rect);
    Rectf imageRect, textRect;
    float totalWidth = 0.0f, totalHeight = 0.0f;
    Layout(contentRect, imageSize, textSize, imageRect, textRect, totalWidth, totalHeight, style.imagePosition,
           style.alignment, style.contentOffset);
    const bool clipped = style.clipping != 0 && (totalWidth > contentRect.width || totalHeight > contentRect.height);
    if (clipped)
    {
        const Rectf moved{contentRect.x + style.contentOffset.x + style.clipOffset.x,
                          contentRect.y + style.contentOffset.y + style.clipOffset.y, contentRect.width,
                          contentRect.height};
        const Rectf clip = Intersect(moved, vis);
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        GUIClip::SetClipTextureMatrix(clip, m);
    }
    else if (!visibleLoaded)
        GUIClip::SetClipTextureMatrix(vis, m);
    if (generator != nullptr && textRect.width > 0.0f)
        style.DrawText(textRect, *generator, textColor);
    if (image != nullptr && imageRect.width > 0.0f)
        DrawStyleTexture(imageRect, image, tint, 0, 0, 0, 0);
    if (clipped)
        GUIClip::SetClipTextureMatrix(vis, m);
}
} // namespace

void GUIStyle::DrawText(const Rectf& textRect, const TextMeshGenerator& generator, const ColorRGBAf& color) const
{
    Material* material = GetGUIClipTextMaterial();
    PassContext* context = GetGlobalPassContextPtr();
    if (material == nullptr || context == nullptr || generator.mesh == nullptr)
        return;
    static const int32_t colorID = FastPropertyName("_Color").index;
    static const int32_t mainTexID = FastPropertyName("_MainTex").index;
    // Labels in a row mostly share colour and font: what this material was last given is kept, and
    // an unchanged property is not written again (nothing else writes this hidden material). The
    // font texture goes in with its record (without one the sheet would bind the default white
    // texture), compared too: a grown font texture keeps its ID.
    static int32_t s_Material = 0;
    static ColorRGBAf s_Color;
    // The font's own texture is remembered (a look-up per label otherwise); without one the
    // font's material names it.
    static RememberedPPtr<Texture> s_FontTexture;
    const Font* f = GetFont();
    int32_t texture = f != nullptr ? f->m_Texture.GetInstanceID() : 0;
    Texture* fontTexture = texture != 0 ? s_FontTexture.Dereference(texture) : nullptr;
    if (fontTexture == nullptr && f != nullptr)
    {
        texture = f->GetTexture();
        fontTexture = texture != 0 ? s_FontTexture.Dereference(texture) : nullptr;
    }
    // The record is made again only when what it is made of changed (its decode values follow
    // from the usage mode and colour space): a grown font texture changes its size. Each record
    // made gets the next number, and the material's texture is written again when the number it
    // holds is not the current one (no copy or compare of the record per label).
    static FontTextureKey s_Key{};
    static TextureReferenceRecord s_KeyRecord{};
    static uint32_t s_KeyNumber = 0, s_WrittenNumber = 0;
    const FontTextureKey key = FontTextureKey::Of(fontTexture);
    const bool resolved = fontTexture != nullptr;
    if (!(key == s_Key))
    {
        s_KeyRecord = TextureReferenceRecord{};
        if (resolved)
            GetTextureReference(*fontTexture, s_KeyRecord);
        s_Key = key;
        ++s_KeyNumber;
    }
    // The colour bytewise (a NaN colour is then written once, not on every label).
    const bool same = s_Material == material->GetInstanceID() && std::memcmp(&s_Color, &color, sizeof(color)) == 0;
    if (!same || (f != nullptr && s_WrittenNumber != s_KeyNumber))
    {
        if (!(material->GetColor(colorID) == color))
            material->SetColor(colorID, color);
        if (f != nullptr)
            material->SetTexture(mainTexID, texture, resolved ? &s_KeyRecord : nullptr);
        s_Material = material->GetInstanceID();
        s_Color = color;
        s_WrittenNumber = s_KeyNumber;
    }

    GfxDevice& device = GetGfxDevice();
    // The text origin goes in as the mesh's world matrix (view x world is the same as with the
    // view moved, and the clip-texture matrix sees view x world): the view, its inverse and the
    // view-projection stay as they are, and DrawMeshWithPass restores the world matrix.
    const Vector2f o = GetTextOrigin(generator, textRect);
    Matrix4x4f world = Matrix4x4f::identity;
    world.Get(0, 3) = o.x;
    world.Get(1, 3) = o.y;
    // The GUI loads an identity view; any other view is undone first.
    const Matrix4x4f& view = device.GetViewMatrix();
    if (std::memcmp(view.GetPtr(), Matrix4x4f::identity.GetPtr(), sizeof(float) * 16) != 0)
    {
        Matrix4x4f inverse;
        if (Matrix4x4f::InvertAffineTransform(view, inverse))
        {
            const Matrix4x4f moved = world;
            MultiplyMatrices4x4(inverse, moved, world);
        }
    }
    // The generator owns its mesh: held in place for this draw.
    MeshRenderNodeData held;
    HoldMeshDrawData(*generator.mesh, held);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int pass = 0, passes = material->GetPassCount(); pass < passes; ++pass)
    {
        int32_t channels = 0;
        if (material->SetPass(pass, *context, subShader, &channels))
            DrawMeshWithPass(device, static_cast<uint32_t>(channels), held.batch, -1, world);
    }
    held.Release();
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, int first, int last,
                                     bool compositionFlag, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    const float w = fixedWidth != 0.0f ? fixedWidth : rect.width;
    const float h = fixedHeight != 0.0f ? fixedHeight : rect.height;
    const Rectf r{std::floor(rect.x + 0.5f), std::floor(rect.y + 0.5f), std::floor(w + 0.5f), std::floor(h + 0.5f)};
    // The hover flag counts here even while hover is not allowed.
    const bool hover = isHover;
    SharedGUIState* shared = state.shared;
    const uint8_t savedHover = shared != nullptr ? shared->hoverAllowed : 1;
    if (shared != nullptr)
        shared->hoverAllowed = 1;
    const GUIStyleState& st = GetStyleState(state, hover, isActive, on, hasKeyboardFocus);
    if (shared != nullptr)
        shared->hoverAllowed = savedHover;
    DrawBackground(state, r, st);

    if (hasKeyboardFocus && state.enabled != 0)
    {
        const Rectf& vis = state.clip.visibleRect;
        const Matrix4x4f& m = TopClipMatrix(state);
        const float L = GetLineHeight();
        Rectf C = Padding().Shrink(r);
        GUIClip::SetClipTextureMatrix(vis, m);
        if (clipping != 0)
        {
            const Rectf cut = Intersect(C, vis);
            C = Rectf{cut.x + contentOffset.x + clipOffset.x, cut.y + contentOffset.y + clipOffset.y, cut.width,
                      cut.height};
            GUIClip::SetClipTextureMatrix(C, m);
        }
        auto P = [&](int i)
        {
            const Vector2f p = GetCursorPixelPosition(state, r, content, i);
            return Vector2f(p.x - clipOffset.x, p.y - clipOffset.y);
        };
        const int a = std::min(first, last), b = std::max(first, last);
        if (compositionFlag)
        {
            const ColorRGBAf color = Mul(Mul(st.textColor, state.color), state.contentColor);
            const float t = std::max(L * 0.03f, 1.0f);
            const float d = L * 0.95f - t;
            Vector2f p = P(a);
            const Vector2f end = P(b);
            // A line height of 0 or less (file data) still ends: at least one pixel a row, at most
            // one row more than the text has lines.
            const float step = std::max(std::ceil(L), 1.0f);
            int rows = 0;
            const int rowLimit = CountLines(GetGenerator(state, r, content)) + 1;
            while (p.y < end.y - 0.01f && rows < rowLimit)
            {
                DrawWhiteQuad(Rectf{p.x, p.y + d, C.x + C.width - p.x + 1.0f, t}, color);
                p.y += step;
                p.x = C.x;
                ++rows;
            }
            DrawWhiteQuad(Rectf{p.x, p.y + d, end.x - p.x + 1.0f, t}, color);
            first = last;
        }
        if (first == last)
        {
            Vector2f p = P(first);
            if (first == content.text.length && p.x >= r.x + r.width)
                p.x -= 1.0f;
            DrawWhiteQuad(Rectf{p.x, p.y, 1.0f, L}, Mul(cursorColor, state.color));
        }
        else
        {
            const ColorRGBAf color = Mul(selectionColor, state.color);
            const int lo = std::min(first, last), hi = std::max(first, last);
            const Vector2f pa = P(lo), pb = P(hi);
            if (pa.y == pb.y)
                DrawWhiteQuad(Rectf{pa.x, pa.y, pb.x - pa.x + 1.0f, L}, color);
            else
            {
                DrawWhiteQuad(Rectf{pa.x, pa.y, C.x + C.width - pa.x, L}, color);
                DrawWhiteQuad(Rectf{C.x, pa.y + L, C.width, pb.y - pa.y - L}, color);
                if (pb.x != C.x)
                    DrawWhiteQuad(Rectf{C.x, pb.y, pb.x - C.x + 1.0f, L}, color);
            }
        }
        if (clipping != 0)
            GUIClip::SetClipTextureMatrix(vis, m);
    }
    DrawContent(state, r, content, st);
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                          const ColorRGBAf& cursorColor) const
{
    if (state.enabled == 0)
        return;
    const Vector2f p = GetCursorPixelPosition(state, rect, content, index);
    DrawWhiteQuad(Rectf{p.x - clipOffset.x, p.y - clipOffset.y, 1.0f, GetLineHeight()}, Mul(cursorColor, state.color));
}
