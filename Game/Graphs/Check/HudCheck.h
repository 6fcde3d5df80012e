#pragma once
// The player's check of the HUD and the inventory: at Start it puts the camera on its target; at
// frame addFrame it focuses its face (the face is current, the camera arrived) and adds the red
// item with the prompt and the blue one silently. It writes through the graph runtime's information log, with
// the frame count: "items added", "item prompt shown|closed|dismissed", "ItemExamined <name>",
// "ExitExamined <name>", "back button shown|hidden", "drag icon alpha <a>" (each change while the
// icon shows) and "item dropped <name>" (the receiver's item-dropped event), each "at frame <n>".
// With its pickups set it also logs "PickedUp" (the plain pickup's event), "collection dismissed"
// and "bell rings <forward|backward>" (once the bell's clip plays, with its saver's direction).
#include "Game/Camera/CameraController.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_HUD_CHECK_FIELDS(F)                                                                                       \
    F(public, qv::Ref<InventoryItem>, red, )                                                                           \
    F(public, qv::Ref<InventoryItem>, blue, )                                                                          \
    F(public, qv::Ref<Face>, face, )                                                                                   \
    F(public, qv::Ref<PuzzleItemReceiveInventory>, receiver, )                                                         \
    F(public, qv::Ref<CameraController>, cameraController, )                                                           \
    F(public, qv::Ref<TarvoEngine::Camera>, target, )                                                                  \
    F(public, qv::Ref<ItemPrompt>, prompt, )                                                                           \
    F(public, qv::Ref<TextureWidget>, dragIcon, )                                                                      \
    F(public, qv::Ref<TarvoEngine::GameObject>, backButton, )                                                          \
    F(public, int32_t, addFrame, 5)                                                                                    \
    F(private_nonserialized, bool, m_PromptShown, )                                                                    \
    F(private_nonserialized, bool, m_BackShown, )                                                                      \
    F(private_nonserialized, float, m_IconAlpha, -1.0f)                                                                \
    F(public, qv::Ref<InventoryItemPickup>, pickup, )                                                                  \
    F(public, qv::Ref<InventoryCollectionPickup>, collectionPiece, )                                                   \
    F(public, qv::Ref<TarvoEngine::Animation>, bell, )                                                                 \
    F(public, qv::Ref<System::String>, bellClip, )                                                                     \
    F(private_nonserialized, bool, m_BellHeard, )
class HudCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HudCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(HudCheck, GAME_HUD_CHECK_FIELDS)
  public:
    void Start();
    void Update();
    void LateUpdate();

  private:
    void OnDismissed();
    void OnExamined(qv::Ref<System::Object> sender, qv::Ref<InventoryEventArgs> e);
    void OnExitExamined(qv::Ref<System::Object> sender, qv::Ref<InventoryEventArgs> e);
    void OnDropped(qv::Ref<TarvoEngine::GameObject> item);
    void OnPickedUp(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> e);
    void OnCollectionDismissed(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> e);
    static void Log(qv::Ref<System::String> what);
};
#undef GAME_HUD_CHECK_FIELDS
} // namespace Game
