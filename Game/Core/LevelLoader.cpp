#include "Game/Core/LevelLoader.h"

#include "Game/Core/GameController.h"
#include "Game/Scripts/GameProgress.h"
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

// Least form until its owner completes it.
namespace Game
{
void LevelLoader::ReturnToMenu()
{
    m_ReturnReason = m_SingleLevelMode ? 0 : 2;
    m_LoadKind = 0;
}

void LevelLoader::RestartLevel()
{
    m_LoadKind = 2;
}

void LevelLoader::SkipLevel()
{
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->EndLevel();
}

void LevelLoader::NewGame()
{
    if (qv::Ref<GameProgress> progress = GameProgress::get_Instance(); qv::IsLive(progress.get()))
    {
        qv::Ref<SlotRecord> slot = progress->get_CurrentSlot();
        slot->currentLevel = 0;
        if (!slot->checkpoints.IsNull())
            slot->checkpoints->Clear();
        progress->RequestSave();
    }
    ContinueGame();
    m_NewGame = true;
}

void LevelLoader::ContinueGame()
{
    m_SingleLevelMode = false;
    m_NewGame = false;
    if (qv::Ref<GameProgress> progress = GameProgress::get_Instance(); qv::IsLive(progress.get()))
        m_CurrentLevelIndex =
            progress->get_CurrentSlot()->currentLevel < 0 ? 0 : progress->get_CurrentSlot()->currentLevel;
    m_LoadKind = 1;
}

void LevelLoader::PlayLevel(int32_t index)
{
    m_SingleLevelMode = true;
    m_CurrentLevelIndex = index;
    m_LoadKind = 2;
}

void LevelLoader::ResetSlot()
{
    if (qv::Ref<GameProgress> progress = GameProgress::get_Instance(); qv::IsLive(progress.get()))
    {
        qv::Ref<SlotRecord> slot = progress->get_CurrentSlot();
        slot->furthestLevel = -1;
        slot->currentLevel = -1;
        slot->oneShotShown = false;
        progress->SaveCurrentSlot(true);
    }
}
} // namespace Game
