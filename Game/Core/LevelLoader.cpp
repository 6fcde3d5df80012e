#include "Game/Core/LevelLoader.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LevelLoader, "", "LevelLoader")
{
    t.Method<&LevelLoader::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&LevelLoader::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
void LevelLoader::Awake()
{
    if (S().s_Instance.IsNull())
        S().s_Instance = this;
}

void LevelLoader::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}
} // namespace Game

#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"

namespace Game
{
// Least form until its owner completes it.
void LevelLoader::ApplyPendingLoad()
{
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    if (saver.IsNull())
        return;
    saver->CollectSaveables();
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    const int32_t slot = progress.IsNull() ? -1 : progress->get_CurrentIndex();
    if (!m_SingleLevelMode && SaveManager::SlotExists(slot))
        saver->LoadCurrentLevelState();
}
} // namespace Game
