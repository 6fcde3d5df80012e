#pragma once
// Turns its object a few degrees toward the pointer, eased and in real time (it keeps moving while
// the game is paused): the pointer at a screen edge (or within Range of the half-screen from the
// centre) reaches the full turn of Degrees about the vertical and horizontal axes.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_PAN_WITH_MOUSE_FIELDS(F)                                                                                  \
    F(public, TarvoEngine::Vector2, Degrees, (TarvoEngine::Vector2{5.0f, 3.0f}))                                       \
    F(public, float, Range, 1.0f)                                                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, CachedTransform, )                                       \
    F(private_nonserialized, TarvoEngine::Quaternion, StartRotation, (TarvoEngine::Quaternion{0, 0, 0, 1}))            \
    F(private_nonserialized, TarvoEngine::Vector2, Current, )
class PanWithMouse final : public RealTimeBehaviour
{
    QV_CLASS(PanWithMouse, RealTimeBehaviour)
    QV_FIELDS(PanWithMouse, GAME_PAN_WITH_MOUSE_FIELDS)
  public:
    static constexpr float kMinRange = 0.1f;
    static constexpr float kEaseRate = 5.0f;

    void Start();
    // A screen without size leaves the turn where it is (no division by 0).
    void Update();
    TarvoEngine::Vector2 get_Current() const { return Current; }
    TarvoEngine::Quaternion get_StartRotation() const { return StartRotation; }
};
#undef GAME_PAN_WITH_MOUSE_FIELDS
} // namespace Game
