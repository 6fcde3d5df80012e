#pragma once
// Centring a list on one of its children, in the least form the level screen needs: the centred
// child's object (none until something is centred) and centring on a given child, which records
// it. The spring motion comes with the draggable panel.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_CENTER_ON_CHILD_FIELDS(F)                                                                                 \
    F(public, float, springStrength, 8.0f)                                                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, centeredObject, )
class CenterOnChild final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CenterOnChild, TarvoEngine::GameBehaviour)
    QV_FIELDS(CenterOnChild, GAME_CENTER_ON_CHILD_FIELDS)
  public:
    qv::Ref<TarvoEngine::GameObject> get_CenteredObject() const { return centeredObject; }
    // Least form until its owner completes it: at once, or by a spring of that strength.
    void CenterOn(qv::Ref<TarvoEngine::GameObject> child, bool immediate, float strength);
};
#undef GAME_CENTER_ON_CHILD_FIELDS
} // namespace Game
