/*
 * Draws a one-face touch room, turns its boxes into working puzzle items and writes the finger
 * strokes that play it. BuildShapes comes first and fills the content from the two tables below;
 * Build then finds those boxes again by name, adds scripts to them and records their places in
 * Built. WritePlaythrough needs that filled Built, since it aims its strokes through the recorded
 * camera at the recorded places. Moving a row of the main table therefore moves the drawn box, the
 * item and the stroke together.
 */
#include "tools/datagen/content/BoxSpinnerRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/BoxSpinnerCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHandleWinder.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSnapLever.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemZoomRing.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/StrokeReplay.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

namespace BoxSpinnerRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kTurnerSize{2.0f, 2.0f, 0.5f};
constexpr Vector3f kSliderSize{0.6f, 0.6f, 0.5f};
// The pointer bar on the box and the lever, in the item's scaled frame: up from the pivot.
constexpr Vector3f kPointerAt{0.0f, 0.35f, -0.7f};
constexpr Vector3f kPointerScale{0.15f, 0.4f, 0.4f};
// Below the turner's half width of 1, so a circling finger stays over the box; it is also the
// height of the pointer bar's centre (0.35 x 2).
constexpr float kFingerRadius = 0.7f;
// Used for the target's place as well as the slider's length, so the stop and the marker cannot
// drift apart.
constexpr float kSliderTravel = 2.0f;

// One drawn box with a collider; `pointer` adds a white child bar that makes its turning visible.
struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool pointer;
};
// The order counts: Build reads row 0 as the box, rows 1 and 2 as the sliders and row 3 as the
// lever. The names must match the ones Build looks up.
const Shape kShapes[] = {
    {"Box.Spinner", {-4.0f, 0.5f, 0.0f}, kTurnerSize, {0.2f, 0.6f, 1.0f}, true},
    {"Box.SliderA", {0.8f, 2.2f, 0.0f}, kSliderSize, {1.0f, 0.8f, 0.1f}, false},
    {"Box.SliderB", {0.8f, -1.8f, 0.0f}, kSliderSize, {0.3f, 0.9f, 0.4f}, false},
    {"Box.Lever", {6.0f, 0.5f, 0.0f}, kTurnerSize, {0.9f, 0.3f, 0.2f}, true},
};
// The broken preset's items, small, along the bottom edge.
const Shape kBrokenShapes[] = {
    {"Box.BadZoomRing", {-6.0f, -4.6f, 0.0f}, kTurnerSize * 0.4f, {0.5f, 0.5f, 0.5f}, false},
    {"Box.BadStepWinder", {-3.0f, -4.6f, 0.0f}, kTurnerSize * 0.4f, {0.5f, 0.5f, 0.5f}, false},
    {"Box.BadStepGauge", {-1.5f, -4.6f, 0.0f}, kTurnerSize * 0.4f, {0.5f, 0.5f, 0.5f}, false},
    {"Box.BadGaugeWinder", {0.0f, -4.6f, 0.0f}, kTurnerSize * 0.4f, {0.5f, 0.5f, 0.5f}, false},
};
constexpr float kPointerRgb[3] = {1.0f, 1.0f, 1.0f};

} // namespace

// The order must follow the Script enum, because Build passes the enum's values as indices of this
// list. A new class goes at the same position in both.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &Game::PuzzleItemBoxSpinner::s_Type,
        &Game::PuzzleItemBoxSpinnerSlider::s_Type,
        &Game::PuzzleItemSnapLever::s_Type,
        &Game::BoxSpinnerCheck::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::PuzzleItemZoomRing::s_Type,
        &Game::PuzzleItemHandleWinder::s_Type,
        &Game::PuzzleItemHandleWinderGauge::s_Type,
    };
    return classes;
}

// Stops at the first box that cannot be added and leaves the earlier ones in `out`. `broken` has
// to be the same here and in Build, which looks up the extra boxes by name.
bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    auto add = [&](const Shape& s)
    {
        GameObject* item = SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, true);
        if (item == nullptr)
            return false;
        if (!s.pointer)
            return true;
        // No collider on the bar, so a touch on it lands on the item behind it.
        GameObject* pointer = SmokeRoom::AddUnlitBox(out, (std::string(s.name) + ".Pointer").c_str(), s.at,
                                                     kPointerScale, kPointerRgb, false);
        if (pointer == nullptr)
            return false;
        // Parenting keeps the local values, which makes kPointerScale relative to the item. It
        // would also turn s.at into an offset from the item, so the local position is set right
        // after.
        pointer->QueryTransform()->SetParent(item->QueryTransform(), Transform::kLocalPositionStays);
        pointer->QueryTransform()->SetLocalPosition(kPointerAt);
        return true;
    };
    for (const Shape& s : kShapes)
        if (!add(s))
            return false;
    if (broken)
        for (const Shape& s : kBrokenShapes)
            if (!add(s))
                return false;
    return true;
}

// Works in stages, each closed by a room.Ok() test, because a failed lookup or script leaves a
// null pointer that the next stage would dereference.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);

    GameObject& mainCamera =
        room.MainCamera("Box.Camera", ColorRGBAf(0.1f, 0.08f, 0.14f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no item, and the box check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::BoxSpinnerCheck>(controls, kCheck);
    if (!room.Ok())
        return false;

    // Gives a drawn box its touch receiver and then its puzzle script. The callers cast the result
    // down with static_cast, which checks nothing, so the script index must name the class of the
    // cast.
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
    auto* box = static_cast<Game::PuzzleItemBoxSpinner*>(item("Box.Spinner", kBox));
    auto* sliderA = static_cast<Game::PuzzleItemBoxSpinnerSlider*>(item("Box.SliderA", kSlider));
    auto* sliderB = static_cast<Game::PuzzleItemBoxSpinnerSlider*>(item("Box.SliderB", kSlider));
    auto* lever = static_cast<Game::PuzzleItemSnapLever*>(item("Box.Lever", kLever));
    if (!room.Ok())
        return false;

    // Each slider runs 2 units along x; its own place is its marker, an empty object at its end
    // the other (also the box's target entry).
    Game::PuzzleItemBoxSpinnerSlider* sliders[] = {sliderA, sliderB};
    box->sliders = Game::BoxSpinnerSliderArray::New(2);
    box->sliderTargets = Game::BoxSliderTransformArray::New(2);
    for (int i = 0; i < 2; ++i)
    {
        const Shape& s = kShapes[1 + i];
        GameObject& target = CreateGameObject((std::string(s.name) + ".Target").c_str(), {"Transform"});
        // Slider A runs from x 0.8 to 2.8 at height 2.2, slider B over the same x at height -1.8.
        const Vector3f end = s.at + Vector3f(kSliderTravel, 0.0f, 0.0f);
        sink.place(target, end);
        Game::PuzzleItemBoxSpinnerSlider* slider = sliders[i];
        slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->length = kSliderTravel;
        slider->maxSpeed = 2.0f;
        slider->markerA = ManagedTransform(*room.Shape(s.name));
        slider->markerB = ManagedTransform(target);
        (*box->sliders)[i] = qv::AsObject<Game::PuzzleItemBoxSpinnerSlider>(slider);
        (*box->sliderTargets)[i] = slider->markerB;
        (i == 0 ? built.sliderA : built.sliderB) = s.at;
        (i == 0 ? built.sliderAEnd : built.sliderBEnd) = end;
    }
    // Four segments, face-on (the view is along the axis); the lever falls to -90.
    box->segmentCount = 4;
    box->maxSpeed = 720.0f;
    lever->maxSpeed = 720.0f;
    check->box = qv::AsObject<Game::PuzzleItemBoxSpinner>(box);
    check->lever = qv::AsObject<Game::PuzzleItemSnapLever>(lever);
    check->checkpoint = System::String::FromUtf8("Lever pulled");
    check->reportFrame = kReportFrame;
    built.box = kShapes[0].at;
    built.lever = kShapes[3].at;

    if (broken)
    {
        auto* ring = static_cast<Game::PuzzleItemZoomRing*>(item("Box.BadZoomRing", kZoomRing));
        if (!room.Ok())
            return false;
        ring->lowerAngle = 30.0f;
        ring->upperAngle = 30.0f;
        // Two winders, each with its drum and weight: one of 0 steps (with a sound gauge), one
        // without a gauge.
        auto* noSteps = static_cast<Game::PuzzleItemHandleWinder*>(item("Box.BadStepWinder", kWinder));
        auto* gauge = static_cast<Game::PuzzleItemHandleWinderGauge*>(item("Box.BadStepGauge", kWinderGauge));
        auto* noGauge = static_cast<Game::PuzzleItemHandleWinder*>(item("Box.BadGaugeWinder", kWinder));
        if (!room.Ok())
            return false;
        for (Game::PuzzleItemHandleWinder* winder : {noSteps, noGauge})
        {
            // Drum and weight are both the winder's own transform, so no further objects are
            // needed for them.
            winder->drum =
                ManagedTransform(*room.Shape(winder == noSteps ? "Box.BadStepWinder" : "Box.BadGaugeWinder"));
            winder->weight = winder->drum;
        }
        noSteps->stepCount = 0;
        noSteps->gauge = qv::AsObject<Game::PuzzleItemHandleWinderGauge>(gauge);
    }
    return room.Ok();
}

// Needs a Built filled by a successful Build. Fails with a reason if the recorded main camera
// object carries no camera.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // The finger goes 0.1 further than the slider can: for slider A to x 2.9, with the target at
    // 2.8.
    const Vector3f past(0.1f, 0.0f, 0.0f);
    // Around takes a start and an end angle: 0 to 100 for the box, 90 to 30 for the lever. With
    // four segments of 90 degrees, 100 is nearest to 90, so the box settles one segment on. The
    // strokes start at frames 20, 70, 120 and 180, well before the report at kReportFrame.
    return WriteStrokes(
        camera,
        {
            {Around(built.box, 0.0f, 100.0f, kFingerRadius), 20, 30}, // a quarter turn and a little more
            {Along(built.sliderA, built.sliderAEnd + past), 70, 30},  // onto its target
            {Along(built.sliderB, built.sliderBEnd + past), 120, 30},
            {Around(built.lever, 90.0f, 30.0f, kFingerRadius), 180, 30}, // pulled down 60 degrees
        },
        kScreenWidth, kScreenHeight, folder + "/box.replay", error);
}
} // namespace BoxSpinnerRoom
