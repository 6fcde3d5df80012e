// The culling group's natives: creation, Dispose, the finalizer's complaint about a group never
// disposed, the setters of its camera, spheres, bands and reference point, and the delivery of a
// cull's events to the managed group's SendEvents.
#include "Runtime/Bindings/CullingGroupBindings.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/CullingGroup.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CullingGroup.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// The managed group's first field holds the engine one; the engine group holds a weak handle of
// the managed one (an undisposed group can still be finalized).
namespace
{
// Zeroed before the free: a finalizer after an explicit Dispose finds nothing to free.
void FreeCullingGroupOf(TarvoEngine::CullingGroup& group)
{
    // Read before the field is zeroed on the next line, since this local is then the only way left
    // to reach the engine group.
    CullingGroup* native = static_cast<CullingGroup*>(group.GetNative());
    group.SetNativeOperation(0);
    group.KeepSpheres(nullptr);
    if (native != nullptr && native->managedObject != kNoManagedCullingGroup)
    {
        // The handle is released while the engine group that stores it still exists, and the field
        // is reset so that SendEventsToManagedGroup would see no receiver.
        ScriptingGCHandleFree(native->managedObject);
        native->managedObject = kNoManagedCullingGroup;
    }
    DestroyCullingGroup(native);
}

// The property accessors and setters reach the engine group through here. Init, Dispose and the
// finalizer do not: Init has no engine group yet, and the other two must accept a field that is
// already zero.
CullingGroup& GroupOf(const qv::Ref<TarvoEngine::CullingGroup>& self)
{
    return NativeRecordOf<CullingGroup>(self);
}

// Runs as the callback that InstallCullingGroupScriptingHooks registers. Events are dropped
// without a message when the group has no handle, or when the weak handle's target has already
// been collected.
void SendEventsToManagedGroup(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    if (group.managedObject == kNoManagedCullingGroup)
        return;
    qv::Ref<TarvoEngine::CullingGroup> managed =
        qv::AsObject<TarvoEngine::CullingGroup>(ScriptingGCHandleGetTarget(group.managedObject));
    if (managed.IsNull())
        return;
    // The managed side receives the address of the caller's event array, not a copy, together with
    // the number of events.
    const qv::IntPtr at = qv::IntPtr(reinterpret_cast<intptr_t>(events));
    // An exception from a script's handler stops here and is logged with instance ID 0, so it does
    // not unwind into the engine code that delivered the events.
    if (qv::Ref<System::Exception> e = qv::Catch([&] { TarvoEngine::CullingGroup::SendEvents(managed, at, count); }))
        LogScriptingException(e.get(), 0, nullptr);
}
} // namespace

void InstallCullingGroupScriptingHooks()
{
    SetCullingGroupSendEvents(&SendEventsToManagedGroup);
}

// Pairs the two objects: the engine group gets a handle to the managed one, and the managed one
// gets the engine group's address. The address is stored last, once the group is enabled and can
// find its receiver.
void CullingGroup_Init(qv::Ref<TarvoEngine::CullingGroup> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    CullingGroup* group = CreateCullingGroup();
    group->managedObject = ScriptingGCHandleNew(self.get(), kScriptingGCHandleWeak);
    group->SetEnabled(true);
    self->SetNativeOperation(reinterpret_cast<intptr_t>(group));
}

// A second Dispose finds the native field at 0 and has no handle left to free.
void CullingGroup_Dispose(qv::Ref<TarvoEngine::CullingGroup> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    FreeCullingGroupOf(*self);
}

// Reports the missing Dispose and then releases the same things Dispose would, so the engine group
// and its handle do not outlive the managed object.
void CullingGroup_FinalizerFailure(qv::Ref<TarvoEngine::CullingGroup> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    FreeCullingGroupOf(*self);
}

bool CullingGroup_get_enabled(qv::Ref<TarvoEngine::CullingGroup> self)
{
    return GroupOf(self).IsEnabled();
}

void CullingGroup_set_enabled(qv::Ref<TarvoEngine::CullingGroup> self, bool enabled)
{
    GroupOf(self).SetEnabled(enabled);
}

qv::Ref<TarvoEngine::Camera> CullingGroup_get_targetCamera(qv::Ref<TarvoEngine::CullingGroup> self)
{
    // The group remembers its camera by instance ID, not by pointer, so an ID that no longer
    // resolves reads as null in scripts. The type is checked before the static_cast because the
    // lookup returns a plain Object.
    Object* camera = InstanceIDToObjectNoLoad(GroupOf(self).targetCamera);
    return camera != nullptr && camera->IsDerivedFrom<Camera>()
               ? ToManaged<qv::Ref<TarvoEngine::Camera>>(static_cast<Camera*>(camera))
               : nullptr;
}

void CullingGroup_set_targetCamera(qv::Ref<TarvoEngine::CullingGroup> self, qv::Ref<TarvoEngine::Camera> camera)
{
    CullingGroup& group = GroupOf(self);
    // A null camera is stored as ID 0, which the getter reads back as null.
    group.SetTargetCamera(camera.IsNull() ? 0 : NativeReceiverOf<Camera>(camera).GetInstanceID());
}

void CullingGroup_SetBoundingSpheres(qv::Ref<TarvoEngine::CullingGroup> self,
                                     qv::Ref<qv::Array<TarvoEngine::Vector4>> array)
{
    // The managed array is reinterpreted in place as spheres, without conversion, so both types
    // must have the same size.
    static_assert(sizeof(TarvoEngine::Vector4) == sizeof(CullingGroupSphere), "a sphere is four floats");
    CullingGroup& group = GroupOf(self);
    // A null array and an empty one are treated alike: null pointer, length 0.
    const int32_t length = array.IsNull() ? 0 : static_cast<int32_t>(array->Length());
    const auto* spheres = length > 0 ? reinterpret_cast<const CullingGroupSphere*>(array->Data()) : nullptr;
    // A new array starts with all its spheres in use, so the count equals the length. The managed
    // group takes hold of the array only if the engine group accepted it; after a refusal
    // KeptSpheres still names the earlier one.
    if (group.SetSpheres(spheres, length, length))
        self->KeepSpheres(array);
}

// Changes how many spheres of the kept array are in use. After setting an array of 100, a count of
// 10 calls SetSpheres with the same data, count 10 and length 100. The count is passed on as
// given, with the real length beside it.
void CullingGroup_SetBoundingSphereCount(qv::Ref<TarvoEngine::CullingGroup> self, int32_t count)
{
    CullingGroup& group = GroupOf(self);
    const qv::Ref<qv::Array<TarvoEngine::Vector4>> array = self->KeptSpheres();
    const int32_t length = array.IsNull() ? 0 : static_cast<int32_t>(array->Length());
    const auto* spheres = length > 0 ? reinterpret_cast<const CullingGroupSphere*>(array->Data()) : nullptr;
    group.SetSpheres(spheres, count, length);
}

void CullingGroup_SetBoundingDistances(qv::Ref<TarvoEngine::CullingGroup> self, qv::Ref<qv::Array<float>> distances)
{
    CullingGroup& group = GroupOf(self);
    const int32_t count = distances.IsNull() ? 0 : static_cast<int32_t>(distances->Length());
    // Null or empty distances pass as a null pointer with count 0.
    group.SetBandThresholds(count > 0 ? distances->Data() : nullptr, count);
}

void CullingGroup_INTERNAL_CALL_SetDistanceReferencePoint(qv::Ref<TarvoEngine::CullingGroup> self,
                                                          TarvoEngine::Vector3& point)
{
    CullingGroup& group = GroupOf(self);
    // A fixed point replaces a followed transform, so the transform is cleared, but only when the
    // point was accepted; otherwise the earlier reference stays in force.
    if (group.SetReferencePoint(ToNative(point)))
        group.SetReferenceTransform(0);
}

void CullingGroup_SetDistanceReferenceTransform(qv::Ref<TarvoEngine::CullingGroup> self,
                                                qv::Ref<TarvoEngine::Transform> transform)
{
    // Null becomes ID 0, the same value the fixed-point setter uses to stop following a transform.
    GroupOf(self).SetReferenceTransform(transform.IsNull() ? 0
                                                           : NativeReceiverOf<Transform>(transform).GetInstanceID());
}

bool CullingGroup_get_keepVisibilityBeyondLastBand(qv::Ref<TarvoEngine::CullingGroup> self)
{
    return GroupOf(self).keepVisibilityBeyondLastBand != 0;
}

void CullingGroup_set_keepVisibilityBeyondLastBand(qv::Ref<TarvoEngine::CullingGroup> self, bool keep)
{
    GroupOf(self).SetKeepVisibilityBeyondLastBand(keep);
}

// The native adaptors and tables generated from CullingGroup.api.
#include "Managed/TarvoEngine/CullingGroup.natives.inc"
