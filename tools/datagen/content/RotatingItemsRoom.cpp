/*
 * Builds a room of four turnable boxes facing the camera, with five faulty ones on request, and
 * writes the finger replay that turns the good four. BuildShapes comes first: Build finds the
 * boxes by name, so the bad boxes must be in the content when its own broken flag is set. Build
 * then hangs the scripts on the boxes and hands the camera and pivots out in Built.
 * WritePlaythrough needs that Built, because it projects points around the pivots through the
 * camera to get screen positions. A step that fails returns false at once.
 */
#include "tools/datagen/content/RotatingItemsRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/RotatingItemsCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTurnKey.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace RotatingItemsRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kBoxSize{2.0f, 2.0f, 0.5f};
// The pointer bar under each item, in the item's scaled frame: up from the pivot, before the face.
constexpr Vector3f kPointerAt{0.0f, 0.35f, -0.7f};
// A fraction of the item's box, since the bar is its child: on a 2 x 2 x 0.5 box the bar is 0.3 x
// 0.8 x 0.2. With kPointerAt its centre lies 0.35 before the box's centre, so its back, at 0.25,
// just meets the box's face.
constexpr Vector3f kPointerScale{0.15f, 0.4f, 0.4f};
// The fingers go round each pivot at this radius (inside the box).
constexpr float kFingerRadius = 0.7f;

struct Shape
{
    const char* name;
    Vector3f at;
    float rgb[3];
    // A box without a collider gives a touch ray nothing to hit; in the two tables below only
    // Rotating.BadLever goes without.
    bool collider;
};
// Build reads the pivots from this table by position (0 dial, 1 wheel, 2 lever, 3 key), so a new
// order here needs the same change there.
const Shape kShapes[] = {
    {"Rotating.Dial", {-4.0f, 2.0f, 0.0f}, {0.2f, 0.6f, 1.0f}, true},
    {"Rotating.Wheel", {4.0f, 2.0f, 0.0f}, {1.0f, 0.8f, 0.1f}, true},
    {"Rotating.Lever", {-4.0f, -2.0f, 0.0f}, {0.9f, 0.3f, 0.2f}, true},
    {"Rotating.Key", {4.0f, -2.0f, 0.0f}, {0.3f, 0.9f, 0.4f}, true},
};
// The broken preset's items, small, along the bottom edge.
const Shape kBrokenShapes[] = {
    {"Rotating.BadDial", {-6.0f, -4.6f, 0.0f}, {0.5f, 0.5f, 0.5f}, true},
    {"Rotating.BadAxisWheel", {-3.0f, -4.6f, 0.0f}, {0.5f, 0.5f, 0.5f}, true},
    {"Rotating.BadSpeedKey", {0.0f, -4.6f, 0.0f}, {0.5f, 0.5f, 0.5f}, true},
    {"Rotating.BadLever", {3.0f, -4.6f, 0.0f}, {0.5f, 0.5f, 0.5f}, false},
    {"Rotating.BadWeightWheel", {6.0f, -4.6f, 0.0f}, {0.5f, 0.5f, 0.5f}, true},
};
constexpr float kPointerRgb[3] = {1.0f, 1.0f, 1.0f};

} // namespace

// The order is that of the header's Script enumeration: kDial is 3 and picks the fourth entry,
// PuzzleItemRotateSegments. A class added in the middle needs its index at the same place there,
// or every later index picks the wrong class.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &Game::PuzzleItemRotateSegments::s_Type,
        &Game::PuzzleItemRotateBetweenPoints::s_Type,
        &Game::PuzzleItemTurnKey::s_Type,
        &Game::PuzzleItemFreeRotate::s_Type,
        &Game::RotatingItemsCheck::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
    };
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    auto add = [&](const Shape& s, Vector3f size)
    {
        // A failed item and a failed bar both end as a null pointer here, so the one test below
        // covers the two.
        GameObject* item = SmokeRoom::AddUnlitBox(out, s.name, s.at, size, s.rgb, s.collider);
        GameObject* pointer = item == nullptr ? nullptr
                                              : SmokeRoom::AddUnlitBox(out, (std::string(s.name) + ".Pointer").c_str(),
                                                                       s.at, kPointerScale, kPointerRgb, false);
        if (pointer == nullptr)
            return false;
        // The bar gets its parent before its position, so that kPointerAt is read in the item's
        // frame and the bar turns with the item. The position it was made with is overwritten.
        pointer->QueryTransform()->SetParent(item->QueryTransform(), Transform::kLocalPositionStays);
        pointer->QueryTransform()->SetLocalPosition(kPointerAt);
        return true;
    };
    for (const Shape& s : kShapes)
        if (!add(s, kBoxSize))
            return false;
    // The bad boxes are 0.8 x 0.8 x 0.2; their bars shrink with them, being sized and placed as
    // fractions of the box.
    if (broken)
        for (const Shape& s : kBrokenShapes)
            if (!add(s, kBoxSize * 0.4f))
                return false;
    return true;
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);

    GameObject& mainCamera = room.MainCamera("Rotating.Camera", ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f),
                                             Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no item, and the rotating check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::RotatingItemsCheck>(controls, kCheck);
    if (!room.Ok())
        return false;

    // Gives the named box a touch receiver and the rotating script at this index. The result has
    // the shared base type and each caller casts it down, which is right only while index and
    // class agree. A missing box comes back as null, stays null through the cast and must be
    // caught by room.Ok() before a field is set.
    auto item = [&](const char* name, size_t script) -> Game::PuzzleItemRotate*
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return nullptr;
        room.Add(*go, kTouchReceiver);
        auto* made = room.Add<Game::PuzzleItemRotate>(*go, script);
        if (made != nullptr)
            made->SetState(2);
        return made;
    };
    auto* dial = static_cast<Game::PuzzleItemRotateSegments*>(item("Rotating.Dial", kDial));
    auto* wheel = static_cast<Game::PuzzleItemFreeRotate*>(item("Rotating.Wheel", kWheel));
    auto* lever = static_cast<Game::PuzzleItemRotateBetweenPoints*>(item("Rotating.Lever", kLever));
    auto* key = static_cast<Game::PuzzleItemTurnKey*>(item("Rotating.Key", kKey));
    if (!room.Ok())
        return false;
    // Face-on for every item (the view is along their axes); the dial's solution is a segment the
    // replay does not reach, so the lever and the key are the two solves.
    dial->solutionSegment = 4;
    dial->maxSpeed = 720.0f;
    lever->maxSpeed = 720.0f;
    key->maxSpeed = 720.0f;
    wheel->maxSpeed = 720.0f;
    check->dial = dial;
    check->wheel = wheel;
    check->lever = lever;
    check->key = key;
    check->checkpoint = System::String::FromUtf8("Key turned");
    // The key's finger, the last one, lifts at frame 191 (150 + 40 + 1), so the report at 280
    // comes 89 frames after the last touch.
    check->reportFrame = kReportFrame;
    built.dial = kShapes[0].at;
    built.wheel = kShapes[1].at;
    built.lever = kShapes[2].at;
    built.key = kShapes[3].at;

    // The bad items go through the same helper and then get their bad field values. Neither the
    // check nor Built is given them, so the good items are wired alike in both presets.
    if (broken)
    {
        auto* badDial = static_cast<Game::PuzzleItemRotateSegments*>(item("Rotating.BadDial", kDial));
        auto* badAxis = static_cast<Game::PuzzleItemFreeRotate*>(item("Rotating.BadAxisWheel", kWheel));
        auto* badSpeed = static_cast<Game::PuzzleItemTurnKey*>(item("Rotating.BadSpeedKey", kKey));
        auto* badLever = static_cast<Game::PuzzleItemRotateBetweenPoints*>(item("Rotating.BadLever", kLever));
        auto* badWeight = static_cast<Game::PuzzleItemFreeRotate*>(item("Rotating.BadWeightWheel", kWheel));
        if (!room.Ok())
            return false;
        badDial->segmentCount = 0;
        badAxis->axis = TarvoEngine::Vector3{0.0f, 0.0f, 0.0f};
        badSpeed->maxSpeed = std::numeric_limits<float>::quiet_NaN();
        (void)badLever; // its box has no collider
        badWeight->useGravity = true;
    }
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
    // One finger's arc. The turns do not overlap: the dial's finger goes down at frame 20, moves
    // until 50 and lifts at 51, before the wheel's goes down at 55. The touch lines therefore come
    // out in time order.
    struct Turn
    {
        Vector3f pivot;
        float from, to; // degrees around the pivot, anticlockwise on the screen
        int first, frames;
    } const turns[] = {
        {built.dial, 0.0f, 150.0f, 20, 30},  // segment 0 on to 2
        {built.wheel, 0.0f, 60.0f, 55, 4},   // a flick, at rest before the key's save
        {built.lever, 0.0f, 110.0f, 70, 30}, // past its upper stop
        {built.key, 0.0f, 190.0f, 150, 40},  // half a turn
    };
    Replay replay;
    int id = 1;
    for (const Turn& t : turns)
    {
        // Both ends count, so 30 frames give 31 positions. The dial's 150 degrees go in steps of
        // 5, the wheel's 60 in steps of 15.
        for (int i = 0; i <= t.frames; ++i)
        {
            const float a = (t.from + (t.to - t.from) * float(i) / float(t.frames)) * 3.14159265f / 180.0f;
            // Angle 0 is to the right of the pivot: the dial's finger starts at (-3.3, 2) and
            // would be straight above the pivot, at (-4, 2.7), after 90 degrees.
            const Vector3f at = t.pivot + Vector3f(std::cos(a), std::sin(a), 0.0f) * kFingerRadius;
            Point p;
            if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
            {
                error = "a finger point is behind the camera";
                return false;
            }
            const char* phase = i == 0 ? "began" : "moved";
            char line[96];
            // Touch lines are timed in ticks, while the moments below are given in frames.
            // Positions are rounded to whole pixels.
            std::snprintf(line, sizeof line, "%d touch %d %s %.0f %.0f\n", (t.first + i) * kDefaultTicksPerFrame, id,
                          phase, p.x, p.y);
            replay.touches += line;
            if (i == t.frames)
            {
                // The finger lifts one frame after its last move, at the same point, so the lift
                // adds no movement.
                std::snprintf(line, sizeof line, "%d touch %d ended %.0f %.0f\n",
                              (t.first + i + 1) * kDefaultTicksPerFrame, id, p.x, p.y);
                replay.touches += line;
            }
        }
        ++id;
    }
    replay.moments = {{"dial", turns[0].first},
                      {"wheel", turns[1].first},
                      {"lever", turns[2].first},
                      {"key", turns[3].first},
                      {"report", kReportFrame}};
    return Save(replay, folder, "turn", error);
}
} // namespace RotatingItemsRoom
