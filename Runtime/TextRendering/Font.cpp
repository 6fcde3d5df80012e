/*
 * Loads and stores the font asset and answers glyph lookups. Transfer reads the glyph table and
 * settings; OnAfterLoad then turns an old grid's units into pixels, builds the sorted cache from
 * the table and, for a dynamic font, opens the faces and resets the texture. Lookups binary-search
 * that cache, so the rebuild and AddCharacterInfo both keep it in CharacterKeyLess order. Until
 * one of those two has run the cache is empty and a lookup misses.
 */
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bounds columns times rows of a stored grid: 256 x 256 still loads, 257 x 256 is refused.
constexpr int32_t kMaxGridGlyphs = 65536;
// The largest stored size that still converts to an int exactly (the cap applies at lookup).
constexpr float kMaxStoredFontSize = 2147483520.0f;

// Gives 0 when there is no time manager, so glyphs can be stamped without one.
int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Zero stands for the font's own size. The cap comes after that substitution: with a font size of
// 600, a request of 0 gives 500.
int EffectiveSize(int size, int fontSize)
{
    if (size == 0)
        size = fontSize;
    return std::min(size, kMaxFontSize);
}

// Converting NaN, an infinity or an out-of-range float to int is undefined, so those are sorted
// out first. A usable fraction is cut toward zero: 12.9 becomes 12.
int32_t StoredSizeToInt(float stored, int32_t instanceID)
{
    if (!std::isfinite(stored) || stored > kMaxStoredFontSize || stored < -kMaxStoredFontSize)
    {
        ErrorStringObject("Font size in the font data is not a usable number; the font size becomes 0.", instanceID);
        return 0;
    }
    return static_cast<int32_t>(stored);
}
} // namespace

// A strict ordering, as the binary search and the sort need. Two keys are equal when neither is
// less than the other; scales are compared exactly, so 1.0 and 1.001 are different glyphs.
bool CharacterKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style < b.style;
    return a.scale < b.scale;
}

// Size, style, scale and lastUsedFrame are not stored. A record that is read keeps their defaults,
// and RebuildCharacterCache later replaces size 0 by the font size.
template <typename TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    bool oldRecord = false;
    if constexpr (TransferFunction::IsVersionTolerant())
        oldRecord = transfer.IsVersionSmallerOrEqual(1);
    transfer.Transfer(advance, "advance");
    // Records up to version 1 take the rect's width as their advance, whatever the transfer above
    // put there. This relies on vert having been read already.
    if (oldRecord)
        advance = vert.width;
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
}

FontImpl::FontImpl(Font* owner, MemLabel label)
    : m_CharacterRects(label), m_CharacterCache(kMemFont), m_Owner(owner), m_FontData(label)
{
    ResetPacker();
}

Font::Font(MemLabel label) : NamedObject(label)
{
    m_Impl = TARVO_NEW(FontImpl, label)(this, label);
}

// Closing must come first: the face map holds raw pointers that its destructor would not release,
// and memory faces read m_FontData, which goes away with the impl.
Font::~Font()
{
    m_Impl->CloseFaces();
    TARVO_DELETE(m_Impl, GetMemoryLabel());
}

void Font::ResetDefaults()
{
    NamedObject::ResetDefaults();
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

// There is no separate flag: the case conversion field doubles as the marker, so a dynamic font
// has no case folding.
bool Font::IsDynamic() const
{
    return m_Impl->m_ConvertCase == kFontConvertCaseDynamic;
}

// The order of the calls is the stored layout, so fields cannot be moved freely. Steps that repair
// or derive values run only when reading, after the fields they depend on.
template <typename TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(5);
    FontImpl& d = *m_Impl;
    // A remap pass visits just the object references. Nothing else is touched, so open faces and
    // glyphs survive it.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", 1);
        transfer.Transfer(d.m_FallbackFonts, "m_FallbackFonts", 1);
    }
    else
    {
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        // The size is an int in memory but a float in the data, so it passes through a local that
        // is converted back after reading.
        float storedSize = static_cast<float>(m_FontSize);
        transfer.Transfer(storedSize, "m_FontSize", 1);
        if constexpr (TransferFunction::IsReading())
        {
            // Cleared on each read, so good data read after a refused grid makes the font usable
            // again.
            m_LoadFailed = false;
            m_FontSize = StoredSizeToInt(storedSize, GetInstanceID());
        }
        transfer.Transfer(m_Texture, "m_Texture", 1);
        transfer.Align();
        transfer.Transfer(d.m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(d.m_Tracking, "m_Tracking");
        transfer.Transfer(d.m_CharacterSpacing, "m_CharacterSpacing");
        transfer.Transfer(d.m_CharacterPadding, "m_CharacterPadding");
        transfer.Transfer(d.m_ConvertCase, "m_ConvertCase");
        if constexpr (TransferFunction::IsReading())
        {
            transfer.Transfer(d.m_CharacterRects, "m_CharacterRects");
            // A dynamic font's glyphs live only in its texture.
            if (IsDynamic())
                d.m_CharacterRects.clear_dealloc();
        }
        else
        {
            // An empty table is written for a dynamic font, while the glyphs in memory stay as
            // they are for the running font.
            dynamic_array<CharacterInfo> empty(kMemTempAlloc);
            transfer.Transfer(IsDynamic() ? empty : d.m_CharacterRects, "m_CharacterRects");
        }
        transfer.Transfer(d.m_KerningValues, "m_KerningValues", 1);
        transfer.Transfer(d.m_PixelScale, "m_PixelScale", 1);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // The open memory faces were made from the old bytes.
            d.CloseFaces();
        }
        transfer.Transfer(d.m_FontData, "m_FontData", 1);
        transfer.Align();
        transfer.Transfer(d.m_Ascent, "m_Ascent", 1);
        // Data up to version 4 has no descent. It is derived further down, once the line spacing
        // has its final stored meaning.
        bool readDescent = true;
        if constexpr (TransferFunction::IsVersionTolerant())
            readDescent = !transfer.IsVersionSmallerOrEqual(4);
        if (readDescent)
            transfer.Transfer(d.m_Descent, "m_Descent", 1);
        transfer.Transfer(d.m_DefaultStyle, "m_DefaultStyle", 1);
        transfer.Transfer(d.m_FontNames, "m_FontNames", 1);
        transfer.Transfer(d.m_FallbackFonts, "m_FallbackFonts", 1);
        transfer.Align();
        transfer.Transfer(d.m_FontRenderingMode, "m_FontRenderingMode");
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Runs after m_AsciiStartOffset and m_CharacterRects are read, because the grid uses
            // the offset and appends its glyphs to the table.
            if (transfer.IsVersionSmallerOrEqual(3))
                TransferLegacyGrid(transfer);
            // Must precede the descent below. In version 1 data with line spacing 0.1 and ascent
            // 0.9, the spacing becomes 1.1 and the descent 0.9 - 1.1 = -0.2.
            if (transfer.IsVersionSmallerOrEqual(1))
                m_LineSpacing += 1.0f;
            if (!readDescent)
                d.m_Descent = d.m_Ascent - m_LineSpacing;
        }
        transfer.Transfer(d.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", 1);
    }
}

// Builds the glyph table of a font stored as an even grid of cells. Positions are left in cell
// units, because the texture's width is first asked for in OnAfterLoad.
template <typename TransferFunction> void Font::TransferLegacyGrid(TransferFunction& transfer)
{
    FontImpl& d = *m_Impl;
    bool grid = false;
    transfer.Transfer(grid, "m_GridFont");
    if (!grid)
        return;
    int32_t columns = 0;
    int32_t rows = 0;
    transfer.Transfer(columns, "m_FontCountX");
    transfer.Transfer(rows, "m_FontCountY");
    std::vector<std::pair<int32_t, float>> kerning;
    transfer.Transfer(kerning, "m_PerCharacterKerning");
    // The product is taken in 64 bits: 65536 x 65536 does not fit in 32 and could otherwise slip
    // under the limit.
    if (columns < 1 || rows < 1 || static_cast<int64_t>(columns) * rows > kMaxGridGlyphs)
    {
        ErrorFormatObject(
            GetInstanceID(),
            "Font '%s' has a glyph grid of %d x %d; a grid needs 1 to 65536 glyphs. The font is not loaded.", GetName(),
            columns, rows);
        d.m_CharacterRects.clear_dealloc();
        // Tells OnAfterLoad to stop early and leave both glyph tables empty.
        m_LoadFailed = true;
        return;
    }
    // The negative sign marks the scale as a column count still to be converted: 16 columns are
    // kept as -16 until OnAfterLoad.
    d.m_PixelScale = -static_cast<float>(columns);
    const int32_t count = columns * rows;
    d.m_CharacterRects.reserve(d.m_CharacterRects.size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t c = i % columns;
        const int32_t r = i / columns;
        CharacterInfo info;
        info.index = static_cast<uint32_t>(i);
        // Rows count from the top, while the rect's y counts from the bottom. In a 16 x 16 grid
        // glyph 17 is column 1, row 1, so x = 1/16 = 0.0625 and y = 1 - 2/16 = 0.875.
        info.uv = {static_cast<float>(c) / columns, 1.0f - static_cast<float>(r + 1) / rows, 1.0f / columns,
                   1.0f / rows};
        // One cell wide and one cell high, with the height negative because glyph rects extend
        // downward from their top edge.
        info.vert = {0.0f, 0.0f, 1.0f, -1.0f};
        info.advance = 1.0f;
        // Kerning keys are character codes, glyphs are numbered from the start offset: with offset
        // 32, key 65 sets the advance of glyph 33. If a key is repeated, the last one wins.
        for (const auto& k : kerning)
            if (static_cast<int64_t>(k.first) - d.m_AsciiStartOffset == i)
                info.advance = k.second;
        info.scale = 1.0f;
        d.m_CharacterRects.push_back(info);
    }
}

TARVO_IMPLEMENT_TRANSFERS(Font)

int32_t Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return texture->GetInstanceID();
    if (Material* material = m_DefaultMaterial)
    {
        // The name is resolved once and its index kept for later calls.
        static const int32_t mainTex = FastPropertyName("_MainTex").index;
        return material->GetTextureInstanceID(mainTex);
    }
    return 0;
}

// Maps a character to its table index. With conversion 1 or 2 just the low byte takes part and
// ASCII letters change case: with conversion 2 and offset 0, 'A' (65) gives 97. Other modes
// subtract the offset alone.
int32_t Font::GetGlyphIndex(uint32_t character) const
{
    const int32_t convert = m_Impl->m_ConvertCase;
    int32_t c = static_cast<int32_t>(character);
    if (convert == 2 || convert == 1)
    {
        int8_t byte = static_cast<int8_t>(character & 0xFF);
        if (convert == 2 && byte >= 'A' && byte <= 'Z')
            byte = static_cast<int8_t>(byte + 32);
        else if (convert == 1 && byte >= 'a' && byte <= 'z')
            byte = static_cast<int8_t>(byte - 32);
        c = byte;
    }
    return c - m_Impl->m_AsciiStartOffset;
}

namespace
{
// The cache entry of the key, null on a miss; a static font folds size and style overrides.
const CharacterInfo* FindCachedGlyph(const Font& font, uint32_t character, int size, int style, int* overrideFlags,
                                     float scale)
{
    const FontImpl& d = font.GetImpl();
    CharacterInfo key;
    key.index = static_cast<uint32_t>(font.GetGlyphIndex(character));
    key.size = EffectiveSize(size, font.m_FontSize);
    key.style = style;
    key.scale = scale;
    if (!font.IsDynamic())
    {
        if (key.size != font.m_FontSize)
        {
            key.size = 0;
            if (overrideFlags != nullptr)
                *overrideFlags |= kFontOverrideSize;
        }
        if (key.style != 0)
        {
            key.style = 0;
            if (overrideFlags != nullptr)
                *overrideFlags |= kFontOverrideStyle;
        }
    }
    // The search yields the first entry not less than the key, which may be a larger one. The
    // second comparison tells a match from a mere neighbour.
    const auto it = std::lower_bound(d.m_CharacterCache.begin(), d.m_CharacterCache.end(), key, &CharacterKeyLess);
    if (it == d.m_CharacterCache.end() || CharacterKeyLess(key, *it))
        return nullptr;
    // Points into the cache array, so it must not be kept across AddCharacterInfo or a rebuild,
    // which can move the entries.
    return &*it;
}
} // namespace

bool Font::GetCharacterInfo(uint32_t character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped,
                            int* overrideFlags, float scale) const
{
    // Override flags are only ever added to, so the caller clears them before the first lookup
    // whose flags it wants.
    const CharacterInfo* info = FindCachedGlyph(*this, character, size, style, overrideFlags, scale);
    if (info == nullptr)
    {
        // A miss empties the outputs, so a caller that ignores the result draws nothing left over
        // from an earlier glyph.
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return false;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
    return true;
}

bool Font::IsCharacterInTexture(uint32_t character, int size, int style, int* overrideFlags, float scale)
{
    const CharacterInfo* info = FindCachedGlyph(*this, character, size, style, overrideFlags, scale);
    if (info == nullptr)
        return false;
    // Marks the glyph as used in this frame. The frame is not part of the key, so writing it in
    // place leaves the cache order intact.
    const_cast<CharacterInfo*>(info)->lastUsedFrame = CurrentFrame();
    return true;
}

bool Font::HasCharacter(uint32_t character, int size, int style)
{
    // A dynamic font answers without looking at a face: any code from 32 up counts as present,
    // even if rasterising it later yields nothing.
    if (IsDynamic())
        return character >= 32;
    return IsCharacterInTexture(character, size, style, nullptr, 1.0f);
}

const CharacterInfo* Font::FindCharacter(uint32_t character, int size, int style, int* overrideFlags, float scale) const
{
    return FindCachedGlyph(*this, character, size, style, overrideFlags, scale);
}

float Font::GetCharacterAdvance(uint32_t character, int size, int style, int* overrideFlags, float scale) const
{
    const CharacterInfo* info = FindCachedGlyph(*this, character, size, style, overrideFlags, scale);
    // Tracking is applied on the way out and not stored: an advance of 10 with tracking 1.5 gives
    // 15. A miss gives 0.
    return info != nullptr ? info->advance * m_Impl->m_Tracking : 0.0f;
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int size, int style,
                            float advance, float scale)
{
    FontImpl& d = *m_Impl;
    CharacterInfo info;
    info.index = character - static_cast<uint32_t>(d.m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.size = size == 0 ? m_FontSize : size;
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrame();
    info.flipped = flipped;
    // The table gets the glyph too, since RebuildCharacterCache discards the cache and refills it
    // from the table.
    d.m_CharacterRects.push_back(info);
    // Inserting at the lower bound keeps the cache sorted without a new sort. A key already
    // present keeps its earlier entry, the same choice the rebuild makes.
    const auto it = std::lower_bound(d.m_CharacterCache.begin(), d.m_CharacterCache.end(), info, &CharacterKeyLess);
    if (it == d.m_CharacterCache.end() || CharacterKeyLess(info, *it))
        d.m_CharacterCache.insert(it, info);
}

void Font::RebuildCharacterCache()
{
    FontImpl& d = *m_Impl;
    d.m_CharacterCache.clear();
    d.m_CharacterCache.reserve(d.m_CharacterRects.size());
    for (size_t i = 0; i < d.m_CharacterRects.size(); ++i)
    {
        // Taken by reference: the filled-in index and size are written back to the table. A later
        // change of m_FontSize therefore does not reach entries already completed.
        CharacterInfo& info = d.m_CharacterRects[i];
        // A record without an index takes its position in the table, so the third one gets index
        // 2.
        if (info.index == 0xFFFFFFFFu)
            info.index = static_cast<uint32_t>(i);
        if (info.size == 0)
            info.size = m_FontSize;
        d.m_CharacterCache.push_back(info);
    }
    // Stable: the first of equal keys wins.
    std::stable_sort(d.m_CharacterCache.begin(), d.m_CharacterCache.end(), &CharacterKeyLess);
    // Sorting has put equal keys side by side, which is what std::unique needs to drop the
    // repeats.
    const auto last = std::unique(d.m_CharacterCache.begin(), d.m_CharacterCache.end(),
                                  [](const CharacterInfo& a, const CharacterInfo& b)
                                  { return !CharacterKeyLess(a, b) && !CharacterKeyLess(b, a); });
    d.m_CharacterCache.resize_uninitialized(static_cast<size_t>(last - d.m_CharacterCache.begin()));
}

void Font::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    FontImpl& d = *m_Impl;
    // Leaves before any face is opened or texture reset, so a refused font stays empty.
    if (m_LoadFailed)
    {
        d.m_CharacterRects.clear_dealloc();
        d.m_CharacterCache.clear_dealloc();
        return;
    }
    // Only a grid read by TransferLegacyGrid normally arrives with a negative scale. The
    // conversion leaves a positive one, so it is not applied twice.
    if (d.m_PixelScale < 0.0f)
    {
        const Texture* texture = PPtr<Texture>(GetTexture());
        const int width = texture != nullptr ? texture->GetDataWidth() : 0;
        if (texture != nullptr && width <= 0)
            ErrorFormatObject(GetInstanceID(),
                              "Font '%s' has a glyph grid on a texture without width; its glyphs keep "
                              "their grid size.",
                              GetName());
        // With 16 columns on a texture 256 wide the scale is 16 / 256 = 0.0625. Each glyph then
        // becomes 16 pixels wide, an advance of 1 becomes 16, and a line spacing of 1.1 becomes
        // 17.6.
        d.m_PixelScale = width > 0 ? -d.m_PixelScale / static_cast<float>(width) : 1.0f;
        const float inverse = 1.0f / d.m_PixelScale;
        for (CharacterInfo& info : d.m_CharacterRects)
        {
            info.vert = {0.0f, 0.0f, inverse, -inverse};
            info.advance /= d.m_PixelScale;
        }
        m_LineSpacing /= d.m_PixelScale;
    }
    // Has to follow the grid conversion, because the cache holds copies of the table's entries.
    RebuildCharacterCache();
    if (IsDynamic())
    {
        // Faces are looked up by family name, so a dynamic font needs at least one.
        if (d.m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            d.m_FontNames.emplace_back("Arial", kMemFont);
        }
        SetupDynamicFont();
        ResetTexture();
        if (mode == 0 || (mode & 1u) != 0)
            NotifyTextureRebuilt(this);
    }
    // For a dynamic font, mode 0 gives both the notification and this rebuild, mode 1 just the
    // notification, and mode 2 just the rebuild.
    if ((mode & 1u) == 0)
        RebuildAllTextMeshes();
}
