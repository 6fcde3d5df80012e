/*
 * Lays out a card table seen from straight above and writes the touches that play it: two cards
 * dragged onto slots, then three keys tapped. BuildShapes draws the boxes first; Build looks them
 * up by name, adds the scripts and links them, and records the places in Built, from which
 * WritePlaythrough projects its finger points. The links set the order inside Build: the face
 * comes before the items listed on it, the area before the cards that point to it, and the cards
 * before the receiver's entry. The table lies in the xz plane, with y pointing up at the camera.
 */
#include "tools/datagen/content/CardTableRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/CardTableCheck.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButtonMaze.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDialStopButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemKeypad.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/SphereCollider.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cstdio>

namespace CardTableRoom
{
namespace
{
// Shared by the main camera and the face's view, which have to stand at the same point.
constexpr float kCameraHeight = 10.0f;
// The height cards are dragged and lie at.
constexpr float kCardHeight = 0.3f;
// The sphere around this point holds the slots' centres: slots 1 and 3 are about 6.95 away, within
// the radius of 9. The camera, about 10.9 away, stays outside it. Key 3 (about 8.6) falls inside,
// keys 1 and 2 do not, so a change of centre or radius also changes which touches cross the
// sphere.
constexpr Vector3f kAreaAt{-1.5f, 0.0f, -4.0f};
constexpr float kAreaRadius = 9.0f;
// At card height, so a card dragged level onto a slot ends at the middle of its volume. The slots
// are 3.5 apart and 2.2 wide, which leaves gaps of 1.3.
constexpr Vector3f kSlotAt[3] = {{-5.0f, kCardHeight, 2.0f}, {-1.5f, kCardHeight, 2.0f}, {2.0f, kCardHeight, 2.0f}};
// The same 2.2 x 3.2 footprint as the drawn slot marks, so change both together. A card of 1.6 x
// 2.4 fits inside, and the height of 2 reaches from y -0.7 to 1.3.
constexpr Vector3f kSlotSize{2.2f, 2.0f, 3.2f};
// Used for the drawn keys and for the taps. Keys of 1.5 at steps of 2.5 leave 1 unit between
// neighbours.
constexpr Vector3f kKeyAt[3] = {{7.0f, kCardHeight, 2.5f}, {7.0f, kCardHeight, 0.0f}, {7.0f, kCardHeight, -2.5f}};

// One drawn box; `collider` is off for the slot marks, which are only painted places on the table.
struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// Build takes the cards' places from rows 3 and 4, so rows added before them shift that index. The
// keys span y 0.2 to 0.4 and the keypad's top is at 0.1, so a ray from above meets a key before
// the panel.
const Shape kShapes[] = {
    {"Card.SlotMark1", {-5.0f, -0.1f, 2.0f}, {2.2f, 0.1f, 3.2f}, {0.25f, 0.25f, 0.3f}, false},
    {"Card.SlotMark2", {-1.5f, -0.1f, 2.0f}, {2.2f, 0.1f, 3.2f}, {0.25f, 0.25f, 0.3f}, false},
    {"Card.SlotMark3", {2.0f, -0.1f, 2.0f}, {2.2f, 0.1f, 3.2f}, {0.25f, 0.25f, 0.3f}, false},
    {"Card.Card1", {-4.0f, kCardHeight, -2.5f}, {1.6f, 0.1f, 2.4f}, {1.0f, 0.2f, 0.2f}, true},
    {"Card.Card2", {-1.0f, kCardHeight, -2.5f}, {1.6f, 0.1f, 2.4f}, {0.2f, 0.4f, 1.0f}, true},
    {"Card.Receiver", {-8.5f, 0.0f, 2.0f}, {2.0f, 0.2f, 2.0f}, {0.3f, 0.6f, 0.3f}, true},
    {"Card.Keypad", {7.0f, 0.0f, 0.0f}, {3.0f, 0.2f, 8.0f}, {0.4f, 0.4f, 0.45f}, true},
    {"Card.Key1", kKeyAt[0], {1.5f, 0.2f, 1.5f}, {0.9f, 0.8f, 0.3f}, true},
    {"Card.Key2", kKeyAt[1], {1.5f, 0.2f, 1.5f}, {0.9f, 0.8f, 0.3f}, true},
    {"Card.Key3", kKeyAt[2], {1.5f, 0.2f, 1.5f}, {0.9f, 0.8f, 0.3f}, true},
};

// Looking straight down, the screen's up along +z.
Quaternionf LookingDown()
{
    // The angle is in radians, a quarter turn about x: forward goes from +z to -y and up from +y
    // to +z.
    return EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f));
}
} // namespace

// Build names these classes by index (kCard, kArea and so on), so the order here has to match
// those constants.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &Game::CameraController::s_Type,
        &Game::CameraLimitsFixed::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::PuzzleItemTarotCard::s_Type,
        &Game::PuzzleItemTarotCardArea::s_Type,
        &Game::PuzzleItemTarotCardReceiver::s_Type,
        &Game::PuzzleItemKeypad::s_Type,
        &Game::CardTableCheck::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::InventoryItem::s_Type,
        &Game::PuzzleItemDialStopButton::s_Type,
        &Game::PuzzleItemButtonMaze::s_Type,
        &Game::TurnToken::s_Type,
        &Game::PushPlate::s_Type,
        &Game::PathMover::s_Type,
        &Game::LinkSet::s_Type,
    };
    return classes;
}

// The broken variant's maze tiles, far below the table (drawn, so their glow has a renderer).
const Shape kMazeTiles[] = {
    {"Card.MazeStart", {-4.0f, -40.0f, 4.0f}, {1.0f, 0.2f, 1.0f}, {0.5f, 0.5f, 0.5f}, true},
    {"Card.MazeTile", {-3.0f, -40.0f, 4.0f}, {1.0f, 0.2f, 1.0f}, {0.5f, 0.5f, 0.5f}, true},
};

// The maze tiles are drawn only when `broken` is set. Build must get the same flag, since its
// broken part looks them up by name.
bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    for (const Shape& s : kMazeTiles)
        if (broken && SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    return true;
}

// Every group of lookups and added scripts is followed by a room.Ok() test before its pointers are
// used; keep that when adding objects. On a failure the objects made so far remain in the sink.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    // A transform-only object with a box collider of `size` (the slots' volumes).
    auto volume = [&](const char* name, Vector3f at, Vector3f size) -> qv::Ref<TarvoEngine::BoxCollider>
    {
        // The object has no renderer, so the volume itself is invisible; for the table's slots the
        // marks show where it is.
        GameObject& go = CreateGameObject(name, {"Transform", "BoxCollider"});
        sink.place(go, at);
        BoxCollider* box = go.QueryComponent<BoxCollider>();
        box->SetSize(size);
        sink.addComponent(box);
        return qv::AsObject<TarvoEngine::BoxCollider>(wrap(box));
    };

    GameObject& mainCamera = CreateGameObject("Card.Camera", {"Transform", "Camera"});
    mainCamera.SetTag(5); // "MainCamera"
    Camera* main = mainCamera.QueryComponent<Camera>();
    main->SetClearFlags(kCameraClearSolidColor);
    main->SetBackgroundColor(ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f));
    main->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    sink.place(mainCamera, Vector3f(0.0f, kCameraHeight, 0.0f));
    mainCamera.QueryTransform()->SetRotation(LookingDown());
    sink.addComponent(main);
    built.mainCamera = &mainCamera;
    room.Add(mainCamera, kTouchReceiver);
    room.Add(mainCamera, kCameraController);

    // The one face, whose fixed view is where the main camera already stands.
    GameObject& faceObject = CreateGameObject("Card.Face", {"Transform"});
    sink.place(faceObject, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& view = CreateGameObject("Card.Face.View", {"Transform", "Camera"});
    view.QueryTransform()->SetParent(faceObject.QueryTransform(), Transform::kLocalPositionStays);
    // The face stands at the origin, so the view's offset from it and its world place are the same
    // numbers.
    sink.place(view, Vector3f(0.0f, kCameraHeight, 0.0f));
    view.QueryTransform()->SetRotation(LookingDown());
    Camera* viewCamera = view.QueryComponent<Camera>();
    // The view's camera only supplies a pose. Left enabled, it would render as well as the main
    // camera.
    viewCamera->SetEnabled(false);
    sink.addComponent(viewCamera);
    room.Add(view, kCameraLimits);
    room.Add(view, kFaceView);
    auto* face = room.Add<Game::Face>(faceObject, kFace);

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check of
    // touches that reach no item, and the card table check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::CardTableCheck>(controls, kCheck);
    if (!room.Ok())
        return false;
    controller->startFace = face;
    // A mask of 1 has only bit 0 set, which selects layer 0.
    controller->faceLayerMask = 1;
    controller->examineLayerMask = 1;
    controller->levelName = System::String::FromUtf8("CardTable");
    face->Locked = false;

    // Adds the touch receiver and the puzzle script to a drawn box and lists its transform among
    // the face's items. It uses `face`, so it may run only after the check above. As the result is
    // cast down unchecked, the script index must fit the caller's type.
    auto item = [&](const char* name, size_t script) -> Game::PuzzleItem*
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return nullptr;
        room.Add(*go, kTouchReceiver);
        auto* made = room.Add<Game::PuzzleItem>(*go, script);
        if (made != nullptr)
        {
            made->SetState(2);
            face->Items->Add(ManagedTransform(*go));
        }
        return made;
    };

    // The area (not one of the face's items: its sphere covers the table) and its three slots.
    GameObject& areaObject = CreateGameObject("Card.Area", {"Transform", "SphereCollider"});
    // Made by hand and not through item(), which would put the area on the face's list.
    sink.place(areaObject, kAreaAt);
    SphereCollider* sphere = areaObject.QueryComponent<SphereCollider>();
    sphere->SetRadius(kAreaRadius);
    sink.addComponent(sphere);
    auto* area = room.Add<Game::PuzzleItemTarotCardArea>(areaObject, kArea);
    if (!room.Ok())
        return false;
    area->SetState(2);
    area->dragHeight = kCardHeight;
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "Card.Slot" + std::to_string(i + 1);
        // Slots count from 0 here and from 1 in the object names: slot 0 gets the volume
        // Card.Slot1.
        area->GetSlot(i)->bounds = volume(name.c_str(), kSlotAt[i], kSlotSize);
        built.slots[i] = kSlotAt[i];
    }
    Game::PuzzleItemTarotCard* cards[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = "Card.Card" + std::to_string(i + 1);
        cards[i] = static_cast<Game::PuzzleItemTarotCard*>(item(name.c_str(), kCard));
        if (!room.Ok())
            return false;
        // Card and area are linked both ways: the card knows its area, and the area lists the
        // card.
        cards[i]->area = area;
        // The same height as the area's, which is also the height of the slots' centres.
        cards[i]->dragHeight = kCardHeight;
        area->cards->Add(cards[i]);
        // The three slot marks fill rows 0 to 2, so card 1 is row 3 and card 2 is row 4.
        built.cards[i] = kShapes[3 + i].at;
    }

    // The receiver, whose one entry (an item never taken, on an object that stays off) brings card 2.
    auto* receiver = static_cast<Game::PuzzleItemTarotCardReceiver*>(item("Card.Receiver", kReceiver));
    GameObject& token = CreateGameObject("Card.Token", {"Transform"});
    // 100 units up is behind a camera that looks down from 10, so the token is out of view as well
    // as inactive.
    sink.place(token, Vector3f(0.0f, 100.0f, 0.0f));
    auto* tokenItem = room.Add<Game::InventoryItem>(token, kInventoryItem);
    token.SetActive(false);
    if (!room.Ok())
        return false;
    // The same item goes into the receiver's list and into the entry, which pairs it with a card.
    receiver->items->Add(tokenItem);
    auto entry = qv::New<Game::PuzzleItemTarotCardReceiver::Entry>();
    entry->item = tokenItem;
    entry->card = cards[1];
    receiver->entries->Add(entry);

    // The keypad: its three keys are its solution, made available.
    auto* keypad = static_cast<Game::PuzzleItemKeypad*>(item("Card.Keypad", kKeypad));
    if (!room.Ok())
        return false;
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "Card.Key" + std::to_string(i + 1);
        GameObject* key = room.Shape(name.c_str());
        if (!room.Ok())
            return false;
        // Keys and solution get the same transforms in the same order, 1, 2, 3, which is also the
        // order in which WritePlaythrough taps them.
        keypad->keys->Add(ManagedTransform(*key));
        keypad->solution->Add(ManagedTransform(*key));
        built.keys[i] = kKeyAt[i];
    }
    keypad->pressDirection = TarvoEngine::Vector3{0.0f, -1.0f, 0.0f};
    // A press of 0.15 along -y takes a key's top from 0.4 to 0.25, still above the panel's top at
    // 0.1.
    keypad->pressDepth = 0.15f;
    keypad->solutionAvailable = true;
    check->area = area;
    check->keypad = keypad;
    check->checkpoint = System::String::FromUtf8("Keypad solved");
    check->reportFrame = kReportFrame;

    if (broken)
    {
        // Far below the table: an area whose first slot has no box, a keypad whose key has no collider.
        GameObject& badArea = CreateGameObject("Card.BadArea", {"Transform"});
        sink.place(badArea, Vector3f(0.0f, -40.0f, 0.0f));
        auto* bad = room.Add<Game::PuzzleItemTarotCardArea>(badArea, kArea);
        GameObject& badPanel = CreateGameObject("Card.BadKeypad", {"Transform"});
        sink.place(badPanel, Vector3f(4.0f, -40.0f, 0.0f));
        room.Add(badPanel, kTouchReceiver);
        auto* badKeypad = room.Add<Game::PuzzleItemKeypad>(badPanel, kKeypad);
        GameObject& badKey = CreateGameObject("Card.BadKey", {"Transform"});
        sink.place(badKey, Vector3f(4.0f, -40.0f, 1.0f));
        // Covers both scripts added above, which are dereferenced from here on.
        if (!room.Ok())
            return false;
        bad->secondSlot->bounds = volume("Card.BadSlot2", Vector3f(-2.0f, -40.0f, 0.0f), kSlotSize);
        bad->thirdSlot->bounds = volume("Card.BadSlot3", Vector3f(2.0f, -40.0f, 0.0f), kSlotSize);
        badKeypad->keys->Add(ManagedTransform(badKey));

        // A dial-stop button of no segments: reported at its start, it only spins.
        GameObject& badDial = CreateGameObject("Card.BadDial", {"Transform"});
        sink.place(badDial, Vector3f(8.0f, -40.0f, 0.0f));
        auto* dialStop = room.Add<Game::PuzzleItemDialStopButton>(badDial, kDialStop);
        // A maze of two tiles, its solution and home, its plate and token: sound in the scene, its
        // save is what the player case breaks.
        GameObject* mazeTiles[2] = {room.Shape(kMazeTiles[0].name), room.Shape(kMazeTiles[1].name)};
        GameObject& mazeObject = CreateGameObject("Card.BadMaze", {"Transform"});
        sink.place(mazeObject, Vector3f(-4.0f, -40.0f, 0.0f));
        GameObject& plateObject = CreateGameObject("Card.MazeEnter", {"Transform"});
        sink.place(plateObject, Vector3f(-2.0f, -40.0f, 4.0f));
        // Half a unit above the start tile, at the same x and z.
        GameObject& moverObject = CreateGameObject("Card.MazeToken", {"Transform"});
        sink.place(moverObject, Vector3f(-4.0f, -39.5f, 4.0f));
        GameObject& solutionObject = CreateGameObject("Card.MazeSolution", {"Transform"});
        sink.place(solutionObject, Vector3f(-4.0f, -40.0f, 6.0f));
        GameObject& homeObject = CreateGameObject("Card.MazeHome", {"Transform"});
        sink.place(homeObject, Vector3f(-4.0f, -40.0f, 6.0f));
        if (!room.Ok())
            return false;
        dialStop->segmentCount = 0;
        dialStop->dial = ManagedTransform(badDial);
        Game::TurnToken* tiles[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            tiles[i] = room.Add<Game::TurnToken>(*mazeTiles[i], kTurnToken);
            if (!room.Ok())
                return false;
            // The tiles are each other's only neighbour: 1 - i gives tile 1 for tile 0 and tile 0
            // for tile 1. Both objects already exist, so one pass is enough to link them.
            tiles[i]->neighbours = Game::GameObjectArray::New(1);
            tiles[i]->neighbours->Data()[0] = qv::AsObject<TarvoEngine::GameObject>(wrap(mazeTiles[1 - i]));
        }
        auto* maze = room.Add<Game::PuzzleItemButtonMaze>(mazeObject, kMaze);
        auto* plate = room.Add<Game::PushPlate>(plateObject, kPushPlate);
        auto* mover = room.Add<Game::PathMover>(moverObject, kPathMover);
        auto* links = room.Add<Game::LinkSet>(solutionObject, kLinkSet);
        if (!room.Ok())
            return false;
        links->anchor = qv::AsObject<TarvoEngine::GameObject>(wrap(&homeObject));
        links->links = Game::GameObjectArray::New(2);
        for (int i = 0; i < 2; ++i)
            links->links->Data()[i] = qv::AsObject<TarvoEngine::GameObject>(wrap(mazeTiles[i]));
        maze->buttons = Game::TurnTokenArray::New(2);
        for (int i = 0; i < 2; ++i)
            maze->buttons->Data()[i] = tiles[i];
        // tiles[0] is Card.MazeStart, so the order of kMazeTiles decides where the maze starts.
        maze->startButton = tiles[0];
        maze->enterButton = plate;
        maze->solution = links;
        maze->token = mover;
    }
    return room.Ok();
}

// Writes the touches as text, one line for each finger event, and stops with a reason at the first
// point that cannot be projected. Nothing is saved unless all the lines were made.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    Replay replay;
    // Turns a world point into a screen point and appends one event. Frames become ticks here, so
    // callers count in frames throughout. The position is rounded to whole pixels.
    auto line = [&](int frame, int id, const char* phase, const Vector3f& at)
    {
        Point p;
        if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
        {
            error = "a finger point is behind the camera";
            return false;
        }
        char text[96];
        std::snprintf(text, sizeof text, "%d touch %d %s %.0f %.0f\n", frame * kDefaultTicksPerFrame, id, phase, p.x,
                      p.y);
        replay.touches += text;
        return true;
    };
    // A card dragged onto a slot's centre: the finger rests on the card a few frames (the card takes
    // the touch where it was taken), moves over 30 frames, rests a frame and lifts.
    constexpr int kRest = 3, kMove = 30;
    // A drag takes 35 frames from `first`. Started at 20, it begins at 20, rests to 23, moves from
    // 24 to 53, holds at 54 and ends at 55, before the second drag at 70. The second ends at 105,
    // before the first tap at 130.
    auto drag = [&](int first, int id, const Vector3f& from, const Vector3f& to)
    {
        for (int i = 0; i <= kRest; ++i)
            if (!line(first + i, id, i == 0 ? "began" : "moved", from))
                return false;
        // Starts at 1 because the rest already covered the starting point, and includes kMove so
        // that the last step is exactly `to`. The float casts matter: in whole numbers i / kMove
        // would be 0 until the last step.
        for (int i = 1; i <= kMove; ++i)
            if (!line(first + kRest + i, id, "moved", from + (to - from) * (float(i) / float(kMove))))
                return false;
        return line(first + kRest + kMove + 1, id, "moved", to) && line(first + kRest + kMove + 2, id, "ended", to);
    };
    constexpr int kFirstDrag = 20, kSecondDrag = 70;
    // Card 1 goes to slot 1 and card 2 to slot 3; the middle slot stays empty.
    if (!drag(kFirstDrag, 1, built.cards[0], built.slots[0]) || !drag(kSecondDrag, 2, built.cards[1], built.slots[2]))
        return false;
    constexpr int kTapFirst[3] = {130, 150, 170};
    // Each tap has a touch id of its own (3, 4, 5), apart from the drags' 1 and 2. The taps start
    // 20 frames apart, so a kTapFrames of 20 or more would make them overlap.
    for (int i = 0; i < 3; ++i)
        if (!line(kTapFirst[i], 3 + i, "began", built.keys[i]) ||
            !line(kTapFirst[i] + kTapFrames, 3 + i, "ended", built.keys[i]))
            return false;
    // Named frames for the replay, built from the same constants as the touches so that they move
    // with them.
    replay.moments = {{"first card", kFirstDrag},   {"second card", kSecondDrag}, {"first key", kTapFirst[0]},
                      {"second key", kTapFirst[1]}, {"third key", kTapFirst[2]},  {"report", kReportFrame}};
    return Save(replay, folder, "cards", error);
}
} // namespace CardTableRoom
