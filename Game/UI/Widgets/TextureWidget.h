#pragma once
// The widget that draws a plain texture (an item icon, a render texture), or a rectangle of it, as
// one quad without an atlas. Unless the scene gives it a material it makes its own from a shader
// and the texture, and destroys that material with itself.
#include "Game/UI/Widgets/Widget.h"

namespace Game
{
#define GAME_TEXTURE_WIDGET_FIELDS(F)                                                                                  \
    F(public, TarvoEngine::Rect, uvRect, (TarvoEngine::Rect{0.0f, 0.0f, 1.0f, 1.0f}))                                  \
    F(public, qv::Ref<TarvoEngine::Shader>, shader, )                                                                  \
    F(public, qv::Ref<TarvoEngine::Texture>, texture, )                                                                \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Material>, dynamicMaterial, )                                      \
    F(protected_nonserialized, bool, creatingMaterial, )                                                               \
    F(protected_nonserialized, int32_t, premultipliedState, -1)
class TextureWidget : public Widget
{
    QV_CLASS(TextureWidget, Widget)
    QV_FIELDS(TextureWidget, GAME_TEXTURE_WIDGET_FIELDS)
  public:
    TarvoEngine::Rect get_UVRect() const { return uvRect; }
    // Marks the widget changed only when the rectangle differs.
    void set_UVRect(TarvoEngine::Rect value);
    // The shader given, else the material's, else the default one found by name.
    qv::Ref<TarvoEngine::Shader> get_Shader();
    void set_Shader(qv::Ref<TarvoEngine::Shader> s);
    bool get_HasDynamicMaterial() const { return qv::IsLive(dynamicMaterial.get()); }
    // The material's shader name holds the premultiplied marker.
    bool get_PremultipliedAlpha();

    // Without a material, one is made here from the texture (none without a texture).
    qv::Ref<TarvoEngine::Material> get_Material() override;
    // Another material destroys the one made here.
    void set_Material(qv::Ref<TarvoEngine::Material> m) override;
    qv::Ref<TarvoEngine::Texture> get_MainTexture() override;
    void set_MainTexture(qv::Ref<TarvoEngine::Texture> t) override;
    void MakePixelPerfect() override;
    bool get_KeepMaterial() override { return true; }
    void OnFill(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors) override;

    // Replaces the base's destroy step: the made material goes; leaving the panel is OnDisable's.
    void OnDestroy();

  private:
    qv::Ref<TarvoEngine::Material> MakeDynamicMaterial(qv::Ref<TarvoEngine::Shader> s);
};
#undef GAME_TEXTURE_WIDGET_FIELDS
} // namespace Game
