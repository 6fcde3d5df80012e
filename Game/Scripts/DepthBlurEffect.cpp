#include "Game/Scripts/DepthBlurEffect.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DepthBlurEffect, "", "DepthBlurEffect")
{
    t.Method<&DepthBlurEffect::SetActive>("SetActive");
    t.Method<&DepthBlurEffect::FadeOut>("FadeOut");
    t.Method<&DepthBlurEffect::SetGogglesOff>("SetGogglesOff");
    t.Method<&DepthBlurEffect::SetAllowedByProfile>("SetAllowedByProfile");
    t.Method<&DepthBlurEffect::IsAllowedByProfile>("IsAllowedByProfile");
}

namespace Game
{
void DepthBlurEffect::SetActive(bool on)
{
    active = on;
    wanted = on;
    Recompute();
}

void DepthBlurEffect::FadeOut()
{
    if (get_enabled())
    {
        wanted = false;
        return;
    }
    wanted = false;
    active = false;
    Recompute();
}

void DepthBlurEffect::SetGogglesOff(bool off)
{
    gogglesOff = off;
    Recompute();
}

void DepthBlurEffect::SetAllowedByProfile(bool allowed)
{
    allowedByProfile = allowed;
    Recompute();
}

void DepthBlurEffect::SetFocusTargets(float distance, float size)
{
    valueATarget = distance;
    valueBTarget = size;
}

void DepthBlurEffect::Recompute()
{
    set_enabled(active && gogglesOff && allowedByProfile);
}
} // namespace Game
