#pragma once
// The controller of a level scene: the input gate (a counter every blocker raises and gives back
// once), the routing of touches (every new touch lands on the controller's own receiver, then goes
// to an item of the current face or to the camera), pinches and double taps turned into face focus
// and zoom-out, the current face, the main and the examine camera controllers, cutscenes on the
// camera, the level's end, the graphs' three events and the first frame's hand-over to the level
// loader.
#include "Game/Camera/CameraController.h"
#include "Game/Core/GameController.api.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"

#include <limits>

namespace Game
{
class Cutscene;
class DebugMenuItem;
class DebugMenuPage;
class DebugMenuTextItem;
class Face;
class InventoryItem;
class Goggles;
class InventoryManager;
class LevelEndPanel;
class LevelEndScreen;
class LevelLoader;
class MusicManager;
class TouchInterface;
class TouchReceiver;

// On a scene object: stops the controller's item search (blocksItems) or face search (blocksFaces)
// at a hit on it.
#define GAME_RAYCAST_BLOCKER_FIELDS(F)                                                                                 \
    F(public, bool, blocksItems, true)                                                                                 \
    F(public, bool, blocksFaces, true)
class RaycastBlocker final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RaycastBlocker, TarvoEngine::GameBehaviour)
    QV_FIELDS(RaycastBlocker, GAME_RAYCAST_BLOCKER_FIELDS)
};
#undef GAME_RAYCAST_BLOCKER_FIELDS

struct FaceChangedHandler final : qv::DelegateOf<void(qv::Ref<Face>)>
{
    QV_DELEGATE(FaceChangedHandler, void(qv::Ref<Face>))
};
struct CutsceneFinishedHandler final : qv::DelegateOf<void(qv::Ref<Cutscene>)>
{
    QV_DELEGATE(CutsceneFinishedHandler, void(qv::Ref<Cutscene>))
};

#define GAME_GAME_CONTROLLER_FIELDS(F)                                                                                 \
    F(public, bool, passTouchesToCamera, true)                                                                         \
    F(public, qv::Ref<Face>, startFace, )                                                                              \
    F(public, int32_t, faceLayerMask, )                                                                                \
    F(public, int32_t, examineLayerMask, )                                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, mainCamera, )                                                           \
    F(public, bool, controlButtonEnabled, true)                                                                        \
    F(public, qv::Ref<System::String>, levelName, System::String::FromUtf8(Names::kLevelNamePlaceholder))              \
    F(public, qv::Ref<System::String>, defaultMood, System::String::FromUtf8(Names::kDefaultMoodName))                 \
    F(public, qv::Ref<LevelEndScreen>, levelEndScreen, )                                                               \
    F(public, qv::Ref<LevelEndPanel>, levelEndPanel, )                                                                 \
    F(public, qv::Ref<TarvoEngine::AudioClip>, zoomOutClip, )                                                          \
    F(public, qv::Ref<MusicManager>, musicManagerPrefab, )                                                             \
    F(public, qv::Ref<LevelLoader>, levelLoaderPrefab, )                                                               \
    F(public_nonserialized, qv::Ref<FaceChangedHandler>, faceChanged, )                                                \
    F(private_nonserialized, qv::Ref<Handler>, ModeStarted, )                                                          \
    F(private_nonserialized, qv::Ref<Handler>, ModeEnded, )                                                            \
    F(private_nonserialized, qv::Ref<Handler>, GameLoaded, )                                                           \
    F(private_nonserialized, int32_t, inputBlockCount, )                                                               \
    F(private_nonserialized, qv::Ref<System::String>, m_CurrentLevelName, )                                            \
    F(private_nonserialized, int32_t, m_LevelsEnded, )                                                                 \
    F(private_nonserialized, qv::Ref<TouchInterface>, m_ControlManager, )                                              \
    F(private_nonserialized, qv::Ref<CameraController>, m_CameraController, )                                          \
    F(private_nonserialized, qv::Ref<TouchReceiver>, m_CameraReceiver, )                                               \
    F(private_nonserialized, qv::Ref<TouchReceiver>, m_OwnReceiver, )                                                  \
    F(private_nonserialized, qv::Ref<Face>, m_CurrentFace, )                                                           \
    F(private_nonserialized, qv::Ref<Face>, m_MainViewFace, )                                                          \
    F(private_nonserialized, qv::Ref<Face>, m_ReturnFace, )                                                            \
    F(private_nonserialized, qv::Ref<InventoryManager>, m_Inventory, )                                                 \
    F(private_nonserialized, qv::Ref<Goggles>, m_Goggles, )                                                            \
    F(private_nonserialized, bool, m_Mode, )                                                                           \
    F(private_nonserialized, bool, m_AdvanceRequested, )                                                               \
    F(private_nonserialized, bool, m_Transferring, )                                                                   \
    F(private_nonserialized, bool, m_FirstFramePending, )                                                              \
    F(private_nonserialized, bool, m_CreatedLevelLoader, )                                                             \
    F(private_nonserialized, bool, m_Leaving, )                                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, m_ExamineSource, )                                     \
    F(private_nonserialized, bool, m_Examining, )                                                                      \
    F(private_nonserialized, qv::Ref<CutsceneFinishedHandler>, m_CutsceneFinished, )                                   \
    F(private_nonserialized, qv::Ref<Cutscene>, m_Cutscene, )                                                          \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, m_DebugPage, )                                                    \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, m_ActionsPage, )                                                  \
    F(private_nonserialized, bool, m_FocusStartAfterLoad, )
class GameController final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GameController, TarvoEngine::GameBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(GameController, GAME_GAME_CONTROLLER_FIELDS)
    QV_API_Game_GameController GAME_NODE_EVENT(ModeStarted) GAME_NODE_EVENT(ModeEnded) GAME_NODE_EVENT(GameLoaded)

        public : using ArrivedHandler = CameraController::FocusDoneHandler;
    // The stage codes handed to an item's touch test.
    static constexpr int32_t kStageSecondFinger = 0;
    static constexpr int32_t kStageTwoFingerStart = 1;
    static constexpr int32_t kStageSingleTouch = 4;
    // Two-finger touches younger than this start a pinch.
    static constexpr float kPinchStartAge = 0.01f;
    static constexpr float kFocusRatio = 1.5f;
    static constexpr float kZoomOutRatio = 0.7f;

    void Awake();
    // Stops at the first missing requirement (camera controller, start face, HUD, text manager).
    // A level whose saved state the first frame restores focuses its start face there, after the
    // restore: the face's first-look reactions then see the saved flags and run no gate again.
    void Start();
    void Update();
    // The saver's per-frame step, then a requested advance.
    void LateUpdate();
    void OnDestroy();

    void BlockInput();
    // A give-back without a block is asserted and leaves the counter at zero.
    void UnblockInput();
    bool get_IsInputBlocked() const { return inputBlockCount > 0; }
    // For holders of at most one block: takes it when wanted and not held, gives a held one back
    // when not wanted. Without a game controller nothing is taken.
    static void HoldInputBlock(bool& held, bool wanted);
    bool IsInputBlocked() const { return get_IsInputBlocked(); }
    int32_t InputBlockCount() const { return inputBlockCount; }

    void StartMode();
    void EndMode();
    bool get_IsModeActive() const { return m_Mode; }

    bool FocusOnFace(qv::Ref<TarvoEngine::GameObject> face);
    bool FocusOnFace(qv::Ref<TarvoEngine::GameObject> face, int32_t zoomOut);
    // False (onArrived at once) when the camera already shows the face's target.
    bool FocusOnFace(qv::Ref<TarvoEngine::GameObject> face, qv::Ref<ArrivedHandler> onArrived, int32_t zoomOut);
    // As above; `onDropped` runs instead of `onArrived` when another camera target replaces the move
    // before it arrives.
    bool FocusOnFace(qv::Ref<TarvoEngine::GameObject> face, qv::Ref<ArrivedHandler> onArrived,
                     qv::Ref<ArrivedHandler> onDropped, int32_t zoomOut);
    bool FocusOnFaceInstant(qv::Ref<TarvoEngine::GameObject> face);
    void ZoomOut();
    qv::Ref<Face> get_CurrentFace() const { return m_CurrentFace; }
    void SetCurrentFace(qv::Ref<Face> face);

    // An item whose view camera controller exists: that controller cuts to its camera and becomes
    // active, the item's examine sound loops (fading in); null: back to the main controller.
    void ExamineItem(qv::Ref<InventoryItem> item);
    bool get_IsExamining() const { return m_Examining; }

    // The camera controller on mainCamera's object (asserted).
    qv::Ref<CameraController> get_CameraController();
    qv::Ref<CameraController> get_ActiveCameraController() const { return m_CameraController; }
    // The active camera controller's receiver; before Start, the one on mainCamera's object.
    qv::Ref<TouchReceiver> get_CameraTouchReceiver();
    void SetMainCameraController(qv::Ref<CameraController> controller);
    void SetCameraController(qv::Ref<CameraController> controller);

    // A missing camera controller or return-face target is asserted: nothing is recorded or
    // blocked, and onFinished runs at once with the cutscene.
    void PlayCutscene(qv::Ref<Cutscene> cutscene, qv::Ref<TarvoEngine::Camera> cutsceneCamera, qv::Ref<Face> returnFace,
                      qv::Ref<CutsceneFinishedHandler> onFinished, int32_t attach, float blendTime, float blendRate,
                      float exitRate);
    void OnCutsceneFinished();
    bool get_IsCutscenePending() const { return !m_CutsceneFinished.IsNull(); }

    void EndLevel();
    int32_t get_LevelEndedCount() const { return m_LevelsEnded; }
    void RequestLevelAdvance() { m_AdvanceRequested = true; }
    bool get_IsAdvanceRequested() const { return m_AdvanceRequested; }
    // A flag nobody reads (the leaving callers set it).
    void SetLeaving(bool leaving) { m_Leaving = leaving; }

    void SetControlButtonEnabled(bool enabled);
    void SetPassTouchesToCamera(bool pass) { passTouchesToCamera = pass; }
    // The outer bands of a screen wider than 16:9, else a ray from the HUD camera onto the HUD layer.
    static bool IsScreenPointOverHud(float x, float y);
    static void SetBehavioursEnabled(qv::Ref<TarvoEngine::Component> root, bool enabled);

    // The first unlocked item of type T under the point on the current face whose touch test takes
    // the stage; a RaycastBlocker with blocksItems ends the search.
    template <class T> qv::Ref<T> RaycastItem(int32_t stage, TarvoEngine::Vector3 screenPoint);
    qv::Ref<Face> RaycastFace(TarvoEngine::Ray ray);
    int32_t get_ActiveLayerMask() const { return m_Examining ? examineLayerMask : faceLayerMask; }

    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    void OnPinch(qv::Ref<TouchInfo> a, qv::Ref<TouchInfo> b, float ratio);
    void OnDoubleTap(qv::Ref<TouchInfo> touch, TarvoEngine::Ray firstTapRay);

    // The name of the level being played (saved level states carry it): levelName unless set.
    qv::Ref<System::String> get_CurrentLevelName() const
    {
        return m_CurrentLevelName.IsNull() ? levelName : m_CurrentLevelName;
    }
    void set_CurrentLevelName(qv::Ref<System::String> name) { m_CurrentLevelName = name; }
    qv::Ref<TouchInterface> get_ControlManager() const { return m_ControlManager; }
    qv::Ref<TouchReceiver> get_OwnTouchReceiver() const { return m_OwnReceiver; }
    qv::Ref<DebugMenuPage> get_DebugPage() const { return m_DebugPage; }

    // The developer menu's named level states: a name with a separator, "..", NUL or a control
    // character is refused (false, one warning) and nothing is written or read.
    static bool IsSafeStateName(qv::Ref<System::String> name);
    bool SaveNamedState(qv::Ref<System::String> name);
    bool LoadNamedState(qv::Ref<System::String> name);

  private:
    using HitList = System::Collections::Generic::List<TarvoEngine::RaycastHit>;
    static qv::Ref<HitList> SortedHits(qv::Ref<qv::Array<TarvoEngine::RaycastHit>> hits);
    bool CurrentFaceOwns(qv::Ref<TarvoEngine::GameObject> object);
    // The controller on mainCamera's object, without an assertion.
    qv::Ref<CameraController> MainController();
    void AssignTouch(qv::Ref<TouchInfo> touch);
    bool KeepsMultiTouch(qv::Ref<PuzzleItem> item);
    void TransferAllToCamera();
    void RegisterDebugPages();
    void RemoveDebugPages();
    void FillStatesPage(qv::Ref<DebugMenuPage> page, int32_t kind);
    void RaiseMode(bool on);

  public:
    // The game-running flag: false when the application starts, set by every controller Update and
    // never cleared by the game (tests put it back).
    static bool get_IsGameRunning() { return s_GameRunning; }
    static void set_IsGameRunning(bool running) { s_GameRunning = running; }

  private:
    static inline bool s_GameRunning = false;
};
#undef GAME_GAME_CONTROLLER_FIELDS

template <class T> qv::Ref<T> GameController::RaycastItem(int32_t stage, TarvoEngine::Vector3 screenPoint)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return nullptr;
    const TarvoEngine::Ray ray = camera->ScreenPointToRay(screenPoint);
    qv::Ref<qv::Array<TarvoEngine::RaycastHit>> hits =
        TarvoEngine::Physics::RaycastAll(ray, std::numeric_limits<float>::infinity(), get_ActiveLayerMask());
    if (hits.IsNull())
        return nullptr;
    qv::Ref<HitList> sorted = SortedHits(hits);
    for (int32_t i = 0; i < sorted->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Collider> collider = sorted->get_Item(i).get_collider();
        if (!qv::IsLive(collider.get()))
            continue;
        qv::Ref<TarvoEngine::Transform> hit = collider->get_transform();
        qv::Ref<RaycastBlocker> blocker = hit->GetComponent<RaycastBlocker>();
        if (qv::IsLive(blocker.get()) && blocker->blocksItems)
            return nullptr;
        qv::Ref<T> item = hit->GetComponent<T>();
        if (qv::IsLive(item.get()) && !item->get_IsLocked() && CurrentFaceOwns(item->get_gameObject()) &&
            item->CanTouch(ray, stage))
            return item;
    }
    return nullptr;
}
} // namespace Game
