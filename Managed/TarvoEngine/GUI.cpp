/*
 * Sets up the shared GUI statics, swaps the current skin, and runs a window's function inside its
 * layout group. The skin accessors check for OnGUI first, while DoSetSkin swaps unchecked.
 * CallWindowDelegate uses those accessors to install the window's skin and then put the old one
 * back.
 */
#include "Managed/TarvoEngine/GUI.h"

#include "Managed/TarvoEngine/GUILayout.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(TarvoEngine::GUI, "TarvoEngine", "GUI")
{
    t.Method<&TarvoEngine::GUI::CallWindowDelegate>("CallWindowDelegate", qv::kMethodAttrPrivate);
}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::GUIWindowFunction, "TarvoEngine", "WindowFunction", TarvoEngine::GUI)

namespace TarvoEngine
{
namespace
{
int32_t HintOf(const char* name)
{
    // Hashes the managed string rather than the pointer, so equal names give equal hints.
    return System::String::FromUtf8(name)->GetHashCode();
}
} // namespace

void GUI::StaticConstructorBody(Statics& s)
{
    s.s_BoxHash = HintOf("GUIBox");
    s.s_RepeatButtonHash = HintOf("GUIRepeatButton");
    s.s_ToggleHash = HintOf("GUIToggle");
    s.s_ButtonGridHash = HintOf("GUIButtonGrid");
    s.s_SliderHash = HintOf("GUISlider");
    s.s_BeginGroupHash = HintOf("GUIBeginGroup");
    s.s_ScrollviewHash = HintOf("GUIScrollView");
    s.s_ScrollViewStates = qv::New<System::Collections::Generic::Stack<qv::Ref<System::Object>>>();
    s.nextScrollStepTime = System::DateTime::get_Now();
}

qv::Ref<System::String> GUI::get_tooltip()
{
    qv::Ref<System::String> tooltip = Internal_GetTooltip();
    return tooltip.IsNull() ? System::String::Empty() : tooltip;
}

qv::Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return S().s_Skin;
}

void GUI::set_skin(qv::Ref<GUISkin> value)
{
    GUIUtility::CheckOnGUI();
    DoSetSkin(value);
}

void GUI::DoSetSkin(qv::Ref<GUISkin> newSkin)
{
    // A reference can be non-null while its native object is gone, so both are tested.
    if (newSkin.IsNull() || !newSkin->IsNativeObjectAlive())
        newSkin = GUIUtility::GetDefaultSkin();
    S().s_Skin = newSkin;
    // The default skin is tested too: if it is null, s_Skin holds null and nothing is made
    // current.
    if (!newSkin.IsNull())
        newSkin->MakeCurrent();
}

void GUI::CallWindowDelegate(qv::Ref<WindowFunction> func, int32_t id, int32_t, qv::Ref<GUISkin> skin,
                             int32_t forceRect, float width, float height, qv::Ref<GUIStyle> style)
{
    GUILayoutUtility::SelectIDList(id, true);
    qv::Ref<GUISkin> kept = get_skin();
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        qv::Ref<GUILayoutOptionArray> options;
        // With forceRect 1, width 200 and height 100 the options are Width(200) and Height(100);
        // with forceRect 0 they stay null.
        if (forceRect != 0)
        {
            options = GUILayoutOptionArray::New(2);
            (*options)[0] = GUILayout::Width(width);
            (*options)[1] = GUILayout::Height(height);
        }
        GUILayoutUtility::BeginWindow(id, style, options);
    }
    else
    {
        GUILayoutUtility::BeginWindow(id, GUIStyle::get_none(), nullptr);
    }
    set_skin(skin);
    if (func.IsNull())
        qv::ThrowNullReference();
    func->Invoke(id);
    // The type is read again because func has run since and may have changed the event. This
    // precedes restoring the skin, so the layout runs under the window's skin.
    if (Event::get_current()->get_type() == EventType::Layout)
        GUILayoutUtility::Layout();
    set_skin(kept);
}
} // namespace TarvoEngine

// The members generated from GUI.api.
#include "Managed/TarvoEngine/GUI.api.inc"
