#pragma once
// A bitmap font's data: the glyph table (rectangles of a texture, usually a sprite of a widget
// atlas, with offsets, advances and kerning against the previous character) and the symbols, text
// sequences such as emoticons drawn with an atlas sprite instead of glyphs. Plain stored objects,
// read by the widget font while it lays text out. The table comes from scene data, so a kerning
// list of odd length is read in whole pairs only and a texture size of 0 or less makes the font
// invalid, each with one message.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
class AtlasSprite;
class WidgetAtlas;
using IntList = System::Collections::Generic::List<int32_t>;

// Kerning holds pairs (previous character, adjustment).
#define GAME_BITMAP_GLYPH_FIELDS(F)                                                                                    \
    F(public, int32_t, Index, )                                                                                        \
    F(public, int32_t, X, )                                                                                            \
    F(public, int32_t, Y, )                                                                                            \
    F(public, int32_t, Width, )                                                                                        \
    F(public, int32_t, Height, )                                                                                       \
    F(public, int32_t, OffsetX, )                                                                                      \
    F(public, int32_t, OffsetY, )                                                                                      \
    F(public, int32_t, Advance, )                                                                                      \
    F(public, int32_t, Channel, )                                                                                      \
    F(public, qv::Ref<IntList>, Kerning, )
class BitmapGlyph final : public System::Object
{
    QV_CLASS(BitmapGlyph, System::Object)
    QV_FIELDS(BitmapGlyph, GAME_BITMAP_GLYPH_FIELDS)
  public:
    // The adjustment of the first whole pair for previous; 0 when none.
    int32_t GetKerning(int32_t previous);
    // Replaces the pair's adjustment, else appends after the last whole pair.
    void SetKerning(int32_t previous, int32_t amount);
    // Clips the rectangle to the pixel area, keeping the visible pixels where they were drawn.
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
    // Drops a trailing odd kerning value; true when there was one.
    bool DropOddKerning();
};
#undef GAME_BITMAP_GLYPH_FIELDS

using BitmapGlyphList = System::Collections::Generic::List<qv::Ref<BitmapGlyph>>;
using BitmapGlyphTable = System::Collections::Generic::Dictionary<int32_t, qv::Ref<BitmapGlyph>>;

#define GAME_BITMAP_FONT_FIELDS(F)                                                                                     \
    F(public, int32_t, CharSize, 16)                                                                                   \
    F(public, int32_t, BaseOffset, )                                                                                   \
    F(public, int32_t, TexWidth, )                                                                                     \
    F(public, int32_t, TexHeight, )                                                                                    \
    F(public, qv::Ref<System::String>, SpriteName, )                                                                   \
    F(public, qv::Ref<BitmapGlyphList>, savedGlyphs, qv::New<BitmapGlyphList>())                                       \
    F(private_nonserialized, qv::Ref<BitmapGlyphTable>, glyphIndex, qv::New<BitmapGlyphTable>())                       \
    F(private_nonserialized, bool, badSizeLogged, )
class BitmapFont final : public System::Object
{
    QV_CLASS(BitmapFont, System::Object)
    QV_FIELDS(BitmapFont, GAME_BITMAP_FONT_FIELDS)
  public:
    // Glyphs and a texture size above 0 (a table without one logs one error).
    bool get_IsValid();
    int32_t get_CharSize() const { return CharSize; }
    void set_CharSize(int32_t v) { CharSize = v; }
    int32_t get_BaseOffset() const { return BaseOffset; }
    void set_BaseOffset(int32_t v) { BaseOffset = v; }
    int32_t get_TexWidth() const { return TexWidth; }
    void set_TexWidth(int32_t v) { TexWidth = v; }
    int32_t get_TexHeight() const { return TexHeight; }
    void set_TexHeight(int32_t v) { TexHeight = v; }
    qv::Ref<System::String> get_SpriteName() const { return SpriteName; }
    void set_SpriteName(qv::Ref<System::String> v) { SpriteName = v; }
    int32_t get_GlyphCount();
    // The glyph of the code; created (appended once) when missing and create is set, else null.
    qv::Ref<BitmapGlyph> GetGlyph(int32_t index, bool create);
    qv::Ref<BitmapGlyph> GetGlyph(int32_t index) { return GetGlyph(index, false); }
    void Clear();
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);

  private:
    // Fills the lookup from the stored list (a later code replaces an earlier one) and mends odd
    // kerning lists, with one warning.
    void BuildIndex();
};
#undef GAME_BITMAP_FONT_FIELDS

// Sequence: the text the symbol replaces. The metrics are pixels, found by Validate.
#define GAME_BITMAP_SYMBOL_FIELDS(F)                                                                                   \
    F(public, qv::Ref<System::String>, Sequence, )                                                                     \
    F(public, qv::Ref<System::String>, SpriteName, )                                                                   \
    F(private_nonserialized, qv::Ref<AtlasSprite>, sprite, )                                                           \
    F(private_nonserialized, bool, isValid, )                                                                          \
    F(private_nonserialized, int32_t, length, )                                                                        \
    F(private_nonserialized, int32_t, OffsetX, )                                                                       \
    F(private_nonserialized, int32_t, OffsetY, )                                                                       \
    F(private_nonserialized, int32_t, Width, )                                                                         \
    F(private_nonserialized, int32_t, Height, )                                                                        \
    F(private_nonserialized, int32_t, Advance, )                                                                       \
    F(private_nonserialized, TarvoEngine::Rect, UvRect, )
class BitmapSymbol final : public System::Object
{
    QV_CLASS(BitmapSymbol, System::Object)
    QV_FIELDS(BitmapSymbol, GAME_BITMAP_SYMBOL_FIELDS)
  public:
    // The sequence's length, taken once (again after set_Sequence).
    int32_t get_Length();
    void set_Sequence(qv::Ref<System::String> value)
    {
        Sequence = value;
        length = 0;
    }
    int32_t get_OffsetX() const { return OffsetX; }
    int32_t get_OffsetY() const { return OffsetY; }
    int32_t get_Width() const { return Width; }
    int32_t get_Height() const { return Height; }
    int32_t get_Advance() const { return Advance; }
    TarvoEngine::Rect get_UvRect() const { return UvRect; }
    void MarkAsChanged() { isValid = false; }
    // Finds the sprite and the metrics in the atlas; false (and tried again next time) when the
    // sprite or the texture is missing.
    bool Validate(qv::Ref<WidgetAtlas> atlas);
};
#undef GAME_BITMAP_SYMBOL_FIELDS

using BitmapSymbolList = System::Collections::Generic::List<qv::Ref<BitmapSymbol>>;
} // namespace Game
