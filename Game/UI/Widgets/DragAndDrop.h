#pragma once
// Drag and drop of widget items between containers: a DraggableItem is carried under the drag root
// while a touch or the left mouse button drags it (its collider off while pressed, so the ray finds
// what lies beneath), and on release goes into the DropContainer under the pointer or back under
// its old parent where it was dragged; a DropSurface turns a dropped item into its prefab placed on
// the surface. EquipItems fills an equipment with items by id once at start; EquipRandomItem adds a
// random template of the first database on a click.
#include "Game/UI/Widgets/Items/Items.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
// Marks a place where items may be dropped.
class DropContainer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DropContainer, TarvoEngine::GameBehaviour)
};

#define GAME_DRAG_ROOT_STATICS(F) F(public, qv::Ref<TarvoEngine::Transform>, root, )
// The transform under which items are dragged.
class DragRoot final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DragRoot, TarvoEngine::GameBehaviour)
    QV_STATICS(DragRoot, GAME_DRAG_ROOT_STATICS)
  public:
    void Awake() { S().root = get_transform(); }
    static qv::Ref<TarvoEngine::Transform> get_Root() { return S().root; }
};
#undef GAME_DRAG_ROOT_STATICS

#define GAME_DRAGGABLE_ITEM_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, prefab, )                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, ownTransform, )                                          \
    F(private_nonserialized, bool, dragging, )                                                                         \
    F(private_nonserialized, bool, sticky, )                                                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, oldParent, )
class DraggableItem final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DraggableItem, TarvoEngine::GameBehaviour)
    QV_FIELDS(DraggableItem, GAME_DRAGGABLE_ITEM_FIELDS)
  public:
    void Awake() { ownTransform = get_transform(); }
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnPress(bool pressed);
    bool get_IsDragging() const { return dragging; }

  private:
    void Drop();
    void UpdateTable();
};
#undef GAME_DRAGGABLE_ITEM_FIELDS

#define GAME_DROP_SURFACE_FIELDS(F) F(public, bool, rotatePlacedObject, )
class DropSurface final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DropSurface, TarvoEngine::GameBehaviour)
    QV_FIELDS(DropSurface, GAME_DROP_SURFACE_FIELDS)
  public:
    void OnDrop(qv::Ref<TarvoEngine::GameObject> dropped);
};
#undef GAME_DROP_SURFACE_FIELDS

using ItemIdArray = qv::Array<int32_t>;
#define GAME_EQUIP_ITEMS_FIELDS(F) F(public, qv::Ref<ItemIdArray>, itemIds, )
// Unknown ids are warned about one by one and skipped; the component removes itself after Start.
class EquipItems final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EquipItems, TarvoEngine::GameBehaviour)
    QV_FIELDS(EquipItems, GAME_EQUIP_ITEMS_FIELDS)
  public:
    void Start();
};
#undef GAME_EQUIP_ITEMS_FIELDS

#define GAME_EQUIP_RANDOM_ITEM_FIELDS(F) F(public, qv::Ref<Equipment>, equipment, )
// The item's id is its index in the first database's list, not a database-qualified id.
class EquipRandomItem final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EquipRandomItem, TarvoEngine::GameBehaviour)
    QV_FIELDS(EquipRandomItem, GAME_EQUIP_RANDOM_ITEM_FIELDS)
  public:
    void OnClick();
};
#undef GAME_EQUIP_RANDOM_ITEM_FIELDS
} // namespace Game
