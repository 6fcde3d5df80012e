#include "Game/Camera/Goggles.h"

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
