#pragma once
// Snapshot impostors: geometry on one render layer replaced by pictures rendered on demand. A
// snapshot camera renders the real geometry once into the texture of a flat renderer (the
// impostor), which fades in through its material's blend property; once fully shown the layer leaves
// the player camera's culling mask, and it comes back the moment the real geometry is needed.
// AngleImpostor picks a picture by the direction from its sphere's centre to the player camera (the
// camera outside the sphere), FaceImpostor by the face the game controller focuses, and
// DistanceImpostor shows its one picture while the camera is outside its sphere.
//
// Bad scene data is asserted and warned about, naming the object: a view missing its marker, camera
// or renderer is never activated; a missing SphereCollider or player camera switches the component
// off. A fade time that is not above 0 (or not finite) moves a blend to its end in one frame, so no
// NaN reaches a material.
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_ANGLE_IMPOSTOR_STATE_FIELDS(F)                                                                            \
    F(public, bool, enabled, )                                                                                         \
    F(public, bool, layerVisible, )
class AngleImpostorState final : public SavedState
{
    QV_CLASS(AngleImpostorState, SavedState)
    QV_FIELDS(AngleImpostorState, GAME_ANGLE_IMPOSTOR_STATE_FIELDS)
};
#undef GAME_ANGLE_IMPOSTOR_STATE_FIELDS

#define GAME_DISTANCE_IMPOSTOR_STATE_FIELDS(F) F(public, bool, enabled, )
class DistanceImpostorState final : public SavedState
{
    QV_CLASS(DistanceImpostorState, SavedState)
    QV_FIELDS(DistanceImpostorState, GAME_DISTANCE_IMPOSTOR_STATE_FIELDS)
};
#undef GAME_DISTANCE_IMPOSTOR_STATE_FIELDS

#define GAME_IMPOSTOR_VIEW_FIELDS(F)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Transform>, marker, )                                                               \
    F(public, qv::Ref<TarvoEngine::Camera>, snapshotCamera, )                                                          \
    F(public, qv::Ref<TarvoEngine::Renderer>, impostorRenderer, )                                                      \
    F(public, qv::Ref<System::String>, blendProperty, System::String::FromUtf8(Names::kImpostorBlendProperty))         \
    F(public_nonserialized, float, blend, )                                                                            \
    F(public_nonserialized, TarvoEngine::Vector3, direction, )                                                         \
    F(public_nonserialized, bool, usable, )
class ImpostorView final : public System::Object
{
    QV_CLASS(ImpostorView, System::Object)
    QV_FIELDS(ImpostorView, GAME_IMPOSTOR_VIEW_FIELDS)
};
#undef GAME_IMPOSTOR_VIEW_FIELDS

using FaceList = System::Collections::Generic::List<qv::Ref<Face>>;
#define GAME_FACE_IMPOSTOR_VIEW_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::Camera>, snapshotCamera, )                                                          \
    F(public, qv::Ref<TarvoEngine::Renderer>, impostorRenderer, )                                                      \
    F(public, qv::Ref<System::String>, blendProperty, System::String::FromUtf8(Names::kImpostorBlendProperty))         \
    F(public, qv::Ref<FaceList>, faces, qv::New<FaceList>())                                                           \
    F(public_nonserialized, float, blend, )                                                                            \
    F(public_nonserialized, bool, usable, )
class FaceImpostorView final : public System::Object
{
    QV_CLASS(FaceImpostorView, System::Object)
    QV_FIELDS(FaceImpostorView, GAME_FACE_IMPOSTOR_VIEW_FIELDS)
};
#undef GAME_FACE_IMPOSTOR_VIEW_FIELDS

using ImpostorViewArray = qv::Array<qv::Ref<ImpostorView>>;
using FaceImpostorViewArray = qv::Array<qv::Ref<FaceImpostorView>>;

#define GAME_ANGLE_IMPOSTOR_FIELDS(F)                                                                                  \
    F(public, TarvoEngine::LayerMask, layer, )                                                                         \
    F(public, qv::Ref<TarvoEngine::Camera>, playerCamera, )                                                            \
    F(public, float, fadeTime, 0.3f)                                                                                   \
    F(public, qv::Ref<ImpostorViewArray>, views, ImpostorViewArray::New(0))                                            \
    F(private_nonserialized, qv::Ref<ImpostorView>, currentView, )                                                     \
    F(private_nonserialized, bool, layerShown, true)                                                                   \
    F(private_nonserialized, bool, maskFrozen, )                                                                       \
    F(private_nonserialized, bool, started, )                                                                          \
    F(private_nonserialized, TarvoEngine::Vector3, centre, )                                                           \
    F(private_nonserialized, float, radius, )
#define GAME_ANGLE_IMPOSTOR_METHODS(M) M(private, Start) M(private, Update)
class AngleImpostor final : public SaveableBehaviour
{
    QV_CLASS(AngleImpostor, SaveableBehaviour)
    QV_FIELDS(AngleImpostor, GAME_ANGLE_IMPOSTOR_FIELDS)
    QV_METHODS(AngleImpostor, GAME_ANGLE_IMPOSTOR_METHODS)
  public:
    // Switched off with the layer in the mask, every picture off and every blend 0 (the materials
    // keep their values); nothing is current afterwards, so a later Enable starts afresh.
    void Disable();
    void Enable() { set_enabled(true); }
    void SetMaskFrozen(bool frozen) { maskFrozen = frozen; }
    qv::Ref<ImpostorView> get_CurrentView() const { return currentView; }
    bool get_LayerShown() const { return layerShown; }

    qv::Ref<SavedState> CreateState() override { return qv::New<AngleImpostorState>(); }
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void Start();
    void Update();
    void Activate(qv::Ref<ImpostorView> view);
};
#undef GAME_ANGLE_IMPOSTOR_FIELDS
#undef GAME_ANGLE_IMPOSTOR_METHODS

#define GAME_FACE_IMPOSTOR_FIELDS(F)                                                                                   \
    F(public, TarvoEngine::LayerMask, layer, )                                                                         \
    F(public, qv::Ref<TarvoEngine::Camera>, playerCamera, )                                                            \
    F(public, float, fadeTime, 0.3f)                                                                                   \
    F(public, float, renderRepeatTime, )                                                                               \
    F(public, qv::Ref<FaceImpostorViewArray>, views, FaceImpostorViewArray::New(0))                                    \
    F(private_nonserialized, qv::Ref<FaceImpostorView>, currentView, )                                                 \
    F(private_nonserialized, bool, layerShown, true)                                                                   \
    F(private_nonserialized, bool, initialised, )                                                                      \
    F(private_nonserialized, qv::Ref<FaceChangedHandler>, faceHandler, )                                               \
    F(private_nonserialized, qv::Ref<SaveManager::Handler>, loadedHandler, )                                           \
    F(private_nonserialized, qv::Ref<GameController>, hookedController, )                                              \
    F(private_nonserialized, qv::Ref<SaveManager>, hookedManager, )
#define GAME_FACE_IMPOSTOR_METHODS(M) M(private, OnEnable) M(private, OnDisable) M(private, Start) M(private, Update)
class FaceImpostor final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FaceImpostor, TarvoEngine::GameBehaviour)
    QV_FIELDS(FaceImpostor, GAME_FACE_IMPOSTOR_FIELDS)
    QV_METHODS(FaceImpostor, GAME_FACE_IMPOSTOR_METHODS)
  public:
    void ResetView();
    qv::Ref<FaceImpostorView> get_CurrentView() const { return currentView; }
    bool get_LayerShown() const { return layerShown; }
    // The game controller's face-changed callback (a null face is ignored).
    void OnFaceChanged(qv::Ref<Face> face);
    // The save manager's loaded event: the current picture is rendered again.
    void OnLevelStateLoaded();

  private:
    // Both subscriptions are made here together and dropped in OnDisable together.
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    void Initialise();
    void Select(qv::Ref<Face> face);
    void Activate(qv::Ref<FaceImpostorView> view);
};
#undef GAME_FACE_IMPOSTOR_FIELDS
#undef GAME_FACE_IMPOSTOR_METHODS

#define GAME_DISTANCE_IMPOSTOR_FIELDS(F)                                                                               \
    F(public, bool, startsEnabled, )                                                                                   \
    F(public, TarvoEngine::LayerMask, layer, )                                                                         \
    F(public, qv::Ref<TarvoEngine::Renderer>, impostorRenderer, )                                                      \
    F(public, qv::Ref<TarvoEngine::Camera>, playerCamera, )                                                            \
    F(private_nonserialized, bool, shown, )                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::SphereCollider>, sphere, )                                           \
    F(private_nonserialized, qv::Ref<SaveManager::Handler>, loadedHandler, )                                           \
    F(private_nonserialized, qv::Ref<SaveManager>, hookedManager, )
#define GAME_DISTANCE_IMPOSTOR_METHODS(M)                                                                              \
    M(private, Start) M(private, Update) M(private, OnDisable) M(private, OnDestroy)
class DistanceImpostor final : public SaveableBehaviour
{
    QV_CLASS(DistanceImpostor, SaveableBehaviour)
    QV_FIELDS(DistanceImpostor, GAME_DISTANCE_IMPOSTOR_FIELDS)
    QV_METHODS(DistanceImpostor, GAME_DISTANCE_IMPOSTOR_METHODS)
  public:
    void Enable() { set_enabled(true); }
    void Disable() { set_enabled(false); }
    bool get_Shown() const { return shown; }
    void OnLevelStateLoaded();

    qv::Ref<SavedState> CreateState() override { return qv::New<DistanceImpostorState>(); }
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void Start();
    void Update();
    // The real geometry back: picture off, layer in the mask.
    void OnDisable();
    void OnDestroy();
};
#undef GAME_DISTANCE_IMPOSTOR_FIELDS
#undef GAME_DISTANCE_IMPOSTOR_METHODS
} // namespace Game
