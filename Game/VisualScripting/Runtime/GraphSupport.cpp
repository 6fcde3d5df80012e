#include "Game/VisualScripting/Runtime/GraphSupport.h"

namespace Game
{
void SetParentOf(LogicNode* node, const qv::Ref<TarvoEngine::GameObject>& parent)
{
    if (node == nullptr)
        qv::ThrowNullReference();
    node->SetParent(parent);
}

void BindByName(qv::Ref<TarvoEngine::GameObject>& reference, bool registered, qv::Ref<System::String> (*name)())
{
    if (reference == nullptr || !registered)
        reference = TarvoEngine::GameObject::Find(name());
}

void FollowShadow(qv::Ref<TarvoEngine::GameObject>& shadow, const qv::Ref<TarvoEngine::GameObject>& reference,
                  bool registered)
{
    if (reference == shadow && registered)
        return;
    shadow = reference;
}
} // namespace Game
