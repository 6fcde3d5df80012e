#pragma once
// Phone-sized screens (the device settings' SmallScreen flag): a set of lights brightened once at
// start, an object moved onto a reference transform once at start, and an object enlarged to a
// uniform scale once at start (a scale that is not a positive number keeps it). On other screens
// none changes anything.
#include "Managed/TarvoEngine/Light.h"

namespace Game
{
using LightArray = qv::Array<qv::Ref<TarvoEngine::Light>>;

#define GAME_SMALL_SCREEN_LIGHT_BOOST_FIELDS(F)                                                                        \
    F(public, qv::Ref<LightArray>, lights, )                                                                           \
    F(public, float, factor, 1.2f)
class SmallScreenLightBoost final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SmallScreenLightBoost, TarvoEngine::GameBehaviour)
    QV_FIELDS(SmallScreenLightBoost, GAME_SMALL_SCREEN_LIGHT_BOOST_FIELDS)
  public:
    // Each live light's intensity times factor (a light listed by two boosters is brightened twice).
    void Start();
};
#undef GAME_SMALL_SCREEN_LIGHT_BOOST_FIELDS

#define GAME_SMALL_SCREEN_TRANSFORM_MATCH_FIELDS(F)                                                                    \
    F(public, qv::Ref<TarvoEngine::Transform>, reference, )                                                            \
    F(private_nonserialized, bool, cameraReported, )
class SmallScreenTransformMatch final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SmallScreenTransformMatch, TarvoEngine::GameBehaviour)
    QV_FIELDS(SmallScreenTransformMatch, GAME_SMALL_SCREEN_TRANSFORM_MATCH_FIELDS)
  public:
    // The reference's position, rotation and local scale; without a main camera it warns once
    // (naming the object) and stays.
    void Start();
};
#undef GAME_SMALL_SCREEN_TRANSFORM_MATCH_FIELDS

#define GAME_SMALL_SCREEN_SCALER_FIELDS(F) F(public, float, scale, 1.7f)
class SmallScreenScaler final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SmallScreenScaler, TarvoEngine::GameBehaviour)
    QV_FIELDS(SmallScreenScaler, GAME_SMALL_SCREEN_SCALER_FIELDS)
  public:
    void Start();
};
#undef GAME_SMALL_SCREEN_SCALER_FIELDS
} // namespace Game
