/*
 * Implements a scene's naming, lifetime, level managers and root list. Level managers are stored
 * as instance IDs, so every use looks the object up again; they are created or set first, then
 * installed into the global manager table, and must be destroyed explicitly before the last
 * Release.
 */
#include "Runtime/Assets/Scene.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstring>

namespace
{
// The dot is searched only after the last slash, so dots in folder names do no harm:
// "A.b/Boss.v2.unity" gives "Boss.v2".
core::string SceneNameFromPath(const core::string& path)
{
    const char* text = path.c_str();
    const char* slash = strrchr(text, '/');
    const char* start = slash != nullptr ? slash + 1 : text;
    const char* dot = strrchr(start, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - start) : strlen(start);
    return core::string(start, length);
}
} // namespace

TarvoScene::TarvoScene(const core::string& path, const core::string& sharedAssetsPath, int32_t buildIndex,
                       MemLabel label)
    : m_Handle(AllocateNextLowestInstanceID()), m_Path(path), m_Name(SceneNameFromPath(path)),
      m_SharedAssetsPath(sharedAssetsPath), m_Label(label), m_BuildIndex(buildIndex)
{
}

TarvoScene::~TarvoScene() {}

void TarvoScene::Release()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
    {
        // Copied out because the member dies with the object.
        const MemLabel label = m_Label;
        TarvoScene* self = this;
        TARVO_DELETE(self, label);
    }
}

void TarvoScene::DestroyLevelManagers()
{
    for (int kind = 0; kind < kLevelManagerCount; ++kind)
    {
        const int32_t id = m_LevelManagers[kind];
        // The slot is cleared before the object goes, so it never names a manager being destroyed.
        m_LevelManagers[kind] = 0;
        if (id != 0)
            DestroySingleObject(InstanceIDToObjectNoLoad(id));
    }
}

void TarvoScene::CreateDefaultLevelManagers()
{
    const ManagerContext& context = GetManagerContext();
    for (int kind = 0; kind < kLevelManagerCount; ++kind)
    {
        // A slot whose object no longer exists counts as empty and is refilled.
        if (m_LevelManagers[kind] != 0 && InstanceIDToObjectNoLoad(m_LevelManagers[kind]) != nullptr)
            continue;
        const TypeRecord* type = context.managerTypes[kOcclusionCullingSettings + kind];
        // Classes not built into this player have no factory.
        if (type == nullptr || type->factory == nullptr)
            continue;
        Object* manager = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->ResetDefaults();
        manager->OnAfterLoad(0);
        m_LevelManagers[kind] = manager->GetInstanceID();
    }
}

void TarvoScene::InstallLevelManagers() const
{
    // Every entry is written, even for an empty slot, replacing what the previously active scene
    // installed.
    for (int kind = 0; kind < kLevelManagerCount; ++kind)
        SetManagerByIndex(kOcclusionCullingSettings + kind, InstanceIDToObjectNoLoad(m_LevelManagers[kind]));
}

void TarvoScene::AddRootTransform(Transform& root)
{
    if (root.IsSceneRootLinked())
        return;
    m_Roots.PushBack(root);
}

void TarvoScene::RemoveRootTransform(Transform& root)
{
    SceneRootList::Remove(root);
}
