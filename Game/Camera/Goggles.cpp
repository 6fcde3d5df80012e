#include "Game/Camera/Goggles.h"

#include "Game/Objects/HUD.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::Goggles, "", "Goggles")
{
    t.Method<&Goggles::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&Goggles::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
void Goggles::Awake()
{
    if (S().s_Instance == nullptr)
        S().s_Instance = this;
}

void Goggles::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}
} // namespace Game

namespace Game
{
// Least form until its owner completes it.
void Goggles::MakeAvailable()
{
    m_Available = true;
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        hud->ShowGogglesButton(true);
}

// Least form until its owner completes it.
void Goggles::SetButtonHidden(bool hidden)
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        return;
    if (hidden)
        hud->ShowGogglesButton(false);
    else if (m_Available)
        hud->ShowGogglesButton(true);
}
} // namespace Game
