#pragma once
// An inventory item's own model, out of sight, with its icon camera and lights: it renders the
// model alone into its 128 x 128 icon (or into a texture it is given, for the item prompt) and
// offers the examine view. Models are kept apart by layers: each renderer moves its hierarchy
// between the shown and the hidden layer and aims its lights at the layer it is on, so an item's
// lights light only that item. Initialise runs once, in Awake (before the manager's Start renders
// the first icons); the set-up checks run in Start.
#include "Game/Camera/CameraController.h"
#include "Game/Objects/HUD.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_INVENTORY_ITEM_RENDERER_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Camera>, IconCamera, )                                                              \
    F(public, qv::Ref<GameObjectList>, RenderOnlyObjects, qv::New<GameObjectList>())                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, Texture, )                                           \
    F(private_nonserialized, qv::Ref<CameraController>, ExamineTarget, )                                               \
    F(private_nonserialized, bool, m_Initialised, )                                                                    \
    F(public, qv::Ref<TarvoEngine::Behaviour>, CurrentView, )
class InventoryItemRenderer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InventoryItemRenderer, TarvoEngine::GameBehaviour)
    QV_FIELDS(InventoryItemRenderer, GAME_INVENTORY_ITEM_RENDERER_FIELDS)
  public:
    static constexpr int32_t kIconSize = 128;
    static constexpr int32_t kDepthBuffer = 7;
    static constexpr int32_t kAuthoredLayer = 9;
    static constexpr float kLightBoost = 1.75f;

    static qv::Ref<System::String> get_ShownLayerName();
    static qv::Ref<System::String> get_HiddenLayerName();

    void Awake();
    void Start();
    void OnDestroy();
    void CheckSetup();
    // Once only: a second call neither registers again nor boosts the lights again.
    void Initialise();
    void CreateTexture();
    void ShowLayer();
    void HideLayer();
    bool IsShown();
    // An unknown layer name asserts (and warns) and moves nothing.
    void SetLayer(qv::Ref<System::String> layerName);
    void RenderIcon();
    // The model alone into the texture; every model that was shown is shown again afterwards.
    void RenderInto(qv::Ref<TarvoEngine::RenderTexture> texture);
    qv::Ref<TarvoEngine::RenderTexture> get_Texture() const { return Texture; }
    qv::Ref<CameraController> get_ExamineTarget() const { return ExamineTarget; }
    // CurrentView: the item's presentation slot, the prepared view that matches what it shows (set
    // by the scripts that arrange it).
};
#undef GAME_INVENTORY_ITEM_RENDERER_FIELDS
} // namespace Game
