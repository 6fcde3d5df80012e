#pragma once
// Two helpers that come with the cutscene actions: a mount that lends the camera below it to another
// transform for a shot riding on a moving object and takes it back with its earlier local pose, and
// a keyboard mover that pushes a rigid body with a force fading out towards a speed limit. Cues
// reach their operations by name. The two plain records hold editing notes that no run-time code
// reads.
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_CUTSCENE_CAMERA_MOUNT_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::Component>, anchor, )                                                               \
    F(private_nonserialized, TarvoEngine::Vector3, savedLocalPosition, )                                               \
    F(private_nonserialized, TarvoEngine::Vector3, savedLocalEulerAngles, )                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, camera, )
class CutsceneCameraMount final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CutsceneCameraMount, TarvoEngine::GameBehaviour)
    QV_FIELDS(CutsceneCameraMount, GAME_CUTSCENE_CAMERA_MOUNT_FIELDS)
  public:
    // The first camera in the mount's children (its own object counts); its local pose is saved.
    void Start();
    // The camera's local pose is saved again, then it moves under the parent (keeping its world
    // pose; a null parent is the scene root) and, under a live parent, to its origin.
    void AttachCamera(qv::Ref<TarvoEngine::Transform> parent);
    // Back under the mount at the saved local pose.
    void DetachCamera();
    // The mount's world position becomes the anchor's (nothing without a live anchor).
    void MoveToAnchor();
    qv::Ref<TarvoEngine::Camera> get_Camera() const { return camera; }
};
#undef GAME_CUTSCENE_CAMERA_MOUNT_FIELDS

#define GAME_RIGIDBODY_KEY_MOVER_FIELDS(F)                                                                             \
    F(public, float, force, 20.0f)                                                                                     \
    F(public, float, speedLimit, 10.0f)                                                                                \
    F(private_nonserialized, TarvoEngine::Vector3, direction, )                                                        \
    F(private_nonserialized, bool, warnedNotFinite, )
// Forward and back are +z and -z, right and left +x and -x, each on a primary and an alternative key.
// A force or speed limit that is not finite pushes nothing (one warning); at or above the limit, or
// with a limit of 0 or less, the force is 0.
class RigidbodyKeyMover final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RigidbodyKeyMover, TarvoEngine::GameBehaviour)
    QV_FIELDS(RigidbodyKeyMover, GAME_RIGIDBODY_KEY_MOVER_FIELDS)
  public:
    void Update();
    void FixedUpdate();
    TarvoEngine::Vector3 get_Direction() const { return direction; }
    // Lerp(force, 0, speed / limit): the factor the direction is pushed with (before mass and step).
    float ForceFactor(float speed) const;
};
#undef GAME_RIGIDBODY_KEY_MOVER_FIELDS

#define GAME_CUTSCENE_NOTE_FIELDS(F)                                                                                   \
    F(public, qv::Ref<System::String>, title, System::String::FromUtf8(Names::kCutsceneNoteTitle))                     \
    F(public, qv::Ref<System::String>, text, System::String::FromUtf8(Names::kCutsceneNoteText))
class CutsceneNote final : public System::Object
{
    QV_CLASS(CutsceneNote, System::Object)
    QV_FIELDS(CutsceneNote, GAME_CUTSCENE_NOTE_FIELDS)
};
#undef GAME_CUTSCENE_NOTE_FIELDS

#define GAME_CUTSCENE_COMMENT_FIELDS(F) F(public, qv::Ref<System::String>, text, System::String::Empty())
class CutsceneComment final : public System::Object
{
    QV_CLASS(CutsceneComment, System::Object)
    QV_FIELDS(CutsceneComment, GAME_CUTSCENE_COMMENT_FIELDS)
};
#undef GAME_CUTSCENE_COMMENT_FIELDS
} // namespace Game
