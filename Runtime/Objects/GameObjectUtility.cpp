/*
 * Adds components, builds game objects, destroys objects and answers queries over the transform
 * hierarchy. An add first plans: a recursive check collects the class and its missing
 * requirements, and only a plan that passes reaches the step that produces and attaches
 * components. Hierarchy destruction deactivates, marks and counts the subtree, detaches it, lists
 * it children first and releases its transforms before the objects go into a deletion batch.
 * Callbacks can destroy objects in mid-operation, so several methods keep an instance ID and look
 * it up again before touching the pointer. The installed script rules are the one piece of mutable
 * state shared here.
 */
#include "Runtime/Objects/GameObjectUtility.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <cstring>

// Declarations are enough for classes used only as template arguments of TypeOf and IsDerivedFrom;
// their definitions are not needed here.
class Camera;
class MeshFilter;
class MeshRenderer;
class SphereCollider;
class CapsuleCollider;
class BoxCollider;
class MeshCollider;
class AssetBundle;

namespace
{
// Shared by the component and the game object branch of DestroyObjectChecked, so both report a
// repeated destroy in the same words.
const char kGOUDestroyTwice[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGOUActivationDestroy[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// One entry of the work lists of an add: the class to add.
using AddList = dynamic_array<const TypeRecord*>;

// Null until SetScriptComponentRules installs a table. The adding code tests it before each use
// and then skips the script check and setup.
const ScriptComponentRules* g_ScriptComponentRules = nullptr;

// A derived class counts too, so a requirement for a base class is met by a component of a
// subclass.
bool HoldsComponentDerivedFrom(const GameObject& go, const TypeRecord* type)
{
    return go.QueryComponentByType(type) != nullptr;
}

// The counterpart of HoldsComponentDerivedFrom for classes that are accepted but not yet attached.
// The planning step asks both, because nothing is added to the game object until the whole plan
// has passed.
bool PendingHoldsDerivedFrom(const AddList& pending, const TypeRecord* type)
{
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending[i]->IsDerivedFrom(type))
            return true;
    return false;
}

// The first existing component (list order) whose class lies in the range of a class that
// conflicts with `type`.
Component* FindConflictingComponent(const GameObject& go, const TypeRecord* type)
{
    const ComponentTypeSet conflicts = GetConflictingComponents(type);
    if (conflicts.count == 0)
        return nullptr;
    const dynamic_array<ComponentPair>& components = go.GetComponentContainer();
    for (size_t i = 0; i < components.size(); ++i)
    {
        // The index is made unsigned so that one comparison tests both ends of a class range. With
        // a start of 40 and a count of 3, indices 40, 41 and 42 give 0, 1 and 2 and match; 39
        // wraps round to a huge number and does not.
        const uint32_t index = static_cast<uint32_t>(components[i].typeIndex);
        for (size_t k = 0; k < conflicts.count; ++k)
            if (index - conflicts.types[k]->runtimeTypeIndex < conflicts.types[k]->descendantCount)
                return components[i].component;
    }
    return nullptr;
}

bool CanAddComponent(const GameObject& go, const TypeRecord* type)
{
    // A class limited to one instance is also blocked by an existing component of a derived class,
    // not just by one of exactly this class.
    if (!IsComponentAllowedSeveralTimes(type) && HoldsComponentDerivedFrom(go, type))
        return false;
    return FindConflictingComponent(go, type) == nullptr;
}

// The error string is optional throughout the adding code. Callers with a fixed text use this
// helper; those that format a message test the pointer themselves, so no formatting is done for
// nothing.
void SetError(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
}

// An abstract requirement cannot be produced automatically, and there may be several concrete
// classes to choose from. The add is therefore refused and the caller is told the candidates:
// concrete classes A and B give the text 'A' or 'B'.
bool CheckRequiredTypeIsConcrete(const GameObject& go, const TypeRecord* required, core::string* error)
{
    if (!required->isAbstract)
        return true;
    if (error != nullptr)
    {
        dynamic_array<const TypeRecord*> concrete(kMemTempAlloc);
        FindAllDerivedTypes(required, concrete, 1);
        core::string names;
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            if (i != 0)
                names += " or ";
            names += "'";
            names += concrete[i]->className;
            names += "'";
        }
        *error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                        names.c_str(), go.GetName());
    }
    return false;
}

// Works out what an add needs without changing the game object. It calls itself for each missing
// requirement, so a refusal anywhere below refuses the whole request. The order of the checks
// decides which message is reported when several rules are broken at once.
bool CollectComponentsToAdd(const GameObject& go, const TypeRecord* type, AddList& toAdd, AddList& pending,
                            core::string* error)
{
    const char* className = type->className;
    if (go.GetActivationState() & kBeingDestroyed)
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!type->IsDerivedFrom(TypeOf<Component>()))
    {
        if (error != nullptr)
            *error = Format("Can't add component because '%s' is not derived from Component.", className);
        return false;
    }
    // Only conflicts with components already on the game object are found here; the loop after it
    // covers classes accepted earlier in the same plan.
    if (Component* existing = FindConflictingComponent(go, type))
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                            "component!",
                            className, go.GetName(), existing->GetClassName());
        return false;
    }
    const ComponentTypeSet conflicts = GetConflictingComponents(type);
    for (size_t p = 0; p < pending.size(); ++p)
        for (size_t k = 0; k < conflicts.count; ++k)
            if (pending[p]->IsDerivedFrom(conflicts.types[k]))
            {
                if (error != nullptr)
                    *error = Format("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                                    "component!",
                                    className, go.GetName(), conflicts.types[k]->className);
                return false;
            }
    // Conflicts with existing components were ruled out above, so a refusal at this point can only
    // come from the single-instance rule. That is why the message speaks of a component already
    // added.
    if (!CanAddComponent(go, type))
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because such a component is already added to the game "
                            "object!",
                            className, go.GetName());
        return false;
    }
    if (go.IsPersistent() && (go.GetHideFlags() & kHideFlagNotEditable) != 0)
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s' to %s because the game object is a generated prefab and can only "
                            "be modified through an AssetPostprocessor.",
                            className, go.GetName());
        return false;
    }
    if (type->isAbstract)
    {
        if (error != nullptr)
            *error = Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                            "derived from '%s' instead.",
                            className, className);
        return false;
    }
    // The class is noted before its requirements are visited. If A requires B and B requires A,
    // the visit to B finds A in this list and skips it; noted later, the two would recurse without
    // end.
    pending.push_back(type);
    const ComponentTypeSet required = GetRequiredComponents(type);
    for (size_t i = 0; i < required.count; ++i)
    {
        const TypeRecord* r = required.types[i];
        // A requirement already met, by an existing component or by a planned one, is not added a
        // second time.
        if (HoldsComponentDerivedFrom(go, r) || PendingHoldsDerivedFrom(pending, r))
            continue;
        if (!CheckRequiredTypeIsConcrete(go, r, error) || !CollectComponentsToAdd(go, r, toAdd, pending, error))
            return false;
    }
    // Appended after the requirements, so the list is in creation order. If A requires B and B
    // requires C, pending fills as A, B, C while this list becomes C, B, A. The requested class is
    // therefore the last entry, which AddComponent relies on.
    toAdd.push_back(type);
    return true;
}

// Produces, attaches, resets and announces one component. The rules were checked by the planning
// step, so little is tested again here. A null result does not always come with a message: when a
// callback destroys the new component, the error stays as it was.
Component* AddComponentInternal(GameObject& go, const TypeRecord* type, void* scriptClass, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    // Only the exact Transform class is refused. A class derived from Transform goes on and
    // replaces the existing transform further down.
    if (type == TypeOf<Transform>() && go.QueryComponentExactType(TypeOf<Transform>()) != nullptr)
    {
        SetError(error, "Can't add a Transform component because one is already added.");
        return nullptr;
    }
    Object* made = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
    {
        if (error != nullptr)
            *error = Format("Failure to create component of type '%s' (0x%08X)", type->className,
                            static_cast<uint32_t>(type->persistentTypeID));
        return nullptr;
    }
    Component* component = static_cast<Component*>(made);
    component->ResetDefaults();
    if (type->IsDerivedFrom(TypeOf<Transform>()))
    {
        // A game object keeps a single transform, so a second one takes over the place of the
        // first instead of being appended. Without an earlier transform the new one is attached
        // like other components, but with the flag set to true.
        if (go.QueryTransform() != nullptr)
        {
            // Takes the old transform's parent, children and first place; the old one is destroyed.
            go.ReplaceTransform(static_cast<Transform*>(component));
            static_cast<Transform*>(component)->ResetReplacement();
        }
        else
        {
            go.AttachComponentWithoutAwake(component, true);
            component->ResetDefaults();
            component->ResetWithContext();
        }
    }
    else
    {
        go.AttachComponentWithoutAwake(component, false);
        if (scriptClass != nullptr && g_ScriptComponentRules != nullptr)
        {
            // The ID is read before setup runs, because setup may destroy the component and the
            // pointer could then no longer be read. The lookup afterwards compares addresses
            // without dereferencing the old one. Script setup also comes before the resets below,
            // which therefore run on a component that already has its script.
            const int32_t added = component->GetInstanceID();
            if (!g_ScriptComponentRules->setup(*component, scriptClass) || InstanceIDToObjectNoLoad(added) != component)
                return nullptr;
        }
        component->ResetDefaults();
        component->ResetWithContext();
    }
    // Receivers of the message may destroy the new component. The ID taken beforehand shows
    // whether it still exists, and OnAfterLoad is called only if it does.
    const int32_t id = component->GetInstanceID();
    MessageData data = MessageData::FromObject(TypeOf<Component>(), component);
    go.SendMessage(kOnDidAddComponent, data);
    if (InstanceIDToObjectNoLoad(id) != component)
        return nullptr;
    component->OnAfterLoad(4);
    return component;
}

// A null result has two causes, which the flag tells apart: false when no class has the name, true
// when the class exists but is not a component. AddComponentByName picks its message from it. The
// 12 is the length of the "TarvoEngine." prefix.
const TypeRecord* FindComponentClass(const char* name, bool& exists)
{
    if (strncmp(name, "TarvoEngine.", 12) == 0)
        name += 12;
    const TypeRecord* type = FindTypeByName(name);
    exists = type != nullptr;
    if (type != nullptr && !type->IsDerivedFrom(TypeOf<Component>()))
        return nullptr;
    return type;
}

// The game object of a child transform, when the child is that game object's own transform. A
// transform naming another game object (an ancestor's, in damaged data) would bring the walk back
// to that game object for ever: it stops there, with an error.
GameObject* ChildGameObjectForWalk(Transform& child)
{
    // A child without a game object gives null without an error; only a transform that its game
    // object does not recognise as its own is reported.
    GameObject* go = child.GetGameObjectPtr();
    if (go == nullptr || go->QueryTransform() == &child)
        return go;
    ErrorStringObject("Transform hierarchy has a game object cycle; the walk stops at this transform",
                      child.GetInstanceID());
    return nullptr;
}

// Pre-order over the transform children: marks each game object as being destroyed and counts
// what the batches will hold. A game object in the middle of an activation change keeps its
// subtree.
size_t PrepareHierarchyForDestroy(GameObject& root)
{
    // Each accepted game object counts for itself and its components: a root with 3 components and
    // a child with 2 give 4 + 3 = 7. Zero can only mean that the root itself was refused.
    size_t count = 0;
    dynamic_array<GameObject*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty())
    {
        GameObject* go = stack.back();
        stack.pop_back();
        // Skipping here leaves out the children as well, since they are pushed only further down.
        // The skipped game object does not get its mark from this walk, and
        // CollectHierarchyPostOrder uses that mark to leave it out too.
        if (go->GetActivationState() & 0xF)
        {
            ErrorStringObject(kGOUActivationDestroy, go->GetInstanceID());
            continue;
        }
        go->WillDestroyGameObject();
        count += go->GetComponentCount() + 1;
        // Pushed from last to first, because the stack hands back the newest entry first; the
        // children are then visited in their own order.
        if (Transform* t = go->QueryTransform())
            for (size_t i = t->GetChildrenCount(); i-- > 0;)
                if (GameObject* child = ChildGameObjectForWalk(t->GetChild(i)))
                    stack.push_back(child);
    }
    return count;
}

// Post-order: every child's subtree (in child order) before its parent.
void CollectHierarchyPostOrder(GameObject& root, dynamic_array<GameObject*>& order)
{
    // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack.
    // Each frame remembers which child comes next. For a root R with children A and B, where A has
    // a child C, the resulting order is C, A, B, R.
    struct Frame
    {
        GameObject* go;
        size_t next;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    stack.push_back({&root, 0});
    while (!stack.empty())
    {
        // This reference is valid only until something is pushed, since growing the array may move
        // the frames. The child index is advanced before the push, and the loop restarts straight
        // after it.
        Frame& top = stack.back();
        Transform* t = top.go->QueryTransform();
        if (t != nullptr && top.next < t->GetChildrenCount())
        {
            Transform& childTransform = t->GetChild(top.next++);
            GameObject* child = childTransform.GetGameObjectPtr();
            if (child != nullptr && child->QueryTransform() != &childTransform)
                child = nullptr; // reported by the walk before
            // Only children marked by the preparing walk are entered. A subtree that walk refused
            // stays out of the deletion order.
            if (child != nullptr && (child->GetActivationState() & kBeingDestroyed))
                stack.push_back({child, 0});
            continue;
        }
        order.push_back(top.go);
        stack.pop_back();
    }
}

// Adds a separator only where one is missing: "/App" and "/App/" both become "/App/Data" for the
// name "Data", and an empty path becomes just "Data".
void AppendPath(core::string& path, const char* name)
{
    if (!path.empty() && path.back() != '/')
        path += "/";
    path += name;
}

// Creation is tried only when the folder does not exist yet. The path comes back unchanged on
// success, so an empty result is the one sign of failure for callers.
core::string ExistingOrCreatedFolder(const core::string& folder)
{
    if (folder.empty())
        return core::string();
    if (IsDirectoryCreated(folder.c_str()) || CreateDirectoryRecursive(folder.c_str()))
        return folder;
    return core::string();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Adding components and creating game objects

Component* AddComponent(GameObject& go, const TypeRecord* type, core::string* error)
{
    // The null script class makes this a plain add: neither the script check nor the script setup
    // runs.
    return AddComponent(go, type, nullptr, error);
}

// The pointer is kept and the table is not copied, so it must stay alive for as long as it is
// installed. Passing null takes the rules out again.
void SetScriptComponentRules(const ScriptComponentRules* rules)
{
    NoteSeamInstalled("SetScriptComponentRules", rules != nullptr);
    g_ScriptComponentRules = rules;
}

Component* AddComponent(GameObject& go, const TypeRecord* type, void* scriptClass, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    // Both lists start empty for each request. The first receives the creation order, the second
    // the classes already accepted, including those whose requirements are still being worked out.
    AddList toAdd(kMemTempAlloc);
    AddList pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(go, type, toAdd, pending, error) || toAdd.empty())
        return nullptr;
    // The script rules come after the class rules and the native requirements.
    if (scriptClass != nullptr && g_ScriptComponentRules != nullptr &&
        !g_ScriptComponentRules->check(go, scriptClass, error))
        return nullptr;
    // Holds the result of the latest creation. As the requested class is last in the list, the
    // loop ends with that component, or with null if its creation failed.
    Component* last = nullptr;
    for (size_t i = 0; i < toAdd.size(); ++i)
    {
        // Each creation writes to its own string, which is then appended. Passing the caller's
        // string directly would let a later message overwrite an earlier one.
        core::string own;
        // Requirements come first; the requested class, last, is the one of the script class.
        last = AddComponentInternal(go, toAdd[i], i + 1 == toAdd.size() ? scriptClass : nullptr,
                                    error != nullptr ? &own : nullptr);
        if (error != nullptr)
            *error += own;
    }
    return last;
}

Component* AddComponent(GameObject& go, const TypeRecord* type)
{
    // The message decides whether something is logged, not the returned pointer. A null result
    // without a message stays silent, and a message about a requirement is logged even if the
    // requested component was made.
    core::string error;
    Component* added = AddComponent(go, type, &error);
    if (!error.empty())
        ErrorStringObject(error.c_str(), go.GetInstanceID());
    return added;
}

Component* AddComponentByName(GameObject& go, const char* name, core::string* error)
{
    if (name == nullptr)
        return nullptr;
    bool exists = false;
    const TypeRecord* type = FindComponentClass(name, exists);
    if (type != nullptr)
        return AddComponent(go, type, error);
    // The prefix is dropped again for the message because FindComponentClass moved only its own
    // copy of the pointer.
    const char* shown = strncmp(name, "TarvoEngine.", 12) == 0 ? name + 12 : name;
    if (error != nullptr)
        *error = exists ? Format("Can't add component because '%s' is not derived from Component.", shown)
                        : Format("Can't add component because class '%s' doesn't exist!", shown);
    return nullptr;
}

void AddComponentsByName(GameObject& go, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        // A null name ends the list instead of being skipped: with {"A", nullptr, "B"} only A is
        // added.
        if (name == nullptr)
            break;
        core::string error;
        if (AddComponentByName(go, name, &error) == nullptr && !error.empty())
            ErrorString(error.c_str());
    }
}

// The type must be a class derived from Component, as the cast does not check it. Required classes
// are not added, and the message announcing a new component is not sent, unlike in AddComponent.
Component* AddComponentUnchecked(GameObject& go, const TypeRecord* type)
{
    Object* made = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return nullptr;
    Component* component = static_cast<Component*>(made);
    go.AttachComponentWithoutAwake(component, false);
    component->ResetDefaults();
    component->ResetWithContext();
    component->OnAfterLoad(4);
    return component;
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          std::initializer_list<const char*> components)
{
    GameObject* go =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetHideFlags(hideFlags);
    go->ResetDefaults();
    go->SetName(name);
    go->OnAfterLoad(4);
    if (activate)
        go->Activate();
    // The components are added last. When activation was requested, they therefore join a game
    // object on which Activate has already been called.
    AddComponentsByName(*go, components);
    return *go;
}

GameObject& CreateGameObject(const char* name, std::initializer_list<const char*> components)
{
    return CreateGameObjectWithHideFlags(name, true, 0, components);
}

GameObject& CreateGameObjectFromScript(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", {"Transform"});
}

GameObject* CreatePrimitive(int type)
{
    struct PrimitiveShape
    {
        const char* name;
        const char* collider;
    };
    // The type number is the index into this table, so the order of the entries is part of the
    // interface. Type 2, for example, makes a Cylinder with a CapsuleCollider. The range test
    // below must follow the table if entries are added.
    static const PrimitiveShape kShapes[] = {{"Sphere", "SphereCollider"},    {"Capsule", "CapsuleCollider"},
                                             {"Cylinder", "CapsuleCollider"}, {"Cube", "BoxCollider"},
                                             {"Plane", "MeshCollider"},       {"Quad", "MeshCollider"}};
    if (type < 0 || type > 5)
        return nullptr;
    // The transform arrives through the requirements. Meshes, materials and collider sizes come
    // with the rendering and physics modules.
    return &CreateGameObject(kShapes[type].name, {"MeshFilter", kShapes[type].collider, "MeshRenderer"});
}

// ---------------------------------------------------------------------------------------------
// Destroying objects and removing components

namespace
{
// The object itself, or for a game object the first guarded component on it or below it.
Object* FindGuardedObject(Object& object)
{
    if ((object.GetHideFlags() & kHideFlagDontAllowDestruction) != 0)
        return &object;
    // Anything other than a game object, components included, is judged by its own flags alone.
    if (!object.IsDerivedFrom<GameObject>())
        return nullptr;
    dynamic_array<GameObject*> stack(kMemTempAlloc);
    stack.push_back(static_cast<GameObject*>(&object));
    while (!stack.empty())
    {
        GameObject* go = stack.back();
        stack.pop_back();
        if ((go->GetHideFlags() & kHideFlagDontAllowDestruction) != 0)
            return go;
        for (const ComponentPair& pair : go->GetComponentContainer())
            if (pair.component != nullptr && (pair.component->GetHideFlags() & kHideFlagDontAllowDestruction) != 0)
                return pair.component;
        // Children are pushed in order and taken from the end, so the last child's subtree is
        // searched first. If several objects are guarded, this decides which one is named in the
        // error.
        if (Transform* t = go->QueryTransform())
            for (size_t i = 0; i < t->GetChildrenCount(); ++i)
                if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                    stack.push_back(child);
    }
    return nullptr;
}
} // namespace

// A null object counts as allowed. The error names the guarded object that was found, which may be
// a component or a child and not the object passed in.
bool CheckDestroyAllowed(Object* object)
{
    Object* guarded = object != nullptr ? FindGuardedObject(*object) : nullptr;
    if (guarded == nullptr)
        return true;
    ErrorFormatObject(guarded->GetInstanceID(), "Destroying object \"%s\" is not allowed at this time.",
                      guarded->GetName());
    return false;
}

// Records whether the flag was already set, which makes nested guards work: the inner one finds it
// set and leaves it for the outer one to clear. Only a reference is held, so the object must
// outlive the guard.
ScopedDestructionGuard::ScopedDestructionGuard(Object& object)
    : m_Object(object), m_WasGuarded((object.GetHideFlags() & kHideFlagDontAllowDestruction) != 0)
{
    m_Object.SetHideFlags(m_Object.GetHideFlags() | kHideFlagDontAllowDestruction);
}

ScopedDestructionGuard::~ScopedDestructionGuard()
{
    if (!m_WasGuarded)
        m_Object.SetHideFlags(m_Object.GetHideFlags() & ~kHideFlagDontAllowDestruction);
}

bool CanRemoveComponent(Component& component, core::string* error)
{
    GameObject* go = component.GetGameObjectPtr();
    // A component that is detached, or not in its game object's list, is refused without a
    // message, and the error string keeps its old content.
    if (go == nullptr || go->GetComponentIndex(&component) < 0)
        return false;
    const TypeRecord* type = component.GetTypeRecord();
    // Matches the exact class only. Classes derived from Transform are stopped later, in
    // DestroyObjectChecked, where the check applies even to a forced destroy.
    if (type == TypeOf<Transform>())
    {
        if (error != nullptr)
            *error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please "
                            "call 'Destroy' on the game object instead. Destroying the transform component is not "
                            "allowed.",
                            go->GetName());
        return false;
    }
    core::string dependents;
    // Counts the components of exactly this class, including the one to be removed. From 2 upwards
    // another one remains to serve the dependents, so the removal is allowed even when dependents
    // were found.
    size_t sameKind = 0;
    const dynamic_array<ComponentPair>& components = go->GetComponentContainer();
    for (size_t i = 0; i < components.size(); ++i)
    {
        Component* c = components[i].component;
        if (c == nullptr)
            continue;
        const ComponentTypeSet required = GetRequiredComponents(c->GetTypeRecord());
        for (size_t k = 0; k < required.count; ++k)
        {
            if (required.types[k] == type)
            {
                if (!dependents.empty())
                    dependents += ", ";
                dependents += c->GetClassName();
                // Stops at the first match so that one component is not listed twice in the
                // message.
                break;
            }
        }
        if (c->GetTypeRecord() == type)
            ++sameKind;
    }
    if (sameKind < 2 && !dependents.empty())
    {
        if (error != nullptr)
            *error = Format("Can't remove %s because %s depends on it", type->className, dependents.c_str());
        return false;
    }
    if (error != nullptr)
        *error = "";
    return true;
}

void DestroyGameObjectHierarchy(GameObject& go)
{
    // Deactivation has to come before the preparing walk, which refuses a game object whose
    // activation change is still under way.
    go.Deactivate(0);
    const size_t count = PrepareHierarchyForDestroy(go);
    Transform* t = go.QueryTransform();
    if (t != nullptr)
        t->RemoveFromParent(1);
    if (count == 0)
        return;

    // The order is collected before the transforms are released, because the walk follows their
    // child links and the release cuts them.
    dynamic_array<GameObject*> order(kMemTempAlloc);
    if (go.GetActivationState() & kBeingDestroyed)
        CollectHierarchyPostOrder(go, order);
    // The destructors run on the deletion worker: no transform of the subtree may still point at
    // a block, a parent or a child by then.
    if (t != nullptr)
        t->ReleaseSubtreeForDestroy();

    DeleteBatch batch;
    BeginDeleteBatch(batch, count);
    for (size_t i = 0; i < order.size(); ++i)
    {
        GameObject* member = order[i];
        // Components go into the batch ahead of their game object, and empty slots in the list are
        // skipped.
        dynamic_array<ComponentPair>& components = member->GetComponentContainerInternal();
        for (size_t k = 0; k < components.size(); ++k)
            if (components[k].component != nullptr)
                AppendToDeleteBatch(components[k].component, batch);
        AppendToDeleteBatch(member, batch);
    }
    FlushDeleteBatch(batch);
}

// The return value is 0 on every path, refusals included, so a caller cannot read the outcome from
// it. The force argument only skips CanRemoveComponent; the other refusals still apply.
int DestroyObjectChecked(Object* object, bool force)
{
    if (object == nullptr)
        return 0;
    const bool immediateForbidden = (GetDisallowedOperationFlags() & kDisallowDestroyImmediate) != 0;
    if (object->IsDerivedFrom<Component>())
    {
        Component* component = static_cast<Component*>(object);
        GameObject* go = component->GetGameObjectPtr();
        // A component without a game object has no list to leave and no activation state to check,
        // so it is destroyed directly, even while immediate destruction is forbidden.
        if (go == nullptr)
        {
            component->WillDestroy();
            DestroySingleObject(component);
            return 0;
        }
        if (immediateForbidden)
        {
            ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              component->GetInstanceID());
            return 0;
        }
        if (go->GetActivationState() & kBeingDestroyed)
        {
            ErrorString(kGOUDestroyTwice);
            return 0;
        }
        if (go->GetActivationState() & 0xF)
        {
            ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                              go->GetInstanceID());
            return 0;
        }
        if (!force)
        {
            core::string error;
            if (!CanRemoveComponent(*component, &error))
            {
                if (!error.empty())
                    ErrorStringObject(error.c_str(), component->GetInstanceID());
                return 0;
            }
        }
        // Reached by a forced destroy of a Transform, and by transforms of derived classes, which
        // CanRemoveComponent does not stop as such.
        if (component->IsDerivedFrom<Transform>())
        {
            ErrorFormatObject(component->GetInstanceID(),
                              "Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                              "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                              component->GetClassName(), go->GetName(), component->GetClassName());
            return 0;
        }
        // Deactivate and WillDestroy may run callbacks that destroy this same component. After
        // each of them the saved ID is looked up, and the work ends there if the object is gone,
        // as going on would use a dangling pointer.
        const int32_t id = component->GetInstanceID();
        if (go->IsActive())
        {
            component->Deactivate(1);
            if (InstanceIDToObjectNoLoad(id) == nullptr)
                return 0;
        }
        component->WillDestroy();
        if (InstanceIDToObjectNoLoad(id) == nullptr)
            return 0;
        // Looked up only now, since the callbacks above may have changed the component list and an
        // earlier index could point at another entry. The entry is removed before the object is
        // destroyed, so the list keeps no pointer to it.
        const int index = go->GetComponentIndex(component);
        if (index < 0)
            ErrorString("Component Removing internal failure");
        else
            go->RemoveComponentAtIndex(static_cast<size_t>(index));
        DestroySingleObject(component);
        return 0;
    }
    if (object->IsDerivedFrom<GameObject>())
    {
        GameObject* go = static_cast<GameObject*>(object);
        if (immediateForbidden)
        {
            ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              go->GetInstanceID());
            return 0;
        }
        if (go->GetActivationState() & kBeingDestroyed)
        {
            ErrorString(kGOUDestroyTwice);
            return 0;
        }
        if (go->GetActivationState() & 0xF)
        {
            ErrorStringObject(kGOUActivationDestroy, go->GetInstanceID());
            return 0;
        }
        Transform* t = go->QueryTransform();
        // The parent matters because it may be in the middle of activating or deactivating its
        // children; destroying one of them at that moment would take it out of the hierarchy being
        // processed.
        GameObject* parentGO = t != nullptr && t->GetParent() != nullptr ? t->GetParent()->GetGameObjectPtr() : nullptr;
        if (parentGO != nullptr && (parentGO->GetActivationState() & (kActivatingChildren | kDeactivatingChildren)))
        {
            ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                              go->GetInstanceID());
            return 0;
        }
        DestroyGameObjectHierarchy(*go);
        return 0;
    }
    // The live record, filled when the bundles' module registers its class; never derived from before.
    if (object->IsDerivedFrom<AssetBundle>())
    {
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                          "an AssetBundle.",
                          object->GetInstanceID());
        return 0;
    }
    DestroySingleObject(object);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Queries

void SendMessageToEveryone(const MessageDescriptor& message, MessageData& data)
{
    // The receivers are fixed as a list of IDs before the first message goes out, so game objects
    // created by a receiver are not reached. Activity is tested just before each send, so one that
    // was deactivated in the meantime is left out.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindObjectIDsOfType(TypeOf<GameObject>(), ids, false);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Receivers may destroy other game objects: look each one up again.
        Object* o = InstanceIDToObjectNoLoad(ids[i]);
        if (o == nullptr)
            continue;
        GameObject* go = static_cast<GameObject*>(o);
        if (go->IsActive())
            go->SendMessage(message, data);
    }
}

void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result)
{
    // Matches are appended and the result is not cleared first. Without the lists it stays
    // untouched.
    GameObjectActiveLists* lists = GetGameObjectActiveLists();
    if (lists == nullptr)
        return;
    // The list is circular and its head is a plain marker without an owner to read. The walk
    // starts after the head and ends on coming back to it, or at a null link.
    for (GameObjectListNode* n = lists->tagged.next; n != nullptr && n != &lists->tagged; n = n->next)
        if (n->owner->GetTag() == tag)
            result.push_back(n->owner);
}

Component* FindMainCamera()
{
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    // Tag 5 is the "MainCamera" tag named in the header.
    FindGameObjectsWithTag(5, tagged);
    for (size_t i = 0; i < tagged.size(); ++i)
    {
        // One camera is looked up per game object. If it is disabled, the search moves on to the
        // next tagged game object.
        Component* camera = tagged[i]->QueryComponentByType(TypeOf<Camera>());
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

GameObject* FindGameObject(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    Transform* t = FindActiveTransformByPath(path);
    return t != nullptr ? t->GetGameObjectPtr() : nullptr;
}

Component* GetComponentInParents(GameObject& go, const TypeRecord* type)
{
    // The search begins at the game object itself, so its own component wins over one on a parent,
    // and the nearest parent wins over those further up. Whether an owner is active is not
    // checked.
    for (Transform* t = go.QueryTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (Component* c = owner->QueryComponentByType(type))
            return c;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& root, bool includeInactive, const TypeRecord* type,
                             dynamic_array<Component*>& result)
{
    // Matches are appended to the result in pre-order: a game object's own components come before
    // those of its children. The type must not be null, since its range is read directly.
    dynamic_array<GameObject*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty())
    {
        GameObject* go = stack.back();
        stack.pop_back();
        // An inactive game object is only left out of the matches; its children are still walked.
        if (includeInactive || go->IsActive())
        {
            const dynamic_array<ComponentPair>& components = go->GetComponentContainer();
            // The same unsigned range test as in FindConflictingComponent: an index below the
            // start of the range wraps round to a large number and fails.
            for (size_t i = 0; i < components.size(); ++i)
                if (static_cast<uint32_t>(components[i].typeIndex) - type->runtimeTypeIndex < type->descendantCount)
                    result.push_back(components[i].component);
        }
        // Pushing in reverse lets the first child come off the stack first: for children A and B,
        // B is pushed, then A, and A is visited next.
        if (Transform* t = go->QueryTransform())
            for (size_t i = t->GetChildrenCount(); i-- > 0;)
                if (GameObject* child = ChildGameObjectForWalk(t->GetChild(i)))
                    stack.push_back(child);
    }
}

core::string ObjectToString(Object* object)
{
    if (object == nullptr)
        return core::string("null");
    return Format("%s (TarvoEngine.%s)", object->GetName(), object->GetClassName());
}

core::string GetHierarchyPath(Object* object)
{
    GameObject* go = nullptr;
    if (object != nullptr && object->IsDerivedFrom<Component>())
        go = static_cast<Component*>(object)->GetGameObjectPtr();
    else if (object != nullptr && object->IsDerivedFrom<GameObject>())
        go = static_cast<GameObject*>(object);
    if (go == nullptr)
        return core::string();
    // The path is built from transforms, so a game object without one gives an empty string as
    // well.
    Transform* t = go->QueryTransform();
    if (t == nullptr)
        return core::string();
    return t->GetPath();
}

core::string FormatHierarchyPathForMessage(Object* object)
{
    const core::string path = GetHierarchyPath(object);
    // An empty path gives an empty text, so a caller can append the result without leaving a label
    // with nothing behind it.
    if (path.empty())
        return core::string();
    return Format("Scene hierarchy path \"%s\"", path.c_str());
}

// Only composes the path. Unlike the two folders below, this one is neither checked nor created.
core::string GetDataPath()
{
    core::string path = GetApplicationFolderPath();
    AppendPath(path, "Data");
    return path;
}

core::string GetPersistentDataPath()
{
    return ExistingOrCreatedFolder(GetPlatformDocumentsPath());
}

core::string GetCachesFolderPath()
{
    return ExistingOrCreatedFolder(GetPlatformCachesPath());
}

// Points to a string literal, which lives as long as the program; the caller must not free it.
const char* GetSharedFolderName()
{
    return "Shared";
}
