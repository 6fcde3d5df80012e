#pragma once
// GUICheck, in the ongui data: one button-like control drawn in OnGUI with the built-in skin's
// button style at (16, 16, 96, 32). A press inside makes it the hot control, so the style draws its
// active background until the release; it reports "GUICheck: down" and "GUICheck: up", and once
// what the built-in skin loaded (its custom styles and font).
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
class GUICheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GUICheck, TarvoEngine::GameBehaviour)
  public:
    void OnGUI();

  private:
    bool m_Reported = false; // the skin's data, once
};
} // namespace PlayerCheck
