#include "Game/Scripts/Scene/PauseManager.h"

#include "Game/Objects/GameDebug.h"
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
void PauseManager::SetPaused(bool paused, bool)
{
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
    if (s.s_Instance.get() == this)
        s.s_Instance = nullptr;
}
} // namespace Game
