#pragma once
// Seams through which the object model reaches layers above it. The persistent manager and the
// scripting bridge implement these interfaces and install them at start-up; until they do, the
// object model behaves as if no serialized file and no managed runtime existed (loads answer null,
// wrappers are never held).
#include <cstddef>
#include <cstdint>

class Object;

// Implemented by the persistent manager. Only ever asked about positive instance IDs (objects
// that belong to serialized files); the object model never calls it for 0 or run-time IDs, except
// for MakeObjectUnpersistent, which DestroyObjectByInstanceID always forwards.
class ObjectPersistenceHooks
{
  public:
    virtual ~ObjectPersistenceHooks() = default;
    // Returns the object, reading it from its file when not loaded yet; null on failure.
    virtual Object* LoadObject(int32_t instanceID) = 0;
    // An object the loading thread has created for the ID, never loading anything.
    virtual Object* FindLoadingThreadObject(int32_t instanceID) = 0;
    // The live object, or one created for the ID without reading its data yet.
    virtual Object* PreallocateObjectThreaded(int32_t instanceID) = 0;
    virtual bool IsObjectAvailable(int32_t instanceID) = 0;
    virtual bool InstanceIDToFileAndPathID(int32_t instanceID, int32_t* fileIndex, int64_t* pathID) = 0;
    virtual bool FileAndPathIDToInstanceID(int32_t fileIndex, int64_t pathID, int32_t* instanceID) = 0;
    // Detaches the object's ID from its file (mode 0: by ID, mode 1: destroying a live object).
    virtual void MakeObjectUnpersistent(int32_t instanceID, int mode) = 0;
};

void SetObjectPersistenceHooks(ObjectPersistenceHooks* hooks);
ObjectPersistenceHooks* GetObjectPersistenceHooks();

// Implemented by the scripting bridge: the GC handle operations behind Object::SetManagedWrapper.
class ObjectScriptingHooks
{
  public:
    virtual ~ObjectScriptingHooks() = default;
    // A strong handle on the managed object (never null here).
    virtual uintptr_t AcquireStrongHandle(void* managedObject) = 0;
    virtual void ReleaseHandle(uintptr_t handle) = 0;
    virtual void* GetHandleTarget(uintptr_t handle) = 0;
    // Writes the native-object field right after the managed object's header.
    virtual void SetCachedNativePointer(void* managedObject, Object* native) = 0;
};

void SetObjectScriptingHooks(ObjectScriptingHooks* hooks);
ObjectScriptingHooks* GetObjectScriptingHooks();
