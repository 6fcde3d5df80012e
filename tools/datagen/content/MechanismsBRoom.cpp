/*
 * Builds a room of touch puzzles and writes the replay that plays it. BuildShapes fills the
 * content with boxes and a looping clip; Build looks them up again by name, adds scripts by their
 * index in ScriptClasses, links the items and leaves the points worth touching in `built`;
 * WritePlaythrough projects those points through the room's camera into a file of timed touches.
 * The three have to run in that order, with the same `broken` for the first two. The drawer, lamp
 * and gyro item are handed to MechanismsBAimedPart at both building steps.
 */
#include "tools/datagen/content/MechanismsBRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/MechanismsBCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemGyro.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHingedDrawerHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPauseAnim.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSegmentCombination.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceSymbol.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/MechanismsBAimedPart.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cstdio>
#include <functional>

namespace MechanismsBRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
constexpr const char* kMarkerClip = "MechB.MarkerLoop";
constexpr float kMarkerCycle = 2.0f; // seconds
// The board's face (the front of its collider) and the strokes in front of it, without colliders.
constexpr Vector3f kBoardAt{3.5f, 0.2f, 0.0f};
constexpr float kBoardDepth = 0.2f;
constexpr float kStrokeZ = -0.15f;

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// The right bar (y 0.8 down to -1.0) starts at the height of the top bar, 0.2 in from that bar's
// right end at x 4.5, so the two meet in a corner that one finger can follow. The left bar's top,
// at y 0.1, touches neither.
const Shape kShapes[] = {
    {"MechB.PauseItem", {-4.0f, 0.0f, 0.0f}, {1.5f, 1.5f, 0.5f}, {0.3f, 0.7f, 0.9f}, true},
    {"MechB.PauseMarker", {-4.5f, 1.3f, 0.0f}, {0.3f, 0.3f, 0.3f}, {1.0f, 1.0f, 1.0f}, false},
    {"MechB.Board", kBoardAt, {3.0f, 3.0f, kBoardDepth}, {0.25f, 0.2f, 0.15f}, true},
    {"MechB.StrokeTop", {3.5f, 0.8f, kStrokeZ}, {2.0f, 0.15f, 0.05f}, {1.0f, 1.0f, 1.0f}, false},
    {"MechB.StrokeRight", {4.3f, -0.1f, kStrokeZ}, {0.15f, 1.8f, 0.05f}, {1.0f, 1.0f, 1.0f}, false},
    {"MechB.StrokeLeft", {2.7f, -0.4f, kStrokeZ}, {0.15f, 1.0f, 0.05f}, {1.0f, 1.0f, 1.0f}, false},
    {"MechB.Lever", {3.5f, -2.4f, 0.0f}, {0.8f, 0.5f, 0.4f}, {0.9f, 0.4f, 0.2f}, true},
};
// The broken variant's watcher and its two dials, small, along the bottom edge.
const Shape kBrokenShapes[] = {
    {"MechB.BadCombination", {-6.0f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, false},
    {"MechB.BadDialA", {-5.2f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {"MechB.BadDialB", {-4.4f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
};

AnimationClip* FindClip(const SmokeRoom::Content& shapes)
{
    for (Object* o : shapes.assets)
        if (auto* clip = dynamic_cast<AnimationClip*>(o);
            clip != nullptr && std::string(clip->GetName()) == kMarkerClip)
            return clip;
    return nullptr;
}

// A name that is not in kShapes yields the first entry, the pause item, with no report, so a
// caller has to pass a name from the table. kBrokenShapes is not searched.
const Shape& ShapeNamed(const char* name)
{
    for (const Shape& s : kShapes)
        if (std::string(s.name) == name)
            return s;
    return kShapes[0];
}
} // namespace

// The order must match enum Script, since the enum's values are used as positions in this list:
// kLever is 9 and the tenth entry is PuzzleItemButtonLevered. A new class goes at the same place
// in both. The list is made at the first call and lives as long as the program.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &Game::MechanismsBCheck::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::PuzzleItemPauseAnim::s_Type,
        &Game::PuzzleItemTraceStroke::s_Type,
        &Game::PuzzleItemTraceSymbol::s_Type,
        &Game::TraceSymbolDefinition::s_Type,
        &Game::PuzzleItemButtonLevered::s_Type,
        &Game::PuzzleItemRotateSegments::s_Type,
        &Game::PuzzleItemSegmentCombination::s_Type,
        &Game::PuzzleItemHingedDrawerHandle::s_Type,
        &Game::PuzzleItemLampTurner::s_Type,
        &Game::LampPointer::s_Type,
        &Game::PuzzleItemGyro::s_Type,
        &Game::PuzzleItemFerroFluid::s_Type,
        &Game::PuzzleItemLaserMirror::s_Type,
    };
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (broken)
        for (const Shape& s : kBrokenShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    // The marker's loop: out along x and back in one cycle.
    auto* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return false;
    clip->ResetDefaults();
    clip->SetName(kMarkerClip);
    clip->m_Legacy = true;
    clip->m_WrapMode = 2; // loop
    // The keys hold positions, not offsets, so they start from the marker's own entry: x goes from
    // -4.5 at 0 s to -3.5 at 1 s and back at 2 s. The last key repeats the first, so the loop
    // closes without a jump.
    const Vector3f from = ShapeNamed("MechB.PauseMarker").at;
    Vector3Curve path;
    path.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, from));
    path.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(kMarkerCycle / 2.0f, from + Vector3f(1.0f, 0.0f, 0.0f)));
    path.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(kMarkerCycle, from));
    clip->m_PositionCurves.push_back(path);
    out.assets.push_back(clip);
    return MechanismsBAimedPart::BuildShapes(out, broken);
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    // room.Ok() is asked after a run of steps rather than after each, and the pointers those steps
    // returned are used only once it has answered true.
    TouchRoomBuilder room(sink, shapes, error);

    GameObject& mainCamera =
        room.MainCamera("MechB.Camera", ColorRGBAf(0.12f, 0.1f, 0.08f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no item, and the room's check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::MechanismsBCheck>(controls, kCheck);
    if (!room.Ok())
        return false;

    // Gives the named box a touch receiver and the item script, and sets the item active. The
    // result is typed as the base class; the static_casts below hold only while the index passed
    // here stands for the class they name in ScriptClasses. Null when the box or the script is
    // missing.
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

    // The pause item: pressed in along +z; it drives the marker's looping Animation.
    auto* pause = static_cast<Game::PuzzleItemPauseAnim*>(item("MechB.PauseItem", kPauseItem));
    GameObject* marker = room.Shape("MechB.PauseMarker");
    AnimationClip* clip = FindClip(shapes);
    if (!room.Ok() || clip == nullptr)
        return room.Fail("the marker's clip was not made");
    // An engine component, not a script, so it does not go through room.Add and has to be passed
    // to sink.addComponent by hand below.
    auto* animation = static_cast<Animation*>(AddComponent(*marker, TypeOf<Animation>()));
    if (animation == nullptr)
    {
        error = "the marker's Animation cannot be added";
        return false;
    }
    dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<AnimationClip>(clip));
    animation->SetClips(clips);
    animation->SetClip(clip);
    animation->SetWrapMode(2);
    animation->SetPlayAutomatically(true);
    sink.addComponent(animation);
    pause->animation = qv::AsObject<TarvoEngine::Animation>(GetOrCreateScriptingWrapper(animation));
    pause->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    pause->pressDepth = 0.2f;
    pause->rampTime = 1.0f;
    pause->stopTolerance = 0.05f;
    // The centre will do for a finger point: the line from the camera to (-4, 0, 0) meets the
    // front face, at z -0.25, at x -3.9, well inside the box's -4.75 to -3.25.
    built.pauseItem = ShapeNamed("MechB.PauseItem").at;

    // The board, its strokes (each with its own receiver, never picked: they have no collider) and
    // the symbol of the top and right bars; the top bar leads on to the right bar.
    auto* board = static_cast<Game::PuzzleItemTraceSymbol*>(item("MechB.Board", kTraceSymbol));
    const char* strokeNames[] = {"MechB.StrokeTop", "MechB.StrokeRight", "MechB.StrokeLeft"};
    Game::PuzzleItemTraceStroke* strokes[3] = {};
    for (int i = 0; i < 3; ++i)
        strokes[i] = static_cast<Game::PuzzleItemTraceStroke*>(item(strokeNames[i], kTraceStroke));
    auto* lever = static_cast<Game::PuzzleItemButtonLevered*>(item("MechB.Lever", kLever));
    GameObject& symbolObject = CreateGameObject("MechB.Symbol", {"Transform"});
    sink.place(symbolObject, kBoardAt);
    auto* symbol = room.Add<Game::TraceSymbolDefinition>(symbolObject, kTraceDefinition);
    if (!room.Ok())
        return false;
    auto strokeRef = [&](int i) { return qv::AsObject<Game::PuzzleItemTraceStroke>(strokes[i]); };
    board->strokes = Game::TraceStrokeArray::New(3);
    for (int i = 0; i < 3; ++i)
    {
        (*board->strokes)[i] = strokeRef(i);
        strokes[i]->paintRadius = 0.3f;
        strokes[i]->fadeSpeed = 4.0f;
    }
    strokes[0]->nextStrokes = Game::TraceStrokeArray::New(1);
    (*strokes[0]->nextStrokes)[0] = strokeRef(1);
    // The symbol takes strokes 0 and 1 while the board holds all three, which is what makes the
    // left bar a decoy.
    symbol->strokes = Game::TraceStrokeArray::New(2);
    (*symbol->strokes)[0] = strokeRef(0);
    (*symbol->strokes)[1] = strokeRef(1);
    board->expectedSymbol = qv::AsObject<Game::TraceSymbolDefinition>(symbol);
    board->checkButton = qv::AsObject<Game::PuzzleItemButtonLevered>(lever);
    lever->tiltAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    lever->tiltAngle = 30.0f;

    // On the board's face, along each bar's middle line.
    const float face = kBoardAt.z - kBoardDepth / 2.0f;
    const Shape& top = ShapeNamed("MechB.StrokeTop");
    const Shape& right = ShapeNamed("MechB.StrokeRight");
    // From the table's sizes the top bar runs from x 2.5 to 4.5 and the right bar from y 0.8 to
    // -1.0, both at z -0.1. A bar moved in kShapes takes the replay's finger with it.
    built.strokeTopFrom = Vector3f(top.at.x - top.size.x / 2.0f, top.at.y, face);
    built.strokeTopTo = Vector3f(top.at.x + top.size.x / 2.0f, top.at.y, face);
    built.strokeRightFrom = Vector3f(right.at.x, right.at.y + right.size.y / 2.0f, face);
    built.strokeRightTo = Vector3f(right.at.x, right.at.y - right.size.y / 2.0f, face);
    built.lever = ShapeNamed("MechB.Lever").at;

    check->pauseItem = qv::AsObject<Game::PuzzleItemPauseAnim>(pause);
    check->traceBoard = qv::AsObject<Game::PuzzleItemTraceSymbol>(board);
    check->checkpoint = System::String::FromUtf8("Mechanisms B");
    // The last touch of WritePlaythrough ends at frame 261, so frame 300 saves and frame 310
    // reports a room that is no longer being touched; later touches would need both moved.
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;
    if (!MechanismsBAimedPart::Build(sink, room, shapes, broken, built, *check))
    {
        if (error.empty())
            error = "the drawer, lamp or gyro item cannot be built";
        return false;
    }

    if (broken)
    {
        // A watcher over two 8-segment dials (its children) whose one combination names one dial.
        GameObject* watcherObject = room.Shape("MechB.BadCombination");
        GameObject* dialObjects[] = {room.Shape("MechB.BadDialA"), room.Shape("MechB.BadDialB")};
        if (!room.Ok())
            return false;
        for (GameObject* dialObject : dialObjects)
        {
            dialObject->QueryTransform()->SetParent(watcherObject->QueryTransform(), Transform::kWorldPositionStays);
            room.Add(*dialObject, kTouchReceiver);
            auto* dial = room.Add<Game::PuzzleItemRotateSegments>(*dialObject, kRotateSegments);
            if (dial != nullptr)
                dial->segmentCount = 8;
        }
        auto* watcher = room.Add<Game::PuzzleItemSegmentCombination>(*watcherObject, kSegmentCombination);
        if (!room.Ok())
            return false;
        qv::Ref<Game::SegmentCombination> shortOne = qv::New<Game::SegmentCombination>();
        shortOne->segments->Add(3);
        watcher->combinations->Add(shortOne);
    }
    return room.Ok();
}

// Works out where each touch falls on the screen from the camera as Build left it, so it needs a
// `built` from a successful Build and holds only while the camera stands still.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // Each touch: the finger's place at a fraction of its frames; it ends the frame after.
    struct Stroke
    {
        std::function<Vector3f(float)> at;
        // `frames` divides the finger's progress, so it must be above zero. A touch has frames + 1
        // points: the pause item's, with 65 and 50, begins at 65, moves up to 115 and ends at 116.
        int first, frames;
    };
    // The returned function keeps its own copy of the point; a reference to the parameter would be
    // dead by the time the strokes are played out.
    auto still = [](Vector3f at) { return [=](float) { return at; }; };
    // The top bar from its left end, then down the right bar, in one touch.
    auto trace = [&built](float f)
    {
        // Each half of the time covers one bar. Of the touch's 60 frames, frame 29 is at x 4.43 on
        // the top bar and frame 30 already at the right bar's start, x 4.3, so no point falls on
        // the far end of the top bar itself.
        if (f < 0.5f)
            return built.strokeTopFrom + (built.strokeTopTo - built.strokeTopFrom) * (f * 2.0f);
        return built.strokeRightFrom + (built.strokeRightTo - built.strokeRightFrom) * ((f - 0.5f) * 2.0f);
    };
    // One finger at a time: each touch starts after the one before has ended (116, 186, 205, 241),
    // and an entry that is moved or lengthened has to keep such a gap.
    const Stroke strokes[] = {
        {still(built.pauseItem), 65, 50},
        {trace, 125, 60},
        {still(built.lever), 200, 4},
        {[&built](float f) { return built.drawerGrip + (built.drawerPull - built.drawerGrip) * f; }, 210, 30},
        {[&built](float f) { return built.lamp + Vector3f(0.6f * f, 0.0f, 0.0f); }, 250, 10},
    };
    // The device tilted to level the gyro item (sideways by -25 degrees), before the first touch.
    std::string lines;
    {
        char line[96];
        std::snprintf(line, sizeof line, "%d accel -0.4226 0 -0.9063\n", 10 * kDefaultTicksPerFrame);
        lines += line;
    }
    int id = 1;
    for (const Stroke& s : strokes)
    {
        for (int i = 0; i <= s.frames; ++i)
        {
            Point p;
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
                std::snprintf(line, sizeof line, "%d touch %d ended %.0f %.0f\n",
                              (s.first + i + 1) * kDefaultTicksPerFrame, id, p.x, p.y);
                lines += line;
            }
        }
        ++id;
    }
    const std::string path = folder + "/mechanisms-b.touches";
    FILE* f = std::fopen(path.c_str(), "wb");
    // fwrite may only fill a buffer, so a full disk can show first in fclose; that is why its
    // result counts too. fclose stands first in the test below so that an opened file is closed
    // even after a short write.
    const bool written = f != nullptr && std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
    if ((f != nullptr && std::fclose(f) != 0) || !written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace MechanismsBRoom
