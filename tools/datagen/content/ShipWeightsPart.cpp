// The Ship's weights table (variant "ship-weights") on the Ship's frame (tools/datagen/content/ShipRoom.h):
// every object the Ship_RoundTableWeights graph looks up by name, from the Ship's name table, with
// what its chains reach, on one board seen from its faces' views standing a little apart before it;
// the main face is the start face. Receivers 1-4 start active (no graph activates them), the four
// animated items too; what the chains wake starts locked, and what they show hidden. The weights and
// the four items are pickups; the table carries its Scales, the slider its gate, the ambient object
// its clip player (three groups), the music its finale mood. Around the board the ship's body, two
// bobbing and two rocking objects and three lamps sway (ShipSway), and a rail slider waits on its
// rail. The second item and the ninth receiver start active too: the weights' order needs them. The
// replay (ship-weights.touches, .moments, and the -continue run from the fifth weight's placing)
// starts slot 0's campaign, calls "Begin", takes the first weight, drops it on the second weight's
// receiver (it stays in the strip), then on its own, and plays every weight and item by touches,
// drags the slider once it may slide, places the fifth weight and then the sixth, whose chain runs
// the closing cutscene to "End" (Tests/Classes/PlayerEndToEnd.py, cases player_e2e_ship_weights*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Ship/Ship_RoundTableWeights.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Scene/Scales.h"
#include "Game/Scripts/Ship/ShipScripts.h"
#include "Game/Scripts/Ship/ShipSway.h"
#include "Game/Scripts/Ship/SpringSliderPuzzleItem.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/ShipRoom.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace ShipWeightsPart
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
    kScales,
    kSlider,
    kClips,
    kMusic,
    kSway,
    kRailSlider,
    kOwnCount
};

enum Fault
{
    kPlain,
    kNoScales, // the table without its Scales: no load, the camera still moves
};

constexpr const char* kBody = "Ship.Weights.Body";
constexpr const char* kBob[] = {"Ship.Weights.Bob1", "Ship.Weights.Bob2"};
constexpr const char* kRock[] = {"Ship.Weights.Rock1", "Ship.Weights.Rock2"};
constexpr const char* kLamps[] = {"Ship.Weights.Lamp1", "Ship.Weights.Lamp2", "Ship.Weights.Lamp3"};
constexpr const char* kRailEnds[] = {"Ship.Weights.RailEndA", "Ship.Weights.RailEndB"};
constexpr const char* kRailSliderName = "Ship.Weights.RailSlider";

std::string T(const std::string& role)
{
    return "Ship.table." + role;
}
std::string Numbered(const char* role, int k)
{
    return T(role + std::to_string(k));
}

// The board's objects, row by row: each name with its colour group and whether it takes touches.
struct Row
{
    std::vector<std::string> names;
    float y;
    float rgb[3];
    bool collider;
};
std::vector<Row> Rows()
{
    std::vector<Row> rows;
    auto numbered = [](const char* role, int from, int to, std::vector<std::string> extra = {})
    {
        std::vector<std::string> names;
        for (int k = from; k <= to; ++k)
            if (!(std::string(role) == "animatedPart" && k == 5))
                names.push_back(Numbered(role, k));
        names.insert(names.end(), extra.begin(), extra.end());
        return names;
    };
    std::vector<std::string> held = numbered("weight", 1, 6, numbered("item", 7, 10, {T("springSlider")}));
    rows.push_back({held, 3.2f, {0.9f, 0.7f, 0.2f}, true});
    rows.push_back({numbered("receiver", 1, 10), 2.0f, {0.5f, 0.5f, 0.5f}, true});
    rows.push_back({numbered("puzzleItem", 1, 16), 0.8f, {0.7f, 0.3f, 0.8f}, true});
    rows.push_back({numbered("animatedItem", 1, 4, {T("roundTable"), T("sideAPart"), T("sideBPart")}),
                    -0.4f,
                    {0.3f, 0.8f, 0.3f},
                    true});
    rows.push_back({numbered("placedWeight", 1, 6, numbered("placedItem", 7, 10)), -1.6f, {0.9f, 0.9f, 0.5f}, false});
    rows.push_back({numbered("animatedPart", 1, 12,
                             {kFinaleObject1, kFinaleObject7, T("visibleObject8"), kFinaleObject6, kFinaleObject8,
                              kAmbientSoundObject, T("cutsceneObject")}),
                    -2.8f,
                    {0.6f, 0.6f, 0.7f},
                    false});
    return rows;
}
constexpr float kStep = 0.9f;
constexpr Vector3f kBoxSize{0.7f, 0.7f, 0.3f};
// The columns straddle x = 0, where the frame's unit box stands below the rows (the player's check
// casts a ray onto it from above).
float ColumnX(size_t i)
{
    return -7.65f + kStep * float(i);
}

// Where a board object stands; false when it is on none of the rows.
bool PlaceOf(const std::string& name, Vector3f& at)
{
    for (const Row& row : Rows())
        for (size_t i = 0; i < row.names.size(); ++i)
            if (row.names[i] == name)
            {
                at = Vector3f(ColumnX(i), row.y, 0.0f);
                return true;
            }
    return false;
}

// The table's own scene names that are shared objects under their other graphs' names.
std::string Role(const std::string& role)
{
    const std::pair<const char*, const char*> shared[] = {{"animatedPart2", kFinaleObject1},
                                                          {"animatedPart6", kFinaleObject7},
                                                          {"visibleObject7", kFinaleObject6},
                                                          {"visibleObject9", kFinaleObject8}};
    for (const auto& [r, name] : shared)
        if (role == r)
            return name;
    return T(role);
}

// Each clip on its object.
std::vector<std::pair<int, std::string>> Clips()
{
    std::vector<std::pair<int, std::string>> clips = {
        {1, "animatedPart1"},  {2, "animatedItem1"},   {3, "animatedItem2"},   {4, "animatedItem3"},
        {5, "animatedItem4"},  {6, "animatedPart2"},   {7, "animatedPart7"},   {8, "weight2"},
        {9, "weight3"},        {10, "weight4"},        {11, "weight5"},        {12, "animatedPart4"},
        {14, "animatedPart6"}, {15, "animatedPart6"},  {16, "animatedPart6"},  {17, "animatedPart8"},
        {18, "animatedPart9"}, {19, "animatedPart10"}, {20, "placedItem7"},    {21, "placedItem8"},
        {22, "placedItem9"},   {23, "placedItem10"},   {24, "animatedPart11"}, {25, "animatedPart8"},
        {26, "animatedPart3"}, {27, "animatedPart12"}, {28, "sideAPart"},      {29, "sideBPart"},
        {30, "sideAPart"},     {31, "sideAPart"},      {32, "sideBPart"},      {33, "sideAPart"}};
    for (auto& c : clips)
        c.second = Role(c.second);
    return clips;
}
std::string ClipName(int k)
{
    return "weightsAnimationClip" + std::to_string(k);
}

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Row& row : Rows())
        for (size_t i = 0; i < row.names.size(); ++i)
            if (Box(shapes, row.names[i].c_str(), Vector3f(ColumnX(i), row.y, 0.0f), kBoxSize, row.rgb, row.collider) ==
                nullptr)
                return false;
    // The weights and items held: their icons are their models'.
    for (int k = 1; k <= 10; ++k)
    {
        const float rgb[3] = {0.9f, 0.7f - 0.05f * float(k), 0.2f + 0.05f * float(k)};
        if (!HeldModel(shapes, (k <= 6 ? Numbered("weight", k) : Numbered("item", k)).c_str(), k - 1, rgb))
            return false;
    }
    for (const auto& [k, object] : Clips())
    {
        Vector3f at;
        if (!PlaceOf(object, at) || !LiftClip(shapes, ClipName(k).c_str(), at, 0.25f))
            return false;
    }
    // The swaying ship around the board.
    const float hull[3] = {0.5f, 0.35f, 0.2f}, lamp[3] = {0.95f, 0.9f, 0.6f};
    if (Box(shapes, kBody, Vector3f(0.0f, -4.2f, 1.0f), Vector3f(14.0f, 0.6f, 0.6f), hull, false) == nullptr)
        return false;
    for (int i = 0; i < 2; ++i)
        if (Box(shapes, kBob[i], Vector3f(-8.5f + 17.0f * float(i), 1.0f, 0.0f), kBoxSize, hull, false) == nullptr ||
            Box(shapes, kRock[i], Vector3f(-8.5f + 17.0f * float(i), -1.0f, 0.0f), kBoxSize, hull, false) == nullptr)
            return false;
    for (int i = 0; i < 3; ++i)
        if (Box(shapes, kLamps[i], Vector3f(-4.0f + 4.0f * float(i), 4.4f, 0.0f), Vector3f(0.4f, 0.4f, 0.4f), lamp,
                false) == nullptr)
            return false;
    for (int i = 0; i < 2; ++i)
        if (Box(shapes, kRailEnds[i], Vector3f(8.0f + 1.0f * float(i), 4.4f, 0.0f), Vector3f(0.2f, 0.2f, 0.2f), hull,
                false) == nullptr)
            return false;
    return Box(shapes, kRailSliderName, Vector3f(8.5f, 4.4f, 0.0f), Vector3f(0.3f, 0.3f, 0.3f), lamp, false) != nullptr;
}

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

// The faces: the main face (the start face) straight before the board, the others' views a little
// apart, so each focus moves the camera. Faces a chain unlocks start locked.
std::vector<std::string> FaceNames()
{
    std::vector<std::string> faces = {T("mainFace"), T("sideAFace"), T("sideBFace"), T("cutsceneFace")};
    for (int k = 1; k <= 19; ++k)
        faces.push_back(k == 1 ? std::string(kFace7) : Numbered("face", k));
    return faces;
}
bool StartsLocked(const std::string& face)
{
    for (int k : {1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19})
        if (face == (k == 1 ? std::string(kFace7) : Numbered("face", k)))
            return true;
    return false;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> touched;
    for (const Row& row : Rows())
        if (row.collider)
            touched.insert(touched.end(), row.names.begin(), row.names.end());
    const std::vector<std::string> faces = FaceNames();
    for (size_t i = 0; i < faces.size(); ++i)
    {
        const float dx = i == 0 ? 0.0f : 0.05f * float(i % 7) - 0.15f, dy = i == 0 ? 0.0f : 0.04f * float(i % 5) - 0.1f;
        const Vector3f at(0.0f, -5.0f - 0.1f * float(i), 0.5f);
        if (room.Face(faces[i].c_str(), at,
                      Vector3f(dx, dy + 5.0f + 0.1f * float(i), -kCameraDistance) - Vector3f(0, 0, 0.5f),
                      StartsLocked(faces[i]), touched) == nullptr)
            return false;
    }
    // The weights and items: pickups, locked until the chains wake them.
    for (int k = 1; k <= 10; ++k)
    {
        const std::string name = k <= 6 ? Numbered("weight", k) : Numbered("item", k);
        if (room.Held(name, 0, ("ITEM_SHIP_TABLE_" + std::to_string(k)).c_str()) == nullptr)
            return false;
    }
    // The receivers, each taking its weight or item; the first four active, and the ninth (the
    // weights' order needs its item before the third weight, whose chain wakes it again).
    for (int k = 1; k <= 10; ++k)
    {
        auto* receiving =
            room.Item<Game::PuzzleItemReceiveInventory>(Numbered("receiver", k), kReceiver, k <= 4 || k == 9 ? 2 : 0);
        if (receiving == nullptr)
            return false;
        receiving->items->Add(room.HeldItem(k <= 6 ? Numbered("weight", k) : Numbered("item", k)));
        receiving->hints->Add(System::String::FromUtf8(("SHIP_HINT_RECEIVER" + std::to_string(k)).c_str()));
        receiving->hintAvailable = false;
    }
    // The puzzle items as buttons; the animated items active.
    for (int k = 1; k <= 20; ++k)
    {
        const std::string name = k <= 16 ? Numbered("puzzleItem", k) : Numbered("animatedItem", k - 16);
        // The second item starts active: the sixth item's chain puts it to rest before any chain
        // wakes it.
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, k == 2 || k > 16 ? 2 : 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        button->hints->Add(System::String::FromUtf8(("SHIP_HINT_ITEM" + std::to_string(k)).c_str()));
        button->hintAvailable = false;
    }
    // The third part is a puzzle item too: the sixth item's chain puts it to rest.
    if (room.Item<Game::PuzzleItemButton>(T("animatedPart3"), kButton, 1) == nullptr)
        return false;
    // The slider: along the board, gated until the ninth item is solved.
    auto* slider = room.Item<Game::SpringSliderPuzzleItem>(T("springSlider"), kSlider, 0);
    if (slider == nullptr)
        return false;
    slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    slider->length = 0.8f;
    slider->hints->Add(System::String::FromUtf8("SHIP_HINT_SLIDER"));
    slider->hintAvailable = false;
    // What the chains show and hide.
    for (int k = 1; k <= 10; ++k)
        if (auto* v = room.Add<Game::VisibilityController>(
                *room.Object(k <= 6 ? Numbered("placedWeight", k) : Numbered("placedItem", k)), kVisibility))
            v->visible = false;
    for (const std::string& name : {std::string(kFinaleObject7), std::string(kFinaleObject6),
                                    std::string(kFinaleObject8), T("visibleObject8"), T("animatedPart12")})
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            // In the whole Ship the second section's finale objects start as it left them: hidden
            // until its finale shows them.
            if (!room.Whole() || !SharedName(name))
                v->visible = name == kFinaleObject7 || name == kFinaleObject6 || name == kFinaleObject8;
    if (!room.Ok())
        return false;
    for (const auto& [k, object] : Clips())
        room.Clip(object, ClipName(k).c_str());
    if (!room.Ok())
        return false;
    // The table, the clip player, the music.
    if ((fault != kNoScales && room.Add(*room.Object(T("roundTable")), kScales) == nullptr) ||
        room.Add(*room.Object(kAmbientSoundObject), kClips) == nullptr || !room.Moods(kMusic, {kFinaleMood}))
        return false;
    // The closing cutscene and its camera; its controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscene's controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera"));
    GameObject* cutsceneObject = room.Object(T("cutsceneObject"));
    if (camera == nullptr || cutsceneObject == nullptr || OneTrackCutscene(room, *cutsceneObject, kCutscene) == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    // The sway: the body, the bobbing and rocking objects, three lamps.
    auto* sway = room.Add<Game::ShipSway>(room.Plain("Ship.Weights.Sway", Vector3f(0.0f, 0.0f, 0.0f)), kSway);
    if (sway == nullptr || !room.Ok())
        return false;
    sway->body = Wrap<TarvoEngine::GameObject>(room.Object(kBody))->get_transform();
    sway->bobObject1 = Wrap<TarvoEngine::GameObject>(room.Object(kBob[0]));
    sway->bobObject2 = Wrap<TarvoEngine::GameObject>(room.Object(kBob[1]));
    sway->rockObject1 = Wrap<TarvoEngine::GameObject>(room.Object(kRock[0]));
    sway->rockObject2 = Wrap<TarvoEngine::GameObject>(room.Object(kRock[1]));
    sway->bodyAngleA = 1.5f;
    sway->bodyAngleB = 0.5f;
    sway->bobDistance = 0.1f;
    qv::Ref<TarvoEngine::Light> lamps[3];
    for (int i = 0; i < 3; ++i)
    {
        Component* light = room.AddComponent(*room.Object(kLamps[i]), "Light");
        if (light == nullptr)
            return false;
        lamps[i] = Wrap<TarvoEngine::Light>(light);
    }
    sway->light1 = lamps[0];
    sway->light2 = lamps[1];
    sway->light3 = lamps[2];
    // The rail slider between its two ends, a rail longer than its radius.
    auto* rail = room.Add<Game::ShipRailSlider>(*room.Object(kRailSliderName), kRailSlider);
    if (rail == nullptr || !room.Ok())
        return false;
    rail->railEndA = Wrap<TarvoEngine::GameObject>(room.Object(kRailEnds[0]))->get_transform();
    rail->railEndB = Wrap<TarvoEngine::GameObject>(room.Object(kRailEnds[1]))->get_transform();
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    std::map<std::string, std::string> objects = {{"slider", T("springSlider")}};
    for (int k = 1; k <= 10; ++k)
    {
        objects[(k <= 6 ? "weight" : "item") + std::to_string(k)] =
            k <= 6 ? Numbered("weight", k) : Numbered("item", k);
        objects["receiver" + std::to_string(k)] = Numbered("receiver", k);
    }
    for (int k = 1; k <= 16; ++k)
        objects["item-" + std::to_string(k)] = Numbered("puzzleItem", k);
    return objects;
}

// Where the slider is dragged to: past its end, so it stops there.
const std::map<std::string, Vector3f>& ReplayPoints()
{
    static const std::map<std::string, Vector3f> points = []
    {
        Vector3f at;
        PlaceOf(T("springSlider"), at);
        return std::map<std::string, Vector3f>{{"slider-end", at + Vector3f(1.6f, 0.0f, 0.0f)}};
    }();
    return points;
}

// The same point where the slider stands in the scene built (in the whole Ship, under its corner's root).
bool ReplayPoint(const Built& built, const std::string& name, Vector3f& at)
{
    GameObject* slider = built.shapes == nullptr ? nullptr : FindShape(*built.shapes, T("springSlider"));
    if (name != "slider-end" || slider == nullptr || slider->QueryTransform() == nullptr)
        return false;
    at = slider->QueryTransform()->GetPosition() + Vector3f(1.6f, 0.0f, 0.0f);
    return true;
}

// The playthrough's table: each row a step of the player's and the frames its chain needs to
// settle, ending on the moment it names; the faces are where the camera stands when the row begins.
std::vector<Playthrough::Step> ReplaySteps(const Built&)
{
    using namespace Playthrough;
    const std::string main = T("mainFace"), seventh = Numbered("face", 7), eighth = Numbered("face", 8),
                      ninth = Numbered("face", 9), tenth = Numbered("face", 10);
    auto take = [](const char* what, const std::string& face) {
        return std::vector<Step>{Tap(what, face, 2), Wait(78), HudTap("prompt", 2), Wait(20)};
    };
    const std::string begin = std::string(ShipRoom::WeightsCorner().hostName) + " CallInput Begin";
    const std::vector<std::vector<Step>> rows = {
        // "Begin": six faces unlocked, the first weight awake (checkpoint 1).
        {Wait(10), Message(begin), Wait(10), Moment("begun")},
        // The first weight taken, its prompt closed (checkpoint 2).
        {Tap("weight1", main, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("weight-taken")},
        // On the second weight's receiver: not its weight, it stays in the strip.
        {HudDrag("slot0", "receiver2", main, 22), Wait(30), Moment("wrong-refused")},
        // On its own: side A loaded, its clip, back to the main face, the third part's clip, the first
        // receiver solved (checkpoint 3).
        {HudDrag("slot0", "receiver1", main, 22), Wait(40), Look("side-a"), Wait(200), Moment("first-placed")},
        // The second item: two faces unlocked, the seventh item and the slider awake.
        {Tap("item-2", main, 2), Wait(20), Moment("second-item")},
        // The seventh item taken (its receiver offered), then dropped on its resting receiver: only
        // recorded, it stays in the strip.
        {Tap("item7", main, 2), Wait(78), HudTap("prompt", 2), Wait(20), HudDrag("slot0", "receiver7", main, 22),
         Wait(30), Moment("item7-kept")},
        // The sixth item: the seventh receiver active, the eighth part's clip (checkpoint 4).
        {Tap("item-6", main, 2), Wait(60), Moment("receiver7-active")},
        // The seventh item placed: its receiver solved and put to rest, the tenth item awake.
        {HudDrag("slot0", "receiver7", main, 22), Wait(30), Moment("item7-placed")},
        // The tenth item: its placed item's clip, the camera to the seventh face, two clips, the
        // second weight awake (checkpoint 5).
        {Tap("item-10", main, 2), Wait(150), Moment("weight2-freed")},
        // The second weight taken (checkpoint 6) and placed: side B loaded, its clip, back to the
        // main face, its receiver solved, the eighth part's clip (checkpoint 7).
        {Tap("weight2", seventh, 2), Wait(78), HudTap("prompt", 2), Wait(20), Moment("weight2-taken")},
        {HudDrag("slot0", "receiver2", seventh, 22), Wait(40), Look("side-b"), Wait(200), Moment("weight2-placed")},
    };
    // The third to sixth weights and the items that free them; each row's first steps, then its own.
    const std::vector<std::pair<std::vector<Step>, std::vector<Step>>> later = {
        // The eighth item taken and placed: the eleventh item awake.
        {take("item8", main), {HudDrag("slot0", "receiver8", main, 22), Wait(30), Moment("item8-placed")}},
        // The eleventh item frees the third weight and the ninth item (checkpoint 8).
        {{}, {Tap("item-11", main, 2), Wait(150), Moment("weight3-freed")}},
        // The third weight taken (checkpoint 9), the fourth item (12), the fifth (the fourth weight's
        // ready state), the ninth (the slider may slide).
        {take("weight3", eighth),
         {Tap("item-4", eighth, 2), Wait(20), Tap("item-5", eighth, 2), Wait(20), Tap("item-9", eighth, 2), Wait(20),
          Moment("slider-free")}},
        // The slider dragged to its end: solved, the ninth item to place awake; taken and placed.
        {{Drag("slider", "slider-end", eighth, 30), Wait(40), Moment("slider-solved")}, {}},
        {take("item9", eighth), {HudDrag("slot1", "receiver9", eighth, 22), Wait(30), Moment("item9-placed")}},
        // The twelfth item frees the fourth weight (checkpoint 11); taken, it makes the third ready.
        {{Tap("item-12", eighth, 2), Wait(150), Moment("weight4-freed")}, take("weight4", ninth)},
        {{Wait(40), Moment("weight3-ready")}, {}},
        // The third weight placed (checkpoint 10), then the fourth (13).
        {{HudDrag("slot0", "receiver3", ninth, 22), Wait(260), Moment("weight3-placed")},
         {HudDrag("slot0", "receiver4", main, 22), Wait(260), Moment("weight4-placed")}},
        // The seventh item wakes the tenth item, taken and placed: the thirteenth item awake.
        {{Tap("item-7", main, 2), Wait(20)}, take("item10", main)},
        {{HudDrag("slot0", "receiver10", main, 22), Wait(30), Moment("item10-placed")}, {}},
        // The thirteenth item frees the fifth weight (checkpoint 14); taken (15), it wakes the sixth.
        {{Tap("item-13", main, 2), Wait(150), Moment("weight5-freed")}, take("weight5", tenth)},
        // The sixth taken: hidden, the last receivers active, the fifth weight ready (16).
        {take("weight6", tenth), {Wait(40), Moment("last-receivers")}},
        // The fifth weight placed first: back to the main face (checkpoint 17).
        {{HudDrag("slot0", "receiver5", tenth, 22), Wait(220), Moment("weight5-placed")}, {}},
        // The sixth weight second: the closing cutscene, 2 s held, the closing clips, "End", the mood.
        {{HudDrag("slot0", "receiver6", main, 22), Wait(120), Look("closing"), Wait(380), Moment("end")}, {}},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    for (const auto& [a, b] : later)
    {
        steps.insert(steps.end(), a.begin(), a.end());
        steps.insert(steps.end(), b.begin(), b.end());
    }
    return steps;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built), ReplayPoints());
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "weight5-placed", folder, "ship-weights", error);
}
} // namespace ShipWeightsPart

namespace ShipRoom
{
const Corner& WeightsCorner()
{
    using namespace ShipWeightsPart;
    static const Corner corner{
        "ShipWeights",
        "Ship.Weights.Graph",
        "ship-weights",
        {{"ship-weights",
          "the Ship's weights table (tools/datagen/content/ShipWeightsPart.cpp on ShipRoom.h): the "
          "Ship_RoundTableWeights graph's 95 objects on the room frame, the ship's sway and its rail slider; its "
          "replay in ship-weights.touches, ship-weights.moments and ship-weights-continue.touches (after the fifth "
          "weight's placing)",
          kPlain},
         {"ship-weights-no-scales", "ship-weights with the table without its Scales", kNoScales}},
        &Game::Ship_RoundTableWeightsComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type, &Game::Cutscene::s_Type,
         &Game::Scales::s_Type, &Game::SpringSliderPuzzleItem::s_Type, &Game::RandomClipPlayer::s_Type,
         &Game::MusicManager::s_Type, &Game::ShipSway::s_Type, &Game::ShipRailSlider::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Ship/Ship_RoundTableWeights.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps,
        &ReplayPoint};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 9);
    return corner;
}
} // namespace ShipRoom
