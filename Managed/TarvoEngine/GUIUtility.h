#pragma once
// The immediate-mode GUI's service class: control IDs, the hot and keyboard controls, the copy
// buffer, per-control state objects and the managed half of every OnGUI call (BeginGUI, EndGUI,
// EndGUIFromException, found by name by the engine); the clip stack's managed face; the exit
// exception and the attribute that names a script's displays. Main thread only.
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
class GUISkin;
class GUIUtility;
class GUIClip;
class GUIStateObjects;

// Thrown by GUI code to leave a pass early: an OnGUI ending with it is not an error.
using Exception = System::Exception;
class ExitGUIException final : public Exception
{
    QV_EXCEPTION(ExitGUIException, Exception)
};

// On an OnGUI method: the displays it runs on (one bit per display). The mask is the attribute's
// text argument in decimal.
#define TARVO_GUI_TARGET_FIELDS(F) F(public, int32_t, displayMask, )
class GUITargetAttribute final : public System::Attribute
{
    QV_CLASS(GUITargetAttribute, System::Attribute)
    QV_FIELDS(GUITargetAttribute, TARVO_GUI_TARGET_FIELDS)
  public:
    // The mask of the GUITargetAttribute on the class's instance method of that name; -1 for no
    // such method or attribute. The engine calls it by name.
    static int32_t GetGUITargetAttrValue(qv::Ref<System::Type> klass, qv::Ref<System::String> methodName);
};
#undef TARVO_GUI_TARGET_FIELDS
} // namespace TarvoEngine

#include "Managed/TarvoEngine/GUIUtility.api.h"

namespace TarvoEngine
{
class GUIUtility final : public System::Object
{
    QV_CLASS(GUIUtility, System::Object)
  public:
    QV_API_TarvoEngine_GUIUtility

        static float
        get_pixelsPerPoint()
    {
        return Internal_GetPixelsPerPoint();
    }
    static int32_t GetControlID(FocusType focus) { return GetControlID(0, focus); }
    static int32_t GetControlID(FocusType focus, Rect position)
    {
        return Internal_GetNextControlID2(0, focus, position);
    }
    static int32_t GetControlID(int32_t hint, FocusType focus, Rect position)
    {
        return Internal_GetNextControlID2(hint, focus, position);
    }
    static int32_t get_hotControl() { return Internal_GetHotControl(); }
    static void set_hotControl(int32_t value) { Internal_SetHotControl(value); }
    static int32_t get_keyboardControl() { return Internal_GetKeyboardControl(); }
    static void set_keyboardControl(int32_t value) { Internal_SetKeyboardControl(value); }
    static qv::Ref<System::Object> GetStateObject(qv::Ref<System::Type> type, int32_t controlID);
    static qv::Ref<GUISkin> GetDefaultSkin() { return Internal_GetDefaultSkin(S().s_SkinMode); }

    // The engine's OnGUI bracket (found by name).
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(qv::Ref<System::Exception> exception);
    static bool EndContainerGUIFromException(qv::Ref<System::Exception> exception);
    static bool ProcessEvent(int32_t instanceID, intptr_t nativeEventPtr);
    // Through reflection wrappers (each with an inner exception) to exactly ExitGUIException.
    static bool IsExitGUIException(qv::Ref<System::Exception> exception);
    // ArgumentException outside OnGUI.
    static void CheckOnGUI();
    static void RotateAroundPivot(float angle, Vector2 pivotPoint);
};

class GUIClip final : public System::Object
{
    QV_CLASS(GUIClip, System::Object)
  public:
    QV_API_TarvoEngine_GUIClip

        static void
        Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
    {
        Internal_Push(screenRect, scrollOffset, renderOffset, resetOffset);
    }
    static void Pop() { Internal_Pop(); }
    // The point from the top clip's space to screen space.
    static Vector2 Unclip(Vector2 pos)
    {
        Unclip_Vector2(pos);
        return pos;
    }
};

class GUIStateObjects final : public System::Object
{
    QV_CLASS(GUIStateObjects, System::Object)
  public:
    QV_API_TarvoEngine_GUIStateObjects

        static void
        StaticConstructorBody(Statics& s);
    // The object kept for the ID when it is exactly of that type, else a new one (replacing it).
    static qv::Ref<System::Object> GetStateObject(qv::Ref<System::Type> type, int32_t controlID);
};
} // namespace TarvoEngine
