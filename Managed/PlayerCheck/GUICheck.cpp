/*
 * Implements three GUI scripts whose OnGUI runs once per event, so the same code handles input,
 * layout and drawing and branches on the current event's type where that matters. Each script
 * prints what happens with PrintToConsole, which makes a run checkable from its text output. State
 * that must survive between events, such as slider values, scroll position and one-time report
 * flags, lives in the members. GUICheck and GUILayoutCheck also read a preference on their first
 * call and keep it to choose which of two paths they draw.
 */
#include "Managed/PlayerCheck/GUICheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayout.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

// Only OnGUI is registered by name in these three definitions; the drawing helpers are ordinary
// C++ calls made from it.
QV_DEFINE_TYPE(PlayerCheck::GUICheck, "PlayerCheck", "GUICheck")
{
    t.Method<&GUICheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::GUIControlsCheck, "PlayerCheck", "GUIControlsCheck")
{
    t.Method<&GUIControlsCheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::GUILayoutCheck, "PlayerCheck", "GUILayoutCheck")
{
    t.Method<&GUILayoutCheck::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void GUICheck::OnGUI()
{
    using namespace TarvoEngine;
    // The field starts at -1, which means "not read yet". Once a value of 0 or more is stored,
    // later changes to the preference have no effect on this object.
    if (m_Mode < 0)
        m_Mode = PlayerPrefs::GetInt(System::String::FromUtf8("PlayerCheck.onguiClip"), 0);
    if (m_Mode == 1 || m_Mode == 2)
    {
        DrawClipped();
        return;
    }
    const Rect area{16, 16, 96, 32};
    qv::Ref<Event> current = Event::get_current();
    // The id is requested on every event, before the switch, so that the press, the release and
    // the repaint all refer to the same control.
    const int32_t id = GUIUtility::GetControlID(FocusType::Passive);
    switch (current->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        // The area spans x 16 to 112 and y 16 to 48, so a press at (100, 40) is taken and one at
        // (120, 40) is left for other controls.
        if (area.Contains(current->get_mousePosition()))
        {
            GUIUtility::set_hotControl(id);
            current->Use();
            PrintToConsole("GUICheck: down\n");
        }
        break;
    case EventType::MouseUp:
        // The release is matched by hot control, not by position: a press inside followed by a
        // release outside the area still frees the control and prints "up".
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            current->Use();
            PrintToConsole("GUICheck: up\n");
        }
        break;
    case EventType::Repaint:
    {
        qv::Ref<GUISkin> skin = GUI::get_skin();
        if (!m_Reported)
        {
            // What the built-in skin brought from its data: its custom styles (found ignoring case)
            // and its font.
            m_Reported = true;
            qv::Ref<qv::Array<qv::Ref<GUIStyle>>> custom = skin->get_customStyles();
            qv::Ref<Font> font = skin->get_font();
            PrintToConsole("GUICheck: skin %s, %d custom styles, HEADER %s, font %s\n",
                           skin->get_name()->ToUtf8().c_str(), custom.IsNull() ? 0 : custom->Length(),
                           skin->FindStyle(System::String::FromUtf8("HEADER")).IsNull() ? "missing" : "found",
                           font.IsNull() ? "none" : font->get_name()->ToUtf8().c_str());
        }
        skin->get_button()->Draw(area, GUIContent::S().none, id);
        break;
    }
    default:
        break;
    }
}

void GUICheck::DrawClipped()
{
    using namespace TarvoEngine;
    // Positions inside the group are relative to its corner. The button's x of 32 becomes 64 on
    // screen and it reaches to 128, while the group ends at 96, so the right half is cut off.
    GUI::BeginGroup(Rect{32, 32, 64, 64}, GUIContent::S().none);
    GUI::Button(Rect{32, 16, 64, 32}, GUIContent::S().none);
    GUI::EndGroup();
    // The skin's own label style made white at size 20 (a style of the script's own would outlive the
    // module's clean-up), so that a mesh of the same text can match it.
    qv::Ref<GUIStyle> style = GUI::get_skin()->get_label();
    style->get_normal()->set_textColor(Color{1, 1, 1, 1});
    style->set_fontSize(20);
    style->set_alignment(TextAnchor::UpperLeft);
    const Rect label{4, 100, 60, 24};
    qv::Ref<System::String> text = System::String::FromUtf8("Hg");
    qv::Ref<RectOffset> padding = style->get_padding();
    // Adding 0.5 before the floor rounds to the nearest whole unit. With a left padding of 3, for
    // instance, x is 4 + 3 = 7.
    const float x = std::floor(label.m_XMin + static_cast<float>(padding->get_left()) + 0.5f);
    const float y = std::floor(label.m_YMin + static_cast<float>(padding->get_top()) + 0.5f);
    // The label is called on every event because it is a GUI control, but the mesh is drawn
    // immediately and so belongs to the repaint only.
    if (m_Mode == 1)
        GUI::Label(label, GUIContent::Temp(text), style);
    else if (Event::get_current()->get_type() == EventType::Repaint)
        DrawTextMesh(text, x, y);
    if (!m_Reported && Event::get_current()->get_type() == EventType::Repaint)
    {
        // Where the label style puts the text: the padded rectangle's top left, the text's size.
        m_Reported = true;
        // CalcSize includes the style's padding, so the padding is subtracted below to leave the
        // size of the text alone. It must run after the font size is set above.
        const Vector2 size = style->CalcSize(GUIContent::Temp(text));
        PrintToConsole("GUICheck: label text %g %g %g %g\n", static_cast<double>(x), static_cast<double>(y),
                       static_cast<double>(size.x - static_cast<float>(padding->get_horizontal())),
                       static_cast<double>(size.y - static_cast<float>(padding->get_vertical())));
    }
}

// The text laid out by a text generator in the label's settings, its quads placed from the text's
// top left at (x, y) with rows growing downwards, drawn with the font's own material.
void GUICheck::DrawTextMesh(qv::Ref<System::String> text, float x, float y)
{
    using namespace TarvoEngine;
    qv::Ref<Font> font = GUI::get_skin()->get_font();
    TextGenerationSettings settings{};
    settings.font = font;
    settings.color = Color{1, 1, 1, 1};
    settings.fontSize = 20;
    settings.lineSpacing = 1.0f;
    settings.scaleFactor = 1.0f;
    settings.richText = true;
    settings.textAnchor = TextAnchor::UpperLeft;
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.generationExtents = Vector2{0, 0};
    settings.pivot = Vector2{0, 1};
    qv::Ref<TextGenerator> generator = qv::New<TextGenerator>();
    generator->Populate(text, settings);
    using System::Collections::Generic::List;
    qv::Ref<List<UIVertex>> vertices = generator->get_verts();
    qv::Ref<List<Vector3>> positions = qv::New<List<Vector3>>();
    qv::Ref<List<Color32>> colors = qv::New<List<Color32>>();
    qv::Ref<List<Vector2>> uv0 = qv::New<List<Vector2>>();
    qv::Ref<List<int32_t>> indices = qv::New<List<int32_t>>();
    // Takes the smaller of the two counts so that the loop never reads past the vertices nor draws
    // more quads than there are visible characters. The integer division drops an incomplete last
    // quad.
    const int32_t quads = std::min(vertices->get_Count() / 4, generator->get_characterCountVisible());
    for (int32_t q = 0; q < quads; ++q)
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            const UIVertex v = vertices->get_Item(4 * q + k);
            // The generator's y grows upwards and the GUI's downwards, hence the subtraction: with
            // x = 8 and y = 100, a vertex at (3, -5) lands at (11, 105).
            positions->Add(Vector3{x + v.position.x, y - v.position.y, 0});
            colors->Add(v.color);
            uv0->Add(v.uv0);
        }
        // Two triangles per quad sharing the edge between corners 0 and 2. Quad 1 gives 4, 5, 6,
        // 6, 7, 4.
        for (const int32_t i : {0, 1, 2, 2, 3, 0})
            indices->Add(4 * q + i);
    }
    // One mesh is created and refilled on later draws. Clearing it first keeps old triangles from
    // pointing into the new vertices, and the vertices are set before the triangles that index
    // them.
    if (m_TextMesh.IsNull())
        m_TextMesh = Mesh::Create();
    m_TextMesh->Clear();
    m_TextMesh->SetVertices(positions);
    m_TextMesh->SetColors(colors);
    m_TextMesh->SetUVs(0, uv0);
    m_TextMesh->SetTriangles(indices, 0);
    qv::Ref<Material> material = font->get_material();
    // DrawMeshNow uses the pass set just before it, so nothing is drawn when the pass cannot be
    // set. The identity matrix suffices because the positions are already in GUI coordinates.
    if (material->SetPass(0))
        Graphics::DrawMeshNow(m_TextMesh, Matrix4x4::get_identity());
}

void GUIControlsCheck::OnGUI()
{
    using namespace TarvoEngine;
    // Each mouse event as it arrives, before a control takes it: every one arrives once.
    const EventType type = Event::get_current()->get_type();
    if (type == EventType::MouseDown || type == EventType::MouseUp || type == EventType::MouseDrag)
        PrintToConsole("GUIControlsCheck: event %s\n", type == EventType::MouseDown ? "down"
                                                       : type == EventType::MouseUp ? "up"
                                                                                    : "drag");
    qv::Ref<GUISkin> skin = GUI::get_skin();
    const float value = GUI::HorizontalSlider(Rect{16, 16, 200, 20}, m_Value, 0, 100, skin->get_horizontalSlider(),
                                              skin->get_horizontalSliderThumb());
    // The slider hands back the value it was given unless the user moves it, so an exact
    // comparison is enough and each change is printed once.
    if (value != m_Value)
    {
        m_Value = value;
        PrintToConsole("GUIControlsCheck: value %.3f\n", static_cast<double>(value));
    }
    // The returned position must be stored and passed in again, or scrolling would be lost at the
    // next event. The content is 400 high for 20 rows of 20: row 19 covers 380 to 400.
    m_Scroll = GUI::BeginScrollView(Rect{16, 60, 150, 90}, m_Scroll, Rect{0, 0, 130, 400}, false, false);
    for (int i = 0; i < 20; ++i)
        GUI::Label(Rect{0, static_cast<float>(i * 20), 130, 20},
                   System::String::FromUtf8(("Row " + std::to_string(i)).c_str()));
    GUI::EndScrollView();
}
} // namespace PlayerCheck

namespace PlayerCheck
{
namespace
{
qv::Ref<System::String> LayoutCheckText(const char* text)
{
    return System::String::FromUtf8(text);
}

void ReportLayoutRect(const std::string& path, const TarvoEngine::Rect& r)
{
    PrintToConsole("GUILayoutCheck: rect %s %g %g %g %g\n", path.c_str(), static_cast<double>(r.m_XMin),
                   static_cast<double>(r.m_YMin), static_cast<double>(r.m_Width), static_cast<double>(r.m_Height));
}

// A group's rectangle and then its entries', depth first.
void ReportLayoutTree(const std::string& path, const qv::Ref<TarvoEngine::GUILayoutEntry>& entry)
{
    ReportLayoutRect(path, entry->rect);
    qv::Ref<TarvoEngine::GUILayoutGroup> group = qv::As<TarvoEngine::GUILayoutGroup>(entry);
    // An entry that is not a group is a leaf, which ends the recursion.
    if (group.IsNull())
        return;
    // The index is appended to the path, so "c.3.1" is the second entry of the column's fourth
    // entry, here the "-" button in the row.
    for (int32_t i = 0; i < group->entries->Count(); ++i)
        ReportLayoutTree(path + "." + std::to_string(i), (*group->entries)[i]);
}
} // namespace

void GUILayoutCheck::OnGUI()
{
    if (m_Mode < 0)
        m_Mode = TarvoEngine::PlayerPrefs::GetInt(LayoutCheckText("PlayerCheck.guiLayoutWindow"), 0);
    if (m_Mode == 1)
        DrawWindow();
    else
        DrawMenu();
}

void GUILayoutCheck::DrawMenu()
{
    using namespace TarvoEngine;
    GUI::set_depth(-100);
    qv::Ref<GUISkin> skin = GUI::get_skin();
    auto minWidth = GUILayoutOptionArray::New(1);
    (*minWidth)[0] = GUILayout::MinWidth(200);
    GUILayout::BeginVertical(LayoutCheckText(""), skin->get_window(), minWidth);
    // Fetched while the column is the innermost open group; after EndVertical the current group
    // would be a different one.
    qv::Ref<GUILayoutGroup> column = GUILayoutUtility::CurrentTopLevel();
    GUILayout::Box(LayoutCheckText("Menu"));
    if (GUILayout::Button(LayoutCheckText("First")))
        PrintToConsole("GUILayoutCheck: clicked First\n");
    if (GUILayout::Button(LayoutCheckText("Second")))
        PrintToConsole("GUILayoutCheck: clicked Second\n");
    GUILayout::BeginHorizontal();
    GUILayout::Box(LayoutCheckText("Number"));
    if (GUILayout::Button(LayoutCheckText("-")))
        --m_Number;
    qv::Ref<System::String> typed = GUILayout::TextField(m_Text.IsNull() ? LayoutCheckText("") : m_Text);
    // The first call has no stored text and always stores the field's result, with `first` keeping
    // that from being reported.
    if (m_Text.IsNull() || !System::String::Equals(typed, m_Text))
    {
        const bool first = m_Text.IsNull();
        m_Text = typed;
        const std::string text = typed->ToUtf8();
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        // The number counts only if strtol consumed the whole text: "12" is reported, "12a" is
        // stored but not reported. The empty check is needed because an empty text also leaves
        // `end` on the terminator. Values too large for a long are reported as the nearest limit.
        if (!first && !text.empty() && end != nullptr && *end == '\0')
            PrintToConsole("GUILayoutCheck: read %ld\n", number);
    }
    if (GUILayout::Button(LayoutCheckText("+")))
        ++m_Number;
    GUILayout::EndHorizontal();
    GUILayout::EndVertical();
    // Reported at repaint because the layout event has by then worked out the rectangles, and
    // after both groups are closed so that the tree is complete.
    if (!m_Reported && Event::get_current()->get_type() == EventType::Repaint)
    {
        m_Reported = true;
        ReportLayoutTree("c", column);
    }
}

void GUILayoutCheck::DrawWindow()
{
    using namespace TarvoEngine;
    // The window's contents capture `this`, so the slider's value is kept in the member from one
    // call to the next.
    auto function = qv::MakeDelegateFromLambda<GUIWindowFunction>(
        [this](int32_t)
        {
            qv::Ref<GUISkin> windowSkin = GUI::get_skin();
            GUILayout::Label(LayoutCheckText("Inside"));
            m_Slider = GUILayout::HorizontalSlider(m_Slider, 0, 100, windowSkin->get_horizontalSlider(),
                                                   windowSkin->get_horizontalSliderThumb());
        });
    // The same starting rectangle is passed on every call; a move therefore shows up only in the
    // returned one.
    const Rect returned = GUI::Window(0, Rect{20, 20, 200, 150}, function, GUIContent::Temp(LayoutCheckText("")));
    if (!(returned == m_LastWindow))
    {
        m_LastWindow = returned;
        PrintToConsole("GUILayoutCheck: window %g %g %g %g\n", static_cast<double>(returned.m_XMin),
                       static_cast<double>(returned.m_YMin), static_cast<double>(returned.m_Width),
                       static_cast<double>(returned.m_Height));
    }
    // The counter advances on layout events only, since the && skips the increment otherwise, and
    // equals 3 just once, so the window is moved a single time. The 0 passed below is the id given
    // to GUI::Window.
    if (Event::get_current()->get_type() == EventType::Layout && ++m_Declarations == 3)
    {
        Rect moved{60, 50, 200, 150};
        TarvoEngine::icall::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(0, moved);
    }
}
} // namespace PlayerCheck
