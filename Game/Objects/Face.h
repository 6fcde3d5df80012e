#pragma once
// One camera focus target of a puzzle box. The game controller makes a face current (Exit on the
// old one, Enter on the new one when the camera starts to move, OnCameraArrived when it is there);
// while current, the faces reachable from it are tappable (their colliders on), its items hear that
// their face is active once the camera has arrived, the eyepiece takes the face's lens value, and
// an unlocked face with hints has them offered to the hint manager. The component is enabled only
// while the face is current.
#include "Game/Objects/HintManager.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_FACE_VIEW_FIELDS(F) F(public, bool, SmallScreen, )
// One camera view variant of a face (a child object carrying the view's target camera).
class FaceView final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FaceView, TarvoEngine::GameBehaviour)
    QV_FIELDS(FaceView, GAME_FACE_VIEW_FIELDS)
};
#undef GAME_FACE_VIEW_FIELDS

#define GAME_FACE_STATE_FIELDS(F)                                                                                      \
    F(public, bool, Locked, )                                                                                          \
    F(public, bool, HintAvailable, )                                                                                   \
    F(public, qv::Ref<System::String>, FaceLinkPath, )
class FaceState final : public SavedState
{
    QV_CLASS(FaceState, SavedState)
    QV_FIELDS(FaceState, GAME_FACE_STATE_FIELDS)
};
#undef GAME_FACE_STATE_FIELDS

using TransformList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>;

#define GAME_FACE_FIELDS(F)                                                                                            \
    F(public, qv::Ref<TransformList>, AdjacentFaces, qv::New<TransformList>())                                         \
    F(public, qv::Ref<TransformList>, Items, qv::New<TransformList>())                                                 \
    F(public, bool, FindAdjacentFaces, )                                                                               \
    F(public, bool, OwnsAllObjects, )                                                                                  \
    F(public, bool, ReachableFromBehind, )                                                                             \
    F(public, float, GogglesLensValue, 1.0f)                                                                           \
    F(public, qv::Ref<Face>, FaceLink, )                                                                               \
    F(private_nonserialized, qv::Ref<Handler>, Focused, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Unfocused, )                                                            \
    F(public, qv::Ref<HintTextList>, Hints, qv::New<HintTextList>())                                                   \
    F(public, bool, HintAvailable, true)                                                                               \
    F(public, int32_t, HintPriority, )                                                                                 \
    F(public, int32_t, HintDelayLevel, 1)                                                                              \
    F(public, bool, HintNeedsGoggles, )                                                                                \
    F(public, bool, Locked, true)                                                                                      \
    F(private_nonserialized, qv::Ref<FaceView>, View, )                                                                \
    F(private_nonserialized, bool, Interactive, )                                                                      \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Collider>>>, Colliders, )
class Face final : public SaveableBehaviour, public HintProvider
{
    QV_CLASS(Face, SaveableBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(Face, GAME_FACE_FIELDS)
    GAME_NODE_EVENT(Focused)
    GAME_NODE_EVENT(Unfocused)
  public:
    // Chooses the view for the device (several views: the one matching the small-screen flag, else
    // the first, asserted), switches the face's own colliders off, and optionally gathers the other
    // faces of its layer as its neighbours.
    void Awake();
    // Disables itself, registers with the hint manager and offers the hints.
    void Start();
    void Enter();
    void OnCameraArrived();
    void Exit();
    // The subject of the hints has been seen: withdraws them (with HintNeedsGoggles only while the
    // eyepiece is on).
    void ConsumeHints();
    // Whether the object is one of this face's items and may be used now.
    bool Owns(qv::Ref<TarvoEngine::GameObject> obj);
    void Lock();
    // A face that is not locked offers nothing more (a second offer would outlive one Lock).
    void Unlock();
    void SetHintAvailable(bool value);
    void GetHintInfo(qv::Ref<HintInfo> info) override;
    void set_FaceLink(qv::Ref<Face> face) { FaceLink = face; }
    qv::Ref<Face> get_FaceLink() const { return FaceLink; }
    qv::Ref<FaceView> get_View() const { return View; }
    bool get_Interactive() const { return Interactive; }
    bool get_Locked() const { return Locked; }
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Collider>>> get_Colliders() const { return Colliders; }
    // The target camera on the chosen view's object (null when there is none).
    qv::Ref<TarvoEngine::Camera> GetCameraTarget();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Offers and withdraws nothing: the hint manager restores its own list.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool HasHints() const { return !Hints.IsNull() && Hints->get_Count() > 0; }
    void SetAdjacentColliders(bool on);
    void SetItemsFocused(bool on);
};
#undef GAME_FACE_FIELDS
} // namespace Game
