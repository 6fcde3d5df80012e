/*
 * Runs a board of sliding pieces that is solved when no piece is left on any valid target cell.
 * Start lays out the grid, links free neighbouring cells, checks the links and only then puts each
 * piece into its nearest cell, since placing needs the finished cells. A touch on the board is
 * handed on to the piece under it, and Update merely reads the cells' occupants. Without a usable
 * grid m_NoGrid is set, Node finds nothing and Update does no work.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSlidingPieces.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <limits>
#include <string>

// Serializable, so scenes carry the targets.
QV_DEFINE_TYPE_FULL(Game::PuzzleItemSlidingPiecesTarget, "", "Target", &Game::PuzzleItemSlidingPieces::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::PuzzleItemSlidingPieces, "", Game::Names::kPuzzleItemSlidingPiecesClass)
{
    t.Method<&PuzzleItemSlidingPieces::Start>("Start");
    t.Method<&PuzzleItemSlidingPieces::Update>("Update");
    t.Method<&PuzzleItemSlidingPieces::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSlidingPieces::FindPiece>("FindPiece");
    t.Method<&PuzzleItemSlidingPieces::FindNode>("FindNode");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemSlidingPieces::Start()
{
    PuzzleItem::Start();
    BuildGrid();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    ValidateLinks();
    PlacePieces();
    // Skipped without a grid, as BuildGrid has already reported that and Node would fail for each
    // target.
    for (int32_t t = 0; !m_NoGrid && t < targets->get_Count(); ++t)
        if (qv::Ref<Target> target = targets->get_Item(t);
            target.IsNull() || Node(target->column, target->row).IsNull())
            GameDebug::AssertAndWarn(Names::kSlidingPiecesBadTarget, get_gameObject());
    if (!qv::IsLive(board.get()))
        return;
    const Vector3 up = board->get_up();
    // The board's up direction is stored in the piece's own space, so it turns with the piece.
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        if (qv::Ref<GridBlock> piece = pieces->get_Item(i); qv::IsLive(piece.get()))
            piece->dragPlaneNormal = piece->get_transform()->InverseTransformDirection(up);
}

void PuzzleItemSlidingPieces::BuildGrid()
{
    nodes = qv::New<GridCellList>();
    if (!qv::IsLive(board.get()) || !qv::IsLive(farCorner.get()) || columns < 2 || rows < 2)
    {
        m_NoGrid = true;
        GameDebug::AssertAndWarn(Names::kSlidingPiecesNoGrid, get_gameObject());
        return;
    }
    qv::Ref<TarvoEngine::GameObject> holder =
        TarvoEngine::GameObject::Create(System::String::FromUtf8(Names::kSlidingPiecesCellHolder));
    holder->get_transform()->set_parent(get_transform());
    const Vector3 corner = board->InverseTransformPoint(farCorner->get_position());
    const Vector3 up = board->get_up();
    // The board's origin is cell (0, 0) and farCorner the last cell, so there is one gap fewer
    // than there are columns: 5 columns and corner.x 8 give dx 2 and cells at 0, 2, 4, 6 and 8.
    // The minimum of 2 checked above keeps the divisor from being 0.
    const float dx = corner.x / float(columns - 1);
    const float dz = corner.z / float(rows - 1);
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t j = 0; j < rows; ++j)
        {
            const Vector3 at = board->TransformPoint(Vector3{dx * float(i), 0.0f, dz * float(j)});
            const std::string name = std::string(Names::kSlidingPiecesCellName) + std::to_string(i) +
                                     Names::kSlidingPiecesCellSeparator + std::to_string(j);
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(System::String::FromUtf8(name));
            qv::Ref<GridCell> cell = go->AddComponent<GridCell>();
            qv::Ref<TarvoEngine::Transform> t = go->get_transform();
            t->set_parent(holder->get_transform());
            t->set_position(at);
            t->set_localRotation(board->get_rotation());
            // Looks from 1 above the cell to 1 below it, once, at start-up: obstacles that move
            // later do not change the grid. A piece whose collider is on blockingLayers would
            // block the cell it stands on.
            cell->blocked = TarvoEngine::Physics::Raycast(at + up, up * -1.0f, 2.0f, blockingLayers);
            // Blocked cells are added too. Node's index relies on this order, rows running
            // fastest, with no gaps.
            nodes->Add(cell);
        }
    // The four directions in the cells' order: previous row, next row, previous column, next column.
    const int32_t di[4] = {0, 0, -1, 1}, dj[4] = {-1, 1, 0, 0};
    // A second pass, because a link can only be made once both cells exist. Blocked cells get no
    // links in or out, and at the board's edge Node returns null and the slot is left alone.
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t j = 0; j < rows; ++j)
        {
            qv::Ref<GridCell> cell = Node(i, j);
            if (cell->blocked)
                continue;
            for (int32_t d = 0; d < GridCell::kNeighbourCount; ++d)
                if (qv::Ref<GridCell> other = Node(i + di[d], j + dj[d]); !other.IsNull() && !other->blocked)
                    cell->neighbours->Data()[d] = other;
        }
}

qv::Ref<GridCell> PuzzleItemSlidingPieces::Node(int32_t column, int32_t row)
{
    // The row test is needed besides the index test: with 4 rows, (0, 4) would give index 4, which
    // is cell (1, 0). A valid (2, 1) gives 1 + 2 * 4 = 9.
    if (m_NoGrid || column < 0 || row < 0 || column >= columns || row >= rows)
        return nullptr;
    const int32_t index = row + column * rows;
    return index < nodes->get_Count() ? nodes->get_Item(index) : nullptr;
}

void PuzzleItemSlidingPieces::ValidateLinks()
{
    for (int32_t n = 0; n < nodes->get_Count(); ++n)
    {
        qv::Ref<GridCell> cell = nodes->get_Item(n);
        for (int32_t d = 0; d < GridCell::kNeighbourCount; ++d)
        {
            qv::Ref<GridCell> other = cell->Neighbour(d);
            if (other.IsNull())
                continue;
            // The way back may sit in any slot of the other cell. A one-way link is only logged,
            // not mended; BuildGrid links free cells both ways, so this guards changes made there.
            bool back = false;
            for (int32_t e = 0; e < GridCell::kNeighbourCount && !back; ++e)
                back = other->Neighbour(e).get() == cell.get();
            if (!back)
                TarvoEngine::Debug::LogError(System::String::Concat(
                    System::String::FromUtf8(Names::kSlidingPiecesNoBackLink), cell->get_gameObject()->get_name(),
                    System::String::FromUtf8(Names::kSlidingPiecesNoBackLinkTo), other->get_gameObject()->get_name()));
        }
    }
}

void PuzzleItemSlidingPieces::PlacePieces()
{
    // Clears old occupants first, so that a repeated placing starts from an empty board.
    for (int32_t n = 0; n < nodes->get_Count(); ++n)
        nodes->get_Item(n)->occupant = nullptr;
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
    {
        qv::Ref<GridBlock> piece = pieces->get_Item(i);
        if (!qv::IsLive(piece.get()))
            continue;
        const Vector3 p = piece->get_transform()->get_position();
        qv::Ref<GridCell> nearest;
        float best = std::numeric_limits<float>::max();
        for (int32_t n = 0; n < nodes->get_Count(); ++n)
        {
            qv::Ref<GridCell> cell = nodes->get_Item(n);
            // Squared distances order cells just as distances do. On a tie the earlier cell in the
            // list wins, the one with the lower column, then the lower row.
            const float d = (cell->get_transform()->get_position() - p).get_sqrMagnitude();
            if (d < best)
                best = d, nearest = cell;
        }
        // Reached when the grid has no cells, so without a grid each live piece is reported here.
        if (nearest.IsNull())
        {
            GameDebug::AssertAndWarn(Names::kSlidingPiecesNoCell, piece->get_gameObject());
            continue;
        }
        piece->Occupy(nearest);
        piece->SnapToAnchor();
    }
}

void PuzzleItemSlidingPieces::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (!qv::IsLive(touchReceiver.get()))
        return;
    if (TarvoEngine::Ray ray{}; MainCameraRay(touch, ray))
    {
        for (int32_t i = 0; i < pieces->get_Count(); ++i)
        {
            qv::Ref<GridBlock> piece = pieces->get_Item(i);
            if (!qv::IsLive(piece.get()))
                continue;
            qv::Ref<TarvoEngine::Collider> collider = piece->get_gameObject()->GetComponent<TarvoEngine::Collider>();
            qv::Ref<TouchReceiver> receiver = piece->get_gameObject()->GetComponent<TouchReceiver>();
            TarvoEngine::RaycastHit hit{};
            // Each collider is tested by itself, so other objects in front do not matter, and list
            // order decides if two pieces are hit. The touch belongs to the piece's receiver after
            // the transfer, hence the return.
            if (qv::IsLive(collider.get()) && qv::IsLive(receiver.get()) &&
                collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity))
            {
                touchReceiver->TransferTouch(touch, receiver);
                return;
            }
        }
    }
    // Reached when no piece was hit or the camera gave no ray: the touch goes to the camera's
    // receiver, or stays here if there is none.
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<TouchReceiver> cameraReceiver =
        qv::IsLive(controller.get()) ? controller->get_CameraTouchReceiver() : nullptr;
    if (!cameraReceiver.IsNull())
        touchReceiver->TransferTouch(touch, cameraReceiver);
}

void PuzzleItemSlidingPieces::Update()
{
    if (m_NoGrid)
        return;
    int32_t empty = 0, counted = 0;
    for (int32_t t = 0; t < targets->get_Count(); ++t)
    {
        qv::Ref<Target> target = targets->get_Item(t);
        qv::Ref<GridCell> cell = target.IsNull() ? nullptr : Node(target->column, target->row);
        if (cell.IsNull())
            continue; // reported at Start
        // Only targets on the grid count: with 3 targets, one of them off the grid, 2 empty cells
        // solve the puzzle.
        ++counted;
        if (!qv::IsLive(cell->occupant.get()))
            ++empty;
    }
    // bestCount only rises, so the clip marks new progress: going from 2 empty targets to 1 and
    // back to 2 stays silent, reaching 3 plays it.
    if (empty > bestCount)
    {
        if (!progressClip.IsNull())
            SoundPool::PlayClip(progressClip, nullptr, 1.0f);
        bestCount = empty;
    }
    if (empty == counted)
        Solve();
}

qv::Ref<GridBlock> PuzzleItemSlidingPieces::FindPiece(qv::Ref<System::String> name)
{
    // The first live piece of that name wins; null if there is none.
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        if (qv::Ref<GridBlock> piece = pieces->get_Item(i);
            qv::IsLive(piece.get()) && System::String::Equals(piece->get_gameObject()->get_name(), name))
            return piece;
    return nullptr;
}

qv::Ref<GridCell> PuzzleItemSlidingPieces::FindNode(qv::Ref<System::String> name)
{
    // Matches the names BuildGrid composed, with the column before the row.
    for (int32_t n = 0; n < nodes->get_Count(); ++n)
        if (qv::Ref<GridCell> cell = nodes->get_Item(n);
            System::String::Equals(cell->get_gameObject()->get_name(), name))
            return cell;
    return nullptr;
}
} // namespace Game
