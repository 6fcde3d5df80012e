#pragma once
// The immediate-mode GUI's class table: the managed classes and methods the engine calls by name,
// looked up once in "TarvoEngine.dll" and rebuilt and released with the script manager's class
// tables. A missing entry is reported by the lookup and stays null. The natives of the GUI classes
// come from their member lists (Managed/TarvoEngine/GUI*.api, Event.api, RectOffset.api).
#include "Runtime/Scripting/ScriptingBackend.h"

struct IMGUIScriptingClasses
{
    ScriptingMethodPtr makeMasterEventCurrent;
    ScriptingMethodPtr callWindowDelegate;
    ScriptingClassPtr guiSkin = nullptr;
    ScriptingClassPtr guiStyle = nullptr;
    ScriptingMethodPtr getGUITargetAttrValue;
    ScriptingMethodPtr endContainerGUIFromException;
    ScriptingMethodPtr endGUIFromException;
    ScriptingMethodPtr processEvent;
    ScriptingMethodPtr beginGUI;
    ScriptingMethodPtr endGUI;
    ScriptingClassPtr sliderState = nullptr;
};
const IMGUIScriptingClasses& GetIMGUIScriptingClasses();
void BuildIMGUIScriptingClasses();
void ClearIMGUIScriptingClasses();

// Ends an OnGUI method or window function that threw, through GUIUtility.EndGUIFromException: true
// for an orderly exit; otherwise (or when the handler throws) the original exception is logged with
// the instance ID.
bool CloseGUIFromException(ScriptingExceptionPtr exception, int32_t instanceID);
// The GUI module's managed side: the OnGUI bracket and method, target displays, the style class,
// the mouse-moved note, and the windows' held objects, style and call. From the registration unit.
void InstallIMGUIScriptingHooks();

// The built-in skin "GameSkin/GameSkin.guiskin" (a GUISkin behaviour) with its script and font,
// loaded once and remembered by instance ID (loaded again once destroyed); null without the
// built-in resources.
class Object;
Object* GetBuiltinGUISkin();
