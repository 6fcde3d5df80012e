#include "Game/Camera/Goggles.h"

#include "Managed/TarvoEngine/Graphics.h"
#include "Game/Objects/HUD.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::GogglesEventArgs, "", "GogglesEventArgs") {}
QV_DEFINE_NESTED_DELEGATE(Game::Goggles::Handler, "", "Handler", Game::Goggles)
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

// Least form until its owner completes it.
namespace
{
qv::Ref<GogglesEventArgs> GogglesArgs(qv::Ref<System::String> value)
{
    qv::Ref<GogglesEventArgs> args = qv::New<GogglesEventArgs>();
    args->Value = value;
    return args;
}
} // namespace

void Goggles::TurnOn()
{
    if (m_On)
        return;
    m_On = true;
    RaiseEvent(TurnedOn, this, [] { return GogglesArgs(System::String::Empty()); });
}

void Goggles::TurnOff()
{
    if (!m_On)
        return;
    m_On = false;
    RaiseEvent(TurnedOff, this, [] { return GogglesArgs(System::String::Empty()); });
}

void Goggles::MakeAvailable(qv::Ref<HUD::Callback>)
{
    m_Available = true;
}

void Goggles::UnlockSymbol(qv::Ref<System::String> name, qv::Ref<HUD::Callback>)
{
    m_LastUnlockedSymbol = name;
}

void Goggles::RenderLens(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination)
{
    TarvoEngine::Graphics::Blit(source, destination);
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
