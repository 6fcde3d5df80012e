/*
 * Builds a room of draggable blocks and track tokens, then writes the finger strokes that play it.
 * BuildShapes adds the drawn boxes; Build finds them again by name, hangs them under plain
 * parents, adds scripts by index and links cells, nodes and tokens into the arrays the check
 * reads. WritePlaythrough projects world points through the camera that Build left in `Built` and
 * turns them into touch lines. The three have to run in that order, and the box names, the script
 * indices and the stroke coordinates must agree between them.
 */
#include "tools/datagen/content/GridTracksRoom.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Check/GridTracksCheck.h"
#include "Game/Scripts/PuzzleItems/GridBlock.h"
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"
#include "Game/Scripts/Scene/TextureFlipbook.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/GridFlipbookPart.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

#include <cmath>
#include <cstdio>

namespace GridTracksRoom
{
namespace
{
constexpr float kCameraDistance = 10.0f;
constexpr int kGridSize = 3;
// The tiles are 1.4 wide, which leaves a gap of 0.1 between them. The block faces above and the
// strokes in WritePlaythrough repeat positions that follow from this spacing as plain numbers, so
// they have to change with it.
constexpr float kCellSpacing = 1.5f;
const Vector3f kGridOrigin{-8.0f, -1.5f, 0.0f}; // cell 0-0; rows go up, columns right

struct Shape
{
    // Also the key by which Build looks the box up, so a renamed row needs the same name there.
    const char* name;
    Vector3f at;
    // Block B's 2.7 is one cell spacing, 1.5, plus block A's width of 1.2; its centre at x = -7.25
    // is midway between columns 0 and 1 at -8 and -6.5.
    Vector3f size;
    float rgb[3];
    // True for the pieces a finger drags, the block faces and the tokens; nodes and the blocker
    // have none.
    bool collider;
};
// The blocks' faces (children of the blocks), the track's nodes, the tokens and the blocker.
const Shape kShapes[] = {
    {"Grid.BlockA.Face", {-8.0f, -1.5f, 0.0f}, {1.2f, 1.2f, 0.4f}, {0.9f, 0.5f, 0.1f}, true},
    {"Grid.BlockB.Face", {-7.25f, 1.5f, 0.0f}, {2.7f, 1.2f, 0.4f}, {0.2f, 0.6f, 1.0f}, true},
    {"Track.L", {1.0f, -2.0f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Track.J", {4.0f, -2.0f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Track.R", {8.0f, -2.0f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Track.U", {4.0f, 2.0f, 0.0f}, {0.25f, 0.25f, 0.25f}, {0.6f, 0.6f, 0.6f}, false},
    {"Track.Token1", {2.0f, -2.0f, 0.0f}, {0.6f, 0.6f, 0.3f}, {0.3f, 0.9f, 0.3f}, true},
    {"Track.Token2", {6.0f, -2.0f, 0.0f}, {0.6f, 0.6f, 0.3f}, {0.9f, 0.9f, 0.2f}, true},
    {"Track.Blocker", {7.3f, -2.0f, 0.0f}, {0.2f, 0.8f, 0.2f}, {0.9f, 0.2f, 0.2f}, false},
};
// The cell shut to every block.
constexpr int kShutRow = 0, kShutColumn = 2;

// Cell 2-1 lies at (-8 + 1.5, -1.5 + 3, 0) = (-6.5, 1.5, 0). Indices are not checked against the
// grid.
Vector3f CellAt(int row, int column)
{
    return kGridOrigin + Vector3f(kCellSpacing * float(column), kCellSpacing * float(row), 0.0f);
}

// Row 0, column 2 gives "Grid.Cell02". With no separator the names are unique only while the
// indices have one digit: 1, 11 and 11, 1 would both end in "111".
std::string CellName(const char* prefix, int row, int column)
{
    return std::string(prefix) + std::to_string(row) + std::to_string(column);
}
} // namespace

// A class's position here is its value in the Script enum, and the components are added by that
// value. A new class therefore goes into the same place in both lists.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TouchReceiver::s_Type,    &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,   &PlayerCheck::TouchPickCheck::s_Type,
        &Game::GridTracksCheck::s_Type,  &Game::GridCell::s_Type,
        &Game::GridBlock::s_Type,        &Game::TrackNode::s_Type,
        &Game::TrackSliderToken::s_Type, &Game::TrackBlocker::s_Type,
        &Game::TextureFlipbook::s_Type,
    };
    return classes;
}

bool BuildShapes(SmokeRoom::Content& out, bool bad)
{
    // The tiles behind the cells, the shut one dark red.
    for (int row = 0; row < kGridSize; ++row)
        for (int column = 0; column < kGridSize; ++column)
        {
            const bool shut = row == kShutRow && column == kShutColumn;
            const float open[3] = {0.35f, 0.35f, 0.4f}, closed[3] = {0.4f, 0.05f, 0.05f};
            const std::string name = CellName("Grid.Tile", row, column);
            // The tile's front is at z = 0.3 - 0.05 = 0.25 and a block face's back at 0.2, so seen
            // from the camera at -z the blocks cover the tiles without touching them. No collider,
            // so a touch ray cannot stop at a tile.
            if (SmokeRoom::AddUnlitBox(out, name.c_str(), CellAt(row, column) + Vector3f(0.0f, 0.0f, 0.3f),
                                       {1.4f, 1.4f, 0.1f}, shut ? closed : open, false) == nullptr)
                return false;
        }
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    return GridFlipbookPart::BuildShapes(out, bad);
}

// Makes every object before the links that point to it, and tests `room.Ok()` before using
// pointers the builder returned.
bool Build(Sink& sink, const SmokeRoom::Content& shapes, bool bad, Built& built, std::string& error)
{
    // The builder is handed `error`, which is why the failed checks on it below return without
    // setting a reason.
    TouchRoomBuilder room(sink, shapes, error);

    GameObject& mainCamera =
        room.MainCamera("Grid.Camera", ColorRGBAf(0.08f, 0.1f, 0.12f, 1.0f), Vector3f(0.0f, 0.0f, -kCameraDistance));
    built.mainCamera = &mainCamera;

    // The controller's object: the touch-screen controls (ray mask 1), the controller, the check
    // of touches that reach no piece, and the grid check.
    Game::GameController* controller = nullptr;
    GameObject& controls =
        room.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera, controller);
    auto* check = room.Add<Game::GridTracksCheck>(controls, kCheck);
    if (!room.Ok())
        return false;

    // The cells, turned so that local +z is world up and local +y faces the camera; each is linked
    // to the neighbour its local frame sees in that direction (0 -z, 1 +z, 2 -x, 3 +x).
    Game::GridCell* cells[kGridSize][kGridSize] = {};
    // Filled row by row, so cell 1-2 sits at index 1 * 3 + 2 = 5.
    qv::Ref<Game::GridCellCheckArray> cellList = Game::GridCellCheckArray::New(kGridSize * kGridSize);
    GameObject* cellObjects[kGridSize][kGridSize] = {};
    // A first pass just makes the cells: cell 0-0 links to 1-0 and 0-1, which do not exist yet
    // when it is made.
    for (int row = 0; row < kGridSize; ++row)
        for (int column = 0; column < kGridSize; ++column)
        {
            GameObject& go = CreateGameObject(CellName("Grid.Cell", row, column).c_str(), {"Transform"});
            // A turn of -90 degrees about x takes local (0, 0, 1) to (0, 1, 0) and local (0, 1, 0)
            // to (0, 0, -1).
            go.QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(-1.5707964f, 0.0f, 0.0f)));
            sink.place(go, CellAt(row, column));
            cellObjects[row][column] = &go;
            cells[row][column] = room.Add<Game::GridCell>(go, kGridCell);
            if (!room.Ok())
                return false;
            cells[row][column]->blocked = row == kShutRow && column == kShutColumn;
            cellList->Data()[row * kGridSize + column] = cells[row][column];
        }
    // The second pass links. Every cell does so for itself, so a link between two cells is made
    // once from either side.
    for (int row = 0; row < kGridSize; ++row)
        for (int column = 0; column < kGridSize; ++column)
        {
            const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& step : steps)
            {
                const int r = row + step[0], c = column + step[1];
                // Entries beyond the edge are left as the array was made: corner 0-0 sets two, the
                // middle cell four.
                if (r < 0 || r >= kGridSize || c < 0 || c >= kGridSize)
                    continue;
                // From cell 0-0 the cell above is at about (0, 0, 1.5) in the local frame, which
                // gives index 1; the one to its right is at (1.5, 0, 0), index 3. Comparing the
                // larger axis keeps the small rounding errors of the rotation from choosing the
                // direction.
                const Vector3f local = cellObjects[row][column]->QueryTransform()->InverseTransformPoint(CellAt(r, c));
                const int index =
                    std::fabs(local.x) > std::fabs(local.z) ? (local.x < 0.0f ? 2 : 3) : (local.z < 0.0f ? 0 : 1);
                cells[row][column]->neighbours->Data()[index] = cells[r][c];
            }
        }

    // The blocks: plain objects on their anchors carrying their drawn faces; B covers two cells.
    const struct
    {
        const char* name;
        const char* face;
        // The anchor is the leftmost cell and `extentRight` the number of further cells: block B
        // at 2-0 also covers 2-1.
        int row, column, extentRight;
    } blockTable[] = {{"Grid.BlockA", "Grid.BlockA.Face", 0, 0, 0}, {"Grid.BlockB", "Grid.BlockB.Face", 2, 0, 1}};
    qv::Ref<Game::GridBlockCheckArray> blocks = Game::GridBlockCheckArray::New(2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& b = blockTable[i];
        GameObject& go = CreateGameObject(b.name, {"Transform"});
        sink.place(go, CellAt(b.row, b.column));
        GameObject* face = room.Shape(b.face);
        if (!room.Ok())
            return false;
        // The face keeps its drawn place, for B 0.75 to the right of its anchor. Keeping the local
        // position instead would add the anchor's offset a second time and put B's face at x = -8
        // - 7.25 = -15.25.
        face->QueryTransform()->SetParent(go.QueryTransform(), Transform::kWorldPositionStays);
        // The receiver goes on the anchor object, while the collider sits on the child face.
        room.Add(go, kTouchReceiver);
        auto* block = room.Add<Game::GridBlock>(go, kGridBlock);
        if (!room.Ok())
            return false;
        block->extentRight = b.extentRight;
        // The normal points back at the camera, so a drag stays in the plane of the grid.
        block->dragPlaneNormal = TarvoEngine::Vector3{0.0f, 0.0f, -1.0f};
        // Comes after the extent is set and the cells are linked, so both are in place when the
        // block takes its cell.
        block->Occupy(cells[b.row][b.column]);
        blocks->Data()[i] = block;
    }

    // The track: L - J - R under Tracks.Main, J - U with U under Tracks.Branch.
    GameObject& mainTrack = CreateGameObject("Tracks.Main", {"Transform"});
    sink.place(mainTrack, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& branchTrack = CreateGameObject("Tracks.Branch", {"Transform"});
    sink.place(branchTrack, Vector3f(0.0f, 0.0f, 0.0f));
    // Turns a drawn box into a track node under the given parent. A missing box gives null, so the
    // four calls below can share one check.
    auto node = [&](const char* name, GameObject& under) -> Game::TrackNode*
    {
        GameObject* go = room.Shape(name);
        if (go == nullptr)
            return nullptr;
        go->QueryTransform()->SetParent(under.QueryTransform(), Transform::kWorldPositionStays);
        return room.Add<Game::TrackNode>(*go, kTrackNode);
    };
    Game::TrackNode* l = node("Track.L", mainTrack);
    Game::TrackNode* j = node("Track.J", mainTrack);
    Game::TrackNode* r = node("Track.R", mainTrack);
    Game::TrackNode* u = node("Track.U", branchTrack);
    GameObject* blockerObject = room.Shape("Track.Blocker");
    // Has to come before the links, which dereference all four nodes.
    if (!room.Ok())
        return false;
    // Every connection is entered at both of its ends. J gets three neighbours, which makes it the
    // junction.
    l->Neighbours->Add(j);
    j->Neighbours->Add(l);
    j->Neighbours->Add(r);
    j->Neighbours->Add(u);
    r->Neighbours->Add(j);
    u->Neighbours->Add(j);
    blockerObject->QueryTransform()->SetParent(mainTrack.QueryTransform(), Transform::kWorldPositionStays);
    auto* blocker = room.Add<Game::TrackBlocker>(*blockerObject, kTrackBlocker);
    if (!room.Ok())
        return false;

    // The tokens, on L -> J and J -> R, pulled down gently when let go.
    const struct
    {
        const char* name;
        // The drawn position has to lie between the two nodes: token 1 at x = 2 is between 1 and
        // 4, token 2 at x = 6 between 4 and 8.
        Game::TrackNode *from, *to;
    } tokenTable[] = {{"Track.Token1", l, j}, {"Track.Token2", j, r}};
    qv::Ref<Game::TrackTokenCheckArray> tokens = Game::TrackTokenCheckArray::New(2);
    for (int i = 0; i < 2; ++i)
    {
        GameObject* go = room.Shape(tokenTable[i].name);
        if (!room.Ok())
            return false;
        go->QueryTransform()->SetParent(mainTrack.QueryTransform(), Transform::kWorldPositionStays);
        room.Add(*go, kTouchReceiver);
        auto* token = room.Add<Game::TrackSliderToken>(*go, kTrackToken);
        if (!room.Ok())
            return false;
        token->InitialFrom = tokenTable[i].from;
        token->InitialTo = tokenTable[i].to;
        token->gravity = -1.0f;
        token->restitution = 0.3f;
        token->drag = 0.5f;
        // Both tokens get the same blocker, though it stands on token 2's stretch, at x = 7.3
        // between J and R.
        token->blockers->Add(blocker);
        tokens->Data()[i] = token;
    }
    // Outside the loop, because the tokens refer to each other and both must exist.
    tokens->Data()[0]->otherTokens->Add(tokens->Data()[1]);
    tokens->Data()[1]->otherTokens->Add(tokens->Data()[0]);

    check->blocks = blocks;
    check->cells = cellList;
    check->tokens = tokens;
    check->checkpoint = System::String::FromUtf8("Grid and tracks");
    // Frame 5 is before the first finger lands at 10. The last one lifts at 251, so the save at
    // 260 and the report at 280 come after all the strokes.
    check->earlyFrame = kEarlyFrame;
    check->saveFrame = kSaveFrame;
    check->reportFrame = kReportFrame;
    // The flipbook part knows nothing of this room's script indices, so the lookup and the index
    // reach it through the two callbacks.
    if (room.Ok() && !GridFlipbookPart::Build([&](const char* name) { return room.Shape(name); },
                                              [&](GameObject& go) { return room.Add(go, kFlipbook); }, bad, error))
        return false;
    return room.Ok();
}

// Needs the `Built` of a Build that succeeded, as the pixels come from that camera. Stops at the
// first point that cannot be projected, before anything is saved.
bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    using namespace Playthrough;
    FixedCamera camera;
    if (!FixedCameraOf(built.mainCamera, camera))
    {
        error = "the main camera has no camera";
        return false;
    }
    // Each finger lands, holds still while the controller hands it to the piece, moves through its
    // legs (each eased at both ends), holds and lifts.
    struct Leg
    {
        Vector3f to;
        int frames;
    };
    struct Stroke
    {
        Vector3f from;
        std::vector<Leg> legs;
        // The frame of landing, then the frames held before and after the legs. A stroke ends at
        // first + hold + all leg frames + rest + 1.
        int first, hold, rest;
    } const strokes[] = {
        {{-7.25f, 1.5f, 0.0f}, {{{-5.75f, 1.5f, 0.0f}, 35}}, 10, 5, 15},                          // B one cell right
        {{-8.0f, -1.5f, 0.0f}, {{{-8.0f, 0.0f, 0.0f}, 30}}, 75, 5, 15},                           // A one cell up
        {{2.0f, -2.0f, 0.0f}, {{{4.0f, -2.0f, 0.0f}, 20}, {{4.0f, 2.0f, 0.0f}, 30}}, 135, 5, 10}, // token 1
        {{6.0f, -2.0f, 0.0f}, {{{8.5f, -2.0f, 0.0f}, 20}}, 215, 5, 10},                           // token 2
    };
    Replay replay;
    int id = 1;
    for (const Stroke& s : strokes)
    {
        // Adds one touch line, with the frame turned into ticks and the position rounded to whole
        // pixels. On a failed projection it adds nothing and returns false, which ends the loops
        // below through `ok`.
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
        // The frame is advanced before each line, so a finger has one line a frame, with no gaps.
        for (int i = 1; ok && i <= s.hold; ++i)
            ok = line(++frame, "moved", s.from);
        Vector3f at = s.from;
        for (const Leg& leg : s.legs)
        {
            // Starts at 1, since the hold has already written the starting point, and ends at t =
            // 1, exactly on the leg's target.
            for (int i = 1; ok && i <= leg.frames; ++i)
            {
                const float t = float(i) / float(leg.frames);
                // Smoothstep, with no speed at either end: for token 2 the fifth of 20 frames has
                // t = 0.25, eased = 0.0625 * 2.5 = 0.156, so x = 6 + 2.5 * 0.156 = 6.39.
                const float eased = t * t * (3.0f - 2.0f * t);
                ok = line(++frame, "moved", at + (leg.to - at) * eased);
            }
            // The next leg starts here, so token 1's finger slows to a stop on J before it turns
            // up the branch.
            at = leg.to;
        }
        for (int i = 1; ok && i <= s.rest; ++i)
            ok = line(++frame, "moved", at);
        // For block B this is frame 10 + 5 + 35 + 15 + 1 = 66, well before the next finger at 75.
        // Strokes must not overlap, as they are written one after another in frame order.
        ok = ok && line(++frame, "ended", at);
        if (!ok)
        {
            error = "a finger point is behind the camera";
            return false;
        }
        ++id;
    }
    // The stroke moments are read from the table, so they follow a changed start frame; the
    // indices depend on the order of its rows.
    replay.moments = {{"blockB", strokes[0].first}, {"blockA", strokes[1].first}, {"token1", strokes[2].first},
                      {"token2", strokes[3].first}, {"save", kSaveFrame},         {"report", kReportFrame}};
    return Save(replay, folder, "grid", error);
}
} // namespace GridTracksRoom
