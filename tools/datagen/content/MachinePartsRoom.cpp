/*
 * Builds a room with a hanging rope, a soft surface that gives off dust and a typewriter, and
 * writes the finger input that plays it. BuildShapes makes the visible objects and must run first,
 * with the same `broken` flag, because Build finds them again by name to attach scripts and join
 * them up. Build also records the camera, the surface point and the typewriter's parts in `built`,
 * which WriteRub needs to turn points in the room into touches on the screen. The broken variant
 * adds a second rope and surface with bad data beside the good ones.
 */
#include "tools/datagen/content/MachinePartsRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VerletRope.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/MachinePartsCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datagen/content/DentSurfacePart.h"
#include "tools/datagen/content/MakeObject.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace MachinePartsRoom
{
namespace
{
// The camera stands this far back on -z from the plane z = 0 in which the parts are placed.
constexpr float kCameraDistance = 10.0f;
// The rope: its anchor at the top left, the nodes laid out to the right of it, kLinkLength apart.
constexpr Vector3f kAnchorAt{-4.0f, 3.0f, 0.0f};
// Used both to space the nodes and as the length of each link, so the rope starts out with its
// links neither stretched nor slack. Node 3 starts at x = -4 + 3 * 0.5 = -2.5.
constexpr float kLinkLength = 0.5f;
constexpr Vector3f kNodeScale{0.25f, 0.25f, 0.25f};
// The surfaces (tools/datagen/content/DentSurfacePart.h).
constexpr Vector3f kSurfaceAt{2.5f, -1.5f, 0.0f};
// The broken variant's parts, clear of the rub.
constexpr Vector3f kBrokenRopeAt{3.5f, 3.5f, 0.0f};
constexpr Vector3f kBadSurfaceAt{-3.0f, -2.5f, 0.0f};

constexpr float kAnchorRgb[3] = {0.9f, 0.9f, 0.9f};
constexpr float kNodeRgb[3] = {0.95f, 0.6f, 0.15f};
constexpr float kSurfaceRgb[4] = {0.55f, 0.75f, 0.95f, 1.0f};
constexpr float kDustRgb[4] = {0.95f, 0.9f, 0.75f, 1.0f};

using DataGen::Make;

// BuildShapes and Build both name nodes through this, so the look-up finds what was made:
// "Machine.Rope" and 2 give "Machine.RopeNode2".
std::string NodeName(const char* rope, int i)
{
    return std::string(rope) + "Node" + std::to_string(i);
}

// The dust: small unlit squares (out.shaders[0]) from a fixed seed, emitting only while the surface
// says so.
bool AddDust(SmokeRoom::Content& out)
{
    auto* dustMaterial = Make<Material>();
    // The rotation given below is -135 degrees about x, which takes local +z to about (0, 0.71,
    // -0.71); the camera is on the -z side.
    GameObject& dust = CreateGameObject("Machine.Dust", {"Transform"});
    // The cone's axis (local +z) up and towards the camera, out of the surface.
    dust.QueryTransform()->SetLocalPositionRotationAndScale(
        kSurfaceAt, Quaternionf(-0.9238795f, 0.0f, 0.0f, 0.3826834f), Vector3f(1, 1, 1));
    auto* system = static_cast<ParticleSystem*>(AddComponentUnchecked(dust, TypeOf<ParticleSystem>()));
    // The renderer may have come with the particle system, so one is added only when the query
    // finds none.
    auto* renderer = dust.QueryComponent<ParticleSystemRenderer>();
    if (system != nullptr && renderer == nullptr)
        renderer = static_cast<ParticleSystemRenderer*>(AddComponentUnchecked(dust, TypeOf<ParticleSystemRenderer>()));
    if (dustMaterial == nullptr || system == nullptr || renderer == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the machine parts' dust cannot be made\n");
        return false;
    }
    dustMaterial->SetName("MachineParts.Dust");
    // Needs the unlit shader to be in the list already, so the dust can only be made after the
    // first unlit box.
    dustMaterial->SetShader(static_cast<Shader*>(out.shaders[0]));
    dustMaterial->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
        ColorRGBAf(kDustRgb[0], kDustRgb[1], kDustRgb[2], kDustRgb[3]);
    out.assets.push_back(dustMaterial);
    // With a seed of its own choosing the system would differ from run to run; the fixed one keeps
    // the particles repeatable.
    system->GetSettings().autoRandomSeed = false;
    system->GetSettings().randomSeed = 7;
    // Off from the start, with the rate already set, so that switching emission on is enough. At
    // 60 a second and a lifetime of 0.4 s about 24 particles are alive at once, each travelling
    // about 0.8 * 0.4 = 0.32 units.
    system->GetModules().emissionModule.enabled = false;
    system->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 60.0f);
    InitialModule& initial = system->GetModules().initialModule;
    initial.startLifetime.Reset(MinMaxCurveMode::Constant, 0.4f);
    initial.startSpeed.Reset(MinMaxCurveMode::Constant, 0.8f);
    initial.startSize.Reset(MinMaxCurveMode::Constant, 0.12f);
    // The slot has to exist before a material can be put in it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, dustMaterial->GetInstanceID());
    // The object's components are listed one by one, the transform included, next to the object
    // itself.
    out.scene.insert(out.scene.end(), {&dust, dust.QueryTransform(), system, renderer});
    return true;
}
} // namespace

// A script's place in this list is the index it is added by, so the order has to agree with the
// constants Build passes, such as kRope and kDentMesh. A new class of the room's own belongs
// before the typewriter's and moves all of those up. The list is made once, on the first call.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = []
    {
        std::vector<const qv::TypeInfo*> own = {
            &Game::TouchReceiver::s_Type,     &Game::ControlManagerIOS::s_Type,     &Game::GameController::s_Type,
            &Game::MachinePartsCheck::s_Type, &PlayerCheck::TouchPickCheck::s_Type, &Game::VerletRope::s_Type,
            &Game::VerletRopeNode::s_Type,    &Game::VerletRopeLink::s_Type,        &Game::PuzzleItem::s_Type,
            &Game::TouchDentMesh::s_Type,
        };
        // The typewriter's parts after the room's own (kScriptCount on).
        own.insert(own.end(), TypewriterPreset::ScriptClasses().begin(), TypewriterPreset::ScriptClasses().end());
        return own;
    }();
    return classes;
}

// Returns false at the first shape that cannot be made; what was added to `out` before that stays
// there.
bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    // The boxes first: the first one makes the unlit shader, out.shaders[0].
    if (SmokeRoom::AddUnlitBox(out, "Machine.RopeAnchor", kAnchorAt, Vector3f(0.4f, 0.4f, 0.4f), kAnchorRgb, false) ==
        nullptr)
        return false;
    // Node 0 lies exactly at the anchor, and the others follow to the right in a straight level
    // line, so the rope swings down once it is simulated.
    for (int i = 0; i < kRopeNodes; ++i)
        if (SmokeRoom::AddUnlitBox(out, NodeName("Machine.Rope", i).c_str(),
                                   kAnchorAt + Vector3f(kLinkLength * float(i), 0.0f, 0.0f), kNodeScale, kNodeRgb,
                                   false) == nullptr)
            return false;
    // Two nodes, the same number Build asks for when it joins up the broken rope.
    if (broken)
        for (int i = 0; i < 2; ++i)
            if (SmokeRoom::AddUnlitBox(out, NodeName("Machine.BrokenRope", i).c_str(),
                                       kBrokenRopeAt + Vector3f(kLinkLength * float(i), 0.0f, 0.0f), kNodeScale,
                                       kNodeRgb, false) == nullptr)
                return false;

    // One material serves both the good surface and the bad one.
    Material* material =
        DentSurfacePart::AddShadedMaterial(out, "MachineParts/Shaded", "MachineParts.Surface", kSurfaceRgb);
    if (material == nullptr || !AddDust(out))
        return false;
    if (!DentSurfacePart::AddSurface(out, "Machine.DentSurface", kSurfaceAt, material, true))
        return false;
    if (broken && !DentSurfacePart::AddSurface(out, "Machine.BadSurface", kBadSurfaceAt, material, false))
        return false;
    return TypewriterPreset::BuildShapes(out, broken);
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    // The builder remembers a failure and reports it through Ok(), so several steps can run before
    // one check. Pointers from those steps are used only after Ok() has returned true.
    TouchRoomBuilder room(sink, shapes, error);

    GameObject& mainCamera =
        room.MainCamera("Machine.Camera", ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    // Kept for WriteRub, which projects the rub through this same camera.
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check of
    // touches that reach no item, and the machine check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::MachinePartsCheck>(controls, kCheck);
    if (!room.Ok())
        return false;

    // A rope: its object at the origin, its nodes below it in order, each node but the last carrying
    // the link to the next; the first node hangs from `anchor` when there is one.
    std::vector<Game::VerletRopeLink*> links;
    // Makes the scripts of one rope over boxes that already exist, and returns null once anything
    // has failed. New links are appended to `links`, which all ropes share.
    auto rope = [&](const char* name, int nodes, GameObject* anchor) -> Game::VerletRope*
    {
        GameObject& ropeObject = CreateGameObject(name, {"Transform"});
        sink.place(ropeObject, Vector3f(0.0f, 0.0f, 0.0f));
        auto* made = room.Add<Game::VerletRope>(ropeObject, kRope);
        std::vector<Game::VerletRopeNode*> list;
        // Stops at the first failure, so `list` can be shorter than `nodes`; the later steps test
        // Ok() before they index it.
        for (int i = 0; i < nodes && room.Ok(); ++i)
        {
            GameObject* go = room.Shape(NodeName(name, i));
            if (go == nullptr)
                break;
            // Keeping the world position leaves each node where BuildShapes laid it out.
            go->QueryTransform()->SetParent(ropeObject.QueryTransform(), Transform::kWorldPositionStays);
            list.push_back(room.Add<Game::VerletRopeNode>(*go, kRopeNode));
        }
        // One link fewer than nodes: link i sits on node i and joins it to node i + 1, so three
        // nodes get two links.
        for (int i = 0; i + 1 < nodes && room.Ok(); ++i)
        {
            auto* link = static_cast<Game::VerletRopeLink*>(room.Add(*room.Shape(NodeName(name, i)), kRopeLink));
            if (link == nullptr)
                break;
            link->nodeA = list[size_t(i)];
            link->nodeB = list[size_t(i) + 1];
            link->length = kLinkLength;
            links.push_back(link);
        }
        // list[0] exists here because Ok() being true means every node was found and added.
        if (room.Ok() && anchor != nullptr)
            list[0]->anchor = ManagedTransform(*anchor);
        return room.Ok() ? made : nullptr;
    };
    GameObject* anchor = room.Shape("Machine.RopeAnchor");
    Game::VerletRope* hanging = rope("Machine.Rope", kRopeNodes, anchor);
    if (!room.Ok())
        return false;
    // Set only after the check above, since `rope` returns null on failure.
    hanging->gravity = TarvoEngine::Vector3{0.0f, -9.8f, 0.0f};
    hanging->damping = 0.99f;

    // The soft surface: a puzzle item (the controller hands it the touches) whose receiver's
    // messages reach the dent.
    auto surface = [&](const char* name) -> Game::TouchDentMesh*
    {
        GameObject* go = room.Shape(name);
        // A missing shape gives null instead of being dereferenced; the check of room.Ok() after
        // the calls covers it.
        return go == nullptr ? nullptr : DentSurfacePart::AddDent(room, *go, {kTouchReceiver, kSurfaceItem, kDentMesh});
    };
    Game::TouchDentMesh* dent = surface("Machine.DentSurface");
    GameObject* dust = room.Shape("Machine.Dust");
    if (!room.Ok())
        return false;
    // The dent refers to the dust's whole object, through its scripting wrapper.
    dent->particleObject = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(dust));
    dent->particleHeight = 0.2f;
    // The point at which the rub in WriteRub is aimed, taken from the same position the surface
    // was built at.
    built.surface = DentSurfacePart::FrontCentre(kSurfaceAt);

    std::vector<Game::VerletRope*> ropes = {hanging};
    std::vector<Game::TouchDentMesh*> surfaces = {dent};
    if (broken)
    {
        // No anchor is passed, so this rope hangs from nothing.
        Game::VerletRope* bad = rope("Machine.BrokenRope", 2, nullptr);
        Game::TouchDentMesh* badSurface = surface("Machine.BadSurface");
        if (!room.Ok())
            return false;
        // Deliberately bad input: a gravity that is not a number and a billion iterations.
        // links.back() below is this rope's link because the good rope's were appended earlier.
        bad->gravity = TarvoEngine::Vector3{0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
        bad->iterations = 1000000000;
        // Its only link misses its second node.
        links.back()->nodeB = nullptr;
        ropes.push_back(bad);
        surfaces.push_back(badSurface);
    }
    // The check gets its ropes and surfaces in managed arrays of exactly the needed size. The good
    // ones come first, so their indices are the same in both variants.
    check->ropes = qv::Array<qv::Ref<Game::VerletRope>>::New(int32_t(ropes.size()));
    for (size_t i = 0; i < ropes.size(); ++i)
        check->ropes->Data()[i] = ropes[i];
    check->surfaces = qv::Array<qv::Ref<Game::TouchDentMesh>>::New(int32_t(surfaces.size()));
    for (size_t i = 0; i < surfaces.size(); ++i)
        check->surfaces->Data()[i] = surfaces[i];
    check->effects = qv::Array<qv::Ref<TarvoEngine::ParticleSystem>>::New(1);
    check->effects->Data()[0] =
        qv::AsObject<TarvoEngine::ParticleSystem>(GetOrCreateScriptingWrapper(dust->QueryComponent<ParticleSystem>()));
    // Copied element by element from the constant table into an array the script can own.
    check->reportFrames = qv::Array<int32_t>::New(int32_t(std::size(kReportFrames)));
    for (size_t i = 0; i < std::size(kReportFrames); ++i)
        check->reportFrames->Data()[i] = kReportFrames[i];

    // The typewriter's parts, their scripts found in this room's list.
    TypewriterPreset::Sink typewriter{sink.place,
                                      [&](GameObject& go, const qv::TypeInfo* type) -> ScriptingObjectPtr
                                      {
                                          // The typewriter asks for a script by type while this
                                          // room's sink takes an index, so the type is looked up
                                          // in the list. A type that is not in it gives null and
                                          // adds nothing.
                                          const auto& all = ScriptClasses();
                                          for (size_t i = 0; i < all.size(); ++i)
                                              if (all[i] == type)
                                                  return sink.addScript(go, i);
                                          return nullptr;
                                      }};
    // The typewriter is built only if the room's own parts all succeeded, so an earlier error is
    // not overwritten.
    return room.Ok() && TypewriterPreset::Build(typewriter, shapes, broken, built.typewriter, error);
}

// Gathers all lines in memory first, so a point that cannot be projected or a failed spinner drag
// leaves the file untouched. Build must have filled `built` before this.
bool WriteRub(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    std::string lines;
    // The bound is inclusive: with kRubFrames at 3 there would be one "began", three "moved" and
    // one "ended" line, on five frames in a row.
    for (int i = 0; i <= kRubFrames; ++i)
    {
        const Vector3f at = DentSurfacePart::RubPoint(built.surface, i);
        Point p;
        // Turns a point in the room into screen pixels; it fails for a point the camera cannot
        // project.
        if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
        {
            error = "a finger point is behind the camera";
            return false;
        }
        char line[96];
        // Times are written in ticks, so the frame number is multiplied by the ticks per frame.
        std::snprintf(line, sizeof line, "%d touch 1 %s %.0f %.0f\n", (kRubFirstFrame + i) * kDefaultTicksPerFrame,
                      i == 0 ? "began" : "moved", p.x, p.y);
        lines += line;
        // The finger lifts one frame after its last move and at the same place, so the release
        // adds no movement.
        if (i == kRubFrames)
        {
            std::snprintf(line, sizeof line, "%d touch 1 ended %.0f %.0f\n",
                          (kRubFirstFrame + i + 1) * kDefaultTicksPerFrame, p.x, p.y);
            lines += line;
        }
    }
    // Then a second finger turns the typewriter's spinner.
    if (!TypewriterPreset::AppendSpinnerDrag(built.typewriter, camera, float(kScreenWidth), float(kScreenHeight), 2,
                                             lines, error))
        return false;
    // Binary mode keeps the line ends as plain newlines on every platform.
    const std::string path = folder + "/rub.replay";
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
    // fclose runs whenever the file was opened, even after a short write. Its result counts too,
    // because buffered data may reach the disk only then.
    if ((f != nullptr && std::fclose(f) != 0) || !written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace MachinePartsRoom
