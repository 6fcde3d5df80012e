#include "tools/datagen/content/LabWholeReplay.h"

#include <algorithm>

namespace LabWholeReplay
{
namespace
{
using Playthrough::Step;
using Playthrough::StepKind;

constexpr const char* kCallInput = " CallInput ";
// From a campaign's or continue's message to the level's first frame again (Playthrough's), then
// the frames a corner's table waits before its first step.
constexpr int kNewGameFrames = 6, kContinueFrames = 4, kStartFrames = 39;
// The opening cutscene (blended in over two seconds, its track a second) and FerroFluid's start,
// with their input blocks (given back by the level's 300th frame).
constexpr int kOpeningFrames = 330;
// A camera's move between two faces.
constexpr int kMoveFrames = 90;
// The fixed step (0.02 s) and the replay's frame (1/60 s) begin together every kFixedStepCycle
// frames: a continued replay plays each step as many frames after a multiple of it as the whole
// replay does, so a drag meets the same fixed steps (a crank turned in another phase ends 0.8
// degrees apart).

// The corner's steps split at its CallInput lines: segment 0 before the first, segment k after the
// k-th, whose input is inputs[k - 1].
struct Split
{
    std::vector<std::vector<Step>> segments{1};
    std::vector<std::string> inputs;
};

Split SplitAtInputs(const LabRoom::Corner& corner, const std::vector<Step>& steps)
{
    const std::string call = std::string(corner.hostName) + kCallInput;
    Split split;
    for (const Step& s : steps)
    {
        if (s.kind == StepKind::Message && s.target.rfind(call, 0) == 0)
        {
            split.inputs.push_back(s.target.substr(call.size()));
            split.segments.emplace_back();
        }
        else
            split.segments.back().push_back(s);
    }
    return split;
}

bool IsSlot(const std::string& point)
{
    return point.size() == 5 && point.rfind("slot", 0) == 0 && point[4] >= '0' && point[4] <= '9';
}

// A corner's own point (Corner::replayPoint) in the Lab's names: "<level name>:<point>".
std::string PointName(const LabRoom::Corner& corner, const std::string& point)
{
    return std::string(corner.levelName) + ":" + point;
}

// A corner's step in the Lab's names.
Step InLab(Step s, const LabRoom::Built& built, const LabRoom::Corner& corner,
           const std::map<std::string, std::string>& objects, const std::string& startFace, const Piece& piece,
           std::string& error)
{
    const int slotOffset = piece.slotOffset;
    auto object = [&](std::string& name)
    {
        Vector3f at;
        if (auto it = objects.find(name); it != objects.end())
            name = it->second;
        else if (!name.empty() && corner.replayPoint != nullptr && corner.replayPoint(built, name, at))
            name = PointName(corner, name);
    };
    switch (s.kind)
    {
    case StepKind::Moment:
    case StepKind::Look:
        s.target = std::string(corner.replayName) + (piece.early ? ":early-" : ":") + s.target;
        break;
    case StepKind::HudTap:
    case StepKind::HudDrag:
        if (IsSlot(s.target))
        {
            const int slot = s.target[4] - '0' + slotOffset;
            if (slot > 9)
                error = std::string(corner.levelName) + "'s " + s.target + " lies past the Lab's strip";
            s.target = "slot" + std::to_string(slot);
        }
        object(s.to);
        break;
    case StepKind::Tap:
    case StepKind::Drag:
    case StepKind::Spread:
    case StepKind::Pinch:
    case StepKind::DragBy:
        object(s.target);
        object(s.to);
        break;
    case StepKind::Wait:
    case StepKind::Message:
        break;
    }
    if (s.face == "start")
        s.face = startFace;
    else if (auto it = objects.find(s.face); it != objects.end())
        s.face = it->second;
    return s;
}

// The kinetic mirror, re-aimed by the cabinet's third receiver, swiped onto its second target from
// its face's view and the view left: LaserPuzzle2Solved.
std::vector<Step> KinetSecondTarget()
{
    using namespace Playthrough;
    return {Spread("laser-face", "start"),
            Wait(140),
            DragBy("mirror", "laser-face", LabRoom::kMirrorSwipe, 0.0f, 30),
            Wait(10),
            HudTap("back", 2),
            Wait(90),
            Moment("second-laser")};
}
// The Lab's scene: the corners' own points by their Lab names, then the objects.
Playthrough::Scene SceneOf(const LabRoom::Built& built, const Lab& lab)
{
    Playthrough::Scene scene = LabRoom::SceneOf(built, {});
    scene.colliderCentre =
        [&built, corners = lab.corners, objectAt = scene.colliderCentre](const std::string& name, Vector3f& at)
    {
        for (const LabRoom::Corner* c : corners)
            if (const std::string prefix = PointName(*c, ""); c->replayPoint != nullptr && name.rfind(prefix, 0) == 0)
                return c->replayPoint(built, name.substr(prefix.size()), at);
        return objectAt(name, at);
    };
    return scene;
}

// The whole Lab's frame: its corners, their first faces and the ways to them, slot 0's campaign.
Lab LabOf(const LabRoom::Built& built)
{
    using namespace Playthrough;
    Lab lab;
    lab.corners = LabRoom::Corners();
    lab.starts = built.cornerStarts;
    // A spread on a corner's first face from the start face focuses it; a pinch anywhere zooms out
    // to the face's link, the Lab's start face for every face of a corner that names no other.
    for (const auto& [level, face] : built.cornerStarts)
    {
        lab.enter[level] = {Spread(face, "start"), Wait(kMoveFrames)};
        // A face inside a corner may lead to the corner's first face first.
        lab.leave[level] = {Pinch(face, face), Wait(kMoveFrames), Pinch(face, face), Wait(kMoveFrames)};
    }
    lab.campaign = CampaignSteps(kNewGameFrames, LabRoom::kLabLevel);
    lab.campaign.push_back(Wait(kStartFrames));
    lab.resumed = ContinueSteps(kContinueFrames);
    lab.resumed.push_back(Wait(kStartFrames));
    lab.openingFrames = kOpeningFrames;
    return lab;
}
} // namespace

const std::vector<Piece>& Story()
{
    // The master starts FerroFluid, Bench, Power and Cabinet at the load; the rest wake by its
    // connections: Bench's LaserSolved -> Table Beam1Active, Table's Beam_3_Active -> Kinet, Kinet's
    // LaserPuzzleSolved -> Cabinet LaserAimedAtBeetle and LaserPuzzle2Solved -> Cabinet
    // LaserBeamActive, Cabinet's Cab_Beam_Solved -> Table, Table's MovedToHub -> Hub Start.
    // The strip at the load holds Power's four items, then the table's two keys; an item taken goes
    // last, an item placed leaves its slot to the next. Power plays first, so its items are the
    // first four as in its own room; it leaves the keys, its first cell and the charged cell, the
    // kinetic corner's cell, fourth.
    static const std::vector<Piece> story = {
        {"LabPower", nullptr, nullptr, 0},
        {"LabKinet", nullptr, nullptr, 3},
        {"LabTable", nullptr, nullptr, 0},
        // The laser's steps before the table's third beam has lit it: nothing happens.
        {"LabKinet", "Beam_3_Active", "LabTable", 0, true},
        {"LabFerroFluid", nullptr, nullptr, 3},
        // The bench's laser starts the table's first cutscene, which ends on the table's face.
        {"LabBench", nullptr, nullptr, 3, false, false, 60, 180},
        // The bench leaves its wrong item and one more in the strip. The cabinet's third receiver
        // re-aims the kinetic mirror, which meets its first target before that.
        {.corner = "LabCabinet", .input = "Start", .from = nullptr, .slotOffset = 5, .until = "trays"},
        // The table places its two keys, the strip's first two items.
        {"LabTable", "Beam1Active", "LabBench", 0},
        // The laser's solve starts the cabinet's laser sequence, which holds input for 5 s.
        {.corner = "LabKinet",
         .input = "Beam_3_Active",
         .from = "LabTable",
         .slotOffset = 0,
         .settle = 260,
         .settleBefore = "laser-solved"},
        {.corner = "LabCabinet", .input = "Start", .from = nullptr, .slotOffset = 3, .after = "trays"},
        {"LabCabinet", "LaserAimedAtBeetle", "LabKinet", 3},
        {.corner = "LabKinet", .input = nullptr, .from = "LabCabinet", .slotOffset = 0, .steps = &KinetSecondTarget},
        {"LabCabinet", "LaserBeamActive", "LabKinet", 3, false, false, 0, 140},
        {"LabTable", "Cab_Beam_Solved", "LabCabinet", 0, false, false, 0, 420},
        // The emitter's solve opens the table's lid and door (2 s); the table's closing moves the camera
        // to the hub, whose arrival holds input 7 s; the hub's cutscenes and its movie run longer from
        // the Lab's cameras.
        {"LabHub", "Start", "LabTable", 0, false, true, 90},
    };
    return story;
}

bool Steps(const LabRoom::Built& built, const Lab& lab, std::vector<Step>& steps, std::vector<const Piece*>& owners,
           std::string& error)
{
    auto held = [&](const char* level)
    {
        return std::any_of(lab.corners.begin(), lab.corners.end(),
                           [&](const LabRoom::Corner* c) { return std::string(c->levelName) == level; });
    };
    std::vector<Step> leaving; // the way out of the piece before
    steps.push_back(Playthrough::Wait(lab.openingFrames));
    steps.push_back(Playthrough::Moment("lab:opening"));
    for (const Piece& piece : Story())
    {
        if (!held(piece.corner) || (piece.from != nullptr && !held(piece.from)))
            break;
        const LabRoom::Corner* corner =
            *std::find_if(lab.corners.begin(), lab.corners.end(),
                          [&](const LabRoom::Corner* c) { return std::string(c->levelName) == piece.corner; });
        if (corner->replaySteps == nullptr || corner->replayObjects == nullptr)
            return error = std::string(piece.corner) + " gives no replay steps", false;
        const Split split = SplitAtInputs(*corner, corner->replaySteps(built));
        size_t segment = 0;
        if (piece.input != nullptr)
        {
            auto at = std::find(split.inputs.begin(), split.inputs.end(), piece.input);
            if (at == split.inputs.end())
                return error = std::string(piece.corner) + "'s replay calls no input " + piece.input, false;
            segment = size_t(at - split.inputs.begin()) + 1;
        }
        std::vector<Step> played = piece.steps != nullptr ? piece.steps() : split.segments[segment];
        auto moment = [&](const char* name)
        {
            return std::find_if(played.begin(), played.end(),
                                [&](const Step& s) { return s.kind == StepKind::Moment && s.target == name; });
        };
        if (piece.until != nullptr)
        {
            auto at = moment(piece.until);
            if (at == played.end())
                return error = std::string(piece.corner) + "'s piece has no moment " + piece.until, false;
            played.erase(std::next(at), played.end());
        }
        if (piece.after != nullptr)
        {
            auto at = moment(piece.after);
            if (at == played.end())
                return error = std::string(piece.corner) + "'s piece has no moment " + piece.after, false;
            played.erase(played.begin(), std::next(at));
        }
        auto start = lab.starts.find(piece.corner);
        auto enter = lab.enter.find(piece.corner);
        auto leave = lab.leave.find(piece.corner);
        if (start == lab.starts.end() || enter == lab.enter.end() || leave == lab.leave.end())
            return error = std::string("the Lab tells no way to ") + piece.corner, false;
        if (!piece.broughtThere)
        {
            steps.insert(steps.end(), leaving.begin(), leaving.end());
            steps.insert(steps.end(), enter->second.begin(), enter->second.end());
        }
        owners.resize(steps.size());
        const std::map<std::string, std::string> objects = corner->replayObjects(built);
        auto settled = std::find_if(played.rbegin(), played.rend(),
                                    [&](const Step& s) {
                                        return s.kind == StepKind::Moment &&
                                               (piece.settleBefore == nullptr || s.target == piece.settleBefore);
                                    });
        if (piece.settle > 0 && settled == played.rend())
            return error = std::string(piece.corner) + "'s piece has no moment to settle before", false;
        for (const Step& s : played)
        {
            if (s.kind == StepKind::Moment && piece.slack > 0)
                steps.push_back(Playthrough::Wait(piece.slack));
            if (piece.settle > 0 && &s == &*settled)
                steps.push_back(Playthrough::Wait(piece.settle));
            steps.push_back(InLab(s, built, *corner, objects, start->second, piece, error));
            if (!error.empty())
                return false;
        }
        owners.resize(steps.size(), &piece);
        leaving = leave->second;
    }
    owners.resize(steps.size());
    return true;
}

bool Write(const LabRoom::Built& built, const Lab& lab, const std::vector<std::string>& resumeAt,
           const std::string& folder, std::string& error)
{
    std::vector<Step> steps;
    std::vector<const Piece*> owners;
    if (!Steps(built, lab, steps, owners, error))
        return false;
    Playthrough::Scene scene = SceneOf(built, lab);
    // Each moment logs the input blocks held: none where the player may act.
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    std::vector<Step> started = lab.campaign;
    started.insert(started.end(), steps.begin(), steps.end());
    Playthrough::Replay replay;
    if (!Playthrough::Write(started, scene, 1, replay, error) || !Playthrough::Save(replay, folder, "lab", error))
        return false;
    std::vector<std::string> points = resumeAt;
    if (points.empty())
        // Each moment of a piece (an early piece's aside) from which a continued replay can go on: the
        // level loads again at the Lab's start face and the replay enters the piece's corner by its
        // first face, so the piece's next touch is on that face or the piece has none left (the story's
        // last piece ends the level: nothing follows it), or it is the piece's last moment.
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const Piece* piece = owners[i];
            if (steps[i].kind != StepKind::Moment || piece == nullptr || piece->early)
                continue;
            auto touch = [](const Step& s) { return !s.face.empty(); };
            size_t next = i + 1, moment = i + 1;
            while (next < steps.size() && owners[next] == piece && !touch(steps[next]))
                ++next;
            while (moment < steps.size() && owners[moment] == piece && steps[moment].kind != StepKind::Moment)
                ++moment;
            const bool last = moment < steps.size() && owners[moment] != piece;
            // A piece its chain brings the camera to is brought back by its graph after a load.
            if (last || (next < steps.size() && (owners[next] != piece || piece->broughtThere ||
                                                 steps[next].face == lab.starts.at(piece->corner))))
                points.push_back(steps[i].target);
        }
    for (const std::string& moment : points)
    {
        auto at = std::find_if(steps.begin(), steps.end(),
                               [&](const Step& s) { return s.kind == StepKind::Moment && s.target == moment; });
        if (at == steps.end())
            return error = "the whole Lab's replay has no moment '" + moment + "'", false;
        // The level loads again at the Lab's start face: the way back into the corner first.
        std::vector<Step> continued = lab.resumed;
        // Right after the load only FerroFluid's start holds input (the opening would hold one more).
        continued.push_back(Playthrough::Look("lab:resumed"));
        continued.push_back(Playthrough::Wait(kOpeningFrames));
        continued.push_back(Playthrough::Moment("lab:resumed-settled"));
        if (const Piece* piece = owners[size_t(at - steps.begin())]; piece != nullptr && !piece->broughtThere)
            continued.insert(continued.end(), lab.enter.at(piece->corner).begin(), lab.enter.at(piece->corner).end());
        const size_t from = continued.size();
        continued.insert(continued.end(), std::next(at), steps.end());
        std::string name = "lab-continue-" + moment;
        std::replace(name.begin(), name.end(), ':', '-');
        Playthrough::Replay later;
        if (!Playthrough::Write(continued, scene, 1, later, error))
            return false;
        // The first moment after the point, in both replays: the frames between them as a whole cycle.
        auto next = std::find_if(std::next(at), steps.end(), [](const Step& s) { return s.kind == StepKind::Moment; });
        auto frameOf = [&](const Playthrough::Replay& r)
        {
            auto m = std::find_if(r.moments.begin(), r.moments.end(),
                                  [&](const auto& f) { return f.first == next->target; });
            return m == r.moments.end() ? -1 : m->second;
        };
        const int whole = next == steps.end() ? 0 : frameOf(replay), part = next == steps.end() ? 0 : frameOf(later);
        if (whole < 0 || part < 0)
        {
            error = name + ": no frame for the moment " + next->target;
            return false;
        }
        if (const int lag = (whole - part) % kFixedStepCycle; lag != 0)
        {
            continued.insert(continued.begin() + std::ptrdiff_t(from),
                             Playthrough::Wait((lag + kFixedStepCycle) % kFixedStepCycle));
            if (!Playthrough::Write(continued, scene, 1, later, error))
                return false;
        }
        if (!Playthrough::Save(later, folder, name, error))
            return false;
    }
    return true;
}

bool WriteLab(const LabRoom::Built& built, const std::string& folder, std::string& error)
{
    return Write(built, LabOf(built), {}, folder, error);
}

bool InGame(const LabRoom::Built& built, Vector3f gogglesAt, const std::string& resumeAt, InGameSteps& out,
            std::string& error)
{
    const Lab lab = LabOf(built);
    std::vector<Step> story;
    std::vector<const Piece*> owners;
    if (!Steps(built, lab, story, owners, error))
        return false;
    out.scene = SceneOf(built, lab);
    // The frame lab.touches reaches the opening in.
    std::vector<Step> started = lab.campaign;
    started.insert(started.end(), story.begin(), story.end());
    Playthrough::Replay replay;
    if (!Playthrough::Write(started, out.scene, 1, replay, error))
        return false;
    auto opening = std::find_if(replay.moments.begin(), replay.moments.end(),
                                [](const auto& m) { return m.first == "lab:opening"; });
    if (opening == replay.moments.end())
        return error = "the whole Lab's replay has no opening", false;
    out.openingFrame = opening->second;
    // Continued after `resumeAt`: the level loads at the Lab's start face, the way back into the corner.
    auto at = std::find_if(story.begin(), story.end(),
                           [&](const Step& s) { return s.kind == StepKind::Moment && s.target == resumeAt; });
    if (at == story.end())
        return error = "the whole Lab's replay has no moment '" + resumeAt + "'", false;
    std::vector<Step> resumed = {Playthrough::Look("lab:resumed"), Playthrough::Wait(kOpeningFrames),
                                 Playthrough::Moment("lab:resumed-settled")};
    if (const Piece* piece = owners[size_t(at - story.begin())]; piece != nullptr && !piece->broughtThere)
        resumed.insert(resumed.end(), lab.enter.at(piece->corner).begin(), lab.enter.at(piece->corner).end());
    resumed.insert(resumed.end(), std::next(at), story.end());
    // Every step a touch: the eyepiece by its button, the tap's frames out of the wait after the message.
    const std::string eyepiece = std::string(LabRoom::kHudObject) + " OnGogglesButton";
    constexpr int kEyepieceTap = 2;
    auto touches = [&](const std::vector<Step>& from, std::vector<Step>& steps)
    {
        steps = {Playthrough::Wait(kStartFrames)};
        for (size_t i = 0; i < from.size(); ++i)
        {
            const Step& s = from[i];
            if (s.kind != StepKind::Message)
                steps.push_back(s);
            else if (s.target == eyepiece)
            {
                steps.push_back(Playthrough::HudTap("goggles", kEyepieceTap));
                if (i + 1 < from.size() && from[i + 1].kind == StepKind::Wait && from[i + 1].frames > kEyepieceTap)
                    steps.push_back(Playthrough::Wait(from[++i].frames - kEyepieceTap));
            }
            else if (s.target.find(" RequestSave") == std::string::npos &&
                     s.target.find(" Raise ") == std::string::npos)
                return error = "the whole Lab's message '" + s.target + "' has no touch", false;
        }
        return true;
    };
    if (!touches(story, out.steps) || !touches(resumed, out.continued))
        return false;
    out.scene.momentMessage.clear();
    out.scene.hudPoint = [hudAt = out.scene.hudPoint, gogglesAt, height = out.scene.height](const std::string& name,
                                                                                            Playthrough::Point& point)
    {
        if (name == "goggles")
            return point = {gogglesAt.x, height - gogglesAt.y}, true;
        // The level-end screen's buttons, 240 and 300 pixels from the top.
        if (name == "level-end-next" || name == "level-end-menu")
            return point = {320.0f, name == "level-end-next" ? 240.0f : 300.0f}, true;
        return hudAt(name, point);
    };
    return true;
}
} // namespace LabWholeReplay
