#pragma once
// Atlases, sprites and texture widgets over real textures and named shaders, on the widget fixture.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

class Texture2D;

namespace GameTest
{
class SpriteFixture : public WidgetFixture
{
  protected:
    void TearDown() override;
    qv::Ref<TarvoEngine::Shader> NamedShader(const char* name);
    qv::Ref<TarvoEngine::Texture2D> Texture(int32_t width, int32_t height);
    // A material over the shader with a main-texture slot (the test shaders declare no properties).
    qv::Ref<TarvoEngine::Material> MaterialWith(qv::Ref<TarvoEngine::Shader> shader,
                                                qv::Ref<TarvoEngine::Texture> texture);
    qv::Ref<Game::WidgetAtlas> Atlas(const char* name);
    static qv::Ref<Game::AtlasSprite> Record(const char* name, TarvoEngine::Rect outer, TarvoEngine::Rect inner);
    // An atlas on a 64 x 64 texture in pixels: "frame" (16 x 16 at (0, 0), 4-pixel borders),
    // "dot" (15 x 9 at (20, 0)) and "turned" (8 x 4 at (40, 0), rotated).
    qv::Ref<Game::WidgetAtlas> FrameAtlas(const char* shaderName = Game::Names::kWidgetShader);
    // A widget on a child of the fixture's panel object.
    template <class T> qv::Ref<T> UnderPanel(const char* name)
    {
        if (!panel)
            panel = MakePanel("Panel");
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(panel->GetCachedTransform(), false);
        return go->AddComponent<T>();
    }

    qv::Ref<Game::WidgetPanel> panel;

  private:
    std::vector<::Texture2D*> m_Textures;
};
} // namespace GameTest
