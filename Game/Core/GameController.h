#pragma once
// The game controller: the one instance (set by its Awake), the counter of the holders that keep
// the player's input blocked (delays, animations, focus and fades; every block taken is given back
// exactly once), the camera side's touch receiver (the one on the main camera's object, until
// the camera controller lands); and, in least form, the count of level ends asked for.
#include "Game/Camera/CameraController.h"
#include "Game/Core/GameController.api.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
class TouchReceiver;
#define GAME_GAME_CONTROLLER_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, mainCamera, )                                                           \
    F(private_nonserialized, int32_t, m_InputBlocks, )                                                                 \
    F(private_nonserialized, qv::Ref<System::String>, m_CurrentLevelName, )                                            \
    F(private_nonserialized, bool, m_LevelStarted, )                                                                   \
    F(private_nonserialized, int32_t, m_LevelsEnded, )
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

    // Least form until its owner completes it: false without an object, a Face, its camera target
    // or the main camera's controller; a target the camera already shows calls back at once and
    // answers false; otherwise the camera moves there (calling back on arrival) and the face is
    // entered.
    bool FocusOnFace(qv::Ref<TarvoEngine::GameObject> faceObject, qv::Ref<CameraController::FocusDoneHandler> onArrived,
                     int32_t zoomOut);
    bool FocusOnFaceInstant(qv::Ref<TarvoEngine::GameObject> faceObject);
};
#undef GAME_GAME_CONTROLLER_FIELDS
} // namespace Game
