/*
 * Declares the mirror item and the class that carries its saved state, each built from a field
 * list that a macro hands to QV_FIELDS. A change of focus only starts a view switch; the fader's
 * completions carry it on, so entering and leaving are spread over several frames. The shared
 * flags focused, viewing and blocking tie those steps together. None of the three is part of the
 * saved state, which keeps the pose, the angles, the laser, the target index and whether the beam
 * was on target.
 */
#pragma once
// A mirror in a laser's path, aimed like the lamp (AimedTurn). Gaining its face's focus fades to
// black and switches to a view along the reflected beam (main camera showing nothing, the view
// camera on, a sight overlay); leaving fades back, and with the beam on the current target the item
// is solved and the beam stays laid on it. The reflected beam is cast against the laser-target
// layer every frame in the view. The mirror holds at most one input block, from the fade out until
// the fade back completes (or a replacing fade drops it), and gives it back on destroy. Missing
// references are reported at Start and the steps needing them skipped; SetTarget and a restored
// target index are clamped.
#include "Game/Scripts/PuzzleItems/PuzzleItemLampTurner.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
// Each entry hands access, type, name and initial value to the macro passed as F; an empty last
// argument gives no explicit initial value. The velocity and the pivot's home rotation have no
// entry here, so a save taken in mid-turn keeps the angles reached but not the spin.
#define GAME_PUZZLE_ITEM_LASER_MIRROR_STATE_FIELDS(F)                                                                  \
    F(public, TarvoEngine::Quaternion, homeRotation, )                                                                 \
    F(public, TarvoEngine::Quaternion, localRotation, )                                                                \
    F(public, TarvoEngine::Quaternion, pivotLocalRotation, )                                                           \
    F(public, TarvoEngine::Vector2, angles, )                                                                          \
    F(public, bool, laserOn, )                                                                                         \
    F(public, int32_t, targetIndex, )                                                                                  \
    F(public, bool, onTarget, )
// Written as "PuzzleItemLaserMirror.State".
class PuzzleItemLaserMirrorState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemLaserMirrorState, PuzzleItemState)
    QV_FIELDS(PuzzleItemLaserMirrorState, GAME_PUZZLE_ITEM_LASER_MIRROR_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_LASER_MIRROR_STATE_FIELDS

// The Vector3 defaults stand in an extra pair of parentheses because braces do not shield commas
// from the preprocessor: a bare Vector3{0.0f, 1.0f, 0.0f} would be split into three macro
// arguments. The backslashes join the whole list into one line, so a line comment put after an
// entry would swallow all the entries below it. homeRotation, angles, laserOn, targetIndex and
// onTarget appear in the state's list as well; a new field that must survive a save has to be
// added to both lists.
#define GAME_PUZZLE_ITEM_LASER_MIRROR_FIELDS(F)                                                                        \
    F(public, qv::Ref<TarvoEngine::Transform>, pivot, )                                                                \
    F(public, TarvoEngine::Vector3, selfAxis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                                \
    F(public, TarvoEngine::Vector3, pivotAxis, (TarvoEngine::Vector3{-1.0f, 0.0f, 0.0f}))                              \
    F(public, float, dragGain, 4.0f)                                                                                   \
    F(public, float, damping, 0.98f)                                                                                   \
    F(public, float, maxSpeed, 200.0f)                                                                                 \
    F(public, float, selfLimit, 45.0f)                                                                                 \
    F(public, float, pivotLimit, 45.0f)                                                                                \
    F(public, bool, lockPivot, )                                                                                       \
    F(public, bool, lockSelf, true)                                                                                    \
    F(public, qv::Ref<TarvoEngine::AudioClip>, moveSound, )                                                            \
    F(public, float, moveFullVolumeSpeed, 360.0f)                                                                      \
    F(public, qv::Ref<TarvoEngine::Transform>, mirrorPoint, )                                                          \
    F(public, qv::Ref<TarvoEngine::Transform>, normalPoint, )                                                          \
    F(public, qv::Ref<TarvoEngine::Transform>, laserSource, )                                                          \
    F(public, qv::Ref<TarvoEngine::Transform>, beam, )                                                                 \
    F(public, qv::Ref<LampTargets>, targets, )                                                                         \
    F(public, qv::Ref<TarvoEngine::Behaviour>, viewCamera, )                                                           \
    F(public, qv::Ref<TarvoEngine::Texture>, offTargetOverlay, )                                                       \
    F(public, qv::Ref<TarvoEngine::Texture>, onTargetOverlay, )                                                        \
    F(public, qv::Ref<TarvoEngine::Object>, overlayReference, )                                                        \
    F(public, qv::Ref<TarvoEngine::Behaviour>, viewEffect, )                                                           \
    F(private_nonserialized, TarvoEngine::Quaternion, homeRotation, (TarvoEngine::Quaternion::get_identity()))         \
    F(private_nonserialized, TarvoEngine::Quaternion, pivotHomeRotation, (TarvoEngine::Quaternion::get_identity()))    \
    F(private_nonserialized, TarvoEngine::Vector2, velocity, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector2, angles, )                                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, moveAudio, )                                           \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, bool, laserOn, )                                                                          \
    F(private_nonserialized, int32_t, targetIndex, )                                                                   \
    F(private_nonserialized, bool, onTarget, )                                                                         \
    F(private_nonserialized, int32_t, savedCullingMask, )                                                              \
    F(private_nonserialized, bool, viewing, )                                                                          \
    F(private_nonserialized, bool, focused, )                                                                          \
    F(private_nonserialized, bool, blocking, )                                                                         \
    F(private_nonserialized, bool, pivotReported, )                                                                    \
    F(private_nonserialized, int32_t, targetMask, )                                                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Renderer>, beamRenderer, )                                           \
    F(private_nonserialized, bool, m_BeamLaid, )                                                                       \
    F(private_nonserialized, TarvoEngine::Vector3, m_BeamOut, )                                                        \
    F(private_nonserialized, TarvoEngine::Quaternion, m_BeamRotation, )                                                \
    F(private_nonserialized, bool, m_ViewTurned, )                                                                     \
    F(private_nonserialized, TarvoEngine::Vector3, m_ViewOut, )                                                        \
    F(private_nonserialized, TarvoEngine::Vector3, m_ViewPosition, )                                                   \
    F(private_nonserialized, TarvoEngine::Quaternion, m_ViewRotation, )                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::Behaviour>, m_ViewOf, )                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, m_ViewTransform, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Collider>, m_HitCollider, )                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, m_HitTransform, )                                        \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>>, m_BeamPoints, )                      \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, m_BeamPointsAt, )
class PuzzleItemLaserMirror : public PuzzleItem
{
    QV_CLASS(PuzzleItemLaserMirror, PuzzleItem)
    QV_FIELDS(PuzzleItemLaserMirror, GAME_PUZZLE_ITEM_LASER_MIRROR_FIELDS)
  public:
    using State = PuzzleItemLaserMirrorState;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kBeamReach = 1000.0f;
    static constexpr float kSightSize = 0.6f;

    // Carries no override, unlike OnFaceFocusChanged. The other items here register Start and
    // Update by name with the type system, and their Start calls the base class's Start itself,
    // since a Start declared in a derived class hides the inherited one.
    void Start();
    void Update();
    // The mirror can be destroyed in the middle of a fade or while its view is open. The input
    // block must be given back here, because no later completion can be relied on to release it.
    void OnDestroy();
    void OnGUI();
    // The parameter has the same name as the focused field and hides it inside the body, where the
    // field is reached only through this->.
    void OnFaceFocusChanged(bool focused) override;
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    // The class declares no opposite call. laserOn is also in the saved state, so a laser once
    // turned on can be carried through a save.
    void TurnOnLaser();
    // Clamping keeps the stored index within the target list: with three targets, 5 becomes 2 and
    // -1 becomes 0.
    void SetTarget(int32_t index);
    int32_t GetTargetIndex() const { return targetIndex; }

    // The time step is handed in and the method is public, so the motion can be stepped without
    // going through Update.
    void UpdateMovement(float dt);
    void UpdateBeam();
    // The fader's completions: the view switch after the fade out, the block back after the fade in.
    void OnFadedOut();
    void OnFadedIn();
    // Handles a fade replaced by another one before it completes. The step that would have
    // returned the input block then does not come, so the block has to be released here or input
    // would stay blocked.
    void OnFadeDropped();

    TarvoEngine::Vector2 get_Velocity() const { return velocity; }
    // Stores the value as given; maxSpeed and the two lock flags are not applied at this point.
    void set_Velocity(TarvoEngine::Vector2 v) { velocity = v; }
    TarvoEngine::Vector2 get_Angles() const { return angles; }
    // Returns the stored flag and casts nothing, so the answer is as old as the last write to it.
    bool get_OnTarget() const { return onTarget; }
    bool get_LaserOn() const { return laserOn; }
    // Lags behind the focus: the switch waits for the end of the fade to black, so for the length
    // of that fade the item can be focused and not yet viewing.
    bool get_IsViewing() const { return viewing; }
    // Covers a longer span than get_IsViewing, as the block is taken when the fade out begins and
    // held until the fade back has completed. Use this one to ask whether the whole visit is over.
    bool get_IsBlockingInput() const { return blocking; }

    // Returned as the base type, and SaveState and LoadState receive the base type too, so
    // reaching this item's own fields takes a conversion to State.
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The saved target index may come from a time when the target list was longer, which is why it
    // is clamped like one given to SetTarget.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    int32_t ClampedTarget(int32_t index);
    qv::Ref<TarvoEngine::Transform> CurrentTarget();
    void ShowBeam(bool shown);
    void LayBeamOnTarget();
    void LayBeamAlong(TarvoEngine::Vector3 out, TarvoEngine::Quaternion rotation);
    // True when the view was turned.
    bool TurnViewAlong(TarvoEngine::Vector3 out);
    qv::Ref<TarvoEngine::Transform> OwnerOf(qv::Ref<TarvoEngine::Collider> collider);
    void SetBeamLength(float half);
    // The main camera's mask must be copied to savedCullingMask before it is emptied, and not
    // copied again until LeaveView has put it back. Otherwise the empty mask would replace the
    // saved one and the camera's real layers would be lost.
    void EnterView();
    void LeaveView();
};
#undef GAME_PUZZLE_ITEM_LASER_MIRROR_FIELDS
} // namespace Game
