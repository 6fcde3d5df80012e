#pragma once
// A winder: a ratchet turned forwards up to maxAngle (total angle), solved within `tolerance` of it.
// Its travel (total angle / maxAngle) is the weight at blendIndex of a mesh blender, rewritten when
// it moves and after a load, and dims an optional light from 8 to 0. With `ratchet` the lower stop
// follows the total angle, so a backward turn is cancelled in the same step without a knock.
// A maxAngle of 0 or not finite switches it off; a missing blend target or a blendIndex outside its
// weights is reported once and no weight is written.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Managed/TarvoEngine/Light.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTATE_BLEND_MESH_FIELDS(F)                                                                   \
    F(public, float, maxAngle, 720.0f)                                                                                 \
    F(public, float, tolerance, 2.0f)                                                                                  \
    F(public, float, damping, 0.999f)                                                                                  \
    F(public, qv::Ref<MeshBlender>, blendTarget, )                                                                     \
    F(public, int32_t, blendIndex, )                                                                                   \
    F(public, bool, ratchet, true)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Light>, light, )                                                                    \
    F(private_nonserialized, bool, m_BlendReported, )
class PuzzleItemRotateBlendMesh : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemRotateBlendMesh, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemRotateBlendMesh, GAME_PUZZLE_ITEM_ROTATE_BLEND_MESH_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void WriteWeight();
};
#undef GAME_PUZZLE_ITEM_ROTATE_BLEND_MESH_FIELDS
} // namespace Game
