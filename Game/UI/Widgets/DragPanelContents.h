#pragma once
// On each piece of scrollable content (a list item with a collider): hands the press, drag and
// scroll messages it hears to the draggable panel above it, so a drag that starts on an item
// scrolls the list. Without a draggable panel it ignores them.
#include "Game/UI/Widgets/DraggablePanelWidget.h"

namespace Game
{
#define GAME_DRAG_PANEL_CONTENTS_FIELDS(F) F(public, qv::Ref<DraggablePanelWidget>, draggablePanel, )
class DragPanelContents final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DragPanelContents, TarvoEngine::GameBehaviour)
    QV_FIELDS(DragPanelContents, GAME_DRAG_PANEL_CONTENTS_FIELDS)
  public:
    // Least form until its owner completes it: no upgrade of older data.
    void Start();
    void OnPress(bool pressed);
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnScroll(float delta);

  private:
    bool Forwarding();
};
#undef GAME_DRAG_PANEL_CONTENTS_FIELDS
} // namespace Game
