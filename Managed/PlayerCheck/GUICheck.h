#pragma once
// GUICheck, in the ongui data: one button-like control drawn in OnGUI with the built-in skin's
// button style at (16, 16, 96, 32). A press inside makes it the hot control, so the style draws its
// active background until the release; it reports "GUICheck: down" and "GUICheck: up", and once
// what the built-in skin loaded (its custom styles and font).
#include "Managed/TarvoEngine/MathTypes.h"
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

// GUIControlsCheck, in the gui-controls data: a horizontal slider 0..100 at (16, 16, 200, 20) in the
// built-in skin, and a scroll view at (16, 60, 150, 90) over 20 labels of 20 rows each. It reports
// "GUIControlsCheck: value V" whenever the slider's value changes.
class GUIControlsCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GUIControlsCheck, TarvoEngine::GameBehaviour)
  public:
    void OnGUI();

  private:
    float m_Value = 0;
    TarvoEngine::Vector2 m_Scroll{0, 0};
};
} // namespace PlayerCheck
