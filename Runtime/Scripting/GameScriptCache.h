#pragma once
// The shared per-class record of script classes: the class's kind, its execution order and the
// table of the lifecycle and engine messages it implements (each method's signature checked once).
// One cache per managed class lives in the script manager's cache map; script assets, behaviours
// and scriptable objects hold counted references. Main thread, except the reference count.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class Object;

// The kind of a script class; negative values say why the class cannot be a script.
enum ScriptType : int32_t
{
    kScriptTypeMissing = -7,       // no class
    kScriptTypeGeneric = -6,       // generic definition or constructed generic
    kScriptTypeInterface = -5,     // (not produced: interfaces are abstract)
    kScriptTypeAbstract = -4,      // abstract class or interface
    kScriptTypeClassNotFound = -3, // (not produced here)
    kScriptTypeNotDerived = -2,    // neither a behaviour nor a scriptable object
    kScriptTypeNotInitialized = -1,
    kScriptTypeBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeEditorScriptableObject = 2, // accepted everywhere like 1
};

// The fixed message numbers: slots of every cache's method table.
enum ScriptMessage
{
    kScriptMessageUpdate = 0,
    kScriptMessageLateUpdate = 1,
    kScriptMessageFixedUpdate = 2,
    kScriptMessageAwake = 3,
    kScriptMessageInternalAwake = 4,
    kScriptMessageStart = 5, // plain method only
    kScriptMessageMain = 6,  // plain method only
    kScriptMessageOnRenderObject = 7,
    kScriptMessageOnEnable = 8,
    kScriptMessageOnDisable = 9,
    kScriptMessageOnDisableInternal = 10,
    kScriptMessageCoroutineStart = 11, // plain method or coroutine
    kScriptMessageCoroutineMain = 12,  // plain method or coroutine
    kScriptMessageOnRenderImage = 13,
    kScriptMessageOnDrawGizmos = 14,
    kScriptMessageOnGUI = 15,
    kScriptMessageOnValidate = 16,
    kScriptMessageOnSerializeNetworkView = 17,
    kScriptMessageOnNetworkInstantiate = 18,
    kScriptMessageOnDestroy = 19,
    kScriptMessageOnAudioFilterRead = 20,
    kScriptMessageOnDidApplyAnimationProperties = 21,
    kScriptMessageFirstFreeSlot = 22, // 22-28: filled at start-up by RegisterScriptMessage
    kScriptMessageCount = 29,         // engine message i has entry 29 + i
};

// Accepts or rejects a method found for a message (logging why it rejects).
typedef bool (*ScriptMessageChecker)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

// Start-up: fills a free slot (22-28) with its name and optional checker. A null name frees the
// slot again (clean-up). False, with an error, for a fixed or out-of-range slot.
bool RegisterScriptMessage(int slot, ScriptMessageChecker checker, const char* name);
// The name of a fixed message slot (null for an empty or out-of-range slot).
const char* GetScriptMessageName(int slot);

// The one signature rule of the checkers: the parameter count must match, and each parameter is
// declared System.Object or a class the expected class is or derives from. Logs and answers false
// otherwise.
bool CheckScriptMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                const ScriptingClassPtr* expectedClasses, int expectedCount, Object* context);

// Frees a class's managed-field command lists together with its cache; installed by the field
// serialization that creates them.
typedef void (*ScriptCommandListRelease)(void* commandLists);
void SetScriptCommandListRelease(ScriptCommandListRelease release);

struct GameScriptCache
{
    std::atomic<int32_t> refCount{1}; // the cache map's reference
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptType = kScriptTypeNotInitialized;
    uint64_t key = 0; // ~class pointer: the key in the cache map
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    int32_t executionOrder = 0;
    std::atomic<void*> commandLists{nullptr};

    // Adds a reference and re-enters the cache into the map when it left it.
    void AddRef();
    // Drops a reference; the last holder's release frees the cache, its table and command lists.
    void Release();

    // The method of a fixed message slot or, from 29 on, of engine message (index - 29); null when
    // absent, rejected or out of range.
    ScriptingMethodPtr GetMethod(int index) const;
    ScriptingMethodPtr GetEngineMessageMethod(int messageID) const
    {
        return GetMethod(kScriptMessageCount + messageID);
    }
    // Publishes command lists made by the first managed-object transfer of the class; false when
    // another were published first (the caller then frees its own).
    bool PublishCommandLists(void* lists);
};

// The script manager's cache map (key: bitwise complement of the class pointer), held by the
// script manager and freed with it. Main thread; references may be added and dropped anywhere.
// The cache of a class, creating and entering it when missing; no reference is added (callers add
// one). An existing cache takes `executionOrder` when it is not 0. `context` names the object the
// signature errors are reported for (the script manager's instance ID is their identifier). Null
// without a script manager.
GameScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder);
// Null when the class has no cache.
GameScriptCache* FindScriptCache(ScriptingClassPtr klass);
size_t GetScriptCacheCount();
// Drops the map's reference of every cache (script manager shut-down): caches nobody else holds
// are freed, the others when their last holder lets go.
void ClearScriptCaches();

// The explanatory text of a negative kind ("Unknown" stands for an empty or missing name); empty
// for the others.
core::string ValidateScriptClass(int scriptType, const char* className);
inline bool IsValidScriptType(int scriptType)
{
    return scriptType >= kScriptTypeBehaviour && scriptType <= kScriptTypeEditorScriptableObject;
}
