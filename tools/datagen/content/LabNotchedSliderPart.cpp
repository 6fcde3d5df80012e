/*
 * Builds the notched slider's corner in two steps: boxes first, then the scripts on them.
 * BuildShapes walks the tables below into the shared content, and Build finds those boxes again by
 * name, so a name changed in a table must change in Build too. Both steps need the same bad flag,
 * since Build asks for the bad boxes only when it is set. Either one stops at its first failure
 * and returns false.
 */
#include "tools/datagen/content/LabNotchedSliderPart.h"

#include "Game/Graphs/Check/LabNotchedSliderCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemNotchedSlider.h"
#include "Game/Scripts/Scene/SwingingTarget.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/LabDoorCompassPart.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

namespace LabNotchedSliderPart
{
namespace
{
struct SliderShape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // True for the boxes that Build gives a touch receiver; the track is only drawn.
    bool collider;
};
// The slider's box is centred on kTrackStart. The track's box spans the travel with 0.1 to spare
// at each end: its centre is 5.5 + 2.7 / 2 = 6.85 and its width 2.7 + 0.2 = 2.9.
const SliderShape kSliderShapes[] = {
    {"Lab.Notched", {5.5f, 1.0f, 0.0f}, {0.4f, 0.6f, 0.3f}, {0.3f, 0.8f, 0.4f}, true},
    {"Lab.NotchedTrack", {6.85f, 0.55f, 0.2f}, {2.9f, 0.1f, 0.1f}, {0.5f, 0.5f, 0.5f}, false},
};
// These leave x = 0 free between them for the swinging target, which has a place but no box.
const SliderShape kBadSliderShapes[] = {
    {"Lab.BadNotched", {-1.0f, -4.4f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, true},
    {"Lab.BadCrossbow", {1.0f, -4.4f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, true},
};

} // namespace

bool BuildShapes(SmokeRoom::Content& out, bool bad)
{
    for (const SliderShape& s : kSliderShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (bad)
        for (const SliderShape& s : kBadSliderShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    return true;
}

// A false return undoes nothing here: objects created before the failure stay.
bool Build(LabMechanismsRoom::Sink& sink, const SmokeRoom::Content& shapes, bool bad, std::string& error)
{
    using namespace LabMechanismsRoom;
    TouchRoomBuilder room(sink, shapes, error);

    GameObject* sliderObject = room.Shape("Lab.Notched");
    if (sliderObject == nullptr)
        return false;
    room.Add(*sliderObject, kTouchReceiver);
    auto* slider = room.Add<Game::PuzzleItemNotchedSlider>(*sliderObject, kNotchedSlider);
    if (slider == nullptr)
        return false;
    slider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    // Ten notches make nine gaps of 2.7 / 9 = 0.3, so notch 3, counted from 0, lies at 5.5 + 0.9 =
    // 6.4, the x of kSolutionAt. Changing the length, the count or the solution moves that point.
    slider->length = kTrackLength;
    slider->notchCount = 10;
    slider->solutionNotch = 3;
    slider->solveOnRelease = true;
    slider->snapStiffness = 0.2f;
    slider->damping = 0.9f;
    slider->notchClipInterval = 0.05f;
    // State 2 is active, as for the power corner's cell receiver.
    slider->SetState(2);
    GameObject& checkObject = CreateGameObject("Lab.NotchedCheck", {"Transform"});
    sink.place(checkObject, kTrackStart);
    auto* check = room.Add<Game::LabNotchedSliderCheck>(checkObject, kNotchedSliderCheck);
    if (check == nullptr)
        return false;
    check->slider = slider;
    // Qualified on purpose: the using directive above would make a bare kReportFrame the room's
    // own, 280.
    check->reportFrame = LabDoorCompassPart::kReportFrame;
    if (!bad)
        return error.empty();

    // One notch: reported at Start, the slider disabled.
    GameObject* badSliderObject = room.Shape("Lab.BadNotched");
    GameObject* badCrossbowObject = room.Shape("Lab.BadCrossbow");
    if (badSliderObject == nullptr || badCrossbowObject == nullptr)
        return false;
    room.Add(*badSliderObject, kTouchReceiver);
    auto* badSlider = room.Add<Game::PuzzleItemNotchedSlider>(*badSliderObject, kNotchedSlider);
    // No anchor: reported at Start, the target disabled.
    GameObject& badTargetObject = CreateGameObject("Lab.BadTarget", {"Transform"});
    sink.place(badTargetObject, Vector3f(0.0f, -4.4f, 0.0f));
    room.Add(badTargetObject, kSwingingTarget);
    // No bolt, everything else in place: it never fires.
    room.Add(*badCrossbowObject, kTouchReceiver);
    auto* badCrossbow = room.Add<Game::PuzzleItemCrossbow>(*badCrossbowObject, kCrossbow);
    // The limbs and the follower are bare transforms at the crossbow's own place, there only to
    // fill its references.
    GameObject& limbs = CreateGameObject("Lab.BadLimbs", {"Transform"});
    sink.place(limbs, Vector3f(1.0f, -4.4f, 0.0f));
    auto* blend = room.Add<Game::MeshBlender>(limbs, kMeshBlender);
    GameObject& follower = CreateGameObject("Lab.BadFollower", {"Transform"});
    sink.place(follower, Vector3f(1.0f, -4.4f, 0.0f));
    // One check for all the pointers, before the first of them is written through below.
    if (!error.empty() || badSlider == nullptr || badCrossbow == nullptr || blend == nullptr)
        return false;
    // A single notch leaves no gap to divide the length by: 1 - 1 = 0.
    badSlider->notchCount = 1;
    badSlider->length = 1.0f;
    badSlider->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    badCrossbow->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    badCrossbow->slideLength = 0.5f;
    badCrossbow->springStrength = 0.5f;
    badCrossbow->blendTarget = blend;
    badCrossbow->follower = ManagedTransform(follower);
    badCrossbow->linkedItem = badSlider;
    badCrossbow->SetState(2);
    return error.empty();
}
} // namespace LabNotchedSliderPart
