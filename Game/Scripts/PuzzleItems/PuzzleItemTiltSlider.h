#pragma once
// A bead run along a straight track by tilting the device: the tilt's second component (reversed
// in orientation 4) accelerates it, it is damped, kept between the track's ends (its velocity
// kept), rattles a random clip every soundStep travelled and is solved within solveFraction of the
// track's length from the target. It runs only while its face is focused and it is active and
// unsolved; nothing of it is saved. A click solves it off the phone platform (8). A track without
// its ends or target, or of zero length, is reported at Start and the item stays off; damping is
// taken within [0, 1].
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_TILT_SLIDER_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, trackStart, )                                                           \
    F(public, qv::Ref<TarvoEngine::Transform>, trackEnd, )                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, target, )                                                               \
    F(public, float, damping, 0.7f)                                                                                    \
    F(public, float, tiltAcceleration, 1.0f)                                                                           \
    F(public, float, solveFraction, 0.05f)                                                                             \
    F(public, qv::Ref<AudioClipList>, rollSounds, qv::New<AudioClipList>())                                            \
    F(public, float, soundStep, 0.02f)                                                                                 \
    F(protected_nonserialized, float, velocity, )                                                                      \
    F(protected_nonserialized, TarvoEngine::Vector3, lastSoundPosition, )                                              \
    F(private_nonserialized, bool, m_TrackBad, )
class PuzzleItemTiltSlider final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTiltSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemTiltSlider, GAME_PUZZLE_ITEM_TILT_SLIDER_FIELDS)
  public:
    static constexpr int32_t kPhonePlatform = 8;

    void Awake();
    void Start();
    void OnFaceFocusChanged(bool focused) override;
    void Update();
    void OnMouseDown();
    float get_Velocity() const { return velocity; }
    void set_Velocity(float value) { velocity = value; }
};
#undef GAME_PUZZLE_ITEM_TILT_SLIDER_FIELDS
} // namespace Game
