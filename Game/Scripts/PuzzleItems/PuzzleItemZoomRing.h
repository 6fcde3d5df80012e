#pragma once
// Items hanging on a rotator's angle. PuzzleItemZoomRing, a two-stop free rotator, drives from its
// place between the stops a camera's field of view, the two values of an image effect on that
// camera (any component implementing TwoValueEffect) and two values of a shared material; it does
// no work while its angle holds. PuzzleItemSnapRotator, let go above upperSnapAngle, accelerates
// on up, below lowerSnapAngle back down, and coasts undamped between; solved, it shows a copy of
// solvedMaterial (made once per solve). PuzzleItemOpeningWatcher is solved while active when its
// rotator is back at its lower stop; solved, opening that rotator plays a sound and moves the
// camera to a view, each once. PuzzleItemGatedSegmentSpinner, a segment dial, cannot turn unless
// its gate rotator stands within gateTolerance of gateAngle. Bad scene data is reported naming the
// object: a ring with equal stops is switched off; a watcher without rotator does nothing; a
// spinner without gate rotator stays frozen.
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
// An image effect with two values a zoom ring sets.
class TwoValueEffect
{
    QV_INTERFACE(TwoValueEffect)
  public:
    virtual void SetEffectValues(float first, float second) = 0;

  protected:
    ~TwoValueEffect() = default;
};

#define GAME_PUZZLE_ITEM_ZOOM_RING_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::GameObject>, cameraObject, )                                                        \
    F(public, qv::Ref<TarvoEngine::Renderer>, materialRenderer, )                                                      \
    F(public, TarvoEngine::Vector2, effectValueARange, (TarvoEngine::Vector2{1.0f, 1.0f}))                             \
    F(public, TarvoEngine::Vector2, effectValueBRange, (TarvoEngine::Vector2{1.0f, 1.0f}))                             \
    F(public, TarvoEngine::Vector2, fieldOfViewRange, (TarvoEngine::Vector2{1.0f, 1.0f}))                              \
    F(public, TarvoEngine::Vector2, materialValueRange, (TarvoEngine::Vector2{0.8f, 0.4f}))                            \
    F(public, float, lastAngle, -1.0f)
class PuzzleItemZoomRing final : public PuzzleItemFreeRotateBetweenPoints
{
    QV_CLASS(PuzzleItemZoomRing, PuzzleItemFreeRotateBetweenPoints)
    QV_FIELDS(PuzzleItemZoomRing, GAME_PUZZLE_ITEM_ZOOM_RING_FIELDS)
  public:
    // Equal stops leave no place between them: reported, and the ring stays off.
    void Start();
    void FixedUpdate() override;
};
#undef GAME_PUZZLE_ITEM_ZOOM_RING_FIELDS

#define GAME_PUZZLE_ITEM_SNAP_ROTATOR_FIELDS(F)                                                                        \
    F(public, float, upperSnapAngle, 600.0f)                                                                           \
    F(public, float, lowerSnapAngle, 90.0f)                                                                            \
    F(public, float, snapAcceleration, 10.0f)                                                                          \
    F(public, qv::Ref<TarvoEngine::Renderer>, solvedRenderer, )                                                        \
    F(public, qv::Ref<TarvoEngine::Material>, solvedMaterial, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_SolvedCopy, )
class PuzzleItemSnapRotator final : public PuzzleItemFreeRotateBetweenPoints
{
    QV_CLASS(PuzzleItemSnapRotator, PuzzleItemFreeRotateBetweenPoints)
    QV_FIELDS(PuzzleItemSnapRotator, GAME_PUZZLE_ITEM_SNAP_ROTATOR_FIELDS)
  public:
    void UpdateUntouched() override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void ShowSolvedMaterial();
};
#undef GAME_PUZZLE_ITEM_SNAP_ROTATOR_FIELDS

#define GAME_PUZZLE_ITEM_OPENING_WATCHER_FIELDS(F)                                                                     \
    F(public, qv::Ref<PuzzleItemFreeRotateBetweenPoints>, rotator, )                                                   \
    F(public, float, soundAngle, 10.0f)                                                                                \
    F(public, qv::Ref<TarvoEngine::AudioClip>, openSound, )                                                            \
    F(public, qv::Ref<TarvoEngine::Component>, viewTarget, )                                                           \
    F(public, float, viewAngle, 45.0f)                                                                                 \
    F(public, bool, soundPlayed, )                                                                                     \
    F(public, bool, viewShown, )
class PuzzleItemOpeningWatcher final : public PuzzleItem
{
    QV_CLASS(PuzzleItemOpeningWatcher, PuzzleItem)
    QV_FIELDS(PuzzleItemOpeningWatcher, GAME_PUZZLE_ITEM_OPENING_WATCHER_FIELDS)
  public:
    void Start();
    void Update();
};
#undef GAME_PUZZLE_ITEM_OPENING_WATCHER_FIELDS

#define GAME_PUZZLE_ITEM_GATED_SEGMENT_SPINNER_FIELDS(F)                                                               \
    F(public, qv::Ref<PuzzleItemRotate>, gateRotator, )                                                                \
    F(public, float, gateAngle, )                                                                                      \
    F(public, float, gateTolerance, 1.0f)                                                                              \
    F(public, float, unlockedMaxSpeed, )
class PuzzleItemGatedSegmentSpinner final : public PuzzleItemRotateSegments
{
    QV_CLASS(PuzzleItemGatedSegmentSpinner, PuzzleItemRotateSegments)
    QV_FIELDS(PuzzleItemGatedSegmentSpinner, GAME_PUZZLE_ITEM_GATED_SEGMENT_SPINNER_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
};
#undef GAME_PUZZLE_ITEM_GATED_SEGMENT_SPINNER_FIELDS
} // namespace Game
