#pragma once
// The pause manager: the one live instance (set when it wakes, cleared when it is destroyed) and the
// one place that freezes and resumes the game: time scale, the audio sources it paused, and the
// touch interface's pause switch.
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_PAUSE_MANAGER_SOURCES System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioSource>>
#define GAME_PAUSE_MANAGER_FIELDS(F)                                                                                   \
    F(private_nonserialized, bool, m_IsPaused, )                                                                       \
    F(private_nonserialized, qv::Ref<GAME_PAUSE_MANAGER_SOURCES>, m_PausedSources, )
#define GAME_PAUSE_MANAGER_STATICS(F) F(private, qv::Ref<PauseManager>, s_Instance, )
class PauseManager final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PauseManager, TarvoEngine::GameBehaviour)
    QV_FIELDS(PauseManager, GAME_PAUSE_MANAGER_FIELDS)
    QV_STATICS(PauseManager, GAME_PAUSE_MANAGER_STATICS)
  public:
    static qv::Ref<PauseManager> get_Instance() { return S().s_Instance; }
    bool get_IsPaused() const { return m_IsPaused; }
    // Null unless the last pause took the audio with it.
    qv::Ref<GAME_PAUSE_MANAGER_SOURCES> get_PausedSources() const { return m_PausedSources; }
    // Only a change of state does anything. Pausing: time scale 0, with pauseAudio every playing
    // source paused and listed, touches paused. Resuming: time scale 1 (whatever it was before), with
    // pauseAudio the listed sources that still exist played again; the list is forgotten either way.
    void SetPaused(bool paused, bool pauseAudio);
    // A second live manager is asserted and takes the role.
    void Awake();
    void OnDestroy();
};
#undef GAME_PAUSE_MANAGER_STATICS
#undef GAME_PAUSE_MANAGER_FIELDS
} // namespace Game
