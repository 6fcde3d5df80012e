/*
 * Links native objects to their managed counterparts through GC handle records and the native
 * pointer kept inside each managed object. A wrapper request first tries the strong record's
 * cached object, then looks for the closest managed class along the native type chain, creates an
 * instance and binds it both ways. Records are guarded by the object registry lock off the main
 * thread, while the main thread reads them without it. Lookups by instance ID end in the same
 * creation path once the object is in memory, was loaded, or was resolved for a read in progress.
 * InstallObjectScriptingHooks gives the object layer access to the same handle functions.
 */
#include "Runtime/Scripting/ScriptingWrappers.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstring>

class GameBehaviour;

namespace
{
// All bits set means no handle, which leaves 0 free to be a real handle value.
constexpr uintptr_t kNoHandle = ~uintptr_t(0);

// Folds every negative runtime handle into kNoHandle: -1 becomes all bits set and FromRecordHandle
// turns it back into -1, while 0 and 5 pass through unchanged.
uintptr_t ToRecordHandle(int64_t handle)
{
    return handle < 0 ? kNoHandle : uintptr_t(handle);
}

int64_t FromRecordHandle(uintptr_t handle)
{
    return handle == kNoHandle ? -1 : int64_t(handle);
}

class BridgeObjectScriptingHooks final : public ObjectScriptingHooks
{
  public:
    uintptr_t AcquireStrongHandle(void* managed) override
    {
        return ToRecordHandle(ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(managed), kScriptingGCHandleStrong));
    }
    void ReleaseHandle(uintptr_t handle) override
    {
        if (handle != kNoHandle)
            ScriptingGCHandleFree(FromRecordHandle(handle));
    }
    void* GetHandleTarget(uintptr_t handle) override
    {
        return handle == kNoHandle ? nullptr : ScriptingGCHandleGetTarget(FromRecordHandle(handle));
    }
    // The global qualifier in the body matters: an unqualified call would find this member first
    // and recurse.
    void SetCachedNativePointer(void* managed, Object* native) override
    {
        ::SetCachedNativePointer(static_cast<ScriptingObjectPtr>(managed), native);
    }
};
// Registered by address, so it needs static storage.
BridgeObjectScriptingHooks g_BridgeHooks;

// Holds the registry lock for the scope when the calling thread is not the main thread.
class OffMainThreadRegistryLock
{
  public:
    // The decision is stored so that the destructor releases exactly what the constructor took.
    OffMainThreadRegistryLock() : m_Locked(!IsMainThread())
    {
        if (m_Locked)
            LockObjectRegistry();
    }
    ~OffMainThreadRegistryLock()
    {
        if (m_Locked)
            UnlockObjectRegistry();
    }
    // A copy would unlock the registry a second time.
    OffMainThreadRegistryLock(const OffMainThreadRegistryLock&) = delete;
    OffMainThreadRegistryLock& operator=(const OffMainThreadRegistryLock&) = delete;

  private:
    bool m_Locked;
};

// Call it on the main thread or with the registry lock held, since it reads the record and may
// bind a new wrapper.
ScriptingObjectPtr GetOrCreateWrapperLocked(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = ScriptingGCHandleRecordTarget(object->GetManagedWrapper()))
        return existing;
    const TypeRecord* type = object->GetTypeRecord();
    // A script behaviour gets its managed instance from the script system only.
    if (type == TypeOf<GameBehaviour>())
        return nullptr;
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr)
        return nullptr;
    ScriptingClassPtr klass = nullptr;
    // Climbs from the exact type to its bases and takes the first one with a managed class. For a
    // chain C, B, Object where only B is mapped, C gets a B wrapper. The climb stops before Object
    // unless Object is the type asked for, so a type with no mapped ancestor gives null and not a
    // bare Object wrapper.
    for (const TypeRecord* at = type; at != nullptr && klass == nullptr; at = at->base)
    {
        if (at == TypeOf<Object>() && type != TypeOf<Object>())
            break;
        klass = manager->GetScriptingClassForNativeType(at);
    }
    return klass ? CreateScriptingWrapperForClass(klass, object) : nullptr;
}
} // namespace

void InstallObjectScriptingHooks()
{
    SetObjectScriptingHooks(&g_BridgeHooks);
}

// Overwrites the record without freeing a handle it already holds, so a record in use must be
// released first. Only the strong kind fills cachedObject: a weak handle does not keep its object
// alive, and its target has to be asked from the runtime each time.
void ScriptingGCHandleAcquire(ScriptingGCHandle& record, ScriptingObjectPtr object, int32_t kind)
{
    record.weakness = kind;
    if (object == nullptr)
    {
        record.handle = kNoHandle;
        record.cachedObject = nullptr;
        return;
    }
    if (kind == kGCHandleWeak)
    {
        record.handle = ToRecordHandle(ScriptingGCHandleNew(object, kScriptingGCHandleWeak));
        record.cachedObject = nullptr;
        return;
    }
    record.handle = ToRecordHandle(ScriptingGCHandleNew(object, kScriptingGCHandleStrong));
    record.cachedObject = object;
}

void ScriptingGCHandleAcquireStrong(ScriptingGCHandle& record, ScriptingObjectPtr object)
{
    ScriptingGCHandleAcquire(record, object, kGCHandleStrong);
}

// Resetting the whole record makes a second release harmless, provided a default record holds
// kNoHandle.
void ScriptingGCHandleRelease(ScriptingGCHandle& record)
{
    if (record.handle != kNoHandle)
        ScriptingGCHandleFree(FromRecordHandle(record.handle));
    record = ScriptingGCHandle();
}

ScriptingObjectPtr ScriptingGCHandleRecordTarget(const ScriptingGCHandle& record)
{
    if (record.weakness == kGCHandleStrong)
        return static_cast<ScriptingObjectPtr>(record.cachedObject);
    if (record.handle == kNoHandle)
        return nullptr;
    return ScriptingGCHandleGetTarget(FromRecordHandle(record.handle));
}

void SetCachedNativePointer(ScriptingObjectPtr managed, void* native)
{
    if (managed != nullptr)
        std::memcpy(reinterpret_cast<char*>(managed) + 16, &native, sizeof(native));
}

// The record is checked again under the lock because another thread may have bound a wrapper since
// the caller looked. The loser's instance is then dropped without ever receiving a native pointer.
// GetOrCreateWrapperLocked can arrive here with the lock already held, so the registry lock has to
// allow nested locking by one thread.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managed, Object* object)
{
    LockObjectRegistry();
    ScriptingObjectPtr result = ScriptingGCHandleRecordTarget(object->GetManagedWrapper());
    if (result == nullptr)
    {
        SetCachedNativePointer(managed, object);
        object->SetManagedWrapper(managed);
        result = managed;
    }
    UnlockObjectRegistry();
    return result;
}

ScriptingObjectPtr CreateScriptingWrapperForClass(ScriptingClassPtr klass, Object* object)
{
    if (klass == nullptr || object == nullptr)
        return nullptr;
    ScriptingObjectPtr managed = CreateScriptingObject(klass);
    return managed ? BindScriptingWrapper(managed, object) : nullptr;
}

ScriptingObjectPtr CreateScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object,
                                                         ScriptingExceptionPtr* exception)
{
    // Cleared first, so the caller reads null even when no wrapper could be created.
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr managed = CreateScriptingWrapperForClass(klass, object);
    if (managed == nullptr)
        return nullptr;
    ScriptingExceptionPtr thrown = RunScriptingConstructorReturningException(managed);
    if (exception != nullptr)
        *exception = thrown;
    return managed;
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // The common case first, without a call: a strong record holds its wrapper.
    if (ScriptingObjectPtr cached = StrongWrapperOnMainThread(object->GetManagedWrapper())) [[likely]]
        return cached;
    OffMainThreadRegistryLock lock;
    return GetOrCreateWrapperLocked(object);
}

// Gives 0, the ID the lookups below treat as null, for a null reference and for a wrapper whose
// native object is gone.
int32_t GetInstanceIDFromScriptingObject(ScriptingObjectPtr managed)
{
    Object* native = GetCachedNativePointer(managed);
    return native ? native->GetInstanceID() : 0;
}

ScriptingObjectPtr GetScriptingWrapperFromInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    {
        OffMainThreadRegistryLock lock;
        if (Object* object = InstanceIDToObjectNoLoad(instanceID))
            return GetOrCreateWrapperLocked(object);
    }
    // Not in memory: load it (outside the registry lock: the persistent manager's locks come
    // first), then find it again under the lock.
    if (LoadObjectByInstanceID(instanceID) == nullptr)
        return nullptr;
    OffMainThreadRegistryLock lock;
    return GetOrCreateWrapperLocked(InstanceIDToObjectNoLoad(instanceID));
}

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, ScriptingClassPtr, uint32_t flags)
{
    if (instanceID == 0)
        return nullptr;
    if ((flags & kInstanceIDToScriptingObjectThreaded) == 0)
        return GetScriptingWrapperFromInstanceID(instanceID);
    LockObjectRegistry();
    Object* object = InstanceIDToObjectNoLoad(instanceID);
    ScriptingObjectPtr result = object ? GetOrCreateWrapperLocked(object) : nullptr;
    UnlockObjectRegistry();
    // Tests the object and not the result: an object in memory that has no wrapper returns null
    // here and is not resolved for reading.
    if (object != nullptr)
        return result;
    // Not integrated yet: the reading thread finds the object in its load, or produces it there,
    // as for a native reference (scene data may name an object stored later in the file). A script
    // behaviour produced ahead of its read is bound to its script now, so it has its instance.
    object = ResolvePPtrForRead(instanceID, true);
    if (object == nullptr)
        return nullptr;
    result = GetOrCreateScriptingWrapper(object);
    // The first attempt returns null for a script behaviour without its instance; binding its
    // script is what lets the second attempt find one.
    if (result == nullptr && object->GetTypeRecord() == TypeOf<GameBehaviour>())
        if (PersistentManager* manager = GetPersistentManagerPtr())
        {
            manager->BindScriptAheadOfRead(*object);
            result = GetOrCreateScriptingWrapper(object);
        }
    return result;
}

// The managed object stores the record's address as its native pointer, so the record must not
// move while that object is in use.
ScriptingObjectPtr GetOrCreateOwnedScriptingObject(ScriptingGCHandle* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    if (record->handle != kNoHandle)
    {
        if (ScriptingObjectPtr target = ScriptingGCHandleRecordTarget(*record))
            return target;
        // A handle whose target is gone is freed before the record is filled again, because
        // acquiring does not free it.
        ScriptingGCHandleRelease(*record);
    }
    ScriptingObjectPtr managed = CreateScriptingObject(klass);
    if (managed == nullptr)
        return nullptr;
    ScriptingGCHandleAcquireStrong(*record, managed);
    SetCachedNativePointer(managed, record);
    return managed;
}
