#pragma once
// A board of sliding blocks that lays out its own grid: one GridCell per cell between the board's
// origin and its far corner (cell (i, j) is nodes[j + i x rows]), cells under an obstacle shut and
// every open cell linked to its open neighbours; each block takes its nearest cell. A touch goes to
// the first block under it, else to the camera; the board is solved once every target cell is
// empty, and each new best count of emptied targets plays the progress clip. A board of fewer than
// two columns or rows is reported at Start, builds nothing and is never solved; a target outside
// the grid is reported and left out.
#include "Game/Scripts/PuzzleItems/GridBlock.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_SLIDING_PIECES_TARGET_FIELDS(F)                                                                           \
    F(public, int32_t, column, )                                                                                       \
    F(public, int32_t, row, )
class PuzzleItemSlidingPiecesTarget final : public System::Object
{
    QV_CLASS(PuzzleItemSlidingPiecesTarget, System::Object)
    QV_FIELDS(PuzzleItemSlidingPiecesTarget, GAME_SLIDING_PIECES_TARGET_FIELDS)
};
#undef GAME_SLIDING_PIECES_TARGET_FIELDS

using GridBlockList = System::Collections::Generic::List<qv::Ref<GridBlock>>;
using SlidingPiecesTargetList = System::Collections::Generic::List<qv::Ref<PuzzleItemSlidingPiecesTarget>>;

#define GAME_PUZZLE_ITEM_SLIDING_PIECES_FIELDS(F)                                                                      \
    F(public, qv::Ref<GridBlockList>, pieces, qv::New<GridBlockList>())                                                \
    F(public, qv::Ref<TarvoEngine::Transform>, board, )                                                                \
    F(public, qv::Ref<TarvoEngine::Transform>, farCorner, )                                                            \
    F(public, int32_t, columns, )                                                                                      \
    F(public, int32_t, rows, )                                                                                         \
    F(public, int32_t, blockingLayers, )                                                                               \
    F(public, qv::Ref<SlidingPiecesTargetList>, targets, qv::New<SlidingPiecesTargetList>())                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, progressClip, )                                                         \
    F(public, qv::Ref<GridCellList>, nodes, qv::New<GridCellList>())                                                   \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                \
    F(protected_nonserialized, int32_t, bestCount, )                                                                   \
    F(private_nonserialized, bool, m_NoGrid, )
class PuzzleItemSlidingPieces final : public PuzzleItem
{
    QV_CLASS(PuzzleItemSlidingPieces, PuzzleItem)
    QV_FIELDS(PuzzleItemSlidingPieces, GAME_PUZZLE_ITEM_SLIDING_PIECES_FIELDS)
  public:
    using Target = PuzzleItemSlidingPiecesTarget;

    void Start();
    // To the first block the camera's ray through the touch hits, else to the camera.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void Update();
    qv::Ref<GridBlock> FindPiece(qv::Ref<System::String> name);
    qv::Ref<GridCell> FindNode(qv::Ref<System::String> name);
    // The cell at column i, row j; null outside the grid.
    qv::Ref<GridCell> Node(int32_t column, int32_t row);
    int32_t get_BestCount() const { return bestCount; }

  private:
    void BuildGrid();
    void ValidateLinks();
    void PlacePieces();
};
#undef GAME_PUZZLE_ITEM_SLIDING_PIECES_FIELDS
} // namespace Game
