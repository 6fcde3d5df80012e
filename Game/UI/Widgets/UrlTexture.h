#pragma once
// One image fetched from a fixed address (unsigned, so meant for content that needs no trust) onto
// the texture widget of its own object, through a material of its own; material and texture go
// with the component.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
#define GAME_URL_TEXTURE_FIELDS(F)                                                                                     \
    F(public, qv::Ref<System::String>, url, GraphRuntimeLiterals::UrlTextureDefaultUrl())                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture>, texture, )
class UrlTexture final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UrlTexture, TarvoEngine::GameBehaviour)
    QV_FIELDS(UrlTexture, GAME_URL_TEXTURE_FIELDS)
  public:
    qv::Ref<System::Collections::IEnumerator> Start();
    void OnDestroy();
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }
};
#undef GAME_URL_TEXTURE_FIELDS
} // namespace Game
