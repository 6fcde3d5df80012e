/*
 * Builds a room of turning puzzles (a switch, a maze board with a token, and a safe dial with
 * three bolts) and writes the finger strokes that play it. BuildShapes comes first and makes the
 * named boxes and the bolts' clips; Build finds them again by name, adds and links the scripts,
 * and records the pivots and corners in Built; WritePlaythrough turns those places into screen
 * touches. Both building steps need the same `broken` value, because Build looks up shapes that
 * BuildShapes adds only for the broken preset.
 */
#include "tools/datagen/content/DialsMazeRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/DialsMazeCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateDrum.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMaze.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeDial.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeLock.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace DialsMazeRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
// The finger circles a pivot at this distance, inside the 0.8 half width of the switch and the
// safe dial.
constexpr float kFingerRadius = 0.6f;
constexpr Vector3f kSwitchAt{-1.6f, 0.5f, 0.0f};
constexpr Vector3f kBoardAt{4.0f, 0.5f, 0.0f};
// The token and the corners lie in the plane z = -0.4, before the board's face.
constexpr float kTrackZ = -0.4f;
// In the order the token passes them: lower left, upper left, upper right, lower right. Neighbours
// in the list are 2 units apart along one axis, and the last is the goal.
constexpr Vector3f kCornerOffsets[kCornerCount] = {
    {-1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
constexpr const char* kCornerNames[kCornerCount] = {"Dials.Corner0", "Dials.Corner1", "Dials.Corner2", "Dials.Corner3"};
// The pointer bar on the switch, in its scaled frame: up from the pivot.
constexpr Vector3f kPointerAt{0.0f, 0.35f, -0.7f};
constexpr Vector3f kPointerScale{0.15f, 0.4f, 0.4f};
constexpr float kPointerRgb[3] = {1.0f, 1.0f, 1.0f};
// The safe dial, its steps and the bolt each step slides up (below the dial, left to right).
constexpr Vector3f kSafeDialAt{-5.4f, 0.5f, 0.0f};
constexpr float kSafeDialSteps[] = {0.0f, 120.0f, 240.0f};
// BuildShapes creates the bolts under these names and Build finds them by the same names. Entry i
// belongs to entry i of kSafeDialSteps.
constexpr const char* kBoltNames[] = {"Dials.SafeDial.Bolt0", "Dials.SafeDial.Bolt1", "Dials.SafeDial.Bolt2"};
constexpr float kBoltRise = 0.4f;
constexpr float kBoltTime = 0.5f;

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // Asks for a pointer bar as a child of the box, so that its turning can be seen.
    bool pointer;
};
const Shape kShapes[] = {
    {"Dials.Switch", kSwitchAt, {1.6f, 1.6f, 0.5f}, {0.9f, 0.6f, 0.1f}, true},
    {"Dials.Board", kBoardAt, {3.2f, 3.2f, 0.3f}, {0.25f, 0.4f, 0.3f}, false},
    {"Dials.Token",
     kBoardAt + kCornerOffsets[0] + Vector3f(0.0f, 0.0f, kTrackZ),
     {0.5f, 0.5f, 0.3f},
     {1.0f, 0.2f, 0.5f},
     false},
    {"Dials.SafeDial", kSafeDialAt, {1.6f, 1.6f, 0.5f}, {0.5f, 0.55f, 0.6f}, true},
};
// The broken preset's items, small, along the bottom edge.
const Shape kBrokenShapes[] = {
    {"Dials.BadLock", {-5.4f, -3.2f, 0.0f}, {0.8f, 0.8f, 0.5f}, {0.5f, 0.5f, 0.5f}, false},
    {"Dials.BadDrum", {-3.6f, -3.2f, 0.0f}, {0.8f, 0.8f, 0.5f}, {0.5f, 0.5f, 0.5f}, false},
};

} // namespace

// A class's place in this list is its script index, so the order has to agree with the constants
// that Build passes to room.Add.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,        &Game::ControlManagerIOS::s_Type,     &Game::GameController::s_Type,
        &Game::DialsMazeCheck::s_Type,       &PlayerCheck::TouchPickCheck::s_Type, &Game::PuzzleItemSwitch::s_Type,
        &Game::PuzzleItemRotateMaze::s_Type, &Game::PuzzleItemFreeRotate::s_Type,  &Game::RotateMazeCorner::s_Type,
        &Game::RotateMazeToken::s_Type,      &Game::PuzzleItemSafeDial::s_Type,    &Game::PuzzleItemSafeLock::s_Type,
        &Game::PuzzleItemRotateDrum::s_Type,
    };
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
    if (broken)
        shapes.insert(shapes.end(), std::begin(kBrokenShapes), std::end(kBrokenShapes));
    for (const Shape& s : shapes)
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
        // Keeping the local values means the bar's scale is read as a fraction of its parent's;
        // keeping the world pose would undo the sizes worked out for kPointerScale. The position
        // is set afterwards because it too is in the parent's frame.
        pointer->QueryTransform()->SetParent(item->QueryTransform(), Transform::kLocalPositionStays);
        pointer->QueryTransform()->SetLocalPosition(kPointerAt);
    }
    // The bolts, each with an Animation whose clip slides it up once.
    constexpr float kBoltRgb[3] = {0.8f, 0.8f, 0.85f};
    for (int i = 0; i < 3; ++i)
    {
        // The bolts' centres are at x = -6.0, -5.4 and -4.8, all at y = -0.8.
        const Vector3f at = kSafeDialAt + Vector3f(-0.6f + 0.6f * float(i), -1.3f, 0.0f);
        GameObject* bolt = SmokeRoom::AddUnlitBox(out, kBoltNames[i], at, Vector3f(0.3f, 0.3f, 0.3f), kBoltRgb, false);
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (bolt == nullptr || clip == nullptr)
            return false;
        clip->ResetDefaults();
        clip->SetName((std::string(kBoltNames[i]) + ".Slide").c_str());
        clip->m_Legacy = true;
        clip->m_WrapMode = 1;
        // The keys hold whole positions, not offsets: the bolt starts at its drawn place and ends
        // 0.4 higher after 0.5 seconds. Moving a bolt therefore means moving its keys too, which
        // is why both use `at`.
        Vector3Curve slide;
        slide.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, at));
        slide.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(kBoltTime, at + Vector3f(0.0f, kBoltRise, 0.0f)));
        clip->m_PositionCurves.push_back(slide);
        out.assets.push_back(clip);
        core::string why;
        auto* animation = static_cast<Animation*>(AddComponentByName(*bolt, "Animation", &why));
        if (animation == nullptr)
            return false;
        dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
        clips.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(clips);
        animation->SetClip(clip);
        // The bolt has to stay down until the dial reaches its step; playing by itself would raise
        // it at the start.
        animation->SetPlayAutomatically(false);
        // The component was added after the box was made, so it needs its own entry in the scene
        // list.
        out.scene.push_back(animation);
    }
    return true;
}

// Shapes and scripts obtained from the room are used only after a room.Ok() check, so a new lookup
// or addition needs such a check before its pointer is followed. The corners must exist before the
// token, the goal and the links can name them.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);

    GameObject& mainCamera =
        room.MainCamera("Dials.Camera", ColorRGBAf(0.08f, 0.1f, 0.12f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls, the controller, the check of touches
    // that reach no item, and the dials check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::DialsMazeCheck>(controls, kCheck);
    if (!room.Ok())
        return false;

    // The switch: a quarter-turn throw, face-on.
    GameObject* switchObject = room.Shape("Dials.Switch");
    if (!room.Ok())
        return false;
    room.Add(*switchObject, kTouchReceiver);
    auto* lever = room.Add<Game::PuzzleItemSwitch>(*switchObject, kSwitch);
    if (!room.Ok())
        return false;
    lever->maxSpeed = 720.0f;
    lever->SetState(2);
    built.switchPivot = kSwitchAt;

    // The maze: its own collider before the board, the board and the token under it, the corners
    // under the board (turning it turns the track).
    GameObject& mazeObject = CreateGameObject("Dials.Maze", {"Transform", "BoxCollider"});
    // The collider spans z = -1.05 to -0.95, in front of the token's face at -0.55 and the board's
    // at -0.15. A ray from the camera over the board meets the maze first, and its 3.4 units cover
    // the board's 3.2 with a little to spare.
    sink.place(mazeObject, kBoardAt + Vector3f(0.0f, 0.0f, -1.0f));
    BoxCollider* mazeCollider = mazeObject.QueryComponent<BoxCollider>();
    mazeCollider->SetSize(Vector3f(3.4f, 3.4f, 0.1f));
    sink.addComponent(mazeCollider);
    room.Add(mazeObject, kTouchReceiver);
    auto* maze = room.Add<Game::PuzzleItemRotateMaze>(mazeObject, kMaze);
    GameObject* boardObject = room.Shape("Dials.Board");
    GameObject* tokenObject = room.Shape("Dials.Token");
    if (!room.Ok())
        return false;
    // Both are already in place in the world, and the maze's origin is 1 unit nearer the camera,
    // so the world position must stay. The token hangs under the maze and not under the board, so
    // turning the board does not by itself carry it along.
    boardObject->QueryTransform()->SetParent(mazeObject.QueryTransform(), Transform::kWorldPositionStays);
    tokenObject->QueryTransform()->SetParent(mazeObject.QueryTransform(), Transform::kWorldPositionStays);
    room.Add(*boardObject, kTouchReceiver);
    auto* board = room.Add<Game::PuzzleItemFreeRotate>(*boardObject, kBoard);
    room.Add(*tokenObject, kTouchReceiver);
    auto* token = room.Add<Game::RotateMazeToken>(*tokenObject, kToken);
    if (!room.Ok())
        return false;
    maze->SetState(2);
    board->SetState(2);

    Game::RotateMazeCorner* corners[kCornerCount] = {};
    auto corner = [&](const char* name, Vector3f at) -> Game::RotateMazeCorner*
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        sink.place(go, at);
        // The board is scaled by its size, so the world place is kept here; as local values the
        // offsets would be stretched.
        go.QueryTransform()->SetParent(boardObject->QueryTransform(), Transform::kWorldPositionStays);
        return room.Add<Game::RotateMazeCorner>(go, kCorner);
    };
    for (int i = 0; i < kCornerCount; ++i)
    {
        // Corner 0 comes to (3, -0.5, -0.4), which is also where the token's box is drawn, and
        // corner 3 to (5, -0.5, -0.4).
        built.corners[i] = kBoardAt + kCornerOffsets[i] + Vector3f(0.0f, 0.0f, kTrackZ);
        corners[i] = corner(kCornerNames[i], built.corners[i]);
    }
    if (!room.Ok())
        return false;
    // A link is entered at both ends, so the track can be followed either way. Linking a pair
    // twice would make two calls to Add on each list.
    auto link = [](Game::RotateMazeCorner* a, Game::RotateMazeCorner* b)
    {
        a->links->Add(qv::AsObject<Game::RotateMazeCorner>(b));
        b->links->Add(qv::AsObject<Game::RotateMazeCorner>(a));
    };
    // This gives the chain 0-1-2-3. Corners 3 and 0 are left unlinked, so there is no short way
    // along the bottom to the goal.
    for (int i = 0; i + 1 < kCornerCount; ++i)
        link(corners[i], corners[i + 1]);
    if (broken)
    {
        // A corner whose place is not finite, joined to the second corner: warned about at its
        // start and never turned into. Scene files keep only finite values, so the board's scale
        // takes the largest finite offset past the float range.
        GameObject& badObject = CreateGameObject("Dials.BadCorner", {"Transform"});
        sink.place(badObject, kBoardAt);
        // The parent is set first so that the huge offset below is a local one, which the board's
        // scale of 3.2 then multiplies.
        badObject.QueryTransform()->SetParent(boardObject->QueryTransform(), Transform::kLocalPositionStays);
        badObject.QueryTransform()->SetLocalPosition(Vector3f(std::numeric_limits<float>::max(), 0.0f, 0.0f));
        auto* bad = room.Add<Game::RotateMazeCorner>(badObject, kCorner);
        if (!room.Ok())
            return false;
        link(corners[1], bad);
    }
    // The safe dial: face-on, its steps' bolts slide up as they are reached in order.
    GameObject* dialObject = room.Shape("Dials.SafeDial");
    if (!room.Ok())
        return false;
    room.Add(*dialObject, kTouchReceiver);
    auto* dial = room.Add<Game::PuzzleItemSafeDial>(*dialObject, kSafeDial);
    if (!room.Ok())
        return false;
    dial->maxSpeed = 720.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Pairs angle 0 with Bolt0, 120 with Bolt1 and 240 with Bolt2. The Animation fetched below
        // is the one BuildShapes put on the bolt.
        GameObject* bolt = room.Shape(kBoltNames[i]);
        if (!room.Ok())
            return false;
        qv::Ref<Game::PuzzleItemSafeDial::Step> step = qv::New<Game::PuzzleItemSafeDial::Step>();
        step->angle = kSafeDialSteps[i];
        step->animation =
            qv::AsObject<TarvoEngine::Animation>(GetOrCreateScriptingWrapper(bolt->QueryComponent<Animation>()));
        dial->steps->Add(step);
    }
    dial->SetState(2);
    built.safeDialPivot = kSafeDialAt;
    if (broken)
    {
        // A wheel lock of no segments and a drum without its linked item: each switched off at its
        // start with one warning naming it.
        GameObject* badLock = room.Shape("Dials.BadLock");
        GameObject* badDrum = room.Shape("Dials.BadDrum");
        if (!room.Ok())
            return false;
        room.Add(*badLock, kTouchReceiver);
        auto* lock = room.Add<Game::PuzzleItemSafeLock>(*badLock, kSafeLock);
        room.Add(*badDrum, kTouchReceiver);
        // The result is not kept because nothing is set on the drum: its link stays empty on
        // purpose.
        room.Add(*badDrum, kDrum);
        if (!room.Ok())
            return false;
        lock->segmentCount = 0;
    }

    // The token starts on the first leg, from corner 0 towards corner 1, which matches the place
    // of its box.
    token->from = qv::AsObject<Game::RotateMazeCorner>(corners[0]);
    token->to = qv::AsObject<Game::RotateMazeCorner>(corners[1]);
    token->speed = 3.0f;
    maze->goalCorner = qv::AsObject<Game::RotateMazeCorner>(corners[kCornerCount - 1]);

    check->switchItem = qv::AsObject<Game::PuzzleItemSwitch>(lever);
    check->maze = qv::AsObject<Game::PuzzleItemRotateMaze>(maze);
    check->checkpoint = System::String::FromUtf8("Maze solved");
    check->reportFrame = kReportFrame;
    return room.Ok();
}

// Writes one line per finger event: the tick, the touch's id, its phase and its pixel. All points
// are worked out before the file is opened, so a point that cannot be projected leaves no partial
// replay behind.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // Each stroke: the finger's place at a fraction of its frames; the touch ends the frame after.
    struct Stroke
    {
        std::function<Vector3f(float)> at;
        int first, frames;
    };
    // Angles are in degrees, with 0 to the right of the pivot and 90 straight above it. For the
    // dial's stroke from 90 to 330, f = 0.5 gives 210, a turn of 120. The inner function copies
    // its values because it is used after this call has returned.
    auto around = [](Vector3f pivot, float from, float to)
    {
        return [=](float f)
        {
            const float a = (from + (to - from) * f) * 3.14159265f / 180.0f;
            return pivot + Vector3f(std::cos(a), std::sin(a), 0.0f) * kFingerRadius;
        };
    };
    // Through the corners at an even pace, then a little past the goal.
    const Built b = built;
    auto track = [b](float f)
    {
        const Vector3f past = b.corners[kCornerCount - 1] + Vector3f(0.0f, -0.3f, 0.0f);
        // The four corners are written out one by one, so this list has to change if kCornerCount
        // does.
        const Vector3f points[kCornerCount + 1] = {b.corners[0], b.corners[1], b.corners[2], b.corners[3], past};
        const float legs = float(kCornerCount);
        // Each leg gets a quarter of the stroke: f = 0.5 gives 2.0, the start of leg 2 at corner
        // 2. Without the cap, f = 1 would give leg 4 and read points[5], past the end; with it,
        // the stroke ends a hair short of the last point.
        const float at = std::fmin(f * legs, legs - 1e-4f);
        const int leg = int(at);
        const float t = at - float(leg);
        return points[leg] + (points[leg + 1] - points[leg]) * t;
    };
    // The strokes must not overlap: they cover frames 20 to 120, 180 to 200 and 220 to 320, and
    // each lifts one frame later. `frames` must be above zero because it divides below.
    const Stroke strokes[] = {
        {around(built.safeDialPivot, 90.0f, 330.0f), 20, 100}, // the dial from 0 through 120 to 240
        {around(built.switchPivot, 90.0f, 160.0f), 180, 20},   // off, turned 70 degrees towards on
        {track, 220, 100},
    };
    std::string lines;
    int id = 1;
    for (const Stroke& s : strokes)
    {
        // The end is included, so a stroke of 100 frames has 101 points, and f runs from 0 to
        // exactly 1.
        for (int i = 0; i <= s.frames; ++i)
        {
            Point p;
            // Pixels are worked out for this one screen size, so the replay fits only a player
            // running at it.
            if (!Project(camera, s.at(float(i) / float(s.frames)), float(kScreenWidth), float(kScreenHeight), p))
            {
                error = "a finger point is behind the camera";
                return false;
            }
            char line[96];
            std::snprintf(line, sizeof line, "%d touch %d %s %.0f %.0f\n", (s.first + i) * kDefaultTicksPerFrame, id,
                          i == 0 ? "began" : "moved", p.x, p.y);
            lines += line;
            if (i == s.frames)
            {
                // The lift repeats the last point, so it adds no movement of its own.
                std::snprintf(line, sizeof line, "%d touch %d ended %.0f %.0f\n",
                              (s.first + i + 1) * kDefaultTicksPerFrame, id, p.x, p.y);
                lines += line;
            }
        }
        // A new id makes the next stroke a separate touch.
        ++id;
    }
    const std::string path = folder + "/dials.replay";
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
    // Closing comes first in the test so that the file is closed even after a short write. A
    // failed close counts as a failure too, since buffered bytes may reach the disk only then.
    if ((f != nullptr && std::fclose(f) != 0) || !written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace DialsMazeRoom
