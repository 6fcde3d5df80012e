// The natives of Object, Component and GameObject beyond the searches and messages: cloning,
// destruction, names, tags, layers, creation and added components.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Settings/TagManager.h"

// The managed hide flags are the engine's, value for value.
static_assert(static_cast<uint32_t>(TarvoEngine::HideFlags::HideInHierarchy) == kHideFlagHideInHierarchy &&
              static_cast<uint32_t>(TarvoEngine::HideFlags::HideInInspector) == kHideFlagHideInInspector &&
              static_cast<uint32_t>(TarvoEngine::HideFlags::DontSaveInEditor) == kHideFlagDontSaveInEditor &&
              static_cast<uint32_t>(TarvoEngine::HideFlags::NotEditable) == kHideFlagNotEditable &&
              static_cast<uint32_t>(TarvoEngine::HideFlags::DontSaveInBuild) == kHideFlagDontSaveInBuild &&
              static_cast<uint32_t>(TarvoEngine::HideFlags::DontUnloadUnusedAsset) == kHideFlagDontUnloadUnusedAsset &&
              static_cast<uint32_t>(TarvoEngine::HideFlags::DontSave) == kHideFlagsDontSave &&
              static_cast<uint32_t>(TarvoEngine::HideFlags::HideAndDontSave) == kHideFlagsHideAndDontSave);

namespace
{
// The clone and instantiate natives return through here, so a copy of whatever native class
// reaches managed code typed as TarvoEngine.Object.
qv::Ref<TarvoEngine::Object> ObjectWrapperOf(Object* native)
{
    return WrapperOf<TarvoEngine::Object>(native);
}

// The managed name of a tag: null raises NullReferenceException "Tag: tag name is null.", an
// undefined one TarvoException "Tag: X is not defined.".
uint32_t ObjectTagIDOf(qv::Ref<System::String> tag)
{
    // Null is refused before the conversion because the converted core::string no longer shows
    // whether the managed reference was null.
    if (tag.IsNull())
        RaiseNullReferenceExceptionFormat("Tag: tag name is null.");
    const core::string name = ScriptingStringObjectToCoreString(tag.get());
    // StringToTag answers a negative number for an unknown tag. The sign has to be tested on the
    // signed value: cast first, -1 would become 4294967295 and pass for an ordinary ID in the
    // comparisons and searches that use the result.
    const int32_t id = GetTagManager().StringToTag(name);
    if (id < 0)
        RaiseTarvoException("Tag: %s is not defined.", name.c_str());
    return uint32_t(id);
}

::GameObject& ObjectGameObjectOf(qv::Ref<TarvoEngine::Component> self)
{
    ::GameObject* go = NativeReceiverOf<Component>(self).GetGameObjectPtr();
    // A component can exist without a game object. Callers receive a reference, so that case has
    // to end here with an exception.
    if (go == nullptr)
        RaiseNullReferenceException(self.get());
    return *go;
}
} // namespace

// ---- TarvoEngine.Object ---------------------------------------------------------------------------------

qv::Ref<TarvoEngine::Object> Object_Internal_CloneSingle(qv::Ref<TarvoEngine::Object> data)
{
    // The copy gets its own managed wrapper; the wrapper passed in as data stays tied to the
    // source.
    return ObjectWrapperOf(CloneObject(NativeReceiverOf<Object>(data)));
}

qv::Ref<TarvoEngine::Object> Object_Internal_CloneSingleWithParent(qv::Ref<TarvoEngine::Object> data,
                                                                   qv::Ref<TarvoEngine::Transform> parent,
                                                                   bool worldPositionStays)
{
    // Source and parent are resolved in separate statements because C++ leaves the order of
    // argument evaluation open. This way an unusable source is always reported before an unusable
    // parent.
    Object& source = NativeReceiverOf<Object>(data);
    Transform& newParent = NativeReceiverOf<Transform>(parent);
    return ObjectWrapperOf(CloneObjectWithParent(source, &newParent, worldPositionStays));
}

qv::Ref<TarvoEngine::Object> Object_INTERNAL_CALL_Internal_InstantiateSingle(qv::Ref<TarvoEngine::Object> data,
                                                                             TarvoEngine::Vector3& pos,
                                                                             TarvoEngine::Quaternion& rot)
{
    // Position and rotation arrive by reference from managed code and are converted to the
    // engine's own types for the call.
    return ObjectWrapperOf(InstantiateObjectAt(NativeReceiverOf<Object>(data), ToNative(pos), ToNative(rot)));
}

qv::Ref<TarvoEngine::Object>
Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(qv::Ref<TarvoEngine::Object> data,
                                                          qv::Ref<TarvoEngine::Transform> parent,
                                                          TarvoEngine::Vector3& pos, TarvoEngine::Quaternion& rot)
{
    // The same fixed order as in Object_Internal_CloneSingleWithParent: source first, then parent,
    // and nothing is cloned until both have resolved.
    Object& source = NativeReceiverOf<Object>(data);
    Transform& newParent = NativeReceiverOf<Transform>(parent);
    return ObjectWrapperOf(InstantiateObjectAtWithParent(source, &newParent, ToNative(pos), ToNative(rot)));
}

// The offset is a plain constant, not computed from the native Object. A change that moves the
// instance ID within Object has to be matched here.
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return 8;
}

// Returns silently on the main thread and raises on any other, so managed code can call it as a
// guard ahead of work bound to that thread.
void Object_EnsureRunningOnMainThread()
{
    if (!IsMainThread())
        RaiseTarvoException("EnsureRunningOnMainThread can only be called from the main thread");
}

void Object_Destroy(qv::Ref<TarvoEngine::Object> obj, float t)
{
    // Destruction is requested by instance ID and the delay t is passed on unchanged. No native
    // pointer is fetched here, in contrast to Object_DestroyImmediate.
    DestroyObjectFromScripting(GetInstanceIDFromScriptingObject(obj.get()), t);
}

// A second managed entry for the same operation; it forwards so that both keep identical
// behaviour.
void Object_DestroyObject(qv::Ref<TarvoEngine::Object> obj, float t)
{
    Object_Destroy(obj, t);
}

// The unnamed bool is accepted for the managed signature and has no influence here.
void Object_DestroyImmediate(qv::Ref<TarvoEngine::Object> obj, bool)
{
    // A null reference, or a wrapper with no native object behind it, is ignored without an
    // exception. The null test comes first so that GetCachedNativePointer is reached only with a
    // real managed object.
    if (Object* native = obj.IsNull() ? nullptr : GetCachedNativePointer(obj.get()))
        DestroyObjectImmediateFromScripting(native);
}

void Object_DontDestroyOnLoad(qv::Ref<TarvoEngine::Object> target)
{
    // Null references and wrappers without a native object are skipped quietly, as in
    // Object_DestroyImmediate.
    if (Object* native = target.IsNull() ? nullptr : GetCachedNativePointer(target.get()))
        DontDestroyOnLoad(native);
}

bool Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    // Zero is answered as no object before any lookup is made.
    if (instanceID == 0)
        return false;
    // IsObjectAvailable is asked only when the ID resolves to no object. True can therefore come
    // from either test and does not promise that the first lookup would yield a pointer.
    return InstanceIDToObjectThreadSafe(instanceID, kInstanceIDResolveThreadSafe) != nullptr ||
           IsObjectAvailable(instanceID);
}

qv::Ref<System::String> Object_get_name(qv::Ref<TarvoEngine::Object> self)
{
    return System::String::FromUtf8(NativeReceiverOf<Object>(self).GetName());
}

void Object_set_name(qv::Ref<TarvoEngine::Object> self, qv::Ref<System::String> value)
{
    // The receiver is resolved before the string is converted, so an unusable self is reported
    // without touching the name.
    Object& native = NativeReceiverOf<Object>(self);
    native.SetName(ScriptingStringObjectToCoreString(value.get()).c_str());
}

qv::Ref<System::String> Object_ToString(qv::Ref<TarvoEngine::Object> self)
{
    // NativeReceiverOf is avoided on purpose of the result: ToString passes a null pointer on to
    // ObjectToString for a null or destroyed object, so printing such a reference still gives a
    // text.
    Object* native = self.IsNull() ? nullptr : GetCachedNativePointer(self.get());
    return System::String::FromUtf8(ObjectToString(native).c_str());
}

// ---- TarvoEngine.Component ------------------------------------------------------------------------------

qv::Ref<TarvoEngine::Transform> Component_get_transform(qv::Ref<TarvoEngine::Component> self)
{
    ::GameObject* go = NativeReceiverOf<Component>(self).GetGameObjectPtr();
    // The same condition as in ObjectGameObjectOf, but reported as a TarvoException with its own
    // message, so the helper cannot be used here.
    if (go == nullptr)
        RaiseTarvoException("The component is not attached to any game object!");
    // Relies on the rule that a game object's Transform sits at component index 0. Code that adds
    // or reorders components has to keep it there, or this returns a wrapper for the wrong
    // component.
    return WrapperOf<TarvoEngine::Transform>(&go->GetComponentAtIndex(0));
}

bool Component_CompareTag(qv::Ref<TarvoEngine::Component> self, qv::Ref<System::String> tag)
{
    // The tag is resolved before the component, so a null or undefined tag raises whatever the
    // state of self. The comparison itself is between numeric IDs, not strings.
    const uint32_t id = ObjectTagIDOf(tag);
    return ObjectGameObjectOf(self).GetTag() == id;
}

// ---- TarvoEngine.GameObject -----------------------------------------------------------------------------

void GameObject_Internal_CreateGameObject(qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> name)
{
    // The text lives in a local because the creation call receives a pointer into it. A null name
    // is passed on as a null pointer, which keeps it distinct from an empty name.
    const core::string text = ScriptingStringObjectToCoreString(name.get());
    ::GameObject& go = CreateGameObjectFromScript(name.IsNull() ? nullptr : text.c_str());
    // The managed object already exists when this native runs, so the new game object is bound to
    // self and no second wrapper is made.
    BindScriptingWrapper(self.get(), &go);
}

qv::Ref<TarvoEngine::GameObject> GameObject_CreatePrimitive(TarvoEngine::PrimitiveType type)
{
    // The enum value crosses as a plain int with no range check here; CreatePrimitive receives
    // whatever number the script supplied.
    return WrapperOf<TarvoEngine::GameObject>(CreatePrimitive(static_cast<int>(type)));
}

qv::Ref<TarvoEngine::GameObject> GameObject_Find(qv::Ref<System::String> name)
{
    // The converted name is a temporary that lives until the end of this full expression, long
    // enough for the search to read its characters.
    return WrapperOf<TarvoEngine::GameObject>(FindGameObject(ScriptingStringObjectToCoreString(name.get()).c_str()));
}

qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> GameObject_FindGameObjectsWithTag(qv::Ref<System::String> tag)
{
    dynamic_array<::GameObject*> found;
    // A null or undefined tag raises here, before the managed array is allocated. A defined tag
    // that no object carries is no error and gives an array of length 0.
    FindGameObjectsWithTag(ObjectTagIDOf(tag), found);
    auto result = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        result->Data()[i] = WrapperOf<TarvoEngine::GameObject>(found[i]);
    return result;
}

qv::Ref<System::String> GameObject_get_tag(qv::Ref<TarvoEngine::GameObject> self)
{
    // An ID with no registered name comes back as an empty string, which is turned into an
    // exception so that scripts do not receive an empty tag.
    const core::string& name = GetTagManager().TagToString(NativeReceiverOf<GameObject>(self).GetTag());
    if (name.empty())
        RaiseTarvoException("GameObject has undefined tag!");
    return System::String::FromUtf8(name.c_str());
}

// Refusals are logged with the game object as context; the tag stays.
void GameObject_set_tag(qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> value)
{
    // Only the instance ID is needed for the log context. The native receiver is resolved at the
    // end, so both refusals return before it is looked up.
    const int32_t context = GetInstanceIDFromScriptingObject(self.get());
    if (value.IsNull())
    {
        ErrorStringObject("Tag: tag name is null.", context);
        return;
    }
    const core::string name = ScriptingStringObjectToCoreString(value.get());
    const int32_t id = GetTagManager().StringToTag(name);
    // Unlike ObjectTagIDOf, which raises, assignment logs and returns. That is why the lookup and
    // sign test are repeated here instead of calling the helper.
    if (id < 0)
    {
        ErrorFormatObject(context, "Tag: %s is not defined.", name.c_str());
        return;
    }
    NativeReceiverOf<GameObject>(self).SetTag(uint32_t(id));
}

bool GameObject_CompareTag(qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> tag)
{
    // As in Component_CompareTag, an undefined tag raises instead of answering false, and it does
    // so before the receiver is resolved.
    const uint32_t id = ObjectTagIDOf(tag);
    return NativeReceiverOf<GameObject>(self).GetTag() == id;
}

qv::Ref<TarvoEngine::Component> GameObject_Internal_AddComponentWithType(qv::Ref<TarvoEngine::GameObject> self,
                                                                         qv::Ref<System::Type> componentType)
{
    ::GameObject& go = NativeReceiverOf<GameObject>(self);
    // Only a type that yields no class raises. The later refusals end in a warning at most, and
    // the method carries on to its return.
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(componentType.get());
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    // Script classes have no native type of their own: a class Mover derived from GameBehaviour
    // yields the native GameBehaviour type. Since klass then differs from the managed
    // GameBehaviour, it takes the scripted branch, which passes klass along. Native component
    // types, and GameBehaviour itself, take the plain branch.
    const TypeRecord* type = FindNativeTypeForScriptingClass(klass);
    Component* added = nullptr;
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<Component>()))
        WarningStringObject("AddComponent asking for an invalid type", go.GetInstanceID());
    else if (type == TypeOf<GameBehaviour>() && klass != qv::TypeOf<TarvoEngine::GameBehaviour>())
    {
        core::string error;
        // The const_cast only fits the parameter type of AddComponent. The error text is read only
        // when nothing was added.
        added = AddComponent(go, type, const_cast<qv::TypeInfo*>(klass), &error);
        if (added == nullptr)
            WarningStringObject(error.c_str(), go.GetInstanceID());
    }
    else
        added = AddComponent(go, type);
    // After a refusal added is still null, and that null is what gets wrapped.
    return WrapperOf<TarvoEngine::Component>(added);
}

// The native adaptors and table generated from Object.api.
#include "Managed/TarvoEngine/Object.natives.inc"
