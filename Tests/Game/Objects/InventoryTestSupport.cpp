/*
 * Builds and takes down the scene that the inventory suites share, and swaps the engine's camera
 * render call for a recorder, so tests can check what would have been drawn. SetUp adds to
 * PuzzleFixture in order: physics, then the controller, the strip, the face and two items, all
 * wired by hand. The recorder reads the live inventory manager and appends to a static list, which
 * outlives a test and is therefore emptied in SetUp. TearDown has to undo the global changes: the
 * input capture, the touch interface instance, the render call and the physics manager slot.
 */
#include "Tests/Game/Objects/InventoryTestSupport.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ConsoleCapture.h"

namespace GameTest
{
namespace InventorySupport
{
// Each render adds one string, even when no model is shown or no manager is alive, so the size of
// the list is the number of renders. With both models shown, red first in the renderer list, the
// string is "Red Model Blue Model".
void RecordRender(qv::Ref<TarvoEngine::Camera>)
{
    std::string shown;
    qv::Ref<Game::InventoryManager> manager = Game::InventoryManager::get_Instance();
    if (qv::IsLive(manager.get()))
    {
        qv::Ref<Game::InventoryItemRendererList> all = manager->get_Renderers();
        for (int32_t i = 0; i < all->get_Count(); ++i)
            if (all->get_Item(i)->IsShown())
                shown += (shown.empty() ? "" : " ") + all->get_Item(i)->get_gameObject()->get_name()->ToUtf8();
    }
    InventoryFixture::Renders().push_back(shown);
}
} // namespace InventorySupport

struct InventoryFixture::Scopes
{
    ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)> render{TarvoEngine::icall::Camera_Render,
                                                                           &InventorySupport::RecordRender};
};

InventoryFixture::InventoryFixture() = default;
// Defined here, after Scopes, because the unique_ptr member can only delete a complete type.
InventoryFixture::~InventoryFixture() = default;

std::vector<std::string>& InventoryFixture::Renders()
{
    static std::vector<std::string> renders;
    return renders;
}

void InventoryFixture::SetUp()
{
    PuzzleFixture::SetUp();
    Renders().clear();
    m_InventoryScopes = std::make_unique<Scopes>();
    {
        ConsoleCapture quiet;
        InitializePhysics();
    }
    m_PreviousPhysics = GetManagerByIndex(kPhysicsManager);
    m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
    m_Physics->ResetDefaults();
    SetManagerByIndex(kPhysicsManager, m_Physics);
    GetTagManager().RegisterLayer(kShownLayer, "InventoryShown");
    GetTagManager().RegisterLayer(kHiddenLayer, "InventoryHidden");

    cameraObject = TarvoEngine::Camera::get_main()->get_gameObject();
    // The controller takes the touch interface and receiver of its own object (it would add a
    // platform one otherwise), and raycasts on every layer here.
    qv::Ref<TarvoEngine::GameObject> controllerObject = Make("Game Controller");
    touches = Add<Game::TouchInterface>(controllerObject);
    Add<Game::TouchReceiver>(controllerObject);
    controller = Add<Game::GameController>(controllerObject);
    controller->mainCamera = cameraObject->get_transform();
    controller->faceLayerMask = -1;
    controller->examineLayerMask = -1;
    goggles = Add<Game::Goggles>(Make("Goggles"));
    manager = Add<Game::InventoryManager>(Make("Inventory"));

    qv::Ref<TarvoEngine::GameObject> hudObject = Make("HUD");
    hud = Add<Game::HUD>(hudObject);
    qv::Ref<TarvoEngine::GameObject> strip = Make("Strip");
    viewer = Add<Game::InventoryViewer>(strip);
    for (const char* name : {"Slot 0", "Slot 1", "Slot 2"})
    {
        qv::Ref<TarvoEngine::GameObject> slotObject = Make(name);
        slotObject->get_transform()->SetParent(strip->get_transform());
        qv::Ref<Game::InventorySlot> slot = Add<Game::InventorySlot>(slotObject);
        slot->Icon = Add<Game::TextureWidget>(slotObject);
        slot->Flash = Add<Game::HUDFlash>(slotObject);
        slot->Flash->set_enabled(false);
        viewer->Slots->Add(slot);
    }
    qv::Ref<TarvoEngine::GameObject> icon = Make("Drag Icon");
    viewer->DragIcon = Add<Game::TextureWidget>(icon);
    // The main camera also serves as the UI camera, so the icon and the receiver share one
    // projection and a test can place the icon by world coordinates.
    viewer->UICamera = TarvoEngine::Camera::get_main();
    icon->SetActive(false);
    hud->Viewer = viewer;

    qv::Ref<TarvoEngine::GameObject> faceObject = Make("Face");
    face = Add<Game::Face>(faceObject);
    qv::Ref<TarvoEngine::GameObject> keyhole = Make("Keyhole");
    keyhole->AddComponent<TarvoEngine::BoxCollider>();
    receiver = Add<Game::PuzzleItemReceiveInventory>(keyhole);
    face->Items->Add(keyhole->get_transform());
    face->OnCameraArrived();
    controller->SetCurrentFace(face);

    red = MakeItem("Red");
    blue = MakeItem("Blue");
    // Only red is on the accepted list; blue is there to test refusal. Neither is in the inventory
    // yet: tests add them through InventoryManager::AddItem.
    receiver->items->Add(red);
    receiver->SetState(2);
}

void InventoryFixture::TearDown()
{
    // A test may end while the input is still captured, so the capture is released while the touch
    // interface still exists.
    if (touches->get_IsInputCaptured())
        touches->ReleaseInput();
    // The instance pointer is static and would otherwise still name this test's interface when the
    // next test builds its own.
    Game::TouchInterface::S().s_Instance = nullptr;
    m_InventoryScopes.reset();
    PuzzleFixture::TearDown();
    // The previous manager goes back into the slot before this test's manager is destroyed, so the
    // slot does not refer to a destroyed object.
    SetManagerByIndex(kPhysicsManager, m_PreviousPhysics);
    DestroySingleObject(m_Physics);
    CleanupPhysics();
}

qv::Ref<Game::InventoryItem> InventoryFixture::MakeItem(const char* name, float light)
{
    qv::Ref<Game::InventoryItem> item = Add<Game::InventoryItem>(Make(name));
    std::string modelName = std::string(name) + " Model";
    qv::Ref<TarvoEngine::GameObject> model = Make(modelName.c_str());
    model->set_layer(Game::InventoryItemRenderer::kAuthoredLayer);
    // Awake waits for the activation, after the rig is set up.
    model->SetActive(false);
    qv::Ref<TarvoEngine::GameObject> cam = Make("Icon Camera");
    cam->get_transform()->SetParent(model->get_transform());
    qv::Ref<TarvoEngine::GameObject> lamp = Make("Lamp");
    lamp->get_transform()->SetParent(model->get_transform());
    Add<TarvoEngine::Light>(lamp)->set_intensity(light);
    qv::Ref<TarvoEngine::GameObject> view = Make("Examine View");
    view->get_transform()->SetParent(model->get_transform());
    view->AddComponent<TarvoEngine::Camera>()->set_enabled(false);
    Add<Game::CameraController>(view);
    qv::Ref<Game::InventoryItemRenderer> renderer = Add<Game::InventoryItemRenderer>(model);
    // Set before the model is activated, because the renderer's Awake runs at that moment and the
    // whole rig has to be in place by then.
    renderer->IconCamera = Add<TarvoEngine::Camera>(cam);
    model->SetActive(true);
    item->Renderer = renderer;
    return item;
}

void InventoryFixture::FocusCamera()
{
    // An existing controller is reused: a test may add an unfocused one first and then call this,
    // and must not end up with two on the camera.
    qv::Ref<Game::CameraController> camera = cameraObject->GetComponent<Game::CameraController>();
    if (camera.IsNull())
        camera = Add<Game::CameraController>(cameraObject);
    qv::Ref<TarvoEngine::GameObject> target = Make("Face Target");
    // The main camera already stands at this position, so focusing does not move the view away
    // from the receiver.
    target->get_transform()->set_position(TarvoEngine::Vector3{0, 0, -10});
    qv::Ref<TarvoEngine::Camera> targetCamera = Add<TarvoEngine::Camera>(target);
    targetCamera->set_enabled(false);
    Add<Game::CameraLimitsFixed>(target);
    camera->SetTarget(targetCamera, true, nullptr);
}

TarvoEngine::Vector2 InventoryFixture::OverReceiver()
{
    TarvoEngine::Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(TarvoEngine::Vector3{0, 0, 0});
    return TarvoEngine::Vector2{p.x, p.y};
}

TarvoEngine::Vector2 InventoryFixture::OverNothing()
{
    // Three units along x is well clear of the receiver, whose unit box ends at 0.5.
    TarvoEngine::Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(TarvoEngine::Vector3{3, 0, 0});
    return TarvoEngine::Vector2{p.x, p.y};
}

std::vector<std::string> InventoryFixture::EntryNames()
{
    std::vector<std::string> names;
    qv::Ref<Game::InventoryViewerEntryList> entries = viewer->get_Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        names.push_back(entries->get_Item(i)->Name->ToUtf8());
    return names;
}
} // namespace GameTest
