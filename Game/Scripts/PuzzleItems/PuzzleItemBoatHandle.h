#pragma once
// The boat's winch: a free rotator whose turn winds a rope on a reel. Turning first takes up the
// rope's slack (its length factor falls from maxRopeLength to minRopeLength); taut, the handle's
// speed accelerates the weight along weightDirection, which keeps moving, damped, after the handle
// stops (the handle stays awake meanwhile); at bottomDepth the item is solved once, its hints
// withdrawn, and the depth stays clamped. The rope's links and node widths follow, a moving weight
// pulls the slack out again while the handle is let go, the reel and a texture turn with the
// handle, and three loops follow the depth, the weight's speed and the winding of slack rope.
// Without ropeTop or ropeBottom (asserted at Start, naming the object), rope or weight only the reel
// and the texture move; a slackRange of 0 or less keeps the slack loop silent; a rope whose ends met
// at Start keeps its node scales.
#include "Game/Camera/VerletRope.h"
#include "Game/Objects/PropertyDrivers.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_BOAT_HANDLE_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, weight, )                                                               \
    F(public, TarvoEngine::Vector3, weightDirection, (TarvoEngine::Vector3{0.0f, 0.0f, -1.0f}))                        \
    F(public, float, liftGain, 0.1f)                                                                                   \
    F(public, float, weightDamping, 0.5f)                                                                              \
    F(public, float, bottomDepth, -13.44f)                                                                             \
    F(public, qv::Ref<VerletRope>, rope, )                                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, ropeTop, )                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, ropeBottom, )                                                           \
    F(public, float, minRopeLength, 0.5f)                                                                              \
    F(public, float, maxRopeLength, 0.75f)                                                                             \
    F(public, float, windRate, 0.1f)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Transform>, reel, )                                                                 \
    F(public, TarvoEngine::Vector3, reelAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                \
    F(public, float, reelRatio, 1.0f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, weightSound, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, speedSound, )                                                           \
    F(public, float, speedSoundMin, 0.2f)                                                                              \
    F(public, float, speedSoundMax, 0.4f)                                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slackSound, )                                                           \
    F(public, float, slackRange, )                                                                                     \
    F(public, qv::Ref<MaterialSlotPropertyDriver>, depthDriver, )                                                      \
    F(public, qv::Ref<TarvoEngine::GameObject>, scrollObject, )                                                        \
    F(public, float, scrollRate, 1.0f)                                                                                 \
    F(public, float, minNodeHeight, 0.27f)                                                                             \
    F(protected_nonserialized, float, ropeLength, )                                                                    \
    F(protected_nonserialized, float, restSpan, )                                                                      \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, receiver, )                                                     \
    F(protected_nonserialized, TarvoEngine::Vector3, weightRest, )                                                     \
    F(protected_nonserialized, float, weightSpeed, )                                                                   \
    F(protected_nonserialized, float, depth, )                                                                         \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, weightSource, )                                      \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, speedSource, )                                       \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slackSource, )                                       \
    F(protected_nonserialized, float, scroll, )
class PuzzleItemBoatHandle final : public PuzzleItemFreeRotate
{
    QV_CLASS(PuzzleItemBoatHandle, PuzzleItemFreeRotate)
    QV_FIELDS(PuzzleItemBoatHandle, GAME_PUZZLE_ITEM_BOAT_HANDLE_FIELDS)
  public:
    void Start();
    void FixedUpdate() override;
    // Not while the weight still moves: asleep, the handle would stop it dead.
    bool CanSleep() override;
    float get_RopeLength() const { return ropeLength; }
    float get_WeightSpeed() const { return weightSpeed; }
    void set_WeightSpeed(float value) { weightSpeed = value; }
    float get_Depth() const { return depth; }
    qv::Ref<TarvoEngine::AudioSource> get_SlackSource() const { return slackSource; }

  private:
    void WinchStep(float v, float dt);
    void ShapeRope();
};
#undef GAME_PUZZLE_ITEM_BOAT_HANDLE_FIELDS
} // namespace Game
