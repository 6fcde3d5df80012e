/*
 * Builds the path chase: a row of linked points, a goal above the middle one, a token that slides
 * along them and a chaser that starts at the far end. AddChaseShapes must run before BuildChase,
 * which finds the token and chaser boxes by name, creates the points, and then joins everything
 * once all scripts are known to exist. The point positions it leaves in ChaseBuilt are what
 * ChaseStrokes turns into finger moves.
 */
#include "tools/datagen/content/SlidesChasePart.h"

#include "Game/Graphs/Check/SlidesChaseCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathChase.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

namespace SlidesAndPathsRoom
{
namespace
{
constexpr float kChaseY = 2.0f;
constexpr float kChaseX = 2.0f;
constexpr Vector3f kGoalAt{4.0f, 3.5f, 0.0f};
constexpr Vector3f kGateAt{7.5f, -4.5f, 0.0f};

struct ChaseShape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// The token is drawn on P0 (x = 2) and the chaser on P4 (x = 6), matching the points BuildChase
// gives them as their start. Only the token has a collider, as it alone is dragged.
const ChaseShape kChaseShapes[] = {
    {"Slides.ChaseToken", {kChaseX, kChaseY, 0.0f}, {0.5f, 0.5f, 0.4f}, {0.2f, 0.8f, 0.8f}, true},
    {"Slides.Chaser", {kChaseX + 4.0f, kChaseY, 0.0f}, {0.5f, 0.5f, 0.4f}, {0.9f, 0.3f, 0.1f}, false},
    {"Slides.ChaseGoal", kGoalAt, {0.3f, 0.3f, 0.2f}, {0.9f, 0.9f, 0.9f}, false},
};

template <class T> qv::Ref<T> ChaseRef(ScriptingObjectPtr made)
{
    return qv::AsObject<T>(made);
}
} // namespace

bool AddChaseShapes(SmokeRoom::Content& out)
{
    for (const ChaseShape& s : kChaseShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    return true;
}

bool BuildChase(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, const ChaseScripts& scripts,
                int32_t reportFrame, ChaseBuilt& built, std::string& error)
{
    TouchRoomBuilder room(sink, shapes, error);
    // Makes a bare object, places it and adds one script. The result may be null after a failure,
    // so nothing dereferences it before the Ok() test further down.
    auto point = [&](const std::string& name, Vector3f at, size_t script) -> ScriptingObjectPtr
    {
        GameObject& go = CreateGameObject(name.c_str(), {"Transform"});
        sink.place(go, at);
        return room.Add(go, script);
    };
    Game::PathPoint* points[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        built.points[i] = Vector3f(kChaseX + float(i), kChaseY, 0.0f);
        const std::string name = broken && i == 0 ? "Slides.ChaseStart" : "Slides.ChaseP" + std::to_string(i);
        points[i] = static_cast<Game::PathPoint*>(point(name, built.points[i], scripts.point));
    }
    auto* goal = static_cast<Game::PathPoint*>(point("Slides.ChaseGoalPoint", kGoalAt, scripts.point));
    auto* gate = static_cast<Game::PathGatePoint*>(point("Slides.ChaseGate", kGateAt, scripts.gate));
    GameObject* tokenObject = FindShape(shapes, "Slides.ChaseToken");
    GameObject* chaserObject = FindShape(shapes, "Slides.Chaser");
    if (tokenObject == nullptr || chaserObject == nullptr)
    {
        error = "no chase token or chaser shape";
        return false;
    }
    room.Add(*tokenObject, scripts.receiver);
    auto* mover = room.Add<Game::EndSnappingMover>(*tokenObject, scripts.mover);
    auto* chase = room.Add<Game::PuzzleItemPathChase>(*tokenObject, scripts.chase);
    GameObject& checkObject = CreateGameObject("Slides.ChaseCheck", {"Transform"});
    sink.place(checkObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* check = room.Add<Game::SlidesChaseCheck>(checkObject, scripts.check);
    if (!room.Ok())
        return false;
    auto ref = [](Game::PathPoint* p) { return qv::AsObject<Game::PathPoint>(p); };
    // Links are stored on both ends, so a path can be walked in either direction from whichever
    // point holds it.
    auto link = [&](Game::PathPoint* a, Game::PathPoint* b)
    {
        a->Neighbours->Add(ref(b));
        b->Neighbours->Add(ref(a));
    };
    for (int i = 0; i + 1 < 5; ++i)
        link(points[i], points[i + 1]);
    // The goal hangs off P2 alone, so reaching it means passing through P2. The gate gets no link
    // at all.
    link(points[2], goal);
    mover->InitialFrom = ref(points[0]);
    mover->InitialTo = ref(points[1]);
    mover->Speed = 10.0f;
    mover->SnapSpeed = 5.0f;
    chase->pathSlider = ChaseRef<Game::PathSlider>(mover);
    chase->solutionPoint = ref(goal);
    chase->currentPoint = ref(points[0]);
    chase->chaserPoint = ref(points[4]);
    chase->chaser = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(chaserObject));
    chase->gatePoint = qv::AsObject<Game::PathGatePoint>(gate);
    chase->chaserSpeed = 3.0f;
    chase->returnSpeed = 4.0f;
    // The state is set after the references and speeds, so the item is fully wired by then.
    chase->SetState(2);
    check->chase = ChaseRef<Game::PuzzleItemPathChase>(chase);
    check->reportFrame = reportFrame;
    return true;
}

std::vector<std::vector<std::pair<int, Vector3f>>> ChaseStrokes(const ChaseBuilt& built)
{
    // Four fifths of the way: from P0 at x = 2 to P1 at x = 3 the finger stops at x = 2.8, and the
    // mover's own snapping covers the rest.
    auto most = [&](int from, int to) { return built.points[from] + (built.points[to] - built.points[from]) * 0.8f; };
    return {
        {{215, built.points[0]}, {221, most(0, 1)}, {222, most(0, 1)}},
        {{245, built.points[1]}, {251, most(1, 2)}, {252, most(1, 2)}},
    };
}
} // namespace SlidesAndPathsRoom
