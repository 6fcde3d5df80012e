#pragma once
// The level loader in the least form the save system needs: the index of the level being played and
// whether it was picked directly (a replay, whose progress is not saved). Its own issue adds loading.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_LEVEL_LOADER_FIELDS(F)                                                                                    \
    F(private, int32_t, m_CurrentLevelIndex, -1)                                                                       \
    F(private, bool, m_SingleLevelMode, )                                                                              \
    F(private_nonserialized, int32_t, m_ReturnReason, 4)                                                               \
    F(private_nonserialized, int32_t, m_LoadKind, 3)                                                                   \
    F(private_nonserialized, int32_t, m_LastLevelIndex, -1)                                                            \
    F(private_nonserialized, bool, m_NewGame, )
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

    // Least form until its owner completes it. The requests the menus make record what the next
    // load would bring (0 front end, 1 a level with its saved state, 2 a level afresh, 3 nothing);
    // nothing is loaded yet.
    int32_t get_ReturnReason() const { return m_ReturnReason; }
    void set_ReturnReason(int32_t v) { m_ReturnReason = v; }
    bool IsLoading() const { return m_LoadKind != 3; }
    int32_t get_LoadKind() const { return m_LoadKind; }
    int32_t get_LastLevelIndex() const { return m_LastLevelIndex; }
    void set_LastLevelIndex(int32_t v) { m_LastLevelIndex = v; }
    bool get_IsNewGame() const { return m_NewGame; }
    void ReturnToMenu();
    void RestartLevel();
    void SkipLevel();
    void NewGame();
    void ContinueGame();
    void PlayLevel(int32_t index);
    void ResetSlot();
};
#undef GAME_LEVEL_LOADER_FIELDS
#undef GAME_LEVEL_LOADER_STATICS
} // namespace Game
