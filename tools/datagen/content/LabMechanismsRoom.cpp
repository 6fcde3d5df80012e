#include "tools/datagen/content/LabMechanismsRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/LabDoorCompassCheck.h"
#include "Game/Graphs/Check/LabMechanismsCheck.h"
#include "Game/Graphs/Check/LabNotchedSliderCheck.h"
#include "Game/Graphs/Check/LabRotorsCheck.h"
#include "Game/Scripts/PuzzleItems/OpposingPlate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Game/Scripts/Scene/SwingingTarget.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/LabDoorCompassPart.h"
#include "tools/datagen/content/LabNotchedSliderPart.h"
#include "tools/datagen/content/LabRotorsPart.h"
#include "tools/datagen/content/PlaythroughObjects.h"

#include <cmath>
#include <cstdio>

namespace LabMechanismsRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;

struct Shape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// The track's points, the bridge, the handle driving it, the token, the bolt, its marks and lamps.
const Shape kShapes[] = {
    {"Lab.PointA", {-6.0f, 1.5f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.PointB", {-4.0f, 1.5f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.PointC", {-3.0f, 2.5f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Bridge", {-3.0f, 0.5f, 0.2f}, {0.9f, 0.2f, 0.2f}, {0.5f, 0.35f, 0.2f}, false},
    {"Lab.Handle", {-1.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.35f, 0.2f}, true},
    {"Lab.Token", {-6.0f, 1.5f, 0.0f}, {0.6f, 0.6f, 0.3f}, {0.2f, 0.6f, 1.0f}, true},
    {"Lab.Mark0", {1.0f, -2.6f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Mark1", {3.0f, -2.6f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Mark2", {5.0f, -2.6f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}, false},
    {"Lab.Bolt", {1.0f, -2.0f, 0.0f}, {0.6f, 0.6f, 0.3f}, {0.9f, 0.3f, 0.2f}, true},
    {"Lab.Lamp1", {2.0f, -0.8f, 0.0f}, {0.4f, 0.4f, 0.4f}, {1.0f, 0.9f, 0.2f}, false},
    {"Lab.Lamp2", {4.0f, -0.8f, 0.0f}, {0.4f, 0.4f, 0.4f}, {1.0f, 0.9f, 0.2f}, false},
};
// The bad variant's pieces, small, along the bottom edge.
const Shape kBadShapes[] = {
    {"Lab.BadToken", {-5.0f, -4.4f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, true},
    {"Lab.BadPlate", {5.0f, -4.4f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, false},
};
// The bolt's track: 4 units along +x from its first mark, marks at 0, 1/2 and 1.
constexpr float kBoltLength = 4.0f;
const Vector3f kBoltGoal{3.0f, -2.0f, 0.0f};
// The finger's end beyond C (the token stops on C).
const Vector3f kTokenFingerEnd{-2.5f, 3.0f, 0.0f};

GameObject* FindShape(const SmokeRoom::Content& shapes, const std::string& name)
{
    for (Object* o : shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o); go != nullptr && name == go->GetName())
            return go;
    return nullptr;
}

template <class T> T* Managed(ScriptingObjectPtr p)
{
    return static_cast<T*>(p);
}

qv::Ref<TarvoEngine::Transform> TransformOf(GameObject& go)
{
    return qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(go.QueryTransform()));
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::LabMechanismsCheck::s_Type,
        &Game::PathPoint::s_Type,
        &Game::SlidingPathPoint::s_Type,
        &Game::PathSlider::s_Type,
        &Game::PuzzleItemPathSlider::s_Type,
        &Game::PuzzleItemPathSliderSlidOverPointEvent::s_Type,
        &Game::PuzzleItemSlider::s_Type,
        &Game::PuzzleItemPointSlider::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::SliderPointIndicator::s_Type,
        &Game::OpposingPlate::s_Type,
        &Game::LabRotor::s_Type,
        &Game::LabRotorSequence::s_Type,
        &Game::LetterWheel::s_Type,
        &Game::LabRotorsCheck::s_Type,
        &Game::LabCogTrain::s_Type,
        &Game::PuzzleItemDoor::s_Type,
        &Game::PuzzleItemCompassDial::s_Type,
        &Game::PuzzleItemEyeCompass::s_Type,
        &Game::Eye::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::LabDoorCompassCheck::s_Type,
        &Game::PuzzleItemClock::s_Type,
        &Game::SwingingTarget::s_Type,
        &Game::PuzzleItemNotchedSlider::s_Type,
        &Game::MeshBlender::s_Type,
        &Game::LabNotchedSliderCheck::s_Type,
        &Game::PuzzleItemCrossbow::s_Type,
    };
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool bad)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (bad)
        for (const Shape& s : kBadShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    return LabDoorCompassPart::BuildShapes(out, bad) && LabNotchedSliderPart::BuildShapes(out, bad);
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool bad, Built& built, std::string& error)
{
    bool ok = true;
    auto add = [&](GameObject& go, size_t index) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr made = sink.addScript(go, index);
        if (made == nullptr && ok)
        {
            error = std::string("a script cannot be added to ") + go.GetName();
            ok = false;
        }
        return made;
    };
    auto shape = [&](const char* name) -> GameObject*
    {
        GameObject* go = FindShape(shapes, name);
        if (go == nullptr && ok)
        {
            error = std::string("no shape is named ") + name;
            ok = false;
        }
        return go;
    };

    GameObject& mainCamera = CreateGameObject("Lab.Camera", {"Transform", "Camera"});
    mainCamera.SetTag(5); // "MainCamera"
    Camera* main = mainCamera.QueryComponent<Camera>();
    main->SetClearFlags(kCameraClearSolidColor);
    main->SetBackgroundColor(ColorRGBAf(0.1f, 0.08f, 0.12f, 1.0f));
    main->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    sink.place(mainCamera, Vector3f(0.0f, 0.0f, -kCameraDistance));
    sink.addComponent(main);
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no item, and the lab check.
    GameObject& controls = CreateGameObject("Game Controller", {"Transform"});
    sink.place(controls, Vector3f(0.0f, 0.0f, 0.0f));
    add(controls, kTouchReceiver);
    add(controls, kControlManager);
    auto* controller = Managed<Game::GameController>(add(controls, kController));
    auto* pick = Managed<PlayerCheck::TouchPickCheck>(add(controls, kTouchPick));
    auto* check = Managed<Game::LabMechanismsCheck>(add(controls, kCheck));
    if (!ok)
        return false;
    controller->mainCamera = TransformOf(mainCamera);
    pick->raycastMask = 1;

    // The track: A - B, B - C, B - S, with S on the bridge (its section) driven by the handle.
    auto point = [&](GameObject* go, size_t script) -> Game::PathPoint*
    { return go == nullptr ? nullptr : Managed<Game::PathPoint>(add(*go, script)); };
    GameObject* bridge = shape("Lab.Bridge");
    GameObject& pointS = CreateGameObject("Lab.PointS", {"Transform"});
    sink.place(pointS, Vector3f(-3.0f, 0.5f, 0.0f));
    GameObject& bridgeEnd = CreateGameObject("Lab.BridgeEnd", {"Transform"});
    sink.place(bridgeEnd, Vector3f(-3.0f, -0.5f, 0.2f));
    if (bridge != nullptr)
        pointS.QueryTransform()->SetParent(bridge->QueryTransform(), Transform::kWorldPositionStays);
    Game::PathPoint* a = point(shape("Lab.PointA"), kPathPoint);
    Game::PathPoint* b = point(shape("Lab.PointB"), kPathPoint);
    Game::PathPoint* c = point(shape("Lab.PointC"), kPathPoint);
    auto* s = static_cast<Game::SlidingPathPoint*>(point(&pointS, kSlidingPathPoint));
    GameObject* handle = shape("Lab.Handle");
    GameObject* tokenObject = shape("Lab.Token");
    if (!ok)
        return false;
    a->Neighbours->Add(b);
    b->Neighbours->Add(a);
    b->Neighbours->Add(c);
    b->Neighbours->Add(s);
    c->Neighbours->Add(b);
    s->Neighbours->Add(b);
    add(*handle, kTouchReceiver);
    auto* driver = Managed<Game::PuzzleItemSlider>(add(*handle, kDriver));
    if (!ok)
        return false;
    driver->slideAxis = TarvoEngine::Vector3{0.0f, -1.0f, 0.0f};
    driver->slideLength = 1.0f;
    driver->SetState(2);
    s->Driver = driver;
    s->EndMarker = TransformOf(bridgeEnd);

    // The token on A -> B, hosted by its puzzle item on the same object, with the relay.
    add(*tokenObject, kTouchReceiver);
    auto* token = Managed<Game::PathSlider>(add(*tokenObject, kPathSlider));
    auto* tokenItem = Managed<Game::PuzzleItemPathSlider>(add(*tokenObject, kPathSliderItem));
    auto* relay = Managed<Game::PuzzleItemPathSliderSlidOverPointEvent>(add(*tokenObject, kSlidOverPointEvent));
    if (!ok)
        return false;
    token->InitialFrom = a;
    token->InitialTo = b;
    token->Speed = 3.0f;
    tokenItem->pathSlider = token;
    tokenItem->SetState(2);

    // The bolt with its two chained lamps, both needing its second mark.
    GameObject* boltObject = shape("Lab.Bolt");
    if (!ok)
        return false;
    add(*boltObject, kTouchReceiver);
    auto* bolt = Managed<Game::PuzzleItemPointSlider>(add(*boltObject, kPointSlider));
    if (!ok)
        return false;
    bolt->axis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    bolt->length = kBoltLength;
    bolt->points = qv::Array<float>::New(3);
    bolt->points->Data()[0] = 0.0f;
    bolt->points->Data()[1] = 0.5f;
    bolt->points->Data()[2] = 1.0f;
    bolt->pointTolerance = 0.2f;
    bolt->SetState(2);
    qv::Ref<Game::SliderPointIndicatorArray> lamps = Game::SliderPointIndicatorArray::New(2);
    Game::SliderPointIndicator* previous = nullptr;
    for (int32_t i = 0; i < 2; ++i)
    {
        GameObject* go = shape(i == 0 ? "Lab.Lamp1" : "Lab.Lamp2");
        if (go == nullptr)
            return false;
        auto* visibility = Managed<Game::VisibilityController>(add(*go, kVisibility));
        auto* lamp = Managed<Game::SliderPointIndicator>(add(*go, kIndicator));
        if (!ok)
            return false;
        visibility->visible = false;
        lamp->slider = bolt;
        lamp->requiredPoint = 1;
        lamp->previousIndicator = previous;
        lamps->Data()[i] = lamp;
        previous = lamp;
    }
    GameObject& boltGoal = CreateGameObject("Lab.BoltGoal", {"Transform"});
    sink.place(boltGoal, kBoltGoal);

    check->token = token;
    check->tokenRelay = relay;
    check->tokenGoal = TransformOf(*shape("Lab.PointC"));
    check->bolt = bolt;
    check->boltGoal = TransformOf(boltGoal);
    check->indicators = lamps;
    check->checkpoint = System::String::FromUtf8("Lab mechanisms");
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;

    if (bad)
    {
        GameObject* badToken = shape("Lab.BadToken");
        GameObject* badPlate = shape("Lab.BadPlate");
        if (!ok)
            return false;
        auto* stray = Managed<Game::PathSlider>(add(*badToken, kPathSlider));
        auto* plate = Managed<Game::OpposingPlate>(add(*badPlate, kPlate));
        if (!ok)
            return false;
        stray->InitialFrom = a; // and no InitialTo
        plate->Segments = 0;
    }
    if (ok && !LabRotorsPart::Build(sink, bad, error))
        return false;
    if (ok && !LabDoorCompassPart::Build(sink, shapes, bad, error))
        return false;
    if (ok && !LabNotchedSliderPart::Build(sink, shapes, bad, error))
        return false;
    return ok;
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
    // Each finger lands, holds still while the controller hands it to the piece, moves (eased at
    // both ends, so the last step is short), holds and lifts.
    struct Stroke
    {
        Vector3f from, to;
        int first, hold, frames, rest;
    } const strokes[] = {
        {{-6.0f, 1.5f, 0.0f}, kTokenFingerEnd, 20, 10, 70, 20}, // the token over B up to C
        {{1.0f, -2.0f, 0.0f}, kBoltGoal, 140, 10, 30, 0},       // the bolt onto its second mark
    };
    Replay replay;
    int id = 1;
    for (const Stroke& s : strokes)
    {
        auto line = [&](int frame, const char* phase, const Vector3f& at)
        {
            Point p;
            if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
                return false;
            char text[96];
            std::snprintf(text, sizeof text, "%d touch %d %s %.0f %.0f\n", frame * kDefaultTicksPerFrame, id, phase,
                          p.x, p.y);
            replay.touches += text;
            return true;
        };
        int frame = s.first;
        bool ok = line(frame, "began", s.from);
        for (int i = 1; ok && i <= s.hold; ++i)
            ok = line(++frame, "moved", s.from);
        for (int i = 1; ok && i <= s.frames; ++i)
        {
            const float t = float(i) / float(s.frames);
            const float eased = t * t * (3.0f - 2.0f * t);
            ok = line(++frame, "moved", s.from + (s.to - s.from) * eased);
        }
        for (int i = 1; ok && i <= s.rest; ++i)
            ok = line(++frame, "moved", s.to);
        ok = ok && line(++frame, "ended", s.to);
        if (!ok)
        {
            error = "a finger point is behind the camera";
            return false;
        }
        ++id;
    }
    replay.moments = {
        {"token", strokes[0].first}, {"bolt", strokes[1].first}, {"save", kSaveFrame}, {"report", kReportFrame}};
    return Save(replay, folder, "lab", error) && LabDoorCompassPart::WritePlaythrough(built, folder, error);
}
} // namespace LabMechanismsRoom
