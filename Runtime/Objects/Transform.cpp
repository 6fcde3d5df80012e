#include "Runtime/Objects/Transform.h"

#include "Runtime/Objects/NativeClassRegistration.h"

Transform::Transform(MemLabel label) : Component(label), m_Children(label), m_LocalScale(1.0f, 1.0f, 1.0f) {}

Transform::~Transform()
{
    // Never leave a parent or children pointing at freed memory.
    RemoveFromParent();
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->m_Father = nullptr;
}

void Transform::RemoveFromParent()
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        if (siblings[i] == this)
        {
            for (size_t j = i + 1; j < siblings.size(); ++j)
                siblings[j - 1] = siblings[j];
            siblings.pop_back();
            break;
        }
    }
    m_Father = nullptr;
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

void Transform::SetParent(Transform* parent)
{
    for (Transform* p = parent; p != nullptr; p = p->m_Father)
        if (p == this)
            return; // a transform cannot become its own descendant
    RemoveFromParent();
    m_Father = parent;
    if (parent != nullptr)
        parent->m_Children.push_back(this);
    if (GameObject* go = GetGameObjectPtr())
        go->RefreshActivation();
}

void Transform::CopyLocalValuesForMerge(const Transform& from)
{
    m_LocalPosition = from.m_LocalPosition;
    m_LocalRotation = from.m_LocalRotation;
    m_LocalScale = from.m_LocalScale;
}

void Transform::TakeHierarchyPlaceOf(Transform& old)
{
    m_Father = old.m_Father;
    if (m_Father != nullptr)
    {
        for (size_t i = 0; i < m_Father->m_Children.size(); ++i)
            if (m_Father->m_Children[i] == &old)
                m_Father->m_Children[i] = this;
    }
    m_Children = old.m_Children;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->m_Father = this;
    m_Hierarchy = old.m_Hierarchy;
    m_HierarchyIndex = old.m_HierarchyIndex;
    m_LocalPosition = old.m_LocalPosition;
    m_LocalRotation = old.m_LocalRotation;
    m_LocalScale = old.m_LocalScale;
    old.m_Father = nullptr;
    old.m_Children.clear();
    old.m_Hierarchy = nullptr;
    old.m_HierarchyIndex = -1;
}

void RegisterClass_Transform()
{
    RegisterNativeClass({&TypeContainer<Transform>::rtti, TypeOf<Component>(), "Transform", "", 4, sizeof(Transform),
                         &ProduceObjectOfClass<Transform>, false, false, nullptr, nullptr, nullptr});
}
