#pragma once
// On each piece of scrollable content (a list item with a collider): hands the press, drag and
// scroll messages it hears to the draggable panel above it, so a drag that starts on an item
// scrolls the list. Without a draggable panel it ignores them; so it does with a panel on its own
// object (a forwarder never feeds itself) and with a nested call of the same handler (dropped with
// one warning). Older data named the panel's WidgetPanel (legacyPanel): it is upgraded at wake-up.
#include "Game/UI/Widgets/DraggablePanelWidget.h"

namespace Game
{
#define GAME_DRAG_PANEL_CONTENTS_FIELDS(F)                                                                             \
    F(public, qv::Ref<DraggablePanelWidget>, draggablePanel, )                                                         \
    F(public, qv::Ref<WidgetPanel>, legacyPanel, )                                                                     \
    F(private_nonserialized, bool, forwarding, )
class DragPanelContents final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DragPanelContents, TarvoEngine::GameBehaviour)
    QV_FIELDS(DragPanelContents, GAME_DRAG_PANEL_CONTENTS_FIELDS)
  public:
    void Awake();
    void Start();
    void OnPress(bool pressed);
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnScroll(float delta);

  private:
    bool Forwarding();
};
#undef GAME_DRAG_PANEL_CONTENTS_FIELDS
} // namespace Game
