#include "tools/datagen/content/TutorialPlaythrough.h"

#include "tools/datagen/content/FrontEndScene.h"
#include "tools/datagen/content/PlaythroughObjects.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace TutorialPlaythrough
{
namespace
{
#define GRAPH_RUNTIME_LITERAL(id, text, role) constexpr const char* k##id = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL

// A lookup name's text by its number ("Tutorial Face 087" for 87).
std::string NameOf(int n)
{
    char digits[12];
    std::snprintf(digits, sizeof digits, "%03d", n);
    // Compared as a string: a character array of known size against the longer literal ids draws
    // the optimiser's string-compare warning.
    const std::string id = std::string("Name") + digits;
    for (const TutorialRoom::Literal& literal : TutorialRoom::Literals())
        if (id == literal.id)
            return literal.text;
    return {};
}

// The opening: black in the level start's frame, clear two seconds later with the start face's
// first-look box up (shown a second after the start); a tap anywhere closes it (its checkpoint is
// saved), the first line comes once the cutscene has ended; a tap on the face the cutscene returned
// to answers it and the camera glides onto the first face, which takes a little over a second.
std::vector<Playthrough::Step> OpeningSteps()
{
    using namespace Playthrough;
    const std::string endFace = NameOf(TutorialRoom::kOpeningEndFace);
    return {Look("opening-black"),
            Wait(120),
            Look("opening-clear"),
            Wait(10),
            Look("first-box"),
            Tap(endFace, endFace),
            Wait(59),
            Moment("first-line"),
            Tap(endFace, endFace),
            Wait(70),
            Moment("first-face"),
            Wait(40)};
}

// The first instructions' way: five seconds after the first face's line its neighbour opens and a
// spread over it moves the camera there; a second after the move began its line and pointer come.
// A tap on its item solves it, and the camera moves onto the start face the solve unlocked.
std::vector<Playthrough::Step> InstructionSteps()
{
    using namespace Playthrough;
    const std::string firstFace = NameOf(TutorialRoom::kMarkerFace);
    const std::string pointerFace = NameOf(43);
    return {Wait(260), Spread(pointerFace, firstFace), Wait(90), Moment("pointer-face"), Tap(NameOf(9), pointerFace),
            Wait(90),  Moment("start-face"),           Wait(10)};
}

// The first look at the face beside the start face: the first face locked, a second later a line
// that waits for a touch; the touch shows the inventory bar.
std::vector<Playthrough::Step> FirstLookSteps()
{
    using namespace Playthrough;
    const std::string startFace = NameOf(7);
    const std::string barFace = NameOf(50);
    return {Spread(barFace, startFace), Wait(90), Moment("bar-line"),
            Tap(barFace, barFace),      Wait(30), Moment("bar-shown")};
}

// The bar face's first item: its tap plays a half-second animation that makes the pickup beside it
// active (and saves a checkpoint); the pickup's tap shows its prompt, whose dismissal raises the
// pickup's event and so the next box (the prompt takes a touch only after its second).
std::vector<Playthrough::Step> FirstPickupSteps()
{
    using namespace Playthrough;
    const std::string barFace = NameOf(50);
    return {Wait(30),
            Tap(NameOf(54), barFace),
            Wait(40),
            Moment("first-item"),
            Tap(NameOf(20), barFace),
            Wait(70),
            Moment("pickup-prompt"),
            Tap(barFace, barFace),
            Wait(20),
            Moment("pickup-box")};
}

// The first use, once the pickup's box is closed (it takes a touch a second after it showed): black
// half a second on, the held item examined behind it and spent, black again, then back on the bar
// face and a glide onto the face that the use unlocked, where a line waits.
std::vector<Playthrough::Step> FirstUseSteps()
{
    using namespace Playthrough;
    const std::string barFace = NameOf(50);
    return {Wait(60), Tap(barFace, barFace), Wait(27),  Moment("use-black"),
            Wait(69), Look("use-examined"),  Wait(170), Look("goggles-face")};
}

// Back on the bar face the use had left, its first-look line waited for a touch again; once the
// glide has let input go, a tap answers it. A spread over the neighbour the use unlocked moves the camera there, and a
// second on its line comes (the item beside it is now active). That item's tap plays a mechanism whose end gives the
// mechanism face's pickup the state the first receiver asks, with a box; closed (a second after it showed),
// checkpoint 3. A tap on the other item beside it plays its animation, the camera moves on to another face and a second
// later its line comes.
std::vector<Playthrough::Step> StagedFaceSteps()
{
    using namespace Playthrough;
    const std::string gogglesFace = NameOf(53);
    const std::string stagedFace = NameOf(18);
    return {Wait(30),
            Moment("goggles-line"),
            Tap(gogglesFace, gogglesFace),
            Wait(30),
            Spread(stagedFace, gogglesFace),
            Wait(120),
            Moment("staged-face"),
            Tap(NameOf(52), stagedFace),
            Wait(60),
            Moment("item-state-box"),
            Wait(45),
            Tap(stagedFace, stagedFace),
            Wait(30),
            Tap(NameOf(10), stagedFace),
            Wait(200),
            Moment("second-pointer")};
}

// The second pointer's face holds the item it points at: its tap plays a half-second animation whose
// end makes the pickup beside it active, with a line. The pickup's prompt, closed, brings its box;
// the box closed, the eyepiece's line stays.
std::vector<Playthrough::Step> EyepieceSteps()
{
    using namespace Playthrough;
    const std::string pointerFace = NameOf(12);
    return {Tap(NameOf(55), pointerFace),
            Wait(60),
            Moment("pointer-item"),
            Tap(NameOf(27), pointerFace),
            Wait(70),
            Moment("eyepiece-prompt"),
            Tap(pointerFace, pointerFace),
            Wait(20),
            Moment("eyepiece-box"),
            Wait(60),
            Tap(pointerFace, pointerFace),
            Wait(40),
            Moment("eyepiece-line")};
}

// The goggles button, shown and flashing since the box closed, puts the eyepiece on: the button and
// the line go, half a second on a box comes; closed, the next line.
std::vector<Playthrough::Step> EyepieceOnSteps()
{
    using namespace Playthrough;
    const std::string pointerFace = NameOf(12);
    return {HudTap("goggles"),      Wait(50), Moment("eyepiece-on"), Wait(50), Tap(pointerFace, pointerFace), Wait(40),
            Moment("eyepiece-mood")};
}

// The pickup's solve unlocked the resume's face beside the pointer face: a spread over it moves the
// camera there, whose first look brings its line, locks it behind the player and saves the first
// checkpoint (the level resumes there from now on).
std::vector<Playthrough::Step> CheckpointFaceSteps()
{
    using namespace Playthrough;
    const std::string resumeFace = NameOf(TutorialRoom::kResumeFace);
    return {Spread(resumeFace, NameOf(12)), Wait(120), Moment("checkpoint-face")};
}

// The resume face's pickup, made active by the eyepiece pickup's solve: its tap shows its prompt
// (and saves the progress), the prompt closed, nothing more.
std::vector<Playthrough::Step> SecondPickupSteps()
{
    using namespace Playthrough;
    const std::string resumeFace = NameOf(TutorialRoom::kResumeFace);
    return {Tap(NameOf(31), resumeFace), Wait(70), Moment("second-prompt"),
            Tap(resumeFace, resumeFace), Wait(30), Moment("second-taken")};
}

// The held items (the first pickup's, the eyepiece pickup's and the second one's, in the strip's
// slots 0 to 2) dragged onto the two receivers beside the resume face: the eyepiece pickup's item
// onto the first, used up, so that the second pickup's moves into its slot and goes onto the
// second. Each plays its receiver's mechanism; the second of them plays the joined animation, whose
// end makes the item above the face active and saves a checkpoint.
std::vector<Playthrough::Step> ReceiverSteps()
{
    using namespace Playthrough;
    const std::string resumeFace = NameOf(TutorialRoom::kResumeFace);
    return {Wait(20),
            HudDrag("slot1", NameOf(26), resumeFace),
            Wait(40),
            Moment("first-receiver"),
            HudDrag("slot1", NameOf(30), resumeFace),
            Wait(80),
            Moment("receivers-joined")};
}

// The item the joined animation made active: its tap moves the camera onto the face beside the
// code lock, where a box comes a second on; closed once it takes a touch, two touches of the lock's
// keys while it is not yet active, each answered by its box; closed, the first pickup's item (alone
// in the strip) goes onto that face's receiver, whose mechanism makes the lock active and saves a
// checkpoint.
std::vector<Playthrough::Step> LockFaceSteps()
{
    using namespace Playthrough;
    const std::string resumeFace = NameOf(TutorialRoom::kResumeFace);
    const std::string lockFace = NameOf(11);
    return {Tap(NameOf(19), resumeFace),
            Wait(110),
            Moment("lock-face-box"),
            Wait(30),
            Tap(lockFace, lockFace),
            Wait(30),
            Tap(TutorialRoom::LockKeyName(0), lockFace),
            Wait(20),
            Moment("lock-early"),
            Wait(60),
            Tap(lockFace, lockFace),
            Wait(30),
            Tap(TutorialRoom::LockKeyName(2), lockFace),
            Wait(20),
            Moment("lock-early-again"),
            Wait(60),
            Tap(lockFace, lockFace),
            Wait(30),
            HudDrag("slot0", NameOf(21), lockFace),
            Wait(80),
            Moment("lock-ready")};
}

// The lock's keys pressed in that order (a key's symbol is its place in the row), a sixth of a
// second apart.
void PressLockKeys(std::vector<Playthrough::Step>& steps, const std::vector<int>& keys)
{
    for (int k : keys)
    {
        steps.push_back(Playthrough::Tap(TutorialRoom::LockKeyName(k), NameOf(11)));
        steps.push_back(Playthrough::Wait(10));
    }
}

// The lock, active since the receiver's mechanism: a wrong code shows its box; closed, the same
// wrong code again shows nothing. The code opens it, which makes the pickup above it active, with a
// line. The pickup's prompt closed, half a second on its box (and a checkpoint); closed, the item
// below the lock: its mechanism unlocks the next face, the camera moves there while a second
// mechanism plays, whose end saves a checkpoint.
std::vector<Playthrough::Step> LockSteps()
{
    using namespace Playthrough;
    const std::string lockFace = NameOf(11);
    const std::vector<int> wrong = {0, 2};
    std::vector<Step> steps;
    PressLockKeys(steps, wrong);
    for (Step& step : std::vector<Step>{Wait(10), Moment("lock-wrong"), Wait(60), Tap(lockFace, lockFace), Wait(30)})
        steps.push_back(std::move(step));
    PressLockKeys(steps, wrong);
    for (Step& step : std::vector<Step>{Wait(10), Moment("lock-wrong-again")})
        steps.push_back(std::move(step));
    PressLockKeys(steps, std::vector<int>(std::begin(TutorialRoom::kLockCode), std::end(TutorialRoom::kLockCode)));
    for (Step& step :
         std::vector<Step>{Wait(50), Moment("lock-open"), Tap(NameOf(4), lockFace), Wait(70), Moment("third-prompt"),
                           Tap(lockFace, lockFace), Wait(50), Moment("third-box"), Wait(60), Tap(lockFace, lockFace),
                           Wait(30), Tap(NameOf(81), lockFace), Wait(150), Moment("mechanism-face")})
        steps.push_back(std::move(step));
    return steps;
}

// The mechanism face's pickup, made active by the second mechanism: its prompt, then its box;
// closed, a checkpoint and the item beside it active. That item's mechanism moves the camera on,
// and the face's first look plays one more mechanism whose end brings a line.
std::vector<Playthrough::Step> MechanismFaceSteps()
{
    using namespace Playthrough;
    const std::string mechanismFace = NameOf(73);
    return {Tap(NameOf(15), mechanismFace),
            Wait(70),
            Moment("fourth-prompt"),
            Tap(mechanismFace, mechanismFace),
            Wait(20),
            Moment("fourth-box"),
            Wait(60),
            Tap(mechanismFace, mechanismFace),
            Wait(30),
            Tap(NameOf(35), mechanismFace),
            Wait(150),
            Moment("turned-face")};
}

// The first receiver, on the turned face: the mechanism face's pickup (strip slot 1, after the lock
// face's), its state given on the staged face, dropped on it is used up; its mechanisms move the
// camera at once onto another face, and the release's last animation saves checkpoint 4 as the
// half-second delay starts whose end moves the camera onto the next face, whose first look
// brings a box; a tap closes it.
std::vector<Playthrough::Step> ReleaseSteps()
{
    using namespace Playthrough;
    const std::string turnedFace = NameOf(80);
    const std::string nextFace = NameOf(45);
    return {Wait(20),  HudDrag("slot1", NameOf(14), turnedFace),
            Wait(45),  Look("release-instant"),
            Wait(150), Moment("release-face"),
            Wait(10),  Tap(nextFace, nextFace),
            Wait(40),  Moment("release-closed")};
}

// Back from the release's last face: a pinch zooms out onto the bar face, whose second look (the
// bar face's line answered before) unlocks the spinner's face with a line; a pinch there zooms out
// onto it.
std::vector<Playthrough::Step> SpinnerWaySteps()
{
    using namespace Playthrough;
    const std::string releaseFace = NameOf(45);
    const std::string barFace = NameOf(50);
    return {Wait(20),  Pinch(releaseFace, releaseFace), Wait(100), Moment("bar-again"), Pinch(barFace, barFace),
            Wait(100), Moment("spinner-face")};
}

// One of the spinner's three solves: a drag turns it from its rest onto the stage's target; let go
// there, it is solved.
std::vector<Playthrough::Step> SpinnerSolveSteps(int stage)
{
    using namespace Playthrough;
    const std::string spinnerFace = NameOf(TutorialRoom::kMarkerFace);
    const float pixels = TutorialRoom::kSpinnerTargets[stage] / TutorialRoom::kSpinnerDegreesPerPixel;
    return {DragBy(NameOf(39), spinnerFace, pixels, 0.0f, 12)};
}

// Stages one and two: the animation (half a second) and the return to rest, two seconds, the
// cutscene, whose camera comes back onto the face beside the spinner's over its two seconds of
// blend (checkpoints 11 and 12 saved as each ends, input free again); a spread over the spinner's
// face moves the camera back there.
std::vector<Playthrough::Step> SpinnerStageSteps(int stage)
{
    using namespace Playthrough;
    const std::string spinnerFace = NameOf(TutorialRoom::kMarkerFace);
    const std::string returnFace = NameOf(36);
    const std::string name = stage == 0 ? "first" : "second";
    std::vector<Step> steps = SpinnerSolveSteps(stage);
    for (Step& step : std::vector<Step>{Wait(20), Look(name + "-solve"), Wait(150), Look(name + "-cutscene"), Wait(150),
                                        Moment(name + "-returned"), Spread(spinnerFace, returnFace), Wait(100),
                                        Moment(name + "-back")})
        steps.push_back(std::move(step));
    return steps;
}

// The third solve: its animations (half a second), the white flash that takes the eyepiece off (its
// white frame, 0.3 s on), the third cutscene's cut; after it the camera moves onto the lens face
// (its item takes a tap once the camera has arrived).
std::vector<Playthrough::Step> SpinnerFlashSteps()
{
    using namespace Playthrough;
    std::vector<Step> steps = SpinnerSolveSteps(2);
    for (Step& step : std::vector<Step>{Wait(50), Look("white-flash"), Wait(33), Look("third-cutscene"), Wait(200),
                                        Moment("lens-face")})
        steps.push_back(std::move(step));
    return steps;
}

// The lens reveal: the lens item's tap shows three objects and plays its animations; two seconds
// on, behind white (its white frame 170 frames after the tap), the eyepiece goes on; the cut
// cutscene ends on the finale's face, whose item takes touches once the 1.5 s delay that started
// with the cutscene has let input go.
std::vector<Playthrough::Step> LensSteps()
{
    using namespace Playthrough;
    const std::string lensFace = NameOf(68);
    return {Tap(NameOf(90), lensFace), Wait(60),  Look("lens-shown"),   Wait(110), Look("lens-white"), Wait(20),
            Look("lens-cutscene"),     Wait(130), Moment("finale-face")};
}

// The finale: the last item's tap plays the blended cutscene; fifteen seconds on the screen fades
// to black over a second and the level ends (black from then on).
std::vector<Playthrough::Step> FinaleSteps()
{
    using namespace Playthrough;
    const std::string finaleFace = NameOf(70);
    return {Tap(NameOf(75), finaleFace), Wait(60), Look("finale-cutscene"), Wait(908), Moment("finale-black")};
}

// The campaign's start through the copy the controller made of the room's level-loader prefab: slot
// 0 made and chosen, a new game begun; the level then loads again, and its controller's first
// frame (kCampaignLoadedFrame) is the opening's.
std::vector<Playthrough::Step> CampaignSteps()
{
    return Playthrough::CampaignSteps(kCampaignLoadedFrame - kGameLoadedFrame);
}

// A second run on the default data continues slot 0 once its own opening has faded in: the level
// loads again, its saved state is restored and the resume branch puts the camera on the resume's
// face; a second on, the table goes on from the moment after the checkpoint the save holds.
std::vector<Playthrough::Step> ContinueSteps()
{
    using namespace Playthrough;
    std::vector<Step> steps = {Wait(kContinueFrame - kGameLoadedFrame)};
    for (Step& step : Playthrough::ContinueSteps(kContinueLoadFrames))
        steps.push_back(std::move(step));
    steps.insert(steps.end(), {Moment("continue-first"), Wait(60), Moment("continue-settled")});
    return steps;
}

// From the resume's face, where every continued game lands, on to the face a checkpoint's steps go
// on from: a spread over the lock face, then over the turned face, then over the mechanism face or
// a pinch onto the release's last face; or a pinch back onto the bar face and one more onto the
// spinner's face.
std::vector<Playthrough::Step> WayToLockFace()
{
    using namespace Playthrough;
    return {Spread(NameOf(11), NameOf(TutorialRoom::kResumeFace)), Wait(120), Moment("continue-lock-face")};
}

std::vector<Playthrough::Step> WayToTurnedFace()
{
    using namespace Playthrough;
    std::vector<Step> steps = WayToLockFace();
    steps.insert(steps.end(), {Spread(NameOf(80), NameOf(11)), Wait(120), Moment("continue-turned-face")});
    return steps;
}

std::vector<Playthrough::Step> WayToMechanismFace()
{
    using namespace Playthrough;
    std::vector<Step> steps = WayToTurnedFace();
    steps.insert(steps.end(), {Spread(NameOf(73), NameOf(80)), Wait(120), Moment("continue-mechanism-face")});
    return steps;
}

std::vector<Playthrough::Step> WayToReleaseFace()
{
    using namespace Playthrough;
    std::vector<Step> steps = WayToTurnedFace();
    steps.insert(steps.end(), {Pinch(NameOf(80), NameOf(80)), Wait(120), Moment("continue-release-face")});
    return steps;
}

std::vector<Playthrough::Step> WayToBarFace()
{
    using namespace Playthrough;
    const std::string resumeFace = NameOf(TutorialRoom::kResumeFace);
    return {Pinch(resumeFace, resumeFace), Wait(100), Moment("continue-bar-face")};
}

// Before the first checkpoint the bar face's first look has not been saved: it comes again, and its
// line waits for a touch before the face's items take one.
std::vector<Playthrough::Step> WayToBarFaceAnswered()
{
    using namespace Playthrough;
    const std::string barFace = NameOf(50);
    std::vector<Step> steps = WayToBarFace();
    steps.insert(steps.end(), {Tap(barFace, barFace), Wait(30), Moment("continue-bar-answered")});
    return steps;
}

std::vector<Playthrough::Step> WayToSpinnerFace()
{
    using namespace Playthrough;
    const std::string barFace = NameOf(50);
    std::vector<Step> steps = WayToBarFace();
    steps.insert(steps.end(), {Pinch(barFace, barFace), Wait(100), Moment("continue-spinner-face")});
    return steps;
}

// Checkpoint 3 is saved before the first one too: from the answered bar face a spread over the face
// its use unlocked, then over the staged face beside it.
std::vector<Playthrough::Step> WayToStagedFace()
{
    using namespace Playthrough;
    const std::string gogglesFace = NameOf(53);
    std::vector<Step> steps = WayToBarFaceAnswered();
    steps.insert(steps.end(), {Spread(gogglesFace, NameOf(50)), Wait(120), Moment("continue-goggles-face"),
                               Spread(NameOf(18), gogglesFace), Wait(120), Moment("continue-staged-face")});
    return steps;
}

// Each checkpoint the table passes on the resume's branch, and where a game continued from it goes
// on: after which moment of the table (the first after the checkpoint, or a later one the way
// reaches: the camera's moves back onto the spinner's face are the way's) and the way there from
// the resume's face.
// The checkpoint saved as the opening's first box closes comes back with the opening again (flag12
// is still set in the save): the table then goes on from the opening's first look (`after` null);
// the bar's tap ended the opening before every later one.
struct Continued
{
    const char* checkpoint;
    const char* after;
    std::vector<Playthrough::Step> (*way)();
};
const Continued kContinued[] = {{"06", nullptr, nullptr},
                                {"07", "first-item", &WayToBarFaceAnswered},
                                {"03", "item-state-box", &WayToStagedFace},
                                {"01", "checkpoint-face", nullptr},
                                {"08", "receivers-joined", nullptr},
                                {"09", "lock-ready", &WayToLockFace},
                                {"02", "third-box", &WayToLockFace},
                                {"05", "mechanism-face", &WayToMechanismFace},
                                {"10", "turned-face", &WayToTurnedFace},
                                {"04", "release-face", &WayToReleaseFace},
                                {"11", "first-back", &WayToSpinnerFace},
                                {"12", "second-back", &WayToSpinnerFace}};

// The resume: the first frame already on the resume's face, and a second later.
std::vector<Playthrough::Step> ResumeSteps()
{
    using namespace Playthrough;
    return {Moment("resume-first"), Wait(60), Moment("resume-settled")};
}
} // namespace

namespace
{
// Where the room's things are, for the replay's touches.
Playthrough::Scene SceneOf(const TutorialRoom::Built& room)
{
    auto find = [&room](const std::string& name) -> GameObject*
    {
        auto it = room.named.find(name);
        return it != room.named.end() ? it->second : nullptr;
    };
    // The scene is returned: its answers hold copies, never references to this frame's locals.
    constexpr float kHeight = 360.0f;
    Playthrough::Scene scene;
    scene.width = 640.0f; // the player's screen unless set otherwise
    scene.height = kHeight;
    scene.ticksPerFrame = Playthrough::kDefaultTicksPerFrame;
    scene.colliderCentre = [find](const std::string& name, Vector3f& centre)
    { return Playthrough::ColliderCentreOf(find(name), centre); };
    scene.faceCamera = [find](const std::string& face, Playthrough::FixedCamera& camera)
    {
        GameObject* go = find(face);
        if (go == nullptr)
            return false;
        // The face's view is its child with the camera.
        Transform* t = go->QueryTransform();
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            if (Playthrough::FixedCameraOf(&t->GetChild(i).GetGameObject(), camera))
                return true;
        return false;
    };
    scene.hudPoint = [](const std::string& point, Playthrough::Point& at)
    {
        // The HUD's places count pixels from the bottom; the replay's rows from the top.
        if (point == "goggles" || point == "hint")
        {
            at = point == "goggles"
                     ? Playthrough::Point{TutorialRoom::kGogglesButtonX, kHeight - TutorialRoom::kGogglesButtonY}
                     : Playthrough::Point{TutorialRoom::kHintButtonX, kHeight - TutorialRoom::kHintButtonY};
            return true;
        }
        // The game's level-end buttons (its screen's labels, 240 and 300 pixels from the top).
        if (point == "level-end-next" || point == "level-end-menu")
        {
            at = {320.0f, point == "level-end-next" ? 240.0f : 300.0f};
            return true;
        }
        for (int i = 0; i < TutorialRoom::kStripSlots; ++i)
            if (point == "slot" + std::to_string(i))
            {
                at = {TutorialRoom::kStripSlotX + TutorialRoom::kStripSlotStep * float(i),
                      kHeight - TutorialRoom::kStripSlotY};
                return true;
            }
        return false;
    };
    return scene;
}

// The table from the level's opening to its end.
std::vector<Playthrough::Step> PlaySteps()
{
    std::vector<Playthrough::Step> steps;
    {
        for (Playthrough::Step& step : OpeningSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : InstructionSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : FirstLookSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : FirstPickupSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : FirstUseSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : StagedFaceSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : EyepieceSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : EyepieceOnSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : CheckpointFaceSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : SecondPickupSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : ReceiverSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : LockFaceSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : LockSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : MechanismFaceSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : ReleaseSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : SpinnerWaySteps())
            steps.push_back(std::move(step));
        for (int stage = 0; stage < 2; ++stage)
            for (Playthrough::Step& step : SpinnerStageSteps(stage))
                steps.push_back(std::move(step));
        for (Playthrough::Step& step : SpinnerFlashSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : LensSteps())
            steps.push_back(std::move(step));
        for (Playthrough::Step& step : FinaleSteps())
            steps.push_back(std::move(step));
    }
    return steps;
}
} // namespace

bool Write(const TutorialRoom::Built& room, bool opening, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(room);
    scene.momentMessage = std::string(kLevelLoaderObject) + "(Clone) LogInputBlocks";
    Playthrough::Replay replay;
    std::vector<Playthrough::Step> steps = ResumeSteps();
    if (opening)
    {
        steps = CampaignSteps();
        for (Playthrough::Step& step : PlaySteps())
            steps.push_back(std::move(step));
    }
    if (!Playthrough::Write(steps, scene, kGameLoadedFrame, replay, error) ||
        !Playthrough::Save(replay, folder, opening ? "tutorial" : "tutorial-resume", error))
        return false;
    if (!opening)
        return true;
    // The continued run: the table's steps after the resume moment, on from the continue's.
    auto resume = std::find_if(steps.begin(), steps.end(),
                               [](const Playthrough::Step& s)
                               { return s.kind == Playthrough::StepKind::Moment && s.target == kResumeMoment; });
    if (resume == steps.end())
    {
        error = std::string("the table has no moment '") + kResumeMoment + "'";
        return false;
    }
    // The player puts the eyepiece back on (a load leaves it off), as it was at the checkpoint.
    std::vector<Playthrough::Step> continued = ContinueSteps();
    continued.insert(continued.end(), {Playthrough::HudTap("goggles"), Playthrough::Wait(30),
                                       Playthrough::Moment("continue-eyepiece-on")});
    continued.insert(continued.end(), std::next(resume), steps.end());
    if (!Playthrough::Write(continued, scene, kGameLoadedFrame, replay, error) ||
        !Playthrough::Save(replay, folder, "tutorial-continue", error))
        return false;
    // A hint asked for ("tutorial-hint.*"): the table to the camera's return after the spinner's
    // first stage, whose hint set 0 the graph offers then; its hint revealed (the HUD's button
    // shown) after the shortest delay, and the button tapped.
    auto offered = std::find_if(steps.begin(), steps.end(),
                                [](const Playthrough::Step& s)
                                { return s.kind == Playthrough::StepKind::Moment && s.target == kHintMoment; });
    if (offered == steps.end())
        return error = std::string("the table has no moment '") + kHintMoment + "'", false;
    std::vector<Playthrough::Step> hinted(steps.begin(), std::next(offered));
    hinted.insert(hinted.end(), {Playthrough::Wait(kHintRevealFrames), Playthrough::Moment("hint-revealed"),
                                 Playthrough::HudTap("hint"), Playthrough::Wait(40), Playthrough::Moment("hint-shown"),
                                 Playthrough::Wait(10)});
    if (!Playthrough::Write(hinted, scene, kGameLoadedFrame, replay, error) ||
        !Playthrough::Save(replay, folder, "tutorial-hint", error))
        return false;
    // The eyepiece put on and off after the continue ("tutorial-goggles.*"); each moment the frame
    // after its tap's end.
    std::vector<Playthrough::Step> goggled = ContinueSteps();
    goggled.insert(goggled.end(),
                   {Playthrough::HudTap("goggles"), Playthrough::Wait(1), Playthrough::Moment("goggles-on"),
                    Playthrough::Wait(kGogglesWornFrames), Playthrough::HudTap("goggles"), Playthrough::Wait(1),
                    Playthrough::Moment("goggles-off"), Playthrough::Wait(kGogglesFadeFrames + 10),
                    Playthrough::Moment("goggles-faded"), Playthrough::Wait(10)});
    if (!Playthrough::Write(goggled, scene, kGameLoadedFrame, replay, error) ||
        !Playthrough::Save(replay, folder, "tutorial-goggles", error))
        return false;
    // One continued run a checkpoint: "tutorial-continue-NN.*".
    const size_t openingAt = CampaignSteps().size();
    for (const Continued& c : kContinued)
    {
        if (c.after == nullptr)
        {
            // The continue's load to the level's first frame, then the table from its opening.
            continued = {Playthrough::Wait(kContinueFrame - kGameLoadedFrame)};
            for (Playthrough::Step& step : Playthrough::ContinueSteps(kContinueLoadFrames))
                continued.push_back(std::move(step));
            continued.insert(continued.end(), steps.begin() + std::ptrdiff_t(openingAt), steps.end());
        }
        else
        {
            auto after = std::find_if(steps.begin(), steps.end(),
                                      [&c](const Playthrough::Step& s)
                                      { return s.kind == Playthrough::StepKind::Moment && s.target == c.after; });
            if (after == steps.end())
            {
                error = std::string("the table has no moment '") + c.after + "'";
                return false;
            }
            continued = ContinueSteps();
            if (c.way != nullptr)
                for (Playthrough::Step& step : c.way())
                    continued.push_back(std::move(step));
            continued.insert(continued.end(), std::next(after), steps.end());
        }
        const std::string name = std::string("tutorial-continue-") + c.checkpoint;
        if (!Playthrough::Write(continued, scene, kGameLoadedFrame, replay, error) ||
            !Playthrough::Save(replay, folder, name, error))
        {
            error = name + ": " + error;
            return false;
        }
    }
    return true;
}

namespace
{
// A step of the front end's part, one frame a tick until the tutorial's controller sets its rate:
// it waits its ticks, then taps a control, sends a keyboard line or names the frame reached.
enum class FrontEndKind
{
    Tap,
    Keyboard,
    Moment
};
struct FrontEndStep
{
    int wait;
    FrontEndKind kind;
    std::string what;
};

// FOLDER/NAME.touches and .moments: the front end's steps, then the tutorial's `steps` from its
// first frame, kGameTutorialTicks after the last tap (the first of a run of taps on one control),
// two ticks a frame on: the table is written
// from the frame whose ticks are that tick's (an even one) and its moments renumbered as the player
// counts the frames.
bool WriteFromTitle(const TutorialRoom::Built& room, const std::vector<FrontEndStep>& frontEnd,
                    const std::vector<Playthrough::Step>& steps, const std::string& folder, const std::string& name,
                    std::string& error, const NextLevel* next = nullptr, int levelTicks = kGameTutorialTicks,
                    int nextFrames = kGameNextLevelFrames, Playthrough::Replay* written = nullptr)
{
    Playthrough::Replay replay;
    std::string lines, lastTapped;
    int tick = 0, finger = 1, loadTick = 0;
    for (const FrontEndStep& step : frontEnd)
    {
        tick += step.wait;
        if (step.kind == FrontEndKind::Moment)
        {
            replay.moments.push_back({step.what, tick});
            continue;
        }
        if (step.kind == FrontEndKind::Keyboard)
        {
            lines += std::to_string(tick) + " " + step.what + "\n";
            continue;
        }
        float x = 0, y = 0;
        if (!FrontEndScene::ControlPoint(step.what, x, y))
        {
            error = "the front end has no control '" + step.what + "'";
            return false;
        }
        char at[64];
        std::snprintf(at, sizeof at, " %.1f %.1f\n", double(x), double(y));
        const std::string id = std::to_string(finger++);
        lines += std::to_string(tick) + " touch " + id + " began" + at;
        lines += std::to_string(tick + kGameTapTicks) + " touch " + id + " ended" + at;
        // A control tapped again right after itself starts nothing new: the load is the first tap's.
        if (step.what != lastTapped)
            loadTick = tick;
        lastTapped = step.what;
    }
    const int first = loadTick + levelTicks;
    if (first % 2 != 0)
    {
        error = "the tutorial's first tick " + std::to_string(first) + " is odd";
        return false;
    }
    Playthrough::Replay tutorial;
    if (!Playthrough::Write(steps, SceneOf(room), first / 2, tutorial, error))
        return false;
    // A table frame as the player counts it.
    auto counted = [&first](int frame) { return frame - first / 2 + first - 1; };
    replay.touches = lines + tutorial.touches;
    for (const auto& [moment, frame] : tutorial.moments)
        replay.moments.push_back({moment, counted(frame)});
    for (const auto& [end, paused] : tutorial.pauses)
        replay.pauses.push_back({counted(end), paused});
    replay.looks = tutorial.looks;
    if (next != nullptr)
    {
        // The next level's table from its first frame, after the tutorial's last step (its moment).
        if (tutorial.moments.empty())
            return error = "the tutorial's table ends without a moment", false;
        std::vector<Playthrough::Step> later;
        if (nextFrames > 0)
            later.push_back(Playthrough::Wait(nextFrames));
        later.insert(later.end(), next->steps.begin(), next->steps.end());
        later.insert(later.end(), {Playthrough::Wait(kGameLevelEndFrames), Playthrough::Moment("next-level-end"),
                                   Playthrough::HudTap("level-end-next"), Playthrough::Wait(kGameFrontEndFrames),
                                   Playthrough::Moment("front-end-again")});
        const int from = tutorial.moments.back().second;
        Playthrough::Replay level;
        for (int pass = 0; pass < 2; ++pass)
        {
            if (!Playthrough::Write(later, next->scene, from, level, error))
                return false;
            auto aligned = std::find_if(level.moments.begin(), level.moments.end(),
                                        [&](const auto& m) { return m.first == next->alignMoment; });
            if (aligned == level.moments.end())
                return error = "the next level's table has no moment '" + next->alignMoment + "'", false;
            const int lag =
                ((next->alignFrame - counted(level.Played(aligned->second))) % next->alignCycle + next->alignCycle) %
                next->alignCycle;
            if (lag == 0)
                break;
            later.insert(later.begin(), Playthrough::Wait(lag));
        }
        replay.touches += level.touches;
        for (const auto& [moment, frame] : level.moments)
            replay.moments.push_back({moment, counted(frame)});
        for (const auto& [end, paused] : level.pauses)
            replay.pauses.push_back({counted(end), paused});
        replay.looks.insert(replay.looks.end(), level.looks.begin(), level.looks.end());
    }
    if (written != nullptr)
        *written = replay;
    return Playthrough::Save(replay, folder, name, error);
}
} // namespace

bool WriteGame(const TutorialRoom::Built& room, const NextLevel* next, const std::string& folder, std::string& error)
{
    using K = FrontEndKind;
    const std::vector<FrontEndStep> newGame = {{kGameTitleTicks, K::Moment, "title"},
                                               {kGameSlotTick - kGameTitleTicks, K::Moment, "slots"},
                                               {0, K::Tap, "slot0"},
                                               {kGameNameTicks, K::Moment, "name"},
                                               {0, K::Keyboard, std::string("text ") + kGameSlotName},
                                               {10, K::Keyboard, "done"},
                                               {kGameMenuTicks, K::Moment, "game-screen"},
                                               {0, K::Tap, "new-game"}};
    // After the table the level ends: its end screen's "next" moves on, and past the last level the
    // front end comes back.
    const std::vector<Playthrough::Step> levelEnd = {Playthrough::Wait(kGameLevelEndFrames),
                                                     Playthrough::Moment("level-end")};
    const std::vector<Playthrough::Step> frontEndAgain = {Playthrough::Wait(kGameFrontEndFrames),
                                                          Playthrough::Moment("front-end-again")};
    std::vector<Playthrough::Step> steps = PlaySteps();
    steps.insert(steps.end(), levelEnd.begin(), levelEnd.end());
    std::vector<Playthrough::Step> played = steps;
    played.push_back(Playthrough::HudTap("level-end-next"));
    if (next != nullptr)
        played.push_back(Playthrough::Moment("next-level-loading"));
    else
        played.insert(played.end(), frontEndAgain.begin(), frontEndAgain.end());
    Playthrough::Replay whole;
    if (!WriteFromTitle(room, newGame, played, folder, "game", error, next, kGameTutorialTicks, kGameNextLevelFrames,
                        &whole))
        return false;
    // The other replays leave the tutorial for the front end: by "next" past the last level, or by
    // "menu" when a level follows it.
    steps.push_back(Playthrough::HudTap(next != nullptr ? "level-end-menu" : "level-end-next"));
    steps.insert(steps.end(), frontEndAgain.begin(), frontEndAgain.end());
    // Continued from the slot a run of the game stopped after the resume moment saved: the slot
    // chosen, "continue" on the game screen, then the table after that moment.
    auto resume = std::find_if(steps.begin(), steps.end(),
                               [](const Playthrough::Step& s)
                               { return s.kind == Playthrough::StepKind::Moment && s.target == kResumeMoment; });
    if (resume == steps.end())
    {
        error = std::string("the table has no moment '") + kResumeMoment + "'";
        return false;
    }
    const std::vector<FrontEndStep> resumed = {{kGameTitleTicks, K::Moment, "title"},
                                               {kGameSlotTick - kGameTitleTicks, K::Moment, "slots"},
                                               {0, K::Tap, "slot0"},
                                               {kGameMenuTicks, K::Moment, "game-screen"},
                                               {0, K::Tap, "continue"}};
    std::vector<Playthrough::Step> continued = {Playthrough::Moment("continue-first"), Playthrough::Wait(60),
                                                Playthrough::Moment("continue-settled")};
    continued.insert(continued.end(), std::next(resume), steps.end());
    if (!WriteFromTitle(room, resumed, continued, folder, "game-continue", error))
        return false;
    // One continue a checkpoint through the front end ("game-continue-NN.*"), on the slot a run of
    // the game had just after it: the way on from the resume's face and the table after the row's
    // moment, or from a checkpoint inside the opening the opening and the whole table again.
    for (const Continued& c : kContinued)
    {
        continued = {Playthrough::Moment("continue-first"), Playthrough::Wait(60),
                     Playthrough::Moment("continue-settled")};
        std::vector<Playthrough::Step>::const_iterator from = steps.begin();
        if (c.after == nullptr)
            continued.clear();
        else
        {
            from = std::find_if(steps.begin(), steps.end(),
                                [&c](const Playthrough::Step& s)
                                { return s.kind == Playthrough::StepKind::Moment && s.target == c.after; });
            if (from == steps.end())
                return error = std::string("the table has no moment '") + c.after + "'", false;
            from = std::next(from);
            if (c.way != nullptr)
                for (Playthrough::Step& step : c.way())
                    continued.push_back(std::move(step));
        }
        continued.insert(continued.end(), from, steps.cend());
        const std::string name = std::string("game-continue-") + c.checkpoint;
        if (!WriteFromTitle(room, resumed, continued, folder, name, error))
            return error = name + ": " + error, false;
    }
    // The next level continued from the slot a run of the game stopped after each of its moments
    // `resumeAt` saved, from its first frame to its end and back to the front end; its first moment
    // after that one meets the fixed steps as in game.touches.
    for (size_t k = 0; next != nullptr && k < next->continues.size(); ++k)
    {
        const NextLevel::Continue& c = next->continues[k];
        NextLevel again = *next;
        again.steps = c.steps;
        auto after = std::find_if(c.steps.begin(), c.steps.end(),
                                  [](const Playthrough::Step& s)
                                  {
                                      return s.kind == Playthrough::StepKind::Moment &&
                                             s.target.find(':') != std::string::npos && s.target.rfind("lab:", 0) != 0;
                                  });
        auto frame = after == c.steps.end() ? whole.moments.end()
                                            : std::find_if(whole.moments.begin(), whole.moments.end(),
                                                           [&](const auto& m) { return m.first == after->target; });
        std::string name = "game-continue-next";
        if (k > 0)
        {
            name = "game-continue-" + c.resumeAt;
            std::replace(name.begin(), name.end(), ':', '-');
        }
        if (frame == whole.moments.end())
            return error = name + ": the next level's continued table has no moment of its whole table", false;
        again.alignMoment = frame->first;
        again.alignFrame = whole.Played(frame->second);
        if (!WriteFromTitle(room, resumed, {Playthrough::Moment("next-level-continued")}, folder, name, error, &again,
                            kGameTutorialTicks, 0))
            return error = name + ": " + error, false;
    }
    // Wrong moves on the way to a new game: back from the name screen, a name typed with a letter
    // the font lacks, the options opened and closed, the credits from the options played to their
    // end and then cut short by a tap, a second slot made, deleted from the options and made again
    // under another name, "new game" tapped twice; the tutorial's first frames.
    // The roll at a frame a tick, then the menu's fade back to the game screen.
    const int kCreditsTicks = int(FrontEndScene::kCreditsRollSeconds * 60.0f) + 102;
    const std::vector<FrontEndStep> moves = {
        {kGameTitleTicks, K::Moment, "title"},
        {kGameSlotTick - kGameTitleTicks, K::Tap, "slot0"},
        {100, K::Tap, "screen-back"},
        {100, K::Tap, "slot0"},
        {kGameNameTicks, K::Keyboard, std::string("text ") + kGameSlotName + "\u00e9"},
        {10, K::Keyboard, "done"},
        {kGameMenuTicks, K::Moment, "game-screen"},
        {0, K::Tap, "options"},
        {100, K::Moment, "options"},
        {0, K::Tap, "screen-back"},
        {102, K::Moment, "game-screen-again"},
        {0, K::Tap, "options"},
        {100, K::Tap, "credits"},
        {100, K::Moment, "credits"},
        {kCreditsTicks, K::Moment, "credits-ended"},
        {0, K::Tap, "options"},
        {100, K::Tap, "credits"},
        {60, K::Tap, "credits-tap"},
        {100, K::Moment, "credits-tapped"},
        {0, K::Tap, "back"},
        {100, K::Tap, "slot1"},
        {kGameNameTicks, K::Keyboard, "text Bob"},
        {10, K::Keyboard, "done"},
        {kGameMenuTicks, K::Moment, "second-slot"},
        {0, K::Tap, "options"},
        {100, K::Tap, "delete-slot"},
        {100, K::Tap, "delete"},
        {100, K::Moment, "deleted"},
        {0, K::Tap, "slot1"},
        {kGameNameTicks, K::Keyboard, "text Cy"},
        {10, K::Keyboard, "done"},
        {kGameMenuTicks, K::Moment, "re-created"},
        {0, K::Tap, "new-game"},
        {10, K::Tap, "new-game"}};
    if (!WriteFromTitle(room, moves, {Playthrough::Moment("tutorial-first"), Playthrough::Wait(30)}, folder,
                        "game-moves", error))
        return false;
    // The level screen of a slot that has reached the last level (the run's home holds it): the
    // game screen's "levels", a click on the Lab (not centred: it is centred and its texts shown),
    // another on it (played: the chosen level's screen), "start"; the Lab's first frames.
    const std::vector<FrontEndStep> levels = {{kGameTitleTicks, K::Moment, "title"},
                                              {kGameSlotTick - kGameTitleTicks, K::Tap, "slot0"},
                                              {kGameMenuTicks, K::Moment, "game-screen"},
                                              {0, K::Tap, "levels"},
                                              {100, K::Moment, "levels"},
                                              {0, K::Tap, "level1"},
                                              {30, K::Moment, "lab-centred"},
                                              {0, K::Tap, "level1"},
                                              {100, K::Moment, "level-chosen"},
                                              {0, K::Tap, "level-start"}};
    return WriteFromTitle(room, levels, {Playthrough::Moment("level-first"), Playthrough::Wait(30)}, folder,
                          "game-levels", error);
}
} // namespace TutorialPlaythrough
