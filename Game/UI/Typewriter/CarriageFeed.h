#pragma once
// The carriage: steps along its direction (in its own rotation frame) by one step per Advance and
// runs back to where it started, with a sound and onReturned once back. The offset is saved. A
// return speed that is not above 0 is reported at Start and the return then takes one frame.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
struct CarriageFeedReturned final : qv::DelegateOf<void()>
{
    QV_DELEGATE(CarriageFeedReturned, void())
};

#define GAME_CARRIAGE_FEED_FIELDS(F)                                                                                   \
    F(public, TarvoEngine::Vector3, direction, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                               \
    F(public, float, step, 1.0f)                                                                                       \
    F(public, float, returnSpeed, 1.0f)                                                                                \
    F(public_nonserialized, qv::Ref<CarriageFeedReturned>, onReturned, )                                               \
    F(public_nonserialized, bool, returning, )                                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, returnClip, )                                                           \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(public, float, offset, )
class CarriageFeed final : public SaveableBehaviour
{
    QV_CLASS(CarriageFeed, SaveableBehaviour)
    QV_FIELDS(CarriageFeed, GAME_CARRIAGE_FEED_FIELDS)
  public:
    using ReturnedHandler = CarriageFeedReturned;
    // The start place, before anyone drives the carriage.
    void Awake();
    void Start();
    void Advance();
    void StartReturn();
    void Update();
    // A restored offset that is not finite becomes 0 (asserted, naming the save key); then placed.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
    float get_Offset() const { return offset; }
    TarvoEngine::Vector3 get_StartPosition() const { return startPosition; }

  private:
    void Place();
};
#undef GAME_CARRIAGE_FEED_FIELDS
} // namespace Game
