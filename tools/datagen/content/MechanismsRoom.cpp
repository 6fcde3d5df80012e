/*
 * Assembles a room of sliders and toggles in three steps that must run in order. BuildShapes turns
 * the rows of two tables into coloured boxes, Build finds those boxes again by name and attaches
 * scripts to them, and WritePlaythrough projects the positions Build recorded onto the screen as
 * finger events. Boxes and scripts are joined only through name strings, and script classes are
 * chosen by their index in ScriptClasses, so a renamed box or a reordered class must be changed on
 * both sides. Build gathers failures in its TouchRoomBuilder and asks Ok before it fills in the
 * fields of a batch of new scripts.
 */
#include "tools/datagen/content/MechanismsRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/Mechanisms/DrivenCog.h"
#include "Game/Core/Mechanisms/DrivenTransforms.h"
#include "Game/Core/Mechanisms/GearWheel.h"
#include "Game/Core/Mechanisms/ItemHolder.h"
#include "Game/Core/Mechanisms/ToggleCombination.h"
#include "Game/Graphs/Check/MechanismsCheck.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cstdio>
#include <cstring>

namespace MechanismsRoom
{
namespace
{
// Used for the main camera and for the face's view, so that both stand at the same point. Changing
// it in one place only would part the two.
constexpr float kCameraDistance = 10.0f;
constexpr Vector3f kSliderAt{-6.0f, 2.0f, 0.0f};
constexpr float kSliderLength = 4.0f;
constexpr Vector3f kPanelSliderAt{2.0f, 2.0f, 0.0f};
constexpr float kPanelTrack = 4.0f;
constexpr Vector3f kToggleAt[3] = {{-3.0f, -2.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, {3.0f, -2.0f, 0.0f}};
// The colour a toggle shows while on, from a box out of every view.
constexpr const char* kToggleOnName = "Mech.ToggleOn";

// One box, its fields in the order AddUnlitBox takes them.
struct Shape
{
    // Also the key by which Build looks the box up, so it must be unique across both tables.
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // True for exactly the boxes that Build turns into touchable items through its item lambda. A
    // new touchable box needs both.
    bool collider;
};
// Each track is as long as the slider's travel plus the slider's own width and a small margin: the
// left slider's centre runs from x -6 to -2, its edges from -6.5 to -1.5, and the track centred on
// -4 with width 5.2 covers -6.6 to -1.4. The tracks lie at z 0.5, behind the sliders as the camera
// sees them.
const Shape kShapes[] = {
    {"Mech.Slider", kSliderAt, {1.0f, 1.0f, 0.5f}, {0.2f, 0.6f, 1.0f}, true},
    {"Mech.Track", {-4.0f, 2.0f, 0.5f}, {5.2f, 0.2f, 0.2f}, {0.45f, 0.45f, 0.5f}, false},
    {"Mech.Toggle1", kToggleAt[0], {1.2f, 1.2f, 0.5f}, {0.5f, 0.1f, 0.1f}, true},
    {"Mech.Toggle2", kToggleAt[1], {1.2f, 1.2f, 0.5f}, {0.5f, 0.1f, 0.1f}, true},
    {"Mech.Toggle3", kToggleAt[2], {1.2f, 1.2f, 0.5f}, {0.5f, 0.1f, 0.1f}, true},
    {kToggleOnName, {0.0f, 100.0f, 0.0f}, {0.1f, 0.1f, 0.1f}, {1.0f, 0.9f, 0.2f}, false},
    {"Mech.PanelSlider", kPanelSliderAt, {1.0f, 1.0f, 0.5f}, {0.3f, 0.9f, 0.4f}, true},
    {"Mech.PanelTrack", {4.0f, 2.0f, 0.5f}, {5.2f, 0.2f, 0.2f}, {0.45f, 0.45f, 0.5f}, false},
    {"Mech.Panel", {2.0f, 0.3f, 0.0f}, {1.4f, 0.6f, 0.3f}, {1.0f, 0.5f, 0.1f}, false},
};
// The broken preset's items, small, along the bottom edge.
const Shape kBrokenShapes[] = {
    {"Mech.BadNotches", {-6.0f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {"Mech.BadTeethWheel", {-3.0f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {"Mech.LoopCogA", {-0.5f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, false},
    {"Mech.LoopCogB", {0.5f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, false},
    {"Mech.BadAxisPanel", {3.0f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, false},
    {"Mech.BadHolder", {6.0f, -4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
};

// Takes the first material of that name among the assets, which also hold objects of other types,
// hence the cast; null when there is none. It relies on a box's material bearing the box's name.
Material* FindMaterial(const SmokeRoom::Content& shapes, const char* name)
{
    for (Object* o : shapes.assets)
        if (auto* m = dynamic_cast<Material*>(o); m != nullptr && std::strcmp(m->GetName(), name) == 0)
            return m;
    return nullptr;
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    // The order must match the Script enum in the header, entry for entry: kToggle is 8, and
    // MaterialToggleButton stands at index 8. Build casts the scripts it gets back by these
    // indices without a check, so a class inserted in one place only would give it objects of the
    // wrong type.
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,     &Game::ControlManagerIOS::s_Type, &Game::GameController::s_Type,
        &Game::CameraController::s_Type,  &Game::CameraLimitsFixed::s_Type, &Game::Face::s_Type,
        &Game::FaceView::s_Type,          &Game::NotchedSlider::s_Type,     &Game::MaterialToggleButton::s_Type,
        &Game::ToggleCombination::s_Type, &Game::MechanismsCheck::s_Type,   &PlayerCheck::TouchPickCheck::s_Type,
        &Game::PuzzleItemSlider::s_Type,  &Game::DrivenPosition::s_Type,    &Game::GearWheel::s_Type,
        &Game::DrivenCog::s_Type,         &Game::ItemHolder::s_Type,        &Game::DrivenSlide::s_Type,
        &Game::InventoryItem::s_Type,
    };
    return classes;
}

// Stops at the first box that cannot be made and leaves the earlier ones in `out`. The broken
// boxes come last, so the ordinary ones are added in the same order with either setting.
bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (broken)
        for (const Shape& s : kBrokenShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    return true;
}

// Needs shapes made by BuildShapes with the same `broken` value, since the broken items are looked
// up by name too. `built` is filled along the way, so it is complete only when true is returned.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };

    GameObject& mainCamera =
        room.MainCamera("Mech.Camera", ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;
    room.Add(mainCamera, kTouchReceiver);
    room.Add(mainCamera, kCameraController);

    // The one face, whose fixed view is where the main camera already stands.
    GameObject& faceObject = CreateGameObject("Mech.Face", {"Transform"});
    sink.place(faceObject, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& view = CreateGameObject("Mech.Face.View", {"Transform", "Camera"});
    // The face stands at the origin, so the view's local and world positions are the same point, z
    // -10.
    view.QueryTransform()->SetParent(faceObject.QueryTransform(), Transform::kLocalPositionStays);
    sink.place(view, Vector3f(0.0f, 0.0f, -kCameraDistance));
    Camera* viewCamera = view.QueryComponent<Camera>();
    // Only the main camera should draw; this one just marks where the view stands.
    viewCamera->SetEnabled(false);
    sink.addComponent(viewCamera);
    room.Add(view, kCameraLimits);
    room.Add(view, kFaceView);
    auto* face = room.Add<Game::Face>(faceObject, kFace);

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no item, and the mechanisms check.
    Game::GameController* controller = nullptr;
    // `controller` is set by this call through its last argument, which is why it is not touched
    // until Ok has been asked.
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::MechanismsCheck>(controls, kCheck);
    if (!room.Ok())
        return false;
    controller->startFace = face;
    // The masks hold one bit per layer, so 1 selects layer 0 alone.
    controller->faceLayerMask = 1;
    controller->examineLayerMask = 1;
    controller->levelName = System::String::FromUtf8("Mechanisms");
    face->Locked = false;

    // Makes a named box a touchable item: touch receiver first, then the script at the given
    // index, then a place in the face's item list. It returns the base type, and the callers cast
    // it to the class they asked for, so index and cast must agree. A missing box or script gives
    // null, which the callers catch through room.Ok before using the pointer.
    auto item = [&](const char* name, size_t script) -> Game::PuzzleItem*
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return nullptr;
        room.Add(*go, kTouchReceiver);
        auto* made = room.Add<Game::PuzzleItem>(*go, script);
        if (made != nullptr)
        {
            made->SetState(2);
            face->Items->Add(ManagedTransform(*go));
        }
        return made;
    };
    auto* slider = static_cast<Game::NotchedSlider*>(item("Mech.Slider", kNotchedSlider));
    GameObject& group = CreateGameObject("Mech.Combination", {"Transform"});
    sink.place(group, Vector3f(0.0f, -2.0f, 0.0f));
    auto* combination = room.Add<Game::ToggleCombination>(group, kCombination);
    Game::MaterialToggleButton* toggles[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "Mech.Toggle" + std::to_string(i + 1);
        toggles[i] = static_cast<Game::MaterialToggleButton*>(item(name.c_str(), kToggle));
        // Keeps the toggle where it was drawn while it moves under the group: the first stays at
        // (-3, -2, 0) in the world and becomes (-3, 0, 0) relative to the group at (0, -2, 0). A
        // missing box needs no report here, as the item call above has already looked for it.
        if (GameObject* go = FindShape(shapes, name))
            go->QueryTransform()->SetParent(group.QueryTransform(), Transform::kWorldPositionStays);
    }
    Material* onColour = FindMaterial(shapes, kToggleOnName);
    // This one check covers the slider, the combination, the three toggles and the material, so
    // the assignments below use them directly.
    if (!room.Ok() || onColour == nullptr)
        return room.Fail("no material for the toggles' on colour");
    slider->slideDirection = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    slider->length = kSliderLength;
    slider->notchCount = 3;
    slider->targetNotch = 2;
    slider->snapToNotches = true;
    for (Game::MaterialToggleButton* t : toggles)
    {
        // The field holds a scripting object, so the native material goes in through its scripting
        // wrapper.
        t->onMaterial = qv::AsObject<TarvoEngine::Material>(wrap(onColour));
        t->materialIndex = 0;
        t->solveOnRelease = false;
        // +z is the direction the camera looks in, so this axis points away from the viewer.
        t->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        t->pressDistance = 0.1f;
    }
    // The second toggle is left out on purpose: the replay taps just the first and the third, and
    // a change here needs the same change in WritePlaythrough.
    combination->required->Add(toggles[0]);
    combination->required->Add(toggles[2]);
    // Set by hand because the combination has no box and does not go through the item lambda.
    combination->SetState(2);
    // The track slider and the panel that follows it along x.
    auto* panelSlider = static_cast<Game::PuzzleItemSlider*>(item("Mech.PanelSlider", kPanelSlider));
    GameObject* panelObject = room.Shape("Mech.Panel");
    auto* panel = panelObject == nullptr ? nullptr : room.Add<Game::DrivenPosition>(*panelObject, kDrivenPosition);
    if (!room.Ok())
        return false;
    panelSlider->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    panelSlider->slideLength = kPanelTrack;
    // The panel reads its slider from here, and axis index 0 stands for x, the direction the
    // slider moves in.
    panel->driver = panelSlider;
    panel->axisIndex = 0;
    check->panelSlider = ManagedTransform(*room.Shape("Mech.PanelSlider"));
    check->panel = ManagedTransform(*panelObject);
    built.panelSlider = kPanelSliderAt;
    check->slider = slider;
    check->combination = combination;
    check->checkpoint = System::String::FromUtf8("Combination solved");
    check->reportFrame = kReportFrame;
    built.slider = kSliderAt;
    // With a length of 4 the end is (-2, 2, 0). The replay aims from these values, so they must
    // agree with the length given to the slider above.
    built.sliderEnd = kSliderAt + Vector3f(kSliderLength, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
        built.toggles[i] = kToggleAt[i];

    if (broken)
    {
        auto* badNotches = static_cast<Game::NotchedSlider*>(item("Mech.BadNotches", kNotchedSlider));
        if (!room.Ok())
            return false;
        badNotches->slideDirection = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        badNotches->length = 1.0f;
        badNotches->notchCount = 1;
        auto* badWheel = static_cast<Game::GearWheel*>(item("Mech.BadTeethWheel", kGearWheel));
        GameObject* cogObjects[2] = {room.Shape("Mech.LoopCogA"), room.Shape("Mech.LoopCogB")};
        GameObject* badAxis = room.Shape("Mech.BadAxisPanel");
        if (!room.Ok())
            return false;
        badWheel->teeth = 0;
        badWheel->maxSpeed = 720.0f;
        // Both cogs have to exist before either can name the other, so they are linked further
        // down, after the check.
        Game::DrivenCog* cogs[2] = {room.Add<Game::DrivenCog>(*cogObjects[0], kDrivenCog),
                                    room.Add<Game::DrivenCog>(*cogObjects[1], kDrivenCog)};
        auto* badFollower = room.Add<Game::DrivenPosition>(*badAxis, kDrivenPosition);
        // The holder has its driven element and an item to accept (on an object that stays off, so
        // it never starts), but no visibility controller.
        auto* holder = static_cast<Game::ItemHolder*>(item("Mech.BadHolder", kItemHolder));
        GameObject* holderObject = room.Shape("Mech.BadHolder");
        if (!room.Ok())
            return false;
        room.Add(*holderObject, kDrivenSlide);
        GameObject& key = CreateGameObject("Mech.HolderKey", {"Transform"});
        sink.place(key, Vector3f(0.0f, 100.0f, 0.0f));
        auto* keyItem = room.Add<Game::InventoryItem>(key, kInventoryItem);
        key.SetActive(false);
        if (!room.Ok())
            return false;
        // With i = 0 the first cog drives the second, with i = 1 the second drives the first,
        // which closes the loop.
        for (int i = 0; i < 2; ++i)
            cogs[i]->drivenElements->Add(cogs[1 - i]);
        // It follows the working track slider, so the axis index, one past the 0 to 2 of x, y and
        // z, is the only odd setting it has.
        badFollower->driver = panelSlider;
        badFollower->axisIndex = 3;
        holder->items->Add(keyItem);
        holder->acceptedItems->Add(keyItem);
    }
    return room.Ok();
}

// Call it after a successful Build, while the main camera still exists. The gestures do not
// overlap: the slider's drag takes frames 20 to 51, the track slider's 60 to 82, and the taps
// begin at 100 and 120. Each has a touch id of its own: 1, 4, 2 and 3.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    // The camera is read once for the whole replay, which holds because the face's fixed view
    // keeps it where it stands.
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    Replay replay;
    // Appends one event to the replay: the world point becomes a pixel on the 640 x 360 screen,
    // and the frame becomes a time in ticks. It fails for a point the camera cannot project, and
    // the callers then give up at once.
    auto line = [&](int frame, int id, const char* phase, const Vector3f& at)
    {
        Point p;
        if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
        {
            error = "a finger point is behind the camera";
            return false;
        }
        char text[96];
        std::snprintf(text, sizeof text, "%d touch %d %s %.0f %.0f\n", frame * kDefaultTicksPerFrame, id, phase, p.x,
                      p.y);
        replay.touches += text;
        return true;
    };
    // The drag: from the slider's start a unit past its end, in 30 frames.
    constexpr int kDragFirst = 20, kDragFrames = 30;
    // Going past the end, from x -6 to -1 while the slider stops at -2, makes sure the slider is
    // pushed all the way.
    const Vector3f past = built.sliderEnd + Vector3f(1.0f, 0.0f, 0.0f);
    // Both ends are included, so 31 events are written for frames 20 to 50, each a sixth of a unit
    // further on. At i = 15 the finger is at x -3.5.
    for (int i = 0; i <= kDragFrames; ++i)
        if (!line(kDragFirst + i, 1, i == 0 ? "began" : "moved",
                  built.slider + (past - built.slider) * (float(i) / float(kDragFrames))))
            return false;
    if (!line(kDragFirst + kDragFrames + 1, 1, "ended", past))
        return false;
    // The track slider: half its track in 20 frames, let go at rest (the finger stands still a frame).
    constexpr int kPanelFirst = 60, kPanelFrames = 20;
    // Half of the track of 4 takes the finger from x 2 to x 4, a tenth of a unit per frame.
    const Vector3f panelTo = built.panelSlider + Vector3f(kPanelTrack * 0.5f, 0.0f, 0.0f);
    for (int i = 0; i <= kPanelFrames; ++i)
        if (!line(kPanelFirst + i, 4, i == 0 ? "began" : "moved",
                  built.panelSlider + (panelTo - built.panelSlider) * (float(i) / float(kPanelFrames))))
            return false;
    if (!line(kPanelFirst + kPanelFrames + 1, 4, "moved", panelTo) ||
        !line(kPanelFirst + kPanelFrames + 2, 4, "ended", panelTo))
        return false;
    // The taps on the first and the third toggle.
    constexpr int kTapFirst[2] = {100, 120};
    const Vector3f tapped[2] = {built.toggles[0], built.toggles[2]};
    for (int i = 0; i < 2; ++i)
        if (!line(kTapFirst[i], 2 + i, "began", tapped[i]) ||
            !line(kTapFirst[i] + kTapFrames, 2 + i, "ended", tapped[i]))
            return false;
    // The names mark the first frame of each gesture, and the report frame lies well after the
    // last tap so that its effects have time to play out.
    replay.moments = {{"drag", kDragFirst},
                      {"panel drag", kPanelFirst},
                      {"first toggle", kTapFirst[0]},
                      {"third toggle", kTapFirst[1]},
                      {"report", kReportFrame}};
    return Save(replay, folder, "mechanisms", error);
}
} // namespace MechanismsRoom
