#include "Game/Objects/Face.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::Face::Handler, "", "Handler", Game::Face)
QV_DEFINE_TYPE(Game::Face, "", "Face")
{
    t.Method<&Face::Enter>("Enter");
    t.Method<&Face::Exit>("Exit");
    t.Method<&Face::OnCameraArrived>("OnCameraArrived");
    t.Method<&Face::GetCameraTarget>("GetCameraTarget");
    t.Method<&Face::Owns>("Owns");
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
    Interactive = false;
    RaiseEvent(Unfocused, this);
}

qv::Ref<TarvoEngine::Camera> Face::GetCameraTarget()
{
    return get_gameObject()->GetComponentInChildren<TarvoEngine::Camera>(true);
}

bool Face::Owns(qv::Ref<TarvoEngine::GameObject> object)
{
    if (OwnsAllObjects)
        return true;
    if (!Interactive || !qv::IsLive(object.get()) || Items.IsNull())
        return false;
    qv::Ref<TarvoEngine::Transform> t = object->get_transform();
    for (int32_t i = 0; i < Items->get_Count(); ++i)
        if (Items->get_Item(i) == t)
            return true;
    return false;
}
} // namespace Game
