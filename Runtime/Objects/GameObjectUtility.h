#pragma once
// High-level operations over game objects: adding a component by class, the guarded immediate
// destroy and broadcasting a message to every active game object. These are the base forms; the
// component rules (requirements, conflicts, scripts) and batched deletion extend them.
#include "Runtime/Objects/GameObject.h"

// Creates a component of the class, adds it (a transform goes to the front or replaces the
// existing one), runs its reset steps and sends "OnDidAddComponent". Null for a class that is not
// a concrete component.
Component* AddComponent(GameObject& go, const TypeRecord* type);

// Destroys a component (it leaves its game object first) or a game object with its children and
// components; refuses, with a logged error, what would corrupt state. Any other object is deleted.
int DestroyObjectChecked(Object* object, bool force);
void DestroyGameObjectHierarchy(GameObject& go);

// Sends the message to every loaded game object that is active in the hierarchy.
void SendMessageToEveryone(const MessageDescriptor& message, MessageData& data);
