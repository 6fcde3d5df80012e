#pragma once
// A chase over a network of path points: every move of the player's token (the hosted snapping
// mover) to an ordinary point lets the chaser take one step toward it, the cheapest by distance
// from the player (a candidate ahead, toward the solution, also pays its sideways distance). When
// the tokens meet, both walk home point by point (the connection nearest home each time) and the
// mover is attached to its home point. The item keeps the gate point's occupant and busy flag up
// to date for the scene. Missing parts are asserted at Start and switch the item off; saved point
// keys that no longer resolve keep the current points, a saved chase state is clamped to 0-2, and
// a walk home that comes back to a point it left (or finds no connection) puts the token home.
#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Game/Scripts/Scene/PlaneProjectionMaterial.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_PATH_CHASE_STATE_FIELDS(F)                                                                    \
    F(public, qv::Ref<System::String>, currentPoint, )                                                                 \
    F(public, qv::Ref<System::String>, chaserPoint, )                                                                  \
    F(public, int32_t, chaseState, )
class PuzzleItemPathChaseState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemPathChaseState, PuzzleItemState)
    QV_FIELDS(PuzzleItemPathChaseState, GAME_PUZZLE_ITEM_PATH_CHASE_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_PATH_CHASE_STATE_FIELDS

// chaseState: 0 idle, 1 chaser moving, 2 both walking home (PuzzleItem's own `state` is the
// interaction state).
#define GAME_PUZZLE_ITEM_PATH_CHASE_FIELDS(F)                                                                          \
    F(public, qv::Ref<PathPoint>, currentPoint, )                                                                      \
    F(public, qv::Ref<PathPoint>, chaserPoint, )                                                                       \
    F(public, qv::Ref<TarvoEngine::Animation>, chaserAnimation, )                                                      \
    F(public, qv::Ref<PlaneProjectionMaterial>, viewRefresher, )                                                       \
    F(public, float, aheadWeight, 1.0f)                                                                                \
    F(public, float, behindWeight, 1.0f)                                                                               \
    F(public, float, chaserSpeed, 0.5f)                                                                                \
    F(public, float, returnSpeed, 0.5f)                                                                                \
    F(public, qv::Ref<TarvoEngine::GameObject>, chaser, )                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, moveSound, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, solutionSound, )                                                        \
    F(public, qv::Ref<TarvoEngine::AudioClip>, caughtSound, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, returnSound, )                                                          \
    F(public, qv::Ref<PathGatePoint>, gatePoint, )                                                                     \
    F(protected_nonserialized, qv::Ref<EndSnappingMover>, slider, )                                                    \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, moveSource, )                                        \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, solutionSource, )                                    \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, caughtSource, )                                      \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, returnSource, )                                      \
    F(protected_nonserialized, int32_t, chaseState, )                                                                  \
    F(protected_nonserialized, qv::Ref<PathPoint>, chaserHome, )                                                       \
    F(protected_nonserialized, qv::Ref<PathPoint>, sliderHome, )                                                       \
    F(protected_nonserialized, bool, repositionPending, )                                                              \
    F(private_nonserialized, qv::Ref<VisibilityController>, m_SliderVisibility, )                                      \
    F(private_nonserialized, qv::Ref<PathPointList>, m_SliderLeft, )                                                   \
    F(private_nonserialized, qv::Ref<PathPointList>, m_ChaserLeft, )                                                   \
    F(private_nonserialized, bool, m_Broken, )
class PuzzleItemPathChase final : public PuzzleItemPathSlider
{
    QV_CLASS(PuzzleItemPathChase, PuzzleItemPathSlider)
    QV_FIELDS(PuzzleItemPathChase, GAME_PUZZLE_ITEM_PATH_CHASE_FIELDS)
  public:
    using State = PuzzleItemPathChaseState;
    // The base's start first; a missing currentPoint, chaserPoint, chaser, gatePoint or a pathSlider
    // that is not an EndSnappingMover is asserted (and warned about) and switches the item off.
    void Start();
    void Update();
    void OnSlidOverPoint(qv::Ref<PathPoint> point) override;
    void HoldSlider();
    void ResetChase();

    // The chaser's next point from chaserPoint (null without connections): the player's point at
    // once, else the lowest cost, the first on a tie.
    qv::Ref<PathPoint> ChooseChaserStep();
    // What a candidate costs the chaser, measured from the player's point.
    float CandidateCost(TarvoEngine::Vector3 candidate);

    int32_t get_ChaseState() const { return chaseState; }
    qv::Ref<PathPoint> get_ChaserHome() const { return chaserHome; }
    qv::Ref<PathPoint> get_SliderHome() const { return sliderHome; }
    qv::Ref<EndSnappingMover> get_Slider() const { return slider; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void Caught();
    void StartChaserMove();
    void EndChaserMove();
    void UpdateIdle();
    void UpdateReturning(float dt);
    // One walk step of a token toward the connection of `at` nearest `home`; true when the token
    // stands on `home` (put there, asserted, when the walk cycles or stalls).
    bool WalkHome(const qv::Ref<TarvoEngine::Transform>& token, qv::Ref<PathPoint>& at, const qv::Ref<PathPoint>& home,
                  const qv::Ref<PathPointList>& left, float dt);
    void SetGateBusy(bool busy);
    static void PlaySource(const qv::Ref<TarvoEngine::AudioSource>& source);
    static void StopSource(const qv::Ref<TarvoEngine::AudioSource>& source);
};
#undef GAME_PUZZLE_ITEM_PATH_CHASE_FIELDS
} // namespace Game
