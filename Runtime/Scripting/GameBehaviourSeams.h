#pragma once
// What GameBehaviour, its coroutines and its message calls need of the script cache, the script
// assets and the managed-wrapper code, in one place (internal to the behaviour's files).
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>

class GameScript;
class GameBehaviour;
class Object;
struct GameScriptCache;

// Script cache.
ScriptingClassPtr CacheClass(const GameScriptCache* cache);
int32_t CacheKind(const GameScriptCache* cache);
bool CacheIsStateMachine(const GameScriptCache* cache);
bool CacheSharedBetweenAnimators(const GameScriptCache* cache);
int32_t CacheExecutionOrder(const GameScriptCache* cache);
void CacheMethodTable(const GameScriptCache* cache, const ScriptingMethodPtr** methods, uint32_t* count);
// The cache of the script asset's class (with its execution order), else of `klass` (order 0),
// with one reference taken for the caller; null only when no cache can be made.
GameScriptCache* AcquireCacheReference(ScriptingClassPtr klass, Object* context, GameScript* script);
void ReleaseCacheReference(GameScriptCache* cache);
core::string ScriptValidationText(int32_t kind, const core::string& className);

// Script assets.
// The script asset of that ID, loading it when needed; null for another class or none.
GameScript* ScriptOf(int32_t instanceID);
int32_t ScriptInstanceIDOf(GameScript* script);
// The script asset of that ID when it is loaded (never loads it).
GameScript* LoadedScriptOf(int32_t instanceID);
core::string ScriptFullClassName(GameScript* script);
int32_t ScriptKindOf(GameScript* script);
ScriptingClassPtr ScriptClassOf(GameScript* script);
void ReleaseScriptCacheOf(GameScript* script);
GameScript* FindLoadedScriptByClass(ScriptingClassPtr klass);

// Managed side.
void LogBehaviourException(ScriptingExceptionPtr exception, int32_t instanceID);
// A parameterless instance method of the class or its bases.
ScriptingMethodPtr FindParameterlessInstanceMethod(ScriptingClassPtr klass, const char* name);
// An instance method of any parameter count of the class or its bases (no cache).
ScriptingMethodPtr FindInstanceMethodInHierarchy(ScriptingClassPtr klass, const char* name);
// The managed wrapper of an engine object (created on first request); null for null.
ScriptingObjectPtr WrapperOfObject(Object* object);
void BindBehaviourWrapper(Object* native, ScriptingObjectPtr managed);
// A new instance bound to `native` before its constructor runs; the constructor's exception goes
// to `exception` and the object stays bound.
ScriptingObjectPtr CreateBehaviourWrapperWithConstructor(ScriptingClassPtr klass, Object* native,
                                                         ScriptingExceptionPtr* exception);
// Class-library and engine classes the coroutine and message code dispatches on.
struct BehaviourScriptingClasses
{
    ScriptingClassPtr ienumerator = nullptr;
    ScriptingMethodPtr moveNext;
    ScriptingMethodPtr getCurrent;
    ScriptingClassPtr coroutine = nullptr;
    ScriptingClassPtr waitForSeconds = nullptr;
    ScriptingClassPtr waitForFixedUpdate = nullptr;
    ScriptingClassPtr waitForEndOfFrame = nullptr;
    ScriptingClassPtr asyncOperation = nullptr;
    ScriptingClassPtr int32Class = nullptr;
    ScriptingClassPtr singleClass = nullptr;
    ScriptingClassPtr doubleClass = nullptr;
    ScriptingMethodPtr invokeMoveNext; // SetupCoroutine.InvokeMoveNext(IEnumerator, IntPtr)
    ScriptingMethodPtr invokeMember;   // SetupCoroutine.InvokeMember(object, string, object)
};
const BehaviourScriptingClasses& GetBehaviourScriptingClasses();
