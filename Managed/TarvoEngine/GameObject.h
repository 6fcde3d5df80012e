#pragma once
// The managed game object: component queries by type or name, and messages by method name.
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace TarvoEngine
{
class GameObject : public Object
{
    QV_CLASS(GameObject, Object)
    // transform: the first component; layer: 0..31 (anything else is logged and ignored); tag: a
    // defined tag ("Tag: X is not defined." otherwise); Find: the first active game object of that
    // name or path; FindGameObjectsWithTag: the active ones with the tag.
    QV_API_TarvoEngine_GameObject TARVO_MESSAGE_SHORTCUTS GameObject() = default;

    // new GameObject(name): a game object with a Transform ("New Game Object" for null).
    static qv::Ref<GameObject> Create(qv::Ref<System::String> name = nullptr);
    // Then each type added in order (null types raise NullReferenceException after the creation).
    static qv::Ref<GameObject> Create(qv::Ref<System::String> name, qv::Ref<qv::Array<qv::Ref<System::Type>>> types);
    qv::Ref<Component> AddComponent(qv::Ref<System::Type> componentType)
    {
        return Internal_AddComponentWithType(componentType);
    }
    template <class T> qv::Ref<T> AddComponent() { return qv::Cast<T>(AddComponent(TypeObjectOf<T>())); }

    qv::Ref<GameObject> get_gameObject() { return this; }
    template <class T> qv::Ref<T> GetComponent() { return GetComponentThroughSlot<T>(this, TypeObjectOf<T>()); }
    template <class T> qv::Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return qv::Cast<T>(GetComponentInChildren(TypeObjectOf<T>(), includeInactive));
    }
    template <class T> qv::Ref<T> GetComponentInParent()
    {
        return qv::Cast<T>(GetComponentInParent(TypeObjectOf<T>()));
    }

    // Arrays with the Component element class.
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponents(qv::Ref<System::Type> type);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInChildren(qv::Ref<System::Type> type,
                                                                   bool includeInactive = false);
    qv::Ref<qv::Array<qv::Ref<Component>>> GetComponentsInParent(qv::Ref<System::Type> type,
                                                                 bool includeInactive = false);
    // Typed arrays (element class T).
    template <class T> qv::Ref<qv::Array<qv::Ref<T>>> GetComponents()
    {
        return ArrayOfClass<T>(GetComponentsInternal(TypeObjectOf<T>(), true, false, true, false, nullptr));
    }
    template <class T> qv::Ref<qv::Array<qv::Ref<T>>> GetComponentsInChildren(bool includeInactive = false)
    {
        return ArrayOfClass<T>(GetComponentsInternal(TypeObjectOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template <class T> qv::Ref<qv::Array<qv::Ref<T>>> GetComponentsInParent(bool includeInactive = false)
    {
        return ArrayOfClass<T>(GetComponentsInternal(TypeObjectOf<T>(), true, true, includeInactive, true, nullptr));
    }
    // Into a List<T>, filled in place (entries past the matches are cleared).
    template <class T> void GetComponents(qv::Ref<System::Collections::Generic::List<qv::Ref<T>>> results)
    {
        GetComponentsInternal(TypeObjectOf<T>(), false, false, true, false, results);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, qv::Ref<System::Collections::Generic::List<qv::Ref<T>>> results)
    {
        GetComponentsInternal(TypeObjectOf<T>(), true, true, includeInactive, false, results);
    }
    // This object's first, then each parent's.
    template <class T>
    void GetComponentsInParent(bool includeInactive, qv::Ref<System::Collections::Generic::List<qv::Ref<T>>> results)
    {
        GetComponentsInternal(TypeObjectOf<T>(), false, true, includeInactive, true, results);
    }

    template <class T, class Self> friend qv::Ref<T> GetComponentThroughSlot(Self*, qv::Ref<System::Type>);
};

using GameObjectArray = qv::Array<qv::Ref<GameObject>>;
} // namespace TarvoEngine
