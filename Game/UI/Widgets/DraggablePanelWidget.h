#pragma once
// The scrollable panel over a clipped WidgetPanel. Least form until its owner completes it: the
// scroll-bar update that the springs call, which does nothing yet.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class DraggablePanelWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DraggablePanelWidget, TarvoEngine::GameBehaviour)
  public:
    // Least form until its owner completes it.
    void UpdateScrollbars(bool) {}
};
} // namespace Game
