#pragma once
// Sliding blocks on a grid of cells. A GridCell knows its four neighbours (0 -z, 1 +z, 2 -x, 3 +x in
// its own frame; the board or the scene links them), the block covering it and whether it is shut.
// A GridBlock covers its anchor cell and a run of cells along each neighbour direction; a finger
// drags it one axis at a time inside the free space around it, no faster than maxSpeed, it takes
// the nearest cell as its anchor as it goes and snaps onto the anchor when the finger lifts.
#include "Game/Scripts/PuzzleItems/PuzzleItemState.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
class GridBlock;
class GridCell;
using GridCellArray = qv::Array<qv::Ref<GridCell>>;
using GridCellList = System::Collections::Generic::List<qv::Ref<GridCell>>;
using GridKeyList = System::Collections::Generic::List<qv::Ref<System::String>>;

#define GAME_GRID_CELL_FIELDS(F)                                                                                       \
    F(public, qv::Ref<GridCellArray>, neighbours, GridCellArray::New(4))                                               \
    F(public, qv::Ref<GridBlock>, occupant, )                                                                          \
    F(public, bool, blocked, )
class GridCell final : public SaveableBehaviour
{
    QV_CLASS(GridCell, SaveableBehaviour)
    QV_FIELDS(GridCell, GAME_GRID_CELL_FIELDS)
  public:
    static constexpr int32_t kNeighbourCount = 4;
    // The neighbour in that direction, null when missing or out of 0-3.
    qv::Ref<GridCell> Neighbour(int32_t direction);
    // The neighbour exists, is open, and is free or covered by this same block.
    bool CanMove(qv::Ref<GridBlock> block, int32_t direction);
};
#undef GAME_GRID_CELL_FIELDS

#define GAME_GRID_BLOCK_STATE_FIELDS(F)                                                                                \
    F(public, qv::Ref<GridKeyList>, CellKeys, qv::New<GridKeyList>())                                                  \
    F(public, qv::Ref<System::String>, AnchorKey, )                                                                    \
    F(public, TarvoEngine::Vector3, LocalPosition, )
class GridBlockState final : public PuzzleItemState
{
    QV_CLASS(GridBlockState, PuzzleItemState)
    QV_FIELDS(GridBlockState, GAME_GRID_BLOCK_STATE_FIELDS)
};
#undef GAME_GRID_BLOCK_STATE_FIELDS

#define GAME_GRID_BLOCK_FIELDS(F)                                                                                      \
    F(public, qv::Ref<TarvoEngine::AudioClip>, dragClip, )                                                             \
    F(public, int32_t, extentBack, )                                                                                   \
    F(public, int32_t, extentForward, )                                                                                \
    F(public, int32_t, extentLeft, )                                                                                   \
    F(public, int32_t, extentRight, )                                                                                  \
    F(public, float, maxSpeed, 3.0f)                                                                                   \
    F(public, TarvoEngine::Vector3, dragPlaneNormal, )                                                                 \
    F(public, qv::Ref<GridCellList>, occupiedCells, qv::New<GridCellList>())                                           \
    F(public, qv::Ref<GridCell>, anchorCell, )                                                                         \
    F(public_nonserialized, qv::Ref<TarvoEngine::AudioSource>, audioSource, )                                          \
    F(public_nonserialized, TarvoEngine::Vector3, grabOffset, )
class GridBlock final : public SaveableBehaviour
{
    QV_CLASS(GridBlock, SaveableBehaviour)
    QV_FIELDS(GridBlock, GAME_GRID_BLOCK_FIELDS)
  public:
    using State = GridBlockState;
    // The scraping sound (silent until dragged), then onto the anchor.
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // Follows the finger inside the free space; a frame of time 0 moves nothing and is silent.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    // The cell becomes the anchor and the covered cells are marked again. A covered cell naming
    // another block, or a walk that leaves the grid, is asserted (the walk stops there).
    void Occupy(qv::Ref<GridCell> cell);
    // The point reachable this frame toward the world point: out of the anchor along one free
    // axis (the larger local offset), at most maxSpeed x frame time from where the block stands.
    TarvoEngine::Vector3 Constrain(TarvoEngine::Vector3 target);
    void SnapToAnchor();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Keys that no longer find a cell are skipped and the restored cells name this block (the ones
    // it left are cleared); an anchor key finding nothing warns and leaves the block unanchored; a
    // position that is not finite keeps the block as it is, with one error naming the save key.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // Where the camera's ray through the screen point meets the drag plane.
    bool DragPlaneRaycast(TarvoEngine::Vector2 screen, TarvoEngine::Vector3& hit);
    // Without an anchor the block lets its touches go.
    bool HasAnchor();
    void Mark(const qv::Ref<GridCell>& cell);
    // occupiedCells, made when the scene left it out.
    qv::Ref<GridCellList> Cells();
    int32_t Extent(int32_t direction) const;
};
#undef GAME_GRID_BLOCK_FIELDS
} // namespace Game
