#include "tools/datagen/content/LabBenchRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Bench.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLabLaserLens.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

namespace LabBenchRoom
{
namespace
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Bench.literals.inc"
#undef GRAPH_LITERAL

constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kItemSize{0.8f, 0.8f, 0.5f};
constexpr float kItemRgb[3] = {0.6f, 0.6f, 0.65f};
// The float the material switches set (their default property).
constexpr const char* kSwitchedProperty = "_Glow";
constexpr const char* kFaceName = "LabBench.Face";
// An item no receiver of the bench wants.
constexpr const char* kWrongItemObject = "LabBench.WrongItem";
constexpr const char* kGreyName = "LabBench.Grey";
constexpr const char* kSparkName = "LabBench.Spark";
// The inventory items, each with its icon model's colour; the models stand apart, out of sight.
struct Held
{
    const char* name;
    float rgb[3];
};
const Held kHeld[] = {{kWrongItemObject, {0.9f, 0.1f, 0.1f}},
                      {kKeyItem1Object, {0.1f, 0.9f, 0.1f}},
                      {kPickupObject, {0.1f, 0.3f, 0.9f}},
                      {kKeyItem2Object, {0.9f, 0.9f, 0.1f}}};
constexpr Vector3f kModelsAt{100.0f, 0.0f, 0.0f};
// The emitter is a mirror turning about the vertical through its pivot: the laser comes from the
// left front, and its target stands to the right, 80 degrees from the view axis, where a mirror
// turned 17.5 degrees from home sends the beam (home sends it at 45).
constexpr const char* kEmitterPivotName = "LabBench.LaserEmitter.Pivot";
constexpr const char* kEmitterSourceName = "LabBench.LaserEmitter.Source";
constexpr const char* kEmitterTargetName = "LabBench.LaserEmitter.Target";
constexpr const char* kEmitterViewName = "LabBench.LaserEmitter.View";
constexpr Vector3f kEmitterSourceFrom{-2.0f, 0.0f, -2.0f};
constexpr Vector3f kEmitterTargetFrom{2.95f, 0.0f, -0.52f};
// The swipe that turns it there: 15 pixels a degree (the mirror's drag gain of 4 at 60 frames a
// second).
constexpr float kEmitterSwipe = 270.0f;
constexpr float kModelsApart = 10.0f;

// The bench's objects in rows across the view: name, place, whether it is touched.
struct Shape
{
    const char* name;
    Vector3f at;
    bool collider;
};
const Shape kShapes[] = {
    {kReceiver1Object, {-5.0f, 3.0f, 0.0f}, true},         {kKeyItem1Object, {-4.0f, 3.0f, 0.0f}, true},
    {kReceiver1ShownObject, {-3.0f, 3.0f, 0.0f}, true},    {kReceiver1PartnerObject, {-2.0f, 3.0f, 0.0f}, false},
    {kAnimTarget1Object, {-1.0f, 3.0f, 0.0f}, false},      {kAnimTarget2Object, {0.0f, 3.0f, 0.0f}, false},
    {kAnimTarget3Object, {1.0f, 3.0f, 0.0f}, false},       {kAnimTarget4Object, {2.0f, 3.0f, 0.0f}, false},
    {kAnimTarget5Object, {3.0f, 3.0f, 0.0f}, false},       {kPickupObject, {-5.0f, 1.0f, 0.0f}, true},
    {kReleaseItemObject, {-4.0f, 1.0f, 0.0f}, true},       {kKeyItem2Object, {-3.0f, 1.0f, 0.0f}, true},
    {kHintItemObject, {-2.0f, 1.0f, 0.0f}, true},          {kReceiver2Object, {-1.0f, 1.0f, 0.0f}, true},
    {kReceiver2ShownObject, {0.0f, 1.0f, 0.0f}, true},     {kSwitchAObject, {2.0f, 1.0f, 0.0f}, false},
    {kSwitchBObject, {3.0f, 1.0f, 0.0f}, false},           {kPoweredParticlesObject, {-5.0f, -1.0f, 0.0f}, false},
    {kSpringParticlesObject, {-4.0f, -1.0f, 0.0f}, false}, {kSpringHandleObject, {-3.0f, -1.0f, 0.0f}, true},
    {kAlignItemObject, {-3.0f, -3.0f, 0.0f}, true},        {kLaserEmitterObject, {3.0f, -3.0f, 0.0f}, true},
    {kWrongItemObject, {-1.0f, -1.0f, 0.0f}, true},        {kReceiverGaugeObject, {1.0f, 1.0f, 0.0f}, false},
    {kLaserGaugeObject, {0.0f, -3.0f, 0.0f}, false},       {kPickupFlickerObject, {-2.0f, -1.0f, 0.0f}, false},
};
// The laser faces, each looked at from 5 units before its item.
const Shape kFaces[] = {
    {kLaserFace1Object, {-3.0f, -3.0f, 0.0f}, false},
    {kLaserFace2Object, {3.0f, -3.0f, 0.0f}, false},
};
// Each clip target's clip.
const std::pair<const char*, const char*> kClips[] = {{kAnimTarget1Object, kClip1},
                                                      {kAnimTarget2Object, kClip2},
                                                      {kAnimTarget3Object, kClip3},
                                                      {kAnimTarget4Object, kClip4},
                                                      {kAnimTarget5Object, kClip5}};

const Shape* ShapeNamed(const char* name)
{
    for (const Shape& s : kShapes)
        if (std::string(s.name) == name)
            return &s;
    return nullptr;
}

AnimationClip* FindClip(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* clip = dynamic_cast<AnimationClip*>(o); clip != nullptr && std::string(clip->GetName()) == name)
            return clip;
    return nullptr;
}

template <class T> T* FindAsset(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* t = dynamic_cast<T*>(o); t != nullptr && std::string(t->GetName()) == name)
            return t;
    return nullptr;
}

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::InventoryManager::s_Type,
        &Game::PuzzleItemReceiveInventory::s_Type,
        &Game::InventoryItem::s_Type,
        &Game::InventoryItemPickup::s_Type,
        &Game::PuzzleItemButton::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::TremblingGauge::s_Type,
        &Game::LabMaterialFloatSwitch::s_Type,
        &Game::PuzzleItemLabLever::s_Type,
        &Game::PuzzleItemLabLaserLens::s_Type,
        &Game::PuzzleItemLaserMirror::s_Type,
        &Game::LabCorruptionEffect::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::CameraLimitsFixed::s_Type,
        &Game::CameraController::s_Type,
        &Game::LAB_BenchComponent::s_Type,
        &Game::GraphStateSaver::s_Type,
        &Game::AnimationSaver::s_Type,
        &Game::InventoryDroppedOnReceiverEvent::s_Type,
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
        &Game::InventoryItemRenderer::s_Type,
    };
    static_assert(kScriptCount == 35);
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool)
{
    // The switched boxes glow by the property their switches set; the others are plain.
    for (const Shape& s : kShapes)
    {
        const bool glows = std::strcmp(s.name, kSwitchAObject) == 0 || std::strcmp(s.name, kSwitchBObject) == 0;
        if ((glows ? SmokeRoom::AddGlowBox(out, s.name, s.at, kItemSize, kItemRgb, kSwitchedProperty)
                   : SmokeRoom::AddUnlitBox(out, s.name, s.at, kItemSize, kItemRgb, s.collider)) == nullptr)
            return false;
    }
    // Each clip lifts its target half a unit and sets it back.
    for (const auto& [target, name] : kClips)
    {
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (clip == nullptr)
            return false;
        clip->ResetDefaults();
        clip->SetName(name);
        clip->m_Legacy = true;
        clip->m_WrapMode = 1; // once
        const Vector3f from = ShapeNamed(target)->at;
        Vector3Curve lift;
        lift.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, from));
        lift.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(kClipSeconds / 2.0f, from + Vector3f(0.0f, 0.5f, 0.0f)));
        lift.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(kClipSeconds, from));
        clip->m_PositionCurves.push_back(lift);
        out.assets.push_back(clip);
    }
    // The emitter's pivot above it, its mirror point and normal (1 unit towards the viewer) below it,
    // the laser's source, its target on the target layer and its view.
    GameObject* emitter = FindShape(out, kLaserEmitterObject);
    const float targetRgb[3] = {1.0f, 0.2f, 0.2f};
    GameObject* target =
        SmokeRoom::AddUnlitBox(out, kEmitterTargetName, ShapeNamed(kLaserEmitterObject)->at + kEmitterTargetFrom,
                               Vector3f(0.4f, 1.5f, 1.5f), targetRgb, true);
    if (emitter == nullptr || target == nullptr)
        return false;
    target->SetLayer(kLaserTargetLayer);
    const Vector3f emitterAt = ShapeNamed(kLaserEmitterObject)->at;
    auto point = [&](const char* name, Transform* parent, Vector3f at, bool camera) -> GameObject&
    {
        GameObject& go =
            camera ? CreateGameObject(name, {"Transform", "Camera"}) : CreateGameObject(name, {"Transform"});
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent, Transform::kLocalPositionStays);
        go.QueryTransform()->SetPosition(at);
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform()});
        if (camera)
        {
            go.QueryComponent<Camera>()->SetEnabled(false);
            out.scene.push_back(go.QueryComponent<Camera>());
        }
        return go;
    };
    GameObject& pivot = point(kEmitterPivotName, nullptr, emitterAt, false);
    emitter->QueryTransform()->SetParent(pivot.QueryTransform(), Transform::kLocalPositionStays);
    emitter->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    point((std::string(kLaserEmitterObject) + ".MirrorPoint").c_str(), emitter->QueryTransform(), emitterAt, false);
    point((std::string(kLaserEmitterObject) + ".NormalPoint").c_str(), emitter->QueryTransform(),
          emitterAt + Vector3f(0.0f, 0.0f, -1.0f), false);
    point(kEmitterSourceName, nullptr, emitterAt + kEmitterSourceFrom, false);
    point(kEmitterViewName, nullptr, emitterAt, true);
    // The held items' icon models, the HUD's grey and the particles' material.
    for (size_t i = 0; i < std::size(kHeld); ++i)
        if (!HudStripPart::AddItemModel(out, std::string(kHeld[i].name) + ".",
                                        kModelsAt + Vector3f(kModelsApart * float(i), 0.0f, 0.0f), kItemSize,
                                        kHeld[i].rgb, kModelLayer, kIconLayer))
            return false;
    Texture2D* grey = HudStripPart::MakeFilledTexture(kGreyName, 160);
    auto* spark = static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (grey == nullptr || spark == nullptr)
        return false;
    out.assets.push_back(grey);
    spark->ResetDefaults();
    spark->SetName(kSparkName);
    spark->SetShader(static_cast<Shader*>(out.shaders[0]));
    spark->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 0.8f, 0.3f, 1.0f);
    out.assets.push_back(spark);
    return true;
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    auto plain = [&](const char* name, Vector3f at) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        sink.place(go, at);
        return go;
    };

    GameObject& mainCamera = room.MainCamera("LabBench.Camera", ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f),
                                             Vector3f(0.0f, 0.0f, -kCameraDistance));
    mainCamera.QueryComponent<Camera>()->SetCullingMask(1u);
    built.mainCamera = &mainCamera;
    room.Add(mainCamera, kTouchReceiver);
    auto* rig = room.Add<Game::CameraController>(mainCamera, kCameraController);
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    room.Add(controls, kInventory);
    if (!room.Ok())
        return false;
    rig->moveRate = 8.0f;
    rig->startRate = 8.0f;
    controller->levelName = System::String::FromUtf8(kLevelName);
    controller->mainCamera = Wrap<TarvoEngine::Transform>(mainCamera.QueryTransform());

    auto shape = [&](const char* name) -> GameObject* { return room.Shape(name); };
    // A touched item: its touch receiver and its puzzle script, active when `active`.
    auto item = [&](const char* name, size_t script, bool active) -> Game::PuzzleItem*
    {
        GameObject* go = shape(name);
        if (go == nullptr)
            return nullptr;
        room.Add(*go, kTouchReceiver);
        auto* made = room.Add<Game::PuzzleItem>(*go, script);
        if (made != nullptr)
            made->SetState(active ? 2 : 1);
        return made;
    };
    // The receivers (active, each telling the graph of its drops) and their shown items (hidden
    // until placed).
    Game::PuzzleItemReceiveInventory* receivers[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const char* name = i == 0 ? kReceiver1Object : kReceiver2Object;
        receivers[i] = static_cast<Game::PuzzleItemReceiveInventory*>(item(name, kReceiver, true));
        if (receivers[i] != nullptr)
            room.Add(*shape(name), kDropEvent);
    }
    for (const char* name : {kReceiver1ShownObject, kReceiver2ShownObject})
        if (item(name, kButton, false) != nullptr)
            if (auto* v = room.Add<Game::VisibilityController>(*shape(name), kVisibility))
                v->visible = false;
    room.Add(*shape(kReceiver1PartnerObject), kVisibility);
    // The held items are pickups, each with its inventory item drawn by its icon model; the wrong
    // item and the first key are there to take, the pickup and the second key wait for the graph.
    // The second key's state is the expected one.
    Game::InventoryItem* held[std::size(kHeld)] = {};
    for (size_t i = 0; i < std::size(kHeld); ++i)
    {
        const std::string name = kHeld[i].name;
        const bool takeable = name == kWrongItemObject || name == kKeyItem1Object;
        if (item(kHeld[i].name, kPickup, takeable) == nullptr)
            return false;
        GameObject& go = *shape(kHeld[i].name);
        held[i] = room.Add<Game::InventoryItem>(go, kItem);
        room.Add(go, kVisibility);
        GameObject* model = room.Shape(name + ".Model");
        GameObject* icon = room.Shape(name + ".IconCamera");
        GameObject* examine = room.Shape(name + ".ExamineCamera");
        if (!room.Ok())
            return false;
        room.Add(*examine, kTouchReceiver);
        room.Add(*examine, kCameraController);
        room.Add(*examine, kLimits);
        auto* renderer = room.Add<Game::InventoryItemRenderer>(*model, kItemRenderer);
        if (!room.Ok())
            return false;
        renderer->IconCamera = Wrap<TarvoEngine::Camera>(icon->QueryComponent<Camera>());
        held[i]->Renderer = renderer;
        held[i]->DisplayNameKey = System::String::FromUtf8(("ITEM_" + name).c_str());
        if (name == kKeyItem2Object)
            held[i]->State = System::String::FromUtf8(kExpectedState);
        if (name == kKeyItem1Object)
            receivers[0]->items->Add(held[i]);
        if (name == kKeyItem2Object)
            receivers[1]->items->Add(held[i]);
    }
    item(kReleaseItemObject, kButton, false);
    item(kHintItemObject, kButton, false);
    // The gauges tremble and the flicker moves on the global random generator, which a replay at a
    // fixed frame time seeds the same every run.
    for (const char* name : {kReceiverGaugeObject, kLaserGaugeObject})
        room.Add(*shape(name), kGauge);
    // The switches work their boxes' one material.
    for (const char* name : {kSwitchAObject, kSwitchBObject})
        if (auto* glow = room.Add<Game::LabMaterialFloatSwitch>(*shape(name), kSwitch))
            glow->materialIndex = 0;
    room.Add(*shape(kPickupFlickerObject), kCorruption);
    // The spring handle and the lens swing about the screen's x axis, seen edge-on: a finger's
    // travel up or down turns them. Both take touches from the start; the graph arms the one and
    // powers the other.
    for (const char* name : {kSpringHandleObject, kAlignItemObject})
        if (auto* turned = static_cast<Game::PuzzleItemRotate*>(
                item(name, std::string(name) == kSpringHandleObject ? kLever : kLens, true)))
            turned->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    auto* mirror = static_cast<Game::PuzzleItemLaserMirror*>(item(kLaserEmitterObject, kMirror, false));
    GameObject* pivot = shape(kEmitterPivotName);
    GameObject* mirrorPoint = shape((std::string(kLaserEmitterObject) + ".MirrorPoint").c_str());
    GameObject* normalPoint = shape((std::string(kLaserEmitterObject) + ".NormalPoint").c_str());
    GameObject* source = shape(kEmitterSourceName);
    GameObject* target = shape(kEmitterTargetName);
    GameObject* emitterView = shape(kEmitterViewName);
    if (!room.Ok())
        return false;
    mirror->pivot = ManagedTransform(*pivot);
    mirror->pivotAxis = TarvoEngine::Vector3{0.0f, 1.0f, 0.0f};
    mirror->mirrorPoint = ManagedTransform(*mirrorPoint);
    mirror->normalPoint = ManagedTransform(*normalPoint);
    mirror->laserSource = ManagedTransform(*source);
    mirror->targets = Game::LampTargets::New(1);
    mirror->targets->Data()[0] = ManagedTransform(*target);
    mirror->viewCamera = Wrap<TarvoEngine::Behaviour>(emitterView->QueryComponent<Camera>());

    // The clip targets, each with its clip (its plays saved), played by the graph only.
    for (const auto& [target, name] : kClips)
    {
        GameObject* go = shape(target);
        AnimationClip* clip = FindClip(shapes, name);
        if (go == nullptr || clip == nullptr)
            return room.Fail(std::string("no clip ") + name + " for " + target);
        core::string why;
        auto* animation = static_cast<Animation*>(AddComponentByName(*go, "Animation", &why));
        if (animation == nullptr)
            return room.Fail(std::string("the Animation of ") + target + " cannot be added: " + why.c_str());
        dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
        clips.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(clips);
        animation->SetPlayAutomatically(false);
        sink.addComponent(animation);
        room.Add(*go, kAnimationSaver);
    }
    // The two particle systems, still until the graph plays them.
    auto* spark = FindAsset<Material>(shapes, kSparkName);
    if (spark == nullptr)
        return room.Fail("the particles' material was not made");
    for (const char* name : {kPoweredParticlesObject, kSpringParticlesObject})
    {
        GameObject* go = shape(name);
        if (go == nullptr)
            return false;
        auto* system = static_cast<ParticleSystem*>(AddComponentUnchecked(*go, TypeOf<ParticleSystem>()));
        auto* renderer = go->QueryComponent<ParticleSystemRenderer>();
        if (system != nullptr && renderer == nullptr)
            renderer =
                static_cast<ParticleSystemRenderer*>(AddComponentUnchecked(*go, TypeOf<ParticleSystemRenderer>()));
        if (system == nullptr || renderer == nullptr)
            return room.Fail(std::string("the particle system of ") + name + " cannot be made");
        // A fixed seed: the data and the frames are the same at every generation.
        system->GetSettings().autoRandomSeed = false;
        system->GetSettings().randomSeed = 17;
        system->GetSettings().playOnAwake = false;
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, spark->GetInstanceID());
        sink.addComponent(system);
        sink.addComponent(renderer);
    }
    // The sounds: sources the graph starts and stops.
    for (const char* name : {kRunningSound1Object, kRunningSound2Object, kSpringSoundObject})
    {
        GameObject& go = plain(name, Vector3f(0.0f, 0.0f, 0.0f));
        core::string why;
        Component* source = AddComponentByName(go, "AudioSource", &why);
        if (source == nullptr)
            return room.Fail(std::string("the AudioSource of ") + name + " cannot be added: " + why.c_str());
        sink.addComponent(source);
    }
    // The start face, before every bench object, seen from where the main camera stands.
    GameObject& startFace = CreateGameObject(kFaceName, {"Transform", "BoxCollider"});
    sink.place(startFace, Vector3f(0.0f, 0.0f, 0.6f));
    startFace.QueryComponent<BoxCollider>()->SetSize(Vector3f(12.0f, 8.0f, 0.4f));
    sink.addComponent(startFace.QueryComponent<BoxCollider>());
    GameObject& startView = CreateGameObject("LabBench.Face.View", {"Transform", "Camera"});
    startView.QueryTransform()->SetParent(startFace.QueryTransform(), Transform::kLocalPositionStays);
    sink.place(startView, Vector3f(0.0f, 0.0f, -kCameraDistance));
    Camera* startCamera = startView.QueryComponent<Camera>();
    startCamera->SetEnabled(false);
    startCamera->SetCullingMask(1u);
    sink.addComponent(startCamera);
    room.Add(startView, kFaceView);
    room.Add(startView, kLimits);
    auto* startItem = room.Add<Game::Face>(startFace, kFace);
    if (!room.Ok())
        return false;
    startItem->Locked = false;
    for (const Shape& s : kShapes)
        if (s.collider && std::string(s.name) != kAlignItemObject && std::string(s.name) != kLaserEmitterObject)
            startItem->Items->Add(ManagedTransform(*shape(s.name)));
    controller->startFace = startItem;
    controller->faceLayerMask = 1;
    controller->examineLayerMask = 1;
    // The laser faces, each with its view (a disabled camera with fixed limits) and its item.
    int faceIndex = 0;
    for (const Shape& f : kFaces)
    {
        GameObject& face = plain(f.name, f.at);
        auto* made = room.Add<Game::Face>(face, kFace);
        GameObject& view = CreateGameObject((std::string(f.name) + ".View").c_str(), {"Transform", "Camera"});
        view.QueryTransform()->SetParent(face.QueryTransform(), Transform::kLocalPositionStays);
        sink.place(view, f.at + Vector3f(0.0f, 0.0f, -5.0f));
        Camera* camera = view.QueryComponent<Camera>();
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
        sink.addComponent(camera);
        room.Add(view, kFaceView);
        room.Add(view, kLimits);
        if (made != nullptr)
        {
            made->Locked = false;
            made->FaceLink = startItem; // the way back
            made->Items->Add(ManagedTransform(*shape(faceIndex == 0 ? kAlignItemObject : kLaserEmitterObject)));
        }
        built.faceViews[faceIndex++] = &view;
    }
    Texture2D* grey = FindAsset<Texture2D>(shapes, kGreyName);
    if (grey == nullptr)
        return room.Fail("the HUD's grey texture was not made");
    HudStripPart::Built hud;
    if (!HudStripPart::Build(
            {sink.place, sink.addComponent, [&](GameObject& go, size_t i) { return room.Add(go, i); }},
            {kEventCamera, kPanel, kTexture, kFlash, kSlot, kViewer, kHudButton, kLabel, kPrompt, kHud}, "LabBench",
            grey, {kScreenWidth, kScreenHeight, kHudLayer, 4}, hud))
        return false;
    built.slotCentre = hud.slotCentre;
    built.promptCentre = hud.promptCentre;
    // The graph's host, its state kept in saves.
    GameObject& host = plain("LabBench.Graph", Vector3f(0.0f, 0.0f, 0.0f));
    room.Add(host, kGraph);
    room.Add(host, kStateSaver);
    return room.Ok();
}

bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    const std::map<std::string, const char*> objects = {
        {"wrong", kWrongItemObject},       {"key1", kKeyItem1Object},        {"receiver1", kReceiver1Object},
        {"shown1", kReceiver1ShownObject}, {"pickup", kPickupObject},        {"release", kReleaseItemObject},
        {"key2", kKeyItem2Object},         {"receiver2", kReceiver2Object},  {"lever", kSpringHandleObject},
        {"lens", kAlignItemObject},        {"emitter", kLaserEmitterObject},
    };
    // An edge-on drag from an item's centre turns it by the travel over the front face's distance
    // from the axis (half its depth): the lens by half a turn, seen from its face 5 units away; the
    // lever, seen from the start face, on past its upper stop (half a turn).
    const float radius = kItemSize.z / 2.0f, halfTurn = 3.14159265f * radius;
    auto pixelsPerUnit = [](float distance)
    { return float(kScreenHeight) / (2.0f * distance * std::tan(3.14159265f / 6.0f)); };
    const float lensTravel = halfTurn * pixelsPerUnit(5.0f - radius);
    const float leverTravel = 1.5f * halfTurn * pixelsPerUnit(kCameraDistance - radius);
    Scene scene;
    scene.width = float(kScreenWidth);
    scene.height = float(kScreenHeight);
    scene.ticksPerFrame = kDefaultTicksPerFrame;
    scene.colliderCentre = [&](const std::string& name, Vector3f& centre)
    {
        auto it = objects.find(name);
        const Shape* s = it != objects.end() ? ShapeNamed(it->second) : nullptr;
        if (s != nullptr)
            centre = s->at;
        return s != nullptr;
    };
    scene.faceCamera = [&](const std::string& face, FixedCamera& camera)
    {
        GameObject* view = face == "face"     ? built.mainCamera
                           : face == "laser1" ? built.faceViews[0]
                           : face == "laser2" ? built.faceViews[1]
                                              : nullptr;
        return FixedCameraOf(view, camera);
    };
    scene.hudPoint = [&](const std::string& name, Point& at)
    {
        // The HUD's places count pixels from the bottom; the replay's rows from the top.
        if (name == "prompt")
            at = {built.promptCentre.x, float(kScreenHeight) - built.promptCentre.y};
        else if (name == "back") // the HUD's back button, 40 pixels in from the top right
            at = {float(kScreenWidth) - 40.0f, 40.0f};
        else if (name.rfind("slot", 0) == 0 && name.size() == 5 && name[4] >= '0' && name[4] <= '3')
            at = {built.slotCentre.x + HudStripPart::kSlotPitch * float(name[4] - '0'),
                  float(kScreenHeight) - built.slotCentre.y};
        else
            return false;
        return true;
    };
    // A pickup touched, its presentation over and tapped away: the item goes to the strip.
    auto take = [](const char* object) -> std::vector<Step> {
        return {Tap(object, "face", 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    // The strip holds the wrong item (slot 0, where it stays), then the first key (slot 1), taken
    // by its receiver and given back by the bench; the pickup follows it and leaves it for the
    // second key (slot 2). Each wait covers its chain: the bench's two clips; one clip; one clip;
    // one clip, the half second and the camera's move; the half second and the camera's move.
    // The emitter, seen through its view, is swiped onto its target and solved as the back button
    // leaves its face.
    std::vector<std::vector<Step>> parts = {
        {Moment("start")},
        take("wrong"),
        {HudDrag("slot0", "receiver1", "face", 22), Wait(20), Moment("wrong-dropped")},
        take("key1"),
        {HudDrag("slot1", "receiver1", "face", 22), Wait(20), Moment("key-placed")},
        {Tap("shown1", "face"), Wait(90), Moment("bench")},
        take("pickup"),
        {Moment("pickup-taken"), Tap("release", "face"), Wait(50), Moment("release")},
        take("key2"),
        {Moment("second-key"), HudDrag("slot2", "receiver2", "face", 22), Wait(60), Moment("spring-armed")},
        {DragBy("lever", "face", 0.0f, -leverTravel, 40), Wait(120), Moment("first-face")},
        {DragBy("lens", "laser1", 0.0f, -lensTravel, 60), Wait(120), Moment("second-face")},
        {Wait(30), DragBy("emitter", "laser2", kEmitterSwipe, 0.0f, 30), Wait(10), Moment("emitter-aimed"),
         HudTap("back", 2), Wait(80), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    // On slot 0's campaign; the continued run goes on from checkpoint 4.
    return WriteCampaign(steps, scene, 39, "release", folder, "lab-bench", error);
}
} // namespace LabBenchRoom
