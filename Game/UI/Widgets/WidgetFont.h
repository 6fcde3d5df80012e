#pragma once
// The widget layer's font: a bitmap glyph table drawn with a material of its own or from a sprite
// of a widget atlas, or a dynamic engine font rasterising characters on demand. A font may hand
// everything on to a forward font (a whole screen switched between font sets through one link);
// every operation on the final font walks that chain first. The chain comes from scene data, so a
// walk stops at the first repeated font or after 32 links (one error for the font), and a link that
// would close a loop is refused. The text layout (measure, wrap, fit, align, glyph quads) is in
// WidgetFontLayout.cpp.
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/BitmapFont.h"
#include "Game/UI/Widgets/LinkedChain.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetGeometry.h"
#include "Managed/TarvoEngine/Font.h"
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"

namespace Game
{
#define GAME_WIDGET_FONT_FIELDS(F)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Material>, ownMaterial, )                                                           \
    F(public, TarvoEngine::Rect, textureRect, (TarvoEngine::Rect{0.0f, 0.0f, 1.0f, 1.0f}))                             \
    F(public, qv::Ref<BitmapFont>, glyphData, qv::New<BitmapFont>())                                                   \
    F(public, int32_t, horizontalSpacing, )                                                                            \
    F(public, int32_t, verticalSpacing, )                                                                              \
    F(public, qv::Ref<WidgetAtlas>, spriteAtlas, )                                                                     \
    F(public, qv::Ref<WidgetFont>, forwardFont, )                                                                      \
    F(public, float, pixelScale, 1.0f)                                                                                 \
    F(public, qv::Ref<BitmapSymbolList>, symbolList, qv::New<BitmapSymbolList>())                                      \
    F(public, qv::Ref<TarvoEngine::Font>, engineFont, )                                                                \
    F(public, int32_t, engineFontSize, 16)                                                                             \
    F(public, int32_t, engineFontStyle, )                                                                              \
    F(private_nonserialized, float, engineBaseline, )                                                                  \
    F(private_nonserialized, qv::Ref<AtlasSprite>, spriteCache, )                                                      \
    F(private_nonserialized, int32_t, premultipliedState, -1)                                                          \
    F(private_nonserialized, bool, spriteLookedUp, )                                                                   \
    F(private_nonserialized, qv::Ref<ColorList>, colorStack, qv::New<ColorList>())                                     \
    F(private_nonserialized, bool, rectFromSprite, )                                                                   \
    F(private_nonserialized, bool, chainErrorLogged, )                                                                 \
    F(private_nonserialized, bool, inRebuildNotice, )                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Font::FontTextureRebuildCallback>, rebuiltCallback, )
class WidgetFont final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetFont, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetFont, GAME_WIDGET_FONT_FIELDS)
  public:
    // Properties of the final font unless told otherwise.
    qv::Ref<BitmapFont> GetGlyphData();
    int32_t GetTextureWidth();
    int32_t GetTextureHeight();
    bool HasSymbolDefinitions();
    qv::Ref<BitmapSymbolList> GetSymbolList();
    qv::Ref<WidgetAtlas> GetAtlas();
    // Clearing the atlas keeps the font drawable: the atlas material and the sprite's rectangle.
    void SetAtlas(qv::Ref<WidgetAtlas> atlas);
    qv::Ref<TarvoEngine::Material> GetMaterial();
    void SetMaterial(qv::Ref<TarvoEngine::Material> m);
    float GetPixelScale();
    // To the atlas as given; without one clamped to 0.25..4.
    void SetPixelScale(float value);
    bool UsesPremultipliedAlpha();
    qv::Ref<TarvoEngine::Texture> GetTexture();
    qv::Ref<TarvoEngine::Texture> GetEngineFontTexture();
    // The atlas sprite's rectangle (grown by its padding, glyphs clipped to it) once found.
    TarvoEngine::Rect GetTextureRect();
    void SetTextureRect(TarvoEngine::Rect rect);
    qv::Ref<System::String> GetSpriteName();
    void SetSpriteName(qv::Ref<System::String> name);
    int32_t GetHorizontalSpacing();
    void SetHorizontalSpacing(int32_t value);
    int32_t GetVerticalSpacing();
    void SetVerticalSpacing(int32_t value);
    // This font only.
    bool HasGlyphData();
    int32_t GetNominalSize();
    qv::Ref<WidgetFont> GetForwardFont() const { return forwardFont; }
    // Self counts as none; a target pointing straight back loses that link first; a target whose
    // chain still leads back here is refused with an error.
    void SetForwardFont(qv::Ref<WidgetFont> font);
    // This font only.
    bool UsesEngineFont() const { return engineFont != nullptr; }
    qv::Ref<TarvoEngine::Font> GetEngineFont();
    void SetEngineFont(qv::Ref<TarvoEngine::Font> font);
    int32_t GetEngineFontSize();
    // Clamped to 4..128.
    void SetEngineFontSize(int32_t size);
    int32_t GetEngineFontStyle();
    void SetEngineFontStyle(int32_t style);
    float GetEngineBaseline() const { return engineBaseline; }

    bool ChainContains(qv::Ref<WidgetFont> font);
    static bool AreRelated(qv::Ref<WidgetFont> a, qv::Ref<WidgetFont> b);
    // The final font: the last one before the chain ends, repeats or runs past kMaxChainLinks.
    qv::Ref<WidgetFont> FinalFont();
    qv::Ref<AtlasSprite> ResolveSprite();
    qv::Ref<BitmapSymbol> FindOrCreateSymbol(qv::Ref<System::String> sequence, bool create);
    void DefineSymbol(qv::Ref<System::String> sequence, qv::Ref<System::String> spriteName);
    void DeleteSymbol(qv::Ref<System::String> sequence);
    void ChangeSymbolSequence(qv::Ref<System::String> before, qv::Ref<System::String> after);
    bool DependsOnSprite(qv::Ref<System::String> name);
    // The chain from its far end: baseline, sprite and symbols again, and every active label of a
    // related font takes its font again.
    void NotifyChanged();
    // A rebuild during the notice's own baseline request is not noticed again.
    void OnEngineFontRebuilt();
    bool UpdateDynamicBaseline();

    // Text layout, in font units (pixels divided by the nominal size).
    TarvoEngine::Vector2 MeasureText(qv::Ref<System::String> text, bool encoding, int32_t symbolStyle);
    qv::Ref<System::String> WrapLines(qv::Ref<System::String> text, float lineWidth, int32_t maxLines, bool encoding,
                                      int32_t symbolStyle);
    qv::Ref<System::String> WrapLines(qv::Ref<System::String> text, float lineWidth, int32_t maxLines, bool encoding)
    {
        return WrapLines(text, lineWidth, maxLines, encoding, 0);
    }
    qv::Ref<System::String> WrapLines(qv::Ref<System::String> text, float lineWidth, int32_t maxLines)
    {
        return WrapLines(text, lineWidth, maxLines, false, 0);
    }
    qv::Ref<System::String> TailThatFits(qv::Ref<System::String> text, float lineWidth, bool encoding,
                                         int32_t symbolStyle);
    // Alignment 0 left, 1 centre, 2 right; widths in pixels.
    void AlignLine(Vector3List& vertices, int32_t firstIndex, int32_t alignment, int32_t usedWidth, int32_t lineWidth);
    // effectStyle 0 none, 1 shadow, 2 outline; symbolStyle 0 none, 1 white, 2 coloured.
    void BuildTextGeometry(qv::Ref<System::String> text, TarvoEngine::Color32 color, qv::Ref<Vector3List> vertices,
                           qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors, bool encoding, int32_t symbolStyle,
                           TarvoEngine::Color effectColor, TarvoEngine::Vector2 effectDistance, int32_t alignment,
                           int32_t lineWidth, bool premultiply, int32_t effectStyle);
    qv::Ref<BitmapSymbol> FindSymbolAt(qv::Ref<System::String> text, int32_t offset, int32_t textLength);
    static void BreakLine(qv::Ref<System::Text::StringBuilder> builder);

  private:
    template <class Visit> bool WalkChain(Visit visit);
    void NotifyOne();
    void ClipGlyphsToSprite();
    // The engine font's characters of the whole text, once per operation.
    void RequestCharacters(qv::Ref<System::String> text);
    bool SymbolsTakePart(bool encoding, int32_t symbolStyle);
    float Scale();
};
#undef GAME_WIDGET_FONT_FIELDS
} // namespace Game
