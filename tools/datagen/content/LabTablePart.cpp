// The Lab's table corner (variants "lab-table", "lab-table-broken") on the Lab frame
// (tools/datagen/content/LabRoom.h): the table graph's objects in rows before one start face, each
// face's view where the main camera stands (so every face sees the same table and a touch lands
// wherever the camera was sent), the table's camera over the main one drawing the four table layers,
// and the replay from a scenario table.
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Core/Mechanisms/SceneHelpers.h"
#include "Game/Graphs/Lab/LAB_Table.graph.h"
#include "Game/Objects/AnimationEventSounds.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/SoundCheck.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/Playthrough.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Its own namespace: the part files and the frame share one unity source.
namespace LabTablePart
{
namespace
{
using namespace LabRoom;

#define LAB_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LabData.def"
#undef LAB_DATA

// The broken variant's faults, each its own bit.
constexpr int kBroken = 1;

enum TableScript : size_t
{
    kReceiver = kCornerScripts,
    kButton,
    kDial,
    kSequence,
    kRotor,
    kFlash,
    kImageEffect,
    kCutscene,
    kRelay,
    kRandomSound,
    kClipPlayer,
    kLidSound,
    kAngleImpostor,
    kDistanceImpostor,
    kDropEvent,
    kSolvedEvent,
    kMusic,
    kMessageBox,
    kSoundCheck,
};

// The signals the closing cutscene's timeline raises (seconds into it): after the 0.2 s hold and
// the 0.3 s fade in, so that both views are seen.
struct ClosingSignal
{
    float time;
    const char* text;
};
const ClosingSignal kClosingSignals[] = {{0.5f, kTableSignalViewAFrames}, {0.7f, kTableSignalViewB}};

// The table layers' indices (layer 1 to 4 of the graph) and the fourth's, left out of the broken room.
constexpr int kViewALayer = 16, kViewBLayer = 17, kRevealLayer = 18, kNearLayer = 19;
constexpr const char* kFaceName = "Lab.Table.Face";
constexpr const char* kTopName = "Lab.Table.Top";
// Its planks, two a repeat: 1.5 units wide, 9 long.
constexpr float kTopPlanksRepeat = 3.0f, kTopPlanksLength = 9.0f;
// The marks each table layer shows through the table's camera.
constexpr const char* kViewAMark = "Lab.Table.ViewAMark";
constexpr const char* kViewBMark = "Lab.Table.ViewBMark";
constexpr const char* kRevealMark = "Lab.Table.RevealMark";
constexpr const char* kNearMark = "Lab.Table.NearMark";
constexpr const char* kFrameName = "Lab.Table.OverlayFrame";
constexpr const char* kMessageRoot = "Lab.Table.MessageBox";
constexpr const char* kMessageGrey = "Lab.Table.MessageGrey";
constexpr const char* kToneName = "Lab.Table.Tone";
constexpr float kClipSeconds = 0.5f;
constexpr Vector3f kSize{0.8f, 0.8f, 0.5f};

// The table's objects: name, place, colour; animated boxes stand on a mount of their own, so that
// one clip (local positions) lifts each wherever it stands.
struct Shape
{
    const char* name;
    Vector3f at;
    const float (*rgb)[3];
    bool collider;
    bool animated;
};
constexpr float kGrey[3] = {0.6f, 0.6f, 0.65f};
constexpr float kRed[3] = {0.9f, 0.2f, 0.2f};
constexpr float kGreen[3] = {0.2f, 0.9f, 0.3f};
constexpr float kBlue[3] = {0.2f, 0.4f, 0.95f};
constexpr float kYellow[3] = {0.95f, 0.85f, 0.2f};
constexpr float kWhite[3] = {0.95f, 0.95f, 0.95f};
constexpr float kDark[3] = {0.5f, 0.5f, 0.5f};
constexpr float kOrange[3] = {0.9f, 0.5f, 0.2f};
constexpr float kPurple[3] = {0.8f, 0.3f, 0.8f};
constexpr float kCyan[3] = {0.3f, 0.8f, 0.8f};
constexpr float kPale[3] = {0.9f, 0.9f, 0.4f};
constexpr float kDeepBlue[3] = {0.1f, 0.3f, 0.9f};
const Shape kShapes[] = {
    // Touched, the top row.
    {kTableReceiver1, {-9.0f, 4.5f, 0.0f}, &kDark, true, false},
    {kTableReceiver1Shown, {-7.5f, 4.5f, 0.0f}, &kOrange, true, false},
    {kTableTrackedItem, {-6.0f, 4.5f, 0.0f}, &kPurple, true, false},
    {kTableReceiver2, {-4.5f, 4.5f, 0.0f}, &kDark, true, false},
    {kTableReceiver2Item, {-3.0f, 4.5f, 0.0f}, &kCyan, true, false},
    {kTableDrawerPuzzle, {-1.5f, 4.5f, 0.0f}, &kPale, true, false},
    {kTablePickup, {0.0f, 4.5f, 0.0f}, &kDeepBlue, true, false},
    {kTableBeamItem1, {1.5f, 4.5f, 0.0f}, &kRed, true, false},
    {kTableBeamItem2, {3.0f, 4.5f, 0.0f}, &kRed, true, false},
    {kTableBeamItem3, {4.5f, 4.5f, 0.0f}, &kRed, true, false},
    {kTableDial1, {6.0f, 4.5f, 0.0f}, &kWhite, true, false},
    {kTableDial2, {7.5f, 4.5f, 0.0f}, &kWhite, true, false},
    {kTableDial3, {9.0f, 4.5f, 0.0f}, &kWhite, true, false},
    // States only, the second row.
    {kTableBeamPanel, {-9.0f, 3.0f, 0.0f}, &kGrey, false, false},
    {kTableDrawerItem, {-7.5f, 3.0f, 0.0f}, &kGrey, false, false},
    {kTableBeamSwitch, {-6.0f, 3.0f, 0.0f}, &kGrey, false, false},
    {kTableBeamTarget, {-4.5f, 3.0f, 0.0f}, &kGrey, false, false},
    {kTableReceiver2Shown, {-3.0f, 3.0f, 0.0f}, &kGreen, false, false},
    {kTableHintMark, {-1.5f, 3.0f, 0.0f}, &kYellow, false, false},
    {kTableThirdBeam, {0.0f, 3.0f, 0.0f}, &kRed, false, false},
    {kTableLaserBeam, {1.5f, 3.0f, 0.0f}, &kRed, false, false},
    {kTableBeamGlow, {3.0f, 3.0f, 0.0f}, &kYellow, false, false},
    {kTableCabinetBeam, {4.5f, 3.0f, 0.0f}, &kBlue, false, false},
    // Animated, the third and fourth rows.
    {kTableArm, {-9.0f, 1.5f, 0.0f}, &kBlue, false, true},
    {kTableCover, {-7.5f, 1.5f, 0.0f}, &kBlue, false, true},
    {kTableDrawer, {-6.0f, 1.5f, 0.0f}, &kBlue, false, true},
    {kTableStageObject, {-4.5f, 1.5f, 0.0f}, &kGreen, false, true},
    {kTableCabinetDoor, {-3.0f, 1.5f, 0.0f}, &kBlue, false, true},
    {kTableCabinetLid, {-1.5f, 1.5f, 0.0f}, &kBlue, false, true},
    {kTableBeamLid, {0.0f, 1.5f, 0.0f}, &kBlue, false, true},
    {kTableBeamLens1, {1.5f, 1.5f, 0.0f}, &kGreen, false, true},
    {kTableBeamLens2, {3.0f, 1.5f, 0.0f}, &kGreen, false, true},
    {kTableBeamLens3, {4.5f, 1.5f, 0.0f}, &kGreen, false, true},
    {kTableBeamLight1, {6.0f, 1.5f, 0.0f}, &kYellow, false, true},
    {kTableBeamLight2, {7.5f, 1.5f, 0.0f}, &kYellow, false, true},
    {kTableBeamLight3, {9.0f, 1.5f, 0.0f}, &kYellow, false, true},
    {kTableCentrepiece, {0.0f, 0.0f, 0.0f}, &kWhite, false, true},
    // The props the closing hides and the objects the pick-up reveals.
    {kTableProp1, {-9.0f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp2, {-7.5f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp3, {-6.0f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp4, {-4.5f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp5, {-3.0f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp6, {-1.5f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp7, {1.5f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp8, {3.0f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp9, {4.5f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp10, {6.0f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp11, {7.5f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableProp12, {9.0f, -1.5f, 0.0f}, &kGrey, false, false},
    {kTableRevealed1, {-9.0f, 0.0f, 0.0f}, &kGreen, false, false},
    {kTableRevealed2, {-7.5f, 0.0f, 0.0f}, &kGreen, false, false},
    {kTableRevealed3, {-6.0f, 0.0f, 0.0f}, &kGreen, false, false},
    {kTableRevealed4, {-4.5f, 0.0f, 0.0f}, &kGreen, false, false},
    {kTableRevealed5, {-3.0f, 0.0f, 0.0f}, &kGreen, false, false},
    {kTableDistanceImpostor, {3.0f, 0.0f, 0.0f}, &kWhite, false, false},
    // The keys, in the inventory from the start: their objects stand under the strip.
    {kTableKeyItem1, {-1.5f, -4.5f, 0.0f}, &kCyan, true, false},
    {kTableKeyItem2, {1.5f, -4.5f, 0.0f}, &kPurple, true, false},
};
// Hidden until a chain shows them.
const char* const kHidden[] = {kTableReceiver1Shown, kTableReceiver2Shown, kTableHintMark,    kTableThirdBeam,
                               kTableLaserBeam,      kTableBeamGlow,       kTableCabinetBeam, kTableStageObject,
                               kTablePickup,         kTableRevealed1,      kTableRevealed2,   kTableRevealed3,
                               kTableRevealed4,      kTableRevealed5};
// Shown from the start, hidden by the closing.
const char* const kProps[] = {kTableProp1, kTableProp2, kTableProp3,  kTableProp4,       kTableProp5,      kTableProp6,
                              kTableProp7, kTableProp8, kTableProp9,  kTableProp10,      kTableProp11,     kTableProp12,
                              kTableCover, kTableArm,   kTableDrawer, kTableCabinetDoor, kTableCentrepiece};
// The marks of the table layers, drawn by the table's camera only: layer, name, place.
struct Mark
{
    int layer;
    const char* name;
    Vector3f at;
};
const Mark kMarks[] = {{kViewALayer, kViewAMark, {-7.0f, -3.0f, 0.0f}},
                       {kViewBLayer, kViewBMark, {-5.0f, -3.0f, 0.0f}},
                       {kRevealLayer, kRevealMark, {5.0f, -3.0f, 0.0f}},
                       {kNearLayer, kNearMark, {7.0f, -3.0f, 0.0f}}};
// Each clip's targets (clip 7, 8 and 9 play on several).
struct ClipUse
{
    const char* clip;
    std::vector<const char*> targets;
};
const ClipUse kClips[] = {
    {kTableClipArmSwing, {kTableArm}},
    {kTableClipCoverLift, {kTableCover}},
    {kTableClipDrawerOpen, {kTableDrawer}},
    {kTableClipStageTurn, {kTableStageObject}},
    {kTableClipCabinetOpen, {kTableCabinetDoor}},
    {kTableClipDrawerSlide, {kTableDrawer}},
    {kTableClipLidOpen, {kTableCabinetLid, kTableBeamLid}},
    {kTableClipLensTurn, {kTableBeamLens1, kTableBeamLens2, kTableBeamLens3}},
    {kTableClipLightRise, {kTableBeamLight1, kTableBeamLight2, kTableBeamLight3}},
    {kTableClipCentreRise, {kTableCentrepiece}},
};
// The faces the graph names, all seeing the table from where the main camera stands; the locked
// ones wait for the pick-up.
const char* const kFaces[] = {kTableBeamCutsceneFace, kTableStageFace,           kTableCabinetFace,   kTableBeamFace,
                              kTableClosingFace,      kTableClosingCutsceneFace, kTableReceiver1Face, kTableUnlockFace1,
                              kTableUnlockFace2,      kTableUnlockFace3};
// The held items: TL06 and TL13, in the inventory from the start (slots 0 and 1), and the pick-up.
const char* const kHeld[] = {kTableKeyItem1, kTableKeyItem2, kTablePickup};
const float kHeldRgb[][3] = {{0.2f, 0.9f, 0.9f}, {0.9f, 0.2f, 0.9f}, {0.1f, 0.3f, 0.9f}};
constexpr int kOverlayFrames = 4;

// The shapes the build finds its assets among (the frame hands the build only the room).
const SmokeRoom::Content* g_Shapes = nullptr;

template <class T> qv::Ref<T> Wrap(::Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

// The object's script of class T (the frame's eyepiece on the controller's object), or null.
template <class T> T* ScriptOn(GameObject& go)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<GameBehaviour*>(&go.GetComponentAtIndex(i)))
            if (qv::Ref<T> script = qv::As<T>(qv::Ref<System::Object>(behaviour->GetInstance())); !script.IsNull())
                return script.get();
    return nullptr;
}

bool BuildTableShapes(SmokeRoom::Content& shapes, int)
{
    g_Shapes = &shapes;
    const float top[3] = {0.35f, 0.25f, 0.15f};
    if (Surface(shapes, kTopName, Vector3f(0.0f, 0.0f, 1.2f), Vector3f(21.0f, 12.0f, 0.2f), top,
                SmokeRoom::SurfacePattern::kPlanks, kTopPlanksRepeat, kTopPlanksLength) == nullptr)
        return false;
    for (const Shape& s : kShapes)
    {
        GameObject* box = Box(shapes, s.name, s.at, kSize, *s.rgb, s.collider);
        if (box == nullptr)
            return false;
        if (!s.animated)
            continue;
        GameObject& mount = CreateGameObject((std::string(s.name) + ".Mount").c_str(), {"Transform"});
        mount.QueryTransform()->SetPosition(s.at);
        shapes.scene.insert(shapes.scene.end(), {&mount, mount.QueryTransform()});
        box->QueryTransform()->SetParent(mount.QueryTransform(), Transform::kLocalPositionStays);
        box->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    }
    for (const Mark& m : kMarks)
    {
        GameObject* box = Box(shapes, m.name, m.at, kSize, kWhite, false);
        if (box == nullptr)
            return false;
        box->SetLayer(m.layer);
    }
    for (const ClipUse& c : kClips)
        if (!LiftClip(shapes, c.clip, Vector3f(0.0f, 0.0f, 0.0f), kClipSeconds))
            return false;
    for (size_t i = 0; i < std::size(kHeld); ++i)
        if (!HeldModel(shapes, kHeld[i], int(i), kHeldRgb[i]))
            return false;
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
    if (!MessageBoxGrey(shapes, kMessageGrey))
        return false;
    // The eyepiece's overlay frames.
    for (int i = 0; i < kOverlayFrames; ++i)
    {
        Texture2D* frame = HudStripPart::MakeFilledTexture((kFrameName + std::to_string(i)).c_str(),
                                                           static_cast<unsigned char>(40 + 50 * i));
        if (frame == nullptr)
            return false;
        shapes.assets.push_back(frame);
    }
    return true;
}

Texture2D* FindTexture(const SmokeRoom::Content& shapes, const std::string& name)
{
    for (::Object* o : shapes.assets)
        if (auto* t = dynamic_cast<Texture2D*>(o); t != nullptr && name == t->GetName())
            return t;
    return nullptr;
}

bool BuildTable(Room& room, int fault)
{
    const bool broken = (fault & kBroken) != 0;
    auto object = [&](const char* name) { return room.Object(name); };
    // Every face sees the table from the main camera's place; any face's touches reach every item.
    Game::Face* start = room.Face(kFaceName, Vector3f(0.0f, 0.0f, 0.6f), Vector3f(0.0f, 0.0f, -10.6f), false, {},
                                  Vector3f(21.0f, 12.0f, 0.2f));
    if (start == nullptr)
        return false;
    start->OwnsAllObjects = true;
    for (const char* name : kFaces)
    {
        const std::string n = name;
        const bool locked = n == kTableUnlockFace1 || n == kTableUnlockFace2 || n == kTableUnlockFace3;
        Game::Face* face = room.Face(name, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -10.0f), locked, {});
        if (face == nullptr)
            return false;
        face->OwnsAllObjects = true;
        face->FaceLink = start;
    }

    // The receivers, active, each taking its key; the keys in the inventory from the start.
    Game::InventoryItem* held[std::size(kHeld)] = {};
    for (size_t i = 0; i < std::size(kHeld); ++i)
    {
        const bool pickup = std::string(kHeld[i]) == kTablePickup;
        held[i] = room.Held(kHeld[i], pickup ? 1 : 2, (std::string("ITEM_") + kHeld[i]).c_str());
        if (held[i] == nullptr)
            return false;
        if (!pickup)
            room.Give(held[i]);
    }
    for (const auto& [receiver, key] : {std::pair{kTableReceiver1, 0}, std::pair{kTableReceiver2, 1}})
    {
        auto* made = room.Item<Game::PuzzleItemReceiveInventory>(receiver, kReceiver, 2);
        GameObject* go = object(receiver);
        if (made == nullptr || go == nullptr)
            return false;
        made->items->Add(held[key]);
        room.Add(*go, kDropEvent);
    }
    // The buttons: the tracked item active, the others waiting for their chains.
    for (const char* name :
         {kTableTrackedItem, kTableReceiver1Shown, kTableReceiver2Item, kTableDrawerPuzzle, kTableBeamItem1,
          kTableBeamItem2, kTableBeamItem3, kTableBeamPanel, kTableDrawerItem, kTableBeamSwitch, kTableBeamTarget})
        if (room.Item(name, kButton, std::string(name) == kTableTrackedItem ? 2 : 1) == nullptr)
            return false;
    // Each solved item's event component, made with the scene rather than by the graph's first bind.
    for (const char* name : {kTableReceiver1Shown, kTableReceiver2Item, kTableBeamItem1, kTableBeamItem2,
                             kTableBeamItem3, kTableDrawerPuzzle, kTableKeyItem1, kTableKeyItem2, kTablePickup})
        if (GameObject* go = object(name))
            room.Add(*go, kSolvedEvent);
    // The dials, held at their preset until the pick-up lets them go.
    for (const char* name : {kTableDial1, kTableDial2, kTableDial3})
        if (auto* dial = room.Item<Game::PuzzleItemRotateSegments>(name, kDial, 2))
            dial->snapToStartSegment = true;
    for (const char* name : kHidden)
        if (GameObject* go = object(name))
            if (auto* v = room.Add<Game::VisibilityController>(*go, kVisibility))
                v->visible = false;
    for (const char* name : kProps)
        if (GameObject* go = object(name))
            room.Add(*go, kVisibility);
    if (!room.Ok())
        return false;

    for (const ClipUse& c : kClips)
        for (const char* target : c.targets)
            if (!room.Clip(target, c.clip))
                return false;
    for (const char* name : {kTableCabinetLid, kTableBeamLid})
        room.Add(*object(name), kLidSound);
    // The sounds the graph starts (TL13's, the eyepiece's cue on TL22, the flash's on TL72), each
    // reported when it starts.
    AudioClip* tone = nullptr;
    for (::Object* o : g_Shapes->assets)
        if (auto* clip = dynamic_cast<AudioClip*>(o); clip != nullptr && std::string(clip->GetName()) == kToneName)
            tone = clip;
    auto sound = [&](GameObject& go)
    {
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(go, "AudioSource")))
        {
            source->SetClip(tone);
            source->SetPlayOnAwake(false);
        }
        room.Add(go, kSoundCheck);
    };
    for (const char* name : {kTableKeyItem2, kTablePickup})
        sound(*object(name));

    // The cutscene camera, on its pose's place once the first beam arrives, and the pose.
    GameObject& pose = room.Plain(kTableCutsceneCameraPose, Vector3f(0.0f, 1.0f, -12.0f));
    (void)pose;
    GameObject& cutsceneCamera = room.Plain(kTableCutsceneCamera, Vector3f(0.0f, 0.0f, -10.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    // The two cutscenes, a second each; the closing one also relays the signals and sounds them,
    // and its timeline raises them once the screen has faded back in: view 1 with the overlay
    // frames, then view 2.
    for (const char* name : {kTableBeamCutscene, kTableClosingCutscene})
    {
        GameObject& go = room.Plain(name, Vector3f(0.0f, 0.0f, 0.0f));
        const bool closing = std::string(name) == kTableClosingCutscene;
        Game::Cutscene* cutscene = nullptr;
        if (!closing || !broken)
            if ((cutscene = room.Add<Game::Cutscene>(go, kCutscene)) != nullptr)
            {
                qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
                track->target = Wrap<TarvoEngine::GameObject>(&go);
                track->duration = 1.0f;
                cutscene->tracks = Game::CutsceneTrackArray::New(1);
                cutscene->tracks->Data()[0] = track;
            }
        if (!closing)
            continue;
        auto* relay = room.Add<Game::ValueEventRelay>(go, kRelay);
        if (auto* sound = room.Add<Game::RandomEventSound>(go, kRandomSound))
            sound->Clips = qv::New<Game::AudioClipList>();
        if (cutscene == nullptr || relay == nullptr)
            continue;
        for (const ClosingSignal& s : kClosingSignals)
        {
            qv::Ref<Game::CutsceneValue> text = qv::New<Game::CutsceneValue>();
            text->isString = true;
            text->stringValue = System::String::FromUtf8(s.text);
            qv::Ref<Game::CutsceneCue> cue = qv::New<Game::CutsceneCue>();
            cue->name = System::String::FromUtf8(s.text);
            cue->time = s.time;
            cue->owner = Wrap<TarvoEngine::GameObject>(&go);
            cue->receiver = qv::Ref<TarvoEngine::Object>(relay);
            cue->methodName = System::String::FromUtf8(Game::Names::kValueEventRelayRaise);
            cue->arguments = Game::CutsceneValueArray::New(1);
            cue->arguments->Data()[0] = text;
            cutscene->AddCue(cue);
        }
    }
    // The light sequence of three rotors.
    GameObject& sequenceObject = room.Plain(kTableLightSequence, Vector3f(20.0f, 0.0f, 0.0f));
    if (auto* sequence = room.Add<Game::LabRotorSequence>(sequenceObject, kSequence))
        for (int i = 0; i < 3; ++i)
        {
            GameObject& go =
                room.Plain(("Lab.Table.Rotor" + std::to_string(i + 1)).c_str(), Vector3f(20.0f, float(i), 0.0f));
            if (auto* rotor = room.Add<Game::LabRotor>(go, kRotor))
            {
                rotor->topSpeed = 360.0f * float(i + 1);
                sequence->parts->Add(rotor);
            }
        }
    // The flash (its image effect beside it, and the closing's sound).
    GameObject& flash = room.Plain(kTableFlash, Vector3f(0.0f, 0.0f, 0.0f));
    if (auto* curve = room.Add<Game::LabCurveFlash>(flash, kFlash))
    {
        curve->pattern = qv::Array<float>::New(3);
        for (int i = 0; i < 3; ++i)
            curve->pattern->Data()[i] = 0.5f + 0.25f * float(i);
    }
    room.Add(flash, kImageEffect);
    sound(flash);
    // The ambience: a clip player whose groups the beams choose (the broken room leaves it out).
    GameObject& ambience = room.Plain(kTableAmbience, Vector3f(0.0f, 0.0f, 0.0f));
    if (!broken)
        room.Add(ambience, kClipPlayer);
    // The music, with the table's two moods.
    room.Moods(kMusic, {kTableMoodBeamOne, kTableMoodBeamThree});

    // The table's camera: over the main camera (its child), drawing the table layers only, the
    // reveal and the near layer on from the start.
    GameObject& tableCamera = room.Plain(kTableCamera, Vector3f(0.0f, 0.0f, -kCameraDistance));
    tableCamera.QueryTransform()->SetParent(room.MainCamera().QueryTransform(), Transform::kLocalPositionStays);
    tableCamera.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(tableCamera, "Camera"));
    if (camera == nullptr)
        return false;
    camera->SetClearFlags(kCameraClearDepthOnly);
    camera->SetDepth(0.5f);
    camera->SetCullingMask((1u << kRevealLayer) | (1u << kNearLayer));
    qv::Ref<TarvoEngine::Camera> managedCamera = Wrap<TarvoEngine::Camera>(camera);
    // The impostors: the angle one holds the camera inside its sphere (the reveal layer stays), the
    // distance one sees it from afar (its picture on, the near layer out) until the closing.
    GameObject& angle = room.Plain(kTableAngleImpostor, Vector3f(0.0f, 0.0f, 0.0f));
    if (auto* sphere = static_cast<SphereCollider*>(room.AddComponent(angle, "SphereCollider")))
        sphere->SetRadius(100.0f);
    if (auto* impostor = room.Add<Game::AngleImpostor>(angle, kAngleImpostor))
    {
        impostor->layer.m_Mask = int32_t(1u << kRevealLayer);
        impostor->playerCamera = managedCamera;
    }
    GameObject* near = object(kTableDistanceImpostor);
    if (near == nullptr)
        return false;
    if (auto* sphere = static_cast<SphereCollider*>(room.AddComponent(*near, "SphereCollider")))
        sphere->SetRadius(1.0f);
    if (auto* impostor = room.Add<Game::DistanceImpostor>(*near, kDistanceImpostor))
    {
        impostor->startsEnabled = true;
        impostor->layer.m_Mask = int32_t(1u << kNearLayer);
        impostor->playerCamera = managedCamera;
        impostor->impostorRenderer = Wrap<TarvoEngine::Renderer>(near->QueryComponent<MeshRenderer>());
    }

    // The eyepiece (the frame's, on the controller's object): its overlay frames, two in the broken
    // room.
    auto* goggles = ScriptOn<Game::Goggles>(room.Controls());
    if (goggles == nullptr)
        return room.Fail("the frame made no eyepiece");
    const int frames = broken ? 2 : kOverlayFrames;
    goggles->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(frames);
    for (int i = 0; i < frames; ++i)
    {
        Texture2D* frame = FindTexture(*g_Shapes, kFrameName + std::to_string(i));
        if (frame == nullptr)
            return room.Fail("no overlay frame " + std::to_string(i));
        goggles->frameTextures->Data()[i] = Wrap<TarvoEngine::Texture>(frame);
    }
    // The HUD's message box (text 1); a touch closes it.
    if (room.HudMessageBox(kMessageRoot, kMessageBox, kMessageGrey) == nullptr)
        return false;

    // The table layers: the broken room leaves the fourth out.
    TagManager& tags = GetTagManager();
    tags.RegisterLayer(kViewALayer, kTableLayerViewA);
    tags.RegisterLayer(kViewBLayer, kTableLayerViewB);
    tags.RegisterLayer(kRevealLayer, kTableLayerReveal);
    if (!broken)
        tags.RegisterLayer(kNearLayer, kTableLayerNear);
    if (!room.Ok() || broken)
        return room.Ok();
    // The checks the broken room skips: every layer the graph names is in the tag manager, and both
    // cutscene steps find their objects with their components (else neither would ever finish).
    for (const ObjectRename::Literal& l : TableCorner().literals)
        if (std::string_view(l.role) == "layer" && tags.NameToLayer(l.text) < 0)
            return room.Fail(std::string("no layer is named ") + l.text);
    struct Needs
    {
        const char* object;
        bool (*has)(GameObject&);
        const char* what;
    };
    const Needs needs[] = {
        {kGameController, [](GameObject& go) { return ScriptOn<Game::GameController>(go) != nullptr; },
         "a GameController"},
        {kTableBeamCutscene, [](GameObject& go) { return ScriptOn<Game::Cutscene>(go) != nullptr; }, "a Cutscene"},
        {kTableClosingCutscene, [](GameObject& go) { return ScriptOn<Game::Cutscene>(go) != nullptr; }, "a Cutscene"},
        {kTableCutsceneCamera, [](GameObject& go) { return go.QueryComponent<Camera>() != nullptr; }, "a Camera"},
        {kTableBeamCutsceneFace, [](GameObject& go) { return ScriptOn<Game::Face>(go) != nullptr; }, "a Face"},
        {kTableClosingCutsceneFace, [](GameObject& go) { return ScriptOn<Game::Face>(go) != nullptr; }, "a Face"},
    };
    for (const Needs& n : needs)
    {
        GameObject* go = object(n.object);
        if (go == nullptr)
            return false;
        if (!n.has(*go))
            return room.Fail(std::string("the cutscene's object ") + n.object + " has no " + (n.what + 2));
    }
    return room.Ok();
}

std::map<std::string, std::string> TableObjects(const Built&)
{
    return {};
}

std::vector<Playthrough::Step> TableSteps(const Built& built)
{
    using namespace Playthrough;
    const std::string host = std::string(TableCorner().hostName) + " CallInput ";
    const std::string signal = std::string(kTableClosingCutscene) + " " + Game::Names::kValueEventRelayRaise + " ";
    const std::string eyepiece = std::string(kLabHud) + " OnGogglesButton";
    // The frames from the closing's black to each view its cutscene's signals switch on.
    constexpr int kViewALook = 36, kViewBLook = 16;
    const bool broken = (built.fault & kBroken) != 0;
    auto tap = [](const char* object) { return Tap(object, "start"); };
    // The keys start in slots 0 (TL06) and 1 (TL13); once TL06 is placed TL13 is in slot 0.
    std::vector<std::vector<Step>> parts = {
        {Moment("start")},
        // TL13 on its receiver before the tracked item is solved: text 1's box, closed by a touch.
        // It closes once it has been up a second (the device's hold).
        {HudDrag("slot1", kTableReceiver2, "start", 22), Wait(20), Look("text-shown"), Wait(70), Tap(kTopName, "start"),
         Wait(20), Moment("text-dismissed")},
        // The bench's laser: the first cutscene, then checkpoint 1.
        {Message(host + "Beam1Active"), Wait(220), Moment("beam-one")},
        // TL06 on the first receiver: the camera to TL75, checkpoint 2.
        {HudDrag("slot0", kTableReceiver1, "start", 22), Wait(90), Moment("receiver-one")},
        // The shown item solved: the third beam's chain.
        {tap(kTableReceiver1Shown), Wait(150), Moment("third-beam")},
        // The tracked item solved, then TL13 taken: checkpoint 3.
        {tap(kTableTrackedItem), Wait(10), HudDrag("slot0", kTableReceiver2, "start", 22), Wait(30),
         Moment("receiver-two")},
        // The second receiver's item solved: the cover and the drawer, checkpoint 4.
        {tap(kTableReceiver2Item), Wait(90), Moment("drawer")},
        // The key piece, not yet in play (the cabinet's beam wakes it), tapped and dragged: nothing.
        {tap(kTablePickup), Wait(20), DragBy(kTablePickup, "start", 60.0f, 0.0f, 20), Wait(20),
         Moment("pickup-waiting")},
        // The cabinet's beam: the lid and the door, checkpoint 5.
        {Message(host + "Cab_Beam_Solved"), Wait(130), Moment("cabinet-beam")},
        // The key piece taken: the staged pick-up behind two fades, checkpoint 6.
        {tap(kTablePickup), Wait(78), HudTap("prompt", 2), Wait(60), Look("pickup-black"), Wait(170), Moment("pickup")},
        // The eyepiece's button (the HUD's handler): on (its cue), off, on again (no cue), off.
        {Message(eyepiece), Wait(10), Moment("eyepiece-on"), Message(eyepiece), Wait(5), Message(eyepiece), Wait(10),
         Message(eyepiece), Wait(5), Moment("eyepiece-again")},
        // The broken room's closing has no cutscene to raise the signals: view 1 with the overlay
        // frames (two of the three it asks for), view 2, and one that matches none, by messages.
        !broken ? std::vector<Step>{}
                : std::vector<Step>{Message(signal + kTableSignalViewAFrames), Wait(20), Moment("view-a"),
                                    Message(signal + kTableSignalViewB), Wait(20), Moment("view-b"),
                                    Message(signal + "Table.Unknown"), Wait(5), Moment("signals")},
        // The drawer's puzzle: the beam items active, checkpoint 7.
        {tap(kTableDrawerPuzzle), Wait(90), Moment("beam-items")},
        // The three beams, each once the one before has given input back (its two clips hold it a
        // second): the sequence completes, the closing behind the black, its cutscene's signals
        // (view 1, then view 2), the move to the hub.
        {tap(kTableBeamItem1), Wait(70), tap(kTableBeamItem2), Wait(70), tap(kTableBeamItem3), Wait(280),
         Look("closing-black")},
        broken ? std::vector<Step>{Wait(200)}
               : std::vector<Step>{Wait(kViewALook), Look("view-a"), Wait(kViewBLook), Look("view-b"),
                                   Wait(200 - kViewALook - kViewBLook)},
        {Moment("moved-to-hub")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

bool WriteTableReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, TableObjects(built));
    // Each moment logs the input blocks held then (none, at a moment where the player may act).
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // On slot 0's campaign; the continued run goes on from checkpoint 6.
    return Playthrough::WriteCampaign(TableSteps(built), scene, 39, "pickup", folder, TableCorner().replayName, error);
}
} // namespace
} // namespace LabTablePart

namespace LabRoom
{
const Corner& TableCorner()
{
    using namespace LabTablePart;
    static const Corner corner{
        "LabTable",
        "Lab.Table.Graph",
        "lab-table",
        {{"lab-table",
          "the Lab's table corner (tools/datagen/content/LabTablePart.cpp): the table graph's objects, its camera "
          "and layers, the eyepiece's overlay frames; its replay in lab-table.touches, lab-table.moments and "
          "lab-table-continue.touches",
          0},
         {"lab-table-broken",
          "lab-table built with its checks off: the fourth table layer left out, the ambience without its clip "
          "player, the closing without its cutscene, the eyepiece with two overlay frames",
          kBroken, false}},
        &Game::LAB_TableComponent::s_Type,
        {&Game::PuzzleItemReceiveInventory::s_Type, &Game::PuzzleItemButton::s_Type,
         &Game::PuzzleItemRotateSegments::s_Type, &Game::LabRotorSequence::s_Type, &Game::LabRotor::s_Type,
         &Game::LabCurveFlash::s_Type, &Game::SimpleImageEffect::s_Type, &Game::Cutscene::s_Type,
         &Game::ValueEventRelay::s_Type, &Game::RandomEventSound::s_Type, &Game::RandomClipPlayer::s_Type,
         &Game::AnimEventPlayClip::s_Type, &Game::AngleImpostor::s_Type, &Game::DistanceImpostor::s_Type,
         &Game::InventoryDroppedOnReceiverEvent::s_Type, &Game::PuzzleItemSolvedEvent::s_Type,
         &Game::MusicManager::s_Type, &Game::MessageBox::s_Type, &PlayerCheck::SoundCheck::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/LAB_Table.literals.inc"
#undef GRAPH_LITERAL
        },
        4,
        {},
        &BuildTableShapes,
        &BuildTable,
        &WriteTableReplay,
        &TableObjects,
        &TableSteps};
    return corner;
}
} // namespace LabRoom
