#include "Game/Objects/Face.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::Face::Handler, "", "Handler", Game::Face)
QV_DEFINE_TYPE(Game::Face, "", "Face")
{
    t.Method<&Face::Enter>("Enter");
    t.Method<&Face::Exit>("Exit");
    t.Method<&Face::add_Focused>("add_Focused");
    t.Method<&Face::remove_Focused>("remove_Focused");
    t.Method<&Face::add_Unfocused>("add_Unfocused");
    t.Method<&Face::remove_Unfocused>("remove_Unfocused");
}

namespace Game
{
void Face::Enter()
{
    RaiseEvent(Focused, this);
}

void Face::Exit()
{
    RaiseEvent(Unfocused, this);
}

// Least form until its owner completes it.
qv::Ref<TarvoEngine::Camera> Face::GetCameraTarget()
{
    return get_gameObject()->GetComponentInChildren<TarvoEngine::Camera>();
}
} // namespace Game
