// The Seance table (variants "seance-table", "seance-table-broken") on the room frame (SeanceRoom.h):
// every name the Seance_Table graph looks up (Game/Graphs/Seance/SeanceData.def) on exactly one object
// with its role's components, on one board before the main camera seen from 16 faces whose views stand
// where the start face's does (so a touch lands alike whichever face the camera is on). The card place
// is a tarot card receiver over a card area of three slots (their boxes' colliders off, so a touch
// reaches the place) with three cards, each brought by a card item in the strip that stays there: a
// drop lays that card where it lands, in a slot or back at its start. The chalkboard reads the area;
// its four riddles are the three cards in four orders. The solved pieces are buttons (the first two of
// each chain active), the two items to take are pickups, the item the graph hands over is out of sight,
// the two receivers want it and the last pickup's item. The faces the graph unlocks start locked, the
// cutscenes are half a second long except the closing's (six seconds, so its black is seen before the
// level ends). The broken variant renames the particles' object, takes the locked piece's puzzle item
// away and makes the closing's end face one without a view. The replay (seance-table.touches, .moments,
// and the -continue run from after the second riddle, which goes on at the third: the board keeps its
// riddle in the save) plays the card before the release, the item in the wrong state, the release,
// one wrong card, the four riddles and the rest to the level's end (Tests/Classes/PlayerEndToEnd.py,
// cases player_e2e_seance_table*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Seance/Seance_Table.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Scripts/Nodes/MoodAndStopNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemChalkboard.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/SeanceRoom.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace SeanceTablePart
{
using namespace SeanceRoom;
namespace
{
#define SEANCE_DATA(id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Seance/SeanceData.def"
#undef SEANCE_DATA

enum Fault
{
    kPlain,
    kBroken, // the particles' object renamed, the locked piece without its puzzle item, the end face viewless
};

enum Own : size_t
{
    kButton = kCornerScripts,
    kReceiver,
    kCardReceiver,
    kCardArea,
    kCard,
    kChalkboard,
    kCutscene,
    kSolvedEvent,
    kDropEvent,
    kCardEvent,
    kClipPlayer,
    kMessageBox,
    kMusic,
    kLevelEnd,
    kLevelEndGroup,
    kOwnCount
};

constexpr const char* kStartFace = "Seance.Table.StartFace";
constexpr const char* kRenamedParticles = "Seance.Table.Object165 Renamed";
constexpr const char* kMessageRoot = "Seance.Table.MessageBox";
constexpr const char* kMessageGrey = "Seance.Table.MessageGrey";
constexpr const char* kSparks = "Seance.Table.Sparks";
constexpr const char* kLevelEndName = "Seance.Table.LevelEnd";
constexpr float kClipSeconds = 0.25f;
// The first item's clip outlasts the picked-up item's presentation, so the item it hands over is
// presented after it.
constexpr float kLongClipSeconds = 2.5f;
constexpr float kClosingSeconds = 6.0f;

constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
constexpr Vector3f kSmall{0.5f, 0.5f, 0.3f};

// The touched row (the middle column stays free: the frame's own check casts a ray down it).
struct Touched
{
    const char* name;
    const char* shortName;
    Vector3f at;
    float rgb[3];
};
const Touched kTouched[] = {
    {kTableObject7, "tr35", {-7.5f, 3.0f, 0.0f}, {0.9f, 0.3f, 0.3f}},
    {kTableObject88, "tr88", {-6.0f, 3.0f, 0.0f}, {0.9f, 0.6f, 0.3f}},
    {kTableObject138, "tr138", {-4.5f, 3.0f, 0.0f}, {0.9f, 0.9f, 0.3f}},
    {kTableObject139, "tr139", {-3.0f, 3.0f, 0.0f}, {0.6f, 0.9f, 0.3f}},
    {kTableObject62, "tr62", {-1.5f, 3.0f, 0.0f}, {0.3f, 0.9f, 0.3f}},
    {kTableObject16, "tr16", {1.5f, 3.0f, 0.0f}, {0.3f, 0.9f, 0.6f}},
    {kTableObject22, "tr22", {3.0f, 3.0f, 0.0f}, {0.3f, 0.9f, 0.9f}},
    {kTableObject23, "tr24", {4.5f, 3.0f, 0.0f}, {0.3f, 0.6f, 0.9f}},
    {kTableObject25, "tr27", {6.0f, 3.0f, 0.0f}, {0.3f, 0.3f, 0.9f}},
    {kTableObject39, "tr40", {7.5f, 3.0f, 0.0f}, {0.6f, 0.3f, 0.9f}},
    {kTableObject52, "tr52", {-7.5f, 1.3f, 0.0f}, {0.9f, 0.3f, 0.9f}},
    {kTableObject76, "tr76", {-6.0f, 1.3f, 0.0f}, {0.9f, 0.9f, 0.9f}},
    {kTableObject29, "tr41", {-4.5f, 1.3f, 0.0f}, {0.5f, 0.9f, 0.5f}},
    {kTableObject14, "receiver-1", {-3.0f, 1.3f, 0.0f}, {0.5f, 0.5f, 0.5f}},
    {kTableObject37, "receiver-2", {-1.5f, 1.3f, 0.0f}, {0.4f, 0.4f, 0.6f}},
};
// The pieces solved by a tap, and their starting states (the chains' heads active).
struct ButtonAt
{
    const char* name;
    int state;
};
const ButtonAt kButtons[] = {{kTableObject7, 2},  {kTableObject88, 0}, {kTableObject138, 0}, {kTableObject139, 0},
                             {kTableObject62, 0}, {kTableObject16, 0}, {kTableObject22, 2},  {kTableObject23, 0},
                             {kTableObject25, 0}, {kTableObject39, 0}, {kTableObject52, 0}};
// Items the chains only give states and hints (a button no one touches), and their states.
const ButtonAt kPlainItems[] = {{kTableObject8, 2},  {kTableObject13, 0}, {kTableObject15, 2}, {kTableObject18, 0},
                                {kTableObject46, 2}, {kTableObject86, 2}, {kTableObject137, 0}};
const char* const kSolvedSources[] = {kTableObject88,  kTableObject7,  kTableObject62, kTableObject76, kTableObject138,
                                      kTableObject139, kTableObject16, kTableObject22, kTableObject23, kTableObject25,
                                      kTableObject39,  kTableObject29, kTableObject52};

// The card place, its slots and the cards' starts, right of the middle.
constexpr Vector3f kPlaceAt{4.5f, 1.3f, 0.5f};
constexpr Vector3f kPlaceSize{4.6f, 1.4f, 0.2f};
constexpr Vector3f kSlotSize{1.2f, 1.2f, 1.0f};
constexpr float kSlotX[3] = {3.0f, 4.5f, 6.0f};
constexpr float kSlotY = 1.3f, kSlotZ = 0.2f, kCardStartY = -0.8f;
constexpr Vector3f kCardSize{0.8f, 1.0f, 0.1f};
const char* const kCards[] = {"Seance.Table.CardA", "Seance.Table.CardB", "Seance.Table.CardC"};
const char* const kSlots[] = {"Seance.Table.Slot1", "Seance.Table.Slot2", "Seance.Table.Slot3"};
struct Held
{
    const char* name;
    float rgb[3];
    const char* displayKey;
};
// The card items, in the strip from the start in this order.
const Held kCardItems[] = {
    {"Seance.Table.CardItemA", {0.9f, 0.2f, 0.2f}, "ITEM_SEANCE_TABLE_CARD_A"},
    {"Seance.Table.CardItemB", {0.2f, 0.9f, 0.2f}, "ITEM_SEANCE_TABLE_CARD_B"},
    {"Seance.Table.CardItemC", {0.2f, 0.2f, 0.9f}, "ITEM_SEANCE_TABLE_CARD_C"},
};
// The riddles: the cards of slots 1, 2 and 3 (indices into kCards).
constexpr int kRiddles[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}};

// The other pickups and the item the graph hands over (out of sight), after the card items.
const Held kPickups[] = {
    {kTableObject76, {0.9f, 0.9f, 0.9f}, "ITEM_SEANCE_TABLE_FIRST"},
    {kTableObject21, {0.9f, 0.7f, 0.2f}, "ITEM_SEANCE_TABLE_MARKED"},
    {kTableObject29, {0.5f, 0.9f, 0.5f}, "ITEM_SEANCE_TABLE_LAST"},
};

// The objects no touch reaches, in rows below and above the board (the shapes and the objects alike).
const char* const kUntouched[] = {kTableObject1,   kTableObject17,  kTableObject28,  kTableObject48,  kTableObject106,
                                  kTableObject113, kTableObject140, kTableObject78,  kTableObject50,  kTableObject20,
                                  kTableObject67,  kTableObject68,  kTableObject69,  kTableObject30,  kTableObject99,
                                  kTableObject100, kTableObject101, kTableObject102, kTableObject103, kTableObject70,
                                  kTableObject11,  kTableObject8,   kTableObject13,  kTableObject15,  kTableObject18,
                                  kTableObject46,  kTableObject86,  kTableObject137, kTableObject98,  kTableObject162,
                                  kTableObject165};
Vector3f UntouchedAt(size_t i)
{
    static const float kRows[] = {-2.2f, -3.3f, 4.4f, -1.1f};
    const size_t row = i / 10, column = i % 10;
    const float x = column < 5 ? -7.5f + 1.5f * float(column) : 1.5f + 1.5f * float(column - 5);
    return Vector3f(row == 3 ? -7.5f + 1.5f * float(column) : x, kRows[row], 0.0f);
}
Vector3f PlaceOf(const char* name)
{
    for (size_t i = 0; i < std::size(kUntouched); ++i)
        if (std::string(kUntouched[i]) == name)
            return UntouchedAt(i);
    for (const Touched& t : kTouched)
        if (std::string(t.name) == name)
            return t.at;
    return Vector3f(0.0f, -30.0f, 0.0f);
}

// The clips on their targets.
const char* const kAnimated[][2] = {
    {kTableObject28, kTableClip1},  {kTableObject20, kTableClipA},   {kTableObject20, kTableClipB},
    {kTableObject113, kTableClip4}, {kTableObject106, kTableClip5},  {kTableObject1, kTableClip8},
    {kTableObject17, kTableClip9},  {kTableObject140, kTableClip12}, {kTableObject48, kTableClip13},
    {kTableObject16, kTableClip27}, {kTableObject23, kTableClip62},  {kTableObject50, kTableClip84},
    {kTableObject78, kTableClip104}};
const char* const kSounding[] = {kTableObject20, kTableObject67, kTableObject68,  kTableObject69,
                                 kTableObject70, kTableObject21, kTableObject138, kTableObject16,
                                 kTableObject29, kTableObject37, kTableObject50};
// The objects the graph shows and hides, and whether each starts shown.
struct Shown
{
    const char* name;
    bool visible;
};
const Shown kShown[] = {{kTableObject67, false}, {kTableObject68, false}, {kTableObject69, false},
                        {kTableObject62, false}, {kTableObject25, false}, {kTableObject30, false},
                        {kTableObject39, false}, {kTableObject99, true},  {kTableObject100, true},
                        {kTableObject101, true}, {kTableObject102, true}, {kTableObject103, true}};
struct FaceAt
{
    const char* name;
    bool locked;
};
// The start face (a frame object) first, then the graph's (the master's face and the closing's locked).
const FaceAt kFaces[] = {
    {kStartFace, false},      {kTableObject107, true},  {kTableObject44, true},   {kTableObject114, false},
    {kTableObject112, false}, {kTableObject111, false}, {kTableObject109, false}, {kTableObject110, false},
    {kTableObject134, false}, {kTableObject65, false},  {kTableObject135, false}, {kTableObject2, false},
    {kTableObject34, false},  {kTableObject54, false},  {kTableObject55, false},  {kTableObject56, false}};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};
const char* const kCutscenes[] = {kTableObject136, kTableObject3,  kTableObject5, kTableObject125,
                                  kTableObject33,  kTableObject51, kTableObject96};

bool Shapes(SmokeRoom::Content& shapes, int)
{
    for (const Touched& t : kTouched)
        if (Box(shapes, t.name, t.at, kItem, t.rgb, true) == nullptr)
            return false;
    const float grey[3] = {0.45f, 0.45f, 0.5f};
    for (size_t i = 0; i < std::size(kUntouched); ++i)
        if (Box(shapes, kUntouched[i], UntouchedAt(i), kSmall, grey, false) == nullptr)
            return false;
    const float placeRgb[3] = {0.25f, 0.2f, 0.3f};
    if (Box(shapes, kTableObject19, kPlaceAt, kPlaceSize, placeRgb, true) == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
        if (Box(shapes, kCards[i], Vector3f(kSlotX[i], kCardStartY, 0.0f), kCardSize, kCardItems[i].rgb, true) ==
            nullptr)
            return false;
    // The held items: the card items' and the handed-over item's pickups out of sight; the other two on the board.
    int index = 0;
    for (const Held& h : kCardItems)
    {
        if (Box(shapes, h.name, Vector3f(-20.0f - 2.0f * float(index), 0.0f, 0.0f), kItem, h.rgb, true) == nullptr ||
            !HeldModel(shapes, h.name, index, h.rgb))
            return false;
        ++index;
    }
    if (Box(shapes, kTableObject21, Vector3f(-30.0f, 0.0f, 0.0f), kItem, kPickups[1].rgb, true) == nullptr)
        return false;
    for (const Held& h : kPickups)
        if (!HeldModel(shapes, h.name, index++, h.rgb))
            return false;
    for (const auto& [object, clip] : kAnimated)
    {
        const float seconds = clip == kTableClip12 ? kLongClipSeconds : kClipSeconds;
        if (!LiftClip(shapes, clip, PlaceOf(object), seconds, Vector3f(0.0f, 0.3f, 0.0f)))
            return false;
    }
    return MessageBoxGrey(shapes, kMessageGrey) &&
           ColourMaterial(shapes, kSparks, ColorRGBAf(1.0f, 0.8f, 0.2f, 1.0f)) != nullptr;
}

Camera* DisabledCamera(Room& room, GameObject& go)
{
    auto* camera = static_cast<Camera*>(room.AddComponent(go, "Camera"));
    if (camera == nullptr)
        return nullptr;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    return camera;
}

template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

void Hinted(Game::PuzzleItem* item, const std::string& name)
{
    const std::string key = "SEANCE_TABLE_HINT_" + name.substr(name.rfind('.') + 1);
    item->hints->Add(System::String::FromUtf8(key.c_str()));
    item->hintAvailable = false;
}

bool Faces(Room& room, int fault)
{
    std::vector<std::string> items;
    for (const Touched& t : kTouched)
        items.emplace_back(t.name);
    items.emplace_back(kTableObject19);
    for (const char* card : kCards)
        items.emplace_back(card);
    float x = -8.0f;
    for (const FaceAt& f : kFaces)
    {
        const Vector3f at(x += 1.0f, -4.6f, 0.5f);
        if (fault == kBroken && f.name == kTableObject44)
        {
            // The closing's end face without a view: a cutscene ending there is refused.
            auto* face = room.Add<Game::Face>(room.Plain(f.name, at), kFace);
            if (face == nullptr)
                return false;
            face->Lock();
            continue;
        }
        if (room.Face(f.name, at, kView - at, f.locked, items) == nullptr)
            return false;
    }
    return room.Ok();
}

bool Cards(Room& room)
{
    GameObject* areaObject = room.Object(kTableObject11);
    GameObject* placeObject = room.Object(kTableObject19);
    GameObject* boardObject = room.Object(kTableObject70);
    if (areaObject == nullptr || placeObject == nullptr || boardObject == nullptr)
        return false;
    auto* area = room.Add<Game::PuzzleItemTarotCardArea>(*areaObject, kCardArea);
    if (area == nullptr)
        return false;
    area->SetState(2);
    Hinted(area, kTableObject11);
    area->hintAvailable = true;
    for (int i = 0; i < 3; ++i)
    {
        // The slot's box finds the card that lands in it; its collider is off so touches reach the place.
        GameObject& slot = room.Plain(kSlots[i], Vector3f(kSlotX[i], kSlotY, kSlotZ));
        auto* box = static_cast<BoxCollider*>(room.AddComponent(slot, "BoxCollider"));
        if (box == nullptr)
            return false;
        box->SetSize(kSlotSize);
        box->SetEnabled(false);
        area->GetSlot(i)->bounds = Wrap<TarvoEngine::BoxCollider>(box);
    }
    auto* place = room.Item<Game::PuzzleItemTarotCardReceiver>(kTableObject19, kCardReceiver, 2);
    if (place == nullptr)
        return false;
    room.Add(*placeObject, kCardEvent);
    std::vector<Game::PuzzleItemTarotCard*> cards;
    for (int i = 0; i < 3; ++i)
    {
        auto* card = room.Item<Game::PuzzleItemTarotCard>(kCards[i], kCard, 2);
        Game::InventoryItem* item = room.Held(kCardItems[i].name, 0, kCardItems[i].displayKey);
        if (card == nullptr || item == nullptr)
            return false;
        card->area = area;
        card->dragHeight = kSlotY;
        area->cards->Add(card);
        room.Give(item);
        auto entry = qv::New<Game::PuzzleItemTarotCardReceiver::Entry>();
        entry->item = item;
        entry->card = card;
        place->entries->Add(entry);
        place->items->Add(item);
        cards.push_back(card);
    }
    auto* board = room.Item<Game::PuzzleItemChalkboard>(kTableObject70, kChalkboard, 2);
    if (board == nullptr)
        return false;
    board->slots = area;
    for (const auto& riddle : kRiddles)
    {
        auto r = qv::New<Game::ChalkboardRiddle>();
        r->first = cards[size_t(riddle[0])];
        r->second = cards[size_t(riddle[1])];
        r->third = cards[size_t(riddle[2])];
        board->riddles->Add(r);
    }
    return room.Ok();
}

bool Build(Room& room, int fault)
{
    if (!Faces(room, fault))
        return false;
    for (const ButtonAt& b : kButtons)
    {
        auto* button = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        Hinted(button, b.name);
    }
    for (const ButtonAt& b : kPlainItems)
    {
        // The broken room's locked piece has no puzzle item: the locked read falls to "not locked".
        if (fault == kBroken && b.name == kTableObject13)
            continue;
        auto* item = room.Item<Game::PuzzleItemButton>(b.name, kButton, b.state);
        if (item == nullptr)
            return false;
        Hinted(item, b.name);
        // The hint item whose set the riddles change has three sets.
        if (b.name == kTableObject8)
            for (int set = 0; set < 3; ++set)
            {
                auto hints = qv::New<Game::PuzzleItemHintSet>();
                const std::string key = "SEANCE_TABLE_HINT_SET_" + std::to_string(set + 1);
                hints->hints->Add(System::String::FromUtf8(key.c_str()));
                item->hintSets->Add(hints);
            }
    }
    if (!Cards(room))
        return false;
    // The pickups: the first on the board active, the last waiting for its chain; the handed-over item none.
    const int pickupStates[] = {2, 0, 0};
    for (size_t i = 0; i < std::size(kPickups); ++i)
        if (room.Held(kPickups[i].name, pickupStates[i], kPickups[i].displayKey) == nullptr)
            return false;
    struct ReceiverOf
    {
        const char* name;
        const char* item;
        int state;
    };
    const ReceiverOf receivers[] = {{kTableObject14, kTableObject21, 2}, {kTableObject37, kTableObject29, 0}};
    for (const ReceiverOf& r : receivers)
    {
        auto* receiving = room.Item<Game::PuzzleItemReceiveInventory>(r.name, kReceiver, r.state);
        if (receiving == nullptr)
            return false;
        receiving->items->Add(room.HeldItem(r.item));
        Hinted(receiving, r.name);
        room.Add(*room.Object(r.name), kDropEvent);
    }
    if (!room.Ok())
        return false;
    for (const char* name : kSolvedSources)
        room.Add(*room.Object(name), kSolvedEvent);
    for (const Shown& s : kShown)
        if (auto* v = room.Add<Game::VisibilityController>(*room.Object(s.name), kVisibility))
            v->visible = s.visible;
    for (const auto& [object, clip] : kAnimated)
        if (!room.Clip(object, clip))
            return false;
    for (const char* name : kSounding)
        if (auto* source = static_cast<AudioSource*>(room.AddComponent(*room.Object(name), "AudioSource")))
            source->SetPlayOnAwake(false);
    // K1 switches the collider of its object, K2 the light of its own.
    if (auto* collider = static_cast<BoxCollider*>(room.AddComponent(*room.Object(kTableObject86), "BoxCollider")))
        collider->SetSize(kSmall);
    if (auto* light = static_cast<Light*>(room.AddComponent(*room.Object(kTableObject98), "Light")))
        light->SetEnabled(false);
    if (auto* player = room.Add<Game::RandomClipPlayer>(*room.Object(kTableObject162), kClipPlayer))
    {
        player->clips0 = TarvoEngine::AudioClipArray::New(0);
        player->clips1 = TarvoEngine::AudioClipArray::New(0);
        player->clips2 = TarvoEngine::AudioClipArray::New(0);
    }
    if (!room.Particles(kTableObject165, kSparks, 29))
        return false;
    if (!room.Moods(kMusic, {kTableMood1, kTableMood2}))
        return false;
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (DisabledCamera(room, cutsceneCamera) == nullptr)
        return false;
    float cx = -7.0f;
    for (const char* name : kCutscenes)
    {
        Game::Cutscene* cutscene =
            OneTrackCutscene(room, room.Plain(name, Vector3f(cx += 1.0f, -5.4f, 1.0f)), kCutscene);
        if (cutscene == nullptr)
            return false;
        if (name == kTableObject96)
            cutscene->tracks->Data()[0]->duration = kClosingSeconds;
    }
    if (room.HudMessageBox(kMessageRoot, kMessageBox, kMessageGrey) == nullptr)
        return false;
    // The closing's level end records the slot's next level.
    if (AddLevelEndPanel(room, kLevelEndName, kLevelEnd, kLevelEndGroup) == nullptr)
        return false;
    // The inventory and the HUD are the frame's.
    if (room.Object(kTableObject158) != &room.Controls() || room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the inventory and the cutscenes' controller are not on ") + kGameController);
    if (fault == kBroken)
        room.Object(kTableObject165)->SetName(kRenamedParticles);
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    std::map<std::string, std::string> objects = {{"board", kTableObject70}};
    for (const Touched& t : kTouched)
        objects[t.shortName] = t.name;
    return objects;
}

// The points a card lands on: the three slots' middles on the place, and a spot of the place between
// the first two slots that no slot holds.
std::map<std::string, Vector3f> ReplayPoints()
{
    std::map<std::string, Vector3f> points;
    for (int i = 0; i < 3; ++i)
        points["card-slot-" + std::to_string(i + 1)] = Vector3f(kSlotX[i], kSlotY, kPlaceAt.z);
    points["card-between"] = Vector3f(0.5f * (kSlotX[0] + kSlotX[1]), kSlotY, kPlaceAt.z);
    return points;
}

// The same points where the place stands in the scene built (in the whole Seance, under its corner's root).
bool ReplayPoint(const Built& built, const std::string& name, Vector3f& at)
{
    const std::map<std::string, Vector3f> points = ReplayPoints();
    const auto found = points.find(name);
    if (found == points.end())
        return false;
    GameObject* place = built.shapes == nullptr ? nullptr : FindShape(*built.shapes, kTableObject19);
    const Vector3f shift = place == nullptr || place->QueryTransform() == nullptr
                               ? Vector3f()
                               : place->QueryTransform()->GetPosition() - kPlaceAt;
    at = found->second + shift;
    return true;
}

using Rows = std::vector<std::vector<Playthrough::Step>>;

// The frames a refused card's answer takes (a sound, clips A then B, the save), a riddle's face row
// (the focus, the waits, the clips, its cutscene and the reset), and the fourth's with its 10.35 s.
constexpr int kRefusedFrames = 50, kRiddleFrames = 420, kLastRiddleFrames = 900;

// A riddle answered: its three cards dropped in slot order from the strip (card item i in slot i of the
// strip); the first two are refused.
std::vector<Playthrough::Step> Riddle(int riddle)
{
    using namespace Playthrough;
    std::vector<Step> row;
    for (int slot = 0; slot < 3; ++slot)
    {
        const int card = kRiddles[riddle][slot];
        row.push_back(HudDrag("slot" + std::to_string(card), "card-slot-" + std::to_string(slot + 1), "start", 22));
        row.push_back(Wait(slot < 2 ? kRefusedFrames : riddle == 3 ? kLastRiddleFrames : kRiddleFrames));
    }
    row.push_back(Moment("riddle-" + std::to_string(riddle + 1)));
    return row;
}

struct TableRows
{
    Rows before; // to the second riddle answered (checkpoint 3), where the continued run goes on
    Rows after;
};

TableRows Table(int fault)
{
    using namespace Playthrough;
    const std::string host = std::string(TableCorner().hostName) + " CallInput ";
    const std::string face = "start";
    // A text of the graph's in the message box, closed by a touch once it has been up a second.
    auto text = [&](const std::string& name) -> std::vector<Step>
    { return {Wait(40), Look(name + "-text"), Wait(50), Tap("board", face), Wait(20), Moment(name)}; };
    auto row = [](std::vector<Step> a, const std::vector<Step>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto take = [&](const char* object) -> std::vector<Step> {
        return {Tap(object, face, 2), Wait(78), HudTap("prompt", 2), Wait(18)};
    };
    const std::string lastSlot = fault == kBroken ? "slot4" : "slot3";
    TableRows t;
    t.before = {
        // "Begin" twice: the master's face unlocked, nothing else.
        {Wait(10), Message(host + "Begin"), Wait(5), Message(host + "Begin"), Wait(10), Moment("begun")},
        // Card A on the place before the release: the text, the piece unsolved, a save (the card lies in slot 1).
        row({HudDrag("slot0", "card-slot-1", face, 22)}, text("not-released")),
        // The first pickup: its sound and clip, then the item handed over (presented, tapped away), the
        // first pickup out of the strip, the item selected (its examination left by the back button),
        // piece TR139 active (checkpoint 6).
        row(take("tr76"), {Wait(150), HudTap("prompt", 2), Wait(30), Look("item-examined"), HudTap("back", 2), Wait(40),
                           Moment("item-given")}),
        // The item (strip slot 3) on receiver 1 without its state: the wrong state's text; it stays.
        row({HudDrag("slot3", "receiver-1", face, 22)}, text("wrong-state")),
        // The release, then card B dropped between the slots: back to its start, refused.
        {Message(host + "SetPictureFlag"), Wait(5), HudDrag("slot1", "card-between", face, 22), Wait(kRefusedFrames),
         Moment("wrong-card")},
    };
    // Riddle 1's card A lies in slot 1 already: dropping it again is refused, then B and C answer it.
    t.before.push_back(Riddle(0));
    t.before.push_back(Riddle(1));
    t.after = {
        Riddle(2),
        Riddle(3),
        // The chain to receiver 1: TR35 (TR88 active, a save), TR88 (TR138 active), TR138 (receiver 1 and
        // its hint item active, the item's state S1, checkpoint 7), TR139 (checkpoint 9).
        {Tap("tr35", face, 2), Wait(20), Tap("tr88", face, 2), Wait(20), Tap("tr138", face, 2), Wait(20),
         Tap("tr139", face, 2), Wait(20), Moment("chain")},
        // The item on receiver 1 in S1: taken, TR132 shown and active, the receiver locked, a save.
        {HudDrag("slot3", "receiver-1", face, 22), Wait(30), Moment("receiver-1")},
        // TR62: hidden, the sound, 0.5 s, the six clips, then clip 27 and checkpoint 8; TR16: checkpoint 1.
        {Tap("tr62", face, 2), Wait(90), Tap("tr16", face, 2), Wait(20), Moment("cascade")},
        // TR22 (its clip, TR24 active, a save), TR24 (TR27 shown and active, checkpoint 10), TR27 (the
        // looped clip, the panel hidden, the last pickup shown, the cutscene, then checkpoint 11).
        {Tap("tr22", face, 2), Wait(40), Tap("tr24", face, 2), Wait(20), Tap("tr27", face, 2), Wait(150),
         Moment("sequence")},
        // The last pickup taken: receiver 2 active, a save; its item (strip slot 3) on receiver 2: TR39
        // shown and active, the camera to its face, a save. (In the broken room TR62's not-locked branch
        // handed the first item back: the strip holds it before the last pickup's.)
        row(take("tr41"), {HudDrag(lastSlot, "receiver-2", face, 22), Wait(150), Moment("receiver-2")}),
        // TR40: the looped clip, the cutscene, the faces, TR52 active (checkpoint 12).
        {Tap("tr40", face, 2), Wait(150), Moment("last-active")},
        // TR52: the light, the sound, the closing; black 4.5 s later; checkpoint 13 and the level's end.
        {Tap("tr52", face, 2), Wait(320), Look("closing-black"), Wait(160), Moment("end")},
    };
    return t;
}

std::vector<Playthrough::Step> Flat(const Rows& rows)
{
    std::vector<Playthrough::Step> steps;
    for (const std::vector<Playthrough::Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

std::vector<Playthrough::Step> ReplaySteps(const Built& built)
{
    const TableRows t = Table(built.fault);
    Rows rows = t.before;
    rows.insert(rows.end(), t.after.begin(), t.after.end());
    return Flat(rows);
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built), ReplayPoints());
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // The continued run (seance-table-continue) goes on at the third riddle after the second riddle's
    // checkpoint: the board keeps its riddle in the save.
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, "riddle-2", folder, "seance-table", error);
}
} // namespace
} // namespace SeanceTablePart

const SeanceRoom::Corner& SeanceRoom::TableCorner()
{
    using namespace SeanceTablePart;
    static const Corner corner{
        "SeanceTable",
        "Seance.Table.Graph",
        "seance-table",
        {{"seance-table",
          "the Seance table (tools/datagen/content/SeanceTablePart.cpp on SeanceRoom.h): the Seance_Table graph's 74 "
          "names with the components its chains reach, the card place over a three-slot card area, the chalkboard's "
          "four riddles, its 15 faces, seven cutscenes and the graph's host with its saver; its replay in "
          "seance-table.touches, seance-table.moments and seance-table-continue.touches",
          kPlain},
         {"seance-table-broken",
          "seance-table with the particles' object named otherwise, the locked piece without its puzzle item and the "
          "closing's end face without a view",
          kBroken, false}},
        &Game::Seance_TableComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::PuzzleItemReceiveInventory::s_Type,
         &Game::PuzzleItemTarotCardReceiver::s_Type, &Game::PuzzleItemTarotCardArea::s_Type,
         &Game::PuzzleItemTarotCard::s_Type, &Game::PuzzleItemChalkboard::s_Type, &Game::Cutscene::s_Type,
         &Game::PuzzleItemSolvedEvent::s_Type, &Game::InventoryDroppedOnReceiverEvent::s_Type,
         &Game::TarotCardPlacedEvent::s_Type, &Game::RandomClipPlayer::s_Type, &Game::MessageBox::s_Type,
         &Game::MusicManager::s_Type, &Game::LevelEndPanel::s_Type, &Game::PanelGroupAlpha::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Seance/Seance_Table.literals.inc"
#undef GRAPH_LITERAL
        },
        5,
        {},
        &Shapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps,
        &ReplayPoint};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 15);
    return corner;
}
