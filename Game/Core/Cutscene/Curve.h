#pragma once
// Cutscene paths: a Curve is a uniform Catmull-Rom spline through its child transforms (rebuilt
// and renamed every frame while it is enabled); FollowCurve is the track action that places its
// object on a path and turns it along the path or towards a look target. CurvePoint and Target
// mark control points and look targets for the authoring tools.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
namespace CurveNames
{
inline constexpr char kFirstPointName[] = "Point";
// Children are renamed "Point1", "Point2", ... in order.
inline constexpr char kPointPrefix[] = "Point";
inline constexpr char kPointIcon[] = "CurvePoint.png";
inline constexpr char kTargetIcon[] = "CutsceneTarget.png";
// The FollowCurve track parameters.
inline constexpr char kCurveParameter[] = "curve";
inline constexpr char kLookTargetParameter[] = "lookTarget";
} // namespace CurveNames

using TransformArray = qv::Array<qv::Ref<TarvoEngine::Transform>>;
using Vector3Array = qv::Array<TarvoEngine::Vector3>;

#define GAME_CURVE_FIELDS(F) F(public_nonserialized, qv::Ref<TransformArray>, points, TransformArray::New(0))
#define GAME_CURVE_METHODS(M) M(private, Update) M(private, OnDrawGizmos)
class Curve final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Curve, TarvoEngine::GameBehaviour)
    QV_FIELDS(Curve, GAME_CURVE_FIELDS)
    QV_METHODS(Curve, GAME_CURVE_METHODS)
  public:
    TarvoEngine::Vector3 GetPosition(float t) { return Interpolate(true, t); }
    // The spline point at t (0 the first child, 1 the last); zero when a point cannot be read.
    TarvoEngine::Vector3 Interpolate(bool clamp, float t);
    // The unit tangent at t; `step` is a distance along the path. Zero on a path without length.
    TarvoEngine::Vector3 GetDirection(float t, float step);
    // The length of the polyline through the children; 0 once one of them is gone.
    float GetLength();
    void RebuildPoints();
    // The spline over plain points (at least 4), unclamped; zero for fewer.
    static TarvoEngine::Vector3 InterpolatePoints(qv::Ref<Vector3Array> points, float t);

  private:
    void Update() { RebuildPoints(); }
    void OnDrawGizmos();
};
#undef GAME_CURVE_FIELDS
#undef GAME_CURVE_METHODS

#define GAME_CURVE_MARK_METHODS(M) M(private, OnDrawGizmos)
class CurvePoint final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CurvePoint, TarvoEngine::GameBehaviour)
    QV_METHODS(CurvePoint, GAME_CURVE_MARK_METHODS)
  public:
    CurvePoint() = default;

  private:
    void OnDrawGizmos();
};
class Target final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Target, TarvoEngine::GameBehaviour)
    QV_METHODS(Target, GAME_CURVE_MARK_METHODS)
  public:
    Target() = default;

  private:
    void OnDrawGizmos();
};
#undef GAME_CURVE_MARK_METHODS

#define GAME_FOLLOW_CURVE_FIELDS(F)                                                                                    \
    F(public, qv::Ref<Curve>, curve, )                                                                                 \
    F(private_nonserialized, qv::Ref<Curve>, curveOverride, )                                                          \
    F(public, float, position, )                                                                                       \
    F(public, bool, useDistance, )                                                                                     \
    F(public, bool, orientAlongCurve, true)                                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, lookTarget, )                                                           \
    F(public, float, roll, )                                                                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, lookTargetOverride, )                                    \
    F(private_nonserialized, TarvoEngine::Vector3, lastLookPoint, )                                                    \
    F(public, bool, smoothTurning, )                                                                                   \
    F(public, float, turnRate, 2.0f)
#define GAME_FOLLOW_CURVE_METHODS(M) M(public, SetPositionOnCurve) M(public, SetRoll) M(private, OnDrawGizmos)
class FollowCurve final : public CutsceneAction
{
    QV_CLASS(FollowCurve, CutsceneAction)
    QV_FIELDS(FollowCurve, GAME_FOLLOW_CURVE_FIELDS)
    QV_METHODS(FollowCurve, GAME_FOLLOW_CURVE_METHODS)
  public:
    // Channels ("Set Position On Curve", "Set Roll").
    void SetPositionOnCurve(float value);
    void SetRoll(float value);
    void SetCurve(qv::Ref<Curve> value);
    void SetLookTarget(qv::Ref<TarvoEngine::Transform> value);
    void UpdateTransform();
    void Setup(qv::Ref<CutsceneTrack> track) override;
    void ClearOverrides();
    float GetPosition() const { return position; }

  private:
    qv::Ref<Curve> Path();
    // The path's t of the position; 0 on a path without length.
    float PathFraction(qv::Ref<Curve> path);
    void ApplyPosition();
    void ApplyOrientation();
    void OnDrawGizmos();
};
#undef GAME_FOLLOW_CURVE_FIELDS
#undef GAME_FOLLOW_CURVE_METHODS
} // namespace Game
