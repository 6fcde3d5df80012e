// The Ship's first chest (variants "ship-chest-darien", "ship-chest-darien-no-face-camera") on the
// Ship's frame (tools/datagen/content/ShipRoom.h): every object the Ship_ChestDarien graph looks up by
// name, from the Ship's name table, on one board seen from ten faces whose views stand a little apart
// before it. A start face of the sub-room's own faces the board; the reveal face (the reveals' jump)
// and every other face of the graph's hold the same items. The faces Begin unlocks and the items the
// chains wake start locked, the two notes (which no chain wakes) active; the receiver starts locked
// (the all-reveals check wakes it). Each reveal's object waits behind the board, and its clip brings
// it out before it. The eyepiece is the frame's, on the controller's object, with its lens effect on
// the main camera and a mark seen only while it is on; the piece the receiver takes starts in the strip in its state,
// with a wrong item. The notes' text shows in the HUD's message box. Bad scene data: "--rename-object GameController"
// (the eyepiece lost to the graph) and "ship-chest-darien-no-face-camera" (the place face without its
// view). The replay (ship-chest-darien.touches, .moments, and the -continue run from after reveal 2)
// plays the chest by touches from "Begin" to its "End" (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_ship_chest_darien*).
#include "Game/Camera/Goggles.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Graphs/Ship/Ship_ChestDarien.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/GogglesFX.h"
#include "Game/Objects/GogglesVisibility.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Managed/TarvoEngine/Light.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/ShipRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace ShipChestDarienPart
{
using namespace ShipRoom;
#define SHIP_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipData.def"
#undef SHIP_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kMessageBox,
    kLens,
    kMarkVisibility,
    kOwnCount
};

enum Fault
{
    kPlain,
    kNoFaceCamera, // the place face without its view: the camera cannot go there
};

constexpr const char* kStartFace = "Ship.ChestDarien.StartFace";
constexpr const char* kBoard = "Ship.ChestDarien.Board";
constexpr const char* kWrongItem = "Ship.ChestDarien.WrongItem";
constexpr const char* kLight = "Ship.ChestDarien.Light";
// Seen only while the eyepiece is on, so that its turning off shows in the frames.
constexpr const char* kLensMark = "Ship.ChestDarien.LensMark";
constexpr const char* kMessageRoot = "Ship.ChestDarien.MessageBox";
constexpr const char* kMessageBoxName = "Ship.ChestDarien.MessageBox.Box";
constexpr const char* kMessageBackdrop = "Ship.ChestDarien.MessageBox.Backdrop";
constexpr const char* kMessageLabel = "Ship.ChestDarien.MessageBox.Label";
constexpr const char* kMessagePrompt = "Ship.ChestDarien.MessageBox.Prompt";
constexpr const char* kMessageGrey = "Ship.ChestDarien.MessageGrey";

// The board's boxes: name, centre, colour, collider (the touched ones).
struct Shape
{
    const char* name;
    Vector3f at;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{1.0f, 1.0f, 0.4f};
// Where the reveals' objects wait: behind the board, out of sight until their clips.
constexpr float kBehind = 2.0f;
const Shape kBoxes[] = {
    // The top row: the solved items.
    {kDarienKnob, {-6.0f, 3.0f, 0.0f}, {0.9f, 0.5f, 0.2f}, true},
    {kDarienLatch, {-4.5f, 3.0f, 0.0f}, {0.9f, 0.7f, 0.2f}, true},
    {kDarienDial, {-3.0f, 3.0f, 0.0f}, {0.3f, 0.7f, 0.9f}, true},
    {kDarienSlider, {-1.5f, 3.0f, 0.0f}, {0.3f, 0.9f, 0.6f}, true},
    {kDarienCrank, {0.0f, 3.0f, 0.0f}, {0.8f, 0.3f, 0.8f}, true},
    {kDarienHatch, {1.5f, 3.0f, 0.0f}, {0.6f, 0.6f, 0.9f}, true},
    {kDarienLens, {3.0f, 3.0f, 0.0f}, {0.2f, 0.9f, 0.9f}, true},
    {kDarienPanel, {4.5f, 3.0f, 0.0f}, {0.9f, 0.9f, 0.3f}, true},
    {kDarienLid, {6.0f, 3.0f, 0.0f}, {0.7f, 0.5f, 0.3f}, true},
    // The second row: the notes, the woken items, the receiver and what the end shows and hides.
    {kDarienNoteA, {-6.0f, 1.5f, 0.0f}, {0.95f, 0.95f, 0.85f}, true},
    {kDarienNoteB, {-4.5f, 1.5f, 0.0f}, {0.85f, 0.95f, 0.95f}, true},
    {kDarienStartItem, {-3.0f, 1.5f, 0.0f}, {0.5f, 0.8f, 0.5f}, true},
    {kDarienBeginItem, {-1.5f, 1.5f, 0.0f}, {0.5f, 0.5f, 0.8f}, true},
    {kLinkedHintObject1, {0.0f, 1.5f, 0.0f}, {0.8f, 0.5f, 0.5f}, true},
    {kLinkedHintObject2, {1.5f, 1.5f, 0.0f}, {0.4f, 0.4f, 0.4f}, true},
    {kDarienPlacedItem, {3.0f, 1.5f, 0.0f}, {1.0f, 0.6f, 0.1f}, true},
    {kRevealObject1, {4.5f, 1.5f, 0.0f}, {0.1f, 0.6f, 1.0f}, false},
    {kRevealObject2, {6.0f, 1.5f, 0.0f}, {1.0f, 0.2f, 0.6f}, false},
    // The third row: the springs, the gear and the arm.
    {kDarienKnobSpring, {-6.0f, 0.0f, 0.0f}, {0.7f, 0.4f, 0.2f}, false},
    {kDarienLatchSpring, {-4.5f, 0.0f, 0.0f}, {0.7f, 0.6f, 0.2f}, false},
    {kDarienGear, {-3.0f, 0.0f, 0.0f}, {0.6f, 0.6f, 0.6f}, false},
    {kDarienArm, {-1.5f, 0.0f, 0.0f}, {0.5f, 0.3f, 0.6f}, false},
    // The reveals' objects, behind the board.
    {kDarienReveal1, {-4.5f, -2.0f, kBehind}, {1.0f, 0.3f, 0.3f}, false},
    {kDarienReveal2, {-1.5f, -2.0f, kBehind}, {0.3f, 1.0f, 0.3f}, false},
    {kDarienReveal3, {1.5f, -2.0f, kBehind}, {0.3f, 0.3f, 1.0f}, false},
    {kDarienReveal4, {4.5f, -2.0f, kBehind}, {1.0f, 1.0f, 0.3f}, false},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kDarienKnob,      kDarienLatch,       kDarienDial,        kDarienSlider,
                                kDarienCrank,     kDarienHatch,       kDarienLens,        kDarienPanel,
                                kDarienLid,       kDarienNoteA,       kDarienNoteB,       kDarienStartItem,
                                kDarienBeginItem, kLinkedHintObject1, kLinkedHintObject2, kDarienPlacedItem};

// The faces: the start face straight before the board, the others' views a little apart, so each
// focus and each jump moves the camera.
struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view; // where its view stands
    bool locked;
};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -kCameraDistance}, false},
    {kDarienRevealFace, {0.5f, 0.0f, 0.5f}, {0.5f, 0.3f, -10.3f}, false},
    {kDarienFace1, {-1.0f, 0.0f, 0.5f}, {-0.5f, 0.2f, -10.4f}, true},
    {kDarienFace2, {1.0f, 0.0f, 0.5f}, {0.4f, -0.3f, -10.4f}, true},
    {kDarienFace3, {-2.0f, 0.0f, 0.5f}, {-0.4f, -0.3f, -10.5f}, true},
    {kDarienPlaceFace, {2.0f, 0.0f, 0.5f}, {0.3f, 0.4f, -10.3f}, true},
    {kDarienInnerFace, {-3.0f, 0.0f, 0.5f}, {-0.3f, 0.4f, -10.6f}, true},
    {kDarienSideFace1, {3.0f, 0.0f, 0.5f}, {0.6f, 0.0f, -10.6f}, true},
    {kDarienSideFace2, {-4.0f, 0.0f, 0.5f}, {-0.6f, 0.0f, -10.6f}, true},
    {kDarienSideFace3, {4.0f, 0.0f, 0.5f}, {0.0f, 0.5f, -10.6f}, true},
};

// The held items, both in the strip from the start: the piece (slot 0) in the state the receiver's
// check asks for, and a wrong item (slot 1).
struct Held
{
    const char* name;
    float rgb[3];
    const char* displayKey;
};
const Held kHeld[] = {
    {kInventoryPiece, {0.9f, 0.6f, 0.1f}, "ITEM_SHIP_INVENTORY_PIECE"},
    {kWrongItem, {0.9f, 0.1f, 0.1f}, "ITEM_SHIP_WRONG_ITEM"},
};

// Each clip on its one object, half a second long; a reveal's clip lifts its object out from behind
// the board and sets it down before it.
struct ClipOn
{
    const char* clip;
    const char* object;
    bool reveal;
};
const ClipOn kClips[] = {
    {kDarienClipA, kDarienLid, false},         {kDarienClipB, kDarienKnobSpring, false},
    {kDarienClipC, kDarienLatchSpring, false}, {kDarienClipD, kDarienReveal1, true},
    {kDarienClipE, kDarienDial, false},        {kDarienClipF, kDarienReveal2, true},
    {kDarienClipG, kDarienReveal3, true},      {kDarienClipH, kDarienSlider, false},
    {kDarienClipI, kDarienReveal4, true},      {kDarienClipJ, kDarienArm, false},
    {kDarienClipK, kDarienGear, false},
};
constexpr float kClipSeconds = 0.5f;
// Where a reveal's clip sets its object down: before the board.
Vector3f RevealedAt(Vector3f behind)
{
    return Vector3f(behind.x, behind.y, -0.6f);
}

// The puzzle items as buttons, with the state each starts in and whether a chain shows or hides it.
struct ButtonAt
{
    const char* name;
    int state;
    bool hidden;
};
const ButtonAt kButtons[] = {
    {kDarienKnob, 0, false},      {kDarienLatch, 0, false},       {kDarienDial, 0, false},
    {kDarienSlider, 0, false},    {kDarienCrank, 0, false},       {kDarienHatch, 0, false},
    {kDarienLens, 0, false},      {kDarienPanel, 0, false},       {kDarienLid, 0, false},
    {kDarienNoteA, 2, false},     {kDarienNoteB, 2, false},       {kDarienStartItem, 0, false},
    {kDarienBeginItem, 0, false}, {kLinkedHintObject1, 0, false}, {kDarienPlacedItem, 0, true},
};

template <class T> qv::Ref<T> Wrap(Object* o)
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

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    const float backdrop[3] = {0.25f, 0.18f, 0.12f};
    if (Box(shapes, kBoard, Vector3f(0.0f, 0.5f, 0.8f), Vector3f(15.0f, 7.5f, 0.2f), backdrop, false) == nullptr)
        return false;
    for (const Shape& b : kBoxes)
        if (Box(shapes, b.name, b.at, kItem, b.rgb, b.collider) == nullptr)
            return false;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    if (Box(shapes, kLensMark, Vector3f(6.5f, -2.5f, -0.3f), Vector3f(0.6f, 0.6f, 0.2f), white, false) == nullptr)
        return false;
    // The held items wait out of sight; each one's icon is its model's.
    for (int i = 0; i < int(std::size(kHeld)); ++i)
    {
        if (Box(shapes, kHeld[i].name, Vector3f(-20.0f - 2.0f * float(i), 0.0f, 0.0f), kItem, kHeld[i].rgb, true) ==
                nullptr ||
            !HeldModel(shapes, kHeld[i].name, i, kHeld[i].rgb))
            return false;
    }
    for (const ClipOn& c : kClips)
    {
        const Shape* on = nullptr;
        for (const Shape& b : kBoxes)
            if (std::string(b.name) == c.object)
                on = &b;
        if (on == nullptr || !LiftClip(shapes, c.clip, c.reveal ? RevealedAt(on->at) : on->at, kClipSeconds))
            return false;
    }
    Texture2D* grey = HudStripPart::MakeFilledTexture(kMessageGrey, 200);
    if (grey == nullptr)
        return false;
    shapes.assets.push_back(grey);
    return true;
}

// The HUD's message box (the notes' text): a grey box over the screen's middle, its label and prompt
// in it, on a panel of its own on the HUD layer; a touch closes it.
bool MessageBox(Room& room)
{
    auto hudChild = [&](GameObject* parent, const char* name, Vector3f at, Vector3f scale) -> GameObject&
    {
        GameObject& go = room.Plain(name, at);
        go.SetLayer(kHudLayer);
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(scale);
        return go;
    };
    const Vector3f middle(float(kScreenWidth) / 2.0f, float(kScreenHeight) / 2.0f, 0.0f);
    const Vector3f inBox(0.0f, 0.0f, 0.0f);
    GameObject& root = hudChild(nullptr, kMessageRoot, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1, 1, 1));
    room.Add(root, kPanel);
    GameObject& boxObject = hudChild(&root, kMessageBoxName, middle, Vector3f(1, 1, 1));
    auto* boxAnimation = static_cast<Animation*>(room.AddComponent(boxObject, "Animation"));
    GameObject& backdrop = hudChild(&boxObject, kMessageBackdrop, inBox, Vector3f(360.0f, 120.0f, 1.0f));
    GameObject& label = hudChild(&boxObject, kMessageLabel, inBox, Vector3f(20.0f, 20.0f, 1.0f));
    GameObject& prompt = hudChild(&boxObject, kMessagePrompt, inBox, Vector3f(1, 1, 1));
    auto* backdropWidget = room.Add<Game::TextureWidget>(backdrop, kTexture);
    auto* labelWidget = room.Add<Game::LabelWidget>(label, kLabel);
    auto* box = room.Add<Game::MessageBox>(root, kMessageBox);
    Texture2D* grey = room.Texture(kMessageGrey);
    if (!room.Ok() || boxAnimation == nullptr || grey == nullptr || room.Hud() == nullptr)
        return room.Fail("the message box cannot be made");
    backdropWidget->texture = Wrap<TarvoEngine::Texture>(grey);
    backdropWidget->set_Depth(20);
    box->box = Wrap<TarvoEngine::Animation>(boxAnimation);
    box->label = labelWidget;
    box->continuePrompt = Wrap<TarvoEngine::Transform>(prompt.QueryTransform());
    room.Hud()->MessageBox = box;
    return true;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    // The faces first: the start face is the sub-room's own. Without its view the place face is a
    // plain object with its Face.
    for (const FaceAt& f : kFaces)
    {
        Game::Face* face = nullptr;
        if (fault == kNoFaceCamera && f.name == kDarienPlaceFace)
        {
            GameObject& go = room.Plain(f.name, f.at);
            face = room.Add<Game::Face>(go, kFace);
            if (face != nullptr)
                face->Locked = f.locked;
        }
        else
            face = room.Face(f.name, f.at, f.view - f.at, f.locked, items);
        if (face == nullptr)
            return false;
    }
    // The piece and the wrong item in the strip from the start.
    for (const Held& h : kHeld)
    {
        Game::InventoryItem* item = room.Held(h.name, 0, h.displayKey);
        if (item == nullptr)
            return false;
        // (in the whole Ship the chest exterior's chain gives the piece its state)
        if (h.name == kInventoryPiece && !room.Whole())
            item->State = System::String::FromUtf8(kInventoryPieceState);
        room.Give(item);
    }
    // The buttons, pressed into the board.
    std::vector<std::pair<std::string, Game::PuzzleItem*>> hinted;
    for (const ButtonAt& b : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        hinted.emplace_back(b.name, button);
        if (b.hidden)
            if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(b.name), kVisibility))
                visibility->visible = false;
    }
    // The receiver, locked until the all-reveals check; it takes the piece.
    auto* receiver = room.Item<Game::PuzzleItemReceiveInventory>(kLinkedHintObject2, kReceiver, 0);
    if (receiver == nullptr || !room.Ok())
        return false;
    receiver->items->Add(room.HeldItem(kInventoryPiece));
    // The receiver's hint is offered from the start (placing the piece withdraws it); the others
    // start withheld.
    for (auto& [name, item] : hinted)
    {
        item->hints->Add(System::String::FromUtf8(("SHIP_HINT_" + name.substr(name.rfind('.') + 1)).c_str()));
        item->hintAvailable = false;
    }
    receiver->hints->Add(System::String::FromUtf8("SHIP_HINT_linkedHintObject2"));
    receiver->hintAvailable = true;
    // What the chains show and hide.
    if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(kRevealObject1), kVisibility))
        visibility->visible = false;
    room.Add<Game::VisibilityController>(*room.Object(kRevealObject2), kVisibility);
    for (const ClipOn& c : kClips)
        room.Clip(c.object, c.clip);
    if (!room.Ok())
        return false;
    // The eyepiece: the frame's, on the controller's object, with its lens effect on the main camera
    // (dimming the room's one light, off until the eyepiece is on).
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the eyepiece ") + kGameController + " is not the controller's object");
    auto* goggles = ScriptOn<Game::Goggles>(room.Controls());
    if (goggles == nullptr)
        return room.Fail("the frame made no eyepiece");
    GameObject& lamp = room.Plain(kLight, Vector3f(0.0f, 4.0f, -4.0f));
    auto* light = static_cast<Light*>(room.AddComponent(lamp, "Light"));
    auto* lens = room.Add<Game::GogglesFX>(room.MainCamera(), kLens);
    if (light == nullptr || lens == nullptr)
        return room.Fail("the eyepiece's lens cannot be made");
    lens->Eyepiece = qv::Ref<Game::Goggles>(goggles);
    lens->Lights->Add(Wrap<TarvoEngine::Light>(light));
    lens->set_enabled(false);
    if (room.Add<Game::GogglesVisibility>(*room.Object(kLensMark), kMarkVisibility) == nullptr)
        return room.Fail("the eyepiece's mark cannot be made");
    return MessageBox(room) && room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {
        {"knob", kDarienKnob},         {"latch", kDarienLatch},  {"dial", kDarienDial},
        {"slider", kDarienSlider},     {"crank", kDarienCrank},  {"hatch", kDarienHatch},
        {"lens", kDarienLens},         {"panel", kDarienPanel},  {"lid", kDarienLid},
        {"note-a", kDarienNoteA},      {"note-b", kDarienNoteB}, {"receiver", kLinkedHintObject2},
        {"placed", kDarienPlacedItem}, {"board", kBoard},
    };
}

// The playthrough's table: each row a step of the player's and the frames its chain needs to
// settle, ending on the moment it names; the faces are where the camera stands when the row begins.
// Before each reveal the eyepiece's button turns it on; the reveal takes it off. A look during a
// reveal's second wait and the moment after its clip frame the reveal's object coming out. The strip
// holds the piece (slot 0) and the wrong item (slot 1).
std::vector<Playthrough::Step> ReplaySteps(const Built& built)
{
    using namespace Playthrough;
    const std::string host = std::string("Ship.ChestDarien.Graph") + " CallInput ";
    const std::string eyepiece = "Ship.HUD OnGogglesButton";
    const std::string start = kStartFace, reveal = kDarienRevealFace, face1 = kDarienFace1, face2 = kDarienFace2;
    // Without the place face's view the camera stays where it was.
    const std::string place = built.fault == kNoFaceCamera ? reveal : std::string(kDarienPlaceFace);
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the first items and five faces (checkpoint 1).
        {Wait(10), Message(host + "Begin"), Wait(10), Moment("begun")},
        // The notes: each one's box, closed by a touch once it has been up a second.
        {Tap("note-a", start, 2), Wait(20), Look("note-shown"), Wait(70), Tap("board", start, 2), Wait(20),
         Tap("note-b", start, 2), Wait(90), Tap("board", start, 2), Wait(20), Moment("notes")},
        // The knob: the first gate flag and its clip; the gate only saves.
        {Tap("knob", start, 2), Wait(50), Moment("knob")},
        // The latch: the second flag, its clip, then reveal 1 (the camera jumps to the reveal face).
        {Message(eyepiece), Wait(5), Look("eyepiece-on-1"), Tap("latch", start, 2), Wait(80), Look("reveal-1-held"),
         Wait(55), Moment("reveal-1")},
        // The panel: face 1 focused, the receiver forward-solved, the first object shown, the lid's
        // clip, then the lid active.
        {Tap("panel", reveal, 2), Wait(130), Moment("panel")},
        // The lid: the hatch active, a save.
        {Tap("lid", face1, 2), Wait(10), Moment("lid")},
        // The hatch: reveal 2 from face 1.
        {Message(eyepiece), Wait(5), Look("eyepiece-on-2"), Tap("hatch", face1, 2), Wait(50), Look("reveal-2-held"),
         Wait(55), Moment("reveal-2")},
        // The dial: the reveal face (a continued run's camera moves there from the start face), its
        // clip, the lens active, a save.
        {Tap("dial", reveal, 2), Wait(110), Moment("dial")},
        // The slider: its clip, face 2 focused, face 3 locked, the crank active, a save.
        {Tap("slider", reveal, 2), Wait(120), Moment("slider")},
        // The lens: reveal 3 from face 2.
        {Message(eyepiece), Wait(5), Look("eyepiece-on-3"), Tap("lens", face2, 2), Wait(50), Look("reveal-3-held"),
         Wait(55), Moment("reveal-3")},
        // The crank: two clips, then reveal 4; the receiver wakes (checkpoint 2).
        {Message(eyepiece), Wait(5), Look("eyepiece-on-4"), Tap("crank", reveal, 2), Wait(80), Look("reveal-4-held"),
         Wait(55), Moment("reveal-4")},
        // The wrong item on the woken receiver: it stays in the strip.
        {HudDrag("slot1", "receiver", reveal, 22), Wait(30), Moment("wrong-refused")},
        // The piece: placed, the camera to the place face, the placed item active (checkpoint 3).
        {HudDrag("slot0", "receiver", reveal, 22), Wait(90), Moment("placed")},
        // The placed item: the last piece hidden, "End".
        {Tap("placed", place, 2), Wait(20), Moment("end")},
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
    // A continued run goes on from after reveal 2 (the gate and reveal flags only the saver keeps).
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "reveal-2", folder, "ship-chest-darien", error);
}
} // namespace ShipChestDarienPart

namespace ShipRoom
{
const Corner& ChestDarienCorner()
{
    using namespace ShipChestDarienPart;
    static const Corner corner{
        "ShipChestDarien",
        "Ship.ChestDarien.Graph",
        "ship-chest-darien",
        {{"ship-chest-darien",
          "the Ship's first chest (tools/datagen/content/ShipChestDarienPart.cpp on ShipRoom.h): the "
          "Ship_ChestDarien graph's 37 objects on the room frame; its replay in ship-chest-darien.touches, "
          "ship-chest-darien.moments and ship-chest-darien-continue.touches",
          kPlain},
         {"ship-chest-darien-no-face-camera", "ship-chest-darien with the place face without its view", kNoFaceCamera}},
        &Game::Ship_ChestDarienComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::MessageBox::s_Type,
         &Game::GogglesFX::s_Type, &Game::GogglesVisibility::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/Ship_ChestDarien.literals.inc"
#undef GRAPH_LITERAL
        },
        2,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 5);
    return corner;
}
} // namespace ShipRoom
