#include "Runtime/Objects/GameObjectUtility.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"

#include <cstdio>

namespace
{
const char kDestroyTwice[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

void PrepareHierarchyForDestroy(GameObject& go)
{
    if (go.GetActivationState() & 0xF)
        return;
    go.WillDestroyGameObject();
    if (Transform* t = go.QueryTransform())
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                PrepareHierarchyForDestroy(*child);
}

// Post-order: children first, then each component in list order, then the game object.
void DestroyPreparedHierarchy(GameObject& go)
{
    if (Transform* t = go.QueryTransform())
    {
        while (t->GetChildrenCount() > 0)
        {
            Transform& child = t->GetChild(t->GetChildrenCount() - 1);
            GameObject* childGO = child.GetGameObjectPtr();
            child.RemoveFromParent(1);
            if (childGO != nullptr)
                DestroyPreparedHierarchy(*childGO);
        }
    }
    if (go.GetActivationState() & 0xF)
    {
        ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.", go.GetInstanceID());
        return;
    }
    dynamic_array<ComponentPair>& components = go.GetComponentContainerInternal();
    for (size_t i = 0; i < components.size(); ++i)
    {
        Component* c = components[i].component;
        if (c == nullptr)
            continue;
        c->SetGameObjectInternal(nullptr);
        DestroySingleObject(c);
    }
    components.clear();
    DestroySingleObject(&go);
}
} // namespace

Component* AddComponent(GameObject& go, const TypeRecord* type)
{
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<Component>()))
        return nullptr;
    if (type->isAbstract)
    {
        char text[512];
        snprintf(text, sizeof text,
                 "Cannot add component of type '%s' because it is abstract. Add component of type that is derived from "
                 "'%s' instead.",
                 type->className, type->className);
        ErrorStringObject(text, go.GetInstanceID());
        return nullptr;
    }
    Object* made = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
    {
        char text[256];
        snprintf(text, sizeof text, "Failure to create component of type '%s' (0x%08X)", type->className,
                 static_cast<uint32_t>(type->persistentTypeID));
        ErrorString(text);
        return nullptr;
    }
    Component* component = static_cast<Component*>(made);
    component->ResetDefaults();
    if (type->IsDerivedFrom(TypeOf<Transform>()))
    {
        if (go.QueryTransform() != nullptr)
            go.ReplaceTransform(static_cast<Transform*>(component));
        else
            go.AddComponentAtFront(component);
    }
    else
        go.AddComponentInternal(component);
    component->ResetWithContext();
    MessageData data = MessageData::FromObject(TypeOf<Component>(), component);
    go.SendMessage(kOnDidAddComponent, data);
    return component;
}

void DestroyGameObjectHierarchy(GameObject& go)
{
    go.Deactivate(0);
    PrepareHierarchyForDestroy(go);
    if (Transform* t = go.QueryTransform())
        t->RemoveFromParent(1);
    DestroyPreparedHierarchy(go);
}

int DestroyObjectChecked(Object* object, bool force)
{
    if (object == nullptr)
        return 0;
    const bool immediateForbidden = (GetDisallowedOperationFlags() & kDisallowDestroyImmediate) != 0;
    if (object->IsDerivedFrom<Component>())
    {
        Component* component = static_cast<Component*>(object);
        GameObject* go = component->GetGameObjectPtr();
        if (go == nullptr)
        {
            component->WillDestroy();
            DestroySingleObject(component);
            return 0;
        }
        if (immediateForbidden)
        {
            ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or "
                              "OnValidate. You must use Destroy instead.",
                              component->GetInstanceID());
            return 0;
        }
        if (go->GetActivationState() & kBeingDestroyed)
        {
            ErrorString(kDestroyTwice);
            return 0;
        }
        if (go->GetActivationState() & 0xF)
        {
            ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                              go->GetInstanceID());
            return 0;
        }
        if (component->IsDerivedFrom<Transform>())
        {
            char text[512];
            snprintf(text, sizeof text,
                     "Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                     "'Destroy' on the game object "
                     "instead. Destroying the %s component is not allowed.",
                     component->GetClassName(), go->GetName(), component->GetClassName());
            ErrorStringObject(text, component->GetInstanceID());
            return 0;
        }
        (void)force;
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
                              "animation event callbacks or "
                              "OnValidate. You must use Destroy instead.",
                              go->GetInstanceID());
            return 0;
        }
        if (go->GetActivationState() & kBeingDestroyed)
        {
            ErrorString(kDestroyTwice);
            return 0;
        }
        if (go->GetActivationState() & 0xF)
        {
            ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.",
                              go->GetInstanceID());
            return 0;
        }
        Transform* t = go->QueryTransform();
        if (t != nullptr && t->GetParent() != nullptr && t->GetParent()->GetGameObjectPtr() != nullptr &&
            (t->GetParent()->GetGameObjectPtr()->GetActivationState() & (kActivatingChildren | kDeactivatingChildren)))
        {
            ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                              go->GetInstanceID());
            return 0;
        }
        DestroyGameObjectHierarchy(*go);
        return 0;
    }
    DestroySingleObject(object);
    return 0;
}

void SendMessageToEveryone(const MessageDescriptor& message, MessageData& data)
{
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
