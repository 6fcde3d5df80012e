#pragma once
// Managed wrappers of native objects: at most one per native object, kept alive by the object's
// strong GC handle, pointing back through the native pointer at byte 16 (null once the native
// object is gone).
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>
#include <cstring>

class Object;

// The bridge's side of Object::SetManagedWrapper (GC handles, the cached native pointer). Installed
// by InitializeScriptingRuntime; idempotent.
void InstallObjectScriptingHooks();

// Handle records (native objects and auxiliary records). Kind kGCHandleWeak weak, anything else
// strong; the record keeps the kind as its weakness.
void ScriptingGCHandleAcquire(ScriptingGCHandle& record, ScriptingObjectPtr object, int32_t kind);
void ScriptingGCHandleAcquireStrong(ScriptingGCHandle& record, ScriptingObjectPtr object);
void ScriptingGCHandleRelease(ScriptingGCHandle& record);
ScriptingObjectPtr ScriptingGCHandleRecordTarget(const ScriptingGCHandle& record);

// A strong record's wrapper, read without a call on the main thread (elsewhere the registry lock
// guards the record); null when that does not apply (GetOrCreateScriptingWrapper then answers).
inline ScriptingObjectPtr StrongWrapperOnMainThread(const ScriptingGCHandle& record)
{
    if (IsMainThread() && record.weakness == kGCHandleStrong) [[likely]]
        return static_cast<ScriptingObjectPtr>(record.cachedObject);
    return nullptr;
}

// The wrapper of a native object, created on first request (null for null, for a script behaviour
// without its instance, and for a class without a managed counterpart). Safe from any attached
// thread: off the main thread the object-registry lock is held from the record's read until the
// wrapper is bound.
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
// A new instance of `klass` without constructor, bound to the object (or the wrapper another
// thread bound first).
ScriptingObjectPtr CreateScriptingWrapperForClass(ScriptingClassPtr klass, Object* object);
// As above, then the parameterless constructor; its exception goes to `exception` (the object
// stays bound).
ScriptingObjectPtr CreateScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object,
                                                         ScriptingExceptionPtr* exception);
// Binds under the registry lock; the first binder wins and its wrapper is returned.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managed, Object* object);

// Inline: the update lists read it for every behaviour every frame.
inline Object* GetCachedNativePointer(ScriptingObjectPtr managed)
{
    if (managed == nullptr)
        return nullptr;
    void* native;
    std::memcpy(&native, reinterpret_cast<char*>(managed) + 16, sizeof(native));
    return static_cast<Object*>(native);
}
void SetCachedNativePointer(ScriptingObjectPtr managed, void* native);
int32_t GetInstanceIDFromScriptingObject(ScriptingObjectPtr managed);
// Null for 0; loads the object from its file when it is not in memory.
ScriptingObjectPtr GetScriptingWrapperFromInstanceID(int32_t instanceID);
enum : uint32_t
{
    kInstanceIDToScriptingObjectThreaded = 0x800000,
};
// The managed-field transfers' lookup; `klass` is not consulted (callers check the class).
ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, ScriptingClassPtr klass, uint32_t flags);
// For auxiliary records whose first member is their ScriptingGCHandle: the managed object stays the
// same while the record holds it; its native pointer is the record's address.
ScriptingObjectPtr GetOrCreateOwnedScriptingObject(ScriptingGCHandle* record, ScriptingClassPtr klass);
inline ScriptingObjectPtr ScriptingNullFor(ScriptingClassPtr)
{
    return nullptr;
}
