// The Ship chest's water puzzle (variants "ship-water-chest", "ship-water-chest-broken") on the Ship's
// frame (tools/datagen/content/ShipRoom.h): every object the Ship_ChestWaterPuzzle graph looks up by
// name, from the Ship's name table, on one board seen from nine faces whose views stand a little
// apart before it. The final face is the start face; "Begin" (the driver's first line) unlocks the
// main, mechanism and first side faces and wakes the mechanism. The water mechanism holds its two
// pipe elements (its sequences' steps) and the elements of the later target groups; the first target
// group's two elements start ready, the later ones wake with the mechanism's Configure. A tap turns a
// ready element 120 degrees; each is finished at its first turn. The rotating item (two running
// clips) is pushed on past its balance once a finger has turned it there. The eyepiece is the frame's,
// on the controller's object. The pickup's cutscene ends on the return face. Bad scene data
// ("ship-water-chest-broken"): sequence B empty, the rotating item with one clip, the ambient object
// without its clip player. The replay (ship-water-chest.touches, .moments, and the -continue run
// from the first stage's checkpoint) plays the chest by touches from "Begin" to "End"
// (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_ship_water_chest*).
#include "Game/Camera/Goggles.h"
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_ChestWaterPuzzle.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/GogglesFX.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemAutoRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Ship/WaterPuzzleMechanism.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Renderer.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/ShipRoom.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace ShipWaterChestPart
{
using namespace ShipRoom;
#define SHIP_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipData.def"
#undef SHIP_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCutscene,
    kMechanism,
    kElement,
    kGroup,
    kRotating,
    kClipPlayer,
    kImpostor,
    kMusic,
    kLensEffect,
    kOwnCount
};

enum Fault
{
    kPlain,
    kBroken, // sequence B empty, the rotating item with one clip, the ambient object without its player
};

constexpr const char* kWrongItem = "Ship.WaterChest.WrongItem";
constexpr const char* kHost = "Ship.WaterChest.Graph";
constexpr const char* kToneName = "Ship.WaterChest.Tone";
constexpr const char* kOwn0 = "Ship.WaterChest.Pipe0";
constexpr const char* kOwn1 = "Ship.WaterChest.Pipe1";
constexpr const char* kFirstSource = "Ship.WaterChest.FirstSource";
constexpr const char* kFirstTarget = "Ship.WaterChest.FirstTarget";
// Each group's elements: the first target's two, one for each later group.
constexpr const char* kFirstTarget0 = "Ship.WaterChest.FirstTarget0";
constexpr const char* kFirstTarget1 = "Ship.WaterChest.FirstTarget1";
constexpr const char* kTargetA0 = "Ship.WaterChest.TargetA0";
constexpr const char* kTargetB0 = "Ship.WaterChest.TargetB0";
constexpr const char* kSourceElement0 = "Ship.WaterChest.Source0";
constexpr const char* kSourceA0 = "Ship.WaterChest.SourceA0";
constexpr const char* kSourceB0 = "Ship.WaterChest.SourceB0";

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{1.0f, 1.0f, 0.4f};
constexpr Vector3f kSmall{0.7f, 0.7f, 0.3f};
const Shape kBoxes[] = {
    // The top row: what the stages animate and the pickup shows and hides.
    {kWaterStageAnimator, {-6.0f, 3.0f, 0.0f}, {1.6f, 0.8f, 0.4f}, {0.6f, 0.6f, 0.7f}, false},
    {kWaterStage3Animator, {-4.0f, 3.0f, 0.0f}, {1.6f, 0.8f, 0.4f}, {0.7f, 0.5f, 0.3f}, false},
    {kWaterSequencePart, {-2.0f, 3.0f, 0.0f}, {1.2f, 0.8f, 0.4f}, {0.4f, 0.6f, 0.9f}, false},
    {kWaterShownOnPickup, {0.0f, 3.0f, 0.0f}, kSmall, {0.9f, 0.3f, 0.3f}, false},
    {kWaterHiddenOnPickup, {1.5f, 3.0f, 0.0f}, kSmall, {0.3f, 0.9f, 0.3f}, false},
    {kChestPiece8, {3.0f, 3.0f, 0.0f}, kSmall, {0.8f, 0.6f, 0.2f}, false},
    {kChestPiece8Swap, {4.5f, 3.0f, 0.0f}, kSmall, {0.8f, 0.4f, 0.2f}, false},
    {kWaterDistanceSwitch, {6.0f, 3.0f, 0.0f}, kSmall, {0.5f, 0.5f, 0.5f}, false},
    // The middle row: the mechanism and its water elements.
    {kWaterMechanism, {-7.0f, 0.8f, 0.0f}, {1.4f, 1.4f, 0.4f}, {0.2f, 0.4f, 0.8f}, true},
    {kOwn0, {-5.0f, 0.8f, 0.0f}, kSmall, {0.3f, 0.7f, 0.9f}, true},
    {kOwn1, {-4.0f, 0.8f, 0.0f}, kSmall, {0.3f, 0.7f, 0.9f}, true},
    {kFirstTarget0, {-2.5f, 0.8f, 0.0f}, kSmall, {0.2f, 0.9f, 0.9f}, true},
    {kFirstTarget1, {-1.5f, 0.8f, 0.0f}, kSmall, {0.2f, 0.9f, 0.9f}, true},
    {kTargetA0, {0.0f, 0.8f, 0.0f}, kSmall, {0.2f, 0.9f, 0.6f}, true},
    {kTargetB0, {1.5f, 0.8f, 0.0f}, kSmall, {0.2f, 0.9f, 0.3f}, true},
    {kSourceElement0, {3.0f, 0.8f, 0.0f}, kSmall, {0.5f, 0.5f, 0.9f}, false},
    {kSourceA0, {4.0f, 0.8f, 0.0f}, kSmall, {0.5f, 0.5f, 0.9f}, false},
    {kSourceB0, {5.0f, 0.8f, 0.0f}, kSmall, {0.5f, 0.5f, 0.9f}, false},
    // The low row: the other items.
    {kWaterStage1Item, {-7.0f, -1.2f, 0.0f}, kItem, {0.9f, 0.6f, 0.2f}, true},
    {kWaterCompartment, {-5.0f, -1.2f, 0.0f}, kItem, {0.6f, 0.4f, 0.2f}, true},
    {kLinkedHintObject3, {-3.0f, -1.2f, 0.0f}, {1.4f, 1.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {kWaterRevealedItem, {-1.0f, -1.2f, 0.0f}, kItem, {0.9f, 0.2f, 0.9f}, true},
    {kWaterRotatingItem, {1.0f, -1.2f, 0.0f}, kItem, {0.9f, 0.9f, 0.2f}, true},
    {kWaterHintAfterCutscene, {5.0f, -1.2f, 0.0f}, kSmall, {0.6f, 0.6f, 0.9f}, false},
};

const char* const kTouched[] = {kWaterMechanism,
                                kOwn0,
                                kOwn1,
                                kFirstTarget0,
                                kFirstTarget1,
                                kTargetA0,
                                kTargetB0,
                                kWaterStage1Item,
                                kWaterCompartment,
                                kLinkedHintObject3,
                                kWaterRevealedItem,
                                kWaterRotatingItem,
                                kWaterPickup};

struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view;
    bool locked;
};
const FaceAt kFaces[] = {
    {kFinalFace, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, false},
    {kWaterMainFace, {-1.0f, 0.5f, 0.5f}, {-0.3f, 0.2f, -10.4f}, true},
    {kWaterMechanismFace, {-4.0f, 0.5f, 0.5f}, {-0.4f, 0.1f, -10.3f}, true},
    {kWaterSideFace1, {-6.0f, -3.0f, 0.5f}, {-0.4f, -0.3f, -10.6f}, true},
    {kWaterSideFace2, {6.0f, -3.0f, 0.5f}, {0.4f, -0.3f, -10.6f}, true},
    {kGogglesFace, {4.0f, -3.0f, 0.3f}, {0.3f, -0.2f, -10.2f}, true},
    {kWaterStage3Face, {3.0f, -2.0f, 0.5f}, {0.2f, -0.3f, -10.5f}, true},
    {kWaterMatchFace, {-2.0f, -1.0f, 0.5f}, {-0.2f, -0.2f, -10.2f}, false},
    {kReturnFace, {0.0f, -2.5f, 0.5f}, {0.0f, -0.4f, -10.4f}, false},
};

struct Held
{
    const char* name;
    float rgb[3];
    const char* displayKey;
};
const Held kHeld[] = {
    {kChestPiece13, {0.9f, 0.8f, 0.1f}, "ITEM_SHIP_CHEST_PIECE_13"},
    {kWrongItem, {0.9f, 0.1f, 0.1f}, "ITEM_SHIP_WATER_WRONG_ITEM"},
    {kWaterPickup, {0.2f, 0.9f, 0.5f}, "ITEM_SHIP_WATER_PICKUP"},
};

struct ClipOn
{
    const char* clip;
    const char* object;
    float seconds;
};
const ClipOn kClips[] = {
    {kWaterStage1Clip, kWaterStageAnimator, 0.5f},      {kWaterStage2Clip, kWaterStageAnimator, 0.5f},
    {kWaterStage3Clip, kWaterStage3Animator, 0.5f},     {kWaterCompartmentClip, kWaterCompartment, 0.25f},
    {kWaterSequencePartClip, kWaterSequencePart, 0.5f},
};

const SmokeRoom::Content* g_Shapes = nullptr;

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    g_Shapes = &shapes;
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, b.size, b.rgb, b.collider) == nullptr)
            return false;
    const float wrongRgb[3] = {0.9f, 0.1f, 0.1f};
    if (Box(shapes, kWrongItem, Vector3f(-20.0f, 0.0f, 0.0f), kItem, wrongRgb, true) == nullptr)
        return false;
    const float pickupRgb[3] = {0.2f, 0.9f, 0.5f};
    if (Box(shapes, kWaterPickup, Vector3f(3.0f, -1.2f, 0.0f), kItem, pickupRgb, true) == nullptr)
        return false;
    if (Box(shapes, kChestPiece13, Vector3f(-21.0f, 0.0f, 0.0f), kItem, pickupRgb, true) == nullptr)
        return false;
    for (int i = 0; i < int(std::size(kHeld)); ++i)
        if (!HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    for (const ClipOn& c : kClips)
    {
        const Shape* on = nullptr;
        for (const Shape& b : kBoxes)
            if (std::string(b.name) == c.object)
                on = &b;
        if (on == nullptr || !LiftClip(shapes, c.clip, on->at, c.seconds))
            return false;
    }
    // The sounds' clip: the generator's tone beside the data.
    auto* tone =
        static_cast<AudioClip*>(::Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (tone == nullptr)
        return false;
    tone->ResetDefaults();
    tone->SetName(kToneName);
    tone->m_Channels = 1;
    tone->m_Frequency = 48000;
    tone->m_BitsPerSample = 16;
    tone->m_Length = 1.0f;
    tone->m_Resource.m_Source = kToneResource;
    tone->m_Resource.m_Size = kToneBytes;
    shapes.assets.push_back(tone);
    return true;
}

AudioClip* Tone()
{
    for (::Object* o : g_Shapes->assets)
        if (auto* clip = dynamic_cast<AudioClip*>(o); clip != nullptr && std::string(clip->GetName()) == kToneName)
            return clip;
    return nullptr;
}

bool Cutscene(Room& room, const char* name, Vector3f at)
{
    return OneTrackCutscene(room, room.Plain(name, at), kCutscene) != nullptr;
}

Game::WaterElementGroup* GroupOn(Room& room, const char* name, std::initializer_list<Game::WaterElement*> elements)
{
    auto* group = room.Add<Game::WaterElementGroup>(room.Plain(name, Vector3f(0.0f, 0.0f, 0.0f)), kGroup);
    if (group != nullptr)
        for (Game::WaterElement* e : elements)
            group->elements->Add(qv::Ref<Game::WaterElement>(e));
    return group;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    Game::Face* mainFace = nullptr;
    for (const FaceAt& f : kFaces)
    {
        // The eyepiece face is a panel of its own: a spread on it from the main face goes there.
        const bool panel = f.name == kGogglesFace;
        Game::Face* face = room.Face(f.name, f.at, f.view - f.at, f.locked, items,
                                     panel ? Vector3f(1.6f, 1.0f, 0.2f) : Vector3f(0.0f, 0.0f, 0.0f));
        if (face == nullptr)
            return false;
        if (f.name == kWaterMainFace)
            mainFace = face;
        else if (panel)
        {
            mainFace->AdjacentFaces->Add(face->get_transform());
            face->FaceLink = mainFace;
        }
    }
    for (const Held& h : kHeld)
    {
        Game::InventoryItem* item = room.Held(h.name, 0, h.displayKey);
        if (item == nullptr)
            return false;
        if (h.name != kWaterPickup)
            room.Give(item);
    }
    AudioClip* tone = Tone();
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    qv::Ref<TarvoEngine::AudioClip> toneRef = Wrap<TarvoEngine::AudioClip>(tone);
    // The water elements: a tap turns a ready one 120 degrees with the tone; finished at the first.
    std::map<std::string, Game::WaterElement*> element;
    for (const char* name : {kOwn0, kOwn1, kFirstTarget0, kFirstTarget1, kTargetA0, kTargetB0})
    {
        const bool first = std::strcmp(name, kFirstTarget0) == 0 || std::strcmp(name, kFirstTarget1) == 0;
        auto* e = room.Item<Game::WaterElement>(name, kElement, first ? 2 : 0);
        if (e == nullptr)
            return false;
        e->turnSounds->Add(toneRef);
        e->lockWhenSolved = true;
        element[name] = e;
    }
    for (const char* name : {kSourceElement0, kSourceA0, kSourceB0})
    {
        auto* e = room.Add<Game::WaterElement>(*room.Object(name), kElement);
        if (e == nullptr)
            return false;
        element[name] = e;
    }
    auto* mechanism = room.Item<Game::WaterPuzzleMechanism>(kWaterMechanism, kMechanism, 0);
    if (mechanism == nullptr)
        return false;
    for (const char* name : {kOwn0, kOwn1, kTargetA0, kTargetB0})
        mechanism->elements->Add(qv::Ref<Game::WaterElement>(element[name]));
    mechanism->sequenceA->Add(qv::Ref<Game::WaterElement>(element[kOwn0]));
    mechanism->sequenceA->Add(qv::Ref<Game::WaterElement>(element[kOwn1]));
    if (fault != kBroken)
        mechanism->sequenceB->Add(qv::Ref<Game::WaterElement>(element[kOwn1]));
    mechanism->hints->Add(System::String::FromUtf8("SHIP_HINT_waterMechanism"));
    mechanism->hintAvailable = false;
    for (int i = 0; i < 2; ++i)
    {
        qv::Ref<Game::PuzzleItem::HintSet> set = qv::New<Game::PuzzleItem::HintSet>();
        set->hints->Add(System::String::FromUtf8(("SHIP_HINT_waterSequence" + std::to_string(i)).c_str()));
        mechanism->hintSets->Add(set);
    }
    Game::WaterElementGroup* firstSource = GroupOn(room, kFirstSource, {element[kSourceElement0]});
    Game::WaterElementGroup* firstTarget =
        GroupOn(room, kFirstTarget, {element[kFirstTarget0], element[kFirstTarget1]});
    if (firstSource == nullptr || firstTarget == nullptr ||
        GroupOn(room, kWaterSourceGroupA, {element[kSourceA0]}) == nullptr ||
        GroupOn(room, kWaterTargetGroupA, {element[kTargetA0]}) == nullptr ||
        GroupOn(room, kWaterSourceGroupB, {element[kSourceB0]}) == nullptr ||
        GroupOn(room, kWaterTargetGroupB, {element[kTargetB0]}) == nullptr)
        return false;
    mechanism->sourceGroup = qv::Ref<Game::WaterElementGroup>(firstSource);
    mechanism->targetGroup = qv::Ref<Game::WaterElementGroup>(firstTarget);
    // A sequence without steps would hold input for good in good data.
    if (fault != kBroken && (mechanism->sequenceA->get_Count() == 0 || mechanism->sequenceB->get_Count() == 0))
        return room.Fail("the water mechanism has an empty sequence");
    if (mechanism->sourceGroup.IsNull() || mechanism->targetGroup.IsNull())
        return room.Fail("the water mechanism has no current groups");
    // The plain items as buttons; the revealed item hidden until the match shows it.
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const char* name : {kWaterStage1Item, kWaterCompartment, kWaterRevealedItem, kWaterHintAfterCutscene})
    {
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(name, button);
    }
    auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(kLinkedHintObject3, kReceiver, 0);
    if (receiver == nullptr)
        return false;
    receiver->items->Add(room.HeldItem(kChestPiece13));
    hinted.emplace_back(kLinkedHintObject3, receiver);
    // The rotating item swings about the screen's x axis, seen edge-on; past 45 degrees it is pushed
    // on to its upper stop, which solves it.
    auto* rotating = room.Item<Game::PuzzleItemAutoRotateBetweenPoints>(kWaterRotatingItem, kRotating, 0);
    if (rotating == nullptr)
        return false;
    rotating->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    rotating->switchAngle = 45.0f;
    rotating->acceleration = 400.0f;
    rotating->runningClipA = toneRef;
    if (fault != kBroken)
        rotating->runningClipB = toneRef;
    hinted.emplace_back(kWaterRotatingItem, rotating);
    for (auto& [name, item] : hinted)
    {
        item->hints->Add(System::String::FromUtf8(("SHIP_HINT_" + name.substr(name.rfind('.') + 1)).c_str()));
        item->hintAvailable = false;
    }
    // What the chains show and hide.
    for (const char* name : {kWaterRevealedItem, kWaterShownOnPickup})
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            v->visible = false;
    for (const char* name : {kWaterHiddenOnPickup, kChestPiece8, kChestPiece8Swap})
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            v->visible = true;
    if (!room.Ok())
        return false;
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    // The three sounds play their targets' own clips.
    for (const char* name : {kWaterStageAnimator, kWaterStage3Animator, kWaterPickup})
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(*room.Object(name), "AudioSource")))
        {
            source->SetClip(tone);
            source->SetPlayOnAwake(false);
        }
    if (!room.Ok())
        return false;
    // The ambient clip player with its three groups (none in the broken room), the music's mood.
    GameObject& ambient = room.Plain(kAmbientSoundObject, Vector3f(0.0f, 0.0f, -2.0f));
    if (fault != kBroken)
        if (auto* player = room.Add<Game::RandomClipPlayer>(ambient, kClipPlayer))
        {
            player->clips0 = TarvoEngine::AudioClipArray::New(1);
            player->clips0->Data()[0] = toneRef;
            player->clips1 = TarvoEngine::AudioClipArray::New(1);
            player->clips1->Data()[0] = toneRef;
            player->clips2 = TarvoEngine::AudioClipArray::New(1);
            player->clips2->Data()[0] = toneRef;
            player->minDelay = 1000.0f;
            player->maxDelay = 1000.0f;
        }
    if (!room.Moods(kMusic, {kWaterChestMood}))
        return false;
    // The distance view: its sphere, the box's renderer and the main camera; off until the end.
    GameObject& switched = *room.Object(kWaterDistanceSwitch);
    room.AddComponent(switched, "SphereCollider");
    if (auto* impostor = room.Add<Game::DistanceImpostor>(switched, kImpostor))
    {
        impostor->impostorRenderer = Wrap<TarvoEngine::Renderer>(switched.QueryComponent<Renderer>());
        impostor->playerCamera = Wrap<TarvoEngine::Camera>(room.MainCamera().QueryComponent<Camera>());
        static_cast<Behaviour*>(GetCachedNativePointer(impostor))->SetEnabled(false);
    }
    if (!room.Ok())
        return false;
    // The eyepiece's lens effect on the main camera, dimming the room's one light while it is on; off
    // until the eyepiece turns it on (it would otherwise draw a full-screen pass every frame).
    GameObject& lit = room.Plain("Ship.WaterChest.Light", Vector3f(0.0f, 2.0f, -3.0f));
    auto* light = static_cast<Behaviour*>(room.AddComponent(lit, "Light"));
    auto* lens = room.Add<Game::GogglesFX>(room.MainCamera(), kLensEffect);
    if (light == nullptr || lens == nullptr)
        return false;
    lens->Eyepiece = Wrap<TarvoEngine::GameObject>(&room.Controls())->GetComponent<Game::Goggles>();
    lens->Lights->Add(Wrap<TarvoEngine::Light>(light));
    lens->set_enabled(false);
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscene's controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
    if (camera == nullptr || !Cutscene(room, kWaterPickupCutscene, Vector3f(0.0f, -2.0f, -1.0f)))
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    // The pickup's cutscene node needs all four: a cutscene that cannot start never raises "End".
    if (room.Ok())
    {
        qv::Ref<TarvoEngine::GameObject> cutscene = Wrap<TarvoEngine::GameObject>(room.Object(kWaterPickupCutscene));
        qv::Ref<TarvoEngine::GameObject> end = Wrap<TarvoEngine::GameObject>(room.Object(kReturnFace));
        if (cutscene->GetComponent<Game::Cutscene>().IsNull() || end->GetComponent<Game::Face>().IsNull() ||
            Wrap<TarvoEngine::GameObject>(&cutsceneCamera)->GetComponent<TarvoEngine::Camera>().IsNull() ||
            Wrap<TarvoEngine::GameObject>(&room.Controls())->GetComponent<Game::GameController>().IsNull())
            return room.Fail("the pickup's cutscene lacks its cutscene, camera, end face or controller");
    }
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"target0", kFirstTarget0},       {"target1", kFirstTarget1},        {"target-a", kTargetA0},
        {"target-b", kTargetB0},          {"stage1-item", kWaterStage1Item}, {"receiver", kLinkedHintObject3},
        {"revealed", kWaterRevealedItem}, {"rotating", kWaterRotatingItem},  {"pickup", kWaterPickup},
        {"goggles-face", kGogglesFace},
    };
}

// The playthrough: each row a step of the player's and the frames its chain needs to settle, ending
// on the moment it names; the faces are where the camera stands when the row begins. The strip holds
// the chest piece (slot 0) and the wrong item (slot 1) from the start.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string main = kWaterMainFace, mechanism = kWaterMechanismFace, match = kWaterMatchFace;
    const std::string goggles = kGogglesFace;
    // An edge-on drag from the rotating item's centre past its balance, seen from the main face.
    const float radius = kItem.z / 2.0f, halfTurn = 3.14159265f * radius;
    const float pixelsPerUnit = float(kScreenHeight) / (2.0f * 10.4f * std::tan(3.14159265f / 6.0f));
    const float travel = 0.6f * halfTurn * pixelsPerUnit;
    const std::string begin = std::string(kHost) + " CallInput Begin";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the chest opens, the camera goes to the main face (checkpoint 1).
        {Wait(10), Message(begin), Wait(90), Moment("begun")},
        // The first target's two elements turned: stage 1's clip, then the locks (checkpoint 2).
        {Tap("target0", main, 2), Wait(5), Tap("target1", main, 2), Wait(150), Moment("stage1")},
        // The stage-1 item: the compartment's clip, then the receiver woken (checkpoint 3).
        {Tap("stage1-item", main, 2), Wait(60), Moment("compartment")},
        // The wrong item on the receiver: it stays in the strip.
        {HudDrag("slot1", "receiver", main, 22), Wait(30), Moment("wrong-refused")},
        // The chest piece: the revealed item shown, the match face focused, a save.
        {HudDrag("slot0", "receiver", main, 22), Wait(90), Moment("matched")},
        // The revealed item: sequence A at the mechanism face with input held until it ends.
        {Tap("revealed", match, 2), Wait(150), Moment("sequence-a")},
        // Group A's element turned: stage 2 (checkpoint 4).
        {Tap("target-a", mechanism, 2), Wait(150), Moment("stage2")},
        // The eyepiece on, at its face: the rotating item runs with its sound.
        {Message("Ship.HUD OnGogglesButton"), Wait(10), Spread("goggles-face", main), Wait(90), Moment("goggles")},
        // The rotating item turned past its balance: half a second, a clip, the eyepiece off, a jump to
        // the mechanism face, a second, sequence B.
        {DragBy("rotating", goggles, 0.0f, -travel, 30), Wait(40), Look("before-b"), Wait(200), Moment("sequence-b")},
        // Group B's element turned: stage 3 (checkpoint 5).
        {Tap("target-b", mechanism, 2), Wait(150), Moment("stage3")},
        // The pickup taken, its prompt closed: the cutscene, then "End" and the mood.
        {Tap("pickup", main, 2), Wait(78), HudTap("prompt", 2), Wait(30), Look("cutscene"), Wait(240), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built));
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on after the first stage's checkpoint.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 40, "stage1", folder, "ship-water-chest", error);
}
} // namespace ShipWaterChestPart

namespace ShipRoom
{
const Corner& WaterChestCorner()
{
    using namespace ShipWaterChestPart;
    static const Corner corner{
        "ShipWaterChest",
        kHost,
        "ship-water-chest",
        {{"ship-water-chest",
          "the Ship chest's water puzzle (tools/datagen/content/ShipWaterChestPart.cpp on ShipRoom.h): the "
          "Ship_ChestWaterPuzzle graph's 35 names on the room frame; its replay in ship-water-chest.touches, "
          "ship-water-chest.moments and ship-water-chest-continue.touches",
          kPlain},
         {"ship-water-chest-broken",
          "ship-water-chest with sequence B empty, the rotating item with one clip and the ambient object without "
          "its clip player",
          kBroken}},
        &Game::Ship_ChestWaterPuzzleComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::WaterPuzzleMechanism::s_Type, &Game::WaterElement::s_Type, &Game::WaterElementGroup::s_Type,
         &Game::PuzzleItemAutoRotateBetweenPoints::s_Type, &Game::RandomClipPlayer::s_Type,
         &Game::DistanceImpostor::s_Type, &Game::MusicManager::s_Type, &Game::GogglesFX::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/Ship_ChestWaterPuzzle.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 11);
    return corner;
}
} // namespace ShipRoom
