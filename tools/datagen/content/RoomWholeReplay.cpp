#include "tools/datagen/content/RoomWholeReplay.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace RoomWholeReplay
{
namespace
{
using Playthrough::Step;
using Playthrough::StepKind;
using RoomFrame::Built;
using RoomFrame::Corner;

constexpr const char* kCallInput = " CallInput ";
// From a campaign's or continue's message to the level's first frame again (Playthrough's).
constexpr int kNewGameFrames = 6, kContinueFrames = 4;

// The corner's steps split at its CallInput lines: segment 0 before the first, segment k after the
// k-th, whose input is inputs[k - 1].
struct Split
{
    std::vector<std::vector<Step>> segments{1};
    std::vector<std::string> inputs;
};

Split SplitAtInputs(const Corner& corner, const std::vector<Step>& steps)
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

// A corner's own point (Corner::replayPoint) in the level's names: "<level name>:<point>".
std::string PointName(const Corner& corner, const std::string& point)
{
    return std::string(corner.levelName) + ":" + point;
}

// The corner of that level name among the level's, or null.
const Corner* CornerOf(const Level& level, const char* levelName)
{
    auto at = std::find_if(level.corners.begin(), level.corners.end(),
                           [&](const Corner* c) { return std::string(c->levelName) == levelName; });
    return at == level.corners.end() ? nullptr : *at;
}

// The piece's answers no save keeps, played again after a load at steps[point] (Piece::againAfter):
// its steps after the moment againAfter up to the point, their moments and looks renamed.
bool AgainSteps(const Level& level, const std::vector<Step>& steps, const std::vector<const Piece*>& owners,
                size_t point, std::vector<Step>& again, std::string& error)
{
    const Piece* piece = owners[point];
    if (piece == nullptr || piece->againAfter == nullptr)
        return true;
    const std::string prefix = std::string(CornerOf(level, piece->corner)->replayName) + ":";
    auto moment = [&](const char* name)
    {
        size_t i = 0;
        while (i < steps.size() &&
               (owners[i] != piece || steps[i].kind != StepKind::Moment || steps[i].target != prefix + name))
            ++i;
        return i;
    };
    const size_t after = moment(piece->againAfter);
    const size_t until = piece->againUntil == nullptr ? steps.size() : moment(piece->againUntil);
    if (after == steps.size() || (piece->againUntil != nullptr && until == steps.size()))
        return error = std::string(piece->corner) + "'s piece has no moment to answer again after or before", false;
    for (size_t i = after + 1; point > after && point < until && i <= point; ++i)
    {
        Step s = steps[i];
        if ((s.kind == StepKind::Moment || s.kind == StepKind::Look) && s.target.rfind(prefix, 0) == 0)
            s.target = prefix + "again-" + s.target.substr(prefix.size());
        again.push_back(s);
    }
    return true;
}

// The corner whose faces the piece is entered by and played from.
const char* PlayedAt(const Piece& piece)
{
    return piece.on != nullptr ? piece.on : piece.corner;
}

// A corner's step in the level's names.
Step InLevel(Step s, const Built& built, const Level& level, const Corner& corner,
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
            const size_t own = size_t(s.target[4] - '0');
            const int slot = own < piece.slots.size() ? piece.slots[own] : int(own) + slotOffset;
            if (slot > 9)
                error = std::string(corner.levelName) + "'s " + s.target + " lies past the " + level.title + "'s strip";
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
    if (s.face == "start" || (piece.on != nullptr && !s.face.empty()))
        s.face = startFace;
    else if (auto it = objects.find(s.face); it != objects.end())
        s.face = it->second;
    return s;
}
} // namespace

Playthrough::Scene SceneOf(const Built& built, const Level& level)
{
    Playthrough::Scene scene = RoomFrame::SceneOf(built, {});
    scene.colliderCentre =
        [&built, corners = level.corners, objectAt = scene.colliderCentre](const std::string& name, Vector3f& at)
    {
        for (const Corner* c : corners)
            if (const std::string prefix = PointName(*c, ""); c->replayPoint != nullptr && name.rfind(prefix, 0) == 0)
                return c->replayPoint(built, name.substr(prefix.size()), at);
        return objectAt(name, at);
    };
    return scene;
}

Level FrameOf(const Built& built, const std::vector<const Corner*>& corners, int campaignLevel, int startFrames,
              int moveFrames)
{
    using namespace Playthrough;
    Level level;
    level.corners = corners;
    level.starts = built.cornerStarts;
    // A spread on a corner's first face from the start face focuses it; a pinch anywhere zooms out
    // to the face's link, the start face for every face of a corner that names no other.
    for (const auto& [corner, face] : built.cornerStarts)
    {
        level.enter[corner] = {Spread(face, "start"), Wait(moveFrames)};
        // A face inside a corner may lead to the corner's first face first.
        level.leave[corner] = {Pinch(face, face), Wait(moveFrames), Pinch(face, face), Wait(moveFrames)};
    }
    level.campaign = CampaignSteps(kNewGameFrames, campaignLevel);
    level.campaign.push_back(Wait(startFrames));
    level.resumed = ContinueSteps(kContinueFrames);
    level.resumed.push_back(Wait(startFrames));
    return level;
}

bool DropPinchBack(const Level& level, const Piece* piece, const std::string& moment, std::vector<Step>& continued,
                   size_t rest, std::string& error)
{
    const Corner* corner = piece != nullptr ? CornerOf(level, piece->corner) : nullptr;
    if (corner == nullptr ||
        std::none_of(piece->backByPinch.begin(), piece->backByPinch.end(),
                     [&](const std::string& m) { return moment == std::string(corner->replayName) + ":" + m; }))
        return true;
    auto pinch = std::find_if(continued.begin() + std::ptrdiff_t(rest), continued.end(),
                              [](const Step& s) { return s.kind == StepKind::Pinch; });
    if (pinch == continued.end())
        return error = moment + " is followed by no pinch back to its corner's first face", false;
    continued.erase(pinch, std::next(pinch) != continued.end() && std::next(pinch)->kind == StepKind::Wait
                               ? std::next(pinch, 2)
                               : std::next(pinch));
    return true;
}

bool Steps(const Built& built, const Level& level, std::vector<Step>& steps, std::vector<const Piece*>& owners,
           std::string& error)
{
    auto held = [&](const char* name)
    {
        return std::any_of(level.corners.begin(), level.corners.end(),
                           [&](const Corner* c) { return std::string(c->levelName) == name; });
    };
    std::vector<Step> leaving; // the way out of the piece before
    steps.push_back(Playthrough::Wait(level.openingFrames));
    steps.push_back(Playthrough::Moment(level.name + ":opening"));
    for (const Piece& piece : level.story)
    {
        if (!held(piece.corner) || (piece.from != nullptr && !held(piece.from)))
            break;
        const Corner* corner = CornerOf(level, piece.corner);
        if (corner->replaySteps == nullptr || corner->replayObjects == nullptr)
            return error = std::string(piece.corner) + " gives no replay steps", false;
        const Split split = SplitAtInputs(*corner, corner->replaySteps(built));
        size_t segment = 0;
        if (piece.input != nullptr)
        {
            auto at = std::find(split.inputs.begin(), split.inputs.end(), piece.input);
            for (size_t k = 0; k < piece.call && at != split.inputs.end(); ++k)
                at = std::find(std::next(at), split.inputs.end(), piece.input);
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
        auto start = level.starts.find(PlayedAt(piece));
        auto enter = level.enter.find(PlayedAt(piece));
        auto leave = level.leave.find(PlayedAt(piece));
        if (start == level.starts.end() || enter == level.enter.end() || leave == level.leave.end())
            return error = "the " + level.title + " tells no way to " + PlayedAt(piece), false;
        if (!piece.broughtThere && !piece.stays)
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
            steps.push_back(InLevel(s, built, level, *corner, objects, start->second, piece, error));
            if (!error.empty())
                return false;
        }
        owners.resize(steps.size(), &piece);
        leaving = leave->second;
        if (&piece == &level.story.back())
            steps.insert(steps.end(), level.ending.begin(), level.ending.end());
    }
    owners.resize(steps.size());
    return true;
}

std::vector<Step> FrontEndAgainSteps(const std::string& name)
{
    using namespace Playthrough;
    // The panel's fades (its FirstFadeTime 1 s, then two PanelFadeTimes of 0.5 s) with a few frames to
    // spare; the front end's load settles within a second.
    return {Wait(70), HudTap("level-end", 2),           Wait(70), HudTap("level-end", 2),
            Wait(60), Moment(name + ":front-end-again")};
}

bool Write(const Built& built, const Level& level, const std::vector<std::string>& resumeAt, const std::string& folder,
           std::string& error)
{
    std::vector<Step> steps;
    std::vector<const Piece*> owners;
    if (!Steps(built, level, steps, owners, error))
        return false;
    Playthrough::Scene scene = SceneOf(built, level);
    // Each moment logs the input blocks held: none where the player may act.
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    std::vector<Step> started = level.campaign;
    started.insert(started.end(), steps.begin(), steps.end());
    Playthrough::Replay replay;
    if (!Playthrough::Write(started, scene, 1, replay, error) || !Playthrough::Save(replay, folder, level.name, error))
        return false;
    std::vector<std::string> points = resumeAt;
    if (points.empty())
        // Each moment of a piece (an early piece's aside) from which a continued replay can go on: the
        // level loads again at its start face and the replay enters the piece's corner by its first
        // face, so the piece's next touch is on that face or the piece has none left (the story's
        // last piece ends the level: nothing follows it), or it is the piece's last moment.
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const Piece* piece = owners[i];
            if (steps[i].kind != StepKind::Moment || piece == nullptr || piece->early ||
                std::any_of(piece->noResumeAt.begin(), piece->noResumeAt.end(),
                            [&](const std::string& m)
                            { return steps[i].target == CornerOf(level, piece->corner)->replayName + (":" + m); }))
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
                                                 steps[next].face == level.starts.at(PlayedAt(*piece)))))
                points.push_back(steps[i].target);
        }
    for (const std::string& moment : points)
    {
        auto at = std::find_if(steps.begin(), steps.end(),
                               [&](const Step& s) { return s.kind == StepKind::Moment && s.target == moment; });
        if (at == steps.end())
            return error = "the whole " + level.title + "'s replay has no moment '" + moment + "'", false;
        // The level loads again at its start face: the way back into the corner first.
        std::vector<Step> continued = level.resumed;
        continued.push_back(Playthrough::Look(level.name + ":resumed"));
        continued.push_back(Playthrough::Wait(level.resumedFrames));
        continued.push_back(Playthrough::Moment(level.name + ":resumed-settled"));
        // The piece the continued run plays first is entered: the point's own, or the one after the
        // point's last moment when that one stays where the point's piece left the camera (a load does not).
        const size_t point = size_t(at - steps.begin());
        const Piece* piece = owners[point];
        if (point + 1 < owners.size() && owners[point + 1] != nullptr && owners[point + 1]->stays)
            piece = owners[point + 1];
        if (piece != nullptr && !piece->broughtThere)
            continued.insert(continued.end(), level.enter.at(PlayedAt(*piece)).begin(),
                             level.enter.at(PlayedAt(*piece)).end());
        const size_t from = continued.size();
        std::vector<Step> again;
        if (!AgainSteps(level, steps, owners, point, again, error))
            return false;
        continued.insert(continued.end(), again.begin(), again.end());
        const size_t rest = continued.size();
        continued.insert(continued.end(), std::next(at), steps.end());
        if (!DropPinchBack(level, owners[point], moment, continued, rest, error))
            return false;
        std::string name = level.name + "-continue-" + moment;
        std::replace(name.begin(), name.end(), ':', '-');
        Playthrough::Replay later;
        if (!Playthrough::Write(continued, scene, 1, later, error))
            return false;
        // The first moment after the point, in both replays: the frames the game plays between them
        // (a movie's pause aside) as a whole cycle.
        auto next = std::find_if(std::next(at), steps.end(), [](const Step& s) { return s.kind == StepKind::Moment; });
        auto frameOf = [&](const Playthrough::Replay& r)
        {
            auto m = std::find_if(r.moments.begin(), r.moments.end(),
                                  [&](const auto& f) { return f.first == next->target; });
            return m == r.moments.end() ? -1 : r.Played(m->second);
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
} // namespace RoomWholeReplay
