#include "tools/datagen/content/LabRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/LiteralCheck.h"
#include "tools/datagen/content/PlaythroughObjects.h"

#include <cstring>
#include <utility>

namespace LabRoom
{
namespace
{
constexpr const char* kGreyName = "Lab.Grey";
// The held items' icon models stand apart, out of sight.
constexpr Vector3f kModelsAt{100.0f, 0.0f, 0.0f};
constexpr float kModelsApart = 10.0f;

// The corners, one line each (each Corner is its part file's).
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {
        &KinetCorner(),
        &PowerCorner(),
        &TableCorner(),
        &FerroFluidCorner(),
    };
    return corners;
}

const Corner* g_Selected = nullptr;
int g_Fault = 0;

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

template <class T> T* FindAsset(const SmokeRoom::Content& shapes, const std::string& name)
{
    for (::Object* o : shapes.assets)
        if (auto* t = dynamic_cast<T*>(o); t != nullptr && name == t->GetName())
            return t;
    return nullptr;
}

const Variant* FindVariant(const Corner& corner, const std::string& name)
{
    for (const Variant& v : corner.variants)
        if (name == v.name)
            return &v;
    return nullptr;
}
} // namespace

const Corner* FindCorner(const std::string& variant, int* fault)
{
    for (const Corner* c : Corners())
        if (const Variant* v = FindVariant(*c, variant))
        {
            if (fault != nullptr)
                *fault = v->fault;
            return c;
        }
    return nullptr;
}

std::vector<Variant> AllVariants()
{
    std::vector<Variant> all;
    for (const Corner* c : Corners())
        all.insert(all.end(), c->variants.begin(), c->variants.end());
    return all;
}

bool Select(const std::string& variant)
{
    g_Selected = FindCorner(variant, &g_Fault);
    return g_Selected != nullptr;
}

const Corner& Selected()
{
    return *g_Selected;
}

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static std::vector<const qv::TypeInfo*> classes;
    classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::InventoryManager::s_Type,
        &Game::Goggles::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::CameraLimitsFixed::s_Type,
        &Game::CameraController::s_Type,
        &Game::GraphStateSaver::s_Type,
        &Game::InventoryItem::s_Type,
        &Game::InventoryItemPickup::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::InventoryItemRenderer::s_Type,
        &Game::WidgetEventCamera::s_Type,
        &Game::WidgetPanel::s_Type,
        &Game::TextureWidget::s_Type,
        &Game::HUDFlash::s_Type,
        &Game::InventorySlot::s_Type,
        &Game::InventoryViewer::s_Type,
        &Game::HUDButton::s_Type,
        &Game::LabelWidget::s_Type,
        &Game::ItemPrompt::s_Type,
        &Game::HUD::s_Type,
        &PlayerCheck::GraphInputCheck::s_Type,
        &Game::AnimationSaver::s_Type,
    };
    static_assert(kGraphScript == 27);
    // The host's graph last of the frame's, then the corner's own.
    classes.push_back(g_Selected->graph);
    classes.insert(classes.end(), g_Selected->scripts.begin(), g_Selected->scripts.end());
    return classes;
}

bool BuildShapes(SmokeRoom::Content& shapes, bool)
{
    Texture2D* grey = HudStripPart::MakeFilledTexture(kGreyName, 160);
    if (grey == nullptr)
        return false;
    shapes.assets.push_back(grey);
    return g_Selected->buildShapes(shapes, g_Fault);
}

bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool, Built& built, std::string& error)
{
    built.shapes = &shapes;
    built.fault = g_Fault;
    Room room(sink, shapes, built, error);
    return room.Begin() && g_Selected->build(room, g_Fault) && room.Ok() && room.Finish();
}

bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    return g_Selected->writeReplay == nullptr || g_Selected->writeReplay(built, folder, error);
}

GameObject* Box(SmokeRoom::Content& shapes, const char* name, Vector3f at, Vector3f size, const float (&rgb)[3],
                bool collider)
{
    return SmokeRoom::AddUnlitBox(shapes, name, at, size, rgb, collider);
}

bool LiftClip(SmokeRoom::Content& shapes, const char* name, Vector3f from, float seconds, Vector3f lift)
{
    auto* clip = static_cast<AnimationClip*>(
        ::Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return false;
    clip->ResetDefaults();
    clip->SetName(name);
    clip->m_Legacy = true;
    clip->m_WrapMode = 1; // once
    Vector3Curve curve;
    curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, from));
    curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(seconds / 2.0f, from + lift));
    curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(seconds, from));
    clip->m_PositionCurves.push_back(curve);
    shapes.assets.push_back(clip);
    return true;
}

bool HeldModel(SmokeRoom::Content& shapes, const char* name, int index, const float (&rgb)[3])
{
    return HudStripPart::AddItemModel(shapes, std::string(name) + ".",
                                      kModelsAt + Vector3f(kModelsApart * float(index), 0.0f, 0.0f), kHeldSize, rgb,
                                      kModelLayer, kIconLayer);
}

Room::Room(TouchRoomSink& sink, const SmokeRoom::Content& shapes, Built& built, std::string& error)
    : m_Sink(sink), m_Shapes(shapes), m_Built(built), m_Builder(sink, shapes, error)
{
}

GameObject* Room::Object(const std::string& name)
{
    GameObject* found = nullptr;
    int count = 0;
    for (::Object* o : m_Shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o); go != nullptr && name == go->GetName())
            found = go, ++count;
    for (GameObject* go : m_Own)
        if (name == go->GetName())
            found = go, ++count;
    if (count == 1)
        return found;
    Fail(count == 0 ? "no object is named " + name : "two objects are named " + name);
    return nullptr;
}

GameObject& Room::Plain(const char* name, Vector3f at)
{
    GameObject& go = CreateGameObject(name, {"Transform"});
    m_Sink.place(go, at);
    m_Own.push_back(&go);
    return go;
}

Component* Room::AddComponent(GameObject& go, const char* className)
{
    core::string why;
    Component* made = AddComponentByName(go, className, &why);
    if (made == nullptr)
    {
        Fail(std::string("the ") + className + " of " + go.GetName() + " cannot be added: " + why.c_str());
        return nullptr;
    }
    m_Sink.addComponent(made);
    return made;
}

Game::PuzzleItem* Room::Item(const std::string& name, size_t script, int state)
{
    GameObject* go = Object(name);
    if (go == nullptr)
        return nullptr;
    Add(*go, kTouchReceiver);
    auto* made = Add<Game::PuzzleItem>(*go, script);
    if (made != nullptr)
        made->SetState(state);
    return made;
}

bool Room::Clip(const std::string& object, const char* clipName)
{
    GameObject* go = Object(object);
    AnimationClip* clip = FindAsset<AnimationClip>(m_Shapes, clipName);
    if (go == nullptr)
        return false;
    if (clip == nullptr)
        return Fail(std::string("no clip ") + clipName + " for " + object);
    auto* animation = go->QueryComponent<Animation>();
    if (animation == nullptr)
        animation = static_cast<Animation*>(AddComponent(*go, "Animation"));
    if (animation == nullptr)
        return false;
    std::vector<AnimationClip*>& held = m_Clips[go];
    if (held.empty() && Add(*go, kAnimationSaver) == nullptr)
        return false;
    held.push_back(clip);
    dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
    for (AnimationClip* c : held)
        clips.push_back(PPtr<AnimationClip>(c));
    animation->SetClips(clips);
    animation->SetPlayAutomatically(false);
    return true;
}

Game::InventoryItem* Room::Held(const std::string& name, int state, const char* displayKey)
{
    GameObject* go = Object(name);
    if (go == nullptr)
        return nullptr;
    Add(*go, kTouchReceiver);
    auto* pickup = Add<Game::InventoryItemPickup>(*go, kPickup);
    auto* item = Add<Game::InventoryItem>(*go, kItem);
    Add(*go, kVisibility);
    GameObject* model = Object(name + ".Model");
    GameObject* icon = Object(name + ".IconCamera");
    GameObject* examine = Object(name + ".ExamineCamera");
    if (!Ok())
        return nullptr;
    Add(*examine, kTouchReceiver);
    Add(*examine, kCameraController);
    Add(*examine, kLimits);
    auto* renderer = Add<Game::InventoryItemRenderer>(*model, kItemRenderer);
    if (!Ok())
        return nullptr;
    pickup->SetState(state);
    renderer->IconCamera = Wrap<TarvoEngine::Camera>(icon->QueryComponent<Camera>());
    item->Renderer = renderer;
    item->DisplayNameKey = System::String::FromUtf8(displayKey);
    return item;
}

void Room::Give(Game::InventoryItem* item)
{
    if (item != nullptr && m_Inventory != nullptr)
        m_Inventory->Items->Add(item);
}

Texture2D* Room::Texture(const std::string& name)
{
    Texture2D* found = FindAsset<Texture2D>(m_Shapes, name);
    if (found == nullptr)
        Fail("no texture " + name + " was made");
    return found;
}

Game::Face* Room::Face(const char* name, Vector3f at, Vector3f viewFrom, bool locked,
                       const std::vector<std::string>& items, Vector3f size)
{
    const bool touched = size.x > 0.0f;
    GameObject& faceObject =
        touched ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
    m_Sink.place(faceObject, at);
    m_Own.push_back(&faceObject);
    if (touched)
    {
        faceObject.QueryComponent<BoxCollider>()->SetSize(size);
        m_Sink.addComponent(faceObject.QueryComponent<BoxCollider>());
    }
    GameObject& view = CreateGameObject((std::string(name) + ".View").c_str(), {"Transform", "Camera"});
    view.QueryTransform()->SetParent(faceObject.QueryTransform(), Transform::kLocalPositionStays);
    m_Sink.place(view, at + viewFrom);
    m_Own.push_back(&view);
    Camera* camera = view.QueryComponent<Camera>();
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    m_Sink.addComponent(camera);
    Add(view, kFaceView);
    Add(view, kLimits);
    auto* face = Add<Game::Face>(faceObject, kFace);
    if (face == nullptr)
        return nullptr;
    face->Locked = locked;
    for (const std::string& item : items)
        if (GameObject* go = Object(item))
            face->Items->Add(ManagedTransform(*go));
    if (m_StartFace == nullptr)
        m_StartFace = face;
    m_Built.views[name] = &view;
    return Ok() ? face : nullptr;
}

bool Room::Begin()
{
    GameObject& mainCamera = m_Builder.MainCamera("Lab.Camera", ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f),
                                                  Vector3f(0.0f, 0.0f, -kCameraDistance));
    mainCamera.QueryComponent<Camera>()->SetCullingMask(1u);
    m_Built.mainCamera = &mainCamera;
    m_Built.views["start"] = &mainCamera;
    m_Own.push_back(&mainCamera);
    Add(mainCamera, kTouchReceiver);
    // Moves that settle within a second.
    auto* rig = Add<Game::CameraController>(mainCamera, kCameraController);
    m_Controls =
        &m_Builder.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, m_Controller);
    m_Own.push_back(m_Controls);
    m_Inventory = Add<Game::InventoryManager>(*m_Controls, kInventory);
    Add(*m_Controls, kGoggles);
    if (!Ok())
        return false;
    rig->moveRate = 8.0f;
    rig->startRate = 8.0f;
    m_Controller->levelName = System::String::FromUtf8(Selected().levelName);
    m_Controller->mainCamera = Wrap<TarvoEngine::Transform>(mainCamera.QueryTransform());
    m_Controller->faceLayerMask = 1;
    m_Controller->examineLayerMask = 1;
    // The HUD before the corner's objects: a corner's graph may name it, and a corner may hang
    // its message box on it.
    Texture2D* grey = FindAsset<Texture2D>(m_Shapes, kGreyName);
    if (grey == nullptr)
        return Fail("the HUD's grey texture was not made");
    HudStripPart::Built hud;
    auto addHud = [&](GameObject& go, size_t i)
    {
        ScriptingObjectPtr made = Add(go, i);
        if (i == kHud)
        {
            m_Hud = static_cast<Game::HUD*>(made);
            m_Own.push_back(&go);
        }
        return made;
    };
    if (!HudStripPart::Build(
            {m_Sink.place, m_Sink.addComponent, addHud},
            {kEventCamera, kPanel, kTexture, kFlash, kSlot, kViewer, kHudButton, kLabel, kPrompt, kHud}, "Lab", grey,
            {kScreenWidth, kScreenHeight, kHudLayer, Selected().hudSlots}, hud))
        return Fail("the HUD cannot be made");
    m_Built.slotCentre = hud.slotCentre;
    m_Built.promptCentre = hud.promptCentre;
    return Ok();
}

bool Room::Finish()
{
    if (m_StartFace == nullptr)
        return Fail("the corner made no face");
    m_Controller->startFace = m_StartFace;
    // The graph's host, whose saver keeps the graph's exposed fields with the level; a replay's
    // message lines call the graph's inputs through the driver.
    GameObject& host = Plain(Selected().hostName, Vector3f(0.0f, 0.0f, 0.0f));
    m_Graph = Add(host, kGraphScript);
    Add(host, kGraphSaver);
    Add(host, kInputDriver);
    if (!Ok())
        return false;
    // Every object and clip the graph names is there, once (the checks the broken variants skip).
    const Variant* variant = nullptr;
    for (const Variant& v : Selected().variants)
        if (v.fault == m_Built.fault)
            variant = &v;
    if (variant != nullptr && !variant->checked)
        return true;
    std::vector<std::string> objects, clips;
    for (::Object* o : m_Shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o))
            objects.emplace_back(go->GetName());
    for (GameObject* go : m_Own)
        objects.emplace_back(go->GetName());
    for (::Object* o : m_Shapes.assets)
        if (auto* clip = dynamic_cast<AnimationClip*>(o))
            clips.emplace_back(clip->GetName());
    std::string why;
    return LiteralCheck::EachNamedOnce(Selected().literals, objects, clips, why) || Fail(why);
}

Playthrough::Scene SceneOf(const Built& built, const std::map<std::string, std::string>& objects)
{
    Playthrough::Scene scene;
    scene.width = float(kScreenWidth);
    scene.height = float(kScreenHeight);
    scene.ticksPerFrame = Playthrough::kDefaultTicksPerFrame;
    scene.colliderCentre = [&built, objects](const std::string& name, Vector3f& centre)
    {
        auto it = objects.find(name);
        const std::string& named = it != objects.end() ? it->second : name;
        GameObject* go = FindShape(*built.shapes, named);
        // A face's object is its view's parent.
        if (auto view = built.views.find(named); go == nullptr && view != built.views.end() && named != "start")
            if (Transform* parent = view->second->QueryTransform()->GetParent(); parent != nullptr)
                go = &parent->GetGameObject();
        if (go != nullptr)
            centre = go->QueryTransform()->GetPosition();
        return go != nullptr;
    };
    scene.faceCamera = [&built](const std::string& face, Playthrough::FixedCamera& camera)
    {
        auto it = built.views.find(face);
        return it != built.views.end() && Playthrough::FixedCameraOf(it->second, camera);
    };
    scene.hudPoint = [&built](const std::string& name, Playthrough::Point& at)
    {
        // The HUD's places count pixels from the bottom; the replay's rows from the top.
        if (name == "prompt")
            at = {built.promptCentre.x, float(kScreenHeight) - built.promptCentre.y};
        else if (name == "back")
            at = {float(kScreenWidth) - 40.0f, 40.0f};
        else if (name.rfind("slot", 0) == 0 && name.size() == 5 && name[4] >= '0' && name[4] <= '9')
            at = {built.slotCentre.x + HudStripPart::kSlotPitch * float(name[4] - '0'),
                  float(kScreenHeight) - built.slotCentre.y};
        else
            return false;
        return true;
    };
    return scene;
}

Playthrough::Scene SceneOf(const Built& built, const std::map<std::string, std::string>& objects,
                           const std::map<std::string, Vector3f>& points)
{
    Playthrough::Scene scene = SceneOf(built, objects);
    scene.colliderCentre = [points, objects = std::move(scene.colliderCentre)](const std::string& name, Vector3f& at)
    {
        auto it = points.find(name);
        if (it == points.end())
            return objects(name, at);
        at = it->second;
        return true;
    };
    return scene;
}
} // namespace LabRoom
