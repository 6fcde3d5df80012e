#pragma once
// The flares variant's script, on the flare-layer camera. The replayed touches drag the box
// "Flares.Box" (a collider on a slider) across the ray from the camera to the light: the script
// logs the box's x at the end of every frame it moved. Two culling groups bound to the camera log
// every change with the frame it was heard in:
// - group 0 (distances banded at kFlareBandThreshold, squared, from the camera's transform, beyond
//   the last band still visible): one sphere still before the camera, one behind it until
//   kFlareShowFrame, then in view, one moving away by kFlareSphereStep a frame from
//   kFlareSphereStart;
// - group 1 (the three kFlareFarBands from the camera's position as a point, beyond the last band
//   reported invisible): one sphere moving away by kFlareFarStep a frame from kFlareFarStart, one
//   standing in view beyond the last band.
// With `nonFiniteInputs` (the flares-bad variant) it first hands each group a NaN sphere, a NaN
// band and a NaN reference point, which the setters refuse with a warning.
// Tests/Classes/PlayerEndToEnd.py (cases flares, flares_bad) checks the logs.
#include "Managed/TarvoEngine/CullingGroup.h"
#include "Managed/TarvoEngine/Object.h"

#include <cstdint>

namespace PlayerCheck
{
constexpr int32_t kFlareShowFrame = 10;
constexpr float kFlareBandThreshold = 100.0f;
constexpr float kFlareSphereStart = -5.0f;
constexpr float kFlareSphereStep = 0.5f;
constexpr float kFlareSphereRadius = 0.5f;
constexpr float kFlareFarBands[] = {25.0f, 100.0f, 400.0f};
constexpr float kFlareFarStart = -8.0f;
constexpr float kFlareFarStep = 0.75f;

#define TARVO_FLARE_CHECK_FIELDS(F)                                                                                    \
    F(public, bool, nonFiniteInputs, )                                                                                 \
    F(private, qv::Ref<TarvoEngine::Transform>, m_Box, )                                                               \
    F(private, float, m_BoxX, )                                                                                        \
    F(private, qv::Ref<TarvoEngine::CullingGroup>, m_Group, )                                                          \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector4>>, m_Spheres, )                                                  \
    F(private, qv::Ref<TarvoEngine::CullingGroup>, m_FarGroup, )                                                       \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector4>>, m_FarSpheres, )                                               \
    F(private, int32_t, m_Frame, )
class FlareCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FlareCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(FlareCheck, TARVO_FLARE_CHECK_FIELDS)
  public:
    void Start();
    void Update();
    void LateUpdate();
    void OnDestroy();
    static void ReportNear(TarvoEngine::CullingGroupEvent e);
    static void ReportFar(TarvoEngine::CullingGroupEvent e);
};
#undef TARVO_FLARE_CHECK_FIELDS
} // namespace PlayerCheck
