#pragma once
// Followers that pose their object every frame from a driver and the pose they had at Start, so they
// never drift: a copy placed through a reference frame into a target frame, rotations that follow a
// rotating item's total angle (plain, scaled, clamped), a tilt while another transform passes an
// angle, and a position that follows a slider. An axis index outside 0..2 is reported once at Start
// and the follower then leaves its pose alone; a rotation follower without its driver asserts every
// frame (warns once) and leaves the pose alone too.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"

namespace Game
{
#define GAME_DRIVEN_RELATIVE_TRANSFORM_FIELDS(F)                                                                       \
    F(public, qv::Ref<TarvoEngine::Transform>, source, )                                                               \
    F(public, qv::Ref<TarvoEngine::Transform>, reference, )                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, targetFrame, )
class DrivenRelativeTransform final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DrivenRelativeTransform, TarvoEngine::GameBehaviour)
    QV_FIELDS(DrivenRelativeTransform, GAME_DRIVEN_RELATIVE_TRANSFORM_FIELDS)
  public:
    // Without all three transforms the pose is left alone.
    void LateUpdate();
};
#undef GAME_DRIVEN_RELATIVE_TRANSFORM_FIELDS

// Reports once (asserted with the object as context, and warned) and tells whether the index names
// a local axis.
bool CheckAxisIndex(const qv::Ref<TarvoEngine::Component>& follower, int32_t index, const char* field);

#define GAME_DRIVEN_ROTATION_FIELDS(F)                                                                                 \
    F(public, qv::Ref<PuzzleItemRotate>, driver, )                                                                     \
    F(public, int32_t, axisIndex, )                                                                                    \
    F(protected_nonserialized, TarvoEngine::Quaternion, initialLocalRotation,                                          \
      (TarvoEngine::Quaternion::get_identity()))                                                                       \
    F(protected_nonserialized, bool, m_AxisValid, )                                                                    \
    F(private_nonserialized, bool, m_DriverWarned, )
class DrivenRotation : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DrivenRotation, TarvoEngine::GameBehaviour)
    QV_FIELDS(DrivenRotation, GAME_DRIVEN_ROTATION_FIELDS)
  public:
    void Start();
    void LateUpdate();

  protected:
    // The turn about the chosen axis for the driver's total angle, in degrees.
    virtual float AngleFor(float totalAngle) { return totalAngle; }
};
#undef GAME_DRIVEN_ROTATION_FIELDS

#define GAME_DRIVEN_ROTATION_SCALED_FIELDS(F) F(public, float, scale, 1.0f)
class DrivenRotationScaled final : public DrivenRotation
{
    QV_CLASS(DrivenRotationScaled, DrivenRotation)
    QV_FIELDS(DrivenRotationScaled, GAME_DRIVEN_ROTATION_SCALED_FIELDS)
  protected:
    float AngleFor(float totalAngle) override { return totalAngle * scale; }
};
#undef GAME_DRIVEN_ROTATION_SCALED_FIELDS

#define GAME_DRIVEN_ROTATION_CLAMPED_FIELDS(F)                                                                         \
    F(public, float, scale, 1.0f)                                                                                      \
    F(public, float, minimum, -180.0f)                                                                                 \
    F(public, float, maximum, 180.0f)
class DrivenRotationClamped final : public DrivenRotation
{
    QV_CLASS(DrivenRotationClamped, DrivenRotation)
    QV_FIELDS(DrivenRotationClamped, GAME_DRIVEN_ROTATION_CLAMPED_FIELDS)
  protected:
    float AngleFor(float totalAngle) override;
};
#undef GAME_DRIVEN_ROTATION_CLAMPED_FIELDS

#define GAME_DRIVEN_ROTATION_DEFLECT_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, driver, )                                                               \
    F(public, int32_t, driverAxisIndex, )                                                                              \
    F(public, int32_t, axisIndex, )                                                                                    \
    F(public, float, targetAngle, )                                                                                    \
    F(public, float, range, 20.0f)                                                                                     \
    F(public, float, deflection, 45.0f)                                                                                \
    F(private_nonserialized, TarvoEngine::Quaternion, initialLocalRotation, (TarvoEngine::Quaternion::get_identity())) \
    F(private_nonserialized, bool, m_AxesValid, )
class DrivenRotationDeflect final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DrivenRotationDeflect, TarvoEngine::GameBehaviour)
    QV_FIELDS(DrivenRotationDeflect, GAME_DRIVEN_ROTATION_DEFLECT_FIELDS)
  public:
    void Start();
    // Without a driver the pose is left alone.
    void LateUpdate();
};
#undef GAME_DRIVEN_ROTATION_DEFLECT_FIELDS

#define GAME_DRIVEN_POSITION_FIELDS(F)                                                                                 \
    F(public, qv::Ref<PuzzleItemSlider>, driver, )                                                                     \
    F(public, bool, invert, )                                                                                          \
    F(public, int32_t, axisIndex, )                                                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, initialLocalPosition, )                                             \
    F(private_nonserialized, bool, m_AxisValid, )
class DrivenPosition final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DrivenPosition, TarvoEngine::GameBehaviour)
    QV_FIELDS(DrivenPosition, GAME_DRIVEN_POSITION_FIELDS)
  public:
    void Start();
    // Without a driver the pose is left alone.
    void LateUpdate();
};
#undef GAME_DRIVEN_POSITION_FIELDS
} // namespace Game
