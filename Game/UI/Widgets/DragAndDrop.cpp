/*
 * Moves an item through press, drag and release: the first drag event lifts it to the drag root,
 * and the release reads the event camera's latest hit to choose the new parent. DropSurface uses
 * the same hit to place a prefab and then destroys the dropped object. The two equipping
 * components stand apart from this and build randomized items from templates.
 */
#include "Game/UI/Widgets/DragAndDrop.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/TableLayout.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::DropContainer, "", "DropContainer") {}
QV_DEFINE_TYPE(Game::DragRoot, "", "DragRoot")
{
    t.Method<&DragRoot::Awake>("Awake", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::DraggableItem, "", "DraggableItem")
{
    t.Method<&DraggableItem::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&DraggableItem::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&DraggableItem::OnPress>("OnPress", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::DropSurface, "", "DropSurface")
{
    t.Method<&DropSurface::OnDrop>("OnDrop", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::EquipItems, "", "EquipItems")
{
    t.Method<&EquipItems::Start>("Start", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::EquipRandomItem, "", "EquipRandomItem")
{
    t.Method<&EquipRandomItem::OnClick>("OnClick", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;
namespace L = GraphRuntimeLiterals;

void DraggableItem::OnDrag(TarvoEngine::Vector2 delta)
{
    // The right and middle mouse buttons (-2 and below) carry nothing.
    if (!get_enabled() || WidgetEventCamera::S().activePointerId < -1 || !ownTransform)
        return;
    // The first event of a drag only lifts the item: it stores the parent to return to, changes
    // the parent and flattens z, and its delta is not applied. Later events add their delta to the
    // local position, so it counts in the drag root's units.
    if (!dragging)
    {
        dragging = true;
        oldParent = ownTransform->get_parent();
        ownTransform->set_parent(DragRoot::get_Root());
        Vector3 p = ownTransform->get_localPosition();
        p.z = 0.0f;
        ownTransform->set_localPosition(p);
        SceneUtil::NotifyWidgetsParentChanged(get_gameObject());
        return;
    }
    ownTransform->set_localPosition(ownTransform->get_localPosition() + Vector3{delta.x, delta.y, 0});
}

void DraggableItem::OnPress(bool pressed)
{
    if (!get_enabled())
        return;
    qv::Ref<WidgetEventCamera> camera = WidgetEventCamera::S().activeEventCamera;
    if (qv::IsLive(camera.get()))
    {
        // sticky records that this item switched keepPressOnExit on, so the release switches it
        // off only in that case; a camera that already had it set keeps it.
        if (pressed && !camera->keepPressOnExit)
        {
            camera->keepPressOnExit = true;
            sticky = true;
        }
        else if (!pressed && sticky)
        {
            sticky = false;
            camera->keepPressOnExit = false;
        }
    }
    // Cleared on press and release alike, so the next OnDrag starts with the lifting step again.
    dragging = false;
    if (qv::Ref<TarvoEngine::Collider> c = get_gameObject()->GetComponent<TarvoEngine::Collider>(); qv::IsLive(c.get()))
        c->set_enabled(!pressed);
    if (!pressed)
        Drop();
}

void DraggableItem::Drop()
{
    if (!ownTransform)
        return;
    // The container must sit on the very object of the hit collider; parents are not searched.
    // With neither a container nor a stored parent the item keeps its present parent.
    qv::Ref<TarvoEngine::Collider> hit = WidgetEventCamera::S().latestHit.get_collider();
    qv::Ref<DropContainer> container =
        qv::IsLive(hit.get()) ? hit->get_gameObject()->GetComponent<DropContainer>() : nullptr;
    if (qv::IsLive(container.get()))
    {
        ownTransform->set_parent(container->get_transform());
        Vector3 p = ownTransform->get_localPosition();
        p.z = 0.0f;
        ownTransform->set_localPosition(p);
    }
    else if (oldParent)
        ownTransform->set_parent(oldParent);
    // Runs after the parent change, so the search upwards starts from the item's new place; it
    // only raises a flag on the table, and no layout is done here.
    UpdateTable();
    SceneUtil::NotifyWidgetsParentChanged(get_gameObject());
}

void DraggableItem::UpdateTable()
{
    if (qv::Ref<TableLayout> table = SceneUtil::FindInParents<TableLayout>(get_gameObject()); qv::IsLive(table.get()))
        table->repositionNow = true;
}

void DropSurface::OnDrop(qv::Ref<TarvoEngine::GameObject> dropped)
{
    if (!qv::IsLive(dropped.get()))
        return;
    qv::Ref<DraggableItem> item = dropped->GetComponent<DraggableItem>();
    if (!qv::IsLive(item.get()))
        return;
    const TarvoEngine::RaycastHit& hit = WidgetEventCamera::S().latestHit;
    if (qv::Ref<TarvoEngine::GameObject> child = SceneUtil::AddChildFromPrefab(get_gameObject(), item->prefab); child)
    {
        qv::Ref<TarvoEngine::Transform> t = child->get_transform();
        t->set_position(hit.get_point());
        // LookRotation turns the z axis onto the surface normal, and the 90 degrees about x,
        // applied first, turn y onto z. The prefab's up axis so ends along the normal: on level
        // ground, normal (0, 1, 0), it stands upright.
        if (rotatePlacedObject)
            t->set_rotation(TarvoEngine::Quaternion::LookRotation(hit.get_normal()) *
                            TarvoEngine::Quaternion::Euler(90, 0, 0));
    }
    TarvoEngine::Object::Destroy(dropped);
}

void EquipItems::Start()
{
    if (itemIds && itemIds->Length() > 0)
    {
        qv::Ref<Equipment> equipment = get_gameObject()->GetComponent<Equipment>();
        if (!qv::IsLive(equipment.get()))
            equipment = get_gameObject()->AddComponent<Equipment>();
        for (int32_t i = 0; i < itemIds->Length(); ++i)
        {
            const int32_t id = itemIds->Data()[i];
            qv::Ref<ItemTemplate> t = ItemDatabase::FindById(id);
            if (!t)
            {
                GameDebug::Warn(
                    System::String::Concat(L::EquipItemsUnknownId(), System::String::FromUtf8(std::to_string(id))),
                    this);
                continue;
            }
            qv::Ref<EquipmentItem> item = EquipmentItem::Make(id, t);
            item->Randomize();
            equipment->Equip(item);
        }
    }
    TarvoEngine::Object::Destroy(this);
}

void EquipRandomItem::OnClick()
{
    if (!qv::IsLive(equipment.get()))
        return;
    qv::Ref<ItemDatabaseList> databases = ItemDatabase::get_List();
    if (databases->get_Count() == 0)
        return;
    qv::Ref<ItemTemplateList> list = databases->get_Item(0)->items;
    if (!list || list->get_Count() == 0)
        return;
    // The upper bound is exclusive: with 3 templates the index is 0, 1 or 2. An empty list was
    // turned away above, as it has no valid index.
    const int32_t index = TarvoEngine::Random::Range(0, list->get_Count());
    qv::Ref<EquipmentItem> item = EquipmentItem::Make(index, list->get_Item(index));
    item->Randomize();
    equipment->Equip(item);
}
} // namespace Game
