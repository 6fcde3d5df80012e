#include "tools/datagen/content/LabWholeReplay.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace LabWholeReplay
{
namespace
{
using Playthrough::Step;
using Playthrough::StepKind;

// The frames a corner's table waits before its first step.
constexpr int kStartFrames = 39;
// The opening cutscene (blended in over two seconds, its track a second) and FerroFluid's start,
// with their input blocks (given back by the level's 300th frame).
constexpr int kOpeningFrames = 330;
// A camera's move between two faces.
constexpr int kMoveFrames = 90;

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
// The eyepiece, on since the kinetic movie, taken off by its button where the movie left the camera.
std::vector<Step> KinetEyepieceOff()
{
    using namespace Playthrough;
    return {Message(std::string(LabRoom::kHudObject) + " OnGogglesButton"), Wait(10), Moment("eyepiece-off")};
}

// The whole Lab's frame: its corners, their first faces and the ways to them, slot 0's campaign,
// `story`; right after a continued load only FerroFluid's start holds input (the opening would hold
// one more).
RoomWholeReplay::Level LabOf(const LabRoom::Built& built, const std::vector<Piece>& story)
{
    RoomWholeReplay::Level lab =
        RoomWholeReplay::FrameOf(built, LabRoom::Corners(), LabRoom::kLabLevel, kStartFrames, kMoveFrames);
    lab.name = "lab";
    lab.title = "Lab";
    lab.openingFrames = kOpeningFrames;
    lab.resumedFrames = kOpeningFrames;
    lab.story = story;
    return lab;
}

// The story as the game plays it. A Lab entered from the campaign holds no eyepiece (availability is
// the room's own and no level state crosses levels): its button first shows in the table's staged
// pick-up. So the kinetic corner's first piece stops once its cell is charged, and its movie is
// looked at through the eyepiece right after the table's eyepiece steps, then the eyepiece taken
// off before the table's drawer.
const std::vector<Piece>& GameStory()
{
    static const std::vector<Piece> story = []
    {
        constexpr const char* kCharged = "cell-charged";
        constexpr const char* kTableEyepiece = "eyepiece-again";
        std::vector<Piece> s = Story();
        auto kinet =
            std::find_if(s.begin(), s.end(),
                         [](const Piece& p) { return std::string(p.corner) == "LabKinet" && p.input == nullptr; });
        kinet->until = kCharged;
        auto table = std::find_if(s.begin(), s.end(),
                                  [](const Piece& p)
                                  { return p.input != nullptr && std::string(p.input) == "Cab_Beam_Solved"; });
        Piece eyepiece = *table;
        eyepiece.until = kTableEyepiece;
        eyepiece.settle = 0; // the closing's chain holds input after the drawer
        table->after = kTableEyepiece;
        // A continued run enters the corner by its first face, where the screen face's pinch would go.
        const Piece movie{.corner = "LabKinet",
                          .input = nullptr,
                          .from = nullptr,
                          .slotOffset = 0,
                          .after = kCharged,
                          .backByPinch = {"movie-seen"}};
        const Piece off{.corner = "LabKinet",
                        .input = nullptr,
                        .from = nullptr,
                        .slotOffset = 0,
                        .steps = &KinetEyepieceOff,
                        .stays = true};
        s.insert(table, {eyepiece, movie, off});
        return s;
    }();
    return story;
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

bool WriteLab(const LabRoom::Built& built, const std::string& folder, std::string& error)
{
    return RoomWholeReplay::Write(built, LabOf(built, Story()), {}, folder, error);
}

bool InGame(const LabRoom::Built& built, Vector3f gogglesAt, const std::vector<std::string>& resumeAt, InGameSteps& out,
            std::string& error)
{
    const RoomWholeReplay::Level lab = LabOf(built, GameStory());
    std::vector<Step> story;
    std::vector<const Piece*> owners;
    if (!RoomWholeReplay::Steps(built, lab, story, owners, error))
        return false;
    out.scene = RoomWholeReplay::SceneOf(built, lab);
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
    out.openingFrame = replay.Played(opening->second);
    // Continued after each of `resumeAt`: the level loads at the Lab's start face, the way back into
    // the corner.
    std::vector<std::vector<Step>> resumes;
    for (const std::string& moment : resumeAt)
    {
        auto at = std::find_if(story.begin(), story.end(),
                               [&](const Step& s) { return s.kind == StepKind::Moment && s.target == moment; });
        if (at == story.end())
            return error = "the whole Lab's replay has no moment '" + moment + "'", false;
        std::vector<Step>& resumed =
            resumes.emplace_back(std::vector<Step>{Playthrough::Look("lab:resumed"), Playthrough::Wait(kOpeningFrames),
                                                   Playthrough::Moment("lab:resumed-settled")});
        const Piece* piece = owners[size_t(at - story.begin())];
        if (piece != nullptr && !piece->broughtThere)
            resumed.insert(resumed.end(), lab.enter.at(piece->corner).begin(), lab.enter.at(piece->corner).end());
        const size_t rest = resumed.size();
        resumed.insert(resumed.end(), std::next(at), story.end());
        if (!RoomWholeReplay::DropPinchBack(lab, piece, moment, resumed, rest, error))
            return false;
    }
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
            else if (s.target.find(" RequestSave") == std::string::npos)
                return error = "the whole Lab's message '" + s.target + "' has no touch", false;
        }
        return true;
    };
    if (!touches(story, out.steps))
        return false;
    out.continued.assign(resumes.size(), {});
    for (size_t k = 0; k < resumes.size(); ++k)
        if (!touches(resumes[k], out.continued[k]))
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
