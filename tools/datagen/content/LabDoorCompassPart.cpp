/*
 * Makes the door and the eye compass, and the finger replay that plays them. BuildShapes puts the
 * drawn boxes into the content; Build finds them there by name, adds the scripts and links them,
 * so it needs the content BuildShapes filled. WritePlaythrough then turns three world-space
 * strokes into timed pixel touches through the built room's main camera. The hinge and dial centre
 * tie the two ends together: Build places objects at those points and the strokes circle them. A
 * failing step returns false and leaves what it had already made.
 */
#include "tools/datagen/content/LabDoorCompassPart.h"

#include "Game/Core/Mechanisms/Eye.h"
#include "Game/Graphs/Check/LabDoorCompassCheck.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDoor.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemEyeCompass.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/LabNotchedSliderPart.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

namespace LabDoorCompassPart
{
namespace
{
// One drawn box. Build looks it up by `name`, so renaming an entry means renaming it there too.
// The door and the dial need `collider` because the strokes land on them; the eye and the wheels
// are only watched.
struct PartShape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// The door panel's left edge: its centre x of 3 less half its width of 2. Moving or resizing the
// panel means moving this point, or the door swings about a spot off its end.
const Vector3f kHinge{2.0f, 2.5f, 0.0f};
// Must equal the "Lab.Dial" box's position, since the replay's finger circles this point and not
// the object.
const Vector3f kDialCentre{-6.0f, -2.5f, 0.0f};
const PartShape kPartShapes[] = {
    {"Lab.Door", {3.0f, 2.5f, 0.0f}, {2.0f, 0.4f, 0.2f}, {0.55f, 0.4f, 0.25f}, true},
    {"Lab.Dial", {-6.0f, -2.5f, 0.0f}, {1.2f, 1.2f, 0.2f}, {0.3f, 0.5f, 0.7f}, true},
    {"Lab.Eye", {-3.5f, -0.8f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.9f, 0.9f, 0.8f}, false},
    {"Lab.Wheel1", {-4.5f, -2.5f, 0.0f}, {0.6f, 0.6f, 0.2f}, {0.8f, 0.7f, 0.3f}, false},
    {"Lab.Wheel2", {-3.5f, -2.5f, 0.0f}, {0.6f, 0.6f, 0.2f}, {0.8f, 0.7f, 0.3f}, false},
    {"Lab.Wheel3", {-2.5f, -2.5f, 0.0f}, {0.6f, 0.6f, 0.2f}, {0.8f, 0.7f, 0.3f}, false},
};
const PartShape kBadPartShapes[] = {
    {"Lab.BadClock", {-8.0f, -4.4f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, true},
};
// The dial's letters by notch: one turn forwards from rest passes notches 1, 2 and 3.
const char16_t* const kLetters[] = {u"E", u"O", u"W", u"L", u"S", u"T", u"A", u"R"};

} // namespace

bool BuildShapes(SmokeRoom::Content& out, bool bad)
{
    for (const PartShape& s : kPartShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (bad)
        for (const PartShape& s : kBadPartShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    return true;
}

bool Build(LabMechanismsRoom::Sink& sink, const SmokeRoom::Content& shapes, bool bad, std::string& error)
{
    using namespace LabMechanismsRoom;
    // The builder reports into `error`, and later checks read that text instead of testing each
    // pointer. It must therefore be empty on entry: text left by an earlier step makes Build
    // return false.
    TouchRoomBuilder room(sink, shapes, error);

    // The door turns about the hinge's z: opening is anticlockwise on the screen, upwards.
    GameObject* doorObject = room.Shape("Lab.Door");
    GameObject& hinge = CreateGameObject("Lab.DoorHinge", {"Transform"});
    sink.place(hinge, kHinge);
    if (doorObject == nullptr)
        return false;
    room.Add(*doorObject, kTouchReceiver);
    auto* door = room.Add<Game::PuzzleItemDoor>(*doorObject, kDoor);
    if (door == nullptr)
        return false;
    door->axisTransform = ManagedTransform(hinge);
    door->axis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    door->SetState(2);

    // The compass: its face (with its one view), the dial, the wheels and the eye.
    GameObject& faceObject = CreateGameObject("Lab.CompassFace", {"Transform"});
    sink.place(faceObject, Vector3f(-4.5f, -2.0f, 0.0f));
    GameObject& viewObject = CreateGameObject("Lab.CompassView", {"Transform"});
    sink.place(viewObject, Vector3f(-4.5f, -2.0f, -5.0f));
    // Both objects are placed in world space first, so keeping the world position leaves the view
    // 5 units in front of the face.
    viewObject.QueryTransform()->SetParent(faceObject.QueryTransform(), Transform::kWorldPositionStays);
    auto* face = room.Add<Game::Face>(faceObject, kFace);
    room.Add(viewObject, kFaceView);
    GameObject* dialObject = room.Shape("Lab.Dial");
    GameObject* eyeObject = room.Shape("Lab.Eye");
    GameObject& compassObject = CreateGameObject("Lab.Compass", {"Transform"});
    sink.place(compassObject, kDialCentre);
    // Also covers the face, its view and the door's touch receiver, whose results were not tested
    // when they were added.
    if (!error.empty() || dialObject == nullptr || eyeObject == nullptr)
        return false;
    room.Add(*dialObject, kTouchReceiver);
    auto* dial = room.Add<Game::PuzzleItemCompassDial>(*dialObject, kCompassDial);
    auto* eye = room.Add<Game::Eye>(*eyeObject, kEye);
    auto* compass = room.Add<Game::PuzzleItemEyeCompass>(compassObject, kEyeCompass);
    // Guards the dial, eye and compass pointers, which are used without a null test from here on.
    if (!error.empty())
        return false;
    dial->axis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    dial->notchCount = int32_t(std::size(kLetters));
    // Half a notch: eight letters share 360 degrees, so notches lie 45 apart.
    dial->notchOffset = 22.5f;
    // Back at rest well before the save, so a continued run shows the same pose.
    dial->returnSpeed = 400.0f;
    dial->SetState(2);
    compass->dial = dial;
    compass->eye = eye;
    compass->face = face;
    compass->solution = System::String::FromUtf8("OWL");
    compass->letters = Game::CompassLetterArray::New(int32_t(std::size(kLetters)));
    for (size_t i = 0; i < std::size(kLetters); ++i)
        compass->letters->Data()[i] = System::String::FromUtf16(kLetters[i]);
    // One wheel for each letter of "OWL"; a longer word needs more wheels, both here and among the
    // shapes.
    compass->letterSpinners = Game::LetterWheelArray::New(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        GameObject* go = room.Shape(("Lab.Wheel" + std::to_string(i + 1)).c_str());
        if (go == nullptr)
            return false;
        auto* wheel = room.Add<Game::LetterWheel>(*go, kLetterWheel);
        if (wheel == nullptr)
            return false;
        // One letter's share of a turn, 360 / 8; it has to change with the number of letters.
        wheel->step = 45.0f;
        compass->letterSpinners->Data()[i] = wheel;
    }
    // Set after the dial, eye, face, letters and wheels are assigned, so the compass is complete
    // when its state changes.
    compass->SetState(2);

    auto* check = room.Add<Game::LabDoorCompassCheck>(compassObject, kCompassCheck);
    if (check == nullptr)
        return false;
    check->door = door;
    check->compass = compass;
    check->checkpoint = System::String::FromUtf8("Lab door and compass");
    // The last finger lifts at frame 261, which leaves 69 frames for the pieces to settle before
    // the save at 330. A longer stroke eats into that margin.
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;

    // Comes last because the second compass borrows the first one's dial, face, letters and
    // wheels.
    if (bad)
    {
        GameObject* clockObject = room.Shape("Lab.BadClock");
        if (clockObject == nullptr)
            return false;
        auto* clock = room.Add<Game::PuzzleItemClock>(*clockObject, kClock);
        GameObject& stray = CreateGameObject("Lab.BadCompass", {"Transform"});
        sink.place(stray, Vector3f(-7.0f, -4.4f, 0.0f));
        auto* badCompass = room.Add<Game::PuzzleItemEyeCompass>(stray, kEyeCompass);
        if (!error.empty())
            return false;
        // Comparisons with NaN are false, so a test such as `hours < 0 || hours > 12` would not
        // catch this value.
        clock->startHours = std::nanf("");
        // Inactive and with an eye of its own, it never takes the dial's letters or solves.
        GameObject& strayEye = CreateGameObject("Lab.BadCompassEye", {"Transform"});
        sink.place(strayEye, Vector3f(-7.0f, -4.4f, 0.0f));
        auto* badEye = room.Add<Game::Eye>(strayEye, kEye);
        if (badEye == nullptr)
            return false;
        badCompass->dial = dial;
        badCompass->eye = badEye;
        badCompass->face = face;
        badCompass->letters = compass->letters;
        badCompass->solution = System::String::FromUtf8("OWL");
        badCompass->letterSpinners = Game::LetterWheelArray::New(3);
        // Only elements 0 and 2 are filled; the gap at 1 is the null wheel this variant is for.
        badCompass->letterSpinners->Data()[0] = compass->letterSpinners->Data()[0];
        badCompass->letterSpinners->Data()[2] = compass->letterSpinners->Data()[2];
        badCompass->SetState(1);
    }
    return error.empty();
}

namespace
{
// One finger's path: it lands at frame `first`, holds still `hold` frames while the controller
// hands it to the piece, follows `at` (0 to 1, eased at both ends) over `frames`, holds `rest`
// frames and lifts.
struct PartStroke
{
    int first, hold, frames, rest;
    std::function<Vector3f(float)> at;
};

// Zero degrees points right and positive angles turn anticlockwise with y up, at the centre's own
// depth. Around(kHinge, 1.7, 90) gives (2, 4.2, 0), straight above the hinge.
Vector3f Around(const Vector3f& centre, float radius, float degrees)
{
    const float r = degrees * 0.017453292f;
    return centre + Vector3f(radius * std::cos(r), radius * std::sin(r), 0.0f);
}
} // namespace

bool WritePlaythrough(const LabMechanismsRoom::Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    // The camera is read once and the touches are stored as pixels, so moving the camera or a
    // piece makes an existing replay miss until it is written again.
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // The strokes must not overlap in time. Each ends at first + hold + frames + rest + 1: the
    // slider's at 81, before the door's start at 110, and the door's at 171, before the dial's at
    // 180. The dial's 125 degrees stop 10 short of notch 3 at 3 x 45 = 135, nearer to it than to
    // notch 2 at 90.
    const PartStroke strokes[] = {
        // The notched slider dragged from its start and let go where it settles in notch 3.
        {20, 10, 40, 10,
         [](float t)
         {
             return LabNotchedSliderPart::kTrackStart +
                    (LabNotchedSliderPart::kSolutionAt - LabNotchedSliderPart::kTrackStart) * t;
         }},
        // The door grabbed near its free end and turned upwards about the hinge.
        {110, 10, 40, 10, [](float t) { return Around(kHinge, 1.7f, kDoorOpenTo * t); }},
        // The dial grabbed right of its centre and turned anticlockwise through O, W and L, the finger
        // moving out as it goes.
        {180, 10, 60, 10, [](float t) { return Around(kDialCentre, 0.4f + 1.1f * t, 125.0f * t); }},
    };
    std::string touches;
    int id = 1;
    for (const PartStroke& s : strokes)
    {
        // Appends one touch line, rounded to whole pixels, or returns false without appending when
        // the point cannot be projected.
        auto line = [&](int frame, const char* phase, float t)
        {
            Point p;
            if (!Project(camera, s.at(t), float(LabMechanismsRoom::kScreenWidth),
                         float(LabMechanismsRoom::kScreenHeight), p))
                return false;
            char text[96];
            std::snprintf(text, sizeof text, "%d touch %d %s %.0f %.0f\n", frame * kDefaultTicksPerFrame, id, phase,
                          p.x, p.y);
            touches += text;
            return true;
        };
        int frame = s.first;
        bool ok = line(frame, "began", 0.0f);
        for (int i = 1; ok && i <= s.hold; ++i)
            ok = line(++frame, "moved", 0.0f);
        for (int i = 1; ok && i <= s.frames; ++i)
        {
            const float t = float(i) / float(s.frames);
            // Smoothstep, with no speed at either end: a quarter of the way through the frames the
            // finger has covered 0.156 of the path, about 15.6 of the door's 100 degrees. The last
            // step gives exactly 1, so the rest that follows starts without a jump.
            ok = line(++frame, "moved", t * t * (3.0f - 2.0f * t));
        }
        for (int i = 1; ok && i <= s.rest; ++i)
            ok = line(++frame, "moved", 1.0f);
        ok = ok && line(++frame, "ended", 1.0f);
        if (!ok)
        {
            error = "a finger point is behind the camera";
            return false;
        }
        ++id;
    }
    // Opened only after every stroke has been projected, so a failure above leaves an earlier
    // replay untouched. The folder must exist, as the stream does not create it; binary mode keeps
    // the line ends the same on each platform.
    std::ofstream out(folder + "/lab.replay", std::ios::binary);
    out << touches;
    if (!out.good())
    {
        error = "cannot write " + folder + "/lab.replay";
        return false;
    }
    return true;
}
} // namespace LabDoorCompassPart
