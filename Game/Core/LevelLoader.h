#pragma once
// The level loader in the least form the save system needs: the index of the level being played and
// whether it was picked directly (a replay, whose progress is not saved). Its own issue adds loading.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_LEVEL_LOADER_FIELDS(F)                                                                                    \
    F(private, int32_t, m_CurrentLevelIndex, -1)                                                                       \
    F(private, bool, m_SingleLevelMode, )
#define GAME_LEVEL_LOADER_STATICS(F) F(private, qv::Ref<LevelLoader>, s_Instance, )
class LevelLoader final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelLoader, TarvoEngine::GameBehaviour)
    QV_FIELDS(LevelLoader, GAME_LEVEL_LOADER_FIELDS)
    QV_STATICS(LevelLoader, GAME_LEVEL_LOADER_STATICS)
  public:
    static qv::Ref<LevelLoader> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    int32_t get_CurrentLevelIndex() const { return m_CurrentLevelIndex; }
    void set_CurrentLevelIndex(int32_t v) { m_CurrentLevelIndex = v; }
    bool IsSingleLevelMode() const { return m_SingleLevelMode; }
    void SetSingleLevelMode(bool v) { m_SingleLevelMode = v; }

    // Least form until its owner completes it.
    // The controller made this loader: the level is played alone.
    void FindCurrentLevel() { m_SingleLevelMode = true; }
    // Least form until its owner completes it.
    // The saver collects the scene's saveables; a campaign level with a slot file is restored.
    void ApplyPendingLoad();
    // Least form until its owner completes it.
    void RecordLevelCompleted() {}
    // Least form until its owner completes it.
    void AdvanceAfterLevelEnd() {}
    // Least form until its owner completes it.
    void RestartLevel() {}
};
#undef GAME_LEVEL_LOADER_FIELDS
#undef GAME_LEVEL_LOADER_STATICS
} // namespace Game
