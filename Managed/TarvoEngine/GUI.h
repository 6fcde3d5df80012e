#pragma once
// The immediate-mode GUI's static facade, as far as its controls share it: the statics (control
// hints, scroll and repeat state, the current skin, the open scroll views), the display's GUI state
// through internal calls (tints, enabled, changed, depth, tooltip, names and focus, the texture
// materials), the current skin (checked to be inside OnGUI) and the GUI matrix. Main thread only.
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/Qorvex/Delegate.h"

namespace TarvoEngine
{
class GUI;
// GUI.WindowFunction, a window's function given the window's ID (declared here, nested in GUI by
// its type record, so that the generated stubs can name it).
class GUIWindowFunction : public qv::DelegateOf<void(int32_t)>
{
    QV_DELEGATE(GUIWindowFunction, void(int32_t))
};
} // namespace TarvoEngine

#include "Managed/TarvoEngine/GUI.api.h"

namespace TarvoEngine
{
class GUI final : public System::Object
{
    QV_CLASS(GUI, System::Object)
  public:
    using WindowFunction = GUIWindowFunction;
    QV_API_TarvoEngine_GUI

        // The seven hints, then the scroll-view stack and the repeat time.
        static void
        StaticConstructorBody(Statics& s);

    // "" when no tooltip is recorded; the setter keeps nothing.
    static qv::Ref<System::String> get_tooltip();
    static void set_tooltip(qv::Ref<System::String> value) { Internal_SetTooltip(value); }

    // Inside OnGUI only (the CheckOnGUI argument exception otherwise).
    static qv::Ref<GUISkin> get_skin();
    static void set_skin(qv::Ref<GUISkin> value);
    // A null or destroyed skin installs the default skin; the skin becomes current.
    static void DoSetSkin(qv::Ref<GUISkin> newSkin);

    // The clip stack's matrix; a singular one is refused (logged) and the old one stays.
    static Matrix4x4 get_matrix() { return GUIClip::GetMatrix(); }
    static void set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }

    static int32_t get_scrollTroughSide() { return S().scrollTroughSide; }
    static void set_scrollTroughSide(int32_t value) { S().scrollTroughSide = value; }
    static System::DateTime get_nextScrollStepTime() { return S().nextScrollStepTime; }
    static void set_nextScrollStepTime(System::DateTime value) { S().nextScrollStepTime = value; }
};
} // namespace TarvoEngine
