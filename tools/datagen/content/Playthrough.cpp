/*
 * Turns a table of play steps into a timed script of touches and messages, plus a list of named
 * moments with their frames. Steps are laid out one after another on a running frame counter, and
 * objects become screen points through the scene's callbacks and a camera projection. The campaign
 * functions put the loader's messages ahead of the steps, write the script and save it as two text
 * files. A continued replay is measured against the full campaign's replay and, where needed,
 * written again with a longer wait so that both reach a shared moment at the same place in the
 * fixed-step cycle.
 */
#include "tools/datagen/content/Playthrough.h"

#include "Platform/AVFoundation/AVFoundation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <string_view>

namespace Playthrough
{
// Gives the pixel at which the camera shows a world point. True means only that the point is in
// front of the camera; it may still lie off the screen, which callers test with OnScreen.
bool Project(const FixedCamera& camera, const Vector3f& world, float width, float height, Point& at)
{
    // Into the camera's frame: it looks down its +z, y up.
    const Vector3f local = RotateVectorByQuat(Conjugate(camera.rotation), world - camera.position);
    // A point at or behind the camera would divide by zero or come out mirrored. Written as
    // negated comparisons, the tests also turn away NaN.
    if (!(local.z > 0.0f) || !(height > 0.0f))
        return false;
    // The field of view is the vertical one, in degrees. With 90 degrees the tangent is 1, so on a
    // 200 by 100 screen the local point (1, 0, 1) has nx 0.5 and lands at (150, 50).
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float aspect = width / height;
    const float nx = local.x / (local.z * tanHalf * aspect);
    const float ny = local.y / (local.z * tanHalf);
    at.x = (nx + 1.0f) * 0.5f * width;
    // Flipped because screen y grows downwards while the camera's y points up.
    at.y = (1.0f - ny) * 0.5f * height;
    return true;
}

namespace
{
// Times are written in ticks, not frames: at 2 ticks per frame, frame 30 is written as 60.
// Positions are rounded to whole pixels.
std::string TouchLine(const Scene& scene, int frame, int id, const char* phase, const Point& p)
{
    char line[96];
    std::snprintf(line, sizeof line, "%d touch %d %s %.0f %.0f\n", frame * scene.ticksPerFrame, id, phase, p.x, p.y);
    return line;
}

bool OnScreen(const Scene& scene, const Point& p)
{
    // The right and bottom edges are outside: on a screen 200 wide, 199.5 is in and 200 is out.
    return p.x >= 0.0f && p.y >= 0.0f && p.x < scene.width && p.y < scene.height;
}

// The object's collider centre on the screen as its face's camera shows it.
bool Locate(const Scene& scene, const std::string& object, const std::string& face, Point& at, std::string& error)
{
    Vector3f centre;
    FixedCamera camera;
    // A callback that is not set counts as one that finds nothing, so a scene may leave out what
    // its steps do not use.
    if (!scene.colliderCentre || !scene.colliderCentre(object, centre))
    {
        error = "no collider for '" + object + "'";
        return false;
    }
    if (!scene.faceCamera || !scene.faceCamera(face, camera))
    {
        error = "no fixed camera for the face '" + face + "'";
        return false;
    }
    if (!Project(camera, centre, scene.width, scene.height, at) || !OnScreen(scene, at))
    {
        error = "'" + object + "' is off the screen of the face '" + face + "'";
        return false;
    }
    return true;
}

// A finger keeps this many pixels off a HUD control.
constexpr float kHudMargin = 8.0f;

// Edges count as covered, and no margin is added here; kHudMargin applies only to the two-finger
// gestures.
bool OnHudControl(const Scene& scene, const Point& p)
{
    return std::any_of(scene.hudControls.begin(), scene.hudControls.end(),
                       [&](const Area& a)
                       { return p.x >= a.left && p.x <= a.right && p.y >= a.top && p.y <= a.bottom; });
}

// Locate for a touch that begins on the object: the HUD would take it over a HUD control.
bool LocateTouch(const Scene& scene, const std::string& object, const std::string& face, Point& at, std::string& error)
{
    if (!Locate(scene, object, face, at, error))
        return false;
    if (OnHudControl(scene, at))
        return error = "'" + object + "' lies under a HUD control on the face '" + face + "'", false;
    return true;
}

// Whether two fingers spread or pinched about `at` stay on the screen and off every HUD control.
bool FingersFree(const Scene& scene, const Point& at)
{
    // Checks the full path of each finger, a level line from its start to its farthest point,
    // rather than just the two ends. What lies between the two starting points is not checked, as
    // no finger goes there.
    for (float side : {-1.0f, 1.0f})
    {
        const float inner = at.x + side * kSpreadStart, outer = at.x + side * (kSpreadStart + kSpreadTravel);
        // For the left finger the outer end has the smaller x, so the two are put in order before
        // comparing.
        const float left = std::min(inner, outer), right = std::max(inner, outer);
        if (!OnScreen(scene, Point{left, at.y}) || !OnScreen(scene, Point{right, at.y}))
            return false;
        for (const Area& a : scene.hudControls)
            if (right >= a.left - kHudMargin && left <= a.right + kHudMargin && at.y >= a.top - kHudMargin &&
                at.y <= a.bottom + kHudMargin)
                return false;
    }
    return true;
}

// Where two fingers spread or pinch over the object on the face: about its centre, or where a
// finger would reach a HUD control or leave the screen there, about the nearest point inside its
// collider (its edges kept clear) on the plane through the centre facing the camera, where none does.
bool LocateFingers(const Scene& scene, const std::string& object, const std::string& face, Point& at,
                   std::string& error)
{
    // On success `at` already holds the projected centre, which is the first choice and the point
    // that distances are measured from below.
    if (!Locate(scene, object, face, at, error))
        return false;
    if (FingersFree(scene, at))
        return true;
    Vector3f centre, size;
    FixedCamera camera;
    bool found = false;
    // Without a collider size only the centre can be tried. The other two callbacks are called
    // without a null test because Locate has just used them.
    if (scene.colliderSize && scene.colliderSize(object, size) && scene.colliderCentre(object, centre) &&
        scene.faceCamera(face, camera))
    {
        const Vector3f right = RotateVectorByQuat(camera.rotation, Vector3f(1.0f, 0.0f, 0.0f));
        const Vector3f up = RotateVectorByQuat(camera.rotation, Vector3f(0.0f, 1.0f, 0.0f));
        // Half the size would reach the faces; 0.4 stops short of them. A side of 2 allows offsets
        // up to 0.8 where the face is at 1. The limits are applied along the world axes.
        const Vector3f inner = size * 0.4f;
        // Half the box's diagonal, so the grid reaches every corner whichever way the camera is
        // turned. Points beyond the box are dropped in the loop.
        const float reach = Magnitude(size) / 2.0f;
        constexpr int kSteps = 40;
        // Kept apart because `at` is overwritten whenever a better point turns up.
        const Point home = at;
        float best = 0.0f;
        for (int i = -kSteps; i <= kSteps; ++i)
            for (int j = -kSteps; j <= kSteps; ++j)
            {
                const Vector3f off = right * (reach * float(i) / kSteps) + up * (reach * float(j) / kSteps);
                Point q;
                if (std::fabs(off.x) > inner.x || std::fabs(off.y) > inner.y || std::fabs(off.z) > inner.z ||
                    !Project(camera, centre + off, scene.width, scene.height, q) || !FingersFree(scene, q))
                    continue;
                // The squared distance in pixels is enough for comparing. On a tie the point found
                // first stays.
                const float d = (q.x - home.x) * (q.x - home.x) + (q.y - home.y) * (q.y - home.y);
                if (!found || d < best)
                    best = d, at = q, found = true;
            }
    }
    if (!found)
        error = "two fingers over '" + object + "' on the face '" + face +
                "' reach a HUD control or leave the screen wherever they touch it";
    return found;
}
} // namespace

// Converts a replay frame to the number of frames the game itself has played by then. A pause
// counts in full from the end of its wait: with 49 paused frames in a wait ending at 100, frame
// 100 gives 51 while frame 99 still gives 99.
int Replay::Played(int frame) const
{
    int played = frame;
    for (const auto& [end, paused] : pauses)
        if (end <= frame)
            played -= paused;
    return played;
}

// The number of frames a movie of this length holds the game still, never below zero.
int MoviePausedFrames(uint32_t milliseconds, int ticksPerFrame)
{
    // The host's ticks come at 60 a second.
    const int64_t step = AVPlayer::MediaClockStep(ticksPerFrame / 60.0);
    if (milliseconds == 0 || step <= 0)
        return 0;
    const int64_t length = int64_t(milliseconds) * 1000;
    // Rounds up to whole clock steps, then leaves out the frame on which the clock reaches the
    // end. With a step of 20000, a 1000 ms movie takes 50 steps and pauses 49 frames.
    return int((length + step - 1) / step) - 1;
}

// Lays out the steps from frame `first` on. `frame` is where the next step begins, and each kind
// of step moves it by its own length; moments, looks and messages take no time.
bool Write(const std::vector<Step>& steps, const Scene& scene, int first, Replay& out, std::string& error)
{
    // Earlier contents are dropped. After a failure `out` holds the steps before the bad one, so
    // it is usable only when the result is true.
    out = Replay{};
    int frame = first;
    // Each touch gets a new id, not used again within the replay, so a touch that begins on the
    // tick where another ends cannot be mistaken for it.
    int id = 1;
    std::set<std::string> named;
    // An index past the last step stands for "none open".
    size_t openLook = steps.size(); // the last look with no moment after it yet
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step& s = steps[i];
        const std::string where = "step " + std::to_string(i + 1) + ": ";
        switch (s.kind)
        {
        case StepKind::Wait:
            if (s.frames <= 0)
            {
                error = where + "a wait of no frames";
                return false;
            }
            frame += s.frames;
            if (s.movieMilliseconds > 0)
            {
                if (s.movieStartsBy < 0)
                {
                    error = where + "a wait with a movie does not say by which of its frames the movie starts";
                    return false;
                }
                // For a wait of 100 frames and 49 paused ones, a start by frame 50 passes (99) and
                // a start by frame 51 is refused (100).
                const int paused = MoviePausedFrames(s.movieMilliseconds, scene.ticksPerFrame);
                // The game plays again before the wait ends, also when the movie starts as late as
                // the table says: its next step finds it running.
                if (s.movieStartsBy + paused >= s.frames)
                {
                    error = where + "a wait of " + std::to_string(s.frames) + " frames ends inside its movie's " +
                            std::to_string(paused) + " paused frames from its frame " + std::to_string(s.movieStartsBy);
                    return false;
                }
                // Stored with the frame at the end of the wait, as `frame` has already moved on;
                // Replay::Played relies on this.
                out.pauses.emplace_back(frame, paused);
            }
            break;
        case StepKind::Moment:
        case StepKind::Look:
            // The insert both tests and records the name. Looks and moments share one set, so a
            // look cannot reuse a moment's name.
            if (s.target.empty() || !named.insert(s.target).second)
            {
                error = where + "the " + (s.kind == StepKind::Look ? "look" : "moment") + " '" + s.target +
                        "' has no name or is named twice";
                return false;
            }
            out.moments.emplace_back(s.target, frame);
            if (s.kind == StepKind::Look)
            {
                out.looks.push_back(s.target);
                // A later look replaces an open one, so one moment after the last look is enough
                // for all before it.
                openLook = i;
            }
            else
                openLook = steps.size();
            // With a message set, the running game is told each name at the tick where the moment
            // falls.
            if (!scene.momentMessage.empty())
                out.touches += std::to_string(frame * scene.ticksPerFrame) + " message " + scene.momentMessage + " " +
                               s.target + "\n";
            break;
        case StepKind::Message:
            // OBJECT METHOD [ARGUMENT], one line.
            if (s.target.find(' ') == std::string::npos || s.target.find('\n') != std::string::npos)
            {
                error = where + "the message '" + s.target + "' names no object and method";
                return false;
            }
            // A line break in the target would have split this event over two lines, which is why
            // it was refused above.
            out.touches += std::to_string(frame * scene.ticksPerFrame) + " message " + s.target + "\n";
            break;
        case StepKind::Tap:
        case StepKind::HudTap:
        {
            Point at;
            // An object must not lie under a HUD control, but a HUD tap aims at the HUD itself, so
            // its point is only required to be on the screen.
            if (s.kind == StepKind::Tap && !LocateTouch(scene, s.target, s.face, at, error))
            {
                // The helper has filled in the reason; the step number is put in front of it.
                error = where + error;
                return false;
            }
            if (s.kind == StepKind::HudTap &&
                (!scene.hudPoint || !scene.hudPoint(s.target, at) || !OnScreen(scene, at)))
            {
                error = where + "no HUD point '" + s.target + "' on the screen";
                return false;
            }
            const int held = s.frames > 0 ? s.frames : kTapFrames;
            out.touches += TouchLine(scene, frame, id, "began", at);
            out.touches += TouchLine(scene, frame + held, id, "ended", at);
            // The next step starts on the frame where this touch ends, so a gap between two taps
            // needs a wait of its own.
            frame += held;
            ++id;
            break;
        }
        case StepKind::Drag:
        case StepKind::HudDrag:
        {
            Point from, to;
            if (s.kind == StepKind::HudDrag &&
                (!scene.hudPoint || !scene.hudPoint(s.target, from) || !OnScreen(scene, from)))
            {
                error = where + "no HUD point '" + s.target + "' on the screen";
                return false;
            }
            // Only the start is checked against the HUD: the finger is already down when it
            // reaches the goal, so the goal may lie under a control. A HUD drag also ends on an
            // object's collider.
            if ((s.kind == StepKind::Drag && !LocateTouch(scene, s.target, s.face, from, error)) ||
                !Locate(scene, s.to, s.face, to, error))
            {
                error = where + error;
                return false;
            }
            const int moving = s.frames > 0 ? s.frames : kDragFrames;
            out.touches += TouchLine(scene, frame, id, "began", from);
            // The last move and the release are one event. Over 4 frames from x 100 to 200 the
            // lines are began 100, moved 125, 150 and 175, ended 200.
            for (int k = 1; k <= moving; ++k)
            {
                const float t = float(k) / float(moving);
                const Point p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
                out.touches += TouchLine(scene, frame + k, id, k == moving ? "ended" : "moved", p);
            }
            frame += moving;
            ++id;
            break;
        }
        case StepKind::Spread:
        case StepKind::Pinch:
        {
            Point at;
            if (!LocateFingers(scene, s.target, s.face, at, error))
            {
                error = where + error;
                return false;
            }
            const int moving = s.frames > 0 ? s.frames : kDragFrames;
            // Both fingers have a line on every frame, the first and last included, so `moving`
            // frames give `moving` + 1 lines each. Over 4 frames a spread runs through the shares
            // 0, 0.25, 0.5, 0.75 and 1.
            for (int k = 0; k <= moving; ++k)
            {
                // A pinch is a spread played backwards.
                const float share = float(s.kind == StepKind::Spread ? k : moving - k) / float(moving);
                const float apart = kSpreadStart + kSpreadTravel * share;
                const char* phase = k == 0 ? "began" : k == moving ? "ended" : "moved";
                out.touches += TouchLine(scene, frame + k, id, phase, Point{at.x - apart, at.y});
                out.touches += TouchLine(scene, frame + k, id + 1, phase, Point{at.x + apart, at.y});
            }
            frame += moving;
            // The second finger used id + 1.
            id += 2;
            break;
        }
        case StepKind::DragBy:
        {
            Point from;
            if (!LocateTouch(scene, s.target, s.face, from, error))
            {
                error = where + error;
                return false;
            }
            const Point to{from.x + s.dx, from.y + s.dy};
            // Testing the end is enough: the start is on the screen, and a straight line between
            // two points of a rectangle stays inside it.
            if (!OnScreen(scene, to))
            {
                error = where + "the drag from '" + s.target + "' leaves the screen";
                return false;
            }
            const int moving = s.frames > 0 ? s.frames : kDragFrames;
            out.touches += TouchLine(scene, frame, id, "began", from);
            for (int k = 1; k <= moving; ++k)
            {
                const float t = float(k) / float(moving);
                const Point p{from.x + s.dx * t, from.y + s.dy * t};
                // The frame after the touch begins has no line. With 3 moves from frame 10, the
                // touch begins at 10, moves at 12, 13 and 14 and ends at 15, where the next step
                // starts.
                out.touches += TouchLine(scene, frame + 1 + k, id, "moved", p);
            }
            // Let go a frame after the last move: a touch's end carries no move of its own.
            out.touches += TouchLine(scene, frame + 2 + moving, id, "ended", to);
            frame += moving + 2;
            ++id;
            break;
        }
        }
    }
    // Still set when the last look was followed by no moment; other kinds of step do not close it.
    if (openLook < steps.size())
    {
        // Its chain's end would never be looked at: a block it kept would go unseen.
        error = "step " + std::to_string(openLook + 1) + ": the look '" + steps[openLook].target +
                "' has no moment after it";
        return false;
    }
    return true;
}

std::string LoaderCopy()
{
    // The runtime's table searched as data: one loop, not a compiled branch for each of its rows.
    struct Row
    {
        std::string_view id;
        const char* text;
    };
    static constexpr Row kRows[] = {
#define GRAPH_RUNTIME_LITERAL(id, text, role) {#id, text},
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL
    };
    // Gives the loader's text with "(Clone)" added, the object name that the campaign's messages
    // are sent to, or an empty string when the table has no such row.
    for (const Row& row : kRows)
        if (row.id == "LevelLoaderObject")
            return std::string(row.text) + "(Clone)";
    return {};
}

// The waits add up to `loadFrames`, counted from the first message: with 6 the messages go out at
// frames 0, 1 and 2 and the steps end at 6. It must be above 2, as Write refuses a wait of no
// frames.
std::vector<Step> CampaignSteps(int loadFrames, int level)
{
    const std::string loader = LoaderCopy();
    if (level > 0)
        return {Message(loader + " CreateSlot Player"),
                Wait(1),
                Message(loader + " SetCurrentSlot 0"),
                Wait(1),
                Message(loader + " StartCampaignAt " + std::to_string(level)),
                Wait(loadFrames - 2)};
    return {Message(loader + " CreateSlot Player"), Wait(1),
            Message(loader + " SetCurrentSlot 0"),  Wait(1),
            Message(loader + " NewGame"),           Wait(loadFrames - 2)};
}

// Here `loadFrames` counts from the ContinueGame message, so the steps take one frame more: with 4
// they end 5 frames after the first message.
std::vector<Step> ContinueSteps(int loadFrames)
{
    const std::string loader = LoaderCopy();
    return {Message(loader + " SetCurrentSlot 0"), Wait(1), Message(loader + " ContinueGame"), Wait(loadFrames)};
}

namespace
{
// From a message to the level's first frame again: the loader scene, then the level.
constexpr int kNewGameFrames = 6, kContinueFrames = 4;
} // namespace

namespace
{
// The first moment after `from` in `steps` that `whole` plays after its moment `resume` (where a
// continued replay of the steps goes on with what the whole one plays), in the frames the game plays
// it in there and in `replay` (written from those steps); false when there is none.
bool SharedMoment(const std::vector<Step>& steps, std::vector<Step>::const_iterator from, const std::string& resume,
                  const Replay& whole, const Replay& replay, int& there, int& here)
{
    // Holds the name by reference, so the inner function may be used only while that string lives.
    // Each use here ends within its own find_if call.
    auto named = [](const std::string& name) { return [&name](const auto& m) { return m.first == name; }; };
    auto resumed = std::find_if(whole.moments.begin(), whole.moments.end(), named(resume));
    if (resumed == whole.moments.end())
        return false;
    for (auto s = std::next(from); s != steps.end(); ++s)
    {
        // Looks are passed over, though they too are listed among a replay's moments.
        if (s->kind != StepKind::Moment)
            continue;
        // The search starts behind the resume moment, so a name the campaign played earlier does
        // not count as shared.
        auto w = std::find_if(std::next(resumed), whole.moments.end(), named(s->target));
        auto r = std::find_if(replay.moments.begin(), replay.moments.end(), named(s->target));
        if (w == whole.moments.end() || r == replay.moments.end())
            continue;
        // Compared in played frames, since frames in which a movie holds the game still do not
        // move the fixed-step cycle on.
        there = whole.Played(w->second);
        here = replay.Played(r->second);
        return true;
    }
    return false;
}

// The continued replay of `steps` after `resume`; the shared steps after it (SharedMoment) begin as
// many frames after a multiple of kFixedStepCycle as they do in the campaign's replay `whole`.
bool WriteContinued(const std::vector<Step>& steps, const Scene& scene, int startFrames, const std::string& resume,
                    const Replay& whole, const std::string& folder, const std::string& name, std::string& error)
{
    auto moment = std::find_if(steps.begin(), steps.end(),
                               [&](const Step& s) { return s.kind == StepKind::Moment && s.target == resume; });
    if (moment == steps.end())
    {
        error = "the table has no moment '" + resume + "'";
        return false;
    }
    // Builds the entire replay anew for a given wait. The steps go on after the resume moment,
    // which is itself left out.
    const auto write = [&](int waited, Replay& replay)
    {
        std::vector<Step> continued = ContinueSteps(kContinueFrames);
        continued.push_back(Wait(waited));
        continued.insert(continued.end(), std::next(moment), steps.end());
        return Write(continued, scene, 1, replay, error);
    };
    Replay replay;
    if (!write(startFrames, replay))
        return false;
    int there = 0, here = 0;
    // The wait grows by the difference in cycle position. If the cycle were 5 frames, 103 there
    // and 51 here would give a lag of 2. The second remainder is for negative differences: 51 and
    // 103 give -2, then 3. Without a shared moment the first replay is kept.
    if (SharedMoment(steps, moment, resume, whole, replay, there, here))
        if (const int lag = ((there - here) % kFixedStepCycle + kFixedStepCycle) % kFixedStepCycle; lag != 0)
        {
            replay = Replay();
            if (!write(startFrames + lag, replay))
                return false;
        }
    return Save(replay, folder, name, error);
}

// The campaign started on slot 0, then the steps `startFrames` after the level has loaded again.
bool CampaignReplay(const std::vector<Step>& steps, const Scene& scene, int startFrames, const std::string& resume,
                    Replay& replay, std::string& error)
{
    // Looked up before anything is written, so a wrong name fails with its own message rather than
    // part way through the work.
    if (std::none_of(steps.begin(), steps.end(),
                     [&](const Step& s) { return s.kind == StepKind::Moment && s.target == resume; }))
    {
        error = "the table has no moment '" + resume + "'";
        return false;
    }
    std::vector<Step> started = CampaignSteps(kNewGameFrames, scene.campaignLevel);
    // `startFrames` must be above zero, because Write refuses an empty wait.
    started.push_back(Wait(startFrames));
    started.insert(started.end(), steps.begin(), steps.end());
    return Write(started, scene, 1, replay, error);
}
} // namespace

// Replays `campaign` only in memory, as the measure for the cycle position; just the continued
// replay of `steps` is saved. The resume moment has to be in both tables.
bool WriteContinue(const std::vector<Step>& steps, const std::vector<Step>& campaign, const Scene& scene,
                   int startFrames, const std::string& resume, const std::string& folder, const std::string& name,
                   std::string& error)
{
    Replay whole;
    return CampaignReplay(campaign, scene, startFrames, resume, whole, error) &&
           WriteContinued(steps, scene, startFrames, resume, whole, folder, name, error);
}

// Saves the campaign's replay first, then the continued one under "-continue". If the second part
// fails, the campaign's files stay on disk.
bool WriteCampaign(const std::vector<Step>& steps, const Scene& scene, int startFrames, const std::string& resume,
                   const std::string& folder, const std::string& name, std::string& error)
{
    Replay replay;
    return CampaignReplay(steps, scene, startFrames, resume, replay, error) && Save(replay, folder, name, error) &&
           WriteContinued(steps, scene, startFrames, resume, replay, folder, name + "-continue", error);
}

// Writes NAME.touches and then NAME.moments, replacing files already there. The folder must exist,
// since opening a file does not create it.
bool Save(const Replay& replay, const std::string& folder, const std::string& name, std::string& error)
{
    std::string moments;
    for (const auto& [moment, frame] : replay.moments)
    {
        // Looks are in both lists; here they become one line, such as "door 120 look", where a
        // plain moment gives "door 120".
        const bool look = std::find(replay.looks.begin(), replay.looks.end(), moment) != replay.looks.end();
        moments += moment + " " + std::to_string(frame) + (look ? " look\n" : "\n");
    }
    for (const auto& [suffix, text] : {std::pair<const char*, const std::string*>{".touches", &replay.touches},
                                       std::pair<const char*, const std::string*>{".moments", &moments}})
    {
        const std::string path = folder + "/" + name + suffix;
        FILE* f = std::fopen(path.c_str(), "wb");
        const bool written = f != nullptr && std::fwrite(text->data(), 1, text->size(), f) == text->size();
        // Only this file's own faults count: the caller's error text may hold an earlier reason.
        const bool closed = f == nullptr || std::fclose(f) == 0;
        if (!written || !closed)
        {
            // A file that could not be opened is reported as not written, since there was nothing
            // to close. If the second file fails, the first one is left in place.
            error = (written ? "cannot close " : "cannot write ") + path;
            return false;
        }
    }
    return true;
}
} // namespace Playthrough
