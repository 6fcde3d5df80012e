// The whole Ship (variants "ship", "ship-no-master-cutscene", "ship-duplicate-checkpoint") on the
// Ship's frame (ShipRoom.h): one campaign level with every sub-room's corner in one scene, each built
// as its plain sub-room builds it and moved under a root at its place in a row, in the master's chain
// order. An object two or more of the Ship's graphs name is made once, by the first corner of the
// chain that makes it (or by this part, for the frame's cutscene camera); the later corners find it
// and add their roles (ShipRoom::SharedName, Room::Shared). This part gives the whole Ship's own: the
// master object's graph start, the first-load sequence's objects (the opening face, the level's start
// face before the row; the opening object it hides, its cutscene and sound, the object it switches
// on) and the one literal table of every graph the level holds.
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Ship/ship.graph.h"
#include "Game/Objects/Face.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/ShipRoom.h"

#include <string>
#include <vector>

namespace ShipWholePart
{
namespace
{
using namespace ShipRoom;

enum Own : size_t
{
    kStartEvent = kCornerScripts,
    kCutscene,
    kOwnCount
};

// The whole Ship's own faults beside the frame's.
enum Fault
{
    kNoMasterCutscene = kWholeNoLayerB + 1, // the first-load cutscene's object left out
};

#define SHIP_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Ship/ShipData.def"
#undef SHIP_DATA

// The first-load cutscene's one track: two seconds on its own object.
constexpr float kOpeningSeconds = 2.0f;

// The object the opening shows until it is over: a box above the start face.
const float kOpeningRgb[3] = {0.8f, 0.7f, 0.3f};

bool WholeShapes(SmokeRoom::Content& shapes, int)
{
    return Box(shapes, kMasterOpeningObject, Vector3f(0.0f, 2.0f, 0.0f), Vector3f(2.0f, 0.5f, 0.2f), kOpeningRgb,
               false) != nullptr;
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

bool WholeBuild(Room& room, int fault)
{
    // The master object hears the graphs' start from the scene's first wake.
    GameObject* master = PlacedObject(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8());
    if (master == nullptr)
        return room.Fail("the whole Ship has no master object");
    room.Add(*master, kStartEvent);
    // The opening face, made first: the level's start face, where the first-load cutscene ends; its
    // view stands before the row of corners, seeing each.
    if (room.Face(kMasterOpeningFace, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -WholeViewDistance()), false,
                  {}) == nullptr)
        return false;
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the master's controller ") + kGameController + " is not the controller's object");
    // The object the opening shows until it is over, and the one switched on after every load.
    GameObject* opening = room.Object(kMasterOpeningObject);
    if (opening == nullptr)
        return false;
    room.Add(*opening, kVisibility);
    GameObject& switched = room.Plain(kMasterSwitchObject, Vector3f(0.0f, 3.0f, -2.0f));
    auto* light = static_cast<Behaviour*>(room.AddComponent(switched, "Light"));
    // The frame's cutscene camera, which every corner's cutscenes share, above the start face's view.
    GameObject& cameraObject = room.Plain(kCutsceneCamera, Vector3f(0.0f, 4.0f, -WholeViewDistance()));
    auto* camera = static_cast<Camera*>(room.AddComponent(cameraObject, "Camera"));
    if (light == nullptr || camera == nullptr)
        return false;
    light->SetEnabled(false);
    camera->SetEnabled(false);
    camera->SetCullingMask(1u);
    // The first-load cutscene and its sound, left out by the broken variant.
    if (fault == kNoMasterCutscene)
        return room.Ok();
    GameObject& cutsceneObject = room.Plain(kMasterOpeningCutscene, Vector3f(0.0f, 0.0f, 0.0f));
    auto* cutscene = room.Add<Game::Cutscene>(cutsceneObject, kCutscene);
    if (cutscene == nullptr || room.AddComponent(cutsceneObject, "AudioSource") == nullptr)
        return false;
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
#include "Game/Graphs/Ship/ship.literals.inc"
#undef GRAPH_LITERAL
    };
    for (const Corner* c : Corners())
        all.insert(all.end(), c->literals.begin(), c->literals.end());
    return all;
}
} // namespace
} // namespace ShipWholePart

std::vector<std::string> ShipRoom::CampaignLevels()
{
    return {"Tutorial", "Lab", "Seance", WholeCorner().levelName, "Temple"};
}

const ShipRoom::Corner& ShipRoom::WholeCorner()
{
    using namespace ShipWholePart;
    static const Corner corner{
        "Ship",
        "Ship.Graph",
        nullptr,
        {{"ship",
          "the whole Ship (tools/datagen/content/ShipWholePart.cpp on ShipRoom.h): every Ship corner in one scene, "
          "each under a root at its place, the objects several graphs name made once, with the master object",
          kWholePlain},
         {"ship-no-master-cutscene", "ship without the first-load cutscene's object (checks off)", kNoMasterCutscene,
          false},
         {"ship-duplicate-checkpoint",
          "ship with a checkpoint added whose hash is another's, which generation refuses naming both",
          kWholeDuplicateCheckpoint}},
        &Game::shipComponent::s_Type,
        {&Game::GraphStartEvent::s_Type, &Game::Cutscene::s_Type},
        AllLiterals(),
        8,
        {},
        &WholeShapes,
        &WholeBuild,
        nullptr};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 2);
    return corner;
}
