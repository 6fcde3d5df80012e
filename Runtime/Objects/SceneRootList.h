#pragma once
// The list of root transforms of one scene: an intrusive circular list through a node that every
// Transform carries. The scene manager owns the lists and tells transforms, through two hooks,
// which scene is being loaded and which is active.
#include <cstddef>

class Transform;

struct SceneRootNode
{
    SceneRootNode* prev = nullptr;
    SceneRootNode* next = nullptr;
    Transform* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

class SceneRootList
{
  public:
    SceneRootList();
    // Unlinks every root still listed.
    ~SceneRootList();
    SceneRootList(const SceneRootList&) = delete;
    SceneRootList& operator=(const SceneRootList&) = delete;

    void PushBack(Transform& root);
    // Unlinks the transform from whatever list holds it.
    static void Remove(Transform& root);
    size_t Size() const;
    bool Contains(const Transform& root) const;
    Transform* Front() const;
    // The root after `root` in this list, or null at the end.
    Transform* Next(const Transform& root) const;

  private:
    SceneRootNode m_Head;
};

typedef SceneRootList* (*SceneRootLookup)();
// The scene being loaded (null when none) and the active scene.
void SetSceneRootHooks(SceneRootLookup loadingScene, SceneRootLookup activeScene);
SceneRootList* GetLoadingSceneRoots();
SceneRootList* GetActiveSceneRoots();
