/*
 * Registers the type records for Font, its nested callback delegate and CharacterInfo, and passes
 * on the notice that a font texture was rebuilt. That notice goes first to the static event, then
 * to the callback stored in the one font given.
 */
#include "Managed/TarvoEngine/Font.h"

#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Exception.h"

QV_DEFINE_TYPE(TarvoEngine::Font, "TarvoEngine", "Font")
{
    t.Method<&TarvoEngine::Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal",
                                                                qv::kMethodAttrPrivate);
    t.Method<&TarvoEngine::Font::set_textureRebuildCallback>("set_textureRebuildCallback")
        .Attr(&System::ObsoleteAttribute::s_Type,
              "Font.textureRebuildCallback has been deprecated. Use Font.textureRebuilt instead.");
}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Font::FontTextureRebuildCallback, "TarvoEngine", "FontTextureRebuildCallback",
                          TarvoEngine::Font)
QV_DEFINE_STRUCT(TarvoEngine::CharacterInfo, "TarvoEngine", "CharacterInfo", qv::kTypeAttrPublic)
{
    // The strings are the recorded names, so renaming a C++ member leaves the name in the record
    // as it was.
    t.Field("index", &TarvoEngine::CharacterInfo::index).Field("uv", &TarvoEngine::CharacterInfo::uv);
    t.Field("vert", &TarvoEngine::CharacterInfo::vert).Field("width", &TarvoEngine::CharacterInfo::width);
    t.Field("size", &TarvoEngine::CharacterInfo::size).Field("style", &TarvoEngine::CharacterInfo::style);
    t.Field("flipped", &TarvoEngine::CharacterInfo::flipped);
}

namespace TarvoEngine
{
void Font::InvokeTextureRebuilt_Internal(qv::Ref<Font> font)
{
    ::qv::InvokeIfAny(S().textureRebuilt, font);
    // Tested only after the static event, so textureRebuilt is raised even for a null font; the
    // read of the font's own callback below needs it.
    if (font == nullptr)
        qv::Raise(qv::New<System::NullReferenceException>());
    ::qv::InvokeIfAny(font->m_TextureRebuildCallback);
}
} // namespace TarvoEngine

// The forwarding methods generated from Font.api.
#include "Managed/TarvoEngine/Font.api.inc"
