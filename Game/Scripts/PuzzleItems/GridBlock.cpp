/*
 * Drags a block across a grid of cells while keeping track of which cells it covers. The touch
 * handlers project the finger onto a plane through the block, Constrain turns that point into a
 * permitted position for the frame, and OnTouchUpdate passes the anchor on through Occupy once a
 * neighbouring cell is nearer. Coverage is held on both sides, in the block's occupiedCells and in
 * the cells' occupant, so Occupy and LoadState have to change the two together. CanMove reads
 * occupant, which is how one block keeps another out of its cells. Without a live anchor a drag
 * does nothing.
 */
#include "Game/Scripts/PuzzleItems/GridBlock.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::GridCell, "", "GridCell")
{
    t.Method<&GridCell::CanMove>("CanMove");
}
QV_DEFINE_TYPE(Game::GridBlockState, "", "GridBlockState") {}
QV_DEFINE_TYPE(Game::GridBlock, "", "GridBlock")
{
    t.Method<&GridBlock::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GridBlock::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&GridBlock::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&GridBlock::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&GridBlock::Occupy>("Occupy");
    t.Method<&GridBlock::Constrain>("Constrain");
    t.Method<&GridBlock::SnapToAnchor>("SnapToAnchor");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// Compares by identity, not by key; LoadState uses it both to drop duplicates and to tell which
// cells the block keeps.
bool GridListHolds(const qv::Ref<GridCellList>& list, const GridCell* cell)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).get() == cell)
            return true;
    return false;
}

void GridLogError(const char* text, const qv::Ref<System::String>& key, const qv::Ref<TarvoEngine::Object>& context)
{
    TarvoEngine::Debug::LogError(System::String::FromUtf8(std::string(text) + (key.IsNull() ? "" : key->ToUtf8())),
                                 context);
}
} // namespace

qv::Ref<GridCell> GridCell::Neighbour(int32_t direction)
{
    if (neighbours.IsNull() || direction < 0 || direction >= neighbours->Length())
        return nullptr;
    // A neighbour that is no longer live comes back as null, so callers need only a null test.
    qv::Ref<GridCell> n = neighbours->Data()[direction];
    return qv::IsLive(n.get()) ? n : nullptr;
}

bool GridCell::CanMove(qv::Ref<GridBlock> block, int32_t direction)
{
    qv::Ref<GridCell> n = Neighbour(direction);
    if (n.IsNull() || n->blocked)
        return false;
    // A block must not obstruct itself: when it covers two cells in a row, the first cell's
    // neighbour is occupied by the same block and still counts as free.
    return !qv::IsLive(n->occupant.get()) || n->occupant.get() == block.get();
}

qv::Ref<GridCellList> GridBlock::Cells()
{
    if (occupiedCells.IsNull())
        occupiedCells = qv::New<GridCellList>();
    return occupiedCells;
}

void GridBlock::Start()
{
    audioSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    audioSource->set_playOnAwake(false);
    audioSource->set_clip(dragClip);
    audioSource->set_volume(0.0f);
    SnapToAnchor();
}

bool GridBlock::HasAnchor()
{
    if (qv::IsLive(anchorCell.get()))
        return true;
    if (qv::Ref<TouchReceiver> receiver = get_gameObject()->GetComponent<TouchReceiver>(); qv::IsLive(receiver.get()))
        receiver->ReleaseAllTouches();
    GameDebug::AssertAndWarn(Names::kGridBlockNoAnchor, get_gameObject());
    return false;
}

bool GridBlock::DragPlaneRaycast(TarvoEngine::Vector2 screen, Vector3& hit)
{
    TarvoEngine::Ray ray{};
    if (!MainCameraRay(screen, ray))
        return false;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The normal is given in the block's own frame and the plane passes through its current
    // position, so the plane turns and moves with the block.
    TarvoEngine::Plane plane = TarvoEngine::Plane::Make(t->TransformDirection(dragPlaneNormal), t->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return false;
    hit = ray.get_origin() + ray.get_direction() * distance;
    // The hit is written before this test, so callers may use it only when the result is true.
    return TarvoEngine::IsFinite(hit);
}

void GridBlock::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (!HasAnchor())
        return;
    if (qv::IsLive(audioSource.get()))
    {
        // The clip starts at volume zero and runs through the whole touch; OnTouchUpdate then only
        // has to adjust the volume.
        audioSource->set_volume(0.0f);
        audioSource->Play();
    }
    Vector3 hit;
    // Keeps the grabbed point under the finger. With the block at 2.0 and the hit at 2.3 the
    // offset is 0.3, so a later hit at 2.8 asks for 2.5 rather than making the block jump.
    if (DragPlaneRaycast(touch->pixelPosition, hit))
        grabOffset = hit - get_transform()->get_position();
}

void GridBlock::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (!HasAnchor())
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    Vector3 hit;
    if (!(dt > 0.0f) || !DragPlaneRaycast(touch->pixelPosition, hit))
    {
        // A paused clock (or a ray along the plane) holds the block where it is, and silent.
        if (qv::IsLive(audioSource.get()))
            audioSource->set_volume(0.0f);
        return;
    }
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const Vector3 before = t->get_position();
    const Vector3 moved = Constrain(hit - grabOffset);
    t->set_position(moved);

    // Strictly nearer only, so the anchor wins a tie and the neighbours count in index order.
    qv::Ref<GridCell> nearest = anchorCell;
    // Squared distances are enough for a comparison. With cells 1 apart and the block 0.6 along,
    // the anchor scores 0.36 and the neighbour 0.16, so the neighbour takes over.
    float best = (anchorCell->get_transform()->get_position() - moved).get_sqrMagnitude();
    for (int32_t i = 0; i < GridCell::kNeighbourCount; ++i)
        if (qv::Ref<GridCell> n = anchorCell->Neighbour(i); !n.IsNull())
            if (const float d = (n->get_transform()->get_position() - moved).get_sqrMagnitude(); d < best)
            {
                best = d;
                nearest = n;
            }
    // Occupy clears and marks every covered cell again, so it runs only when the anchor really
    // changes.
    if (nearest.get() != anchorCell.get())
        Occupy(nearest);
    if (qv::IsLive(audioSource.get()))
        audioSource->set_volume(TarvoEngine::Mathf::Clamp01(Vector3::Distance(before, moved) / dt));
}

void GridBlock::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    SnapToAnchor();
    if (qv::IsLive(audioSource.get()))
        audioSource->Stop();
}

void GridBlock::SnapToAnchor()
{
    if (qv::IsLive(anchorCell.get()))
        get_transform()->set_position(anchorCell->get_transform()->get_position());
}

int32_t GridBlock::Extent(int32_t direction) const
{
    // The order must match the neighbour directions 0 to 3. The index is not checked here, so
    // callers must pass one below kNeighbourCount.
    const int32_t extents[GridCell::kNeighbourCount] = {extentBack, extentForward, extentLeft, extentRight};
    return extents[direction];
}

void GridBlock::Mark(const qv::Ref<GridCell>& cell)
{
    // Writes both sides of the link; the cell must be live and occupiedCells must already exist.
    cell->occupant = this;
    occupiedCells->Add(cell);
}

void GridBlock::Occupy(qv::Ref<GridCell> cell)
{
    // Old marks go before new ones are set, because the two sets can overlap and a cell left
    // behind would go on blocking other blocks. Calling Cells() in the condition also creates a
    // missing list, which the direct uses of occupiedCells below rely on.
    for (int32_t i = 0; i < Cells()->get_Count(); ++i)
    {
        qv::Ref<GridCell> covered = occupiedCells->get_Item(i);
        if (!qv::IsLive(covered.get()))
            continue;
        if (covered->occupant.get() != this)
            GameDebug::AssertAndWarn(Names::kGridCellOtherOccupant, covered->get_gameObject());
        covered->occupant = nullptr;
    }
    occupiedCells->Clear();
    // Assigned before the live test, so passing null frees the covered cells and leaves the block
    // unanchored.
    anchorCell = cell;
    if (!qv::IsLive(cell.get()))
        return;
    Mark(cell);
    for (int32_t direction = 0; direction < GridCell::kNeighbourCount; ++direction)
    {
        // Each run starts again from the anchor, so the covered shape is a cross and not a filled
        // rectangle. An extentRight of 2 marks the anchor and the next two cells in direction 3.
        qv::Ref<GridCell> at = cell;
        for (int32_t step = 0; step < Extent(direction); ++step)
        {
            at = at->Neighbour(direction);
            if (at.IsNull())
            {
                GameDebug::AssertAndWarn(Names::kGridBlockLeavesGrid, get_gameObject());
                break;
            }
            Mark(at);
        }
    }
}

Vector3 GridBlock::Constrain(Vector3 target)
{
    if (!qv::IsLive(anchorCell.get()))
        return get_transform()->get_position();
    qv::Ref<TarvoEngine::Transform> anchor = anchorCell->get_transform();
    Vector3 local = anchor->InverseTransformPoint(target);
    // A direction stays open only if every covered cell can move that way. For a block covering
    // its anchor and one cell to the right, a shut cell beyond the right one closes direction 3,
    // although the anchor alone would allow it.
    bool open[GridCell::kNeighbourCount] = {true, true, true, true};
    for (int32_t i = 0; i < Cells()->get_Count(); ++i)
        if (qv::Ref<GridCell> covered = occupiedCells->get_Item(i); qv::IsLive(covered.get()))
            for (int32_t direction = 0; direction < GridCell::kNeighbourCount; ++direction)
                open[direction] = open[direction] && covered->CanMove(this, direction);
    // Zero is the anchor itself, so a closed side cuts off only the offset beyond it: with
    // direction 0 closed, a local z of -0.4 becomes 0 while 0.4 is kept.
    if (!open[0])
        local.z = std::fmax(local.z, 0.0f);
    if (!open[1])
        local.z = std::fmin(local.z, 0.0f);
    if (!open[2])
        local.x = std::fmax(local.x, 0.0f);
    if (!open[3])
        local.x = std::fmin(local.x, 0.0f);
    // Keeps the larger offset and drops the other, so (0.3, 0.5) in x and z becomes (0, 0.5);
    // equal offsets go to z.
    const Vector3 goal =
        std::fabs(local.x) > std::fabs(local.z) ? Vector3{local.x, 0.0f, 0.0f} : Vector3{0.0f, 0.0f, local.z};

    // The speed bound holds for the path the block travels this frame: a change of axis runs back
    // through the anchor first, so the block never cuts a corner into a cell it may not cover.
    Vector3 from = anchor->InverseTransformPoint(get_transform()->get_position());
    // The goal has no height either, so the result stays in the anchor's local plane.
    from.y = 0.0f;
    float budget = maxSpeed * TarvoEngine::Time::get_deltaTime();
    if (!(budget > 0.0f) || !std::isfinite(budget))
        budget = 0.0f;
    constexpr float kOnAxis = 1e-5f;
    const bool offX = std::fabs(from.x) > kOnAxis, offZ = std::fabs(from.z) > kOnAxis;
    // The way leads through the anchor when the goal lies on one axis while the block is still off
    // the other, or when the block is off both.
    const bool turns = (goal.x != 0.0f && offZ) || (goal.z != 0.0f && offX) || (offX && offZ);
    Vector3 step;
    // Example with a budget of 0.06, the block at x 0.04 and the goal at z 0.5: 0.04 is spent
    // going back to the anchor and 0.02 is left along z. With a budget of 0.03 the block only gets
    // back to x 0.01.
    if (!turns)
        step = from + Vector3::ClampMagnitude(goal - from, budget);
    else if (const float back = from.get_magnitude(); budget <= back)
        step = from - from.get_normalized() * budget;
    else
        step = Vector3::ClampMagnitude(goal, budget - back);
    return anchor->TransformPoint(step);
}

qv::Ref<SavedState> GridBlock::CreateState()
{
    return qv::New<State>();
}

void GridBlock::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->CellKeys = qv::New<GridKeyList>();
    for (int32_t i = 0; i < Cells()->get_Count(); ++i)
        s->CellKeys->Add(SaveKey::GetPath(occupiedCells->get_Item(i)));
    s->AnchorKey = SaveKey::GetPath(anchorCell);
    s->LocalPosition = get_transform()->get_localPosition();
}

void GridBlock::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Tested before anything is changed, so a rejected record leaves cells, anchor and position
    // untouched.
    if (!TarvoEngine::IsFinite(s->LocalPosition))
    {
        GridLogError(Names::kGridBlockBadRecord, GetKey(), this);
        return;
    }
    // A key of a component that is not a cell (the scene changed) counts as not found.
    qv::Ref<GridCellList> restored = qv::New<GridCellList>();
    if (!s->CellKeys.IsNull())
        for (int32_t i = 0; i < s->CellKeys->get_Count(); ++i)
            if (qv::Ref<GridCell> cell = qv::As<GridCell>(SaveKey::FindByPath(s->CellKeys->get_Item(i)));
                qv::IsLive(cell.get()) && !GridListHolds(restored, cell.get()))
                restored->Add(cell);
    // Only cells that still name this block are cleared; one that another block has claimed in the
    // meantime keeps its new occupant.
    for (int32_t i = 0; i < Cells()->get_Count(); ++i)
        if (qv::Ref<GridCell> left = occupiedCells->get_Item(i);
            qv::IsLive(left.get()) && left->occupant.get() == this && !GridListHolds(restored, left.get()))
            left->occupant = nullptr;
    occupiedCells = restored;
    // The list holds live cells only, so no further test is needed here.
    for (int32_t i = 0; i < restored->get_Count(); ++i)
        restored->get_Item(i)->occupant = this;
    anchorCell = qv::As<GridCell>(SaveKey::FindByPath(s->AnchorKey));
    if (!qv::IsLive(anchorCell.get()))
    {
        anchorCell = nullptr;
        TarvoEngine::Debug::LogWarning(
            System::String::FromUtf8(std::string(Names::kGridBlockUnknownAnchor) + GetKey()->ToUtf8()), this);
    }
    // The saved position is set as it was, not snapped, so a record taken in the middle of a drag
    // keeps its offset from the anchor.
    get_transform()->set_localPosition(s->LocalPosition);
}
} // namespace Game
