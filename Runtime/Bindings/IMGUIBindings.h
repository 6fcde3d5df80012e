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
