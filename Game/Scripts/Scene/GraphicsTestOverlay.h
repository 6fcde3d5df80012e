#pragma once
// A developer tool for measuring fill rate: a stack of 5 x 5 grid meshes, one a unit apart in front
// of the camera, each drawn with its own copy of the grid material, and an immediate-mode GUI
// column to change the resolution, the grid density and the layer count, rebuild the stack and
// hide the overlay (a touch more than a second later brings it back). Typed values are checked: a
// grid size outside 2..254 (a mesh holds at most 65000 vertices), a layer count outside 1..64 or a height outside 16..4
// x the start height (or a text that is not a number) changes nothing and logs one line; sizes are computed in 64 bits.
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
#define GAME_GRAPHICS_TEST_OVERLAY_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::Material>, GridMaterial, )                                                          \
    F(public, bool, Visible, true)                                                                                     \
    F(public, int32_t, StartShaderLod, 200)                                                                            \
    F(public, qv::Ref<System::String>, HeightText, System::String::Empty())                                            \
    F(public, int32_t, StartWidth, -1)                                                                                 \
    F(public, int32_t, StartHeight, -1)                                                                                \
    F(public, qv::Ref<System::String>, GridSizeText, System::String::FromUtf8(Names::kOverlayDefaultGridSize))         \
    F(public, qv::Ref<System::String>, LayerCountText, System::String::FromUtf8(Names::kOverlayDefaultLayerCount))     \
    F(public, float, HiddenTime, )                                                                                     \
    F(public, float, GuiScale, 1.0f)
class GraphicsTestOverlay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GraphicsTestOverlay, TarvoEngine::GameBehaviour)
    QV_FIELDS(GraphicsTestOverlay, GAME_GRAPHICS_TEST_OVERLAY_FIELDS)
  public:
    static constexpr int32_t kMinGridSize = 2;
    // 254 x 254 vertices: the largest square grid a mesh takes (at most 65000 vertices).
    static constexpr int32_t kMaxGridSize = 254;
    static constexpr int32_t kMaxLayers = 64;
    static constexpr int32_t kMinHeight = 16;
    static constexpr int32_t kMaxHeightFactor = 4;
    static constexpr int32_t kRefreshRate = 30;

    void Start();
    // A hidden overlay comes back on a touch more than a second after it was hidden.
    void Update();
    void OnGUI();
    // Replaces every layer by the typed count of grids of the typed size; bad texts build nothing
    // and keep the layers.
    void BuildGrids();
    // The typed height as the screen's resolution, the width in proportion.
    void ApplyHeight();
    void ResetResolution();
    // The layers' meshes go with the overlay.
    void OnDestroy();

  private:
    void DestroyLayers();
};
#undef GAME_GRAPHICS_TEST_OVERLAY_FIELDS
} // namespace Game
