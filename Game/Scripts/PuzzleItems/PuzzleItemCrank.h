#pragma once
// A hand crank that charges a generator: turned faster than minChargeSpeed while held (and neither
// limited nor discharging) it gains charge towards 1, faster the quicker it turns; otherwise a
// partial charge drains. The charge flickers an arc (its animation's renderer, extra renderers, a
// light), crackles sparks and hums; at full charge the crank is solved when let go and holds the
// charge until Discharge. Limited, it only rocks between its stops. A full-charge speed not above
// the charging threshold is reported at Start and the crank switched off; a missing arc part is
// reported once and skipped.
#include "Game/Objects/SceneEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_CRANK_STATE_FIELDS(F)                                                                         \
    F(public, bool, limited, )                                                                                         \
    F(public, bool, fullyCharged, )
class PuzzleItemCrankState final : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemCrankState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemCrankState, GAME_PUZZLE_ITEM_CRANK_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_CRANK_STATE_FIELDS

using CrankRendererArray = qv::Array<qv::Ref<TarvoEngine::Renderer>>;

#define GAME_PUZZLE_ITEM_CRANK_FIELDS(F)                                                                               \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, float, lowerStop, -30.0f)                                                                                \
    F(public, float, upperStop, 30.0f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Animation>, arcAnimation, )                                                         \
    F(public, qv::Ref<CrankRendererArray>, arcRenderers, )                                                             \
    F(public, qv::Ref<TarvoEngine::Light>, arcLight, )                                                                 \
    F(public, qv::Ref<MaterialScroller>, chargeEffect, )                                                               \
    F(public, float, chargeRate, 0.2f)                                                                                 \
    F(public, float, dischargeRate, 1.0f)                                                                              \
    F(public, float, fullChargeSpeed, 1080.0f)                                                                         \
    F(public, float, minChargeSpeed, 360.0f)                                                                           \
    F(public, qv::Ref<AudioClipList>, sparkSounds, qv::New<AudioClipList>())                                           \
    F(public, float, sparkInterval, 0.2f)                                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, humSound, )                                                             \
    F(public, bool, limited, true)                                                                                     \
    F(protected_nonserialized, float, charge, )                                                                        \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, sparkSource, )                                       \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, humSource, )                                         \
    F(protected_nonserialized, float, nextSparkTime, )                                                                 \
    F(protected_nonserialized, bool, discharging, )
class PuzzleItemCrank final : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemCrank, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemCrank, GAME_PUZZLE_ITEM_CRANK_FIELDS)
  public:
    using State = PuzzleItemCrankState;
    void Start();
    float GetConstraintVelocity() override;
    void UpdateUntouched() override;
    void FixedUpdate() override;
    void OnTouchRemoved(qv::Ref<TouchInfo> touch) override;
    // Not while any charge remains, so the flicker keeps running.
    bool CanSleep() override { return !(charge > 0.0f); }
    // Either way the crank is unsolved.
    void SetLimited(bool value);
    void Discharge() { discharging = true; }
    float get_Charge() const { return charge; }
    bool get_Limited() const { return limited; }
    bool get_Discharging() const { return discharging; }
    qv::Ref<TarvoEngine::AudioSource> get_HumSource() const { return humSource; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    qv::Ref<TarvoEngine::Renderer> ArcRenderer();
    void ShowArc(bool lit);
};
#undef GAME_PUZZLE_ITEM_CRANK_FIELDS
} // namespace Game
