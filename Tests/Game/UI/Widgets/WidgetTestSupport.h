#pragma once
// Atlases, sprites and texture widgets over real textures and named shaders in the game world.
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Tests/Game/GameTestWorld.h"

#include <vector>

class Shader;
class Texture2D;

namespace GameTest
{
class WidgetFixture : public GameFixture
{
  protected:
    void TearDown() override;
    // Runs the destructions queued for the end of the frame.
    static void EndOfFrame();
    // A shader of that name (destroyed after the test).
    qv::Ref<TarvoEngine::Shader> NamedShader(const char* name);
    qv::Ref<TarvoEngine::Texture2D> Texture(int32_t width, int32_t height);
    qv::Ref<TarvoEngine::Material> MaterialWith(qv::Ref<TarvoEngine::Shader> shader,
                                                qv::Ref<TarvoEngine::Texture> texture);
    qv::Ref<Game::WidgetAtlas> Atlas(const char* name);
    static qv::Ref<Game::AtlasSprite> Record(const char* name, TarvoEngine::Rect outer, TarvoEngine::Rect inner);
    // An atlas on a 64 x 64 texture in pixels: "frame" (16 x 16 at (0, 0), 4-pixel borders),
    // "dot" (15 x 9 at (20, 0)) and "turned" (8 x 4 at (40, 0), rotated).
    qv::Ref<Game::WidgetAtlas> FrameAtlas(const char* shaderName = "Widgets/Unlit");
    // A panel on a root object with a child holding the widget.
    template <class T> qv::Ref<T> UnderPanel(const char* name)
    {
        if (!panelRoot)
        {
            panelRoot = Make("Panel");
            panel = panelRoot->AddComponent<Game::WidgetPanel>();
        }
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(panelRoot->get_transform(), false);
        return go->AddComponent<T>();
    }

    qv::Ref<TarvoEngine::GameObject> panelRoot;
    qv::Ref<Game::WidgetPanel> panel;

  private:
    std::vector<::Shader*> m_Shaders;
    std::vector<::Texture2D*> m_Textures;
    std::vector<int32_t> m_Materials; // instance IDs: a material may be destroyed by the test
};
} // namespace GameTest
