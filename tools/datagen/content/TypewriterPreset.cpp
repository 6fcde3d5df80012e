/*
 * Sets up a typewriter from plain boxes and scripts, and writes the touch lines that turn its
 * spinner. BuildShapes puts the boxes into the room's content, and Build finds them there by name,
 * adds the scripts and links them to each other, so the shapes come first, and a broken Build
 * needs the boxes of a broken BuildShapes. Build also stores the spinner's pivot in Built, from
 * which AppendSpinnerDrag lays the finger's path.
 */
#include "tools/datagen/content/TypewriterPreset.h"

#include "Game/Graphs/Check/TypewriterCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Typewriter/CarriageFeed.h"
#include "Game/UI/Typewriter/PlatenRotator.h"
#include "Game/UI/Typewriter/PrintedTextDisplay.h"
#include "Game/UI/Typewriter/SpinnerTextureScroller.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace TypewriterPreset
{
namespace
{
struct Box
{
    const char* name;
    Vector3f at, scale;
    float rgb[3];
    bool collider;
};
// Build takes the spinner's pivot from entry 0, so the spinner stays first; the boxes themselves
// are looked up by name. The spinner is the one the finger touches, so it alone has a collider.
const Box kBoxes[] = {
    {"Typewriter.Spinner", {1.2f, 3.0f, 0.0f}, {1.2f, 1.2f, 0.5f}, {0.3f, 0.8f, 0.5f}, true},
    {"Typewriter.PaperRoll", {4.2f, 3.0f, 0.0f}, {2.0f, 0.8f, 0.5f}, {0.95f, 0.95f, 0.85f}, false},
    {"Typewriter.Carriage", {6.0f, 0.5f, 0.0f}, {1.5f, 0.4f, 0.4f}, {0.6f, 0.4f, 0.3f}, false},
    {"Typewriter.Platen", {6.0f, -0.5f, 0.0f}, {1.5f, 0.3f, 0.3f}, {0.2f, 0.2f, 0.2f}, false},
};
const Box kBrokenBoxes[] = {
    {"Typewriter.BadRoll", {7.0f, 3.0f, 0.0f}, {1.0f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, false},
};
// The finger goes round the spinner's pivot inside its box.
constexpr float kDragRadius = 0.45f;
} // namespace

// Build hands classes to its sink by type, not by index, so it does not depend on this order.
// TouchReceiver, which Build also adds, is left out because the room already lists it.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::PuzzleItemFreeRotate::s_Type, &Game::SpinnerTextureScroller::s_Type, &Game::CarriageFeed::s_Type,
        &Game::PlatenRotator::s_Type,        &Game::PrintedTextDisplay::s_Type,     &Game::LabelWidget::s_Type,
        &Game::TypewriterCheck::s_Type,
    };
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    for (const Box& b : kBoxes)
        if (SmokeRoom::AddUnlitBox(out, b.name, b.at, b.scale, b.rgb, b.collider) == nullptr)
            return false;
    if (broken)
        for (const Box& b : kBrokenBoxes)
            if (SmokeRoom::AddUnlitBox(out, b.name, b.at, b.scale, b.rgb, b.collider) == nullptr)
                return false;
    return true;
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    bool ok = true;
    // A failure clears ok and writes the error once, so later failures keep the first message. The
    // result may be null: test it or ok before using the script.
    auto add = [&](GameObject& go, const qv::TypeInfo& type) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr made = sink.addScript(go, &type);
        if (made == nullptr && ok)
        {
            error = std::string("a script cannot be added to ") + go.GetName();
            ok = false;
        }
        return made;
    };
    auto box = [&](const char* name) -> GameObject*
    {
        GameObject* go = FindShape(shapes, name);
        if (go == nullptr && ok)
        {
            error = std::string("no box is named ") + name;
            ok = false;
        }
        return go;
    };
    auto text = [](const char* s) { return System::String::FromUtf8(s); };

    // The spinner: a free wheel about the view axis, active, handed touches by the controller.
    GameObject* spinnerBox = box("Typewriter.Spinner");
    if (!ok)
        return false;
    add(*spinnerBox, Game::TouchReceiver::s_Type);
    // May be null if the script was refused. The scroller below then merely stores the null, and
    // the test of ok after it comes before the first dereference.
    auto* spinner = static_cast<Game::PuzzleItemFreeRotate*>(add(*spinnerBox, Game::PuzzleItemFreeRotate::s_Type));
    auto scroller = [&](const char* roll, float degreesPerRepeat) -> Game::SpinnerTextureScroller*
    {
        GameObject* go = box(roll);
        if (go == nullptr)
            return nullptr;
        auto* made = static_cast<Game::SpinnerTextureScroller*>(add(*go, Game::SpinnerTextureScroller::s_Type));
        if (made == nullptr)
            return nullptr;
        made->spinner = spinner;
        made->degreesPerRepeat = degreesPerRepeat;
        return made;
    };
    Game::SpinnerTextureScroller* rollScroller = scroller("Typewriter.PaperRoll", 140.0f);
    if (!ok)
        return false;
    spinner->SetState(2);
    spinner->maxSpeed = 720.0f;
    built.spinner = kBoxes[0].at;

    GameObject* carriageBox = box("Typewriter.Carriage");
    GameObject* platenBox = box("Typewriter.Platen");
    if (!ok)
        return false;
    auto* carriage = static_cast<Game::CarriageFeed*>(add(*carriageBox, Game::CarriageFeed::s_Type));
    auto* platen = static_cast<Game::PlatenRotator*>(add(*platenBox, Game::PlatenRotator::s_Type));
    if (!ok)
        return false;
    carriage->step = 0.25f;
    carriage->returnSpeed = 2.0f;
    carriage->offset = kCarriageOffset;
    platen->speed = 40.0f;

    // A paper: its object with the two ribbon labels below it, the texts preset.
    GameObject* paperObject = nullptr;
    // Each label is placed at the paper's position first and parented afterwards with its world
    // position kept, so it stays on the paper. The call also leaves its object in paperObject,
    // from which the check's step takes it; a later call overwrites that, so the broken paper has
    // to come after the check.
    auto paper = [&](const char* name, Vector3f at, Game::PlatenRotator* turning) -> Game::PrintedTextDisplay*
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        paperObject = &go;
        sink.place(go, at);
        auto* made = static_cast<Game::PrintedTextDisplay*>(add(go, Game::PrintedTextDisplay::s_Type));
        for (const char* ribbon : {".Black", ".Red"})
        {
            GameObject& labelObject = CreateGameObject((std::string(name) + ribbon).c_str(), {"Transform"});
            sink.place(labelObject, at);
            labelObject.QueryTransform()->SetParent(go.QueryTransform(), Transform::kWorldPositionStays);
            auto* label = static_cast<Game::LabelWidget*>(add(labelObject, Game::LabelWidget::s_Type));
            // The character after the dot picks the field: ".Black" has 'B' at index 1 and fills
            // firstLabel, ".Red" has 'R' and fills secondLabel.
            if (made != nullptr && label != nullptr)
                (ribbon[1] == 'B' ? made->firstLabel : made->secondLabel) = label;
        }
        if (!ok)
            return nullptr;
        made->platen = turning;
        made->firstText = text(kFirstText);
        made->secondText = text(kSecondText);
        return made;
    };
    Game::PrintedTextDisplay* sheet = paper("Typewriter.Paper", Vector3f(6.0f, -1.5f, 0.0f), platen);
    if (!ok)
        return false;

    // The check on the paper: types, saves and reports.
    auto* check = static_cast<Game::TypewriterCheck*>(add(*paperObject, Game::TypewriterCheck::s_Type));
    if (!ok)
        return false;
    check->paper = sheet;
    check->carriage = carriage;
    check->scroller = rollScroller;
    check->typed = text(kTyped);
    check->typeFrame = kTypeFrame;
    check->saveFrame = kSaveFrame;
    check->checkpoint = text(kCheckpoint);
    check->reportFrames = qv::Array<int32_t>::New(int32_t(std::size(kReportFrames)));
    for (size_t i = 0; i < std::size(kReportFrames); ++i)
        check->reportFrames->Data()[i] = kReportFrames[i];
    // The returned pointers can be dropped because a failure in either call clears ok, which is
    // returned below. BadRoll is found only if BuildShapes also ran with broken set; otherwise box
    // reports the missing name.
    if (broken)
    {
        scroller("Typewriter.BadRoll", 0.0f);
        paper("Typewriter.LoosePaper", Vector3f(8.0f, -3.5f, 0.0f), nullptr);
    }
    return ok;
}

// Lines are appended as they are made, so on false the string may already hold the points before
// the one that failed.
bool AppendSpinnerDrag(const Built& built, const Playthrough::FixedCamera& camera, float width, float height,
                       int touchId, std::string& lines, std::string& error)
{
    using namespace Playthrough;
    for (int i = 0; i <= kDragFrames; ++i)
    {
        // The angle runs from 0 to pi: round the pivot (1.2, 3.0) the finger starts at (1.65,
        // 3.0), passes (1.2, 3.45) at i = 10 and ends at (0.75, 3.0). The radius 0.45 stays below
        // the box's half width of 0.6.
        const float a = 3.14159265f * float(i) / float(kDragFrames);
        const Vector3f at = built.spinner + Vector3f(std::cos(a), std::sin(a), 0.0f) * kDragRadius;
        Point p;
        if (!Project(camera, at, width, height, p))
        {
            error = "a finger point is behind the camera";
            return false;
        }
        char line[96];
        std::snprintf(line, sizeof line, "%d touch %d %s %.0f %.0f\n", (kDragFirstFrame + i) * kDefaultTicksPerFrame,
                      touchId, i == 0 ? "began" : "moved", p.x, p.y);
        lines += line;
        if (i == kDragFrames)
        {
            // The release repeats the last point one frame later, so lifting the finger adds no
            // movement. At two ticks a frame the drag begins at tick 168, moves last at 208 and
            // ends at 210.
            std::snprintf(line, sizeof line, "%d touch %d ended %.0f %.0f\n",
                          (kDragFirstFrame + i + 1) * kDefaultTicksPerFrame, touchId, p.x, p.y);
            lines += line;
        }
    }
    return true;
}
} // namespace TypewriterPreset
