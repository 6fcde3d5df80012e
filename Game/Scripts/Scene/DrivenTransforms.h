#pragma once
// Mechanical parts driven by how far another object has moved from where it started, like a gear
// turned by a rack: TranslationDrivenRotation turns its object about a local axis by `factor`
// degrees per unit of the driver's world distance, TranslationDrivenTranslation slides it along a
// local direction by `factor` units per unit of the driver's local distance. The distance is a
// length, so moving the driver back undoes the motion. Without a driver, or with a factor or axis
// that is not finite, either is warned about once at start and keeps its pose; a zero axis keeps
// the start rotation. TransformSaver keeps its object's local position and rotation in the save.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_TRANSLATION_DRIVEN_ROTATION_FIELDS(F)                                                                     \
    F(public, qv::Ref<TarvoEngine::Transform>, driver, )                                                               \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                    \
    F(public, float, factor, 1.0f)                                                                                     \
    F(private_nonserialized, TarvoEngine::Vector3, driverStart, )                                                      \
    F(private_nonserialized, TarvoEngine::Quaternion, initialRotation, (TarvoEngine::Quaternion{0, 0, 0, 1}))          \
    F(private_nonserialized, bool, m_Usable, )
class TranslationDrivenRotation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TranslationDrivenRotation, TarvoEngine::GameBehaviour)
    QV_FIELDS(TranslationDrivenRotation, GAME_TRANSLATION_DRIVEN_ROTATION_FIELDS)
  public:
    void Start();
    void Update();
    TarvoEngine::Quaternion get_InitialRotation() const { return initialRotation; }
};
#undef GAME_TRANSLATION_DRIVEN_ROTATION_FIELDS

#define GAME_TRANSLATION_DRIVEN_TRANSLATION_FIELDS(F)                                                                  \
    F(public, qv::Ref<TarvoEngine::Component>, driver, )                                                               \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                                    \
    F(public, float, factor, 1.0f)                                                                                     \
    F(private_nonserialized, TarvoEngine::Vector3, driverStart, )                                                      \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, direction, )                                                        \
    F(private_nonserialized, bool, m_Usable, )
class TranslationDrivenTranslation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TranslationDrivenTranslation, TarvoEngine::GameBehaviour)
    QV_FIELDS(TranslationDrivenTranslation, GAME_TRANSLATION_DRIVEN_TRANSLATION_FIELDS)
  public:
    void Start();
    // Follows only while the driver is set and alive.
    void Update();
    TarvoEngine::Vector3 get_Direction() const { return direction; }
};
#undef GAME_TRANSLATION_DRIVEN_TRANSLATION_FIELDS

#define GAME_TRANSFORM_SAVED_STATE_FIELDS(F)                                                                           \
    F(public, TarvoEngine::Vector3, localPosition, )                                                                   \
    F(public, TarvoEngine::Quaternion, localRotation, (TarvoEngine::Quaternion{0, 0, 0, 1}))
class TransformSavedState final : public SavedState
{
    QV_CLASS(TransformSavedState, SavedState)
    QV_FIELDS(TransformSavedState, GAME_TRANSFORM_SAVED_STATE_FIELDS)
};
#undef GAME_TRANSFORM_SAVED_STATE_FIELDS

class TransformSaver final : public SaveableBehaviour
{
    QV_CLASS(TransformSaver, SaveableBehaviour)
  public:
    TransformSaver() = default;
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The rotation first, then the position. A record of another type is ignored; a stored value
    // that is not finite (save files are outside data) keeps that part of the pose, with a warning.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
} // namespace Game
