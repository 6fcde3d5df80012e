/*
 * Shows a window of inventory entries through a fixed row of slots and lets the player tap or drag
 * them. Offset is the shared link between the two lists: the slot at position p shows entry p +
 * Offset, and changes to the entries or the offset go through Refresh to repaint the row. Slots
 * forward press, drag, release and click to their viewer. A drag lives in Dragged from BeginDrag
 * to EndDrag, while Update asks the inventory manager each frame whether the icon's current place
 * would accept the item. Selecting and dropping are passed to the manager by item name.
 */
#include "Game/Objects/InventoryViewer.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::InventoryViewerEntry, Game::InventoryViewer, "Entry") {}
QV_DEFINE_TYPE(Game::InventorySlot, "", "InventorySlot")
{
    // The UI layer's messages reach a slot through these names, so changing one would cut off that
    // input.
    t.Method<&InventorySlot::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&InventorySlot::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&InventorySlot::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::InventoryViewer, "", "InventoryViewer")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Inventory/Inventory Viewer");
    t.Method<&InventoryViewer::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&InventoryViewer::ScrollLeft>("ScrollLeft");
    t.Method<&InventoryViewer::ScrollRight>("ScrollRight");
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// A viewer already set in the field wins; otherwise the parents are searched and the result is
// kept. A failed search is tried again on the next call, and callers must handle the null.
qv::Ref<InventoryViewer> InventorySlot::FindViewer()
{
    if (!qv::IsLive(Viewer.get()))
        Viewer = SceneUtil::FindInParents<InventoryViewer>(get_gameObject());
    return Viewer;
}

void InventorySlot::OnPress(bool pressed)
{
    qv::Ref<InventoryViewer> viewer = FindViewer();
    if (!qv::IsLive(viewer.get()))
        return;
    // A release is forwarded even if the press started no drag, since EndDrag ignores it when
    // nothing is dragged.
    if (pressed)
        viewer->BeginDrag(get_gameObject());
    else
        viewer->EndDrag();
}

void InventorySlot::OnClick()
{
    if (qv::Ref<InventoryViewer> viewer = FindViewer(); qv::IsLive(viewer.get()))
        viewer->Tap(get_gameObject());
}

void InventorySlot::OnDrag(Vector2 delta)
{
    if (qv::Ref<InventoryViewer> viewer = FindViewer(); qv::IsLive(viewer.get()))
        viewer->MoveDrag(delta);
}

void InventoryViewer::Refresh()
{
    const int32_t n = Entries->get_Count();
    const int32_t s = Slots->get_Count();
    if (s >= n)
        Offset = 0;
    // Keeps the last slot from running past the last entry. With 7 entries and 5 slots the largest
    // offset is 2; if one entry is removed while Offset is 2, it drops to 1.
    Offset = std::min(Offset, std::max(n - s, 0));
    for (int32_t i = 0; i < s; ++i)
    {
        qv::Ref<InventorySlot> slot = Slots->get_Item(i);
        // A dead slot is skipped but still occupies its position, so the entry that falls on it is
        // not shown elsewhere.
        if (!qv::IsLive(slot.get()))
            continue;
        qv::Ref<Entry> entry = GetEntryForSlot(slot);
        if (entry.IsNull())
        {
            slot->get_gameObject()->SetActive(false);
            continue;
        }
        // The texture is set before the slot is activated, for the reason given in BeginDrag.
        if (qv::IsLive(slot->Icon.get()))
            slot->Icon->set_MainTexture(entry->Texture);
        slot->get_gameObject()->SetActive(true);
    }
}

// With Offset 2, the slot at position 1 shows entry 3. A slot outside the list, or one beyond the
// last entry, gives null.
qv::Ref<InventoryViewer::Entry> InventoryViewer::GetEntryForSlot(qv::Ref<InventorySlot> slot)
{
    const int32_t position = Slots->IndexOf(slot);
    if (position < 0)
        return nullptr;
    const int32_t index = position + Offset;
    if (index < 0 || index >= Entries->get_Count())
        return nullptr;
    return Entries->get_Item(index);
}

// The inverse of GetEntryForSlot: with Offset 2, entry 3 is at slot 1, while entry 1 gives -1 and
// so null, being scrolled out on the left.
qv::Ref<InventorySlot> InventoryViewer::GetSlotForEntry(qv::Ref<Entry> entry)
{
    const int32_t i = Entries->IndexOf(entry);
    if (i < 0)
        return nullptr;
    const int32_t j = i - Offset;
    if (j < 0 || j >= Slots->get_Count())
        return nullptr;
    return Slots->get_Item(j);
}

void InventoryViewer::Clear()
{
    Entries->Clear();
    Offset = 0;
    Refresh();
}

// Appends without looking for the same name, so adding a name twice makes two entries. The scroll
// position does not jump to the new one.
void InventoryViewer::Add(qv::Ref<System::String> name, qv::Ref<TarvoEngine::Texture> texture)
{
    qv::Ref<Entry> entry = qv::New<Entry>();
    entry->Name = name;
    entry->Texture = texture;
    Entries->Add(entry);
    Refresh();
}

void InventoryViewer::Remove(qv::Ref<System::String> name)
{
    // Runs backwards because RemoveAt shifts the later entries down; going forwards would skip the
    // neighbour of a removed entry.
    for (int32_t i = Entries->get_Count() - 1; i >= 0; --i)
        if (System::String::Equals(Entries->get_Item(i)->Name, name))
            Entries->RemoveAt(i);
    Refresh();
}

void InventoryViewer::ScrollLeft()
{
    Offset = std::max(0, Offset - 1);
    Refresh();
}

void InventoryViewer::ScrollRight()
{
    // This bound is looser than the real limit, which Refresh applies. With 7 entries and 5 slots
    // at offset 2, this gives 3 and Refresh brings it back to 2; with no entries it gives -1 and
    // Refresh resets it to 0.
    Offset = std::min(Offset + 1, Entries->get_Count() - 1);
    Refresh();
}

void InventoryViewer::SetVisible(int32_t visible)
{
    Visible = visible;
    get_gameObject()->SetActive(visible != 0);
    TarvoEngine::Debug::LogWarning(visible != 0 ? QV_STR(u"InventoryViewer: the strip is shown")
                                                : QV_STR(u"InventoryViewer: the strip is hidden"));
}

void InventoryViewer::Flash(qv::Ref<System::String> name)
{
    for (int32_t i = 0; i < Entries->get_Count(); ++i)
    {
        qv::Ref<Entry> entry = Entries->get_Item(i);
        // A null name matches every entry and switches flashing off. A given name touches only its
        // own slots, so slots already flashing for another name keep flashing.
        if (!name.IsNull() && !System::String::Equals(entry->Name, name))
            continue;
        qv::Ref<InventorySlot> slot = GetSlotForEntry(entry);
        if (qv::IsLive(slot.get()) && qv::IsLive(slot->Flash.get()))
            slot->Flash->set_enabled(!name.IsNull());
    }
}

void InventoryViewer::Tap(qv::Ref<TarvoEngine::GameObject> tapped)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    // A missing controller does not stop a tap, whereas BeginDrag refuses to start without one.
    if (qv::IsLive(controller.get()) && controller->get_IsInputBlocked())
        return;
    if (!qv::IsLive(tapped.get()))
        return;
    qv::Ref<InventorySlot> slot = tapped->GetComponent<InventorySlot>();
    if (!qv::IsLive(slot.get()))
        return;
    qv::Ref<Entry> entry = GetEntryForSlot(slot);
    if (entry.IsNull())
        return;
    if (qv::Ref<InventoryManager> manager = InventoryManager::get_Instance(); qv::IsLive(manager.get()))
        manager->SelectItemByName(entry->Name);
}

// All checks come before the first change, so a refused press leaves Dragged null and the
// following MoveDrag and EndDrag calls do nothing.
void InventoryViewer::BeginDrag(qv::Ref<TarvoEngine::GameObject> pressed)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    if (!qv::IsLive(controller.get()) || controller->get_IsInputBlocked() || controller->get_IsExamining())
        return;
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
        qv::IsLive(touches.get()) && touches->get_IsInputCaptured())
        return;
    // Items are dragged only while the camera is focused on a face.
    qv::Ref<CameraController> camera =
        qv::IsLive(controller->mainCamera.get()) ? controller->mainCamera->GetComponent<CameraController>() : nullptr;
    if (!qv::IsLive(camera.get()) || !qv::IsLive(camera->get_TargetCamera().get()))
        return;
    if (!qv::IsLive(pressed.get()) || !qv::IsLive(DragIcon.get()))
        return;
    qv::Ref<InventorySlot> slot = pressed->GetComponent<InventorySlot>();
    if (!qv::IsLive(slot.get()))
        return;
    qv::Ref<Entry> entry = GetEntryForSlot(slot);
    if (entry.IsNull())
        return;
    // The icon takes its texture before it shows, as a slot does (a widget shown first would keep
    // the geometry of its old texture).
    qv::Ref<TarvoEngine::Transform> icon = DragIcon->get_transform();
    icon->set_position(slot->get_transform()->get_position());
    DragIcon->set_MainTexture(entry->Texture);
    // The widget is scaled to the texture's size in pixels: a 128 by 64 texture gives a scale of
    // (128, 64, 1). Without a texture the previous scale stays.
    if (qv::IsLive(entry->Texture.get()))
        icon->set_localScale(Vector3{float(entry->Texture->get_width()), float(entry->Texture->get_height()), 1.0f});
    DragIcon->get_gameObject()->SetActive(true);
    // Holds the entry itself, not an index, so scrolling or removing entries during the drag does
    // not change which name is dropped.
    Dragged = entry;
    WasDroppable = false;
}

void InventoryViewer::MoveDrag(Vector2 delta)
{
    if (Dragged.IsNull() || !qv::IsLive(DragIcon.get()) || !qv::IsLive(UICamera.get()))
        return;
    qv::Ref<TarvoEngine::Transform> icon = DragIcon->get_transform();
    // The delta is in pixels but the icon moves in world space, so two screen points at the icon's
    // own depth are converted and their difference is added. For an icon at (100, 200) and a delta
    // of (10, -5), the second point is (110, 195).
    const Vector3 at = UICamera->WorldToScreenPoint(icon->get_position());
    const Vector3 from = UICamera->ScreenToWorldPoint(at);
    const Vector3 to = UICamera->ScreenToWorldPoint(Vector3{at.x + delta.x, at.y + delta.y, at.z});
    icon->set_position(icon->get_position() + (to - from));
}

Vector2 InventoryViewer::IconScreenPoint()
{
    // Without a UI camera the point is the screen origin, and the manager is still asked about
    // that point.
    if (!qv::IsLive(UICamera.get()))
        return Vector2{0, 0};
    const Vector3 p = UICamera->WorldToScreenPoint(DragIcon->get_transform()->get_position());
    return Vector2{p.x, p.y};
}

void InventoryViewer::Update()
{
    if (Dragged.IsNull())
    {
        // With no drag running, an icon that is still active is switched off here; the activeSelf
        // test avoids repeating that every frame.
        if (qv::IsLive(DragIcon.get()) && DragIcon->get_gameObject()->get_activeSelf())
            SceneUtil::SetActiveRecursively(DragIcon->get_gameObject(), false);
        return;
    }
    qv::Ref<InventoryManager> manager = InventoryManager::get_Instance();
    // The test uses the icon's position, not the finger's, and EndDrag drops at that same point.
    const bool droppable = qv::IsLive(manager.get()) && manager->CanDropItem(Dragged->Name, IconScreenPoint());
    if (!droppable)
    {
        DragIcon->set_Alpha(kRefusedAlpha);
        WasDroppable = false;
        return;
    }
    DragIcon->set_Alpha(1.0f);
    // The sound marks the change from refused to accepted. For frames no, yes, yes, no, yes it
    // plays on the second and the fifth.
    if (!WasDroppable && qv::IsLive(DroppableSound.get()))
        SoundPool::PlayClip(DroppableSound, nullptr, 1.0f);
    WasDroppable = true;
}

void InventoryViewer::EndDrag()
{
    if (Dragged.IsNull())
        return;
    // The local reference keeps the entry's name available after the field is cleared. Clearing it
    // before DropItem means that whatever the drop triggers already finds the drag over.
    qv::Ref<Entry> dragged = Dragged;
    const Vector2 point = IconScreenPoint();
    Dragged = nullptr;
    if (qv::IsLive(DragIcon.get()))
        DragIcon->get_gameObject()->SetActive(false);
    // The drop is passed on even if Update last found the place refused; the manager decides what
    // happens.
    if (qv::Ref<InventoryManager> manager = InventoryManager::get_Instance(); qv::IsLive(manager.get()))
        manager->DropItem(dragged->Name, point);
}
} // namespace Game
