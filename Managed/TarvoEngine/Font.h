#pragma once
// The managed Font: glyph queries over the font asset, its material, names and size, and the
// notice that a font texture was rebuilt (the engine calls InvokeTextureRebuilt_Internal by name).
#include "Managed/TarvoEngine/Font.enums.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace TarvoEngine
{
// One glyph as GetCharacterInfo writes it.
struct CharacterInfo
{
    QV_STRUCT(CharacterInfo)
    int32_t index;
    Rect uv;
    Rect vert;
    float width; // the advance
    int32_t size;
    FontStyle style;
    bool flipped;
};

class Font;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Font.api.h"

namespace TarvoEngine
{
class Font;

#define TARVO_FONT_FIELDS(F) F(private, qv::Ref<FontTextureRebuildCallback>, m_TextureRebuildCallback, )
class Font : public Object
{
    QV_CLASS(Font, Object)
  public:
    class FontTextureRebuildCallback : public qv::DelegateOf<void()>
    {
        QV_DELEGATE(FontTextureRebuildCallback, void())
    };

  private:
    QV_FIELDS(Font, TARVO_FONT_FIELDS)

  public:
    // material, HasCharacter, fontNames (a new array each call), RequestCharactersInTexture,
    // GetCharacterInfo (size 0: the font's own; above 500: 500), dynamic, fontSize; the static
    // textureRebuilt event (lock-free add and remove) and the obsolete per-font callback.
    QV_API_TarvoEngine_Font

        // Runs textureRebuilt with the font, then the font's own callback (a null font raises there).
        static void
        InvokeTextureRebuilt_Internal(qv::Ref<Font> font);
    qv::Ref<FontTextureRebuildCallback> get_textureRebuildCallback() const { return m_TextureRebuildCallback; }
    void set_textureRebuildCallback(qv::Ref<FontTextureRebuildCallback> value) { m_TextureRebuildCallback = value; }
};
#undef TARVO_FONT_FIELDS
} // namespace TarvoEngine
