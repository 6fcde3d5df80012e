#pragma once
// The HUD's strip of inventory slots: one entry per held item (its icon texture and its object
// name), scrolled when there are more entries than slots. A tap on a slot toggles examining of its
// item; a press starts dragging the slot's icon, which follows the finger and shows by its alpha
// (and a sound on entering) whether a release here would be taken by a receiver. The strip knows
// items by name only; the inventory drives it through the HUD.
#include "Game/Objects/HUD.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Managed/TarvoEngine/Audio.h"

namespace Game
{
class InventoryViewer;

#define GAME_INVENTORY_VIEWER_ENTRY_FIELDS(F)                                                                          \
    F(public, qv::Ref<TarvoEngine::Texture>, Texture, )                                                                \
    F(public, qv::Ref<System::String>, Name, )
class InventoryViewerEntry final : public System::Object
{
    QV_CLASS(InventoryViewerEntry, System::Object)
    QV_FIELDS(InventoryViewerEntry, GAME_INVENTORY_VIEWER_ENTRY_FIELDS)
};
#undef GAME_INVENTORY_VIEWER_ENTRY_FIELDS

// One slot of the strip: its texture widget and flash component. The UI layer's messages drive the
// strip: a press begins a drag, a drag moves the icon, the release ends it, a click taps.
#define GAME_INVENTORY_SLOT_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TextureWidget>, Icon, )                                                                          \
    F(public, qv::Ref<HUDFlash>, Flash, )                                                                              \
    F(public, qv::Ref<InventoryViewer>, Viewer, )
class InventorySlot final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InventorySlot, TarvoEngine::GameBehaviour)
    QV_FIELDS(InventorySlot, GAME_INVENTORY_SLOT_FIELDS)
  public:
    void OnPress(bool pressed);
    void OnClick();
    void OnDrag(TarvoEngine::Vector2 delta);

  private:
    qv::Ref<InventoryViewer> FindViewer();
};
#undef GAME_INVENTORY_SLOT_FIELDS

using InventorySlotList = System::Collections::Generic::List<qv::Ref<InventorySlot>>;
using InventoryViewerEntryList = System::Collections::Generic::List<qv::Ref<InventoryViewerEntry>>;

#define GAME_INVENTORY_VIEWER_FIELDS(F)                                                                                \
    F(public, qv::Ref<TarvoEngine::AudioClip>, DroppableSound, )                                                       \
    F(public, qv::Ref<InventorySlotList>, Slots, qv::New<InventorySlotList>())                                         \
    F(private_nonserialized, qv::Ref<InventoryViewerEntryList>, Entries, qv::New<InventoryViewerEntryList>())          \
    F(public, qv::Ref<TextureWidget>, DragIcon, )                                                                      \
    F(public, qv::Ref<TarvoEngine::Camera>, UICamera, )                                                                \
    F(private_nonserialized, int32_t, Visible, )                                                                       \
    F(private_nonserialized, qv::Ref<InventoryViewerEntry>, Dragged, )                                                 \
    F(private_nonserialized, bool, WasDroppable, )                                                                     \
    F(private_nonserialized, int32_t, Offset, )
class InventoryViewer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InventoryViewer, TarvoEngine::GameBehaviour)
    QV_FIELDS(InventoryViewer, GAME_INVENTORY_VIEWER_FIELDS)
  public:
    using Entry = InventoryViewerEntry;
    static constexpr float kRefusedAlpha = 0.35f;

    void Clear();
    void Add(qv::Ref<System::String> name, qv::Ref<TarvoEngine::Texture> texture);
    // Every entry of the name goes.
    void Remove(qv::Ref<System::String> name);
    void SetVisible(int32_t visible);
    // Null stops the flashing of every visible slot; a name sets its visible slots flashing.
    void Flash(qv::Ref<System::String> name);
    void Refresh();
    qv::Ref<Entry> GetEntryForSlot(qv::Ref<InventorySlot> slot);
    qv::Ref<InventorySlot> GetSlotForEntry(qv::Ref<Entry> entry);
    // Only while input is free, nothing is captured, nothing is examined and the main camera's
    // controller is focused on a face.
    void BeginDrag(qv::Ref<TarvoEngine::GameObject> pressed);
    // Moves the dragged icon by a screen delta (pixels).
    void MoveDrag(TarvoEngine::Vector2 delta);
    void EndDrag();
    void Tap(qv::Ref<TarvoEngine::GameObject> tapped);
    void ScrollLeft();
    void ScrollRight();
    void Update();

    int32_t get_Offset() const { return Offset; }
    int32_t get_Visible() const { return Visible; }
    qv::Ref<InventoryViewerEntryList> get_Entries() const { return Entries; }
    qv::Ref<Entry> get_Dragged() const { return Dragged; }

  private:
    TarvoEngine::Vector2 IconScreenPoint();
};
#undef GAME_INVENTORY_VIEWER_FIELDS
} // namespace Game
