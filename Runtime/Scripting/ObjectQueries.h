#pragma once
// Queries over managed types and loaded objects: the native class of a managed class, every loaded
// object of a managed type (FindObjectsOfType and its variants), resources of a managed type, the
// script assets of the build by class name, and the messages by method name over game objects
// (SendMessage, SendMessageUpwards, BroadcastMessage).
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>

class AsyncOperation;
class GameObject;
class GameScript;
struct TypeRecord;

// The native class a managed class stands for: walking the class and its bases below the managed
// engine Object, the first native class of the same name (ScriptableObject reads as GameBehaviour)
// on the same side of the script divide. Every script and scriptable-object class maps to
// GameBehaviour, an engine class to its own native class; null outside the engine's classes.
const TypeRecord* FindNativeTypeForScriptingClass(ScriptingClassPtr klass);

enum FindObjectsMode : int32_t
{
    kFindObjectsIncludingAssets = 0, // all but hidden (hide flag 4)
    kFindSceneObjects = 1,           // also not persistent and active in the hierarchy
    kFindObjectsAll = 2,             // everything
};
// A new array of the requested class with the wrappers of the matching live objects, in instance-ID
// order; null (logged) for a missing type or one not derived from the managed engine Object.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode);

// Resources.Load: the first asset stored under the path (letter case and "\\" separators do not
// matter) whose wrapper is of the managed type or a subclass, else such an asset game object's first
// component of the type, inactive ones included. Null when none, without a resource manager, or for
// a type object naming no class; a null type raises NullReferenceException "(null)".
ScriptingObjectPtr LoadResourceOfType(ScriptingStringPtr path, ScriptingObjectPtr systemType);
// Resources.GetBuiltinResource: the engine's built-in resource of the type's native class under the
// name, when its wrapper is of the type; else null. A null type raises NullReferenceException
// "(null)", an empty name ArgumentException "Invalid path".
ScriptingObjectPtr GetBuiltinResourceOfType(ScriptingObjectPtr systemType, ScriptingStringPtr path);

// SceneManager's loads: by name, or by build index when the name is null. The operation (its
// reference is the caller's), or null without a scene manager or when the load is refused (logged).
AsyncOperation* LoadSceneFromScripting(ScriptingStringPtr sceneName, int32_t buildIndex, bool additive,
                                       bool mustCompleteNextFrame);

// The first script asset of the script manager's list whose class name matches: "Namespace.Class",
// or a bare class name. Null when none.
GameScript* FindBuildScriptByClassName(const char* name);
// Its class, or null.
ScriptingClassPtr FindScriptClassByClassName(const char* name);

// Calls the method of that name, with the argument, on every script behaviour of the game object
// whose instance has it (enabled or not), in component order. Nothing on an object inactive in the
// hierarchy. Stops once a receiver destroyed the game object. True when a method was called.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The game object, then the game object of each ancestor.
bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The game object, then each child's subtree (children taken before the sends; those destroyed
// meanwhile are skipped).
bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
