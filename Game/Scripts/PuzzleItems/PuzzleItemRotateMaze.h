#pragma once
// A maze of corners on a turnable board with a token dragged along the track to a goal corner. The
// board is the first PuzzleItemRotate among the children (the corners hang under it, so turning it
// turns the track); the token is the RotateMazeToken among them. The maze's receiver hands a touch
// on the token to the token, else on the board to the board, else to the camera's receiver, and
// wakes all three; they sleep again after the first frame in which the board rests and no finger
// holds the maze or the token. Reaching the goal solves it once. The token's segment is saved by
// its corners' names (the first corner of a name wins). A maze without board or token is warned
// about, switched off, and hands its touches to the camera.
#include "Game/Scripts/PuzzleItems/RotateMazeToken.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTATE_MAZE_STATE_FIELDS(F)                                                                   \
    F(public, qv::Ref<System::String>, fromCorner, )                                                                   \
    F(public, qv::Ref<System::String>, toCorner, )                                                                     \
    F(public, float, position, )
class PuzzleItemRotateMazeState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemRotateMazeState, PuzzleItemState)
    QV_FIELDS(PuzzleItemRotateMazeState, GAME_PUZZLE_ITEM_ROTATE_MAZE_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_ROTATE_MAZE_STATE_FIELDS

#define GAME_PUZZLE_ITEM_ROTATE_MAZE_FIELDS(F)                                                                         \
    F(public, qv::Ref<RotateMazeCorner>, goalCorner, )                                                                 \
    F(protected_nonserialized, qv::Ref<RotateMazeCornerList>, corners, )                                               \
    F(protected_nonserialized, qv::Ref<PuzzleItemRotate>, board, )                                                     \
    F(protected_nonserialized, qv::Ref<RotateMazeToken>, token, )                                                      \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                \
    F(private_nonserialized, bool, m_Broken, )                                                                         \
    F(private_nonserialized, int32_t, m_Stamp, )                                                                       \
    F(private_nonserialized, bool, m_PlacesTaken, )
class PuzzleItemRotateMaze final : public PuzzleItem
{
    QV_CLASS(PuzzleItemRotateMaze, PuzzleItem)
    QV_FIELDS(PuzzleItemRotateMaze, GAME_PUZZLE_ITEM_ROTATE_MAZE_FIELDS)
  public:
    using State = PuzzleItemRotateMazeState;

    void Start();
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // True (and solved) for the goal corner.
    bool IsGoal(qv::Ref<RotateMazeCorner> corner);
    // The first corner of that game-object name, or null.
    qv::Ref<RotateMazeCorner> FindCorner(qv::Ref<System::String> name);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

    const qv::Ref<RotateMazeCornerList>& get_Corners() const { return corners; }
    const qv::Ref<PuzzleItemRotate>& get_Board() const { return board; }
    const qv::Ref<RotateMazeToken>& get_Token() const { return token; }
    bool get_Broken() const { return m_Broken; }

  private:
    void HandToCamera(const qv::Ref<TouchInfo>& touch);
};
#undef GAME_PUZZLE_ITEM_ROTATE_MAZE_FIELDS
} // namespace Game
