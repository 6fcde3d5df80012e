#pragma once
// A picture with written text in the player's language: the texture "<base name><language suffix>"
// from the localised resource folder goes into the texture property of the renderer's material
// copies (only the one named after the filter when a filter is set), again at every language
// change. At most one localised texture per component is in memory: it is unloaded on disable and
// before each new load.
#include "Game/UI/LanguageManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_LOCALIZE_TEXTURE_SUFFIX_SET_FIELDS(F)                                                                     \
    F(public, qv::Ref<System::String>, defaultSuffix, System::String::Empty())                                         \
    F(public, qv::Ref<System::String>, frenchSuffix, GraphRuntimeLiterals::LocalizedSuffixFrench())                    \
    F(public, qv::Ref<System::String>, italianSuffix, GraphRuntimeLiterals::LocalizedSuffixItalian())                  \
    F(public, qv::Ref<System::String>, germanSuffix, GraphRuntimeLiterals::LocalizedSuffixGerman())                    \
    F(public, qv::Ref<System::String>, portugueseSuffix, GraphRuntimeLiterals::LocalizedSuffixPortuguese())            \
    F(public, qv::Ref<System::String>, spanishSuffix, GraphRuntimeLiterals::LocalizedSuffixSpanish())
// Written as "LocalizeTexture+SuffixSet".
class LocalizeTextureSuffixSet final : public System::Object
{
    QV_CLASS(LocalizeTextureSuffixSet, System::Object)
    QV_FIELDS(LocalizeTextureSuffixSet, GAME_LOCALIZE_TEXTURE_SUFFIX_SET_FIELDS)
  public:
    // The suffix of a language identifier: the default one for null, the default or an unknown
    // identifier.
    qv::Ref<System::String> For(qv::Ref<System::String> language) const;
};
#undef GAME_LOCALIZE_TEXTURE_SUFFIX_SET_FIELDS

#define GAME_LOCALIZE_TEXTURE_FIELDS(F)                                                                                \
    F(public, qv::Ref<TarvoEngine::Renderer>, renderer, )                                                              \
    F(public, qv::Ref<System::String>, materialNameFilter, System::String::Empty())                                    \
    F(public, qv::Ref<System::String>, textureProperty, GraphRuntimeLiterals::LocalizedTextureProperty())              \
    F(public, qv::Ref<System::String>, baseTextureName, System::String::Empty())                                       \
    F(public, qv::Ref<LocalizeTextureSuffixSet>, suffixes, qv::New<LocalizeTextureSuffixSet>())                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, loadedTexture, )                                         \
    F(private_nonserialized, qv::Ref<LanguageManagerHandler>, onLanguageChanged, )
class LocalizeTexture final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LocalizeTexture, TarvoEngine::GameBehaviour)
    QV_FIELDS(LocalizeTexture, GAME_LOCALIZE_TEXTURE_FIELDS)
  public:
    using SuffixSet = LocalizeTextureSuffixSet;

    void OnEnable();
    void OnDisable();
    void OnLanguageChanged() { Localize(); }
    // Unloads the texture held, loads the stored language's and hands it to the materials.
    void Localize();
    qv::Ref<TarvoEngine::Texture2D> get_LoadedTexture() const { return loadedTexture; }

  private:
    void Unload();
};
#undef GAME_LOCALIZE_TEXTURE_FIELDS
} // namespace Game
