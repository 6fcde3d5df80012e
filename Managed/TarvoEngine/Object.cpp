/*
 * Implements the managed side of engine objects: instance IDs, equality, cloning, component
 * searches and the creation of game objects. Internal calls into the engine do the real work; the
 * code here checks arguments before them and shapes results after them. A component holds no
 * search logic: it gets its game object through ForwardTarget and passes the request on, and the
 * array searches meet in GetComponentsInternal. The shared state is the cached byte offset with
 * which GetInstanceID reads native objects directly.
 */
#include "Managed/TarvoEngine/Object.h"

#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Managed/TarvoEngine/Transform.h"

#include <atomic>
#include <cstring>

QV_DEFINE_TYPE(TarvoEngine::Object, "TarvoEngine", "Object") {}
QV_DEFINE_TYPE(TarvoEngine::Component, "TarvoEngine", "Component") {}
QV_DEFINE_TYPE(TarvoEngine::Behaviour, "TarvoEngine", "Behaviour") {}
QV_DEFINE_TYPE(TarvoEngine::GameBehaviour, "TarvoEngine", "GameBehaviour") {}
QV_DEFINE_TYPE(TarvoEngine::ScriptableObject, "TarvoEngine", "ScriptableObject") {}
QV_DEFINE_TYPE(TarvoEngine::StateMachineBehaviour, "TarvoEngine", "StateMachineBehaviour") {}
QV_DEFINE_TYPE(TarvoEngine::GameObject, "TarvoEngine", "GameObject") {}

namespace TarvoEngine
{
namespace
{
// Where a native object keeps its instance ID; -1 until the first object with one asks.
std::atomic<int32_t> g_OffsetOfInstanceIDInCPlusPlusObject{-1};

// The game object a component forwards to: a component without one raises NullReferenceException.
qv::Ref<GameObject> ForwardTarget(Component* self)
{
    // Asked for again on each forwarded call, not cached. The forwarders dereference the result at
    // once, so a null must not get past here.
    qv::Ref<GameObject> go = self->get_gameObject();
    if (go.IsNull())
        qv::ThrowNullReference();
    return go;
}
} // namespace

// ---- Object ----------------------------------------------------------------------------------

int32_t Object::GetInstanceID()
{
    if (m_NativeObjectPtr == nullptr)
        return 0;
    // Relaxed order is enough because the offset stands alone: no other data is published with it.
    // Threads that race here may each see -1, ask the engine and store its answer; no lock is
    // needed.
    int32_t offset = g_OffsetOfInstanceIDInCPlusPlusObject.load(std::memory_order_relaxed);
    if (offset == -1)
    {
        offset = GetOffsetOfInstanceIDInCPlusPlusObject();
        g_OffsetOfInstanceIDInCPlusPlusObject.store(offset, std::memory_order_relaxed);
    }
    int32_t id;
    // The offset counts bytes, hence the char pointer: with an offset of 8, bytes 8 to 11 become
    // the ID. Copying them avoids reading through a cast int32_t pointer, which alignment and
    // aliasing rules could forbid.
    std::memcpy(&id, static_cast<const char*>(m_NativeObjectPtr) + offset, sizeof id);
    return id;
}

bool Object::Equals(qv::Ref<System::Object> other)
{
    qv::Ref<Object> engineObject = qv::As<Object>(other);
    // The cast gives null both for a null argument and for an object of another class, so the
    // argument itself is tested too. Without this, a destroyed object would equal a string, since
    // the comparison below would see only null. A real null goes on to that comparison.
    if (!other.IsNull() && engineObject.IsNull())
        return false;
    return CompareBaseObjects(this, engineObject);
}

void Object::CheckNullArgument(qv::Ref<System::Object> argument, const char* message)
{
    if (argument.IsNull())
        qv::Raise(qv::New<System::ArgumentException>(System::String::FromUtf8(message)));
}

qv::Ref<Object> Object::Instantiate(qv::Ref<Object> original)
{
    CheckNullArgument(original, kInstantiateNullMessage);
    return Internal_CloneSingle(original);
}

qv::Ref<Object> Object::Instantiate(qv::Ref<Object> original, Vector3 position, Quaternion rotation)
{
    CheckNullArgument(original, kInstantiateNullMessage);
    // A ScriptableObject derives straight from Object and is neither a component nor a game
    // object, so it has nothing to place. The test runs before the internal call, so a refused
    // original leaves no copy behind.
    if (qv::Is<ScriptableObject>(original))
        qv::Raise(qv::New<System::ArgumentException>(
            System::String::FromUtf8("Cannot instantiate a ScriptableObject with a position and rotation")));
    return Internal_InstantiateSingle(original, position, rotation);
}

qv::Ref<Object> Object::Instantiate(qv::Ref<Object> original, Vector3 position, Quaternion rotation,
                                    qv::Ref<Transform> parent)
{
    // The parent is tested before the original. With both null the internal call receives the null
    // original, and the ArgumentException below is not raised here; with a parent given, a null
    // original stops at the check.
    if (parent == nullptr)
        return Internal_InstantiateSingle(original, position, rotation);
    CheckNullArgument(original, kInstantiateNullMessage);
    return Internal_InstantiateSingleWithParent(original, parent, position, rotation);
}

qv::Ref<Object> Object::Instantiate(qv::Ref<Object> original, qv::Ref<Transform> parent, bool instantiateInWorldSpace)
{
    // The same order as in the overload above. Without a parent, instantiateInWorldSpace has no
    // effect.
    if (parent == nullptr)
        return Internal_CloneSingle(original);
    CheckNullArgument(original, kInstantiateNullMessage);
    return Internal_CloneSingleWithParent(original, parent, instantiateInWorldSpace);
}

qv::Ref<Object> Object::FindObjectOfType(qv::Ref<System::Type> type)
{
    // The whole array is built even though one element is used, so this costs as much as the full
    // search.
    qv::Ref<System::Array> all = FindObjectsOfType(type);
    if (all->Length() == 0)
        return nullptr;
    // The array is untyped here, so the element is read through its address. An element is a
    // reference the size of one pointer, which is why the step is sizeof(void*).
    return *static_cast<Object**>(all->ElementAddress(0, sizeof(void*)));
}

// ---- Component: searches on the component's game object ---------------------------------------

qv::Ref<Component> Component::GetComponent(qv::Ref<System::Type> type)
{
    // The answer is the game object's own, so sibling components give the same result for the same
    // type. The missing game object is reported before the search starts.
    return ForwardTarget(this)->GetComponent(type);
}
qv::Ref<Component> Component::GetComponentInChildren(qv::Ref<System::Type> type, bool includeInactive)
{
    return ForwardTarget(this)->GetComponentInChildren(type, includeInactive);
}
qv::Ref<Component> Component::GetComponentInParent(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponentInParent(type);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponents(qv::Ref<System::Type> type)
{
    return ForwardTarget(this)->GetComponents(type);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                          bool includeInactive)
{
    return ForwardTarget(this)->GetComponentsInChildren(type, includeInactive);
}
qv::Ref<qv::Array<qv::Ref<Component>>> Component::GetComponentsInParent(qv::Ref<System::Type> type,
                                                                        bool includeInactive)
{
    return ForwardTarget(this)->GetComponentsInParent(type, includeInactive);
}

qv::Ref<System::String> Component::get_tag()
{
    return ForwardTarget(this)->get_tag();
}
void Component::set_tag(qv::Ref<System::String> value)
{
    ForwardTarget(this)->set_tag(value);
}

// ---- GameObject -------------------------------------------------------------------------------

qv::Ref<GameObject> GameObject::Create(qv::Ref<System::String> name)
{
    qv::Ref<GameObject> go = qv::New<GameObject>();
    // Until this call go is only the managed wrapper; the engine receives it together with the
    // name, so go must be made first and returned last.
    Internal_CreateGameObject(go, name);
    return go;
}

qv::Ref<GameObject> GameObject::Create(qv::Ref<System::String> name, qv::Ref<qv::Array<qv::Ref<System::Type>>> types)
{
    qv::Ref<GameObject> go = Create(name);
    const int32_t n = types->Length();
    // Components are added in array order, after the game object exists. A type listed twice is
    // requested twice, and an empty array leaves the object as Create(name) made it.
    for (int32_t i = 0; i < n; ++i)
        go->Internal_AddComponentWithType((*types)[i]);
    return go;
}

// ---- GameObject: arrays with the Component element class --------------------------------------

qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponents(qv::Ref<System::Type> type)
{
    // Across the three searches the second flag widens the search beyond this game object, the
    // third admits inactive objects and the fourth turns it towards the parents. Here the third is
    // fixed to true. ArrayOfClass answers null unless the engine's array has exactly the Component
    // element class, and otherwise returns a copy.
    return ArrayOfClass<Component>(GetComponentsInternal(type, false, false, true, false, nullptr));
}
qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                           bool includeInactive)
{
    return ArrayOfClass<Component>(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}
qv::Ref<qv::Array<qv::Ref<Component>>> GameObject::GetComponentsInParent(qv::Ref<System::Type> type,
                                                                         bool includeInactive)
{
    // Differs from the search in children by the fourth flag alone.
    return ArrayOfClass<Component>(GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}

// ---- ScriptableObject -------------------------------------------------------------------------

void ScriptableObject::QvAfterNew()
{
    Internal_CreateScriptableObject(this);
}

void ThrowPersistentArgumentType(const qv::TypeInfo* argument, const qv::TypeInfo* expected)
{
    // Names both classes in full, as in "A persistent call's argument is a TarvoEngine.Component
    // where a TarvoEngine.GameObject is expected."
    const std::string message = "A persistent call's argument is a " + qv::FullNameOf(argument) + " where a " +
                                qv::FullNameOf(expected) + " is expected.";
    qv::ThrowArgument(message.c_str());
}

// The messages a state machine sends do nothing unless a script overrides them.
void StateMachineBehaviour::OnStateEnter(qv::Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateUpdate(qv::Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateExit(qv::Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateMove(qv::Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateIK(qv::Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateMachineEnter(qv::Ref<Animator>, int32_t) {}
void StateMachineBehaviour::OnStateMachineExit(qv::Ref<Animator>, int32_t) {}
// The long forms are empty as well and do not pass the call to the short ones, so a script that
// overrides one form is not reached through the other.
void StateMachineBehaviour::OnStateEnter(qv::Ref<Animator>, AnimatorStateInfo, int32_t, Controller) {}
void StateMachineBehaviour::OnStateUpdate(qv::Ref<Animator>, AnimatorStateInfo, int32_t, Controller) {}
void StateMachineBehaviour::OnStateExit(qv::Ref<Animator>, AnimatorStateInfo, int32_t, Controller) {}
void StateMachineBehaviour::OnStateMove(qv::Ref<Animator>, AnimatorStateInfo, int32_t, Controller) {}
void StateMachineBehaviour::OnStateIK(qv::Ref<Animator>, AnimatorStateInfo, int32_t, Controller) {}
void StateMachineBehaviour::OnStateMachineEnter(qv::Ref<Animator>, int32_t, Controller) {}
void StateMachineBehaviour::OnStateMachineExit(qv::Ref<Animator>, int32_t, Controller) {}
} // namespace TarvoEngine

// The forwarding methods generated from Object.api.
#include "Managed/TarvoEngine/Object.api.inc"
