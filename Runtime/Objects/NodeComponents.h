#pragma once
// The components of one type (and its descendants) on the game objects of transform nodes, as the
// transform-change dispatch hands them to a system. Safe on job threads: it only reads the component
// lists and the components' types.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"

template <typename T, typename Fn> void ForEachComponentOfNodes(const TransformAccess* nodes, unsigned count, Fn&& fn)
{
    const TypeRecord* type = TypeOf<T>();
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* transform = nodes[i].hierarchy->m_Transforms[nodes[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        for (const ComponentPair& pair : go->GetComponentContainer())
            if (pair.component != nullptr && pair.component->IsDerivedFrom(type))
                fn(static_cast<T&>(*pair.component), nodes[i]);
    }
}
