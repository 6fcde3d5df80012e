// The dynamic font texture: its size and growth, the block packer, character requests, the reset
// and the notifications that follow a rebuild.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace
{
// Above zero while a rebuild is clearing the text meshes. A rebuild set off from inside that step
// finds it still above zero after its own decrement and sends no notification.
int g_TextureRebuildNesting = 0;

// Smallest power of two not below n, so 100 gives 128, and 0 or 1 gives 1. Stopping at 2^31 keeps
// the result within 32 bits.
uint32_t NextPowerOfTwo(uint64_t n)
{
    uint64_t p = 1;
    while (p < n && p < (1ull << 31))
        p <<= 1;
    return static_cast<uint32_t>(p);
}

void UploadGlyphPixels(Texture2D& texture, const uint8_t* data, size_t size, int x, int y, int width, int height)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTextureSubData2D(texture.GetTextureID(), data, size, 0, x, y, width, height, kTexFormatAlpha8);
}

bool Overlaps(const FontPackedRect& a, const FontPackedRect& b)
{
    // Strict comparisons let rectangles share an edge: {0,0,10,10} and {10,0,5,5} do not overlap,
    // because 10 < 10 fails. An empty rectangle overlaps only when it lies strictly inside the
    // other.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool RectFits(const FontImpl& d, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Coordinates are relative to the current block, not the texture. The 64-bit type keeps x + w
    // and y + h from overflowing.
    const int64_t block = d.m_BlockSize;
    if (x < 0 || y < 0 || int64_t(x) + w > block || int64_t(y) + h > block)
        return false;
    const FontPackedRect r{x, y, w, h};
    // Newest first: a candidate lies beside a recent rectangle, so a miss is found sooner.
    for (auto it = d.m_PlacedRects.rbegin(); it != d.m_PlacedRects.rend(); ++it)
        if (Overlaps(r, *it))
            return false;
    return true;
}

// How far a fitting rectangle slides left (then up) one pixel at a time before it would overlap:
// to the nearest right (bottom) edge of a placed rectangle beside it, or to the block's edge.
int32_t SlideLeft(const FontImpl& d, int32_t x, int32_t y, int32_t h)
{
    int32_t stop = 0;
    // Only rectangles that share a row with the candidate and end at or before x can stop it. With
    // x = 20, y = 5, h = 10 and a placed {0,0,12,8}, the result is 12.
    for (const FontPackedRect& r : d.m_PlacedRects)
        if (r.y < y + h && y < r.y + r.h && r.x + r.w <= x)
            stop = std::max(stop, r.x + r.w);
    return std::min(x, stop);
}
int32_t SlideUp(const FontImpl& d, int32_t x, int32_t y, int32_t w)
{
    int32_t stop = 0;
    for (const FontPackedRect& r : d.m_PlacedRects)
        if (r.x < x + w && x < r.x + r.w && r.y + r.h <= y)
            stop = std::max(stop, r.y + r.h);
    return std::min(y, stop);
}

// A candidate strictly inside a placed rectangle can take no rectangle (not even an empty one),
// so dropping it changes no placement and spares every later scan its overlap tests.
void DropCoveredCandidates(FontImpl& d, const FontPackedRect& r)
{
    size_t kept = 0;
    // The loop lowers the member while i still counts positions in the old list, so the comparison
    // needs the starting value.
    const size_t current = d.m_CurrentCandidate;
    for (size_t i = 0; i < d.m_Candidates.size(); ++i)
    {
        const FontCandidate& c = d.m_Candidates[i];
        // Strict on all sides: a candidate on the rectangle's edge stays, since another rectangle
        // can still begin there.
        if (c.x > r.x && c.x < r.x + r.w && c.y > r.y && c.y < r.y + r.h)
        {
            // The current candidate then is the next one kept.
            if (i < current)
                --d.m_CurrentCandidate;
            continue;
        }
        // Compacts in place and keeps the order, which the binary search in InsertCandidate
        // depends on.
        d.m_Candidates[kept++] = c;
    }
    d.m_Candidates.resize(kept);
}

// Inserts unless present; the current candidate stays the same element.
void InsertCandidate(FontImpl& d, FontCandidate c)
{
    const auto at = std::lower_bound(d.m_Candidates.begin(), d.m_Candidates.end(), c);
    if (at != d.m_Candidates.end() && !(c < *at))
        return;
    const size_t index = static_cast<size_t>(at - d.m_Candidates.begin());
    d.m_Candidates.insert(at, c);
    // An insertion at or before the current position shifts that element by one. After the first
    // glyph in a block both new corners end up before the current position, which then equals the
    // list size, so the next glyph reaches them only by wrapping to 0.
    if (index <= d.m_CurrentCandidate)
        ++d.m_CurrentCandidate;
}

using GlyphKey = std::tuple<uint32_t, int32_t, int32_t, float>;
} // namespace

uint32_t GetMaxFontTextureSize()
{
    // A reported limit of zero or less is ignored and the built-in maximum applies.
    const int32_t caps = GetGraphicsCaps().maxTextureSize;
    return caps > 0 ? std::min(static_cast<uint32_t>(caps), kMaxFontTextureSize) : kMaxFontTextureSize;
}

// Starts an empty block with its top left corner as the only candidate. The block size is left
// alone, and the block index returns to 0, so a caller moving to a later block must set it
// afterwards.
void FontImpl::ResetPacker()
{
    m_Candidates.clear();
    m_PlacedRects.clear();
    m_Candidates.push_back({0, 0});
    m_CurrentCandidate = 0;
    m_BlockIndex = 0;
}

// Changes only the recorded sizes; ResetTexture must follow to resize the real texture and lay the
// glyphs out again.
void Font::GrowTexture(uint32_t glyphPixelSize)
{
    FontImpl& d = *m_Impl;
    // Doubles the shorter side, or the height on a tie: 256x256 becomes 256x512, then 512x512.
    if (d.m_TexWidth < d.m_TexHeight)
        d.m_TexWidth *= 2;
    else
        d.m_TexHeight *= 2;
    // A block holds at least four glyph sizes, rounded up, so 30 pixels ask for 128. It never
    // shrinks unless the texture width caps it.
    d.m_BlockSize = std::min(d.m_TexWidth, std::max(d.m_BlockSize, NextPowerOfTwo(4ull * glyphPixelSize)));
}

// Empties the character caches, clears the pixels and restarts the packer, so after success every
// character has to be added again. A font that is not dynamic has nothing to reset and counts as
// success.
bool Font::ResetTexture()
{
    if (!IsDynamic())
        return true;
    FontImpl& d = *m_Impl;
    const uint32_t maxSize = GetMaxFontTextureSize();
    // GrowTexture does not check the limit itself, so an oversized request is caught here. Pulling
    // both sides back to the limit lets a later reset pass this test.
    if (d.m_TexWidth > maxSize || d.m_TexHeight > maxSize)
    {
        ErrorFormatObject(GetInstanceID(),
                          "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a "
                          "single texture (max size %i). Try using less text or a smaller font size.",
                          GetName(), static_cast<int>(maxSize));
        d.m_TexWidth = d.m_TexHeight = maxSize;
        return false;
    }
    d.m_CharacterRects.clear_dealloc();
    d.m_CharacterCache.clear();
    Texture2D* texture = PPtr<Texture2D>(GetTexture());
    if (texture == nullptr)
        return false;
    const int width = static_cast<int>(d.m_TexWidth);
    const int height = static_cast<int>(d.m_TexHeight);
    GfxDevice* device = GetGfxDevicePtr();
    const int renderer = device != nullptr ? device->GetRenderer() : 0;
    // Without a device the renderer is 0, so size and upload state alone decide. For the four
    // listed renderer values the texture is initialised again on every reset.
    if (texture->GetDataWidth() != width || texture->GetDataHeight() != height || !texture->IsUploaded() ||
        renderer == 16 || renderer == 8 || renderer == 11 || renderer == 17)
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, -1, 0))
            return false;
        texture->Apply(false, false);
    }
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    // One byte per pixel: 32x32 needs 1024 bytes and uses the stack buffer, while 64x64 needs 4096
    // and takes a temporary allocation.
    if (size < 2000)
    {
        uint8_t zeros[2000] = {};
        UploadGlyphPixels(*texture, zeros, size, 0, 0, width, height);
    }
    else
    {
        dynamic_array<uint8_t> zeros(size, uint8_t(0), kMemTempAlloc);
        UploadGlyphPixels(*texture, zeros.data(), size, 0, 0, width, height);
    }
    d.ResetPacker();
    // The block holds eight times the font size, rounded up and capped by the width: size 16 asks
    // for 128, which splits a 256x256 texture into four blocks.
    d.m_BlockSize = std::min(
        d.m_TexWidth, std::max(d.m_BlockSize, NextPowerOfTwo(8ull * static_cast<uint64_t>(std::max(m_FontSize, 0)))));
    return true;
}

// Renders the glyph, finds room in the current or a later block, uploads it and records its
// character info. False means no room was found; nothing is recorded, and the caller has to reset
// the texture before trying again.
bool Font::AddCharacterToTexture(uint32_t character, int size, int style, float scale)
{
    FontImpl& d = *m_Impl;
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0.0f;
    const uint8_t* bitmap = RenderGlyph(width, rows, pitch, vert, advance, character, size, scale,
                                        style | static_cast<int>(d.m_DefaultStyle));
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    bool flipped = false;
    uint32_t rowLength = pitch;
    if (rows < width)
    {
        // Stored rotated: taller than wide packs better into the blocks.
        if (bitmap != nullptr)
        {
            copy.resize_uninitialized(static_cast<size_t>(width) * rows);
            // Reads the source from its last row and column backwards. With width 3 and rows 2,
            // abc/def becomes fc/eb/da, two wide and three tall.
            for (uint32_t r = 0; r < width; ++r)
                for (uint32_t c = 0; c < rows; ++c)
                    copy[static_cast<size_t>(r) * rows + c] =
                        bitmap[static_cast<size_t>(rows - 1 - c) * pitch + (width - 1 - r)];
            bitmap = copy.data();
        }
        // Swapped even without a bitmap, so that the packed size and the UVs agree with the
        // flipped flag.
        std::swap(width, rows);
        rowLength = width;
        flipped = true;
    }
    else if (bitmap != nullptr && pitch > width)
    {
        // Drops the unused bytes at the end of each row, because the upload size is computed as
        // rows times rowLength.
        copy.resize_uninitialized(static_cast<size_t>(width) * rows);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(copy.data() + static_cast<size_t>(r) * width, bitmap + static_cast<size_t>(r) * pitch, width);
        bitmap = copy.data();
        rowLength = width;
    }
    const int32_t padding = d.m_CharacterPadding;
    // The quad is in unscaled units, so one pixel of padding at scale 2 adds 0.5 per side. The
    // height is negative for an upright quad: y 10 and height -8 with p = 1 become 11 and -10, one
    // unit more at both ends.
    const float p = static_cast<float>(padding) / scale;
    vert.x -= p;
    vert.y += p;
    vert.width += 2.0f * p;
    vert.height -= 2.0f * p;
    // Padding counts on both sides but spacing once: width 10 with spacing 1 and padding 1
    // reserves 13.
    const int64_t wide = int64_t(width) + d.m_CharacterSpacing + 2 * int64_t(padding);
    const int64_t high = int64_t(rows) + d.m_CharacterSpacing + 2 * int64_t(padding);
    // Larger than a block: no block can take it, the caller grows the texture.
    if (wide > d.m_BlockSize || high > d.m_BlockSize)
        return false;
    const int32_t w = static_cast<int32_t>(std::max<int64_t>(wide, 0));
    const int32_t h = static_cast<int32_t>(std::max<int64_t>(high, 0));
    const uint64_t blockCount =
        static_cast<uint64_t>(d.m_TexHeight / d.m_BlockSize) * static_cast<uint64_t>(d.m_TexWidth / d.m_BlockSize);
    for (;;)
    {
        // A scan that began at 0 has tried every candidate, so failure means the block is full.
        // Otherwise the earlier candidates are still untried, and the loop wraps to 0 for one more
        // pass.
        const bool fromFirst = d.m_CurrentCandidate == 0;
        for (size_t i = d.m_CurrentCandidate; i < d.m_Candidates.size(); ++i)
        {
            int32_t x = d.m_Candidates[i].x;
            int32_t y = d.m_Candidates[i].y;
            if (!RectFits(d, x, y, w, h))
                continue;
            x = SlideLeft(d, x, y, h);
            y = SlideUp(d, x, y, w);
            d.m_PlacedRects.push_back({x, y, w, h});
            d.m_Candidates.erase(d.m_Candidates.begin() + static_cast<std::ptrdiff_t>(i));
            // After the erase, i names the following candidate. This must be set before the drop
            // and insert calls below, which both adjust it.
            d.m_CurrentCandidate = i;
            DropCoveredCandidates(d, d.m_PlacedRects.back());
            if (int64_t(x) + w < d.m_BlockSize)
                InsertCandidate(d, {x + w, y});
            if (int64_t(y) + h < d.m_BlockSize)
                InsertCandidate(d, {x, y + h});
            // Blocks run left to right, then down. Block 5 of size 128 in a 512 wide texture has
            // origin 640, which gives the offset (128, 128).
            const uint64_t origin = static_cast<uint64_t>(d.m_BlockIndex) * d.m_BlockSize;
            const int32_t texX = x + static_cast<int32_t>(origin % d.m_TexWidth);
            const int32_t texY = y + static_cast<int32_t>(d.m_BlockSize * (origin / d.m_TexWidth));
            Texture2D* texture = PPtr<Texture2D>(GetTexture());
            if (bitmap != nullptr && texture != nullptr)
                UploadGlyphPixels(*texture, bitmap, static_cast<size_t>(rows) * rowLength, texX + padding,
                                  texY + padding, static_cast<int>(width), static_cast<int>(rows));
            const float texW = static_cast<float>(d.m_TexWidth);
            const float texH = static_cast<float>(d.m_TexHeight);
            // Starts at the bottom edge with a negative height, and leaves the spacing out. With
            // texY 0, 10 rows, padding 1 and texture height 256, y is 12/256 and the height
            // -12/256.
            const Rectf uv{static_cast<float>(texX) / texW,
                           static_cast<float>(texY + static_cast<int64_t>(rows) + 2 * padding) / texH,
                           static_cast<float>(static_cast<int64_t>(width) + 2 * padding) / texW,
                           -static_cast<float>(static_cast<int64_t>(rows) + 2 * padding) / texH};
            AddCharacterInfo(uv, vert, character, flipped, size, style, advance, scale);
            return true;
        }
        if (fromFirst)
        {
            // Earlier blocks are not searched again, so a full last block ends the attempt.
            if (d.m_BlockIndex + 1ull >= blockCount)
                return false;
            const uint32_t next = d.m_BlockIndex + 1;
            d.ResetPacker();
            d.m_BlockIndex = next;
        }
        else
            d.m_CurrentCandidate = 0;
    }
}

// Makes sure all requested characters are in the texture, rebuilding it when one does not fit. The
// first rebuild may keep the size, since it drops characters no longer in use; later ones grow it
// a step at a time until all fit or ResetTexture refuses the size.
bool Font::RequestCharacters(const uint16_t* characters, int count, int size, int style, float scale)
{
    if (!IsDynamic())
        return true;
    // A scale that is not a positive number renders nothing and cannot order the keys.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return false;
    FontImpl& d = *m_Impl;
    if (PPtr<Texture2D>(GetTexture()).Dereference() == nullptr && !ResetTexture())
        return false;
    // The needed keys, sorted and distinct (a sorted array: one allocation, not one per key).
    std::vector<GlyphKey> needed;
    needed.reserve(static_cast<size_t>(std::max(count, 0)));
    // Size 0 selects the font's own size; the upper limit applies to both.
    int32_t glyphSize = size == 0 ? m_FontSize : size;
    glyphSize = std::min(glyphSize, kMaxFontSize);
    for (int i = 0; i < count; ++i)
        needed.emplace_back(static_cast<uint32_t>(GetGlyphIndex(characters[i])), glyphSize, style, scale);
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    uint64_t areaNeeded = 0;
    int32_t largest = 0;
    const auto countArea = [&](const GlyphKey& key)
    {
        // Each key counts as a square of its size, so size 20 adds 400. Negative sizes add
        // nothing.
        const uint64_t s = static_cast<uint64_t>(std::max(std::get<1>(key), 0));
        areaNeeded += s * s;
        largest = std::max(largest, std::get<1>(key));
    };
    for (const GlyphKey& key : needed)
        countArea(key);
    const auto need = [&](const GlyphKey& key)
    {
        // Keeps the array sorted and counts the area of new keys only. Inserting can move the
        // elements, so the main loop works by index and on a copy of the key.
        const auto at = std::lower_bound(needed.begin(), needed.end(), key);
        if (at != needed.end() && *at == key)
            return;
        needed.insert(at, key);
        countArea(key);
    };

    const uint32_t maxSize = GetMaxFontTextureSize();
    bool added = false;
    bool rebuilt = false;
    for (size_t k = 0; k < needed.size();)
    {
        const GlyphKey key = needed[k];
        const uint32_t character = (std::get<0>(key) + static_cast<uint32_t>(d.m_AsciiStartOffset)) & 0xFFFFu;
        const int32_t keySize = std::get<1>(key);
        const int32_t keyStyle = std::get<2>(key);
        const float keyScale = std::get<3>(key);
        // Codes below 32 are passed over as control characters and do not make the request fail.
        if (character < 32 || IsCharacterInTexture(character, keySize, keyStyle, nullptr, keyScale))
        {
            ++k;
            continue;
        }
        if (AddCharacterToTexture(character, keySize, keyStyle, keyScale))
        {
            added = true;
            ++k;
            continue;
        }
        const uint32_t growBy = static_cast<uint32_t>(std::max(0.0f, static_cast<float>(largest) * scale + 0.5f));
        if (rebuilt)
            GrowTexture(growBy);
        else
        {
            // Glyph area, by the size-squared measure, that one texture pixel has held so far.
            // Cached area 40960 in 256x256 gives 0.625; a need of 51200 then asks for about 90112
            // pixels, and the texture grows to 256x512. With nothing cached, 2 is assumed.
            double density = 2.0;
            if (!d.m_CharacterCache.empty())
            {
                const int32_t frame = GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->GetFrameCount() : 0;
                double area = 0.0;
                for (const CharacterInfo& info : d.m_CharacterCache)
                {
                    area += static_cast<double>(info.size) * info.size;
                    // Characters already used this frame join the request, since the reset below
                    // empties the cache. This has to happen before that reset.
                    if (info.lastUsedFrame == frame)
                        need(GlyphKey(info.index, info.size, info.style, info.scale));
                }
                density = area >= 1.0 ? area / (static_cast<double>(d.m_TexWidth) * d.m_TexHeight) : 2.0;
            }
            // 64-bit and saturated: the estimate passes 2^31 with small glyphs, and W x H passes 2^32.
            const double estimate = static_cast<double>(areaNeeded) / density * 1.1 + 0.5;
            const uint64_t target = estimate >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(estimate);
            // May leave one side above the limit; ResetTexture then logs the error and the request
            // fails.
            while (static_cast<uint64_t>(d.m_TexWidth) * d.m_TexHeight < target && d.m_TexWidth <= maxSize &&
                   d.m_TexHeight <= maxSize)
                GrowTexture(growBy);
        }
        if (!ResetTexture())
            return false;
        rebuilt = true;
        // The reset also discarded the keys placed so far, so all of them are added again from the
        // start.
        k = 0;
    }
    (void)added;
    if (rebuilt)
    {
        ++g_TextureRebuildNesting;
        RebuildAllTextMeshes();
        --g_TextureRebuildNesting;
        if (g_TextureRebuildNesting == 0)
            NotifyTextureRebuilt(this);
    }
    return true;
}

// Clears the text generators through the text module; without a module nothing happens.
void Font::RebuildAllTextMeshes()
{
    if (TextRendering::ITextRendering* module = GetTextRenderingModule())
        module->ClearGenerators();
}

// Calls the managed rebuild handler with the font's wrapper as its argument. A missing method or
// wrapper ends the call silently.
void Font::NotifyTextureRebuilt(Font* font)
{
    if (font == nullptr)
        return;
    ScriptingInvocation invocation("TarvoEngine.dll", "TarvoEngine", "Font", "InvokeTextureRebuilt_Internal");
    if (invocation.method.IsNull())
        return;
    ScriptingObjectPtr managed = GetOrCreateScriptingWrapper(font);
    if (managed == nullptr)
        return;
    invocation.arguments.AddObject(managed);
    invocation.logContextInstanceID = font->GetInstanceID();
    invocation.Invoke(nullptr);
}

// Resets each loaded font, ignoring individual failures, and clears the text generators once at
// the end. No rebuild notification is sent from here.
void Font::RebuildAllFontTextures()
{
    std::vector<Object*> fonts;
    FindObjectsOfType(TypeOf<Font>(), fonts, false);
    for (Object* object : fonts)
        static_cast<Font*>(object)->ResetTexture();
    RebuildAllTextMeshes();
}
