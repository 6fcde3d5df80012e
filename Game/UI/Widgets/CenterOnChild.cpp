#include "Game/UI/Widgets/CenterOnChild.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CenterOnChild, "", "CenterOnChild")
{
    t.Method<&CenterOnChild::get_CenteredObject>("get_CenteredObject");
    t.Method<&CenterOnChild::CenterOn>("CenterOn");
}

namespace Game
{
void CenterOnChild::CenterOn(qv::Ref<TarvoEngine::GameObject> child, bool immediate, float strength)
{
    if (!immediate)
        springStrength = strength;
    centeredObject = child;
}
} // namespace Game
