/*
 * Builds the room's boxes, puts the touch controls and puzzle items on them, and writes the touch
 * replay that plays them. BuildShapes runs first and fills a SmokeRoom::Content. Build then looks
 * those boxes up by name, adds scripts through a TouchRoomBuilder and records the camera and the
 * grip positions in Built. WritePlaythrough comes last, because it projects the positions in Built
 * through that camera into screen touches. The chase and track groups come from their own
 * functions, which share the same sink, shapes and error string.
 */
#include "tools/datagen/content/SlidesAndPathsRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/SlidesAndPathsCheck.h"
#include "Game/Graphs/Check/SlidesChaseCheck.h"
#include "Game/Graphs/Check/SlidesTrackCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDarianNotchedSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTrackSlider.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace SlidesAndPathsRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kRodAt{-7.0f, 3.0f, 0.0f};
// Serves both as the rod's slide length and as Built::rodTravel, so the replayed pull grows with
// the slider when this value changes.
constexpr float kRodTravel = 1.5f;
constexpr Vector3f kButtonAt{-7.0f, 1.2f, 0.0f};
// The trigger slider's notch 0; notches lie 1 apart to the right.
constexpr Vector3f kTriggerAt{-3.0f, 3.0f, 0.0f};
// The distance from notch 0 to notch 2. Three notches make two gaps, so neighbours lie 2 / 2 = 1
// apart, and the second lamp and cover stand this far right of the first.
constexpr float kTriggerLength = 2.0f;

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// The names are the keys by which the builders below fetch their boxes with make.Shape, so a
// renamed row must be renamed there too. Only boxes that a finger has to hit carry a collider.
const Shape kShapes[] = {
    {"Slides.Rod", kRodAt, {1.2f, 0.4f, 0.4f}, {0.7f, 0.5f, 0.3f}, true},
    {"Slides.Button", kButtonAt, {0.8f, 0.8f, 0.4f}, {0.8f, 0.2f, 0.2f}, true},
    {"Slides.Trigger", kTriggerAt, {0.5f, 0.5f, 0.4f}, {0.3f, 0.5f, 0.8f}, true},
    {"Slides.LampA", kTriggerAt + Vector3f(0.0f, 1.2f, 0.0f), {0.4f, 0.4f, 0.2f}, {1.0f, 0.9f, 0.2f}, false},
    {"Slides.CoverA", kTriggerAt + Vector3f(0.0f, -1.0f, 0.0f), {0.4f, 0.4f, 0.2f}, {0.4f, 0.4f, 0.4f}, false},
    {"Slides.LampB", kTriggerAt + Vector3f(kTriggerLength, 1.2f, 0.0f), {0.4f, 0.4f, 0.2f}, {0.2f, 1.0f, 0.4f}, false},
    {"Slides.CoverB",
     kTriggerAt + Vector3f(kTriggerLength, -1.0f, 0.0f),
     {0.4f, 0.4f, 0.2f},
     {0.4f, 0.4f, 0.4f},
     false},
};
// The broken preset's items, small, in the lower left corner.
const Shape kBrokenShapes[] = {
    {"Slides.BadTrigger", {-8.0f, -4.5f, 0.0f}, {0.5f, 0.5f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
};

// The camera and the controller's object: the touch-screen controls, the controller, the check of
// touches that reach no item, and the room's check.
Game::SlidesAndPathsCheck* BuildControls(TouchRoomBuilder& make, Built& built)
{
    GameObject& mainCamera =
        make.MainCamera("Slides.Camera", ColorRGBAf(0.1f, 0.08f, 0.12f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    Game::GameController* controller = nullptr;
    GameObject& controls =
        make.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = make.Add<Game::SlidesAndPathsCheck>(controls, kCheck);
    // Ok() is tested before check is written to, so a failed Add ends here with a null result,
    // which Build takes as failure.
    if (!make.Ok())
        return nullptr;
    check->checkpoint = System::String::FromUtf8("Slides saved");
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;
    return check;
}

// The pull rod, linked to the button below it (never pressed, so the rod springs back).
bool BuildPullRod(TouchRoomBuilder& make, Game::SlidesAndPathsCheck& check, Built& built)
{
    GameObject* rodObject = make.Shape("Slides.Rod");
    GameObject* buttonObject = make.Shape("Slides.Button");
    if (!make.Ok())
        return false;
    make.Add(*buttonObject, kTouchReceiver);
    auto* button = make.Add<Game::PuzzleItemButton>(*buttonObject, kButton);
    make.Add(*rodObject, kTouchReceiver);
    auto* rod = make.Add<Game::PuzzleItemMultiSlider>(*rodObject, kPullRod);
    if (!make.Ok())
        return false;
    button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    button->pressDistance = 0.1f;
    button->SetState(2);
    rod->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    rod->length = kRodTravel;
    // The button has to exist before this link can be made, which is why it is fetched and added
    // ahead of the rod's settings.
    rod->linkedItems->Add(qv::AsObject<Game::PuzzleItem>(button));
    rod->SetState(2);
    check.rod = qv::AsObject<Game::PuzzleItemMultiSlider>(rod);
    built.rodGrip = kRodAt;
    built.rodTravel = kRodTravel;
    return true;
}

// A trigger slider on `name` over three notches from its place; with `notches` other than 3 (the
// broken preset's) it is switched off at its start.
Game::PuzzleItemDarianNotchedSlider* AddTriggerSlider(TouchRoomBuilder& make, const char* name, int32_t notches)
{
    GameObject* sliderObject = make.Shape(name);
    if (!make.Ok())
        return nullptr;
    make.Add(*sliderObject, kTouchReceiver);
    auto* slider = make.Add<Game::PuzzleItemDarianNotchedSlider>(*sliderObject, kTriggerSlider);
    if (!make.Ok())
        return nullptr;
    // With the broken preset's single notch, the start notch 1 and the second end notch 2 set
    // below both lie past the one notch there is.
    slider->notchCount = notches;
    slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    slider->length = kTriggerLength;
    slider->startNotch = 1;
    slider->notchA = 0;
    slider->notchB = 2;
    slider->SetState(2);
    return slider;
}

// The trigger slider with its lamps (shown at their notch) and covers (hidden there).
bool BuildTriggerSlider(TouchRoomBuilder& make, Game::SlidesAndPathsCheck& check, Built& built)
{
    Game::PuzzleItemDarianNotchedSlider* slider = AddTriggerSlider(make, "Slides.Trigger", 3);
    if (slider == nullptr)
        return false;
    // Fetches a box, gives it a visibility switch in its starting state and returns the scripting
    // wrapper, since the slider's fields hold managed objects and not native ones. A failure gives
    // a null reference, and the Ok() test after the four calls catches it.
    auto marker = [&](const char* name, bool visible) -> qv::Ref<TarvoEngine::GameObject>
    {
        GameObject* go = make.Shape(name);
        if (go == nullptr)
            return nullptr;
        auto* visibility = make.Add<Game::VisibilityController>(*go, kVisibility);
        if (visibility == nullptr)
            return nullptr;
        visibility->visible = visible;
        return qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(go));
    };
    // The slider starts on notch 1, which is neither end, so both lamps begin hidden and both
    // covers begin shown.
    slider->showAtA = marker("Slides.LampA", false);
    slider->hideAtA = marker("Slides.CoverA", true);
    slider->showAtB = marker("Slides.LampB", false);
    slider->hideAtB = marker("Slides.CoverB", true);
    if (!make.Ok())
        return false;
    check.trigger = qv::AsObject<Game::PuzzleItemDarianNotchedSlider>(slider);
    // Notch i lies half the length times i from the start: x = -3, -2 and -1 for i = 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        built.triggerNotch[i] = kTriggerAt + Vector3f(kTriggerLength * 0.5f * float(i), 0.0f, 0.0f);
    return true;
}

// The broken preset's items, each switched off at its start with one warning naming it.
bool BuildBrokenItems(TouchRoomBuilder& make)
{
    return AddTriggerSlider(make, "Slides.BadTrigger", 1) != nullptr;
}

// A touch: the finger's place at each of its key frames (straight between them); it ends the frame
// after the last.
struct Stroke
{
    // There must be at least one key, in strictly rising frame order: WritePlaythrough reads
    // front() and back() and divides by the difference between neighbouring frames.
    std::vector<std::pair<int, Vector3f>> keys;
};

// The order of the strokes sets their touch ids: rod 1, trigger 2, track 3 and the two chase moves
// 4 and 5. Their frames do not overlap (20-60, 90-155, 170-210, 215-222, 245-252), and all end
// before the save at frame 300.
std::vector<Stroke> SlideStrokes(const Built& built)
{
    const Vector3f pulled = built.rodGrip + Vector3f(built.rodTravel + 0.05f, 0.0f, 0.0f);
    std::vector<Stroke> strokes = {
        {{{20, built.rodGrip}, {50, pulled}, {60, pulled}}},
        {{{90, built.triggerNotch[1]},
          {110, built.triggerNotch[2]},
          {120, built.triggerNotch[2]},
          {150, built.triggerNotch[0]},
          {155, built.triggerNotch[0]}}},
        {TrackStroke(built.track)},
    };
    for (auto& keys : ChaseStrokes(built.chase))
        strokes.push_back({std::move(keys)});
    return strokes;
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    // The position in this list is the script index, so the order must match the Script enum in
    // the header entry for entry. A new class goes at the same place in both.
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &Game::SlidesAndPathsCheck::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::PuzzleItemButton::s_Type,
        &Game::PuzzleItemMultiSlider::s_Type,
        &Game::PuzzleItemDarianNotchedSlider::s_Type,
        &Game::PathPoint::s_Type,
        &Game::PathGatePoint::s_Type,
        &Game::EndSnappingMover::s_Type,
        &Game::PuzzleItemPathChase::s_Type,
        &Game::SlidesChaseCheck::s_Type,
        &Game::SliderTrackSegment::s_Type,
        &Game::PuzzleItemTrackSlider::s_Type,
        &Game::SlidesTrackCheck::s_Type,
    };
    return classes;
}

// Stops at the first box that cannot be made and leaves the earlier ones in out, so the caller
// should drop the content on false. The broken flag must be the same one later given to Build,
// which looks the extra boxes up by name.
bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
    if (broken)
        shapes.insert(shapes.end(), std::begin(kBrokenShapes), std::end(kBrokenShapes));
    for (const Shape& s : shapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (!AddChaseShapes(out))
        return false;
    if (!AddTrackShapes(out, broken))
        return false;
    return true;
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder make(sink, shapes, error);
    Game::SlidesAndPathsCheck* check = BuildControls(make, built);
    if (check == nullptr)
        return false;
    if (!BuildPullRod(make, *check, built) || !BuildTriggerSlider(make, *check, built))
        return false;
    if (broken && !BuildBrokenItems(make))
        return false;
    // The indices fill ChaseScripts by position. All its members are size_t, so a swapped pair
    // would still compile and put the wrong script on an object.
    if (!BuildChase(sink, shapes, broken,
                    {kTouchReceiver, kPathPoint, kGatePoint, kSnappingMover, kPathChase, kChaseCheck}, kReportFrame,
                    built.chase, error))
        return false;
    if (!BuildTrackSlider(sink, shapes, broken, {kTouchReceiver, kTrackSegment, kTrackSlider, kTrackCheck},
                          kReportFrame, built.track, error))
        return false;
    return make.Ok();
}

bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // (tick, line), sorted by tick at the end so groups may interleave.
    std::vector<std::pair<int, std::string>> lines;
    int id = 1;
    for (const Stroke& s : SlideStrokes(built))
    {
        const int first = s.keys.front().first, last = s.keys.back().first;
        size_t k = 0;
        for (int frame = first; frame <= last; ++frame)
        {
            // Moves k on until key k + 1 is at or after this frame. At frame 50 of the rod's
            // stroke k is still 0 and the fraction below is 30 / 30, which gives the second key's
            // place exactly; at 51 k becomes 1.
            while (k + 1 < s.keys.size() && s.keys[k + 1].first < frame)
                ++k;
            Vector3f at = s.keys[k].second;
            if (k + 1 < s.keys.size())
            {
                const auto& [from, a] = s.keys[k];
                const auto& [to, b] = s.keys[k + 1];
                at = a + (b - a) * (float(frame - from) / float(to - from));
            }
            Point p;
            if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
            {
                error = "a finger point is behind the camera";
                return false;
            }
            char line[96];
            std::snprintf(line, sizeof line, "%d touch %d %s %.0f %.0f\n", frame * kDefaultTicksPerFrame, id,
                          frame == first ? "began" : "moved", p.x, p.y);
            lines.emplace_back(frame * kDefaultTicksPerFrame, line);
            // The last frame writes two lines: its own move, and the release one frame later at
            // the same pixel.
            if (frame == last)
            {
                std::snprintf(line, sizeof line, "%d touch %d ended %.0f %.0f\n", (frame + 1) * kDefaultTicksPerFrame,
                              id, p.x, p.y);
                lines.emplace_back((frame + 1) * kDefaultTicksPerFrame, line);
            }
        }
        ++id;
    }
    // Only ticks are compared, and the sort is stable, so lines of the same tick keep the order in
    // which the strokes produced them.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::string text;
    for (const auto& l : lines)
        text += l.second;
    const std::string path = folder + "/slides-and-paths.touches";
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs whenever the file was opened, even after a short write, so the handle is
    // released on each path. Its own result counts too, because buffered data may fail to reach
    // the disk only at that point.
    if ((f != nullptr && std::fclose(f) != 0) || !written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace SlidesAndPathsRoom
