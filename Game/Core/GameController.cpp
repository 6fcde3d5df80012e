/*
 * Runs one level scene: it decides who receives each touch, which camera controller is active and
 * which face the player is at, and it plays cutscenes and ends the level. New touches land on this
 * object's own receiver and are then released, handed to a puzzle item or passed to the camera.
 * The active camera controller reports pinches and double taps back, and these become focus and
 * zoom-out moves. Awake prepares the components, Start picks the first view, and the first Update
 * applies a pending load before it raises GameLoaded. The current face, the active controller and
 * the input block count are shared by nearly all of these paths.
 */
#include "Game/Core/GameController.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/Cutscene/Curve.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/DebugMenu.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/Scripts/Screens/LevelEndScreen.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::RaycastBlocker, "", "RaycastBlocker") {}
QV_DEFINE_DELEGATE(Game::FaceChangedHandler, "", "FaceChangedHandler")
QV_DEFINE_DELEGATE(Game::CutsceneFinishedHandler, "", "CutsceneFinishedHandler")
QV_DEFINE_NESTED_DELEGATE(Game::GameController::Handler, "", "Handler", Game::GameController)
QV_DEFINE_TYPE(Game::GameController, "", "GameController")
{
    t.Method<&GameController::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&GameController::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GameController::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&GameController::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&GameController::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&GameController::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&GameController::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&GameController::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&GameController::get_CameraTouchReceiver>("get_CameraTouchReceiver");
    t.Method<&GameController::BlockInput>("BlockInput");
    t.Method<&GameController::UnblockInput>("UnblockInput");
    t.Method<&GameController::get_IsInputBlocked>("get_IsInputBlocked");
    t.Method<&GameController::StartMode>("StartMode");
    t.Method<&GameController::EndMode>("EndMode");
    t.Method<&GameController::ZoomOut>("ZoomOut");
    t.Method<&GameController::EndLevel>("EndLevel");
    t.Method<&GameController::RequestLevelAdvance>("RequestLevelAdvance");
    t.Method<&GameController::SetControlButtonEnabled>("SetControlButtonEnabled");
    t.Method<&GameController::SetPassTouchesToCamera>("SetPassTouchesToCamera");
    t.Method<&GameController::FocusOnFaceInstant>("FocusOnFaceInstant");
    t.Method<&GameController::add_ModeStarted>("add_ModeStarted");
    t.Method<&GameController::remove_ModeStarted>("remove_ModeStarted");
    t.Method<&GameController::add_ModeEnded>("add_ModeEnded");
    t.Method<&GameController::remove_ModeEnded>("remove_ModeEnded");
    t.Method<&GameController::add_GameLoaded>("add_GameLoaded");
    t.Method<&GameController::remove_GameLoaded>("remove_GameLoaded");
}

namespace Game
{
using TarvoEngine::GameObject;
using TarvoEngine::Vector3;
namespace ControllerDetail
{

// Chooses the touch interface that Awake adds, and keeps Update from polling the control key on
// these platforms.
bool IsTouchPlatform(int32_t platform)
{
    return platform == 8 || platform == 11;
}

// Gates only the mouse zoom-out in Update. A platform in neither list, such as 4, still gets the
// PC touch interface and the control key, because those test for "not touch", but it has no mouse
// zoom-out.
bool IsDesktopPlatform(int32_t platform)
{
    return platform == 0 || platform == 1 || platform == 2 || platform == 3 || platform == 5 || platform == 7;
}

// Turns a layer name into a one-bit mask: layer 5 gives 1 << 5 = 32. The & 31 keeps the shift in
// range for whatever number the lookup returns (-1 would select bit 31), and shifting an unsigned
// 1 avoids signed overflow for that top bit.
int32_t LayerBit(const char* name)
{
    return int32_t(1u << (uint32_t(TarvoEngine::LayerMask::NameToLayer(System::String::FromUtf8(name))) & 31u));
}

qv::Ref<System::String> Text(const char* text)
{
    return System::String::FromUtf8(text);
}
} // namespace ControllerDetail
using ControllerDetail::IsDesktopPlatform;
using ControllerDetail::IsTouchPlatform;
using ControllerDetail::LayerBit;
using ControllerDetail::Text;

// -- life cycle -----------------------------------------------------------------------------------

void GameController::Awake()
{
    // A mask of zero counts as not set and falls back to the named layer; a mask that already has
    // bits is kept. The same holds for the examine mask.
    if (faceLayerMask == 0)
        faceLayerMask = LayerBit(Names::kFaceLayerName);
    if (examineLayerMask == 0)
        examineLayerMask = LayerBit(Names::kExamineLayerName);
    // True only when this Awake made the loader itself. Start then does not wait for a restored
    // state, and the first Update makes the loader find its level before it applies a load.
    m_CreatedLevelLoader = false;
    if (LevelLoader::get_Instance().IsNull() && qv::IsLive(levelLoaderPrefab.get()))
    {
        TarvoEngine::Object::Instantiate(levelLoaderPrefab);
        m_CreatedLevelLoader = true;
    }
    S().s_Instance = this;
    // Every new touch lands on this object's receiver: a ray mask of 0 hits nothing.
    m_ControlManager = get_gameObject()->GetComponent<TouchInterface>();
    // An interface already on the object wins; one is added by platform only when there is none.
    if (!qv::IsLive(m_ControlManager.get()))
    {
        if (IsTouchPlatform(TarvoEngine::Application::get_platform()))
            m_ControlManager = get_gameObject()->AddComponent<ControlManagerIOS>();
        else
            m_ControlManager = get_gameObject()->AddComponent<ControlManagerPC>();
    }
    GameDebug::AssertWithContext(qv::IsLive(m_ControlManager.get()), QV_STR(u"GameController: no touch interface"),
                                 this);
    if (qv::IsLive(m_ControlManager.get()))
        m_ControlManager->set_RaycastMask(0);
    // The receiver where touches wait until they are assigned. It is added when missing, since the
    // touch methods below do nothing or skip their work without it.
    m_OwnReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(m_OwnReceiver.get()))
        m_OwnReceiver = get_gameObject()->AddComponent<TouchReceiver>();
    GameDebug::AssertWithContext(!qv::StringEquals(levelName, Text(Names::kLevelNamePlaceholder)),
                                 QV_STR(u"GameController: the level name was not set"), this);
    // With neither of them set, EndLevel would only count and log the end.
    GameDebug::AssertWithContext(!levelEndScreen.IsNull() || !levelEndPanel.IsNull(),
                                 QV_STR(u"GameController: neither a level-end screen nor a panel is set"), this);
    m_ExamineSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    if (!m_ExamineSource.IsNull())
    {
        // The loop starts silent because Update raises the volume gradually once an item is being
        // examined.
        m_ExamineSource->set_volume(0);
        m_ExamineSource->set_loop(true);
        m_ExamineSource->set_playOnAwake(false);
    }
    // Leaves the pending load to the first Update, by which time Start has chosen the controller
    // and the start face.
    m_FirstFramePending = true;
    GameDebug::Assert(DelayNode::S().SupportsBlockInput, QV_STR(u"GameController: the graph runtime is not ready"));
    DeviceSettings::AddDebugPage();
}

// Each missing requirement ends the set-up at that point, so the order of the steps matters:
// without a camera controller nothing below runs, without a start face there is no inventory, HUD
// or touch handler, and without a HUD or text manager there is no frame rate, music or developer
// page.
void GameController::Start()
{
    // Once a run, before the scene's requirements are checked (the camera controller's Start
    // applies them too; the later call does nothing).
    DeviceSettings::Apply();
    qv::Ref<CameraController> main = get_CameraController();
    if (main.IsNull())
        return;
    // Must come before the start face is focused: it makes the main controller the active one, and
    // FocusOnFaceInstant compares its target with the active controller's.
    SetCameraController(main);
    if (!qv::IsLive(startFace.get()))
    {
        GameDebug::AssertAndWarnWithContext(QV_STR(u"GameController: no start face"), this);
        return;
    }
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    // When a loader from before this scene is about to restore state, the start face waits for the
    // first Update. There it is focused only if the restore has not chosen another face.
    m_FocusStartAfterLoad = !m_CreatedLevelLoader && !loader.IsNull() && loader->WillRestoreLevelState();
    if (!m_FocusStartAfterLoad)
        FocusOnFaceInstant(startFace->get_gameObject());
    m_Inventory = InventoryManager::get_Instance();
    m_Goggles = Goggles::get_Instance();
    GameDebug::Assert(!m_Inventory.IsNull(), QV_STR(u"GameController: no inventory manager"));
    GameDebug::Assert(!m_Goggles.IsNull(), QV_STR(u"GameController: no eyepiece"));
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (hud.IsNull())
    {
        GameDebug::Assert(false, QV_STR(u"GameController: no HUD"));
        return;
    }
    if (qv::IsLive(m_ControlManager.get()))
    {
        // The handler pauses while input is captured (a prompt, the level-end panel): it is the HUD
        // camera's UI event component, never the camera, which must go on drawing the HUD.
        qv::Ref<TarvoEngine::Camera> hudCamera = hud->get_InputHost();
        if (qv::IsLive(hudCamera.get()))
            if (qv::Ref<WidgetEventCamera> input = hudCamera->GetComponent<WidgetEventCamera>();
                qv::IsLive(input.get()))
                m_ControlManager->set_TouchHandler(input);
        // The veto captures nothing and asks a static method, so the delegate keeps no reference
        // to this controller.
        m_ControlManager->touchVeto = qv::MakeDelegateFromLambda<TouchInterface::TouchVeto>(
            [](TarvoEngine::Vector2 p) { return GameController::IsScreenPointOverHud(p.x, p.y); });
    }
    hud->SetControlButtonEnabled(controlButtonEnabled);
    qv::Ref<TextManager> text = TextManager::get_Instance();
    if (text.IsNull())
    {
        GameDebug::Assert(false, QV_STR(u"GameController: no text manager"));
        return;
    }
    TarvoEngine::Debug::Log(
        System::String::Concat(Text(Names::kControllerLanguagePrefix), text->get_CurrentLanguage()));
    TarvoEngine::Application::set_targetFrameRate(30);
    ScreenFader::EnsureInstance();
    if (qv::IsLive(musicManagerPrefab.get()))
        MusicManager::Create(musicManagerPrefab);
    if (qv::Ref<MusicManager> music = MusicManager::get_Instance(); !music.IsNull())
        music->SwitchMood(defaultMood);
    RegisterDebugPages();
    // The cutscene library's curves run only under a playing cutscene.
    qv::Ref<qv::Array<qv::Ref<Curve>>> curves = TarvoEngine::Object::FindObjectsOfType<Curve>();
    // Switches them all off here; SetBehavioursEnabled turns on just those under the cutscene that
    // plays, and off again when it ends.
    for (int32_t i = 0; !curves.IsNull() && i < curves->Length(); ++i)
        if (qv::IsLive(curves->Data()[i].get()))
            curves->Data()[i]->set_enabled(false);
}

void GameController::Update()
{
    qv::Ref<PauseManager> pause = PauseManager::get_Instance();
    // Written on every frame, so a time scale set elsewhere lasts only until the next Update.
    // Other code that wants to stop time has to go through the pause manager.
    TarvoEngine::Time::set_timeScale(!pause.IsNull() && pause->get_IsPaused() ? 0.0f : 1.0f);
    s_GameRunning = true;
    if (m_FirstFramePending)
    {
        m_FirstFramePending = false;
        // Remembered so that the test after the load can tell whether restoring the state moved
        // the focus.
        const qv::Ref<Face> beforeLoad = m_CurrentFace;
        if (qv::Ref<LevelLoader> loader = LevelLoader::get_Instance(); !loader.IsNull())
        {
            // A loader made by this scene's Awake has to identify the current level before a
            // pending load is applied to it.
            if (m_CreatedLevelLoader)
                loader->FindCurrentLevel();
            loader->ApplyPendingLoad();
        }
        // A face the restored state's reactions focused (a graph putting its camera back) stands.
        if (m_FocusStartAfterLoad && m_CurrentFace.get() == beforeLoad.get() && qv::IsLive(startFace.get()))
            FocusOnFaceInstant(startFace->get_gameObject());
        // The event is raised last, so its listeners see the restored state and the final starting
        // face.
        m_FocusStartAfterLoad = false;
        RaiseEvent(GameLoaded, this);
    }
    const int32_t platform = TarvoEngine::Application::get_platform();
    // The flag is dropped directly and not through EndMode, so ModeEnded is not raised on this
    // path.
    if (!controlButtonEnabled)
        m_Mode = false;
    else if (!IsTouchPlatform(platform))
    {
        // Comparing the key with m_Mode turns a held key into single events: StartMode runs on the
        // frame the key goes down, EndMode on the frame it comes up, and nothing happens in
        // between.
        const bool down = TarvoEngine::Input::GetKey(TarvoEngine::KeyCode::LeftControl);
        if (down && !m_Mode)
            StartMode();
        else if (!down && m_Mode)
            EndMode();
    }
    if (qv::IsLive(m_ExamineSource.get()) && m_ExamineSource->get_isPlaying())
    {
        // The volume moves by the frame's seconds, so a full fade takes about one second in either
        // direction: at 30 frames a second each frame adds or removes about 0.033. It falls while
        // the main controller is active and rises while another view is.
        const float dt = TarvoEngine::Time::get_deltaTime();
        float volume = m_ExamineSource->get_volume();
        if (m_CameraController == MainController())
        {
            volume -= dt;
            m_ExamineSource->set_volume(volume > 0 ? volume : 0);
            // Once stopped, the source no longer reports that it is playing, so this block is
            // skipped until ExamineItem starts it again.
            if (volume <= 0)
                m_ExamineSource->Stop();
        }
        else
            m_ExamineSource->set_volume(volume + dt < 1 ? volume + dt : 1);
    }
    if (IsDesktopPlatform(platform) && !get_IsInputBlocked() && TarvoEngine::Input::GetMouseButtonDown(1))
        ZoomOut();
}

void GameController::LateUpdate()
{
    if (qv::Ref<SaveManager> saver = SaveManager::get_Instance(); !saver.IsNull())
        saver->Tick();
    // Without a loader the request stays set and is tried again on the next frame.
    if (m_AdvanceRequested)
    {
        if (qv::Ref<LevelLoader> loader = LevelLoader::get_Instance(); !loader.IsNull())
        {
            loader->AdvanceAfterLevelEnd();
            m_AdvanceRequested = false;
        }
    }
}

// The menu's pages live in static storage and outlast this object, so the entries this controller
// added have to be taken out here; otherwise their callbacks would go on holding it.
void GameController::OnDestroy()
{
    RemoveDebugPages();
    // Another controller may have replaced this one in its Awake; its registration must not be
    // erased.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

// -- the input gate and the mode ----------------------------------------------------------------

void GameController::BlockInput()
{
    // Blocks nest: two calls need two UnblockInput calls before input flows again. The unsigned
    // addition wraps instead of overflowing a signed integer.
    inputBlockCount = int32_t(uint32_t(inputBlockCount) + 1u);
}

// The count never stays below zero. One call too many is asserted and reset to 0, so the next
// BlockInput still brings it to 1 and really blocks.
void GameController::UnblockInput()
{
    --inputBlockCount;
    if (inputBlockCount < 0)
    {
        GameDebug::Assert(false, QV_STR(u"GameController: input unblocked more often than blocked"));
        inputBlockCount = 0;
    }
}

// Lets a caller state on every frame whether it wants input blocked while adding at most one to
// the count. With held starting false, the calls true, true, false block once, do nothing, then
// unblock once. If no controller is live when the block is wanted, held stays false and the next
// call tries again.
void GameController::HoldInputBlock(bool& held, bool wanted)
{
    qv::Ref<GameController> controller = get_Instance();
    if (wanted && !held && qv::IsLive(controller.get()))
    {
        controller->BlockInput();
        held = true;
    }
    else if (!wanted && held)
    {
        if (qv::IsLive(controller.get()))
            controller->UnblockInput();
        // Cleared even when the controller is gone, so the caller does not believe it still holds
        // a block.
        held = false;
    }
}

// The flag changes before the event, so a listener that reads the mode sees the new value. EndMode
// keeps the same order.
void GameController::StartMode()
{
    m_Mode = true;
    RaiseEvent(ModeStarted, this);
}

void GameController::EndMode()
{
    m_Mode = false;
    RaiseEvent(ModeEnded, this);
}

// The value is kept even when there is no HUD yet; Start passes the stored switch on once it finds
// one.
void GameController::SetControlButtonEnabled(bool enabled)
{
    controlButtonEnabled = enabled;
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        hud->SetControlButtonEnabled(enabled);
}

// -- camera controllers --------------------------------------------------------------------------

qv::Ref<CameraController> GameController::get_CameraController()
{
    qv::Ref<CameraController> controller =
        qv::IsLive(mainCamera.get()) ? mainCamera->GetComponent<CameraController>() : nullptr;
    // A missing controller is reported here, so callers just stop on null without a message of
    // their own.
    if (!qv::IsLive(controller.get()))
    {
        qv::Ref<System::String> name = qv::IsLive(mainCamera.get()) ? mainCamera->get_name() : QV_STR(u"(none)");
        GameDebug::AssertWithContext(
            false, System::String::Concat(QV_STR(u"GameController: no camera controller on "), name), this);
        GameDebug::Warn(System::String::Concat(QV_STR(u"GameController: no camera controller on "), name), this);
        return nullptr;
    }
    return controller;
}

// The silent counterpart of get_CameraController. Update asks for it on each frame while the
// examine sound plays, where a report for a missing controller would repeat endlessly.
qv::Ref<CameraController> GameController::MainController()
{
    return qv::IsLive(mainCamera.get()) ? mainCamera->GetComponent<CameraController>() : nullptr;
}

// Prefers the receiver of the controller made active last, so while an item is examined touches go
// to the item's view. The main camera's receiver is the fallback when that one is gone; null means
// touches cannot be passed on.
qv::Ref<TouchReceiver> GameController::get_CameraTouchReceiver()
{
    if (qv::IsLive(m_CameraReceiver.get()))
        return m_CameraReceiver;
    if (!qv::IsLive(mainCamera.get()))
        return nullptr;
    qv::Ref<TouchReceiver> receiver = mainCamera->get_gameObject()->GetComponent<TouchReceiver>();
    return qv::IsLive(receiver.get()) ? receiver : nullptr;
}

void GameController::SetMainCameraController(qv::Ref<CameraController> controller)
{
    if (controller.IsNull())
        return;
    mainCamera = controller->get_transform();
    // The remembered face belonged to the former main camera. Left in place, SetCameraController
    // would enter it again for the new one.
    m_MainViewFace = nullptr;
    SetCameraController(controller);
}

// Swaps the active controller together with its gesture handlers and the current face. Null is
// accepted: the old controller is switched off, the current face is left and becomes null. Passing
// the controller that is already active works too, as the old hooks are removed before new ones
// are added.
void GameController::SetCameraController(qv::Ref<CameraController> controller)
{
    using Pinch = CameraController::PinchHandler;
    using DoubleTap = CameraController::DoubleTapHandler;
    if (qv::IsLive(m_CameraController.get()))
    {
        // Without this removal a controller that becomes active a second time would report each
        // pinch and double tap twice.
        m_CameraController->pinchCallback = qv::Remove<Pinch>(m_CameraController->pinchCallback,
                                                              qv::MakeDelegate<Pinch, &GameController::OnPinch>(this));
        m_CameraController->doubleTapCallback = qv::Remove<DoubleTap>(
            m_CameraController->doubleTapCallback, qv::MakeDelegate<DoubleTap, &GameController::OnDoubleTap>(this));
        m_CameraController->SetActive(false);
    }
    m_CameraController = controller;
    if (qv::IsLive(controller.get()))
    {
        controller->SetActive(true);
        controller->pinchCallback =
            qv::Combine<Pinch>(controller->pinchCallback, qv::MakeDelegate<Pinch, &GameController::OnPinch>(this));
        controller->doubleTapCallback = qv::Combine<DoubleTap>(
            controller->doubleTapCallback, qv::MakeDelegate<DoubleTap, &GameController::OnDoubleTap>(this));
        m_CameraReceiver = controller->get_gameObject()->GetComponent<TouchReceiver>();
        GameDebug::AssertWithContext(qv::IsLive(m_CameraReceiver.get()),
                                     QV_STR(u"GameController: the camera controller has no touch receiver"),
                                     controller);
        m_OwnReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    }
    // The old face is left before the next one is looked up and entered, so two faces are not
    // entered at once.
    if (qv::IsLive(m_CurrentFace.get()))
        m_CurrentFace->Exit();
    qv::Ref<Face> face;
    if (qv::IsLive(controller.get()))
    {
        // Coming back to the main camera returns the player to the face seen last from it, as
        // after examining an item. Any other controller takes the face, if there is one, from its
        // own object.
        if (controller->get_transform() == mainCamera && qv::IsLive(m_MainViewFace.get()))
            face = m_MainViewFace;
        else
            face = controller->get_gameObject()->GetComponent<Face>();
    }
    // Runs even when no face was found, so faceChanged listeners are told with null that the
    // player is at no face. In this method they are called before Enter; FocusOnFace calls Enter
    // first.
    SetCurrentFace(qv::IsLive(face.get()) ? face : nullptr);
    if (qv::IsLive(face.get()))
    {
        face->Enter();
        // The view is taken over without travel, so arrival follows entry at once.
        face->OnCameraArrived();
    }
}

// -- faces ----------------------------------------------------------------------------------------

void GameController::SetCurrentFace(qv::Ref<Face> face)
{
    // Stored before the handlers run, so they read the new face from the controller. They are also
    // called when the face is the same as before; a listener that cares has to compare.
    m_CurrentFace = face;
    qv::Ref<FaceChangedHandler> handler = faceChanged;
    if (!handler.IsNull())
        handler->Invoke(face);
}

// This and the next two overloads only fill in defaults. In all of them zoomOut is a flag passed
// as a number: 0 is an ordinary focus, anything else marks a zoom-out.
bool GameController::FocusOnFace(qv::Ref<GameObject> face)
{
    return FocusOnFace(face, nullptr, 0);
}

bool GameController::FocusOnFace(qv::Ref<GameObject> face, int32_t zoomOut)
{
    return FocusOnFace(face, nullptr, zoomOut);
}

bool GameController::FocusOnFace(qv::Ref<GameObject> faceObject, qv::Ref<ArrivedHandler> onArrived, int32_t zoomOut)
{
    return FocusOnFace(faceObject, onArrived, nullptr, zoomOut);
}

// Sends the main camera travelling to a face. True means a move began; false means the face or
// camera was unusable, or that the camera already had this target. The face becomes current when
// the travel starts, not when it ends, and only OnCameraArrived waits for the end.
bool GameController::FocusOnFace(qv::Ref<GameObject> faceObject, qv::Ref<ArrivedHandler> onArrived,
                                 qv::Ref<ArrivedHandler> onDropped, int32_t zoomOut)
{
    if (!qv::IsLive(faceObject.get()))
        return false;
    qv::Ref<Face> face = faceObject->GetComponent<Face>();
    if (!qv::IsLive(face.get()))
        return false;
    qv::Ref<TarvoEngine::Camera> target = face->GetCameraTarget();
    if (!qv::IsLive(target.get()))
    {
        GameDebug::AssertWithContext(false, QV_STR(u"GameController: the face has no camera target"), face);
        return false;
    }
    qv::Ref<CameraController> camera = get_CameraController();
    if (camera.IsNull())
        return false;
    // Nothing has to move, so the caller's arrival runs at once although the answer is false. No
    // face is left or entered and faceChanged is not raised. A caller must not take false to mean
    // that its callback was dropped.
    if (camera->get_TargetCamera() == target)
    {
        if (!onArrived.IsNull())
            onArrived->Invoke();
        return false;
    }
    // On arrival the caller's callback runs first, then the face's own. The face is tested again
    // because it can be destroyed while the camera travels or by that callback.
    qv::Ref<ArrivedHandler> arrived = qv::MakeDelegateFromLambda<ArrivedHandler>(
        [onArrived, face]()
        {
            if (!onArrived.IsNull())
                onArrived->Invoke();
            if (qv::IsLive(face.get()))
                face->OnCameraArrived();
        });
    // Set before the target is given, so the flag describes the move that is about to start and
    // not the previous one.
    camera->zoomOut = zoomOut != 0;
    camera->SetTargetOrDrop(target, false, arrived, onDropped);
    if (qv::IsLive(m_CurrentFace.get()))
        m_CurrentFace->Exit();
    face->Enter();
    // Remembered so that SetCameraController can return here after another view, such as an
    // examined item, was active.
    m_MainViewFace = face;
    SetCurrentFace(face);
    return true;
}

// The cut version of FocusOnFace: the camera is placed at once, so the face is entered and told of
// the arrival within the same call. An unusable face or a target already shown gives false,
// without a report for the face.
bool GameController::FocusOnFaceInstant(qv::Ref<GameObject> faceObject)
{
    if (!qv::IsLive(faceObject.get()))
        return false;
    qv::Ref<Face> face = faceObject->GetComponent<Face>();
    if (!qv::IsLive(face.get()))
        return false;
    qv::Ref<TarvoEngine::Camera> target = face->GetCameraTarget();
    if (!qv::IsLive(target.get()))
        return false;
    // Compares with the active controller, which may be an item's view, while the move below is
    // made by the main camera's controller.
    if (qv::IsLive(m_CameraController.get()) && m_CameraController->get_TargetCamera() == target)
        return false;
    qv::Ref<CameraController> camera = get_CameraController();
    if (camera.IsNull())
        return false;
    camera->zoomOut = false;
    camera->SetTarget(target, true, nullptr);
    if (qv::IsLive(m_CurrentFace.get()))
        m_CurrentFace->Exit();
    face->Enter();
    face->OnCameraArrived();
    SetCurrentFace(face);
    m_MainViewFace = face;
    return true;
}

// Moves to the face that the current one links to. At a face with no link, or with a locked one,
// nothing happens and no sound is played.
void GameController::ZoomOut()
{
    if (!qv::IsLive(m_CurrentFace.get()))
        return;
    qv::Ref<Face> parent = m_CurrentFace->FaceLink;
    if (!qv::IsLive(parent.get()) || parent->Locked)
        return;
    if (!zoomOutClip.IsNull())
        SoundPool::PlayClip(zoomOutClip, nullptr, 1.0f);
    FocusOnFace(parent->get_gameObject(), nullptr, 1);
}

qv::Ref<GameController::HitList> GameController::SortedHits(qv::Ref<qv::Array<TarvoEngine::RaycastHit>> hits)
{
    return GameUtil::SortHitsByDistance(hits);
}

bool GameController::CurrentFaceOwns(qv::Ref<GameObject> object)
{
    return qv::IsLive(m_CurrentFace.get()) && m_CurrentFace->Owns(object);
}

// Walks the hits from near to far and answers the first face that can be entered. Locked faces,
// faces without a camera target and objects that are no face are passed over, so a face behind
// them can still be found.
qv::Ref<Face> GameController::RaycastFace(TarvoEngine::Ray ray)
{
    qv::Ref<qv::Array<TarvoEngine::RaycastHit>> hits =
        TarvoEngine::Physics::RaycastAll(ray, std::numeric_limits<float>::infinity(), get_ActiveLayerMask());
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    if (hits.IsNull() || !qv::IsLive(main.get()))
        return nullptr;
    const Vector3 viewForward = main->get_transform()->get_forward();
    qv::Ref<HitList> sorted = SortedHits(hits);
    for (int32_t i = 0; i < sorted->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Collider> collider = sorted->get_Item(i).get_collider();
        if (!qv::IsLive(collider.get()))
            continue;
        qv::Ref<TarvoEngine::Transform> hit = collider->get_transform();
        // Tested before the face, so an object that carries both a blocker and a face hides itself
        // as well as everything behind it.
        qv::Ref<RaycastBlocker> blocker = hit->GetComponent<RaycastBlocker>();
        if (qv::IsLive(blocker.get()) && blocker->blocksFaces)
            return nullptr;
        qv::Ref<Face> face = hit->GetComponent<Face>();
        if (!qv::IsLive(face.get()) || face->Locked)
            continue;
        qv::Ref<TarvoEngine::Camera> target = face->GetCameraTarget();
        if (!qv::IsLive(target.get()))
            continue;
        // A positive product means the face's camera looks less than 90 degrees away from the
        // present view. Turned by 60 degrees it gives 0.5 and the face is taken; turned by 120
        // degrees it gives -0.5 and the search goes on, unless the face may be reached from
        // behind.
        if (Vector3::Dot(target->get_transform()->get_forward(), viewForward) > 0 || face->ReachableFromBehind)
            return face;
    }
    return nullptr;
}

// -- touches --------------------------------------------------------------------------------------

bool GameController::KeepsMultiTouch(qv::Ref<PuzzleItem> item)
{
    // Says whether an item keeps several fingers for itself instead of giving them to the camera.
    // The item must be live, belong to the current face, be active, have a receiver and allow
    // multi-touch. The null test comes first because the others read the item.
    return qv::IsLive(item.get()) && CurrentFaceOwns(item->get_gameObject()) && item->get_IsActive() &&
           qv::IsLive(item->get_gameObject()->GetComponent<TouchReceiver>().get()) && item->multiTouch;
}

// Gives the camera all waiting touches together, so that it can read them as one gesture. Without
// a live receiver on both sides the touches stay where they are.
void GameController::TransferAllToCamera()
{
    qv::Ref<TouchReceiver> camera = get_CameraTouchReceiver();
    if (!qv::IsLive(camera.get()) || !qv::IsLive(m_OwnReceiver.get()))
        return;
    // Removals raised during the transfer reach OnTouchRemoved. The flag keeps it from assigning
    // touches that are already on their way to the camera.
    m_Transferring = true;
    if (qv::IsLive(m_ControlManager.get()))
        m_ControlManager->TransferAllTouches(camera);
    else
        m_OwnReceiver->TransferAllTouches(camera);
    m_Transferring = false;
}

void GameController::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (get_IsInputBlocked())
    {
        // The touch is let go at once, so a finger put down while input is blocked does not act
        // when the block ends.
        if (qv::IsLive(m_OwnReceiver.get()))
            m_OwnReceiver->ReleaseTouch(touch);
        return;
    }
    if (touch->multi)
    {
        const Vector3 start{touch->startPixelPosition.x, touch->startPixelPosition.y, 0};
        // A further finger that starts on an item that keeps multi-touch leaves all touches
        // waiting here. Anywhere else the whole set goes to the camera.
        if (KeepsMultiTouch(RaycastItem<PuzzleItem>(kStageSecondFinger, start)))
            return;
        TransferAllToCamera();
    }
}

// Decides what waiting touches are for. While two fingers are both young they may be a pinch; a
// touch that has waited past kPinchStartAge is assigned on its own. At exactly that age neither
// test holds, so the decision falls to a later update.
void GameController::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (get_IsInputBlocked() || !qv::IsLive(m_OwnReceiver.get()))
        return;
    if (m_OwnReceiver->get_TouchCount() == 2 && m_OwnReceiver->GetTouch(0)->age < kPinchStartAge &&
        m_OwnReceiver->GetTouch(1)->age < kPinchStartAge)
    {
        // One finger that started on an item keeping multi-touch is enough to keep both from the
        // camera.
        bool kept = false;
        for (int32_t i = 0; i < 2 && !kept; ++i)
        {
            qv::Ref<TouchInfo> held = m_OwnReceiver->GetTouch(i);
            kept = KeepsMultiTouch(RaycastItem<PuzzleItem>(
                kStageTwoFingerStart, Vector3{held->startPixelPosition.x, held->startPixelPosition.y, 0}));
        }
        if (!kept)
        {
            TransferAllToCamera();
            return;
        }
    }
    if (touch->age > kPinchStartAge)
        AssignTouch(touch);
}

// A quick tap lifts before it is old enough for OnTouchUpdate to assign it, so it is assigned on
// removal; without this short taps would never reach an item.
void GameController::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    if (!m_Transferring)
        AssignTouch(touch);
}

void GameController::AssignTouch(qv::Ref<TouchInfo> touch)
{
    if (!qv::IsLive(m_OwnReceiver.get()))
        return;
    // Uses the place where the finger went down, not where it is now, so a finger that has slid
    // off an item still belongs to that item.
    qv::Ref<PuzzleItem> item = RaycastItem<PuzzleItem>(
        kStageSingleTouch, Vector3{touch->startPixelPosition.x, touch->startPixelPosition.y, 0});
    if (qv::IsLive(item.get()))
    {
        qv::Ref<TouchReceiver> receiver = item->get_gameObject()->GetComponent<TouchReceiver>();
        // An item that was hit ends the search even when it cannot take the touch: it only reports
        // the locked touch, and the camera does not get the touch instead.
        if (item->get_IsActive() && qv::IsLive(receiver.get()))
            m_OwnReceiver->TransferTouch(touch, receiver);
        else
            item->RaiseLockedTouch();
        return;
    }
    // With the switch off, a touch that hit no item stays with this object's receiver.
    if (passTouchesToCamera)
        if (qv::Ref<TouchReceiver> camera = get_CameraTouchReceiver(); qv::IsLive(camera.get()))
            m_OwnReceiver->TransferTouch(touch, camera);
}

// -- gestures -------------------------------------------------------------------------------------

void GameController::OnPinch(qv::Ref<TouchInfo> a, qv::Ref<TouchInfo> b, float ratio)
{
    // A ratio above kFocusRatio focuses the face between the fingers, one below kZoomOutRatio
    // zooms out, and anything between does nothing.
    if (ratio > kFocusRatio)
    {
        qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
        if (!qv::IsLive(main.get()))
            return;
        // The midpoint of the two fingers picks the face: fingers at x = 200 and x = 600 aim at x
        // = 400.
        const Vector3 mid{(a->pixelPosition.x + b->pixelPosition.x) * 0.5f,
                          (a->pixelPosition.y + b->pixelPosition.y) * 0.5f, 0};
        qv::Ref<Face> face = RaycastFace(main->ScreenPointToRay(mid));
        if (!face.IsNull())
            FocusOnFace(face->get_gameObject(), nullptr, 0);
    }
    else if (ratio < kZoomOutRatio)
        ZoomOut();
}

// Both taps must land on the same face. The first tap is given as a ray, so it is tested along the
// line it had then, while the second is cast from the main camera as it stands now. Two taps that
// both miss do not count as equal, because the second must have found a face.
void GameController::OnDoubleTap(qv::Ref<TouchInfo> touch, TarvoEngine::Ray firstTapRay)
{
    if (!CameraController::get_ZoomGesturesEnabled())
        return;
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(main.get()))
        return;
    qv::Ref<Face> second =
        RaycastFace(main->ScreenPointToRay(Vector3{touch->pixelPosition.x, touch->pixelPosition.y, 0}));
    qv::Ref<Face> first = RaycastFace(firstTapRay);
    if (!second.IsNull() && second == first)
        FocusOnFace(second->get_gameObject(), nullptr, 0);
}

// -- examining ------------------------------------------------------------------------------------

void GameController::ExamineItem(qv::Ref<InventoryItem> item)
{
    // A live item opens its view; null or a destroyed item closes it and returns to the main
    // camera.
    if (qv::IsLive(item.get()))
    {
        qv::Ref<CameraController> main = MainController();
        // Saved only when coming from the main view. Going straight from one item to another must
        // not replace the face to return to with the face of an item's view.
        if (m_CameraController == main)
            m_MainViewFace = m_CurrentFace;
        qv::Ref<CameraController> view =
            qv::IsLive(item->Renderer.get()) ? item->Renderer->get_ExamineTarget() : nullptr;
        GameDebug::AssertWithContext(qv::IsLive(view.get()), QV_STR(u"GameController: the item has no view camera"),
                                     item);
        if (qv::IsLive(view.get()))
        {
            // The view is set to its own camera, without travel, before it becomes active, so it
            // starts from its own framing.
            view->zoomOut = false;
            view->SetTarget(view->get_gameObject()->GetComponent<TarvoEngine::Camera>(), true, nullptr);
            SetCameraController(view);
        }
        if (!item->ExamineSound.IsNull() && qv::IsLive(m_ExamineSource.get()))
        {
            m_ExamineSource->set_clip(item->ExamineSound);
            // Starts from silence; Update fades it in while the item's controller is active.
            m_ExamineSource->set_volume(0);
            m_ExamineSource->Play();
        }
        m_Examining = true;
        return;
    }
    // SetCameraController enters the face saved in m_MainViewFace again. The sound is not stopped
    // here: with the main controller active, Update fades it out and then stops it.
    if (qv::Ref<CameraController> main = MainController(); qv::IsLive(main.get()))
        SetCameraController(main);
    m_Examining = false;
}

// -- cutscenes ------------------------------------------------------------------------------------

void GameController::SetBehavioursEnabled(qv::Ref<TarvoEngine::Component> root, bool enabled)
{
    // Only Curve components are switched, on the root's object and below it; other behaviours are
    // left alone.
    if (!qv::IsLive(root.get()))
        return;
    qv::Ref<qv::Array<qv::Ref<Curve>>> curves = root->get_gameObject()->GetComponentsInChildren<Curve>(true);
    for (int32_t i = 0; !curves.IsNull() && i < curves->Length(); ++i)
        if (qv::IsLive(curves->Data()[i].get()))
            curves->Data()[i]->set_enabled(enabled);
}

// Plays one cutscene at a time and ends at returnFace. A call while another is pending, or one
// lacking its cutscene, camera or return face, is refused without calling onFinished. If only the
// camera controller or the return face's target is missing, onFinished runs at once. Otherwise it
// runs after the camera has finished the cutscene.
void GameController::PlayCutscene(qv::Ref<Cutscene> cutscene, qv::Ref<TarvoEngine::Camera> cutsceneCamera,
                                  qv::Ref<Face> returnFace, qv::Ref<CutsceneFinishedHandler> onFinished, int32_t attach,
                                  float blendTime, float blendRate, float exitRate)
{
    if (!m_CutsceneFinished.IsNull())
    {
        // Bad scene data: warned too, as the assertion is silent on the player's platform.
        GameDebug::AssertAndWarnWithContext(QV_STR(u"GameController: a cutscene is already playing"), cutscene);
        return;
    }
    GameDebug::Assert(qv::IsLive(cutscene.get()) && qv::IsLive(cutsceneCamera.get()) && qv::IsLive(returnFace.get()),
                      QV_STR(u"GameController: a cutscene needs its cutscene, camera and return face"));
    GameDebug::Assert(m_Cutscene.IsNull(), QV_STR(u"GameController: a cutscene is still recorded"));
    if (!qv::IsLive(cutscene.get()) || !qv::IsLive(cutsceneCamera.get()) || !qv::IsLive(returnFace.get()))
        return;
    // Checked before anything blocks: a cutscene the camera is never handed would end nowhere.
    qv::Ref<CameraController> camera = get_CameraController();
    qv::Ref<TarvoEngine::Camera> target = returnFace->GetCameraTarget();
    if (!qv::IsLive(target.get()))
    {
        qv::Ref<System::String> message = System::String::Concat(
            QV_STR(u"GameController: the return face has no camera target: "), returnFace->get_name());
        GameDebug::AssertAndWarnWithContext(message, returnFace);
    }
    if (camera.IsNull() || !qv::IsLive(target.get()))
    {
        // The cutscene is skipped but still reported as finished, so a caller that waits for it
        // can go on.
        if (!onFinished.IsNull())
            onFinished->Invoke(cutscene);
        return;
    }
    m_Cutscene = cutscene;
    // Paired with the single UnblockInput in OnCutsceneFinished.
    BlockInput();
    // The curves were disabled in Start, so they are enabled before the cutscene plays.
    SetBehavioursEnabled(cutscene, true);
    cutscene->Play();
    qv::Ref<GameController> self = this;
    qv::Ref<CameraController::CutsceneDoneHandler> done =
        qv::MakeDelegateFromLambda<CameraController::CutsceneDoneHandler>(
            [self, returnFace]()
            {
                // The return face is entered in this call, so its arrival is reported after its
                // entry. It is tested for life afterwards because the finish callback may have
                // destroyed it.
                self->OnCutsceneFinished();
                if (qv::IsLive(returnFace.get()))
                    returnFace->OnCameraArrived();
            });
    camera->StartCutscene(cutscene, cutsceneCamera, target, done, attach != 0, false, blendTime, blendRate, exitRate);
    m_ReturnFace = returnFace;
    m_CutsceneFinished = qv::Combine<CutsceneFinishedHandler>(m_CutsceneFinished, onFinished);
    // A non-null m_CutsceneFinished is the mark that a cutscene is playing. A caller without a
    // callback gets an empty one; otherwise a second cutscene could start over the first, and
    // OnCutsceneFinished would return before it disabled the curves and cleared m_Cutscene.
    if (m_CutsceneFinished.IsNull())
        m_CutsceneFinished = qv::MakeDelegateFromLambda<CutsceneFinishedHandler>([](qv::Ref<Cutscene>) {});
}

// Undoes what PlayCutscene set up, moves the player to the return face and only then tells the
// caller, who finds input released and the new face current.
void GameController::OnCutsceneFinished()
{
    UnblockInput();
    if (qv::IsLive(m_CurrentFace.get()))
        m_CurrentFace->Exit();
    qv::Ref<Face> face = m_ReturnFace;
    if (qv::IsLive(face.get()))
        face->Enter();
    SetCurrentFace(qv::IsLive(face.get()) ? face : nullptr);
    m_ReturnFace = nullptr;
    qv::Ref<CutsceneFinishedHandler> finished = m_CutsceneFinished;
    if (finished.IsNull())
    {
        GameDebug::Warn(QV_STR(u"GameController: a cutscene ended without a pending callback"), this);
        return;
    }
    qv::Ref<Cutscene> cutscene = m_Cutscene;
    SetBehavioursEnabled(cutscene, false);
    // Both fields are cleared before the call, from local copies, so the callback can start the
    // next cutscene straight away. Cleared afterwards, that call would be refused as already
    // playing, or its new state would be wiped.
    m_CutsceneFinished = nullptr;
    m_Cutscene = nullptr;
    finished->Invoke(cutscene);
}

// -- the level's end ------------------------------------------------------------------------------

void GameController::EndLevel()
{
    ++m_LevelsEnded;
    // One line a level end: a replay's log tells a level that ended from one that stopped short.
    TarvoEngine::Debug::Log(QV_STR(u"GameController: the level ends"));
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    // The screen takes precedence when both are set. Completion is recorded before the fade
    // starts, so it does not depend on the fade running to its end.
    if (!levelEndScreen.IsNull())
    {
        if (!loader.IsNull())
            loader->RecordLevelCompleted();
        // The next statement uses the fader without a null test, so it has to exist by then.
        ScreenFader::EnsureInstance();
        qv::Ref<LevelEndScreen> screen = levelEndScreen;
        ScreenFader::get_Instance()->FadeTo(qv::MakeDelegateFromLambda<ScreenFader::Callback>(
                                                [screen]()
                                                {
                                                    // The callback runs after the fade, by which time
                                                    // the screen may have been destroyed with its scene.
                                                    if (qv::IsLive(screen.get()))
                                                        screen->Show();
                                                }),
                                            false, TarvoEngine::Color::get_black(), 1.0f);
        return;
    }
    if (qv::IsLive(levelEndPanel.get()))
    {
        // The panel's campaign records the level too: after the panel's advance the campaign would
        // otherwise load the level it has just finished again.
        if (!loader.IsNull())
            loader->RecordLevelCompleted();
        levelEndPanel->Open();
    }
}

// Tells the touch interface which points it must not treat as touches on the scene: the side bars
// of a wide screen and whatever the HUD covers.
bool GameController::IsScreenPointOverHud(float x, float y)
{
    const float width = float(TarvoEngine::Screen::get_width());
    const float height = float(TarvoEngine::Screen::get_height());
    // A height of zero gives an aspect of 0, which avoids the division and skips the side-bar
    // test.
    const float aspect = height > 0 ? width / height : 0;
    if (aspect > 16.0f / 9.0f)
    {
        // The width beyond 16:9 is split into two equal bars. For 2400 x 1000 the aspect is 2.4, f
        // is about 0.741 and m about 0.130, so points left of about 311 or right of about 2089 are
        // in the bars, leaving about 1778 pixels for the picture.
        const float f = (16.0f / 9.0f) / aspect;
        const float m = (1 - f) * 0.5f;
        if (x < m * width || x > (f + m) * width)
            return true;
    }
    qv::Ref<HUD> hud = HUD::get_Instance();
    qv::Ref<TarvoEngine::Camera> camera = hud.IsNull() ? nullptr : hud->get_InputHost();
    if (!qv::IsLive(camera.get()))
        return false;
    // The ray comes from the HUD's own camera and tests only its layer, so objects of the scene
    // cannot count as HUD.
    return TarvoEngine::Physics::Raycast(camera->ScreenPointToRay(Vector3{x, y, 0}),
                                         std::numeric_limits<float>::infinity(),
                                         int32_t(1u << (uint32_t(hud->HudLayer) & 31u)));
}

// -- developer pages ------------------------------------------------------------------------------

bool GameController::IsSafeStateName(qv::Ref<System::String> name)
{
    // Refuses an empty name, path separators, control characters and two dots in a row: "a.b"
    // passes this loop, "a..b" does not. A name that gets through still has to satisfy the save
    // manager's own rule.
    if (name.IsNull() || name->Length() == 0)
        return false;
    const int32_t n = name->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = name->Chars()[i];
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F)
            return false;
        if (c == u'.' && i + 1 < n && name->Chars()[i + 1] == u'.')
            return false;
    }
    return SaveManager::IsValidStateName(name->ToUtf8());
}

bool GameController::SaveNamedState(qv::Ref<System::String> name)
{
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    // A missing save manager gives the same warning and answer as a refused name.
    if (!IsSafeStateName(name) || saver.IsNull())
    {
        GameDebug::Warn(QV_STR(u"GameController: refused the state name"), this);
        return false;
    }
    return saver->SaveNamedLevelState(name->ToUtf8());
}

bool GameController::LoadNamedState(qv::Ref<System::String> name)
{
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    if (!IsSafeStateName(name) || saver.IsNull())
    {
        GameDebug::Warn(QV_STR(u"GameController: refused the state name"), this);
        return false;
    }
    return saver->LoadNamedLevelState(name->ToUtf8());
}

// Fills a page by kind: 0 has a text field to save under a name, 1 lists the states to load, 2
// lists them to delete. It runs each time the page opens, so the list shows the states that exist
// at that moment.
void GameController::FillStatesPage(qv::Ref<DebugMenuPage> page, int32_t kind)
{
    // The entries of the last opening must go first, because AddItem drops an entry whose name the
    // page already has.
    page->ClearItems();
    qv::Ref<GameController> self = this;
    if (kind == 0)
    {
        page->AddItem(qv::New<DebugMenuTextItem>(Text(Names::kControllerSaveItem), QV_STR(u"state"),
                                                 qv::MakeDelegateFromLambda<DebugMenuTextItem::Callback>(
                                                     [self](qv::Ref<DebugMenuTextItem> item)
                                                     {
                                                         self->SaveNamedState(item->get_Text());
                                                         return DebugMenuAction::None;
                                                     })));
        return;
    }
    for (const std::string& file : SaveManager::ListLevelStates())
    {
        qv::Ref<System::String> name = System::String::FromUtf8(file);
        page->AddItem(qv::New<DebugMenuItem>(
            name, qv::MakeDelegateFromLambda<DebugMenuItem::Callback>(
                      [self, kind](qv::Ref<DebugMenuItem> item)
                      {
                          // The caption doubles as the state's name, so the callback needs nothing
                          // but the pressed item.
                          const std::string file = item->get_Name()->ToUtf8();
                          if (kind == 1)
                          {
                              if (qv::Ref<SaveManager> saver = SaveManager::get_Instance(); !saver.IsNull())
                                  saver->LoadNamedLevelState(file);
                              return DebugMenuAction::Close;
                          }
                          SaveManager::DeleteLevelState(file);
                          // Deleting makes the listed entries out of date. Going back leaves this
                          // page, and opening it again builds a fresh list.
                          return DebugMenuAction::Back;
                      })));
    }
    if (kind == 2)
        page->AddItem(qv::New<DebugMenuItem>(Text(Names::kControllerStatesDeleteAll),
                                             qv::MakeDelegateFromLambda<DebugMenuItem::Callback>(
                                                 [](qv::Ref<DebugMenuItem>)
                                                 {
                                                     // Lists the states again when pressed, so one saved
                                                     // since the page was filled is deleted too.
                                                     for (const std::string& file : SaveManager::ListLevelStates())
                                                         SaveManager::DeleteLevelState(file);
                                                     return DebugMenuAction::Back;
                                                 })));
}

void GameController::RegisterDebugPages()
{
    // Tested before the root is asked for, because get_Instance logs an error while the switch is
    // off.
    if (!DebugMenu::get_Exists())
        return;
    qv::Ref<DebugMenuPage> root = DebugMenuPage::get_Instance();
    if (root.IsNull())
        return;
    m_DebugPage = root->GetOrAddPage(Text(Names::kControllerDebugPage));
    const char* names[] = {Names::kControllerStatesSavePage, Names::kControllerStatesLoadPage,
                           Names::kControllerStatesDeletePage};
    qv::Ref<GameController> self = this;
    // The index is the kind FillStatesPage expects, so the order of the names above must stay
    // save, load, delete.
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        qv::Ref<DebugMenuPage> page = m_DebugPage->GetOrAddPage(Text(names[kind]));
        page->add_Opened(qv::MakeDelegateFromLambda<DebugMenuPage::Handler>(
            [self, kind](qv::Ref<DebugMenuPage> opened)
            {
                // The page can outlive the controller's object, while the lambda still holds a
                // reference to it; a destroyed controller must not fill the page.
                if (qv::IsLive(self.get()))
                    self->FillStatesPage(opened, kind);
            }));
    }
    // GetOrAddPage may return a page that other scripts use as well, which is why RemoveDebugPages
    // takes entries out of it instead of removing the page.
    m_ActionsPage = root->GetOrAddPage(Text(Names::kControllerActionsPage));
    m_ActionsPage->AddItem(qv::New<DebugMenuItem>(Text(Names::kControllerEndLevelItem),
                                                  qv::MakeDelegateFromLambda<DebugMenuItem::Callback>(
                                                      [self](qv::Ref<DebugMenuItem>)
                                                      {
                                                          if (qv::IsLive(self.get()))
                                                              self->EndLevel();
                                                          return DebugMenuAction::Close;
                                                      })));
    m_ActionsPage->AddItem(qv::New<DebugMenuItem>(Text(Names::kControllerRestartItem),
                                                  qv::MakeDelegateFromLambda<DebugMenuItem::Callback>(
                                                      [](qv::Ref<DebugMenuItem>)
                                                      {
                                                          if (qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
                                                              !loader.IsNull())
                                                              loader->RestartLevel();
                                                          return DebugMenuAction::Close;
                                                      })));
    // A null callback makes a button that does nothing when pressed.
    m_ActionsPage->AddItem(qv::New<DebugMenuItem>(Text(Names::kControllerNothingItem), nullptr));
}

void GameController::RemoveDebugPages()
{
    // Removing this page takes its subpages and their Opened handlers out of the menu with it. The
    // field is null when no page was registered, so the method can also run after a Start that
    // stopped early.
    if (!m_DebugPage.IsNull())
        m_DebugPage->Remove();
    m_DebugPage = nullptr;
    // These two are found by name and removed, so the next controller can add its own; AddItem
    // would drop them as duplicates and leave callbacks tied to this controller.
    if (!m_ActionsPage.IsNull())
        for (const char* name : {Names::kControllerEndLevelItem, Names::kControllerRestartItem})
            if (qv::Ref<DebugMenuEntry> item = m_ActionsPage->FindItem(Text(name)); !item.IsNull())
                m_ActionsPage->RemoveItem(item);
    m_ActionsPage = nullptr;
}
} // namespace Game

#include "Game/Core/GameController.api.inc"
