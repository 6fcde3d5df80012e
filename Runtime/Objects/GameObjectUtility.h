#pragma once
// High-level operations over game objects: the component rules of adding (requirements,
// conflicts, single instances), creating game objects, the guarded immediate destroy and component
// removal, hierarchy destruction through deletion batches, and the queries over game objects
// (broadcasts, tags, component searches, hierarchy paths, application folders).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameObject.h"

#include <initializer_list>

// --- adding components and creating game objects ---------------------------------------------

// Adds a component of the class together with the classes it requires (requirements first).
// Refusals leave the game object unchanged and put their message into `error` (when not null);
// nothing is logged. Returns the requested component, null when refused.
Component* AddComponent(GameObject& go, const TypeRecord* type, core::string* error);
// The same; a refusal's message is logged as an error with the game object as context.
Component* AddComponent(GameObject& go, const TypeRecord* type);
// A script component (`type` GameBehaviour) of a managed script class: the script rules (below)
// check the class before anything is added and give the new component its script.
Component* AddComponent(GameObject& go, const TypeRecord* type, void* scriptClass, core::string* error);

// The script rules of adding, installed by the scripting layer (none: a script component is added
// without a script).
struct ScriptComponentRules
{
    // False, with the reason in `error` (when not null), when the class may not be added.
    bool (*check)(const GameObject& go, void* scriptClass, core::string* error);
    // Gives a new script component its script; false when the component is gone afterwards.
    bool (*setup)(Component& component, void* scriptClass);
};
void SetScriptComponentRules(const ScriptComponentRules* rules);
// By class name ("TarvoEngine." in front is ignored).
Component* AddComponentByName(GameObject& go, const char* name, core::string* error);
// Adds each named component; every failure is logged.
void AddComponentsByName(GameObject& go, std::initializer_list<const char*> names);
// No rule check and no message: produce, append, reset, after-load.
Component* AddComponentUnchecked(GameObject& go, const TypeRecord* type);

// A new active game object with the named components.
GameObject& CreateGameObject(const char* name, std::initializer_list<const char*> components = {});
GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          std::initializer_list<const char*> components = {});
// "New Game Object" for a null name; the game object has a Transform.
GameObject& CreateGameObjectFromScript(const char* name);
// Types 0..5 (sphere, capsule, cylinder, cube, plane, quad); null for any other value.
GameObject* CreatePrimitive(int type);

// --- destroying objects and removing components ----------------------------------------------

// Destroys a component (it leaves its game object first), a game object with its children and
// components, or any other object; refuses, with a logged error, what would corrupt state.
int DestroyObjectChecked(Object* object, bool force);
// Children first (deepest first), each game object after its own components; the objects are
// freed in deletion batches.
void DestroyGameObjectHierarchy(GameObject& go);
// False (with the reason in `error`) while another component requires this one.
bool CanRemoveComponent(Component& component, core::string* error);
// False, after a logged error, for an object whose hide flags forbid destruction, and for a game
// object that holds such an object on it or below it (its destruction would take that one too).
bool CheckDestroyAllowed(Object* object);

// Forbids the object's destruction while it runs callbacks that may try it (its state is on the
// stack); the earlier setting comes back at the end of the scope.
class ScopedDestructionGuard
{
  public:
    explicit ScopedDestructionGuard(Object& object);
    ~ScopedDestructionGuard();
    ScopedDestructionGuard(const ScopedDestructionGuard&) = delete;
    ScopedDestructionGuard& operator=(const ScopedDestructionGuard&) = delete;

  private:
    Object& m_Object;
    bool m_WasGuarded;
};

// --- queries -----------------------------------------------------------------------------------

// Sends the message to every loaded game object that is active in the hierarchy.
void SendMessageToEveryone(const MessageDescriptor& message, MessageData& data);
// Active game objects with the tag, most recently activated first.
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result);
// The enabled Camera of the first active game object tagged "MainCamera" that has one.
Component* FindMainCamera();
// The first active game object whose name or path matches ("/" first: roots only).
GameObject* FindGameObject(const char* path);
Component* GetComponentInParents(GameObject& go, const TypeRecord* type);
void GetComponentsInChildren(GameObject& go, bool includeInactive, const TypeRecord* type,
                             dynamic_array<Component*>& result);
// "null", or "<name> (TarvoEngine.<class>)".
core::string ObjectToString(Object* object);
// "Root/Child/Object" for a game object or component; empty for anything else.
core::string GetHierarchyPath(Object* object);
core::string FormatHierarchyPathForMessage(Object* object);

// Application folders.
core::string GetDataPath();
// Created when missing; empty when the folder is unknown or cannot be created.
core::string GetPersistentDataPath();
core::string GetCachesFolderPath();
const char* GetSharedFolderName();
