#pragma once
// Once at start: switches its own object and the targets on and writes a numbered caption (a fixed
// prefix and the target's index) into the first label of each target's hierarchy. A target without
// a label is asserted and warned about, and still switched on.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_INDEX_LABELLER_FIELDS(F) F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>, targets, )
class IndexLabeller final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(IndexLabeller, TarvoEngine::GameBehaviour)
    QV_FIELDS(IndexLabeller, GAME_INDEX_LABELLER_FIELDS)
  public:
    void Start();
};
#undef GAME_INDEX_LABELLER_FIELDS
} // namespace Game
