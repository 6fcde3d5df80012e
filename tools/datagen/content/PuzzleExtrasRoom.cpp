/*
 * Builds a room of puzzle pieces (swivel, dials, a slider on a Y track, timer stages with doors, a
 * clock, a HUD with a message box) and writes the touch replay that plays it. BuildShapes fills a
 * Content with boxes and textures; Build looks them up there by name, so it runs second, adds the
 * scripts and wires them to one PuzzleExtrasCheck. Build also notes the camera and the touched
 * places in Built, all that WritePlaythrough reads of the room. Object places come mostly from the
 * table kShapes, so moving a row moves the object and its stroke together. Build asks room.Ok()
 * before it uses what a batch of lookups and adds returned.
 */
#include "tools/datagen/content/PuzzleExtrasRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/PuzzleExtrasCheck.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/PuzzleItems/GravitySlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotaryDial.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwivel.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTouch.h"
#include "Game/Scripts/PuzzleItems/TimerPuzzle.h"
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"
#include "Game/Scripts/Scene/GraphicsTestOverlay.h"
#include "Game/Scripts/Scene/IdleVariationsAndClock.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/StrokeReplay.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

namespace PuzzleExtrasRoom
{
namespace
{
// The camera stands this far down the z axis, at z = -10, so of two objects the one with the
// smaller z is nearer to it.
constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kItemSize{1.4f, 1.4f, 0.5f};
constexpr Vector3f kNodeSize{0.25f, 0.25f, 0.25f};
// In the item's own space, not the world: a negative z puts the pointer on the camera's side of
// its item.
constexpr Vector3f kPointerAt{0.0f, 0.35f, -0.7f};
constexpr Vector3f kPointerScale{0.15f, 0.4f, 0.4f};
// Radius of the finger's arc round the rotary dial. It stays under half the item's width (1.4 / 2
// = 0.7), so the quarter turn runs on the dial's face.
constexpr float kFingerRadius = 0.6f;
constexpr float kTimerSeconds = 5.0f;
// Shared by the clock object, its face and the pivots of its hands. Each bar in the table is
// raised by half its length (hour 0.5 / 2 = 0.25, minute and second 0.8 / 2 = 0.4), so that its
// lower end lies on this point; a bar given another length needs its offset changed too.
constexpr Vector3f kClockAt{8.6f, 1.5f, 0.0f};

// One drawn box of the room. Scripts are not named here: Build adds them to the box it finds under
// `name`.
struct Shape
{
    // The key for room.Shape and ShapeNamed, so it must be unique and match the strings in Build,
    // where some are put together from a prefix and a suffix ("Extras.Door" + "A").
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // Whether BuildShapes hangs a small white box on the item, which makes its turning visible.
    bool pointer;
};
// Clear of the default data's check target at the origin and the ray above it. The track: T above
// the junction J, the steep branch down to S, the gentle one out to G.
const Shape kShapes[] = {
    {"Extras.Swivel", {-6.0f, 2.0f, 0.0f}, kItemSize, {0.2f, 0.6f, 1.0f}, true},
    {"Extras.Message", {-6.0f, -2.0f, 0.0f}, kItemSize, {0.8f, 0.8f, 0.8f}, false},
    {"Extras.RotaryDial", {-3.2f, 2.0f, 0.0f}, kItemSize, {1.0f, 0.6f, 0.1f}, true},
    {"Extras.SegmentDial", {-3.2f, -2.0f, 0.0f}, kItemSize, {0.3f, 0.9f, 0.4f}, true},
    {"Extras.Track.T", {1.0f, 3.5f, 0.0f}, kNodeSize, {0.9f, 0.9f, 0.9f}, false},
    {"Extras.Track.J", {1.0f, 1.0f, 0.0f}, kNodeSize, {0.9f, 0.9f, 0.9f}, false},
    {"Extras.Track.S", {0.5f, -3.5f, 0.0f}, kNodeSize, {0.9f, 0.9f, 0.9f}, false},
    {"Extras.Track.G", {3.0f, 0.2f, 0.0f}, kNodeSize, {0.9f, 0.9f, 0.9f}, false},
    {"Extras.Slider", {1.0f, 3.0f, 0.0f}, {0.6f, 0.6f, 0.3f}, {0.9f, 0.2f, 0.6f}, false},
    {"Extras.Start", {5.0f, 3.3f, 0.0f}, {1.0f, 0.6f, 0.4f}, {0.9f, 0.3f, 0.2f}, false},
    {"Extras.NeedleA", {3.8f, 1.2f, 0.0f}, {0.8f, 0.8f, 0.3f}, {0.6f, 0.6f, 0.9f}, true},
    {"Extras.NeedleB", {6.2f, 1.2f, 0.0f}, {0.8f, 0.8f, 0.3f}, {0.6f, 0.6f, 0.9f}, true},
    {"Extras.DoorA", {3.8f, -2.0f, 0.0f}, {1.6f, 2.0f, 0.2f}, {0.6f, 0.4f, 0.2f}, false},
    {"Extras.DoorB", {6.2f, -2.0f, 0.0f}, {1.6f, 2.0f, 0.2f}, {0.6f, 0.4f, 0.2f}, false},
    // The clock's face and its hands standing at twelve, each nearer the camera than the last.
    {"Extras.Clock.Face", {kClockAt.x, kClockAt.y, 0.2f}, {1.8f, 1.8f, 0.1f}, {0.95f, 0.95f, 0.85f}, false},
    {"Extras.Clock.Hour", {kClockAt.x, kClockAt.y + 0.25f, -0.05f}, {0.16f, 0.5f, 0.05f}, {0.1f, 0.1f, 0.5f}, false},
    {"Extras.Clock.Minute", {kClockAt.x, kClockAt.y + 0.4f, -0.1f}, {0.1f, 0.8f, 0.05f}, {0.1f, 0.4f, 0.1f}, false},
    {"Extras.Clock.Second", {kClockAt.x, kClockAt.y + 0.4f, -0.15f}, {0.04f, 0.8f, 0.05f}, {0.8f, 0.1f, 0.1f}, false},
};
constexpr float kPointerRgb[3] = {1.0f, 1.0f, 1.0f};
// The HUD's backdrops (back button, item prompt) and the message box's.
constexpr const char* kHudGrey = "Extras.Grey";
constexpr const char* kMessageGrey = "Extras.MessageGrey";

// The first texture of that name among the assets, or null. Assets of other types are passed over
// by the cast. It finds only what BuildShapes has put into the same Content.
Texture2D* FindTexture(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* t = dynamic_cast<Texture2D*>(o); t != nullptr && std::string(t->GetName()) == name)
            return t;
    return nullptr;
}

// The HUD (the UI camera over the screen's pixels, its panel, an empty strip, the back button and
// the item prompt) and its message box, whose label writes in the game's text font.
bool BuildHud(TouchRoomBuilder& room, const TouchRoomSink& sink, const SmokeRoom::Content& shapes)
{
    // Set by `add` below when the HUD script itself goes on; it stays null if the strip's builder
    // never asks for that script, which the last check of this function catches.
    Game::HUD* hud = nullptr;
    // Handed to both HudStripPart builders as their way to add scripts. It passes each one on to
    // the room and keeps hold of the HUD on the way, since the message box has to be attached to
    // it later.
    auto add = [&](GameObject& go, size_t script)
    {
        ScriptingObjectPtr made = room.Add(go, script);
        if (script == kHud)
            hud = static_cast<Game::HUD*>(made);
        return made;
    };
    HudStripPart::Built places;
    // One layout for the strip and the message box, so that both are laid out for the same screen
    // size and layer.
    const HudStripPart::Layout layout{kScreenWidth, kScreenHeight, kHudLayer, 0};
    if (!HudStripPart::Build(
            {sink.place, sink.addComponent, add},
            {kEventCamera, kPanel, kTexture, kFlash, kSlot, kViewer, kHudButton, kLabel, kPrompt, kHud}, "Extras",
            FindTexture(shapes, kHudGrey), layout, places) ||
        !room.Ok())
        return room.Fail("the HUD cannot be made");
    // A sink that has no textFont function is treated like one whose function returns null: the
    // build fails here, before the message box that needs the font.
    Game::WidgetFont* font = sink.textFont ? sink.textFont("Extras", kAtlas, kFont) : nullptr;
    if (font == nullptr)
        return room.Fail("the text font cannot be made");
    auto plain = [&](const std::string& name, Vector3f at) -> GameObject&
    {
        GameObject& go = CreateGameObject(name.c_str(), {"Transform"});
        sink.place(go, at);
        return go;
    };
    // Adds an engine component by its class name. Only one that was really made is reported to the
    // sink; otherwise the reason goes to room.Fail with the object's name, and the caller gets
    // null.
    auto component = [&](GameObject& go, const char* className) -> Component*
    {
        core::string why;
        Component* made = AddComponentByName(go, className, &why);
        if (made == nullptr)
            room.Fail(std::string("the ") + className + " of " + go.GetName() + " cannot be added: " + why.c_str());
        else
            sink.addComponent(made);
        return made;
    };
    Game::MessageBox* box =
        HudStripPart::BuildMessageBox({plain, component, add}, {kPanel, kTexture, kLabel, kMessageBox},
                                      "Extras.Message.Box", FindTexture(shapes, kMessageGrey), layout, font);
    if (box == nullptr || hud == nullptr || !room.Ok())
        return room.Fail("the message box cannot be made");
    // The link can only be made here, once both builders have run: the HUD comes from the first
    // and the box from the second.
    hud->MessageBox = box;
    return true;
}

// The table's row of that name. An unknown name gives the first row, Extras.Swivel, and no error,
// so a name passed here has to be spelled as in the table.
const Shape& ShapeNamed(const char* name)
{
    for (const Shape& s : kShapes)
        if (std::string(s.name) == name)
            return s;
    return kShapes[0];
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    // Filled on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::PuzzleItemSwivel::s_Type,
        &Game::PuzzleItemNoInteractionMessage::s_Type,
        &Game::PuzzleItemRotaryDial::s_Type,
        &Game::PuzzleItemRotateDial::s_Type,
        &Game::PuzzleItemTouch::s_Type,
        &Game::TrackNode::s_Type,
        &Game::GravitySlider::s_Type,
        &Game::AnimatedDoor::s_Type,
        &Game::TimerPuzzleNeedle::s_Type,
        &Game::TimerPuzzle::s_Type,
        &Game::PuzzleExtrasCheck::s_Type,
        &Game::RealTimeClock::s_Type,
        &Game::GraphicsTestOverlay::s_Type,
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
        &Game::MessageBox::s_Type,
        &Game::WidgetAtlas::s_Type,
        &Game::WidgetFont::s_Type,
    };
    return classes;
}

// Makes the two grey textures and a box for each row of kShapes. The flag is ignored: the bad
// preset's extra objects are not drawn, so both presets share the same shapes. On false, `out` may
// already hold part of them.
bool BuildShapes(SmokeRoom::Content& out, bool)
{
    Texture2D* hudGrey = HudStripPart::MakeFilledTexture(kHudGrey, 160);
    if (hudGrey == nullptr || !HudStripPart::MessageBoxGrey(out, kMessageGrey))
        return false;
    out.assets.push_back(hudGrey);
    for (const Shape& s : kShapes)
    {
        GameObject* item = SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, true);
        if (item == nullptr)
            return false;
        if (!s.pointer)
            continue;
        GameObject* pointer = SmokeRoom::AddUnlitBox(out, (std::string(s.name) + ".Pointer").c_str(), s.at,
                                                     kPointerScale, kPointerRgb, false);
        if (pointer == nullptr)
            return false;
        // With the local position kept, the s.at given above would now count as an offset from the
        // item (6 left and 2 up for the swivel's pointer). The next line replaces it with the real
        // offset.
        pointer->QueryTransform()->SetParent(item->QueryTransform(), Transform::kLocalPositionStays);
        pointer->QueryTransform()->SetLocalPosition(kPointerAt);
    }
    return true;
}

namespace
{
// The bad preset's objects, one fault each, none drawn: a timer stage of three entries, one
// without a door, a gravity slider without its first node, a segment dial of 0 segments and a
// fill-rate overlay asked for grids of 70000 x 70000.
bool BuildBadData(TouchRoomBuilder& room, const TouchRoomSink& sink, Game::PuzzleItem& entryItem, Game::TrackNode& node,
                  Game::PuzzleExtrasCheck& check)
{
    auto plain = [&](const char* name) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        sink.place(go, Vector3f(0.0f, -6.0f, 0.0f));
        return go;
    };
    GameObject& entriesObject = plain("Extras.BadEntries");
    auto* entriesDoor = room.Add<Game::AnimatedDoor>(entriesObject, kDoor);
    auto* entries = room.Add<Game::TimerPuzzle>(entriesObject, kTimer);
    auto* doorless = room.Add<Game::TimerPuzzle>(plain("Extras.BadDoor"), kTimer);
    GameObject& sliderObject = plain("Extras.BadSlider");
    room.Add(sliderObject, kTouchReceiver);
    auto* slider = room.Add<Game::GravitySlider>(sliderObject, kGravitySlider);
    GameObject& dialObject = plain("Extras.BadDial");
    room.Add(dialObject, kTouchReceiver);
    auto* dial = room.Add<Game::PuzzleItemRotateDial>(dialObject, kSegmentDial);
    auto* overlay = room.Add<Game::GraphicsTestOverlay>(plain("Extras.BadOverlay"), kOverlay);
    // Asked before the first field is set, because a script that could not be added leaves a null
    // pointer among those used below.
    if (!room.Ok())
        return false;
    // This stage gets a door and a duration like a good one, so that its number of entries stays
    // its only fault.
    entries->door = qv::AsObject<Game::AnimatedDoor>(entriesDoor);
    entries->duration = kTimerSeconds;
    for (int i = 0; i < 3; ++i)
    {
        // A new entry object each time round, though all three hold the same item.
        qv::Ref<Game::TimerPuzzleEntry> entry = qv::New<Game::TimerPuzzleEntry>();
        entry->item = qv::AsObject<Game::PuzzleItem>(&entryItem);
        entries->entries->Add(entry);
    }
    doorless->duration = kTimerSeconds;
    // Only the end of the first stretch is set. InitialFrom stays empty, which is this slider's
    // fault.
    slider->InitialTo = qv::AsObject<Game::TrackNode>(&node);
    slider->gravity = -4.0f;
    dial->segmentCount = 0;
    dial->velocity = 90.0f;
    // Given as text. 70000 x 70000 is 4,900,000,000 cells, more than an unsigned 32-bit count can
    // hold (4,294,967,295).
    overlay->GridSizeText = System::String::FromUtf8("70000");
    check.watched->Add(ManagedTransform(sliderObject));
    check.watched->Add(ManagedTransform(dialObject));
    return true;
}
} // namespace

// Puts the room together from the boxes BuildShapes made: camera and controls, HUD, items, track,
// timer stages, clock, and last the check that watches them. `broken` adds the bad preset's
// objects to the complete room and takes nothing away. On false, `built` is not to be used: its
// camera is set at the start but its places only at the end.
bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    GameObject& mainCamera =
        room.MainCamera("Extras.Camera", ColorRGBAf(0.12f, 0.1f, 0.08f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::PuzzleExtrasCheck>(controls, kCheck);
    if (!room.Ok() || !BuildHud(room, sink, shapes))
        return false;

    // Turns a box of the table into a puzzle item: a touch receiver, then the script, then state
    // 2. It returns the base class, and the callers cast without a check, so the script constant
    // and the type in the cast must name the same class. A missing box gives null, which passes
    // through the cast and is caught by the room.Ok() after the last item.
    auto item = [&](const char* name, size_t script) -> Game::PuzzleItem*
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return nullptr;
        room.Add(*go, kTouchReceiver);
        auto* made = room.Add<Game::PuzzleItem>(*go, script);
        if (made != nullptr)
            made->SetState(2);
        return made;
    };
    auto* swivel = static_cast<Game::PuzzleItemSwivel*>(item("Extras.Swivel", kSwivel));
    auto* message = static_cast<Game::PuzzleItemNoInteractionMessage*>(item("Extras.Message", kMessage));
    auto* rotary = static_cast<Game::PuzzleItemRotaryDial*>(item("Extras.RotaryDial", kRotaryDial));
    auto* segments = static_cast<Game::PuzzleItemRotateDial*>(item("Extras.SegmentDial", kSegmentDial));
    auto* start = static_cast<Game::PuzzleItemTouch*>(item("Extras.Start", kTouchItem));
    if (!room.Ok())
        return false;
    message->message = System::String::FromUtf8("Nothing moves here.");
    rotary->pivotTransform = ManagedTransform(*room.Shape("Extras.RotaryDial"));
    // The replay turns this dial from 0 to 90 degrees, so a change here needs the same change to
    // its stroke in WritePlaythrough.
    rotary->solutionAngle = 90.0f;
    rotary->maxSpeed = 720.0f;
    segments->pivotTransform = ManagedTransform(*room.Shape("Extras.SegmentDial"));
    // A drum about up, swiped across the view (a dial about the view axis takes no swipe).
    segments->axis = TarvoEngine::Vector3{0.0f, 1.0f, 0.0f};
    segments->damping = 0.95f;
    // Four segments make stops 90 degrees apart.
    segments->segmentCount = 4;
    segments->snapToSegments = true;
    segments->solutionSegments = qv::New<Game::DialSegmentList>();
    segments->solutionSegments->Add(1);

    // The Y track under one parent; the slider starts on T -> J and rolls down when let go.
    GameObject& track = CreateGameObject("Extras.Track", {"Transform"});
    sink.place(track, Vector3f(0.0f, 0.0f, 0.0f));
    // Hangs a node box under the track without moving it from its place in the table, then makes
    // it a track node. Null if the box is missing.
    auto node = [&](const char* name) -> Game::TrackNode*
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return nullptr;
        go->QueryTransform()->SetParent(track.QueryTransform(), Transform::kWorldPositionStays);
        return room.Add<Game::TrackNode>(*go, kTrackNode);
    };
    Game::TrackNode* t = node("Extras.Track.T");
    Game::TrackNode* j = node("Extras.Track.J");
    Game::TrackNode* s = node("Extras.Track.S");
    Game::TrackNode* g = node("Extras.Track.G");
    GameObject* sliderObject = room.Shape("Extras.Slider");
    // Covers the four nodes and the slider's box at once; the links below use them without asking
    // again.
    if (!room.Ok())
        return false;
    // Links are made in both directions, so the slider can leave a node the way it came. J ends up
    // with T, S and G as neighbours, in that order, and each of those with J alone. From J the way
    // to S falls 4.5 over 0.5 sideways, the way to G only 0.8 over 2.
    for (Game::TrackNode* other : {t, s, g})
    {
        j->Neighbours->Add(other);
        other->Neighbours->Add(j);
    }
    sliderObject->QueryTransform()->SetParent(track.QueryTransform(), Transform::kWorldPositionStays);
    room.Add(*sliderObject, kTouchReceiver);
    auto* slider = room.Add<Game::GravitySlider>(*sliderObject, kGravitySlider);
    if (!room.Ok())
        return false;
    // The stretch must match where the box stands: at y = 3 it lies between T (3.5) and J (1), 0.5
    // below T.
    slider->InitialFrom = t;
    slider->InitialTo = j;
    slider->gravity = -4.0f;
    slider->restitution = 0.3f;
    slider->drag = 0.5f;
    slider->maxSpeed = 6.0f;

    // Two stages, each a needle sweeping half a turn over a door that swings open about up; the
    // first holds the swivel, which its arming makes playable again.
    Game::TimerPuzzle* stages[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const std::string suffix = i == 0 ? "A" : "B";
        GameObject* doorObject = room.Shape("Extras.Door" + suffix);
        GameObject* needleObject = room.Shape("Extras.Needle" + suffix);
        if (!room.Ok())
            return false;
        auto* door = room.Add<Game::AnimatedDoor>(*doorObject, kDoor);
        auto* needle = room.Add<Game::TimerPuzzleNeedle>(*needleObject, kNeedle);
        GameObject& stageObject = CreateGameObject(("Extras.Stage" + suffix).c_str(), {"Transform"});
        // The stage has no box of its own; it stands where its needle does, read from the table.
        sink.place(stageObject, ShapeNamed(("Extras.Needle" + suffix).c_str()).at);
        auto* stage = room.Add<Game::TimerPuzzle>(stageObject, kTimer);
        if (!room.Ok())
            return false;
        door->OpenAngle = 80.0f;
        door->OpenTime = 0.5f;
        door->CloseTime = 0.5f;
        needle->sweepAngle = 180.0f;
        stage->door = qv::AsObject<Game::AnimatedDoor>(door);
        stage->needle = qv::AsObject<Game::TimerPuzzleNeedle>(needle);
        stage->duration = kTimerSeconds;
        stages[i] = stage;
        // The watched list grows in the order needle A, door A, needle B, door B; the bad preset's
        // slider and dial come after these.
        check->watched->Add(ManagedTransform(*needleObject));
        check->watched->Add(ManagedTransform(*doorObject));
    }
    // Only the first stage gets an entry. The second keeps an empty list and has just its needle,
    // door and duration.
    qv::Ref<Game::TimerPuzzleEntry> entry = qv::New<Game::TimerPuzzleEntry>();
    entry->item = qv::AsObject<Game::PuzzleItem>(swivel);
    stages[0]->entries->Add(entry);

    // The clock: its hands turn about their up axis, which points at the camera, so that they go
    // round clockwise; each bar hangs from a hand at the face's centre.
    GameObject& clockObject = CreateGameObject("Extras.Clock", {"Transform"});
    sink.place(clockObject, kClockAt);
    // Minus a quarter turn about x, in radians. It takes up (0, 1, 0) to (0, 0, -1), towards the
    // camera, and forward (0, 0, 1) to (0, 1, 0), towards twelve.
    clockObject.QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(-1.5707964f, 0.0f, 0.0f)));
    auto* clock = room.Add<Game::RealTimeClock>(clockObject, kClock);
    if (!room.Ok())
        return false;
    // Runs in step with `bars` below: entry i of one belongs to entry i of the other, so both must
    // keep the order hour, minute, second.
    qv::Ref<TarvoEngine::Transform>* hands[] = {&clock->hourHand, &clock->minuteHand, &clock->secondHand};
    const char* bars[] = {"Extras.Clock.Hour", "Extras.Clock.Minute", "Extras.Clock.Second"};
    for (int i = 0; i < 3; ++i)
    {
        GameObject* bar = room.Shape(bars[i]);
        if (!room.Ok())
            return false;
        GameObject& hand = CreateGameObject((std::string(bars[i]) + "Hand").c_str(), {"Transform"});
        sink.place(hand, kClockAt);
        // At rest in the clock's frame (the clock sets the hand's whole local rotation); the bar
        // keeps its place at twelve.
        hand.QueryTransform()->SetParent(clockObject.QueryTransform(), Transform::kWorldPositionStays);
        hand.QueryTransform()->SetLocalRotation(Quaternionf::identity());
        // Only now, after the hand has its rest rotation: a bar attached earlier would have been
        // tipped over with the hand and would no longer stand at twelve.
        bar->QueryTransform()->SetParent(hand.QueryTransform(), Transform::kWorldPositionStays);
        *hands[i] = ManagedTransform(hand);
    }
    check->wallClock = qv::AsObject<Game::RealTimeClock>(clock);

    check->swivel = qv::AsObject<Game::PuzzleItemSwivel>(swivel);
    check->rotaryDial = qv::AsObject<Game::PuzzleItemRotaryDial>(rotary);
    check->segmentDial = qv::AsObject<Game::PuzzleItemRotateDial>(segments);
    check->startButton = qv::AsObject<Game::PuzzleItemTouch>(start);
    check->slider = qv::AsObject<Game::GravitySlider>(slider);
    check->firstStage = qv::AsObject<Game::TimerPuzzle>(stages[0]);
    check->lastStage = qv::AsObject<Game::TimerPuzzle>(stages[1]);
    check->checkpoint = System::String::FromUtf8("Timer running");
    check->endCheckpoint = System::String::FromUtf8("Timer run out");
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;
    // Comes last because it borrows from the finished room: the message item for the three
    // entries, node J for the slider, and the check, whose watched list it extends.
    if (broken && !BuildBadData(room, sink, *message, *j, *check))
        return false;
    // Places for the replay's strokes. The slider's is S and not its starting place, since it has
    // rolled there by the time it is touched.
    built.swivel = ShapeNamed("Extras.Swivel").at;
    built.message = ShapeNamed("Extras.Message").at;
    built.rotaryDial = ShapeNamed("Extras.RotaryDial").at;
    built.segmentDial = ShapeNamed("Extras.SegmentDial").at;
    built.sliderRest = ShapeNamed("Extras.Track.S").at;
    built.junction = ShapeNamed("Extras.Track.J").at;
    built.button = ShapeNamed("Extras.Start").at;
    return room.Ok();
}

// Writes the strokes as seen by the room's camera to extras.replay in `folder`. It needs the
// `built` of a Build that succeeded, with the camera object still alive; an object without a
// camera component gives false and a reason.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // A path that stays at one point whatever the fraction of the stroke. The inner function
    // copies the point, as it is called after this one has returned.
    auto still = [](Vector3f at) { return [=](float) { return at; }; };
    // Through `via` at half time.
    auto through = [](Vector3f from, Vector3f via, Vector3f to) {
        // Each leg takes half the stroke, whatever its length. For the slider, S (0.5, -3.5)
        // through J (1, 1) to (1, 1.6): f = 0.25 gives (0.75, -1.25), f = 0.5 gives J itself, f =
        // 0.75 gives (1, 1.3). So the finger climbs the long branch fast and the short stem
        // slowly.
        return [=](float f)
        { return f < 0.5f ? from + (via - from) * (2.0f * f) : via + (to - via) * (2.0f * f - 1.0f); };
    };
    // Fast enough that the swivel coasts into its 45 degree stop.
    const Vector3f right(10.0f, 0.0f, 0.0f);
    // From the segment dial's centre at x = -3.2 to -4.9, past the box's left edge at -3.9.
    const Vector3f swipe(-1.7f, 0.0f, 0.0f);
    // Each row is a path, its start and its length. The strokes follow one another without overlap
    // (20 to 30, 80 to 110, 130 to 140 and so on), and the gaps give the pieces time to coast,
    // snap or roll before the next touch. A stroke moved earlier may meet a piece that has not
    // come to rest.
    return WriteStrokes(
        camera,
        {
            {Along(built.swivel, built.swivel + right), 20, 10},
            {Around(built.rotaryDial, 0.0f, 90.0f, kFingerRadius), 80, 30},
            {Along(built.segmentDial, built.segmentDial + swipe), 130, 10},
            // By now the slider has rolled down the steep branch to its end: back up through the
            // junction onto the stem, and let go there.
            {through(built.sliderRest, built.junction, built.junction + Vector3f(0.0f, 0.6f, 0.0f)), 180, 30},
            {still(built.button), 230, 4},
            // The message's box takes every touch while it shows; after its hold (a second on the
            // device) a touch closes it.
            {still(built.message), 240, 4},
            {still(built.message), 320, 2},
        },
        kScreenWidth, kScreenHeight, folder + "/extras.replay", error);
}
} // namespace PuzzleExtrasRoom
