#pragma once
// A Lab inventory item put together from up to three pieces (renderers the graphs switch on):
// Arrange places the shown pieces on the slots for one, two or three, gives the item's model the
// matching view and refreshes its icon; PickVariant gives the item's text the one-piece or the
// several-piece text. More than three shown pieces: three are placed, the view stays and it is
// logged; a slot the anchors lack leaves its piece where it is. Start checks its set-up (logged
// once each, naming the object), finds a missing item on its object and text holder below it,
// switches the three views off and follows the save manager's level-loaded event: after a load it
// arranges, picks the text and refreshes the inventory, in that order.
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using LabAnchorArray = qv::Array<qv::Ref<TarvoEngine::Transform>>;
using LabPieceList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Renderer>>;

#define GAME_LAB_ITEM_SLOTS_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Transform>, singleAnchor, )                                                         \
    F(public, qv::Ref<LabAnchorArray>, pairAnchors, LabAnchorArray::New(2))                                            \
    F(public, qv::Ref<LabAnchorArray>, tripleAnchors, LabAnchorArray::New(3))                                          \
    F(public, qv::Ref<LabPieceList>, pieces, qv::New<LabPieceList>())                                                  \
    F(public, qv::Ref<TarvoEngine::Behaviour>, singleView, )                                                           \
    F(public, qv::Ref<TarvoEngine::Behaviour>, pairView, )                                                             \
    F(public, qv::Ref<TarvoEngine::Behaviour>, tripleView, )                                                           \
    F(public, qv::Ref<System::String>, singleChoice, )                                                                 \
    F(public, qv::Ref<System::String>, multiChoice, )                                                                  \
    F(public, qv::Ref<InventoryItemRenderer>, model, )                                                                 \
    F(public, qv::Ref<LabelWidget>, choiceHolder, )                                                                    \
    F(private_nonserialized, qv::Ref<SaveManager::Handler>, m_Loaded, )                                                \
    F(private_nonserialized, qv::Ref<SaveManager>, m_HookedManager, )
class LabItemSlots final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabItemSlots, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabItemSlots, GAME_LAB_ITEM_SLOTS_FIELDS)
  public:
    static constexpr int32_t kMostPieces = 3;
    void Start();
    void OnDestroy();
    void Arrange();
    void PickVariant();
    // PickVariant under the name of the item's text step.
    void UpdateText() { PickVariant(); }
    // The level-loaded handler: Arrange, PickVariant, then every held item's icon.
    void OnLevelStateLoaded();

  private:
    qv::Ref<LabPieceList> ShownPieces() const;
};
#undef GAME_LAB_ITEM_SLOTS_FIELDS
} // namespace Game
