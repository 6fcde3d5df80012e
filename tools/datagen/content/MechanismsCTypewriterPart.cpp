/*
 * Builds up to two typewriters, a full-size one and a small one without paper gears, out of plain
 * boxes with scripts wired onto them. The work has two stages: BuildShapes adds the boxes to the
 * content under names made from typewriter and part, and Build later finds them by those names, so
 * both need the same two flags. Scripts are added through the room's sink by index, so the class
 * list given to Build must be the one the sink counts by, with this part's classes merged in by
 * WithScriptClasses. Build also records where the working keys are to be touched, and Taps turns
 * those points into timed touches.
 */
#include "tools/datagen/content/MechanismsCTypewriterPart.h"

#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriter.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <algorithm>

namespace MechanismsCTypewriterPart
{
namespace
{
// The order of the rows in kShapes is relied on: BuildTypewriter takes its parts by index, and
// Build reads rows 1 and 2 for the two keys. A row put in anywhere but at the end shifts those
// indices.
struct Shape
{
    const char* part;
    Vector3f offset, size;
    float rgb[3];
    // True for the wheel and the two keys, the boxes that get a TouchReceiver; the parts that
    // merely move have none.
    bool collider;
};
// Each typewriter's boxes, placed from its origin and scaled with it.
const Shape kShapes[] = {
    {".Wheel", {0.0f, 1.2f, 0.0f}, {1.0f, 1.0f, 0.3f}, {0.8f, 0.8f, 0.7f}, true},
    {".HammerKey", {-0.7f, -0.3f, 0.0f}, {0.8f, 0.6f, 0.4f}, {0.2f, 0.2f, 0.25f}, true},
    {".ReturnKey", {0.7f, -0.3f, 0.0f}, {0.8f, 0.6f, 0.4f}, {0.6f, 0.2f, 0.2f}, true},
    {".Hammer", {0.0f, 0.4f, 0.3f}, {0.1f, 0.6f, 0.1f}, {0.3f, 0.3f, 0.3f}, false},
    {".Carriage", {0.0f, 2.1f, 0.2f}, {1.6f, 0.3f, 0.3f}, {0.5f, 0.35f, 0.25f}, false},
    {".Platen", {0.0f, 2.5f, 0.2f}, {1.6f, 0.25f, 0.25f}, {0.15f, 0.15f, 0.15f}, false},
};
const Vector3f kWorkingOrigin(5.0f, -1.5f, 0.0f);
// The broken one: small, in the bottom left corner, away from every touch.
const Vector3f kBrokenOrigin(-6.5f, -4.4f, 0.0f);
// Applied to offsets and sizes alike: the small wheel sits 1.2 * 0.3 = 0.36 above its origin and
// is 0.3 wide.
constexpr float kBrokenScale = 0.3f;

} // namespace

// Stops at the first box that cannot be added; the boxes added before it stay in the content.
bool AddShapes(SmokeRoom::Content& out, const char* name, Vector3f origin, float scale)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, (std::string(name) + s.part).c_str(), origin + s.offset * scale, s.size * scale,
                                   s.rgb, s.collider) == nullptr)
            return false;
    return true;
}
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::MessageRelay::s_Type,
        &Game::PuzzleItemRotateBetweenPointsWithSegments::s_Type,
        &Game::PuzzleItemTypewriterHammerButton::s_Type,
        &Game::PuzzleItemTypewriterButton::s_Type,
        &Game::SwingArm::s_Type,
        &Game::CarriageFeed::s_Type,
        &Game::PlatenRotator::s_Type,
        &Game::PrintedTextDisplay::s_Type,
        &Game::LabelWidget::s_Type,
        &Game::PuzzleItemTypewriter::s_Type,
    };
    return classes;
}

// The room's own classes keep their places at the front, so indices such as those of the room's
// Script enum stay valid. A class already in the room's list, matched by address, is not added
// twice.
std::vector<const qv::TypeInfo*> WithScriptClasses(const std::vector<const qv::TypeInfo*>& room)
{
    std::vector<const qv::TypeInfo*> all = room;
    for (const qv::TypeInfo* type : ScriptClasses())
        if (std::find(all.begin(), all.end(), type) == all.end())
            all.push_back(type);
    return all;
}

// Needs a Build with the working typewriter first, since nothing else sets the two key points.
std::vector<std::pair<int, Vector3f>> Taps(const Built& built)
{
    std::vector<std::pair<int, Vector3f>> taps;
    int frame = kFirstTapFrame;
    for (int i = 0; i < kTypedCount; ++i, frame += kTapSpacing)
        taps.emplace_back(frame, built.hammerKey);
    // The loop leaves the frame one spacing past the last letter, so the return key is tapped at
    // kFirstTapFrame + kTypedCount * kTapSpacing.
    taps.emplace_back(frame, built.returnKey);
    return taps;
}

bool BuildShapes(SmokeRoom::Content& out, bool working, bool broken)
{
    // A typewriter that is not wanted counts as success, so with both flags false nothing is added
    // and the result is true.
    return (!working || AddShapes(out, kWorkingName, kWorkingOrigin, 1.0f)) &&
           (!broken || AddShapes(out, kBrokenName, kBrokenOrigin, kBrokenScale));
}

// Returns null on failure, with the reason in error: set here for a missing box, by the rig's add
// for a missing script. Objects and scripts made before the failure are left as they are.
Game::PuzzleItemTypewriter* BuildTypewriter(const Rig& rig, const SmokeRoom::Content& shapes, const char* name,
                                            Vector3f origin, float scale, bool withGears, std::string& error)
{
    GameObject* part[std::size(kShapes)] = {};
    for (size_t i = 0; i < std::size(kShapes); ++i)
        if ((part[i] = FindShape(shapes, std::string(name) + kShapes[i].part)) == nullptr)
        {
            error = std::string("no box is named ") + name + kShapes[i].part;
            return nullptr;
        }
    GameObject &wheelBox = *part[0], &hammerKeyBox = *part[1], &returnKeyBox = *part[2];

    rig.add(wheelBox, Game::TouchReceiver::s_Type);
    auto* wheel = static_cast<Game::PuzzleItemRotateBetweenPointsWithSegments*>(
        rig.add(wheelBox, Game::PuzzleItemRotateBetweenPointsWithSegments::s_Type));
    rig.add(wheelBox, Game::MessageRelay::s_Type);
    rig.add(hammerKeyBox, Game::TouchReceiver::s_Type);
    auto* hammerKey = static_cast<Game::PuzzleItemTypewriterHammerButton*>(
        rig.add(hammerKeyBox, Game::PuzzleItemTypewriterHammerButton::s_Type));
    rig.add(hammerKeyBox, Game::MessageRelay::s_Type);
    rig.add(returnKeyBox, Game::TouchReceiver::s_Type);
    auto* returnKey =
        static_cast<Game::PuzzleItemTypewriterButton*>(rig.add(returnKeyBox, Game::PuzzleItemTypewriterButton::s_Type));
    rig.add(returnKeyBox, Game::MessageRelay::s_Type);
    auto* hammer = static_cast<Game::SwingArm*>(rig.add(*part[3], Game::SwingArm::s_Type));
    auto* carriage = static_cast<Game::CarriageFeed*>(rig.add(*part[4], Game::CarriageFeed::s_Type));
    auto* platen = static_cast<Game::PlatenRotator*>(rig.add(*part[5], Game::PlatenRotator::s_Type));
    // The adds above may have given null, so this one test has to come before the first use of
    // their results.
    if (!rig.ok())
        return nullptr;

    // 26 segments of 10 degrees, A to Z, left on the letter.
    wheel->segmentCount = 26;
    wheel->upperAngle = 260.0f;
    // Letters count from zero, so 'C' would be segment 2, which is 20 degrees round.
    wheel->startSegment = kWheelLetter - 'A';
    wheel->springStiffness = 400.0f;
    wheel->solveAtUpper = false;
    hammer->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    hammer->maxAngle = 30.0f;
    hammer->speed = 900.0f;
    hammerKey->hammer = hammer;
    hammerKey->SetState(2);
    returnKey->pressDirection = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    // Distances and straight-line speeds shrink with the typewriter, here to 0.03 for the small
    // one; angles and turning speeds are the same at both sizes.
    returnKey->pressDistance = 0.1f * scale;
    returnKey->SetState(2);
    carriage->step = 0.1f * scale;
    carriage->returnSpeed = 2.0f * scale;
    platen->speed = 200.0f;

    // The paper with its two ribbon labels, under the platen.
    const Vector3f paperAt = origin + Vector3f(0.0f, 3.0f, 0.0f) * scale;
    GameObject& paperObject = rig.make(std::string(name) + ".Paper", paperAt);
    auto* paper = static_cast<Game::PrintedTextDisplay*>(rig.add(paperObject, Game::PrintedTextDisplay::s_Type));
    for (const char* ribbon : {".Black", ".Red"})
    {
        GameObject& labelObject = rig.make(std::string(name) + ".Paper" + ribbon, paperAt);
        // The label is already placed at the paper's world position, and keeping that position
        // while parenting leaves it there.
        labelObject.QueryTransform()->SetParent(paperObject.QueryTransform(), Transform::kWorldPositionStays);
        auto* label = static_cast<Game::LabelWidget*>(rig.add(labelObject, Game::LabelWidget::s_Type));
        // Both pointers are tested because rig.ok is not asked again until after the loop. The
        // letter after the dot picks the field: 'B' of .Black gives firstLabel, 'R' of .Red gives
        // secondLabel.
        if (paper != nullptr && label != nullptr)
            (ribbon[1] == 'B' ? paper->firstLabel : paper->secondLabel) = label;
    }
    GameObject& machine = rig.make(name, origin);
    auto* item = static_cast<Game::PuzzleItemTypewriter*>(rig.add(machine, Game::PuzzleItemTypewriter::s_Type));
    // Covers the paper, its labels and the item, which are used without a null test from here on.
    if (!rig.ok())
        return nullptr;
    paper->platen = platen;
    item->hammerKey = hammerKey;
    item->returnKey = returnKey;
    item->daisyWheel = wheel;
    item->hammer = hammer;
    item->carriage = carriage;
    item->paper = paper;
    // Without gears this is an empty array, not a null one, and the slot below is written only
    // when it exists.
    item->paperGears = Game::PlatenRotatorArray::New(withGears ? 1 : 0);
    if (withGears)
        item->paperGears->Data()[0] = platen;
    return item;
}

// Fills built for the working typewriter alone; with just the broken one its points are left
// untouched.
bool Build(TouchRoomSink& sink, const std::vector<const qv::TypeInfo*>& roomClasses, const SmokeRoom::Content& shapes,
           bool working, bool broken, Built& built, std::string& error)
{
    bool ok = true;
    auto add = [&](GameObject& go, const qv::TypeInfo& type) -> ScriptingObjectPtr
    {
        // The sink takes an index, not a type, so the class is looked up by address; one absent
        // from roomClasses fails like a refused add.
        const auto at = std::find(roomClasses.begin(), roomClasses.end(), &type);
        ScriptingObjectPtr made =
            at == roomClasses.end() ? nullptr : sink.addScript(go, size_t(at - roomClasses.begin()));
        // Only the first failure is reported. Later ones still return null, and ok never goes back
        // to true.
        if (made == nullptr && ok)
        {
            error = std::string("a typewriter script cannot be added to ") + go.GetName();
            ok = false;
        }
        return made;
    };

    // Its functions refer to ok, error and sink by reference, so the rig must not outlive this
    // call.
    Rig rig;
    rig.add = add;
    rig.ok = [&] { return ok; };
    rig.make = [&](const std::string& objectName, Vector3f at) -> GameObject&
    {
        GameObject& go = CreateGameObject(objectName.c_str(), {"Transform"});
        sink.place(go, at);
        return go;
    };
    // One whole typewriter: every part with what it needs, so that only paperGears can be at fault.
    auto typewriter = [&](const char* name, Vector3f origin, float scale, bool withGears) -> bool
    { return BuildTypewriter(rig, shapes, name, origin, scale, withGears, error) != nullptr; };

    if (working)
    {
        if (!typewriter(kWorkingName, kWorkingOrigin, 1.0f, true))
            return false;
        // The middle of the key's face towards the camera, which looks along +z: half the depth of
        // 0.4 is taken off, giving (4.3, -1.8, -0.2). Offsets are used unscaled, which holds only
        // while the working typewriter has scale 1.
        built.hammerKey = kWorkingOrigin + kShapes[1].offset + Vector3f(0.0f, 0.0f, -kShapes[1].size.z * 0.5f);
        built.returnKey = kWorkingOrigin + kShapes[2].offset + Vector3f(0.0f, 0.0f, -kShapes[2].size.z * 0.5f);
    }
    return !broken || typewriter(kBrokenName, kBrokenOrigin, kBrokenScale, false);
}
} // namespace MechanismsCTypewriterPart
