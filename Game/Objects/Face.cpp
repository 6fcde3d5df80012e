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
    t.Method<&Face::OnCameraArrived>("OnCameraArrived");
    t.Method<&Face::Owns>("Owns");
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
bool Face::Owns(qv::Ref<TarvoEngine::GameObject> obj)
{
    if (OwnsAllObjects)
        return true;
    if (obj.IsNull())
        qv::ThrowNullReference();
    return Interactive && Items->Contains(obj->get_transform());
}
} // namespace Game
