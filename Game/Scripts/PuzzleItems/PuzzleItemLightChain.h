#pragma once
// A chain of lights that follow their dials: each light is on while the light before it is and its
// dial rests on the light's point. The chain hands its interaction state to its dials, runs (and
// hums) only while active, clicks once in a frame in which any light changed, and is solved while
// the final light is on and no dial is held. Lights change in list order, so a light listed before
// its predecessor lags a frame behind.
#include "Game/Scripts/PuzzleItems/PuzzleItemPointSlider.h"

namespace Game
{
using PointSliderList = System::Collections::Generic::List<qv::Ref<PuzzleItemPointSlider>>;
using PointIndicatorList = System::Collections::Generic::List<qv::Ref<SliderPointIndicator>>;

#define GAME_PUZZLE_ITEM_LIGHT_CHAIN_FIELDS(F)                                                                         \
    F(public, qv::Ref<PointSliderList>, dials, qv::New<PointSliderList>())                                             \
    F(public, qv::Ref<PointIndicatorList>, lights, qv::New<PointIndicatorList>())                                      \
    F(public, qv::Ref<SliderPointIndicator>, finalLight, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, humClip, )                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, clickClip, )                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, humSource, )
class PuzzleItemLightChain final : public PuzzleItem
{
    QV_CLASS(PuzzleItemLightChain, PuzzleItem)
    QV_FIELDS(PuzzleItemLightChain, GAME_PUZZLE_ITEM_LIGHT_CHAIN_FIELDS)
  public:
    void Start();
    void OnStateChanged(int32_t newState) override;
    void Update();
    qv::Ref<TarvoEngine::AudioSource> get_HumSource() const { return humSource; }

  private:
    void PassStateToDials(int32_t newState);
    // Enabled and humming only while active.
    void ApplyState();
};
#undef GAME_PUZZLE_ITEM_LIGHT_CHAIN_FIELDS
} // namespace Game
