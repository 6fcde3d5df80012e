#pragma once
// A compound puzzle item of two meshed gears: free rotators between stops whose teeth (sphere
// colliders in their hierarchies) push each other. The second gear's upper stop is narrowed while
// the first has turned far and the second has not; both turned far enough solve the item, which
// then silences and stops both gears. A count of sub-items other than two is reported at Start;
// with fewer than two gears the item stays idle.
#include "Game/Scripts/PuzzleItems/PuzzleItemCombo.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
using SphereColliderList = System::Collections::Generic::List<qv::Ref<TarvoEngine::SphereCollider>>;

#define GAME_PUZZLE_ITEM_MESHED_GEARS_FIELDS(F)                                                                        \
    F(public, float, solveAngle, 85.0f)                                                                                \
    F(public, float, firstGateAngle, 70.0f)                                                                            \
    F(public, float, secondGateAngle, 60.0f)                                                                           \
    F(public, float, narrowedStop, 60.0f)                                                                              \
    F(protected_nonserialized, qv::Ref<PuzzleItemFreeRotateBetweenPoints>, firstGear, )                                \
    F(protected_nonserialized, qv::Ref<PuzzleItemFreeRotateBetweenPoints>, secondGear, )                               \
    F(protected_nonserialized, qv::Ref<SphereColliderList>, firstTeeth, qv::New<SphereColliderList>())                 \
    F(protected_nonserialized, qv::Ref<SphereColliderList>, secondTeeth, qv::New<SphereColliderList>())                \
    F(protected_nonserialized, float, secondGearStop, )
class PuzzleItemMeshedGears final : public PuzzleItemCombo
{
    QV_CLASS(PuzzleItemMeshedGears, PuzzleItemCombo)
    QV_FIELDS(PuzzleItemMeshedGears, GAME_PUZZLE_ITEM_MESHED_GEARS_FIELDS)
  public:
    void Start();
    void Update();
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> get_FirstGear() const { return firstGear; }
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> get_SecondGear() const { return secondGear; }

  private:
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> GearOf(int32_t index);
    void Mesh();
};
#undef GAME_PUZZLE_ITEM_MESHED_GEARS_FIELDS
} // namespace Game
