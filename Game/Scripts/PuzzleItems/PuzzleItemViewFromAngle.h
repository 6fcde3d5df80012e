#pragma once
// A hidden picture solved by looking at its face from the right direction for long enough (usually
// through the eyepiece), after its prerequisites. Held, it plays its sound and either solves at
// once or takes the camera a step towards the view point, fades the screen out, solves while the
// screen is covered (the eyepiece switched off) and fades back in, the player's input captured
// throughout. It watches only while its face is focused; leaving the face before the fade has
// started gives the input back. Without a face or a view point it is reported at Start and stays
// off.
#include "Game/Objects/Face.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{

#define GAME_PUZZLE_ITEM_VIEW_FROM_ANGLE_FIELDS(F)                                                                     \
    F(public, qv::Ref<Face>, face, )                                                                                   \
    F(public, qv::Ref<TarvoEngine::Transform>, viewPoint, )                                                            \
    F(public, bool, useViewPointForward, )                                                                             \
    F(public, float, angleThreshold, 0.95f)                                                                            \
    F(public, bool, requireEyepiece, true)                                                                             \
    F(public, float, holdTime, 1.0f)                                                                                   \
    F(public, qv::Ref<PuzzleItemList>, prerequisites, qv::New<PuzzleItemList>())                                       \
    F(public, qv::Ref<TarvoEngine::AudioClip>, solveSound, )                                                           \
    F(public, bool, flyToView, true)                                                                                   \
    F(public, bool, fadeToWhite, true)                                                                                 \
    F(public, bool, turnOffEyepiece, true)                                                                             \
    F(protected_nonserialized, bool, flying, )                                                                         \
    F(protected_nonserialized, float, holdTimer, )                                                                     \
    F(protected_nonserialized, bool, fadeStarted, )                                                                    \
    F(private_nonserialized, bool, m_SetUpFailed, )                                                                    \
    F(private_nonserialized, bool, m_InputCaptured, )
class PuzzleItemViewFromAngle final : public PuzzleItem
{
    QV_CLASS(PuzzleItemViewFromAngle, PuzzleItem)
    QV_FIELDS(PuzzleItemViewFromAngle, GAME_PUZZLE_ITEM_VIEW_FROM_ANGLE_FIELDS)
  public:
    static constexpr float kFadeSeconds = 0.3f;

    void Start();
    void OnFaceFocused(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnFaceUnfocused(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void Update();
    void OnFadedOut();
    void OnFadedIn();
    void OnCapturedTouch(TarvoEngine::Vector2) {}
    // A sequence cut short by the item's end gives the input back.
    void OnDestroy();
    bool get_IsFlying() const { return flying; }
    float get_HoldTimer() const { return holdTimer; }

  private:
    void ReleaseInput();
};
#undef GAME_PUZZLE_ITEM_VIEW_FROM_ANGLE_FIELDS
} // namespace Game
