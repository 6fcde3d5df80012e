#pragma once
// The three ways a scriptable object comes into being: ScriptableObject.CreateInstance by type or by
// class name, and `new` on a scriptable-object class (which warns and still gives a working object).
// Each makes a native GameBehaviour without a game object that carries the managed instance.
#include "Runtime/Scripting/ScriptingBackend.h"

// A new instance of the type's class; with `reset`, its defaults are reset and it is awoken (Awake,
// OnEnable) as after loading. Null for a missing type or a class that gives no instance.
ScriptingObjectPtr CreateScriptableObjectOfClass(ScriptingObjectPtr systemType, bool reset);
// The same for the script asset of the build with that class name; logs and gives null when there
// is none, when its class is not a scriptable object or when it has no class.
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
// For an object made with `new` (the managed scriptable object reports itself once constructed): it
// gets its native object, with the warning that CreateInstance should be used, and is awoken. An
// object that has its native object already is left alone.
void CreateScriptableObjectForNewedInstance(ScriptingObjectPtr managedObject);
