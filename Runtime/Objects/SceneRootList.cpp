/*
 * Keeps a scene's root transforms in insertion order, linked through nodes inside the transforms,
 * so adding and removing allocate nothing. m_Head is a sentinel that closes the circle and has no
 * owner. PushBack and Remove change a root's node and its m_Scene together, and Contains relies on
 * both.
 */
#include "Runtime/Objects/SceneRootList.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Objects/Transform.h"

namespace
{
SceneRootLookup g_LoadingSceneLookup = nullptr;
SceneRootLookup g_ActiveSceneLookup = nullptr;
} // namespace

SceneRootList::SceneRootList()
{
    // An empty list points at itself, which spares PushBack and Remove any special case at the
    // ends.
    m_Head.prev = &m_Head;
    m_Head.next = &m_Head;
}

SceneRootList::~SceneRootList()
{
    // Each Remove moves m_Head.next on, so the loop ends with no root pointing into the destroyed
    // list.
    while (m_Head.next != &m_Head)
        Remove(*m_Head.next->owner);
}

void SceneRootList::PushBack(Transform& root)
{
    // A root already listed here moves to the end.
    if (root.m_SceneRootNode.IsLinked())
        Remove(root);
    SceneRootNode& node = root.m_SceneRootNode;
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
    root.m_Scene = this;
}

void SceneRootList::Remove(Transform& root)
{
    SceneRootNode& node = root.m_SceneRootNode;
    if (node.IsLinked())
    {
        node.prev->next = node.next;
        node.next->prev = node.prev;
        node.prev = nullptr;
        node.next = nullptr;
    }
    root.m_Scene = nullptr;
}

size_t SceneRootList::Size() const
{
    size_t count = 0;
    for (const SceneRootNode* n = m_Head.next; n != &m_Head; n = n->next)
        ++count;
    return count;
}

bool SceneRootList::Contains(const Transform& root) const
{
    return root.m_SceneRootNode.IsLinked() && root.m_Scene == this;
}

Transform* SceneRootList::Front() const
{
    return m_Head.next != &m_Head ? m_Head.next->owner : nullptr;
}

Transform* SceneRootList::Next(const Transform& root) const
{
    const SceneRootNode* next = root.m_SceneRootNode.next;
    // Null next means unlinked; reaching m_Head means the last root.
    return next != nullptr && next != &m_Head ? next->owner : nullptr;
}

void SetSceneRootHooks(SceneRootLookup loadingScene, SceneRootLookup activeScene)
{
    NoteSeamInstalled("SetSceneRootHooks", loadingScene != nullptr && activeScene != nullptr);
    g_LoadingSceneLookup = loadingScene;
    g_ActiveSceneLookup = activeScene;
}

SceneRootList* GetLoadingSceneRoots()
{
    return g_LoadingSceneLookup != nullptr ? g_LoadingSceneLookup() : nullptr;
}

SceneRootList* GetActiveSceneRoots()
{
    return g_ActiveSceneLookup != nullptr ? g_ActiveSceneLookup() : nullptr;
}
