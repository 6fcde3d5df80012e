// The natives of Font: glyph queries over the font asset, its names, material and texture requests.
#include "Managed/TarvoEngine/Font.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Shaders/Runtime/Material.h"
#include "Runtime/TextRendering/Font.h"

#include <algorithm>

static_assert(sizeof(TarvoEngine::CharacterInfo) == 52, "index, two rectangles, advance, size, style, flipped");

bool Font_HasCharacter(qv::Ref<TarvoEngine::Font> self, char16_t c)
{
    return NativeReceiverOf<Font>(self).HasCharacter(c, 0, 0);
}

qv::Ref<TarvoEngine::Material> Font_get_material(qv::Ref<TarvoEngine::Font> self)
{
    return WrapperOf<TarvoEngine::Material>(NativeReceiverOf<Font>(self).m_DefaultMaterial);
}

qv::Ref<qv::Array<qv::Ref<System::String>>> Font_get_fontNames(qv::Ref<TarvoEngine::Font> self)
{
    const std::vector<core::string>& names = NativeReceiverOf<Font>(self).GetImpl().m_FontNames;
    qv::Ref<qv::Array<qv::Ref<System::String>>> result =
        qv::Array<qv::Ref<System::String>>::New(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        result->Data()[i] = System::String::FromUtf8(std::string_view(names[i].c_str(), names[i].size()));
    return result;
}

void Font_RequestCharactersInTexture(qv::Ref<TarvoEngine::Font> self, qv::Ref<System::String> characters, int32_t size,
                                     TarvoEngine::FontStyle style)
{
    Font& font = NativeReceiverOf<Font>(self);
    if (characters.IsNull())
        return;
    font.RequestCharacters(reinterpret_cast<const uint16_t*>(characters->Chars()), characters->Length(), size,
                           static_cast<int>(style), 1.0f);
}

bool Font_GetCharacterInfo(qv::Ref<TarvoEngine::Font> self, char16_t ch, TarvoEngine::CharacterInfo& info, int32_t size,
                           TarvoEngine::FontStyle style)
{
    Font& font = NativeReceiverOf<Font>(self);
    // Size 0 asks for the font's own size; the texture holds nothing above the largest size.
    const int32_t effective = std::min(size == 0 ? font.m_FontSize : size, kMaxFontSize);
    const CharacterInfo* glyph = font.FindCharacter(ch, effective, static_cast<int>(style), nullptr, 1.0f);
    if (glyph == nullptr)
        return false;
    info.index = ch;
    info.size = effective;
    info.style = style;
    info.vert = ManagedValueOf(glyph->vert);
    info.uv = ManagedValueOf(glyph->uv);
    info.flipped = glyph->flipped;
    info.width = font.GetCharacterAdvance(ch, effective, static_cast<int>(style), nullptr, 1.0f);
    return true;
}

bool Font_get_dynamic(qv::Ref<TarvoEngine::Font> self)
{
    return NativeReceiverOf<Font>(self).IsDynamic();
}

int32_t Font_get_fontSize(qv::Ref<TarvoEngine::Font> self)
{
    return NativeReceiverOf<Font>(self).m_FontSize;
}

// The native adaptors and tables generated from Font.api.
#include "Managed/TarvoEngine/Font.natives.inc"
