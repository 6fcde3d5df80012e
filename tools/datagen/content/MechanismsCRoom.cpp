/*
 * Builds a room with a sliding board, a wipe surface and a tilt slider, adds the typewriter's
 * parts through MechanismsCTypewriterPart, and writes the replay that plays them. BuildShapes
 * makes the drawn boxes and gives the wipe surface its own shader and mask; Build finds the boxes
 * by name and joins scripts, colliders and helper objects to them, with a Builder carrying what
 * the item functions share. The points to touch are left in `built`, from which WritePlaythrough
 * makes finger paths on the screen. The order is shapes, room, replay, with the same `broken` for
 * the first two.
 */
#include "tools/datagen/content/MechanismsCRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Graphs/Check/MechanismsCCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemScrapeRelay.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlidingPieces.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTiltSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWipeSurface.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace MechanismsCRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
constexpr float kPi = 3.14159265f;

// The board: cell (i, j) at kCellOrigin + (i, j) x kCellStep on the plane z = 0; its collider and
// drawn face behind the blocks.
constexpr int kBoardSize = 3;
// The centre of cell (0, 0), not its corner. The nine centres lie at x -7.0, -5.8, -4.6 and y
// -1.5, -0.3, 0.9; kBoardAt is the middle one, set by hand, so it has to be moved with the origin
// or the step.
constexpr Vector3f kCellOrigin{-7.0f, -1.5f, 0.0f};
constexpr float kCellStep = 1.2f;
constexpr Vector3f kBoardAt{-5.8f, -0.3f, 0.4f};
constexpr Vector3f kBoardSide{3.8f, 3.8f, 0.2f};
constexpr Vector3f kBlockSize{0.9f, 0.9f, 0.4f};

// The wipe surface (a box of side 3 turned half round, its face at z 0.2) and the relay's collider
// just before it.
constexpr Vector3f kWipeAt{0.0f, 0.5f, 0.3f};
constexpr float kWipeSide = 3.0f;
// kWipeAt's z less half of the box's depth of 0.2 in kShapes. The relay, 0.05 deep at z 0.1, ends
// at 0.125 and so stays clear of the face; the three numbers belong together.
constexpr float kWipeFaceZ = 0.2f;
constexpr Vector3f kRelayAt{0.0f, 0.5f, 0.1f};
constexpr int kMaskSize = 64;
constexpr const char* kMaskName = "MechC.WipeMask";

// The tilt slider's level track, its target four fifths along.
constexpr Vector3f kTrackStart{4.0f, -3.0f, 0.0f};
// kShapes draws the track and the target from numbers of its own (middle 6.5, target 8.0), so a
// change here needs the same change there.
constexpr Vector3f kTrackEnd{9.0f, -3.0f, 0.0f};
constexpr Vector3f kTrackTarget{8.0f, -3.0f, 0.0f};

// The centre of a cell, rows counted upwards: CellAt(2, 1) is (-7 + 2.4, -1.5 + 1.2) = (-4.6,
// -0.3). Columns and rows are not checked against the board's size.
Vector3f CellAt(int column, int row)
{
    return kCellOrigin + Vector3f(kCellStep * float(column), kCellStep * float(row), 0.0f);
}

struct Shape
{
    // Also the name of the box's material, by which DressWipeSurface finds the one to change.
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
const Shape kShapes[] = {
    {"MechC.BoardFace", kBoardAt, kBoardSide, {0.3f, 0.25f, 0.2f}, false},
    {"MechC.BlockA.Face", CellAt(0, 0), kBlockSize, {0.9f, 0.5f, 0.1f}, false},
    {"MechC.BlockB.Face", CellAt(2, 2), kBlockSize, {0.2f, 0.6f, 1.0f}, false},
    {"MechC.Wipe", kWipeAt, {kWipeSide, kWipeSide, 0.2f}, {1.0f, 1.0f, 1.0f}, true},
    {"MechC.Track", {6.5f, -3.0f, 0.3f}, {5.2f, 0.12f, 0.1f}, {0.6f, 0.6f, 0.6f}, false},
    {"MechC.Target", {8.0f, -3.0f, 0.25f}, {0.15f, 0.6f, 0.1f}, {0.2f, 0.9f, 0.3f}, false},
    {"MechC.Bead", kTrackStart, {0.4f, 0.4f, 0.4f}, {0.9f, 0.9f, 0.9f}, false},
};
// The broken preset's items, small, along the top edge.
const Shape kBrokenShapes[] = {
    {"MechC.BadBoard", {-6.0f, 4.8f, 0.0f}, {0.5f, 0.5f, 0.2f}, {0.5f, 0.5f, 0.5f}, true},
    {"MechC.NoMaskWipe", {-4.5f, 4.8f, 0.0f}, {0.5f, 0.5f, 0.2f}, {0.5f, 0.5f, 0.5f}, true},
    {"MechC.FlatBead", {-3.0f, 4.8f, 0.0f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, false},
};

// The grime as a constant of the shader: the tools' shaders declare only their colour and texture.
std::string Grime()
{
    char text[64];
    std::snprintf(text, sizeof text, "vec3(%.4f, %.4f, %.4f)", kGrimeRgb[0] / 255.0, kGrimeRgb[1] / 255.0,
                  kGrimeRgb[2] / 255.0);
    return text;
}

// The mask's alpha mixes the grime over the clean colour; its coordinates follow the item's mapping
// of the unit box (first axis down local y, second down local x), so a wiped pixel shows where it
// was wiped.
std::string WipeShaderEs3()
{
    // The unit box runs from -0.5 to 0.5, so the coordinates run from 0 to 1: local (x, y) =
    // (-0.5, 0.5) gives uv (0, 1). Since BuildWipe turns the box half round, local -x is the right
    // of the screen, and the second coordinate grows to the right. Alpha 1 shows grime and 0 the
    // clean colour; the pixel itself stays opaque. The mask's name comes from Game::Names, as in
    // the material.
    return std::string("#ifdef VERTEX\n"
                       "#version 300 es\n"
                       "uniform highp mat4 tarvo_ObjectToWorld;\n"
                       "uniform highp mat4 tarvo_MatrixVP;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "out highp vec2 uv;\n"
                       "void main() {\n"
                       "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                       "    uv = vec2(0.5 - in_POSITION0.y, 0.5 - in_POSITION0.x);\n"
                       "}\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "#version 300 es\n"
                       "uniform lowp vec4 _Color;\n"
                       "uniform lowp sampler2D ") +
           Game::Names::kWipeSurfaceMaskProperty +
           ";\n"
           "in highp vec2 uv;\n"
           "out mediump vec4 SV_Target0;\n"
           "void main() {\n"
           "    lowp float a = texture(" +
           Game::Names::kWipeSurfaceMaskProperty +
           ", uv).a;\n"
           "    SV_Target0 = vec4(mix(_Color.rgb, " +
           Grime() +
           ", a), 1.0);\n"
           "}\n"
           "#endif\n";
}

// The same shader in the older dialect (attribute and varying, texture2D, gl_FragColor). The
// mapping and the mix must be changed in both, or the surface would look different from one GL
// version to the other.
std::string WipeShaderEs2()
{
    return std::string("#ifdef VERTEX\n"
                       "uniform highp mat4 tarvo_ObjectToWorld;\n"
                       "uniform highp mat4 tarvo_MatrixVP;\n"
                       "attribute highp vec4 _glesVertex;\n"
                       "varying highp vec2 uv;\n"
                       "void main() {\n"
                       "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                       "    uv = vec2(0.5 - _glesVertex.y, 0.5 - _glesVertex.x);\n"
                       "}\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform lowp vec4 _Color;\n"
                       "uniform lowp sampler2D ") +
           Game::Names::kWipeSurfaceMaskProperty +
           ";\n"
           "varying highp vec2 uv;\n"
           "void main() {\n"
           "    lowp float a = texture2D(" +
           Game::Names::kWipeSurfaceMaskProperty +
           ", uv).a;\n"
           "    gl_FragColor = vec4(mix(_Color.rgb, " +
           Grime() +
           ", a), 1.0);\n"
           "}\n"
           "#endif\n";
}

template <typename T> T* MakeAsset()
{
    auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (o != nullptr)
        o->ResetDefaults();
    return o;
}

// The wipe surface's material (made by its box) turned to the wipe shader over a whole, readable
// mask.
bool DressWipeSurface(SmokeRoom::Content& out)
{
    // The box was made by AddUnlitBox with a material of its own name; changing that material in
    // place leaves the box's drawing setup as it is.
    Material* material = nullptr;
    for (Object* o : out.assets)
        if (auto* m = dynamic_cast<Material*>(o); m != nullptr && std::strcmp(m->GetName(), "MechC.Wipe") == 0)
            material = m;
    auto* mask = MakeAsset<Texture2D>();
    auto* shader = MakeAsset<Shader>();
    if (material == nullptr || mask == nullptr || shader == nullptr ||
        !mask->InitTexture(kMaskSize, kMaskSize, kTexFormatRGBA32, 0, 1, -1, 0))
        return false;
    mask->SetName(kMaskName);
    mask->SetIsReadable(true);
    mask->GetSettingsForEdit().m_FilterMode = 0;
    // 64 x 64 pixels of four bytes are 16384 bytes. With alpha at 255 the shader shows grime all
    // over, the state before any wiping.
    std::memset(mask->GetCPUImage()->GetData(), 255, size_t(kMaskSize) * kMaskSize * 4);
    out.assets.push_back(mask);

    const std::string es3 = WipeShaderEs3(), es2 = WipeShaderEs2();
    // The shader's bytes go straight into a new last entry, and the shader object is added to
    // out.shaders only once they are written.
    out.shaderBytes.emplace_back();
    if (!WriteGlslShaderForTools({"MechC/Wipe", es3.c_str(), es2.c_str(), "", nullptr, false}, out.shaderBytes.back()))
    {
        std::fprintf(stderr, "tarvo-datagen: the wipe surface's shader cannot be made\n");
        return false;
    }
    shader->SetName("MechC/Wipe");
    out.shaders.push_back(shader);
    material->SetShader(shader);
    auto colour = [](const unsigned char(&rgb)[3])
    { return ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f); };
    // This replaces the box's white from kShapes as the colour that shows where the grime is gone.
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = colour(kCleanRgb);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName(Game::Names::kWipeSurfaceMaskProperty)].m_Texture =
        PPtr<Texture>(mask);
    return true;
}

template <class T> qv::Ref<T> Ref(T* p)
{
    return qv::AsObject<T>(p);
}

// What each object group's builder works with.
struct Builder
{
    Sink& sink;
    const SmokeRoom::Content& shapes;
    Built& built;
    std::string& error;
    // Members are initialised in the order they are declared, so `room` has to stay below the
    // three references it is made from.
    TouchRoomBuilder room{sink, shapes, error};

    GameObject& Plain(const char* name, Vector3f at)
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        sink.place(go, at);
        return go;
    }
    // An object with its own box collider, placed.
    GameObject& Box(const char* name, Vector3f at, Vector3f size)
    {
        GameObject& go = CreateGameObject(name, {"Transform", "BoxCollider"});
        sink.place(go, at);
        BoxCollider* collider = go.QueryComponent<BoxCollider>();
        collider->SetSize(size);
        sink.addComponent(collider);
        return go;
    }
    // The item script with its receiver, active.
    template <class T> T* Item(GameObject& go, size_t script, bool receiver = true)
    {
        // The wipe surfaces and the tilt sliders pass false: the room's own wipe surface gets its
        // touches through the relay, and a slider follows the device's tilt.
        if (receiver)
            room.Add(go, kTouchReceiver);
        auto* item = room.Add<T>(go, script);
        if (item != nullptr)
            item->SetState(2);
        return item;
    }
};

// The sliding board: its own collider behind the blocks, the board's frame at cell (0, 0) turned
// so that its local z runs up the screen and its up faces the camera, two blocks on the two
// targets, (0, 0) and (2, 2).
Game::PuzzleItemSlidingPieces* BuildBoard(Builder& b)
{
    // The collider's front is at z 0.3 while the blocks end at 0.2, so a touch on a block meets
    // the block first, and elsewhere within the board the board itself.
    GameObject& boardObject = b.Box("MechC.Board", kBoardAt, kBoardSide);
    GameObject& origin = b.Plain("MechC.BoardOrigin", CellAt(0, 0));
    // A turn of -90 degrees about x takes local z (0, 0, 1) to (0, 1, 0), up the screen, and local
    // y to (0, 0, -1), towards the camera.
    origin.QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(-kPi / 2.0f, 0.0f, 0.0f)));
    // The centre of cell (2, 2), not the board's outer edge: from the origin it is two steps of
    // 1.2, or 2.4, each way.
    GameObject& corner = b.Plain("MechC.BoardCorner", CellAt(kBoardSize - 1, kBoardSize - 1));
    auto* board = b.Item<Game::PuzzleItemSlidingPieces>(boardObject, kSlidingPieces);
    if (!b.room.Ok())
        return nullptr;
    board->board = ManagedTransform(origin);
    board->farCorner = ManagedTransform(corner);
    board->columns = kBoardSize;
    board->rows = kBoardSize;
    board->blockingLayers = 0;
    for (const int at : {0, kBoardSize - 1})
    {
        qv::Ref<Game::PuzzleItemSlidingPieces::Target> target = qv::New<Game::PuzzleItemSlidingPieces::Target>();
        target->column = at;
        target->row = at;
        board->targets->Add(target);
    }
    const struct
    {
        const char* name;
        const char* face;
        int column, row;
    } blocks[] = {{"MechC.BlockA", "MechC.BlockA.Face", 0, 0}, {"MechC.BlockB", "MechC.BlockB.Face", 2, 2}};
    for (const auto& entry : blocks)
    {
        // The block is a bare collider that moves; its drawn face becomes a child below, so that
        // it goes along.
        GameObject& go = b.Box(entry.name, CellAt(entry.column, entry.row), kBlockSize);
        GameObject* face = b.room.Shape(entry.face);
        if (!b.room.Ok())
            return nullptr;
        face->QueryTransform()->SetParent(go.QueryTransform(), Transform::kWorldPositionStays);
        b.room.Add(go, kTouchReceiver);
        auto* block = b.room.Add<Game::GridBlock>(go, kGridBlock);
        if (!b.room.Ok())
            return nullptr;
        board->pieces->Add(Ref(block));
    }
    // What the replay drags: A one cell to the right, to x -5.8, and B one cell down, to y -0.3,
    // each off the target it starts on.
    b.built.blockA = CellAt(0, 0);
    b.built.blockAStop = CellAt(1, 0);
    b.built.blockB = CellAt(2, 2);
    b.built.blockBStop = CellAt(2, 1);
    return board;
}

// The wipe surface, turned half round so that the dented mesh's local +z faces the camera, and the
// relay whose collider before it takes the touches.
Game::PuzzleItemWipeSurface* BuildWipe(Builder& b)
{
    GameObject* surface = b.room.Shape("MechC.Wipe");
    if (!b.room.Ok())
        return nullptr;
    // Half a turn about y sends local +z to the camera's side and local +x to the left of the
    // screen, while y stays; the wipe shader's coordinates count on this.
    surface->QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, kPi, 0.0f)));
    auto* wipe = b.Item<Game::PuzzleItemWipeSurface>(*surface, kWipeSurface, false);
    auto* dent = b.room.Add<Game::TouchDentMesh>(*surface, kDentMesh);
    // The relay lies wholly before the wipe box, which has a collider too, so a touch ray meets
    // the relay first.
    GameObject& relayObject = b.Box("MechC.WipeRelay", kRelayAt, Vector3f(kWipeSide, kWipeSide, 0.05f));
    auto* relay = b.Item<Game::PuzzleItemScrapeRelay>(relayObject, kScrapeRelay);
    if (!b.room.Ok())
        return nullptr;
    wipe->surface = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(surface));
    wipe->brushRadius = 7.0f;
    wipe->hardRadius = 4.0f;
    wipe->minSpeed = 0.1f;
    wipe->solveDistance = 150.0f;
    dent->radius = 0.75f;
    dent->floorZ = 0.35f;
    dent->minSpeed = 0.1f;
    dent->depthPerSpeed = 0.05f;
    // One touch on the relay thus serves two scripts on the surface: the mesh that dents and the
    // mask that is wiped.
    relay->scraper = Ref(dent);
    relay->wipeSurface = Ref(wipe);
    b.built.wipeCentre = Vector3f(kWipeAt.x, kWipeAt.y, kWipeFaceZ);
    b.built.wipeHalf = kWipeSide / 2.0f;
    return wipe;
}

// The tilt slider: the bead at the track's start.
Game::PuzzleItemTiltSlider* BuildTilt(Builder& b)
{
    GameObject& start = b.Plain("MechC.TrackStart", kTrackStart);
    GameObject& end = b.Plain("MechC.TrackEnd", kTrackEnd);
    GameObject& target = b.Plain("MechC.TrackTarget", kTrackTarget);
    GameObject* bead = b.room.Shape("MechC.Bead");
    if (!b.room.Ok())
        return nullptr;
    auto* slider = b.Item<Game::PuzzleItemTiltSlider>(*bead, kTiltSlider, false);
    if (!b.room.Ok())
        return nullptr;
    slider->trackStart = ManagedTransform(start);
    slider->trackEnd = ManagedTransform(end);
    slider->target = ManagedTransform(target);
    slider->damping = 0.7f;
    slider->tiltAcceleration = 6.0f;
    return slider;
}

// The broken preset: a board of one column (no grid, never solved), a wipe surface whose material
// has no mask, a tilt slider whose track ends coincide.
bool BuildBroken(Builder& b, Game::MechanismsCCheck& check)
{
    GameObject* badBoard = b.room.Shape("MechC.BadBoard");
    GameObject* noMask = b.room.Shape("MechC.NoMaskWipe");
    GameObject* flatBead = b.room.Shape("MechC.FlatBead");
    if (!b.room.Ok())
        return false;
    auto* board = b.Item<Game::PuzzleItemSlidingPieces>(*badBoard, kSlidingPieces);
    auto* wipe = b.Item<Game::PuzzleItemWipeSurface>(*noMask, kWipeSurface, false);
    auto* slider = b.Item<Game::PuzzleItemTiltSlider>(*flatBead, kTiltSlider, false);
    // One object serves as both ends and the target, which makes the track's length exactly zero.
    GameObject& flatEnd = b.Plain("MechC.FlatTrackEnd", Vector3f(-3.0f, 4.8f, 0.0f));
    if (!b.room.Ok())
        return false;
    board->board = ManagedTransform(*badBoard);
    board->farCorner = ManagedTransform(*badBoard);
    board->columns = 1;
    board->rows = kBoardSize;
    // The surface is set, and the material is the plain one from AddUnlitBox: DressWipeSurface
    // changes only the box named MechC.Wipe, hence no mask.
    wipe->surface = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(noMask));
    slider->trackStart = ManagedTransform(flatEnd);
    slider->trackEnd = ManagedTransform(flatEnd);
    slider->target = ManagedTransform(flatEnd);
    // Joins the working slider in the list, which Build has added before; the bad board and wipe
    // surface are not given to the check.
    check.faceItems->Add(Ref<Game::PuzzleItem>(slider));
    return true;
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> own = {
        &Game::TouchReceiver::s_Type,    &Game::ControlManagerIOS::s_Type,     &Game::GameController::s_Type,
        &Game::MechanismsCCheck::s_Type, &PlayerCheck::TouchPickCheck::s_Type, &Game::PuzzleItemSlidingPieces::s_Type,
        &Game::GridBlock::s_Type,        &Game::PuzzleItemWipeSurface::s_Type, &Game::PuzzleItemScrapeRelay::s_Type,
        &Game::TouchDentMesh::s_Type,    &Game::PuzzleItemTiltSlider::s_Type,
    };
    // Made from `own` at the first call, so it has to follow it; Build hands the finished list on
    // to the typewriter part.
    static const std::vector<const qv::TypeInfo*> classes = MechanismsCTypewriterPart::WithScriptClasses(own);
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (broken)
        for (const Shape& s : kBrokenShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    if (!MechanismsCTypewriterPart::BuildShapes(out, true, broken))
        return false;
    // Last, because it looks for the wipe box's material, which the first loop makes.
    return DressWipeSurface(out);
}

bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool broken, Built& built, std::string& error)
{
    Builder b{sink, shapes, built, error};
    GameObject& mainCamera =
        b.room.MainCamera("MechC.Camera", ColorRGBAf(0.1f, 0.12f, 0.14f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no item, and the room's check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        b.room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = b.room.Add<Game::MechanismsCCheck>(controls, kCheck);
    if (!b.room.Ok())
        return false;

    Game::PuzzleItemSlidingPieces* board = BuildBoard(b);
    // Each later builder runs only while the room is still in order, so that nothing is built on
    // top of a failure.
    Game::PuzzleItemWipeSurface* wipe = b.room.Ok() ? BuildWipe(b) : nullptr;
    Game::PuzzleItemTiltSlider* slider = b.room.Ok() ? BuildTilt(b) : nullptr;
    if (!b.room.Ok() || board == nullptr || wipe == nullptr || slider == nullptr)
    {
        if (error.empty())
            error = "an item cannot be built";
        return false;
    }
    check->board = Ref(board);
    check->wipeSurface = Ref(wipe);
    check->tiltSlider = Ref(slider);
    check->faceItems->Add(Ref<Game::PuzzleItem>(slider));
    check->checkpoint = System::String::FromUtf8("Mechanisms C");
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;
    if (broken && !BuildBroken(b, *check))
    {
        if (error.empty())
            error = "the broken items cannot be built";
        return false;
    }
    if (b.room.Ok() &&
        !MechanismsCTypewriterPart::Build(sink, ScriptClasses(), shapes, true, broken, built.typewriter, error))
        return false;
    return b.room.Ok();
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
    // Each touch: a polyline, each leg taking its frames; it ends the frame after its last point.
    struct Stroke
    {
        int first;
        std::vector<Vector3f> points;
        // One entry for each leg, so one fewer than the points, and above zero because it divides
        // the leg's progress.
        std::vector<int> frames;
    };
    // The first leg goes from a point to itself, holding the finger still for 2 frames before the
    // drag of 20, and the last holds it for 3 after. Block A's touch thus runs from frame 30 to 55
    // and ends at 56, before B's begins at 65.
    std::vector<Stroke> strokes = {
        {30, {built.blockA, built.blockA, built.blockAStop, built.blockAStop}, {2, 20, 3}},
        {65, {built.blockB, built.blockB, built.blockBStop, built.blockBStop}, {2, 20, 3}},
    };
    // The rub: five passes across the face, alternately right and left, stepping down between.
    Stroke rub{100, {}, {}};
    const float reach = built.wipeHalf * 0.8f;
    for (int pass = 0; pass < 5; ++pass)
    {
        // With a half side of 1.5 the passes lie at y 1.49, 0.995, 0.5, 0.005 and -0.49.
        const float y = built.wipeCentre.y + built.wipeHalf * 0.66f * (1.0f - 0.5f * float(pass));
        const float from = pass % 2 == 0 ? -reach : reach;
        // The short leg joining the last pass's end to this one's start; the first pass has none.
        // Ten points so get nine legs, 5 x 8 + 4 x 2 = 48 frames, from 100 to 148.
        if (pass > 0)
            rub.frames.push_back(2);
        rub.points.push_back(Vector3f(built.wipeCentre.x + from, y, built.wipeCentre.z));
        rub.points.push_back(Vector3f(built.wipeCentre.x - from, y, built.wipeCentre.z));
        rub.frames.push_back(8);
    }
    strokes.push_back(rub);
    // The typewriter's taps, each a finger held still.
    for (const auto& [first, at] : MechanismsCTypewriterPart::Taps(built.typewriter))
        strokes.push_back({first, {at, at}, {MechanismsCTypewriterPart::kTapFrames}});

    // The device tilted about its long axis, before the first touch: the bead runs towards its end.
    std::string lines;
    char line[96];
    // 0.5 and 0.866 are the sine and cosine of 30 degrees. No later line changes the reading.
    std::snprintf(line, sizeof line, "%d accel 0 -0.5 -0.866\n", 10 * kDefaultTicksPerFrame);
    lines += line;
    int id = 1;
    for (const Stroke& s : strokes)
    {
        int frame = s.first;
        for (size_t leg = 0; leg + 1 < s.points.size(); ++leg)
        {
            const int n = s.frames[leg];
            // Later legs skip their point 0, which is the last point of the leg before; sending it
            // twice would hold the finger for an extra frame.
            for (int i = leg == 0 ? 0 : 1; i <= n; ++i)
            {
                const Vector3f at = s.points[leg] + (s.points[leg + 1] - s.points[leg]) * (float(i) / float(n));
                Point p;
                if (!Project(camera, at, float(kScreenWidth), float(kScreenHeight), p))
                {
                    error = "a finger point is behind the camera";
                    return false;
                }
                // `frame` runs on across the legs, so it equals s.first for the first point alone.
                std::snprintf(line, sizeof line, "%d touch %d %s %.0f %.0f\n", frame * kDefaultTicksPerFrame, id,
                              frame == s.first ? "began" : "moved", p.x, p.y);
                lines += line;
                ++frame;
            }
        }
        const Vector3f last = s.points.back();
        Point p;
        // The result needs no test: the loop above has already projected this same point with
        // success.
        Project(camera, last, float(kScreenWidth), float(kScreenHeight), p);
        std::snprintf(line, sizeof line, "%d touch %d ended %.0f %.0f\n", frame * kDefaultTicksPerFrame, id, p.x, p.y);
        lines += line;
        ++id;
    }
    const std::string path = folder + "/mechanisms-c.touches";
    FILE* f = std::fopen(path.c_str(), "wb");
    // A short write shows in the count, and an error met when the buffer is flushed shows in
    // fclose, which the test below calls first so that an opened file is closed either way.
    const bool written = f != nullptr && std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
    if ((f != nullptr && std::fclose(f) != 0) || !written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace MechanismsCRoom
