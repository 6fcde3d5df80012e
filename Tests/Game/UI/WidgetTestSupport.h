#pragma once
// Widgets on real panels: a test widget that fills `quads` unit quads in its colour, materials over
// named shaders the script mapper finds (the UI shader and, when asked, its clip variants), a root
// with a child panel object, and the end of a frame (the delayed destroys).
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <optional>
#include <vector>

class Shader;
class ScriptMapper;
class Material;

namespace GameTest
{
#define GAME_TEST_QUAD_WIDGET_FIELDS(F)                                                                                \
    F(public, int32_t, quads, 1) F(public, TarvoEngine::Vector4, padding, ) F(public_nonserialized, int32_t, fills, )
class QuadWidget final : public Game::Widget
{
    QV_CLASS(QuadWidget, Game::Widget)
    QV_FIELDS(QuadWidget, GAME_TEST_QUAD_WIDGET_FIELDS)
  public:
    // Kept across OnEnable, as the texture widget keeps its own.
    bool get_KeepMaterial() override { return true; }
    TarvoEngine::Vector4 get_RelativePadding() override { return padding; }
    void OnFill(qv::Ref<Game::Vector3List> vertices, qv::Ref<Game::Vector2List> uvs,
                qv::Ref<Game::Color32List> colors) override;
    // The material without looking for a panel (the test places the widget first).
    void UseMaterial(qv::Ref<TarvoEngine::Material> m) { material = m; }
    qv::Ref<Game::WidgetPanel> PanelField() const { return panel; }
};
#undef GAME_TEST_QUAD_WIDGET_FIELDS

class WidgetFixture : public GameFixture
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // A shader the mapper finds by name.
    Shader* AddShader(const char* name);
    // A material over the named shader (made when missing), named `name`.
    qv::Ref<TarvoEngine::Material> MakeMaterial(const char* name, const char* shader);
    // A panel on `name` (a child of a fresh root, so a widget below finds it).
    qv::Ref<Game::WidgetPanel> MakePanel(const char* name);
    // A quad widget below the panel's object with the material, depth and size in pixels.
    qv::Ref<QuadWidget> AddWidget(qv::Ref<Game::WidgetPanel> panel, qv::Ref<TarvoEngine::Material> material,
                                  int32_t depth, float size = 10.0f);
    static void EndOfFrame();
    static size_t LinesOfType(char type);
    // Warnings whose text holds `text`.
    static size_t Warnings(const char* text);

    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    std::vector<::Material*> m_Materials;
    std::optional<ScopedManager> m_MapperSlot;
    std::optional<FrameClock> m_Clock;
};
} // namespace GameTest
