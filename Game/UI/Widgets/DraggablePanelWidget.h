#pragma once
// The scrollable panel over a clipped WidgetPanel. Least form until its owner completes it: the
// scroll-bar update that the springs call and the content restriction the table calls, which do
// nothing yet.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class DraggablePanelWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DraggablePanelWidget, TarvoEngine::GameBehaviour)
  public:
    // Least form until its owner completes it.
    void UpdateScrollbars(bool) {}
    // Least form until its owner completes it.
    void ConstrainToClip(bool) {}
};
} // namespace Game
