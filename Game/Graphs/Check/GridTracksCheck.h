#pragma once
// The player's check of the grid-and-tracks room: at frame earlyFrame and at frame reportFrame it
// logs, prefixed "grid check: " and the moment, each block's anchor and covered cells
// ("block <name> anchor <cell> covers <cells>"), every cell's occupant in order ("occupants
// <cell>=<block or -> ..."), and each token's edge, parent and place on the screen ("token <name>
// on <nodeA> <nodeB> under <parent> at X Y px"); at frame saveFrame it asks the checkpoint-save
// node for a save (at `checkpoint`).
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/GridBlock.h"
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"

namespace Game
{
using GridBlockCheckArray = qv::Array<qv::Ref<GridBlock>>;
using GridCellCheckArray = qv::Array<qv::Ref<GridCell>>;
using TrackTokenCheckArray = qv::Array<qv::Ref<TrackSliderToken>>;

#define GAME_GRID_TRACKS_CHECK_FIELDS(F)                                                                               \
    F(public, qv::Ref<GridBlockCheckArray>, blocks, )                                                                  \
    F(public, qv::Ref<GridCellCheckArray>, cells, )                                                                    \
    F(public, qv::Ref<TrackTokenCheckArray>, tokens, )                                                                 \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, earlyFrame, 5)                                                                                  \
    F(public, int32_t, saveFrame, 260)                                                                                 \
    F(public, int32_t, reportFrame, 280)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class GridTracksCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GridTracksCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(GridTracksCheck, GAME_GRID_TRACKS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void Report(const char* moment);
};
#undef GAME_GRID_TRACKS_CHECK_FIELDS
} // namespace Game
