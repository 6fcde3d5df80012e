#include "Game/Scripts/SpringPosition.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SpringPosition, "", "SpringPosition")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Tween/Spring Position");
    t.Method<&SpringPosition::Begin>("Begin");
}

namespace Game
{
qv::Ref<SpringPosition> SpringPosition::Begin(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector3 position,
                                              float strength)
{
    if (!qv::IsLive(go.get()))
        qv::ThrowNullReference();
    qv::Ref<SpringPosition> sp = go->GetComponent<SpringPosition>();
    if (!qv::IsLive(sp.get()))
        sp = go->AddComponent<SpringPosition>();
    sp->target = position;
    sp->strength = strength;
    if (!sp->get_enabled())
    {
        sp->threshold = 0.0f;
        sp->set_enabled(true);
    }
    return sp;
}
} // namespace Game
