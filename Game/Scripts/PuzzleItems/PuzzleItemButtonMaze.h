#pragma once
// A path puzzle on a grid of pressable tiles (TurnToken). The player presses tiles from the start
// tile on, neighbour after neighbour, then the enter plate (PushPlate): the tiles flip up one after
// another and the token (PathMover) walks onto each. A path that holds the whole solution (LinkSet)
// solves the maze (extra tiles pop back up); any other walk undoes itself back to the start. Room
// graphs choose the start tile and solution (SetPuzzle), ask for the start's neighbour hint and
// play two reveal sequences. A walk that SetPuzzle replaced ignores its late completions; a saved
// start tile or solution that no longer resolves keeps the scene's (reported, naming the name).
#include "Game/Core/Mechanisms/TokenPath.h"

namespace Game
{
#define GAME_BUTTON_MAZE_STATE_FIELDS(F)                                                                               \
    F(public, qv::Ref<System::String>, startButtonName, )                                                              \
    F(public, qv::Ref<System::String>, solutionName, )                                                                 \
    F(public, bool, hintActive, )
// Written as "PuzzleItemButtonMaze.State".
class PuzzleItemButtonMazeState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemButtonMazeState, PuzzleItemState)
    QV_FIELDS(PuzzleItemButtonMazeState, GAME_BUTTON_MAZE_STATE_FIELDS)
};
#undef GAME_BUTTON_MAZE_STATE_FIELDS

using TurnTokenArray = qv::Array<qv::Ref<TurnToken>>;
using TurnTokenList = System::Collections::Generic::List<qv::Ref<TurnToken>>;

// The maze's solveSounds are the base's field: one clip of them is played by index when the maze
// solves (the base's play-them-all is left out for it).
#define GAME_PUZZLE_ITEM_BUTTON_MAZE_FIELDS(F)                                                                         \
    F(public, qv::Ref<TurnTokenArray>, buttons, )                                                                      \
    F(public, qv::Ref<TurnToken>, startButton, )                                                                       \
    F(public, qv::Ref<PushPlate>, enterButton, )                                                                       \
    F(public, qv::Ref<LinkSet>, solution, )                                                                            \
    F(public, qv::Ref<PathMover>, token, )                                                                             \
    F(public, qv::Ref<TurnTokenArray>, revealSequenceA, )                                                              \
    F(public, qv::Ref<TurnTokenArray>, revealSequenceB, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, TilesRevealed, )                                                        \
    F(protected_nonserialized, qv::Ref<TurnTokenList>, path, qv::New<TurnTokenList>())                                 \
    F(protected_nonserialized, bool, pathCorrect, )                                                                    \
    F(protected_nonserialized, bool, hintActive, true)                                                                 \
    F(protected_nonserialized, int32_t, step, )                                                                        \
    F(protected_nonserialized, int32_t, revealIndexA, )                                                                \
    F(protected_nonserialized, int32_t, revealIndexB, )                                                                \
    F(public, int32_t, solveSoundIndex, )                                                                              \
    F(protected_nonserialized, int32_t, walk, )                                                                        \
    F(protected_nonserialized, bool, walking, )                                                                        \
    F(protected_nonserialized, bool, flipping, )                                                                       \
    F(protected_nonserialized, bool, emptyPathReported, )
class PuzzleItemButtonMaze : public PuzzleItem
{
    QV_CLASS(PuzzleItemButtonMaze, PuzzleItem)
    QV_FIELDS(PuzzleItemButtonMaze, GAME_PUZZLE_ITEM_BUTTON_MAZE_FIELDS)
    GAME_NODE_EVENT(TilesRevealed)
  public:
    using State = PuzzleItemButtonMazeState;

    // Reports what is missing, starts the path, hands every tile the press callback and hooks the
    // plate's press and the token's arrival. Empty tile entries are reported once each.
    void Start();
    // The solution on the first object and the start tile on the second replace the current ones
    // when both are there (each missing one is reported); then a fresh path, the start tile's flag,
    // everything active, unsolved, the hint back.
    void SetPuzzle(qv::Ref<TarvoEngine::GameObject> solutionObject, qv::Ref<TarvoEngine::GameObject> startObject);
    void StartHint();
    void RevealSequenceA();
    void RevealSequenceB();
    void OnStateChanged(int32_t newState) override;

    void OnTilePressed(qv::Ref<TurnToken> tile, bool& stayDown);
    void OnEnterPressed();
    void OnTokenArrived();
    int32_t get_PathCount() const { return path.IsNull() ? 0 : path->get_Count(); }
    qv::Ref<TurnToken> PathAt(int32_t index) const { return path->get_Item(index); }
    bool get_HintActive() const { return hintActive; }
    bool get_IsWalking() const { return walking; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // Every live tile, then the plate; empty entries are skipped (reported once at Start).
    void SetPartsState(int32_t newState);
    void ResetPath();
    // A completion of the walk now in progress runs `then`; one of a walk SetPuzzle replaced does not.
    qv::Ref<TurnToken::Handler> WalkStep(void (PuzzleItemButtonMaze::*then)());
    void OnTileFlipped();
    void OnTileReturned();
    void OnWalkUndone();
    void OnResetDone();
    // The flips stopped at `step` (the token queued for it): without a token nothing will arrive,
    // so the arrival runs now.
    void WalkStopped();
    void Reveal(const qv::Ref<TurnTokenArray>& sequence, int32_t& index, bool first);
    qv::Ref<TurnToken> TileAt(int32_t index) const;
};
#undef GAME_PUZZLE_ITEM_BUTTON_MAZE_FIELDS
} // namespace Game
