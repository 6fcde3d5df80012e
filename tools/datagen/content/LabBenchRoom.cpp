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
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLabLaserLens.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/TouchReceiver.h"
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
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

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
    };
    static_assert(kScriptCount == 23);
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, kItemSize, kItemRgb, s.collider) == nullptr)
            return false;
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
    // The receivers (active) and their shown items (hidden until placed).
    item(kReceiver1Object, kReceiver, true);
    item(kReceiver2Object, kReceiver, true);
    for (const char* name : {kReceiver1ShownObject, kReceiver2ShownObject})
        if (item(name, kButton, false) != nullptr)
            if (auto* v = room.Add<Game::VisibilityController>(*shape(name), kVisibility))
                v->visible = false;
    room.Add(*shape(kReceiver1PartnerObject), kVisibility);
    // The key items and the pickup carry their inventory items; the second key's state is the
    // expected one.
    for (const char* name : {kKeyItem1Object, kPickupObject, kKeyItem2Object})
        if (GameObject* go = shape(name))
        {
            auto* inventoryItem = room.Add<Game::InventoryItem>(*go, kItem);
            if (inventoryItem != nullptr && std::string(name) == kKeyItem2Object)
                inventoryItem->State = System::String::FromUtf8(kExpectedState);
        }
    item(kKeyItem1Object, kPickup, true);
    item(kPickupObject, kPickup, false);
    item(kKeyItem2Object, kButton, false);
    item(kReleaseItemObject, kButton, false);
    item(kHintItemObject, kButton, false);
    // The gauges and the flicker move on their own noise, which is not the same from run to run:
    // they are not drawn.
    for (const char* name : {kReceiverGaugeObject, kLaserGaugeObject})
        room.Add(plain(name, Vector3f(0.0f, 0.0f, 0.0f)), kGauge);
    for (const char* name : {kSwitchAObject, kSwitchBObject})
        room.Add(*shape(name), kSwitch);
    room.Add(plain(kPickupFlickerObject, Vector3f(0.0f, 0.0f, 0.0f)), kCorruption);
    item(kSpringHandleObject, kLever, false);
    item(kAlignItemObject, kLens, false);
    item(kLaserEmitterObject, kMirror, false);
    if (!room.Ok())
        return false;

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
    // The two particle systems, still until the graph plays them; not drawn (they have no material).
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
        renderer->SetEnabled(false);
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
    // The laser faces, each with its view (a disabled camera with fixed limits).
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
            made->Locked = false;
    }
    // The graph's host, its state kept in saves.
    GameObject& host = plain("LabBench.Graph", Vector3f(0.0f, 0.0f, 0.0f));
    room.Add(host, kGraph);
    room.Add(host, kStateSaver);
    return room.Ok();
}

bool WritePlaythrough(const Built&, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    Scene scene;
    scene.width = float(kScreenWidth);
    scene.height = float(kScreenHeight);
    scene.ticksPerFrame = kDefaultTicksPerFrame;
    auto solve = [](const char* name) { return Message(std::string(name) + " Solve"); };
    // Each wait covers its chain: two clips; one clip; one clip, the half second and the camera's
    // move; the half second and the camera's move.
    const std::vector<Step> steps = {Moment("start"),
                                     solve(kReceiver1ShownObject),
                                     Wait(60),
                                     Moment("bench"),
                                     solve(kPickupObject),
                                     Wait(4),
                                     solve(kReleaseItemObject),
                                     Wait(40),
                                     Moment("release"),
                                     solve(kKeyItem2Object),
                                     Wait(4),
                                     solve(kSpringHandleObject),
                                     Wait(120),
                                     Moment("first-face"),
                                     solve(kAlignItemObject),
                                     Wait(120),
                                     Moment("second-face"),
                                     solve(kLaserEmitterObject),
                                     Wait(4),
                                     Moment("end")};
    // On slot 0's campaign; the continued run goes on from checkpoint 4.
    return WriteCampaign(steps, scene, 39, "release", folder, "lab-bench", error);
}
} // namespace LabBenchRoom
