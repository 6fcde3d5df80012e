#pragma once
// The game controller: the one instance (set by its Awake), the counter of the holders that keep
// the player's input blocked (delays, animations, focus and fades; every block taken is given back
// exactly once), the camera side's touch receiver (the one on the main camera's object, until
// the camera controller lands); and, in least form, the count of level ends asked for.
#include "Game/Core/GameController.api.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
class TouchReceiver;
class Face;
class InventoryItem;
#define GAME_GAME_CONTROLLER_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, mainCamera, )                                                           \
    F(private_nonserialized, int32_t, m_InputBlocks, )                                                                 \
    F(private_nonserialized, qv::Ref<System::String>, m_CurrentLevelName, )                                            \
    F(private_nonserialized, bool, m_LevelStarted, )                                                                   \
    F(private_nonserialized, int32_t, m_LevelsEnded, )                                                                 \
    F(private_nonserialized, qv::Ref<Face>, m_CurrentFace, )                                                           \
    F(private_nonserialized, bool, m_Examining, )                                                                      \
    F(private_nonserialized, bool, m_Mode, )                                                                           \
    F(private_nonserialized, bool, m_AdvanceRequested, )
class GameController final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GameController, TarvoEngine::GameBehaviour)
    QV_FIELDS(GameController, GAME_GAME_CONTROLLER_FIELDS)
    QV_API_Game_GameController

        // Also adds the device page to the developer menu.
        void
        Awake();
    // Applies the device settings once a run (the camera controller's Start applies them too; the
    // later call does nothing).
    void Start();
    void OnDestroy();
    // The per-frame saver step, after every script's Update. On the first frame, after every Start,
    // the save manager collects the level's saveables and, for a level continued from its slot (not
    // picked directly) whose file exists, restores the saved state.
    void LateUpdate();

    void BlockInput();
    // A give-back without a block is reported as an error and leaves the counter at zero.
    void UnblockInput();
    bool IsInputBlocked() const { return m_InputBlocks > 0; }
    int32_t InputBlockCount() const { return m_InputBlocks; }
    // The receiver that drives the camera: the TouchReceiver on mainCamera's object, else null.
    qv::Ref<TouchReceiver> get_CameraTouchReceiver();
    // The name of the level being played (saved level states carry it).
    qv::Ref<System::String> get_CurrentLevelName() const { return m_CurrentLevelName; }
    void set_CurrentLevelName(qv::Ref<System::String> name) { m_CurrentLevelName = name; }
    // The level is finished. Least form: it only counts (the end sequence comes with the
    // controller's own issue).
    void EndLevel() { ++m_LevelsEnded; }
    int32_t get_LevelEndedCount() const { return m_LevelsEnded; }

    // Least form until its owner completes it.
    qv::Ref<Face> get_CurrentFace() const { return m_CurrentFace; }
    void SetCurrentFace(qv::Ref<Face> face) { m_CurrentFace = face; }
    // Least form until its owner completes it: only the examining flag (null stops examining).
    void ExamineItem(qv::Ref<InventoryItem> item) { m_Examining = !item.IsNull(); }
    bool get_IsExamining() const { return m_Examining; }
    bool get_IsInputBlocked() const { return IsInputBlocked(); }
    // Least form until its owner completes it: the mode flag only.
    void StartMode() { m_Mode = true; }
    void EndMode() { m_Mode = false; }
    bool get_IsModeOn() const { return m_Mode; }
    // Least form until its owner completes it: the flag the level advance is handled by.
    void RequestLevelAdvance() { m_AdvanceRequested = true; }
    bool get_IsAdvanceRequested() const { return m_AdvanceRequested; }
    // Least form until its owner completes it: the nearest component T under the screen point
    // (a ray from the main camera over every layer) that is not locked, belongs to the current
    // face and accepts the touch at this stage.
    template <class T> qv::Ref<T> RaycastItem(int32_t stage, TarvoEngine::Vector3 screenPoint);
};
#undef GAME_GAME_CONTROLLER_FIELDS
} // namespace Game

#include "Game/Camera/SmallComponents.h"
#include "Game/Objects/Face.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
// Least form until its owner completes it.
template <class T> qv::Ref<T> GameController::RaycastItem(int32_t stage, TarvoEngine::Vector3 screenPoint)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return nullptr;
    const TarvoEngine::Ray ray = camera->ScreenPointToRay(screenPoint);
    qv::Ref<RaycastHitList> hits =
        GameUtil::SortHitsByDistance(TarvoEngine::Physics::RaycastAll(ray, TarvoEngine::Mathf::Infinity, -1));
    for (int32_t i = 0; i < hits->get_Count(); ++i)
    {
        TarvoEngine::RaycastHit hit = hits->get_Item(i);
        qv::Ref<TarvoEngine::Collider> collider = hit.get_collider();
        if (!qv::IsLive(collider.get()))
            continue;
        qv::Ref<T> item = collider->template GetComponent<T>();
        if (!qv::IsLive(item.get()) || item->get_State() == 0)
            continue;
        if (!qv::IsLive(m_CurrentFace.get()) || !m_CurrentFace->Owns(item->get_gameObject()))
            continue;
        if (item->CanTouch(ray, stage))
            return item;
    }
    return nullptr;
}
} // namespace Game
