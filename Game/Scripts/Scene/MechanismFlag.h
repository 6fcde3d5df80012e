#pragma once
// A marker a puzzle mechanism switches on every such component under an object: one flag, on from
// construction.
#include "Managed/TarvoEngine/Object.h"

namespace Game
{
#define GAME_MECHANISM_FLAG_FIELDS(F) F(public, bool, flagged, true)
class MechanismFlag : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MechanismFlag, TarvoEngine::GameBehaviour)
    QV_FIELDS(MechanismFlag, GAME_MECHANISM_FLAG_FIELDS)
};
#undef GAME_MECHANISM_FLAG_FIELDS
} // namespace Game
