#pragma once
// A board on which a symbol is traced stroke by stroke. Each moving touch paints the stroke nearest
// to where the camera's ray meets the board, if no stroke was completed yet in this touch or the one
// completed last lists it as a follower; moving on to another stroke asks the one left whether it is
// done. Lifting the finger wipes the unfinished strokes. Releasing the check lever compares the
// completed strokes with the expected symbol (exactly its strokes solve the board) and wipes the
// drawing. Without an expected symbol the check reports it and solves, so the room cannot stall.
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceStroke.h"

namespace Game
{
#define GAME_TRACE_SYMBOL_DEFINITION_FIELDS(F) F(public, qv::Ref<TraceStrokeArray>, strokes, TraceStrokeArray::New(0))
// A symbol to trace: the strokes that make it up.
class TraceSymbolDefinition final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TraceSymbolDefinition, TarvoEngine::GameBehaviour)
    QV_FIELDS(TraceSymbolDefinition, GAME_TRACE_SYMBOL_DEFINITION_FIELDS)
  public:
    bool Contains(const qv::Ref<PuzzleItemTraceStroke>& stroke) const;
};
#undef GAME_TRACE_SYMBOL_DEFINITION_FIELDS

#define GAME_PUZZLE_ITEM_TRACE_SYMBOL_FIELDS(F)                                                                        \
    F(public, qv::Ref<TraceStrokeArray>, strokes, TraceStrokeArray::New(0))                                            \
    F(public, qv::Ref<PuzzleItemButtonLevered>, checkButton, )                                                         \
    F(public, qv::Ref<TraceSymbolDefinition>, expectedSymbol, )                                                        \
    F(private_nonserialized, qv::Ref<PuzzleItemTraceStroke>, currentStroke, )                                          \
    F(private_nonserialized, qv::Ref<PuzzleItemTraceStroke>, previousStroke, )                                         \
    F(private_nonserialized, bool, m_NoStrokeReported, )
class PuzzleItemTraceSymbol final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTraceSymbol, PuzzleItem)
    QV_FIELDS(PuzzleItemTraceSymbol, GAME_PUZZLE_ITEM_TRACE_SYMBOL_FIELDS)
  public:
    void Start();
    void SetExpectedSymbol(qv::Ref<TraceSymbolDefinition> symbol);
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    // The check lever's release: solved on a match; the drawing wiped either way.
    void OnCheck();
    bool MatchesSymbol();
    qv::Ref<PuzzleItemTraceStroke> get_CurrentStroke() const { return currentStroke; }
    qv::Ref<PuzzleItemTraceStroke> get_PreviousStroke() const { return previousStroke; }
    // The tracing step at a world point on the board (the touch's hit).
    void TraceAt(TarvoEngine::Vector3 point);

  private:
    void WipeAll();
};
#undef GAME_PUZZLE_ITEM_TRACE_SYMBOL_FIELDS
} // namespace Game
