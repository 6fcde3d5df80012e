// The whole Lab (variants "lab", "lab-duplicate-checkpoint", "lab-no-layer-b") on the Lab frame (LabRoom.h): one
// campaign level with every corner in one scene, each built as its plain sub-room builds it and moved
// under a root at its place in a row, its first face reached from the Lab's start face (a spread on
// it) and left back to it. This part gives what is the whole Lab's own: the master object's start
// and scene-load events, the start face before the row, and the one literal table of every graph the
// level holds (the names --rename-object resolves and generation checks).
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Lab/Lab.graph.h"
#include "Game/Objects/Face.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/LabWholeReplay.h"

#include <string>
#include <vector>

namespace LabWholePart
{
namespace
{
using namespace LabRoom;

// The whole Lab's own scripts, from kCornerScripts.
enum Own : size_t
{
    kStartEvent = kCornerScripts,
    kLevelLoad,
    kCutscene,
    kOwnCount
};

#define LAB_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LabData.def"
#undef LAB_DATA

// The opening cutscene's one track: a second on its own object.
constexpr float kOpeningSeconds = 1.0f;

bool WholeShapes(SmokeRoom::Content&, int)
{
    return true;
}

// The object the generator placed with the save path's services under that name, or null.
GameObject* PlacedObject(const std::string& name)
{
    std::vector<::Object*> objects;
    FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    for (::Object* o : objects)
        if (auto* go = static_cast<GameObject*>(o); name == go->GetName())
            return go;
    return nullptr;
}

bool WholeBuild(Room& room, int)
{
    // The master object hears the graphs' start and the scene's loads from the scene's first wake.
    GameObject* master = PlacedObject(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8());
    if (master == nullptr)
        return room.Fail("the whole Lab has no master object");
    room.Add(*master, kStartEvent);
    room.Add(*master, kLevelLoad);
    // The start face, made first, where the opening cutscene ends: its view stands before the row
    // of corners, seeing each.
    if (room.Face(kOpeningFace, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -WholeViewDistance()), false, {}) ==
        nullptr)
        return false;
    // The opening cutscene, seen by the cutscene camera from above the start face's view; the
    // master plays it on the frame's controller.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the master's controller ") + kGameController + " is not the controller's object");
    GameObject& cutsceneObject = room.Plain(kOpeningCutscene, Vector3f(0.0f, 0.0f, 0.0f));
    auto* cutscene = room.Add<Game::Cutscene>(cutsceneObject, kCutscene);
    GameObject& cameraObject = room.Plain(kCutsceneCamera, Vector3f(0.0f, 4.0f, -WholeViewDistance()));
    auto* camera = static_cast<Camera*>(room.AddComponent(cameraObject, "Camera"));
    if (cutscene == nullptr || camera == nullptr)
        return false;
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&cutsceneObject));
    track->duration = kOpeningSeconds;
    cutscene->tracks = Game::CutsceneTrackArray::New(1);
    cutscene->tracks->Data()[0] = track;
    return room.Ok();
}

std::vector<ObjectRename::Literal> AllLiterals()
{
    std::vector<ObjectRename::Literal> all = {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Lab/Lab.literals.inc"
#undef GRAPH_LITERAL
    };
    for (const Corner* c : Corners())
        all.insert(all.end(), c->literals.begin(), c->literals.end());
    return all;
}
} // namespace
} // namespace LabWholePart

std::vector<std::string> LabRoom::CampaignLevels()
{
    std::vector<std::string> levels = {"Tutorial", "Seance"};
    levels.insert(levels.begin() + kLabLevel, WholeCorner().levelName);
    return levels;
}

const LabRoom::Corner& LabRoom::WholeCorner()
{
    using namespace LabWholePart;
    static const Corner corner{
        "Lab",
        "Lab.Graph",
        "lab",
        {{"lab",
          "the whole Lab (tools/datagen/content/LabWholePart.cpp on LabRoom.h): every Lab corner in one scene, each "
          "under a root at its place, reached from the Lab's start face, with the master object's events",
          kWholePlain},
         {"lab-duplicate-checkpoint",
          "lab with a checkpoint added whose hash is another's, which generation refuses naming both",
          kWholeDuplicateCheckpoint},
         {"lab-no-layer-b", "lab with the hub's layer B (\"HubLayerB\") left out of the tag manager", kWholeNoLayerB,
          true, kHubLayerB}},
        &Game::LabComponent::s_Type,
        {&Game::GraphStartEvent::s_Type, &Game::LevelLoadEvent::s_Type, &Game::Cutscene::s_Type},
        AllLiterals(),
        8,
        {},
        &WholeShapes,
        &WholeBuild,
        &LabWholeReplay::WriteLab};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 3);
    return corner;
}
