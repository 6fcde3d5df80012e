#include "Game/Core/GameController.h"

#include "Game/Core/LevelLoader.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::GameController, "", "GameController")
{
    t.Method<&GameController::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&GameController::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GameController::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&GameController::get_CameraTouchReceiver>("get_CameraTouchReceiver");
    t.Method<&GameController::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&GameController::EndLevel>("EndLevel");
}

namespace Game
{
void GameController::Awake()
{
    if (!DelayNode::S().SupportsBlockInput)
        TarvoEngine::Debug::LogError(QV_STR(u"GameController: the delay node cannot block input"));
    if (S().s_Instance == nullptr)
        S().s_Instance = this;
    DeviceSettings::AddDebugPage();
}

void GameController::Start()
{
    DeviceSettings::Apply();
}

void GameController::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void GameController::LateUpdate()
{
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    if (saver.IsNull())
        return;
    if (!m_LevelStarted)
    {
        m_LevelStarted = true;
        saver->CollectSaveables();
        qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
        qv::Ref<GameProgress> progress = GameProgress::get_Instance();
        const int32_t slot = progress.IsNull() ? -1 : progress->get_CurrentIndex();
        if (!loader.IsNull() && !loader->IsSingleLevelMode() && SaveManager::SlotExists(slot))
            saver->LoadCurrentLevelState();
    }
    saver->Tick();
}

void GameController::BlockInput()
{
    m_InputBlocks = int32_t(uint32_t(m_InputBlocks) + 1u);
}

void GameController::UnblockInput()
{
    if (m_InputBlocks <= 0)
    {
        TarvoEngine::Debug::LogError(QV_STR(u"GameController: input unblocked more often than blocked"));
        m_InputBlocks = 0;
        return;
    }
    --m_InputBlocks;
}

qv::Ref<TouchReceiver> GameController::get_CameraTouchReceiver()
{
    if (!qv::IsLive(mainCamera.get()))
        return nullptr;
    qv::Ref<TouchReceiver> receiver = mainCamera->get_gameObject()->GetComponent<TouchReceiver>();
    return qv::IsLive(receiver.get()) ? receiver : nullptr;
}
// Least form until its owner completes it.
namespace
{
qv::Ref<CameraController> MainCameraController(const qv::Ref<TarvoEngine::Transform>& mainCamera)
{
    return qv::IsLive(mainCamera.get()) ? mainCamera->GetComponent<CameraController>() : nullptr;
}
} // namespace

bool GameController::FocusOnFace(qv::Ref<TarvoEngine::GameObject> faceObject,
                                 qv::Ref<CameraController::FocusDoneHandler> onArrived, int32_t zoomOut)
{
    qv::Ref<Face> face = qv::IsLive(faceObject.get()) ? faceObject->GetComponent<Face>() : nullptr;
    qv::Ref<TarvoEngine::Camera> target = qv::IsLive(face.get()) ? face->GetCameraTarget() : nullptr;
    qv::Ref<CameraController> camera = MainCameraController(mainCamera);
    if (!qv::IsLive(target.get()) || !qv::IsLive(camera.get()))
        return false;
    if (camera->get_TargetCamera().get() == target.get())
    {
        if (onArrived)
            onArrived->Invoke();
        return false;
    }
    camera->Focus(target, zoomOut != 0, onArrived);
    face->Enter();
    return true;
}

bool GameController::FocusOnFaceInstant(qv::Ref<TarvoEngine::GameObject> faceObject)
{
    qv::Ref<Face> face = qv::IsLive(faceObject.get()) ? faceObject->GetComponent<Face>() : nullptr;
    qv::Ref<TarvoEngine::Camera> target = qv::IsLive(face.get()) ? face->GetCameraTarget() : nullptr;
    qv::Ref<CameraController> camera = MainCameraController(mainCamera);
    if (!qv::IsLive(target.get()) || !qv::IsLive(camera.get()) || camera->get_TargetCamera().get() == target.get())
        return false;
    camera->SetTarget(target, true, nullptr);
    face->Enter();
    return true;
}
} // namespace Game

#include "Game/Core/GameController.api.inc"
