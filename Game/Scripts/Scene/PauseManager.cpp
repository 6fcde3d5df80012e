/*
 * Pauses and resumes the game with one switch that sets the time scale, tells the touch interface
 * and, on request, pauses the audio sources. The sources it paused stay listed until the resume,
 * so that only those are started again. Awake and OnDestroy keep the shared instance.
 */
#include "Game/Scripts/Scene/PauseManager.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PauseManager, "", "PauseManager")
{
    t.Method<&PauseManager::get_Instance>("get_Instance");
    t.Method<&PauseManager::get_IsPaused>("get_IsPaused");
    t.Method<&PauseManager::SetPaused>("SetPaused");
    t.Method<&PauseManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&PauseManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
void PauseManager::SetPaused(bool paused, bool pauseAudio)
{
    // A repeated pause must stop here: it would replace the list with one lacking the sources
    // already paused, and the resume would miss them.
    if (paused == m_IsPaused)
        return;
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (paused)
    {
        TarvoEngine::Time::set_timeScale(0.0f);
        m_PausedSources = nullptr;
        if (pauseAudio)
        {
            m_PausedSources = qv::New<GAME_PAUSE_MANAGER_SOURCES>();
            auto sources = TarvoEngine::Object::FindObjectsOfType<TarvoEngine::AudioSource>();
            for (int32_t i = 0; !sources.IsNull() && i < sources->Length(); ++i)
            {
                qv::Ref<TarvoEngine::AudioSource> source = sources->Data()[i];
                // Sources that were already silent are left out, so the resume does not start
                // them.
                if (qv::IsLive(source.get()) && source->get_isPlaying())
                {
                    source->Pause();
                    m_PausedSources->Add(source);
                }
            }
        }
        if (qv::IsLive(touches.get()))
            touches->SetPaused(true);
    }
    else
    {
        // The scale becomes 1, whatever it was before the pause.
        TarvoEngine::Time::set_timeScale(1.0f);
        // The sources play again only if pauseAudio is passed on the resume too; the list is
        // dropped either way.
        if (pauseAudio && !m_PausedSources.IsNull())
            for (int32_t i = 0; i < m_PausedSources->get_Count(); ++i)
            {
                qv::Ref<TarvoEngine::AudioSource> source = m_PausedSources->get_Item(i);
                // A source may have been destroyed during the pause.
                if (qv::IsLive(source.get()))
                    source->Play();
            }
        if (qv::IsLive(touches.get()))
            touches->SetPaused(false);
        m_PausedSources = nullptr;
    }
    m_IsPaused = paused;
}

void PauseManager::Awake()
{
    Statics& s = S();
    GameDebug::Assert(!s.s_Instance || s.s_Instance.get() == this, QV_STR(u"Pause manager: there is already one"));
    s.s_Instance = this;
}

void PauseManager::OnDestroy()
{
    Statics& s = S();
    // Another manager may have taken over the instance since, and its entry must stay.
    if (s.s_Instance.get() == this)
        s.s_Instance = nullptr;
}
} // namespace Game
