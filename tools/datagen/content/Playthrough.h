#pragma once
// A playthrough as a table of steps (tap, drag, HUD tap, HUD drag, spread, pinch, drag by pixels,
// wait, named moment, named look inside a chain, message to a scene object),
// and the replay the
// player runs from it: touch lines at each touched object's collider centre projected through the
// fixed camera of the face it lies on, and the frame of each named moment. The room answers where
// things are (Scene); the writer only counts frames and projects.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Playthrough
{
enum class StepKind
{
    Tap,     // `target` on `face` touched for `frames` (0: kTapFrames) and let go
    Drag,    // from `target` to `to`, both on `face`, moving over `frames` (0: kDragFrames)
    HudTap,  // the HUD point `target` touched for `frames` (0: kTapFrames)
    HudDrag, // from the HUD point `target` to `to` on `face`, moving over `frames` (0: kDragFrames)
    Spread,  // two fingers moving apart over `target` on `face` for `frames` (0: kDragFrames)
    Wait,    // `frames` frames pass (in which a full-screen movie of `movieMilliseconds` may play)
    Moment,  // the frame reached is named `target`
    Message, // the control line "message `target`" (OBJECT METHOD [ARGUMENT]) run before the frame reached
    Pinch,   // two fingers moving together over `target` on `face` for `frames` (0: kDragFrames)
    DragBy,  // from `target` on `face`, one frame still, then moved by (`dx`, `dy`) pixels over `frames` (0:
             // kDragFrames) and let go a frame later: the still frame lets the touch age, so that the item
             // it lands on is handed it before the first move, and the release carries no move
    Look,    // the frame reached is named `target`, a frame inside a chain that holds input (a fade, a
             // cutscene): looked at for its pixels, not a point where the player may act; a moment
             // must follow it, where the chain has given its block back
};

struct Step
{
    StepKind kind;
    std::string target;
    std::string face;
    std::string to;
    int frames = 0;
    float dx = 0.0f; // DragBy's move, in pixels (y down)
    float dy = 0.0f;
    // A wait's full-screen movie, its length on the media clock (0: none): the game stands paused
    // while it plays, for frames the replay counts and the game does not play (MoviePausedFrames).
    uint32_t movieMilliseconds = 0;
    // The wait's frame (0: its first) by which the movie has started at the latest; a movie wait
    // that does not say it (-1) is refused.
    int movieStartsBy = -1;
};

constexpr int kTapFrames = 4;
constexpr int kDragFrames = 12;
// A spread's fingers start this far left and right of its point and move apart by kSpreadTravel each.
constexpr float kSpreadStart = 20.0f;
constexpr float kSpreadTravel = 80.0f;

inline Step Tap(std::string target, std::string face, int frames = 0)
{
    return {StepKind::Tap, std::move(target), std::move(face), {}, frames};
}
inline Step Drag(std::string from, std::string to, std::string face, int frames = 0)
{
    return {StepKind::Drag, std::move(from), std::move(face), std::move(to), frames};
}
inline Step HudTap(std::string point, int frames = 0)
{
    return {StepKind::HudTap, std::move(point), {}, {}, frames};
}
inline Step HudDrag(std::string point, std::string to, std::string face, int frames = 0)
{
    return {StepKind::HudDrag, std::move(point), std::move(face), std::move(to), frames};
}
inline Step Spread(std::string target, std::string face, int frames = 0)
{
    return {StepKind::Spread, std::move(target), std::move(face), {}, frames};
}
inline Step Pinch(std::string target, std::string face, int frames = 0)
{
    return {StepKind::Pinch, std::move(target), std::move(face), {}, frames};
}
inline Step DragBy(std::string target, std::string face, float dx, float dy, int frames = 0)
{
    return {StepKind::DragBy, std::move(target), std::move(face), {}, frames, dx, dy};
}
inline Step Wait(int frames)
{
    return {StepKind::Wait, {}, {}, {}, frames};
}
// A wait in which a full-screen movie of `milliseconds` (the one the data holds), started by the
// wait's frame `startsBy` (0: its first), plays to its end.
inline Step MovieWait(int frames, int startsBy, uint32_t milliseconds)
{
    return {StepKind::Wait, {}, {}, {}, frames, 0.0f, 0.0f, milliseconds, startsBy};
}
inline Step Moment(std::string name)
{
    return {StepKind::Moment, std::move(name), {}, {}, 0};
}
inline Step Look(std::string name)
{
    return {StepKind::Look, std::move(name), {}, {}, 0};
}
inline Step Message(std::string line)
{
    return {StepKind::Message, std::move(line), {}, {}, 0};
}

// A fixed camera: its place, its rotation and its vertical field of view in degrees.
struct FixedCamera
{
    Vector3f position;
    Quaternionf rotation;
    float fieldOfView = 60.0f;
};

// A point on the screen in pixels from the top left (the replay's touch coordinates).
struct Point
{
    float x = 0.0f;
    float y = 0.0f;
};

// A rectangle on the screen in pixels from the top left.
struct Area
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Where the room's things are; each answer is false when it does not know the name.
struct Scene
{
    float width = 0.0f;
    float height = 0.0f;
    // The host's 60 Hz ticks a frame (a replay line names a tick): 2 at 30 frames a second.
    int ticksPerFrame = 1;
    std::function<bool(const std::string& object, Vector3f& centre)> colliderCentre;
    std::function<bool(const std::string& face, FixedCamera& camera)> faceCamera;
    std::function<bool(const std::string& point, Point& at)> hudPoint;
    // The world size of an object's box collider (unset or false: its centre alone is known).
    std::function<bool(const std::string& object, Vector3f& size)> colliderSize;
    // Where a touch begins on a HUD control. A spread's or pinch's fingers keep off them and on the
    // screen: where they would not over the object's centre, they move to the nearest point of its
    // collider, as the face's camera sees it, where they do.
    std::vector<Area> hudControls;
    // When set ("OBJECT METHOD"): each moment also sends it, with the moment's name, in its frame.
    std::string momentMessage;
    // The campaign level a replay's new game starts at (its index in the loader's list; 0: the first).
    int campaignLevel = 0;
};

struct Replay
{
    std::string touches;                              // "TICK touch ID PHASE X Y" lines, in frame order
    std::vector<std::pair<std::string, int>> moments; // moments and looks, in the table's order
    std::vector<std::string> looks;                   // the names of those that are looks
    // The frames a full-screen movie paused the game: (the frame its wait ends in, the frames paused).
    std::vector<std::pair<int, int>> pauses;

    // The game's own count at the replay's frame: less the frames paused before it (the fixed steps
    // follow the frames the game plays).
    int Played(int frame) const;
};

// The frames a full-screen movie of `milliseconds` holds the game paused at `ticksPerFrame`: the
// frame that starts it pauses the game; each later frame moves the media clock on by the frame's
// ticks, as the player counts them (whole microseconds), and the one that reaches the movie's end
// plays again.
int MoviePausedFrames(uint32_t milliseconds, int ticksPerFrame);

// The point through the camera on a width x height screen; false behind the camera.
bool Project(const FixedCamera& camera, const Vector3f& world, float width, float height, Point& at);

// The replay of the steps, the first at frame `first` (a touch of frame F at tick F x ticksPerFrame,
// run just before that frame); false with the reason (an unknown name, a point off the screen, a
// step of no frames, a movie wait that does not say by which of its frames its movie starts or
// that ends inside its movie's pause, a moment or look named twice, a look
// with no moment after it, a message without its object and method, a drag by pixels that leaves the
// screen, a spread or pinch whose fingers find no place on its object off the HUD's controls).
bool Write(const std::vector<Step>& steps, const Scene& scene, int first, Replay& out, std::string& error);

// The copy a campaign level's controller makes of its level-loader prefab, which the two below
// send their lines to.
std::string LoaderCopy();
// A campaign level's start: slot 0 made and chosen, a new game begun (at `level` of the campaign: the
// slot's levels before it passed), the level loaded again; the steps end `loadFrames` frames after
// the first, at the reloaded level's first frame.
std::vector<Step> CampaignSteps(int loadFrames, int level = 0);
// Slot 0 continued: chosen, its game continued, the level loaded again with the slot's saved
// state; the steps end `loadFrames` frames after the continue.
std::vector<Step> ContinueSteps(int loadFrames);

// Writes FOLDER/NAME.touches and FOLDER/NAME.moments ("NAME FRAME" lines, "NAME FRAME look" for a
// look); false with the reason.
bool Save(const Replay& replay, const std::string& folder, const std::string& name, std::string& error);

// The fixed step (0.02 s) and the replay's frame (1/60 s) begin together every kFixedStepCycle
// frames: a continued replay plays each step as many frames after a multiple of it as the whole
// replay does, so a drag meets the same fixed steps.
constexpr int kFixedStepCycle = 6;

// A campaign level's two replays from its one table, each from the level's first frame: NAME, the
// campaign started on slot 0 and then the steps; NAME-continue, slot 0 continued (saved by a run
// of NAME stopped after the moment `resume`) and then the steps after that moment. In both the
// steps begin `startFrames` frames after the level has loaded again, as from a fresh level's
// first frame, NAME-continue's up to kFixedStepCycle - 1 frames later: as many frames after a
// multiple of the cycle, in the frames the game plays (Replay::Played), as in NAME. False with the
// reason (also: no moment `resume`).
bool WriteCampaign(const std::vector<Step>& steps, const Scene& scene, int startFrames, const std::string& resume,
                   const std::string& folder, const std::string& name, std::string& error);
// A continued replay alone, as FOLDER/NAME: slot 0 continued (saved by a run of the campaign of
// WriteCampaign's table `campaign` stopped after the moment `resume`), then the steps after that
// moment, as WriteCampaign's: the first of their moments that the campaign plays after `resume` as
// many frames after a multiple of the cycle as there. For a table with more than one place to
// continue from, or one that plays again what no save keeps; false with the reason (also: no
// moment `resume` in either table).
bool WriteContinue(const std::vector<Step>& steps, const std::vector<Step>& campaign, const Scene& scene,
                   int startFrames, const std::string& resume, const std::string& folder, const std::string& name,
                   std::string& error);
} // namespace Playthrough
