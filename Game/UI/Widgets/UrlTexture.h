#pragma once
// One image fetched from a fixed address (unsigned, so meant for content that needs no trust) onto
// the texture widget of its own object, through a material of its own; material and texture go
// with the component. A failed request or a body that is not an image is warned about once and
// shows nothing (the engine would turn it into a stand-in picture), as is a widget without a
// material when the widget shader is missing. Destroyed mid-flight, the component ends its
// request and touches nothing.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/WWW.h"

namespace Game
{
#define GAME_URL_TEXTURE_FIELDS(F)                                                                                     \
    F(public, qv::Ref<System::String>, url, GraphRuntimeLiterals::UrlTextureDefaultUrl())                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture>, texture, )                                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::WWW>, request, )
class UrlTexture final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UrlTexture, TarvoEngine::GameBehaviour)
    QV_FIELDS(UrlTexture, GAME_URL_TEXTURE_FIELDS)
  public:
    qv::Ref<System::Collections::IEnumerator> Start();
    void OnDestroy();
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }
    qv::Ref<TarvoEngine::Texture> get_Texture() const { return texture; }
    // A finished request without error whose body begins as a PNG or a JPEG file.
    static bool HoldsImage(const qv::Ref<TarvoEngine::WWW>& request);
};
#undef GAME_URL_TEXTURE_FIELDS
} // namespace Game
