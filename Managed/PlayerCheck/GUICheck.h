#pragma once
// GUICheck, in the ongui data: one button-like control drawn in OnGUI with the built-in skin's
// button style at (16, 16, 96, 32). A press inside makes it the hot control, so the style draws its
// active background until the release; it reports "GUICheck: down" and "GUICheck: up", and once
// what the built-in skin loaded (its custom styles and font).
// With the preference "PlayerCheck.onguiClip" 1 it draws instead a group at (32, 32, 64, 64) holding
// a button at (32, 16, 64, 32), half outside the group, and a label "Hg" at (4, 100, 60, 24) in the
// skin's label style, made white at size 20; it reports where that style puts the text once
// ("GUICheck: label text X Y W H"). With 2 the same, but "Hg" is a text generator's mesh in the
// same settings drawn with the font's material where the label's text starts.
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
// m_Reported: the skin's data (or the label's text rectangle) once; m_Mode: the preference, read on
// the first call.
#define TARVO_GUI_CHECK_FIELDS(F)                                                                                      \
    F(private, bool, m_Reported, )                                                                                     \
    F(private, int32_t, m_Mode, -1)                                                                                    \
    F(private, qv::Ref<TarvoEngine::Mesh>, m_TextMesh, )
class GUICheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GUICheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(GUICheck, TARVO_GUI_CHECK_FIELDS)
  public:
    void OnGUI();

  private:
    void DrawClipped();
    void DrawTextMesh(qv::Ref<System::String> text, float x, float y);
};
#undef TARVO_GUI_CHECK_FIELDS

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

// GUILayoutCheck, in the gui-layout data. With the preference "PlayerCheck.guiLayoutWindow" 0 (the
// default) the developer menu's shape at GUI depth -100: a column (BeginVertical with the skin's
// window style and MinWidth(200)) of a title box, buttons "First" and "Second" and a row of a box,
// a button, a text field and a button; it reports the laid-out rectangles once ("GUILayoutCheck:
// rect PATH X Y W H", PATH "c" for the column and "c.I" / "c.3.I" for its entries), each click
// ("GUILayoutCheck: clicked NAME") and each number the field's new text reads as
// ("GUILayoutCheck: read N").
// With 1 a window at (20, 20, 200, 150) holding a label and a horizontal slider, moved to (60, 50)
// through the window list after its third layout declaration; it reports each rectangle a
// declaration returns that differs from the one before ("GUILayoutCheck: window X Y W H").
#define TARVO_GUI_LAYOUT_CHECK_FIELDS(F)                                                                               \
    F(private, int32_t, m_Mode, -1)                                                                                    \
    F(private, bool, m_Reported, )                                                                                     \
    F(private, int32_t, m_Declarations, )                                                                              \
    F(private, TarvoEngine::Rect, m_LastWindow, )                                                                      \
    F(private, float, m_Slider, 30)                                                                                    \
    F(private, int32_t, m_Number, 7)                                                                                   \
    F(private, qv::Ref<System::String>, m_Text, )
class GUILayoutCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GUILayoutCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(GUILayoutCheck, TARVO_GUI_LAYOUT_CHECK_FIELDS)
  public:
    void OnGUI();

  private:
    void DrawMenu();
    void DrawWindow();
};
#undef TARVO_GUI_LAYOUT_CHECK_FIELDS
} // namespace PlayerCheck
