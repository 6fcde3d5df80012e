/*
 * Answers each GUI text request from a list of cached generators and lays text out only when no
 * entry has the same font, settings and text. A miss runs the layout into temporary vertices,
 * copies them into a mesh and appends the generator to the list. The list and the probe index
 * beside it are the shared state: whatever removes entries must also reset the index. Cursor
 * queries read the stored positions and bounds, so they need no new layout. Startup publishes the
 * module and hooks expiry and clearing into the player's callbacks; shutdown undoes both and
 * destroys what is left.
 */
#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Simd/Floor4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextLayout.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
StaticVertexFormat g_TextVertexFormat = {0, nullptr};
// The flag exists so that the registration runs during static initialisation; the format pointer
// stays null until the graphics side fills it in.
const bool g_TextVertexFormatRegistered =
    RegisterStaticVertexFormat(g_TextVertexFormat, static_cast<int32_t>(kTextVertexChannels));

constexpr uint32_t kTextMeshHideFlags = 61;
// 65532 is 4 x (16382 + 1), the vertices of the longest text that is laid out, so the highest
// index, 65531, fits 16 bits.
constexpr uint32_t kTextMaxVertices = 0xFFFC;

// Constant-initialised: every look-up reaches it without a guard.
constinit std::vector<TextMeshGenerator*> g_Generators;

std::vector<TextMeshGenerator*>& Generators()
{
    return g_Generators;
}

// Without a time manager the frame is 0, which makes no generator look old: the age computed from
// it is zero or negative.
int32_t CurrentFrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Where the next request is looked for first: just after the last one found or made. A repaint
// asks for the same generators in the same order every frame, so it mostly hits there; a request
// naming an anchor matches at most one generator (a miss makes the only one of its key), so the
// first look cannot answer another generator than the search from the list's start would.
size_t g_NextProbe = 0;

// The stored pointer is compared with what the instance ID resolves to and is not dereferenced
// before that, because it may already dangle. Callers must drop the generator from the list
// themselves.
void DestroyGenerator(TextMeshGenerator* generator)
{
    // Only while the mesh still exists: the player's shutdown destroys every object before the
    // modules' clean-up runs.
    if (generator->mesh != nullptr && InstanceIDToObjectNoLoad(generator->meshInstanceID) == generator->mesh)
        DestroySingleObject(generator->mesh);
    delete generator;
}

// Pointers handed out by GetGenerator dangle after this, so callers have to ask again and not keep
// them.
void DestroyAllGenerators()
{
    std::vector<TextMeshGenerator*>& list = Generators();
    for (TextMeshGenerator* generator : list)
        DestroyGenerator(generator);
    list.clear();
    g_NextProbe = 0;
}

// Every lookup hashes its whole text, so the hash takes sixteen bytes a step in two independent
// lanes (a byte-wise hash was most of a cache hit's time); a collision costs only a compare.
uint64_t TextHashStep(uint64_t lane, uint64_t word)
{
    // Multiplying by an odd constant loses no information but carries differences only towards the
    // high bits; the shift below brings them back down for the next step.
    lane = (lane ^ word) * 0x9FB21C651E98DF25ull;
    return lane ^ (lane >> 29);
}

uint32_t TextHash(const UTF16String& text)
{
    const size_t n = static_cast<size_t>(text.length > 0 ? text.length : 0) * sizeof(uint16_t);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data);
    // The byte count seeds one lane because the tail is padded with zeros: a text and the same
    // text followed by a zero character could otherwise feed in identical words.
    uint64_t a = 0x9E3779B97F4A7C15ull ^ n, b = 0xC2B2AE3D27D4EB4Full;
    size_t i = 0;
    // For example, 13 characters are 26 bytes: one step of 16 here, one of 8 below, and the last 2
    // through the padded word.
    for (; i + 16 <= n; i += 16)
    {
        uint64_t x, y;
        std::memcpy(&x, bytes + i, 8);
        std::memcpy(&y, bytes + i + 8, 8);
        a = TextHashStep(a, x);
        b = TextHashStep(b, y);
    }
    if (i + 8 <= n)
    {
        uint64_t x;
        std::memcpy(&x, bytes + i, 8);
        a = TextHashStep(a, x);
        i += 8;
    }
    if (i < n)
    {
        uint64_t x = 0;
        std::memcpy(&x, bytes + i, n - i);
        b = TextHashStep(b, x);
    }
    // Rotating one lane before the merge keeps the two from playing interchangeable parts in the
    // result.
    uint64_t h = TextHashStep(a, (b << 31) | (b >> 33));
    h *= 0xD6E8FEB86659FD93ull;
    // The upper half is folded in before the cut to 32 bits, so it still influences the stored
    // hash.
    return static_cast<uint32_t>(h ^ (h >> 32));
}

bool SameText(const UTF16String& a, const UTF16String& b)
{
    if (a.length != b.length)
        return false;
    // Eight bytes a step in place of a memcmp call: a GUI label's text is a few words long.
    const size_t n = static_cast<size_t>(a.length > 0 ? a.length : 0) * sizeof(uint16_t);
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t p, q;
        std::memcpy(&p, x + i, 8);
        std::memcpy(&q, y + i, 8);
        if (p != q)
            return false;
    }
    // The byte count is even, so the rest is compared a character at a time without reading past
    // the end: 7 characters take one step of 8 bytes and three of 2.
    for (; i < n; i += 2)
        if (std::memcmp(x + i, y + i, 2) != 0)
            return false;
    return true;
}

// Gives the font for requests that name none. It is null while the built-in resources are not
// ready; that outcome is not remembered, so a later call looks again.
Font* BuiltinFont()
{
    static PPtr<Font> builtin;
    if (Font* font = builtin.Dereference())
        return font;
    if (!AreBuiltinResourcesInitialized())
        return nullptr;
    Font* font = GetBuiltinResourceManager().GetResource<Font>("Arial.ttf");
    builtin = PPtr<Font>(font);
    return font;
}

// Copies a finished layout into the generator's mesh. The generator's bounds must be set before
// the call, since the mesh's box is made from them.
void FillMesh(TextMeshGenerator& g, const TextLayout& layout, const dynamic_array<UIVertex>& vertices)
{
    if (g.mesh != nullptr && InstanceIDToObjectNoLoad(g.meshInstanceID) != g.mesh)
        g.mesh = nullptr; // destroyed by someone else: made again
    if (g.mesh == nullptr)
    {
        g.mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        // A generator without a mesh is still valid: its bounds and cursor positions come from the
        // layout, not from here.
        if (g.mesh == nullptr)
            return;
        g.mesh->ResetDefaults();
        g.mesh->OnAfterLoad(4);
        g.mesh->SetHideFlags(kTextMeshHideFlags);
        // The ID is what later tells whether this mesh still exists, so it has to be recorded
        // together with the pointer.
        g.meshInstanceID = g.mesh->GetInstanceID();
    }
    else
        g.mesh->Clear(false);
    Mesh& mesh = *g.mesh;
    // A text of 5 characters gets 24 vertices; one of 20000 would need 80004 and is cut to 65532.
    // The product is taken in 64 bits so that a huge length cannot overflow before the cut.
    const uint32_t count =
        static_cast<uint32_t>(std::min<int64_t>(4 * (static_cast<int64_t>(g.text.length) + 1), kTextMaxVertices));
    mesh.SetVertexCount(count, kTextVertexChannels);
    const VertexData& data = mesh.GetVertexData();
    uint32_t positionStride = 0, colorStride = 0, uvStride = 0;
    uint8_t* position = data.GetChannelDataPointer(kShaderChannelVertex, 0, positionStride);
    uint8_t* color = data.GetChannelDataPointer(kShaderChannelColor, 0, colorStride);
    uint8_t* uv = data.GetChannelDataPointer(kShaderChannelTexCoord0, 0, uvStride);
    // Each channel is written with the stride the mesh reports, not that of UIVertex, and nothing
    // is copied unless all three channels are there.
    if (position != nullptr && color != nullptr && uv != nullptr)
        for (uint32_t v = 0; v < count && v < vertices.size(); ++v)
        {
            std::memcpy(position + v * positionStride, &vertices[v].position, sizeof(Vector3f));
            std::memcpy(color + v * colorStride, &vertices[v].color, sizeof(ColorRGBA32));
            std::memcpy(uv + v * uvStride, &vertices[v].uv0, sizeof(Vector2f));
        }
    mesh.SetChannelsDirty(kTextVertexChannels, false);
    // The submeshes must exist before indices are assigned to them by number.
    mesh.SetSubMeshCount(layout.GetMaterialCount(), false);
    for (int m = 0; m < layout.GetMaterialCount(); ++m)
    {
        // A material without triangles keeps its empty submesh, so submesh numbers go on matching
        // material numbers.
        const dynamic_array<uint16_t>& triangles = layout.GetTriangles(m);
        if (!triangles.empty())
            mesh.SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), m, kPrimitiveTriangles,
                            kMeshIndices16Bit | kMeshIndicesKeepBounds);
    }
    // The box is given as centre and half size: x 10 and width 40 become centre 30 and half width
    // 20. The depth is zero because the text is flat.
    const Rectf& b = g.bounds;
    mesh.SetLocalAABB(AABB(Vector3f(b.x + b.width / 2.0f, b.y + b.height / 2.0f, 0.0f),
                           Vector3f(b.width / 2.0f, b.height / 2.0f, 0.0f)));
}

// Lays the text out and keeps the mesh, bounds and cursor positions; the vertices are temporary.
// The font and settings must already be stored in the generator, because the layout reads them
// from there.
void Generate(TextMeshGenerator& g, Font& font)
{
    // One quad per character and one more, the same count FillMesh uses. The array is declared
    // before the layout, which keeps a reference to it, and so outlives it.
    dynamic_array<UIVertex> vertices(4 * (static_cast<size_t>(g.text.length) + 1), kMemTempAlloc);
    TextLayoutSettings s;
    s.text = g.text.data;
    s.length = g.text.length;
    s.font = &font;
    s.color = g.color;
    // A size of 0, which static fonts get, makes the layout use the font's own size.
    s.size = static_cast<float>(g.fontSize);
    s.wrapWidth = g.wrapWidth;
    s.maxHeight = FLT_MAX; // no line is ever dropped for height
    s.richText = g.richText;
    s.style = g.fontStyle;
    s.scaleFactor = 1.0f;
    s.lineSpacing = g.lineSpacing;
    s.glyphScale = g.scale;
    s.sizeRatio = 1.0f;
    s.alignment = g.alignment;
    s.tabSize = TextSizeToInt(g.tabSize);
    s.pixelCorrect = g.pixelCorrect;
    s.output = &vertices;
    TextLayout layout(s);
    layout.Prepare();
    layout.Run(nullptr);
    // The extents are known only after the run, and they must be stored before FillMesh reads
    // them.
    g.bounds = layout.GetExtents();
    FillMesh(g, layout, vertices);
    g.cursorPositions.assign(layout.GetCursorPositions().begin(), layout.GetCursorPositions().end());
}

class TextRenderingModule final : public TextRendering::ITextRendering
{
  public:
    // Returns a generator owned by the list, or null when there is no font at all. Asking again is
    // also what keeps it alive, so callers should request it every frame they draw it.
    TextMeshGenerator* GetGenerator(const UTF16String& text, Font* font, int anchor, int alignment, bool richText,
                                    bool pixelCorrect, ColorRGBA32 color, float wrapWidth, float tabSize,
                                    float lineSpacing, float scale, int fontSize, int fontStyle) override
    {
        if (font == nullptr)
            font = BuiltinFont();
        if (font == nullptr)
            return nullptr;
        const bool dynamic = font->IsDynamic();
        // Size and style are normalised before the comparison: requests for sizes 12 and 20 of a
        // static font share one generator, as do sizes above the maximum of a dynamic one.
        const int size = dynamic ? std::min(fontSize, kMaxFontSize) : 0;
        const int style = dynamic ? fontStyle : 0;
        static constexpr int kAnchorColumn[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
        // Anchor 5, middle right, gives column 2 and so right alignment. Without an anchor the
        // value stays as passed, which the layout treats as no alignment.
        if (alignment == kTextAlignmentFromAnchor && anchor >= 0 && anchor <= 8)
            alignment = kAnchorColumn[anchor];
        const int32_t fontID = font->GetInstanceID();
        // The cheap fields first, the text itself last.
        auto sameRequest = [&](const TextMeshGenerator* g)
        {
            // Floats are compared exactly, so the slightest change of wrap width or scale makes a
            // new generator and leaves the old one to expire.
            return g->font == fontID && (anchor == kTextAnchorNone || g->anchor == anchor) &&
                   g->alignment == alignment && g->wrapWidth == wrapWidth && g->tabSize == tabSize &&
                   g->lineSpacing == lineSpacing && g->fontSize == size && g->scale == scale && g->fontStyle == style &&
                   g->richText == richText && g->pixelCorrect == pixelCorrect &&
                   std::memcmp(&g->color, &color, sizeof(ColorRGBA32)) == 0 && SameText(g->text, text);
        };
        std::vector<TextMeshGenerator*>& list = Generators();
        auto hit = [&](size_t i)
        {
            // With generators A, B and C used in that order, the index stands at 3 after C. The
            // next repaint finds A by the search, which sets it to 1, and B and C then match at
            // the first look.
            g_NextProbe = i + 1;
            list[i]->lastUsedFrame = CurrentFrameCount();
            return list[i];
        };
        // The first look compares one generator outright; the search takes the text's hash first.
        if (anchor != kTextAnchorNone && g_NextProbe < list.size() && sameRequest(list[g_NextProbe]))
            return hit(g_NextProbe);
        // A request without an anchor always comes here, because several generators differing only
        // in anchor may match it and the earliest in the list must win.
        const uint32_t hash = TextHash(text);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->textHash == hash && sameRequest(list[i]))
                return hit(i);
        // Reached only on a miss, so a repeated request does not warn again while its generator
        // lives.
        if (!dynamic && (fontStyle != 0 || fontSize != 0))
            WarningString("Font size and style overrides are only supported for dynamic fonts.");
        TextMeshGenerator* g = new TextMeshGenerator();
        g->font = fontID;
        // A text without an anchor is placed as upper left, and a later request for anchor 0 with
        // the same alignment finds it.
        g->anchor = anchor == kTextAnchorNone ? 0 : anchor;
        g->pixelCorrect = pixelCorrect;
        g->wrapWidth = wrapWidth;
        g->alignment = alignment;
        g->lineSpacing = lineSpacing;
        g->tabSize = tabSize;
        g->richText = richText;
        g->fontSize = size;
        g->scale = scale;
        g->fontStyle = style;
        g->color = color;
        g->text.CopyFrom(text.data, text.length);
        g->textHash = hash;
        // The generator joins the list only after this, so a clearing of the list during the
        // layout could not delete it half built.
        Generate(*g, *font);
        g->lastUsedFrame = CurrentFrameCount();
        Generators().push_back(g);
        // The size is read again here and not taken from before the layout; the index now points
        // past the end, which sends the next request to the search.
        g_NextProbe = Generators().size();
        return g;
    }

    // Gives the position of the cursor before a character, in the rectangle's coordinates. Indices
    // below 0 or beyond the text are clamped, and a text without positions gives its origin.
    Vector2f GetCursorPosition(const TextMeshGenerator& g, const Rectf& rect, int index) override
    {
        const Vector2f origin = GetTextOrigin(g, rect);
        if (g.cursorPositions.empty())
            return origin;
        int i = index < 0 ? 0 : std::min(index, g.text.length);
        // Index 16382 needs vertices up to 65532 and passes; 16383 would need 65536 and falls back
        // to 16382.
        if (static_cast<int64_t>(i) * 4 + 4 > 0xFFFF)
            i = kTextMaxCharacters;
        // The layout may have stored fewer positions than the text has characters, so the stored
        // count has the last word.
        i = std::min(i, static_cast<int>(g.cursorPositions.size()) - 1);
        const Vector2f p = g.cursorPositions[static_cast<size_t>(i)];
        return Vector2f(p.x + origin.x, p.y + origin.y);
    }

    // Finds the cursor index nearest to a point by binary search. This relies on the positions
    // being ordered by line, downward, and from left to right within a line.
    int GetCursorIndex(const TextMeshGenerator& g, const Rectf& rect, Vector2f point) override
    {
        const dynamic_array<Vector2f>& pos = g.cursorPositions;
        const int n = static_cast<int>(pos.size());
        const Vector2f origin = GetTextOrigin(g, rect);
        const Vector2f p(point.x - origin.x, point.y - origin.y);
        // The line height follows the generator's size: a spacing of 18 at font size 16 becomes 36
        // at size 32. The font is looked up by ID because it may be gone by now.
        float h = 0.0f;
        if (const Font* font = PPtr<Font>(g.font).Dereference())
        {
            h = font->m_LineSpacing;
            if (g.fontSize != 0 && font->m_FontSize != 0)
                h = static_cast<float>(std::min(g.fontSize, kMaxFontSize)) * font->m_LineSpacing /
                    static_cast<float>(font->m_FontSize);
        }
        if (g.pixelCorrect)
            h = std::floor(h + 0.5f);
        int l = n - 1;
        if (n >= 1)
        {
            int lo = 0, hi = n - 1;
            for (;;)
            {
                const int mid = (lo + hi) / 2;
                const float o = pos[static_cast<size_t>(mid)].y;
                // The point lies below this character's line, so the answer is further on; if
                // nothing is left there, the upper end of the range is the answer.
                if (p.y - h >= o)
                {
                    l = hi;
                    if (mid >= hi)
                        break;
                    lo = mid + 1;
                    continue;
                }
                l = mid - 1;
                if (p.y >= o)
                {
                    // Within the line a position owns the span between the midpoints to its
                    // neighbours. With x at 0, 10 and 20, a point at 12 lies between 5 and 15 and
                    // gives index 1, while 16 moves on to index 2.
                    const float t = pos[static_cast<size_t>(mid)].x;
                    const Vector2f r = pos[static_cast<size_t>(mid + 1 < n ? mid + 1 : mid)];
                    // The first position has no predecessor and stands in for it, which keeps the
                    // index from becoming -1; the last does the same on the other side.
                    const Vector2f s = pos[static_cast<size_t>(lo + hi < 2 ? 0 : mid - 1)];
                    // A neighbour on another line is replaced by a far one, so the ends of a line
                    // also catch points beside it: a line ending at 200 reaches to 5100.
                    const float right = r.y == o ? r.x : 10000.0f;
                    const float left = s.y == o ? s.x : -10000.0f;
                    if (p.x > (t + right) / 2.0f)
                    {
                        l = hi;
                        if (mid >= hi)
                            break;
                        lo = mid + 1;
                        continue;
                    }
                    if (p.x >= (t + left) / 2.0f)
                        return mid;
                }
                if (lo >= mid)
                    break;
                hi = l;
            }
        }
        // The search ends at -1 for a point before the first position, and likewise without any
        // positions; both give 0.
        return std::max(l, 0);
    }

    void ClearGenerators() override { DestroyAllGenerators(); }

    // Counts the leading characters whose advances fit the width. With advances of 8 and a width
    // of 20 the sums are 8, 16 and 24, so the answer is 2; an exact fit still counts. A character
    // with no advance makes the whole result -1.
    int GetCharactersThatFit(Font& font, const UTF16String& text, int fontSize, int fontStyle, float width) override
    {
        // The characters are requested before measuring so that a dynamic font can have their
        // glyphs ready.
        font.RequestCharacters(text.data, text.length, fontSize, fontStyle, 1.0f);
        float sum = 0.0f;
        for (int i = 0; i < text.length; ++i)
        {
            const float advance = font.GetCharacterAdvance(text.data[i], fontSize, fontStyle, nullptr, 1.0f);
            if (advance == 0.0f)
                return -1;
            sum += advance;
            if (sum > width)
                return i;
        }
        return text.length;
    }
};

// Registered by address with two callback lists; shutdown needs the same function to take it out
// again.
void ClearTextGenerators()
{
    DestroyAllGenerators();
}

// The checks before each registration keep a repeated startup from adding a callback twice.
void InitializeTextRenderingModule(ModuleRegistry&)
{
    void* memory = MallocWithLabel(sizeof(TextRenderingModule), 16, kMemFont, kAllocateOptionNone, "", __LINE__);
    SetTextRenderingModule(new (memory) TextRenderingModule());
    GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup = &ExpireTextMeshGenerators;
    GlobalCallbacks& global = GetGlobalCallbacks();
    if (!global.sceneLoadCompleted.IsRegistered(&ClearTextGenerators))
        global.sceneLoadCompleted.Register(&ClearTextGenerators);
    GraphicsCallbackLists& graphics = GetGraphicsCallbackLists();
    if (!graphics.resourcesRecreated.IsRegistered(&Font::RebuildAllFontTextures))
        graphics.resourcesRecreated.Register(&Font::RebuildAllFontTextures);
    if (!graphics.releaseEvent.IsRegistered(&ClearTextGenerators))
        graphics.releaseEvent.Register(&ClearTextGenerators);
}

void SecondaryTextRenderingModule(ModuleRegistry&) {}

void CleanupTextRenderingModule(ModuleRegistry&)
{
    // The module is fetched and then unpublished before it is destroyed, so a lookup during its
    // destruction does not find it.
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    SetTextRenderingModule(nullptr);
    if (module != nullptr)
    {
        // The object was built by placement into labelled memory, so it needs an explicit
        // destructor call and a release under the same label instead of delete.
        module->~ITextRendering();
        FreeWithLabel(module, kMemFont);
    }
    DestroyAllGenerators();
    // The hook is a single slot, so it is emptied only if it still holds this module's function.
    if (GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup == &ExpireTextMeshGenerators)
        GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup = nullptr;
    GetGlobalCallbacks().sceneLoadCompleted.Unregister(&ClearTextGenerators);
    GetGraphicsCallbackLists().resourcesRecreated.Unregister(&Font::RebuildAllFontTextures);
    GetGraphicsCallbackLists().releaseEvent.Unregister(&ClearTextGenerators);
}
} // namespace

// The text's width plays no part in x, which is just the rectangle's left edge, centre or right
// edge. For y, a rectangle at 10 with height 100 and a text of height 30 give 10, 45 and 80 for
// the three rows. An anchor outside 0 to 8 ignores the rectangle.
Vector2f GetTextOrigin(const TextMeshGenerator& g, const Rectf& rect)
{
    if (g.anchor < 0 || g.anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const int column = g.anchor % 3, row = g.anchor / 3;
    float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width;
    const float ph = g.bounds.height;
    float y = row == 0 ? rect.y : row == 1 ? (2.0f * rect.y + rect.height - ph) * 0.5f : rect.y + rect.height - ph;
    if (g.pixelCorrect)
    {
        // Adding a half and taking the floor rounds halves upward, also below zero: 45.5 becomes
        // 46 and -2.5 becomes -2.
        const float place[4] = {x + 0.5f, y + 0.5f, 0.0f, 0.0f};
        float rounded[4];
        Floor4(place, rounded);
        x = rounded[0];
        y = rounded[1];
    }
    return Vector2f(x, y);
}

MeshVertexFormat* GetTextVertexFormat()
{
    return g_TextVertexFormat.format;
}

const std::vector<TextMeshGenerator*>& GetTextMeshGenerators()
{
    return Generators();
}

// Compacts the list in place and keeps its creation order. At frame 100 a generator last used in
// frame 95 stays and one from frame 94 goes.
void ExpireTextMeshGenerators()
{
    const int32_t frame = CurrentFrameCount();
    std::vector<TextMeshGenerator*>& list = Generators();
    size_t kept = 0;
    for (TextMeshGenerator* g : list)
    {
        if (frame - g->lastUsedFrame > kTextGeneratorLifetimeFrames)
            DestroyGenerator(g);
        else
            list[kept++] = g;
    }
    // Removals shift the entries behind them, so the old index would point at an unrelated
    // generator.
    if (kept != list.size())
        g_NextProbe = 0;
    // Cuts off the tail, whose slots still hold moved or deleted pointers.
    list.resize(kept);
}

void RegisterTextRenderingClasses()
{
    CompleteNativeClass({&TypeContainer<Font>::rtti, TypeOf<NamedObject>(), "Font", "TextRendering", 128, sizeof(Font),
                         &ProduceObjectOfClass<Font>, false, false, &InitializeFontClass, nullptr, &CleanupFontClass});
}

// Nothing is set up here; the functions run when the registry calls its startup and shutdown
// lists.
void RegisterTextRenderingModuleCallbacks(ModuleRegistry& registry)
{
    registry.moduleSecondary.Register(&SecondaryTextRenderingModule);
    registry.moduleStartup.Register(&InitializeTextRenderingModule);
    registry.moduleShutdown.Register(&CleanupTextRenderingModule);
}

void RegisterTextRenderingModule()
{
    RegisterTextRenderingModuleCallbacks(GetModuleRegistry());
    RegisterTextRenderingClasses();
}
