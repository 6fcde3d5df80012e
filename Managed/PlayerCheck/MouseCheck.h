#pragma once
// MouseCheck, on the mouse-events data's box: reports each mouse message its object receives
// ("MouseCheck: <object> OnMouseDown"), so that a replay of touches through the player shows the
// messages the frames sent, in order.
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
class MouseCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MouseCheck, TarvoEngine::GameBehaviour)
  public:
    void OnMouseEnter() { Report("OnMouseEnter"); }
    void OnMouseOver() { Report("OnMouseOver"); }
    void OnMouseExit() { Report("OnMouseExit"); }
    void OnMouseDown() { Report("OnMouseDown"); }
    void OnMouseUp() { Report("OnMouseUp"); }
    void OnMouseUpAsButton() { Report("OnMouseUpAsButton"); }
    void OnMouseDrag() { Report("OnMouseDrag"); }

  private:
    void Report(const char* message);
};
} // namespace PlayerCheck
