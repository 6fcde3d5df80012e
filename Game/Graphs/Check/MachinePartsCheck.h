#pragma once
// The player's check of the machine parts' room: at Start it builds each rope in `ropes` as a winch
// would, from the VerletRopeNode and then the VerletRopeLink components below the rope's object in
// hierarchy order; at each frame of `reportFrames` it logs every node's position of each rope
// ("rope NAME node I at (x, y, z)", an anchored node's "rope NAME anchor at (x, y, z)" before its
// own) and each surface's
// deepest vertex ("surface NAME deepest z Z at (x, y, z)", world, or "surface NAME flat") and each
// particle effect's place and count ("effect NAME at (x, y, z) with N particles"). All through the
// graph runtime's information log, prefixed "machine check: ".
#include "Game/Camera/VerletRope.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"

#include <string>

namespace Game
{
// A dented surface's deepest vertex: "deepest z Z at (x, y, z)" (local z, world place) or "flat"
// (also without a mesh).
std::string DentSummary(const qv::Ref<TouchDentMesh>& surface);

#define GAME_MACHINE_PARTS_CHECK_FIELDS(F)                                                                             \
    F(public, qv::Ref<qv::Array<qv::Ref<VerletRope>>>, ropes, )                                                        \
    F(public, qv::Ref<qv::Array<qv::Ref<TouchDentMesh>>>, surfaces, )                                                  \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::ParticleSystem>>>, effects, )                                     \
    F(public, qv::Ref<qv::Array<int32_t>>, reportFrames, )
class MachinePartsCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MachinePartsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(MachinePartsCheck, GAME_MACHINE_PARTS_CHECK_FIELDS)
  public:
    void Start();
    void Update();
};
#undef GAME_MACHINE_PARTS_CHECK_FIELDS
} // namespace Game
