// The Ship's chronograph (variants "ship-chronograph", "ship-chronograph-broken") on the Ship's frame
// (tools/datagen/content/ShipRoom.h): every object the Ship_Chronograph graph looks up by name, from
// the Ship's name table, on one board seen from its faces' views, which stand a little apart before
// it; the start face is the frame's. The plain items are buttons; the seven pickups are held items
// whose receivers take them; the clock, the winder (armed by its first match), the notched slider and
// the spinner (a dial solved when let go near its mark) carry their own scripts; the three dials turn
// edge-on about the screen's x axis, so a finger's travel up the screen turns them. The eyepiece is
// the frame's, on the controller's object, with its lens effect on the main camera; the view switch
// over the main camera plays its own clip. Four cutscenes end on faces with views; the mood of the
// weights' match is the music's; the level's end records the slot's next level on its panel; the
// key's text shows in the HUD's message box. Bad scene data ("ship-chronograph-broken"): the weights'
// cutscene object without its cutscene, the clock a plain button. The replay (ship-chronograph.touches,
// .moments, and the -continue run from the checkpoint after the eyepiece's white) starts slot 0's
// campaign, calls "Begin", drops the wrong item on the first receiver first (it stays in the strip),
// plays every receiver and item by touches (the key's text closed by one, the spinner turned onto its
// mark, the winder wound, the clock set, the slider dragged to its last notch), the eyepiece views with
// their white frames, and ends the level onto the next (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_ship_chronograph*).
#include "Game/Camera/Goggles.h"
#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_Chronograph.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/GogglesFX.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDoor.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSpinToPoint.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Managed/TarvoEngine/Light.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/ShipRoom.h"

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace ShipChronographPart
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
    kClock,
    kWinder,
    kSlider,
    kSpinner,
    kViewSwitch,
    kMusic,
    kLensEffect,
    kLevelEnd,
    kLevelEndGroup,
    kMessageBox,
    kOwnCount
};

enum Fault
{
    kPlain,
    kBroken, // the weights' cutscene object without its cutscene, the clock a plain button
};

constexpr const char* kWrongItem = "Ship.Chronograph.WrongItem";
constexpr const char* kHost = "Ship.Chronograph.Graph";
constexpr const char* kViewClip = "Ship.Chronograph.ViewClip";
constexpr const char* kLevelEndName = "Ship.Chronograph.LevelEnd";
constexpr const char* kMessagePrefix = "Ship.Chronograph.MessageBox";
constexpr const char* kMessageGrey = "Ship.Chronograph.MessageBox.Grey";
constexpr float kClipSeconds = 0.5f;
// The slider's drag: a little more than its unit's length on the screen, from every view.
constexpr float kSliderDrag = 40.0f;
// The dials, turned edge-on about x: a finger's travel up the screen turns one by that travel over
// the distance of its box's front from the axis (half its depth) times its drag gain. The spinner's
// mark is a quarter turn on; the winder solves two turns past where its arming left it; the clock
// starts six minutes before twelve, its knob geared a tenth, so a whole turn of the knob sets it
// (within a minute of the hands: 60 degrees of the knob either way).
constexpr float kSpinnerMark = 90.0f, kSpinnerTolerance = 30.0f;
constexpr float kClockStartHours = -0.1f, kClockGear = 0.1f, kClockDragGain = 0.5f, kClockDamping = 0.5f;
constexpr float kDialSpeed = 3000.0f;

enum class Kind
{
    Button,
    Pickup,
    Receiver,
    Clock,
    Winder,
    Slider,
    Spinner,
    Shown,  // a box a chain shows or hides, or animates
    Hidden, // the same, hidden at the start
    Plain,  // a point: cutscenes, the view switch, the spare
};

// The board, row by row from the top (each row left to right): each name, its kind and the clips it
// plays.
struct OnBoard
{
    const char* name;
    Kind kind;
    std::vector<const char*> clips;
};
const std::vector<OnBoard>& Board()
{
    static const std::vector<OnBoard> board = {
        // What the chains animate, show and hide.
        {kChronoPendulum, Kind::Shown, {kChronoClip27, kChronoClip37, kChronoClip88, kChronoClip120}},
        {kChronoDrawer, Kind::Shown, {kChronoClip20, kChronoClip69}},
        {kChronoLid, Kind::Shown, {kChronoClip70}},
        {kChronoChime, Kind::Hidden, {kChronoClip89, kChronoClip91, kChronoClip92}},
        {kChronoDialPart, Kind::Shown, {kChronoClip46}},
        {kChronoFlagA, Kind::Shown, {kChronoClip47}},
        {kChronoFlagB, Kind::Shown, {kChronoClip48}},
        {kChronoCover, Kind::Shown, {kChronoClip57}},
        {kChronoSliderPart, Kind::Shown, {kChronoClip65}},
        {kChronoSliderGauge, Kind::Shown, {kChronoClip63}},
        {kChronoLeverPart, Kind::Shown, {kChronoClip76}},
        {kChronoMarker, Kind::Hidden, {}},
        {kChronoEndShown, Kind::Hidden, {}},
        {kChronoEndHidden, Kind::Shown, {}},
        {kChronoPlacedA, Kind::Hidden, {}},
        {kChronoPlacedB, Kind::Hidden, {}},
        {kChronoPlacedD, Kind::Hidden, {}},
        {kChronoWeightsShownA, Kind::Hidden, {}},
        {kChronoWeightsShownB, Kind::Hidden, {}},
        {kChronoWeightsHiddenA, Kind::Shown, {}},
        {kChronoWeightsHiddenB, Kind::Shown, {}},
        {kChronoWeightsHiddenC, Kind::Shown, {}},
        {kChronoWeightsHiddenD, Kind::Shown, {}},
        {kChronoChimeShownA, Kind::Hidden, {}},
        {kChronoChimeShownB, Kind::Hidden, {}},
        {kChronoChimeShownC, Kind::Hidden, {}},
        // The receivers and the pickups they take.
        {kChronoReceiverA, Kind::Receiver, {}},
        {kChronoReceiverB, Kind::Receiver, {}},
        {kChronoReceiverC, Kind::Receiver, {}},
        {kChronoReceiverD, Kind::Receiver, {}},
        {kChronoReceiverE, Kind::Receiver, {}},
        {kChronoReceiverF, Kind::Receiver, {}},
        {kChronoReceiverG, Kind::Receiver, {}},
        {kChronoPickupA, Kind::Pickup, {}},
        {kChronoPickupB, Kind::Pickup, {}},
        {kChronoPickupC, Kind::Pickup, {kChronoClip49}},
        {kChronoPickupD, Kind::Pickup, {}},
        {kChronoPickupE, Kind::Pickup, {}},
        {kChronoPickupF, Kind::Pickup, {}},
        {kChronoPickupG, Kind::Pickup, {}},
        // The solved items.
        {kChronoButton, Kind::Button, {}},
        {kChronoGear, Kind::Button, {}},
        {kChronoSpring, Kind::Button, {}},
        {kChronoLever, Kind::Button, {}},
        {kChronoDial, Kind::Button, {}},
        {kChronoKnob, Kind::Button, {}},
        {kChronoBell, Kind::Button, {}},
        {kChronoKey, Kind::Button, {}},
        {kChronoHand, Kind::Button, {kChronoClip62, kChronoClip109}},
        {kChronoPointer, Kind::Button, {kChronoClip81}},
        {kChronoPlacedC, Kind::Button, {}},
        {kChronoPlacedE, Kind::Button, {}},
        {kChronoPlacedG, Kind::Button, {}},
        {kChronoLastItem, Kind::Button, {}},
        {kChronoClock, Kind::Clock, {}},
        {kChronoWinder, Kind::Winder, {}},
        {kChronoSlider, Kind::Slider, {}},
        {kChronoSpinner, Kind::Spinner, {kChronoClip16}},
        // Points.
        {kChronoPickupCutscene, Kind::Plain, {}},
        {kChronoViewCutscene, Kind::Plain, {}},
        {kChronoEndCutscene, Kind::Plain, {}},
        {kChronoHatchCutscene, Kind::Plain, {}},
        {kChronoViewSwitch, Kind::Plain, {}},
        {kChronoSpare, Kind::Plain, {}},
    };
    return board;
}
// What a chain wakes, shows or hides starts asleep, shown or hidden: the placed objects and the last
// item hidden until their match or the view shows them, the last receiver and the lid shown.
const char* const kHiddenItems[] = {kChronoPlacedC, kChronoPlacedE, kChronoPlacedG, kChronoLastItem};
const char* const kShownItems[] = {kChronoReceiverG};

// The faces: "Begin" opens the first six and locks the next twelve; the others open as the chains
// reach them (the cutscenes' end faces open).
struct FaceAt
{
    const char* name;
    bool locked;
};
const FaceAt kFaces[] = {
    {kChronoMainFace, true},       {kChronoOpenFace42, true},     {kChronoOpenFace37, true},
    {kChronoOpenFace110, true},    {kChronoOpenFace196, true},    {kChronoOpenFace14, true},
    {kChronoLockedFace197, false}, {kChronoLockedFace202, false}, {kChronoLockedFace112, false},
    {kChronoLockedFace4, false},   {kChronoLockedFace1, false},   {kChronoLockedFace207, false},
    {kChronoLockedFace15, false},  {kChronoLockedFace19, false},  {kChronoLockedFace28, false},
    {kChronoLockedFace113, false}, {kChronoLockedFace48, false},  {kChronoLockedFace180, false},
    {kChronoClockFace, true},      {kChronoDialFace, true},       {kChronoSideFace, true},
    {kChronoWatchedFace, true},    {kChronoLeverFace, true},      {kChronoCutsceneFace, false},
    {kChronoUpperFace, true},      {kChronoLowerFace, true},      {kChronoHatchFace, false},
    {kChronoGearFace, true},       {kChronoCoverFace, true},      {kChronoSpringFace, true},
    {kChronoGearSideFace, true},   {kChronoHandFace, true},       {kChronoButtonFace, true},
    {kChronoViewEndFace, false},   {kChronoEndFace, false},
};

constexpr int kColumns = 13;
constexpr float kPitch = 1.25f;
constexpr Vector3f kBox{0.8f, 0.8f, 0.4f};

Vector3f PlaceOf(size_t index)
{
    const int row = int(index) / kColumns, column = int(index) % kColumns;
    return Vector3f(kPitch * (float(column) - float(kColumns - 1) / 2.0f), 3.6f - 1.2f * float(row), 0.0f);
}

float Shade(size_t index, int channel)
{
    return 0.3f + 0.6f * float((index * 37 + size_t(channel) * 53) % 97) / 97.0f;
}

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    int held = 0;
    for (size_t i = 0; i < Board().size(); ++i)
    {
        const OnBoard& b = Board()[i];
        if (b.kind == Kind::Plain)
            continue;
        const float rgb[3] = {Shade(i, 0), Shade(i, 1), Shade(i, 2)};
        const bool touched = b.kind != Kind::Shown && b.kind != Kind::Hidden;
        if (Box(shapes, b.name, PlaceOf(i), kBox, rgb, touched) == nullptr)
            return false;
        if (b.kind == Kind::Pickup && !HeldModel(shapes, b.name, held++, rgb))
            return false;
        for (const char* clip : b.clips)
            if (!LiftClip(shapes, clip, PlaceOf(i), kClipSeconds))
                return false;
    }
    const float wrongRgb[3] = {0.9f, 0.1f, 0.1f};
    if (Box(shapes, kWrongItem, Vector3f(-20.0f, 0.0f, 0.0f), kBox, wrongRgb, true) == nullptr ||
        !HeldModel(shapes, kWrongItem, held, wrongRgb))
        return false;
    return LiftClip(shapes, kViewClip, Vector3f(0.0f, -6.0f, 0.0f), kClipSeconds) &&
           MessageBoxGrey(shapes, kMessageGrey);
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items;
    for (const OnBoard& b : Board())
        if (b.kind != Kind::Shown && b.kind != Kind::Hidden && b.kind != Kind::Plain)
            items.push_back(b.name);
    // Every face's view stands a little apart before the board, so a touch lands alike from each.
    for (size_t i = 0; i < std::size(kFaces); ++i)
    {
        // In the whole level the chains have locked the first face by the last checkpoint: a continued
        // run gets back by a spread on a face they leave open, from the level's start face (its
        // collider below the board's right, clear of the first face's).
        const bool back = room.Whole() && kFaces[i].name == kChronoOpenFace42;
        const Vector3f at = back ? Vector3f(6.0f, -7.0f, 0.3f) : Vector3f(-6.0f + 0.35f * float(i), -4.2f, 0.3f);
        const Vector3f view(0.02f * float(i % 7) - 0.06f, 0.02f * float(i % 5) - 0.04f, -kCameraDistance - 0.3f);
        Game::Face* face = room.Face(kFaces[i].name, at, view - at, kFaces[i].locked, items,
                                     back ? Vector3f(4.0f, 3.0f, 0.2f) : Vector3f(0.0f, 0.0f, 0.0f));
        if (face == nullptr)
            return false;
        if (back)
            room.StartFace()->AdjacentFaces->Add(face->get_transform());
    }
    for (size_t i = 0; i < Board().size(); ++i)
    {
        const OnBoard& b = Board()[i];
        const bool plainClock = fault == kBroken && b.kind == Kind::Clock;
        Game::PuzzleItem* item = nullptr;
        switch (plainClock ? Kind::Button : b.kind)
        {
        case Kind::Button:
            if (auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, 0))
            {
                button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
                button->pressDistance = 0.1f;
                item = button;
            }
            break;
        case Kind::Pickup:
            if (room.Held(b.name, 0, (std::string("ITEM_") + b.name).c_str()) == nullptr)
                return false;
            break;
        case Kind::Receiver:
            item = room.Item<Game::PuzzleItemReceiveInventory>(b.name, kReceiver, 0);
            break;
        case Kind::Clock:
            if (auto* clock = room.Item<Game::PuzzleItemClock>(b.name, kClock, 0))
            {
                clock->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
                clock->maxSpeed = kDialSpeed;
                clock->startHours = kClockStartHours;
                clock->gearRatio = kClockGear;
                clock->dragGain = kClockDragGain;
                clock->damping = kClockDamping;
                item = clock;
            }
            break;
        case Kind::Winder:
            if (auto* winder = room.Item<Game::PuzzleItemChronometerWinder>(b.name, kWinder, 0))
            {
                winder->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
                winder->maxSpeed = kDialSpeed;
                item = winder;
            }
            break;
        case Kind::Slider:
            if (auto* slider = room.Item<Game::NotchedSlider>(b.name, kSlider, 0))
            {
                // Three notches along a unit of the screen's x, solved at the last (its end stop).
                slider->slideDirection = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
                slider->length = 1.0f;
                slider->notchCount = 3;
                slider->targetNotch = 2;
                slider->damping = 0.5f;
                item = slider;
            }
            break;
        case Kind::Spinner:
            if (auto* spinner = room.Item<Game::PuzzleItemSpinToPoint>(b.name, kSpinner, 0))
            {
                spinner->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
                spinner->maxSpeed = kDialSpeed;
                spinner->targetAngle = kSpinnerMark;
                spinner->tolerance = kSpinnerTolerance;
                item = spinner;
            }
            break;
        case Kind::Plain:
            room.Plain(b.name, PlaceOf(i) + Vector3f(0.0f, -9.0f, 0.0f));
            break;
        default:
            break;
        }
        if (!room.Ok())
            return false;
        if (item != nullptr)
        {
            const std::string name = b.name;
            item->hints->Add(System::String::FromUtf8(("SHIP_HINT_" + name.substr(name.rfind('.') + 1)).c_str()));
            item->hintAvailable = false;
        }
        if (b.kind == Kind::Shown || b.kind == Kind::Hidden)
            if (auto* v = room.Add<Game::VisibilityController>(*room.Object(b.name), kVisibility))
                v->visible = b.kind == Kind::Shown;
        for (const char* clip : b.clips)
            room.Clip(b.name, clip);
    }
    for (const char* name : kHiddenItems)
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            v->visible = false;
    for (const char* name : kShownItems)
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            v->visible = true;
    // Each receiver takes its own pickup; the wrong item is held from the start.
    const std::pair<const char*, const char*> takes[] = {
        {kChronoReceiverA, kChronoPickupA}, {kChronoReceiverB, kChronoPickupB}, {kChronoReceiverC, kChronoPickupC},
        {kChronoReceiverD, kChronoPickupD}, {kChronoReceiverE, kChronoPickupE}, {kChronoReceiverF, kChronoPickupF},
        {kChronoReceiverG, kChronoPickupG}};
    for (const auto& [receiver, pickup] : takes)
    {
        ::GameObject* go = room.Object(receiver);
        Game::InventoryItem* held = room.HeldItem(pickup);
        if (go == nullptr || held == nullptr)
            return false;
        Wrap<TarvoEngine::GameObject>(go)->GetComponent<Game::PuzzleItemReceiveInventory>()->items->Add(
            qv::Ref<Game::InventoryItem>(held));
    }
    Game::InventoryItem* wrong = room.Held(kWrongItem, 0, "ITEM_SHIP_CHRONO_WRONG_ITEM");
    if (wrong == nullptr)
        return false;
    room.Give(wrong);
    // The key's text shows in the HUD's message box.
    if (!room.Ok() || !room.Moods(kMusic, {kChronoMood}) ||
        room.HudMessageBox(kMessagePrefix, kMessageBox, kMessageGrey) == nullptr)
        return false;

    // The cutscenes, each ending on a face with a view; the broken room's weights' cutscene object
    // has none.
    if (room.Object(kGameController) != &room.Controls() || room.Object(kShipGoggles) != &room.Controls())
        return room.Fail("the controller and the eyepiece are not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
    if (camera == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    for (const char* name : {kChronoPickupCutscene, kChronoViewCutscene, kChronoEndCutscene, kChronoHatchCutscene})
    {
        if (fault == kBroken && name == kChronoPickupCutscene)
            continue;
        if (OneTrackCutscene(room, *room.Object(name), kCutscene) == nullptr)
            return false;
    }
    // The eyepiece's lens effect on the main camera, dimming the room's one light while it is on; off
    // until the eyepiece turns it on (it would otherwise draw a full-screen pass every frame).
    GameObject& lit = room.Plain("Ship.Chronograph.Light", Vector3f(0.0f, 2.0f, -3.0f));
    auto* light = static_cast<Behaviour*>(room.AddComponent(lit, "Light"));
    auto* lens = room.Add<Game::GogglesFX>(room.MainCamera(), kLensEffect);
    if (light == nullptr || lens == nullptr)
        return false;
    lens->Eyepiece = Wrap<TarvoEngine::GameObject>(&room.Controls())->GetComponent<Game::Goggles>();
    lens->Lights->Add(Wrap<TarvoEngine::Light>(light));
    lens->set_enabled(false);
    // The view switch over the main camera: its second view draws the default layer only.
    GameObject& switched = *room.Object(kChronoViewSwitch);
    auto* view = room.Add<Game::GogglesViewSwitch>(switched, kViewSwitch);
    if (view == nullptr || !room.Ok())
        return false;
    view->ViewMask = TarvoEngine::LayerMask::FromInt(1);
    room.Clip(kChronoViewSwitch, kViewClip);

    // The level's end records the slot's next level: its panel (the room frame's).
    if (AddLevelEndPanel(room, kLevelEndName, kLevelEnd, kLevelEndGroup) == nullptr)
        return false;

    // Without the view switch the last item's solve stops at its first step and the level never ends;
    // the four cutscenes need their four objects (the broken room's one aside).
    if (!room.Ok())
        return false;
    if (Wrap<TarvoEngine::GameObject>(&switched)->GetComponent<Game::GogglesViewSwitch>().IsNull())
        return room.Fail(std::string("the view switch ") + kChronoViewSwitch + " has no GogglesViewSwitch");
    for (const char* name : {kChronoPickupCutscene, kChronoViewCutscene, kChronoEndCutscene, kChronoHatchCutscene})
        if (!(fault == kBroken && name == kChronoPickupCutscene) &&
            Wrap<TarvoEngine::GameObject>(room.Object(name))->GetComponent<Game::Cutscene>().IsNull())
            return room.Fail(std::string("the cutscene ") + name + " has no Cutscene");
    for (const char* face : {kChronoCutsceneFace, kChronoViewEndFace, kChronoEndFace, kChronoHatchFace})
        if (Wrap<TarvoEngine::GameObject>(room.Object(face))->GetComponent<Game::Face>().IsNull())
            return room.Fail(std::string("the cutscene's end face ") + face + " has no Face");
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    std::map<std::string, std::string> objects;
    for (const OnBoard& b : Board())
        if (b.kind != Kind::Plain)
            objects[b.name] = b.name;
    return objects;
}

// The playthrough: each row a step of the player's and the frames its chain needs to settle, ending
// on the moment it names; the face is where the camera stands when the row begins (every view stands
// nearly at one place, so any would do). The strip holds the wrong item (slot 0) from the start;
// each pickup taken goes after the items held, and each one placed leaves its slot.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string main = kChronoMainFace;
    const std::string begin = std::string(kHost) + " CallInput Begin";
    // A dial turned by `degrees`: a drag up from its centre, seen from the board's views (the
    // camera's 60 degrees of height, its box's front a little nearer than the board).
    auto turn = [&](const char* dial, float degrees, float gain)
    {
        const float distance = kCameraDistance + 0.3f - kBox.z / 2.0f;
        const float pixelsPerUnit = float(kScreenHeight) / (2.0f * distance * std::tan(3.14159265f / 6.0f));
        const float travel = degrees * 3.14159265f / 180.0f * (kBox.z / 2.0f) / gain * pixelsPerUnit;
        return DragBy(dial, main, 0.0f, -travel, 30);
    };
    auto take = [&](const char* pickup, const char* moment) {
        return std::vector<Step>{Tap(pickup, main, 2), Wait(78), HudTap("prompt", 2), Wait(40), Moment(moment)};
    };
    const std::vector<std::vector<Step>> rows = {
        // "Begin": six faces open, twelve lock, four items wake (checkpoint 4).
        {Wait(10), Message(begin), Wait(60), Moment("begun")},
        // The first pickup (checkpoint 155) and the fourth (154).
        take(kChronoPickupA, "pickup-a"),
        take(kChronoPickupD, "pickup-d"),
        // The fourth on its receiver: the hatch's cutscene, then the first item wakes (156).
        {HudDrag("slot2", kChronoReceiverD, main, 22), Wait(300), Moment("hatch")},
        // The first item (157); the wrong item on its receiver stays in the strip.
        take(kChronoPickupE, "pickup-e"),
        {HudDrag("slot0", kChronoReceiverE, main, 22), Wait(30), Moment("wrong-refused")},
        {HudDrag("slot2", kChronoReceiverE, main, 22), Wait(30), Moment("placed-e")},
        // The placed object: the hand's face, the marker, the hand's clip; the hand: the main face,
        // four faces open, three items wake (158).
        {Tap(kChronoPlacedE, main, 2), Wait(120), Moment("hand-woken")},
        {Tap(kChronoHand, main, 2), Wait(90), Moment("hand")},
        // The gear: a second held, the pendulum; the spring woken (160). The spring: its face, a
        // second, the spinner's clip; the spinner wakes.
        {Tap(kChronoGear, main, 2), Wait(150), Moment("gear")},
        {Tap(kChronoSpring, main, 2), Wait(150), Moment("spring")},
        // The spinner: the main face, the lower face, two receivers and the key wake (161).
        {turn(kChronoSpinner, kSpinnerMark, 1.0f), Wait(90), Moment("spinner")},
        // The key: its text in the message box, closed by a touch once it has been up a second.
        {Tap(kChronoKey, main, 2), Wait(40), Look("key-text"), Wait(70), Tap(kChronoEndHidden, main), Wait(30),
         Moment("key")},
        // The button: its face, a second, the drawer; the last pickup wakes.
        {Tap(kChronoButton, main, 2), Wait(150), Moment("button")},
        // The last pickup (162) on its receiver (163); its placed object; the pointer (164).
        take(kChronoPickupG, "pickup-g"),
        {HudDrag("slot2", kChronoReceiverG, main, 22), Wait(30), Moment("placed-g")},
        {Tap(kChronoPlacedG, main, 2), Wait(60), Moment("pointer-woken")},
        {Tap(kChronoPointer, main, 2), Wait(30), Moment("pointer")},
        // The first pickup on its receiver: the winder armed, the lever's hint (165).
        {HudDrag("slot1", kChronoReceiverA, main, 22), Wait(30), Moment("winder-armed")},
        // The lever: its face, its part's clip; the second pickup wakes (159 when taken).
        {Tap(kChronoLever, main, 2), Wait(120), Moment("lever")},
        take(kChronoPickupB, "pickup-b"),
        // The second pickup on its receiver: forward-solved, the winder wakes (166).
        {HudDrag("slot1", kChronoReceiverB, main, 22), Wait(30), Moment("winder-woken")},
        // The winder, wound past its two turns: the pendulum, a second held, the main face; the clock
        // made solvable (167).
        {turn(kChronoWinder, 800.0f, 1.0f), Wait(150), Moment("winder")},
        // The clock, its knob turned a whole turn onto twelve: the dial's face, a second, the dial
        // part; the dial's hint (168).
        {turn(kChronoClock, 360.0f, kClockDragGain), Wait(150), Moment("clock")},
        // The dial: the third pickup's clip; it wakes, is taken (169) and placed.
        {Tap(kChronoDial, main, 2), Wait(60), Moment("dial")},
        take(kChronoPickupC, "pickup-c"),
        {HudDrag("slot1", kChronoReceiverC, main, 22), Wait(30), Moment("placed-c")},
        // The placed object: hidden, the main face, the cover's clip; the knob wakes (170).
        {Tap(kChronoPlacedC, main, 2), Wait(150), Moment("cover")},
        // The slider: its part's clip without holding input, then the gauge's clip stopped.
        {DragBy(kChronoSlider, main, kSliderDrag, 0.0f, 30), Wait(60), Moment("slider")},
        // The knob: half a second to white, the eyepiece off, half a second clearing, half a second
        // held, the main face, the hand's clip; the weights' item wakes (171).
        {Tap(kChronoKnob, main, 2), Wait(31), Look("white-out"), Wait(147), Moment("view-left")},
        // The weights' item: its cutscene, five seconds held, two clips (172); on its receiver the
        // weights change, two clips, the mood (173).
        {Tap(kChronoPickupF, main, 2), Wait(78), HudTap("prompt", 2), Wait(420), Moment("weights-woken")},
        {HudDrag("slot1", kChronoReceiverF, main, 22), Wait(90), Moment("weights")},
        // The bell: the chime, two seconds held, 0.3 s to white, the eyepiece on, the view's cutscene;
        // then the view plays and the last item wakes.
        {Tap(kChronoBell, main, 2), Wait(170), Look("white-in"), Wait(208), Moment("view")},
        // The last item: the closing cutscene, fifteen seconds held, a second to black, the level's end.
        {Tap(kChronoLastItem, main, 2), Wait(1000), Look("black"), Wait(80), Moment("end")},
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
    // A continued run goes on after the checkpoint the eyepiece's way out saves.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 40, "view-left", folder, "ship-chronograph", error);
}
} // namespace ShipChronographPart

namespace ShipRoom
{
const Corner& ChronographCorner()
{
    using namespace ShipChronographPart;
    static const Corner corner{
        "ShipChronograph",
        kHost,
        "ship-chronograph",
        {{"ship-chronograph",
          "the Ship's chronograph (tools/datagen/content/ShipChronographPart.cpp on ShipRoom.h): the "
          "Ship_Chronograph graph's 102 names on the room frame; its replay in ship-chronograph.touches, "
          "ship-chronograph.moments and ship-chronograph-continue.touches",
          kPlain},
         {"ship-chronograph-broken",
          "ship-chronograph with the weights' cutscene object without its cutscene and the clock a plain button",
          kBroken, false}},
        &Game::Ship_ChronographComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::PuzzleItemClock::s_Type, &Game::PuzzleItemChronometerWinder::s_Type, &Game::NotchedSlider::s_Type,
         &Game::PuzzleItemSpinToPoint::s_Type, &Game::GogglesViewSwitch::s_Type, &Game::MusicManager::s_Type,
         &Game::GogglesFX::s_Type, &Game::LevelEndPanel::s_Type, &Game::PanelGroupAlpha::s_Type,
         &Game::MessageBox::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/Ship_Chronograph.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 13);
    return corner;
}
} // namespace ShipRoom
