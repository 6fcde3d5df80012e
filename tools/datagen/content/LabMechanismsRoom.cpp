/*
 * Builds a small touch-driven test room and writes the finger replay that plays it: a token
 * sliding on a branching track, a handle that drives a bridge, and a bolt that lights two lamps.
 * BuildShapes must run first, because Build finds each piece by its box name and then attaches and
 * wires the scripts. Build also hands the LabMechanismsCheck the pieces, goals and frames it works
 * with, and records the main camera in Built. WritePlaythrough needs that camera to turn world
 * positions into screen pixels, so it runs after Build. The rotors, door-compass and
 * notched-slider parts add their own content to the same room at the end of Build.
 */
#include "tools/datagen/content/LabMechanismsRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/LabDoorCompassCheck.h"
#include "Game/Graphs/Check/LabMechanismsCheck.h"
#include "Game/Graphs/Check/LabNotchedSliderCheck.h"
#include "Game/Graphs/Check/LabRotorsCheck.h"
#include "Game/Scripts/PuzzleItems/OpposingPlate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Game/Scripts/Scene/SwingingTarget.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/LabDoorCompassPart.h"
#include "tools/datagen/content/LabNotchedSliderPart.h"
#include "tools/datagen/content/LabRotorsPart.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>

namespace LabMechanismsRoom
{
namespace
{
// The camera stands at z = -10 and the pieces lie at or near z = 0. The replay's pixels are
// projected through this camera, so after changing the distance the touch file has to be written
// again.
constexpr float kCameraDistance = 10.0f;

// One unlit box of the room. The name is the key Build passes to room.Shape, so renaming a box
// here means renaming it there too.
struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // In kShapes this is set for the handle, the token and the bolt, the same three objects that
    // Build gives a TouchReceiver. Marks, lamps and track points stay without one.
    bool collider;
};
// The track's points, the bridge, the handle driving it, the token, the bolt, its marks and lamps.
const Shape kShapes[] = {
    {"Lab.PointA", {-6.0f, 1.5f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.PointB", {-4.0f, 1.5f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.PointC", {-3.0f, 2.5f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Bridge", {-3.0f, 0.5f, 0.2f}, {0.9f, 0.2f, 0.2f}, {0.5f, 0.35f, 0.2f}, false},
    {"Lab.Handle", {-1.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.35f, 0.2f}, true},
    {"Lab.Token", {-6.0f, 1.5f, 0.0f}, {0.6f, 0.6f, 0.3f}, {0.2f, 0.6f, 1.0f}, true},
    {"Lab.Mark0", {1.0f, -2.6f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Mark1", {3.0f, -2.6f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Mark2", {5.0f, -2.6f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Bolt", {1.0f, -2.0f, 0.0f}, {0.6f, 0.6f, 0.3f}, {0.9f, 0.3f, 0.2f}, true},
    {"Lab.Lamp1", {2.0f, -0.8f, 0.0f}, {0.4f, 0.4f, 0.4f}, {1.0f, 0.9f, 0.2f}, false},
    {"Lab.Lamp2", {4.0f, -0.8f, 0.0f}, {0.4f, 0.4f, 0.4f}, {1.0f, 0.9f, 0.2f}, false},
};
// The bad variant's pieces, small, along the bottom edge.
const Shape kBadShapes[] = {
    {"Lab.BadToken", {-5.0f, -4.4f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, true},
    {"Lab.BadPlate", {5.0f, -4.4f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, false},
};
// The bolt's track: 4 units along +x from its first mark, marks at 0, 1/2 and 1.
constexpr float kBoltLength = 4.0f;
// The second mark: the bolt starts at x = 1 and half of its 4 units brings it to x = 3. Both the
// check's goal object and the replay's second stroke use this value, so they cannot drift apart.
const Vector3f kBoltGoal{3.0f, -2.0f, 0.0f};
// The finger's end beyond C (the token stops on C).
const Vector3f kTokenFingerEnd{-2.5f, 3.0f, 0.0f};
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    // Built on the first call and kept for the program's life, so callers may hold the reference.
    // Build picks scripts through index constants such as kTouchReceiver and kPathSlider, so
    // compare those constants before reordering or inserting entries.
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::LabMechanismsCheck::s_Type,
        &Game::PathPoint::s_Type,
        &Game::SlidingPathPoint::s_Type,
        &Game::PathSlider::s_Type,
        &Game::PuzzleItemPathSlider::s_Type,
        &Game::PuzzleItemPathSliderSlidOverPointEvent::s_Type,
        &Game::PuzzleItemSlider::s_Type,
        &Game::PuzzleItemPointSlider::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::SliderPointIndicator::s_Type,
        &Game::OpposingPlate::s_Type,
        &Game::LabRotor::s_Type,
        &Game::LabRotorSequence::s_Type,
        &Game::LetterWheel::s_Type,
        &Game::LabRotorsCheck::s_Type,
        &Game::LabCogTrain::s_Type,
        &Game::PuzzleItemDoor::s_Type,
        &Game::PuzzleItemCompassDial::s_Type,
        &Game::PuzzleItemEyeCompass::s_Type,
        &Game::Eye::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::LabDoorCompassCheck::s_Type,
        &Game::PuzzleItemClock::s_Type,
        &Game::SwingingTarget::s_Type,
        &Game::PuzzleItemNotchedSlider::s_Type,
        &Game::MeshBlender::s_Type,
        &Game::LabNotchedSliderCheck::s_Type,
        &Game::PuzzleItemCrossbow::s_Type,
    };
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool bad)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    // The extra boxes exist only with this flag, and Build looks them up under its own bad flag,
    // so both calls must be given the same value.
    if (bad)
        for (const Shape& s : kBadShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    return LabDoorCompassPart::BuildShapes(out, bad) && LabNotchedSliderPart::BuildShapes(out, bad);
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool bad, Built& built, std::string& error)
{
    // The builder shares the caller's error string and remembers failure. That is why the code
    // below makes several lookups or additions in a row and tests room.Ok() once, before the first
    // pointer is used.
    TouchRoomBuilder room(sink, shapes, error);

    GameObject& mainCamera =
        room.MainCamera("Lab.Camera", ColorRGBAf(0.1f, 0.08f, 0.12f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no item, and the lab check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    // Added now, but its fields are filled only further down, once the pieces they point to exist.
    auto* check = room.Add<Game::LabMechanismsCheck>(controls, kCheck);
    if (!room.Ok())
        return false;

    // The track: A - B, B - C, B - S, with S on the bridge (its section) driven by the handle.
    auto point = [&](GameObject* go, size_t script) -> Game::PathPoint*
    { return go == nullptr ? nullptr : room.Add<Game::PathPoint>(*go, script); };
    GameObject* bridge = room.Shape("Lab.Bridge");
    // S and the bridge's end are bare transforms with no box, so they are created here instead of
    // being looked up among the shapes.
    GameObject& pointS = CreateGameObject("Lab.PointS", {"Transform"});
    sink.place(pointS, Vector3f(-3.0f, 0.5f, 0.0f));
    GameObject& bridgeEnd = CreateGameObject("Lab.BridgeEnd", {"Transform"});
    sink.place(bridgeEnd, Vector3f(-3.0f, -0.5f, 0.2f));
    // S keeps its world position (-3, 0.5, 0) when it becomes the bridge's child, and from then on
    // it moves with the bridge. Lab.BridgeEnd is not parented, so it does not travel along.
    if (bridge != nullptr)
        pointS.QueryTransform()->SetParent(bridge->QueryTransform(), Transform::kWorldPositionStays);
    Game::PathPoint* a = point(room.Shape("Lab.PointA"), kPathPoint);
    Game::PathPoint* b = point(room.Shape("Lab.PointB"), kPathPoint);
    Game::PathPoint* c = point(room.Shape("Lab.PointC"), kPathPoint);
    // The cast holds only because kSlidingPathPoint makes the attached script a SlidingPathPoint;
    // the lambda itself returns the base type. A null result stays null and is caught by the
    // room.Ok() test below.
    auto* s = static_cast<Game::SlidingPathPoint*>(point(&pointS, kSlidingPathPoint));
    GameObject* handle = room.Shape("Lab.Handle");
    GameObject* tokenObject = room.Shape("Lab.Token");
    if (!room.Ok())
        return false;
    // Links are one-way entries, so each connection is entered from both ends. B is the junction,
    // with A, C and S as neighbours.
    a->Neighbours->Add(b);
    b->Neighbours->Add(a);
    b->Neighbours->Add(c);
    b->Neighbours->Add(s);
    c->Neighbours->Add(b);
    s->Neighbours->Add(b);
    room.Add(*handle, kTouchReceiver);
    auto* driver = room.Add<Game::PuzzleItemSlider>(*handle, kDriver);
    if (!room.Ok())
        return false;
    // One unit straight down, the same offset as from S at y = 0.5 to Lab.BridgeEnd at y = -0.5.
    // Change the length and the end marker together.
    driver->slideAxis = TarvoEngine::Vector3{0.0f, -1.0f, 0.0f};
    driver->slideLength = 1.0f;
    driver->SetState(2);
    s->Driver = driver;
    s->EndMarker = ManagedTransform(bridgeEnd);

    // The token on A -> B, hosted by its puzzle item on the same object, with the relay.
    room.Add(*tokenObject, kTouchReceiver);
    auto* token = room.Add<Game::PathSlider>(*tokenObject, kPathSlider);
    auto* tokenItem = room.Add<Game::PuzzleItemPathSlider>(*tokenObject, kPathSliderItem);
    auto* relay = room.Add<Game::PuzzleItemPathSliderSlidOverPointEvent>(*tokenObject, kSlidOverPointEvent);
    if (!room.Ok())
        return false;
    // The token's box stands exactly on point A, so the starting segment A to B agrees with where
    // it is drawn.
    token->InitialFrom = a;
    token->InitialTo = b;
    token->Speed = 3.0f;
    tokenItem->pathSlider = token;
    tokenItem->SetState(2);

    // The bolt with its two chained lamps, both needing its second mark.
    GameObject* boltObject = room.Shape("Lab.Bolt");
    if (!room.Ok())
        return false;
    room.Add(*boltObject, kTouchReceiver);
    auto* bolt = room.Add<Game::PuzzleItemPointSlider>(*boltObject, kPointSlider);
    if (!room.Ok())
        return false;
    // With the start at x = 1, the points 0, 0.5 and 1 fall at x = 1, 3 and 5, directly above
    // Lab.Mark0 to Lab.Mark2. A new length or point list also needs new mark positions and a new
    // kBoltGoal.
    bolt->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    bolt->length = kBoltLength;
    bolt->points = qv::Array<float>::New(3);
    bolt->points->Data()[0] = 0.0f;
    bolt->points->Data()[1] = 0.5f;
    bolt->points->Data()[2] = 1.0f;
    bolt->pointTolerance = 0.2f;
    bolt->SetState(2);
    qv::Ref<Game::SliderPointIndicatorArray> lamps = Game::SliderPointIndicatorArray::New(2);
    Game::SliderPointIndicator* previous = nullptr;
    for (int32_t i = 0; i < 2; ++i)
    {
        GameObject* go = room.Shape(i == 0 ? "Lab.Lamp1" : "Lab.Lamp2");
        if (go == nullptr)
            return false;
        auto* visibility = room.Add<Game::VisibilityController>(*go, kVisibility);
        auto* lamp = room.Add<Game::SliderPointIndicator>(*go, kIndicator);
        if (!room.Ok())
            return false;
        // Both lamps start out of sight.
        visibility->visible = false;
        lamp->slider = bolt;
        // An index into the bolt's points, counted from 0, so 1 means the mark at 0.5.
        lamp->requiredPoint = 1;
        // Null for the first lamp; the second points back to the first, which makes the chain.
        lamp->previousIndicator = previous;
        lamps->Data()[i] = lamp;
        previous = lamp;
    }
    GameObject& boltGoal = CreateGameObject("Lab.BoltGoal", {"Transform"});
    sink.place(boltGoal, kBoltGoal);

    check->token = token;
    check->tokenRelay = relay;
    // The goal is point C's own transform, so it follows if C is moved in kShapes; kTokenFingerEnd
    // would have to be moved by hand.
    check->tokenGoal = ManagedTransform(*room.Shape("Lab.PointC"));
    check->bolt = bolt;
    check->boltGoal = ManagedTransform(boltGoal);
    check->indicators = lamps;
    check->checkpoint = System::String::FromUtf8("Lab mechanisms");
    // The replay's "save" and "report" moments use these same two constants, which keeps the check
    // and the replay on the same frames.
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;

    if (bad)
    {
        GameObject* badToken = room.Shape("Lab.BadToken");
        GameObject* badPlate = room.Shape("Lab.BadPlate");
        if (!room.Ok())
            return false;
        auto* stray = room.Add<Game::PathSlider>(*badToken, kPathSlider);
        auto* plate = room.Add<Game::OpposingPlate>(*badPlate, kPlate);
        if (!room.Ok())
            return false;
        stray->InitialFrom = a; // and no InitialTo
        plate->Segments = 0;
    }
    // After a failure in the room the parts are skipped and the final return reports it; a part
    // that fails ends the build at once.
    if (room.Ok() && !LabRotorsPart::Build(sink, bad, error))
        return false;
    if (room.Ok() && !LabDoorCompassPart::Build(sink, shapes, bad, error))
        return false;
    if (room.Ok() && !LabNotchedSliderPart::Build(sink, shapes, bad, error))
        return false;
    return room.Ok();
}

bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // Each finger lands, holds still while the controller hands it to the piece, moves (eased at
    // both ends, so the last step is short), holds and lifts.
    struct Stroke
    {
        // World positions, then frame counts. The token's finger lands at frame 20, holds to 30,
        // moves to 100, rests to 120 and lifts at 121; the bolt's lands at 140 and lifts at 181,
        // so the two touches never overlap.
        Vector3f from, to;
        int first, hold, frames, rest;
    } const strokes[] = {
        {{-6.0f, 1.5f, 0.0f}, kTokenFingerEnd, 20, 10, 70, 20}, // the token over B up to C
        {{1.0f, -2.0f, 0.0f}, kBoltGoal, 140, 10, 30, 0},       // the bolt onto its second mark
    };
    Replay replay;
    int id = 1;
    for (const Stroke& s : strokes)
    {
        // Writes one touch line: the frame converted to ticks, the finger id, the phase and the
        // position rounded to whole pixels. It fails when the point cannot be projected, and the
        // ok flag then stops the remaining loops.
        auto line = [&](int frame, const char* phase, const Vector3f& at)
        {
            Point p;
            if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
                return false;
            char text[96];
            std::snprintf(text, sizeof text, "%d touch %d %s %.0f %.0f\n", frame * kDefaultTicksPerFrame, id, phase,
                          p.x, p.y);
            replay.touches += text;
            return true;
        };
        int frame = s.first;
        bool ok = line(frame, "began", s.from);
        for (int i = 1; ok && i <= s.hold; ++i)
            ok = line(++frame, "moved", s.from);
        for (int i = 1; ok && i <= s.frames; ++i)
        {
            const float t = float(i) / float(s.frames);
            // Smoothstep: 0 at the start, 0.5 halfway and exactly 1 on the last frame. On the
            // bolt's 2-unit stroke a middle step covers about 0.1 units and the last about 0.007,
            // so the finger is nearly still when it lifts.
            const float eased = t * t * (3.0f - 2.0f * t);
            ok = line(++frame, "moved", s.from + (s.to - s.from) * eased);
        }
        for (int i = 1; ok && i <= s.rest; ++i)
            ok = line(++frame, "moved", s.to);
        ok = ok && line(++frame, "ended", s.to);
        if (!ok)
        {
            error = "a finger point is behind the camera";
            return false;
        }
        // A fresh id per stroke, so the bolt's touch is not taken for a continuation of the
        // token's.
        ++id;
    }
    // The first two moments mark the frames where the fingers land, not where the pieces arrive.
    replay.moments = {
        {"token", strokes[0].first}, {"bolt", strokes[1].first}, {"save", kSaveFrame}, {"report", kReportFrame}};
    // The door-compass replay is written only after this one is saved; if it fails, the "lab"
    // replay is already in the folder although the result is false.
    return Save(replay, folder, "lab", error) && LabDoorCompassPart::WritePlaythrough(built, folder, error);
}
} // namespace LabMechanismsRoom
