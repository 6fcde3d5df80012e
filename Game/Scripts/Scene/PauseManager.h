#pragma once
// The pause manager, in least form so far: the one live instance (set when it wakes, cleared when
// it is destroyed) and whether the game is paused. The pause menu, its panels and what pausing
// does to time and audio come with the menu.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_PAUSE_MANAGER_FIELDS(F) F(private_nonserialized, bool, m_IsPaused, )
#define GAME_PAUSE_MANAGER_STATICS(F) F(private, qv::Ref<PauseManager>, s_Instance, )
class PauseManager final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PauseManager, TarvoEngine::GameBehaviour)
    QV_FIELDS(PauseManager, GAME_PAUSE_MANAGER_FIELDS)
    QV_STATICS(PauseManager, GAME_PAUSE_MANAGER_STATICS)
  public:
    static qv::Ref<PauseManager> get_Instance() { return S().s_Instance; }
    bool get_IsPaused() const { return m_IsPaused; }
    // Only the flag so far; `pauseAudio` takes effect with the menu.
    void SetPaused(bool paused, bool pauseAudio);
    // A second live manager is asserted and takes the role.
    void Awake();
    void OnDestroy();
};
#undef GAME_PAUSE_MANAGER_STATICS
#undef GAME_PAUSE_MANAGER_FIELDS
} // namespace Game
