#pragma once
// The flares variant's script, on the flare-layer camera. From frame kFlareBlockFrom to
// kFlareBlockUntil it holds the collider "Flares.Blocker" on the ray from the camera to the light
// (the flare fades out, then back in); elsewhere the collider stands aside. Its culling group bound
// to the camera, distances banded at kFlareBandThreshold (squared) from the camera, holds three
// spheres: one still before the camera, one behind it until kFlareShowFrame, then in view, one
// moving away by kFlareSphereStep a frame from kFlareSphereStart. Every change is logged with the
// frame it was heard in. Tests/Classes/PlayerEndToEnd.py (case flares) checks both.
#include "Managed/TarvoEngine/CullingGroup.h"
#include "Managed/TarvoEngine/Object.h"

#include <cstdint>

namespace PlayerCheck
{
constexpr int32_t kFlareBlockFrom = 15;
constexpr int32_t kFlareBlockUntil = 40;
constexpr int32_t kFlareShowFrame = 10;
constexpr float kFlareBandThreshold = 100.0f;
constexpr float kFlareSphereStart = -5.0f;
constexpr float kFlareSphereStep = 0.5f;
constexpr float kFlareSphereRadius = 0.5f;

#define TARVO_FLARE_CHECK_FIELDS(F)                                                                                    \
    F(private, qv::Ref<TarvoEngine::Transform>, m_Blocker, )                                                           \
    F(private, qv::Ref<TarvoEngine::CullingGroup>, m_Group, )                                                          \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector4>>, m_Spheres, )                                                  \
    F(private, int32_t, m_Frame, )
class FlareCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FlareCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(FlareCheck, TARVO_FLARE_CHECK_FIELDS)
  public:
    void Start();
    void Update();
    void OnDestroy();
    static void Report(TarvoEngine::CullingGroupEvent e);
};
#undef TARVO_FLARE_CHECK_FIELDS
} // namespace PlayerCheck
