#pragma once
// Hover and press motion: ButtonOffset moves, ButtonRotation turns and ButtonScale grows a target
// transform while the pointer rests over their object or presses it, through an ease-in-out
// position, rotation or scale tween on the target. Every goal is computed from the rest value
// taken once at start, so repeated hovering never accumulates: a target moved by others heads
// back to the old rest on the next hover or press.
#include "Game/UI/Widgets/Tweens.h"

namespace Game
{
#define GAME_BUTTON_OFFSET_FIELDS(F)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Transform>, tweenTarget, )                                                          \
    F(public, TarvoEngine::Vector3, hover, )                                                                           \
    F(public, TarvoEngine::Vector3, pressed, (TarvoEngine::Vector3{2.0f, -2.0f, 0.0f}))                                \
    F(public, float, duration, 0.2f)                                                                                   \
    F(private_nonserialized, TarvoEngine::Vector3, restPosition, )                                                     \
    F(private_nonserialized, bool, started, )                                                                          \
    F(private_nonserialized, bool, highlighted, )
// Rest position + offset.
class ButtonOffset final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonOffset, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonOffset, GAME_BUTTON_OFFSET_FIELDS)
  public:
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool over);
    void OnPress(bool isPressed);

  private:
    void Init();
    void MoveTo(TarvoEngine::Vector3 goal);
};
#undef GAME_BUTTON_OFFSET_FIELDS

#define GAME_BUTTON_ROTATION_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, tweenTarget, )                                                          \
    F(public, TarvoEngine::Vector3, hover, )                                                                           \
    F(public, TarvoEngine::Vector3, pressed, )                                                                         \
    F(public, float, duration, 0.2f)                                                                                   \
    F(private_nonserialized, TarvoEngine::Quaternion, restRotation, (TarvoEngine::Quaternion{0, 0, 0, 1}))             \
    F(private_nonserialized, bool, started, )                                                                          \
    F(private_nonserialized, bool, highlighted, )
// Rest rotation * the rotation of the Euler angles (degrees).
class ButtonRotation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonRotation, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonRotation, GAME_BUTTON_ROTATION_FIELDS)
  public:
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool over);
    void OnPress(bool isPressed);

  private:
    void Init();
    void TurnTo(TarvoEngine::Quaternion goal);
};
#undef GAME_BUTTON_ROTATION_FIELDS

#define GAME_BUTTON_SCALE_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Transform>, tweenTarget, )                                                          \
    F(public, TarvoEngine::Vector3, hover, (TarvoEngine::Vector3{1.1f, 1.1f, 1.1f}))                                   \
    F(public, TarvoEngine::Vector3, pressed, (TarvoEngine::Vector3{1.05f, 1.05f, 1.05f}))                              \
    F(public, float, duration, 0.2f)                                                                                   \
    F(private_nonserialized, TarvoEngine::Vector3, restScale, )                                                        \
    F(private_nonserialized, bool, started, )                                                                          \
    F(private_nonserialized, bool, highlighted, )
// Rest scale multiplied component by component by the factors.
class ButtonScale final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonScale, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonScale, GAME_BUTTON_SCALE_FIELDS)
  public:
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool over);
    void OnPress(bool isPressed);

  private:
    void Init();
    void ScaleTo(TarvoEngine::Vector3 goal);
};
#undef GAME_BUTTON_SCALE_FIELDS
} // namespace Game
