#pragma once
// One stroke of a symbol traced with a finger: a mesh whose vertex colours it paints near a point
// (a board finds the stroke and asks), shown colours easing towards their targets every frame. Asked
// whether it is done, a stroke painted at least completeFraction of the way becomes wholly painted,
// any other is wiped. It takes no touches itself and never solves; its paint is not saved.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Mesh.h"

namespace Game
{
class PuzzleItemTraceStroke;
using TraceStrokeArray = qv::Array<qv::Ref<PuzzleItemTraceStroke>>;
using TraceColourArray = qv::Array<TarvoEngine::Color>;

#define GAME_PUZZLE_ITEM_TRACE_STROKE_FIELDS(F)                                                                        \
    F(public, TarvoEngine::Color, paintColour, (TarvoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f}))                           \
    F(public, qv::Ref<TraceStrokeArray>, nextStrokes, TraceStrokeArray::New(0))                                        \
    F(public, float, completeFraction, 0.5f)                                                                           \
    F(public, float, paintRadius, 0.2f)                                                                                \
    F(public, float, fadeSpeed, 2.0f)                                                                                  \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Mesh>, mesh, )                                                       \
    F(private_nonserialized, qv::Ref<TraceColourArray>, targetColours, )                                               \
    F(private_nonserialized, qv::Ref<TraceColourArray>, shownColours, )                                                \
    F(private_nonserialized, bool, paintedThisTouch, )                                                                 \
    F(private_nonserialized, bool, complete, )
class PuzzleItemTraceStroke final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTraceStroke, PuzzleItem)
    QV_FIELDS(PuzzleItemTraceStroke, GAME_PUZZLE_ITEM_TRACE_STROKE_FIELDS)
  public:
    void Start();
    void Update();
    // Vertices closer than paintRadius (world distance) to the point get the paint as target.
    void Paint(TarvoEngine::Vector3 point);
    // The world distance to the nearest vertex; the largest float without vertices.
    float DistanceTo(TarvoEngine::Vector3 point);
    void CheckComplete();
    // Every target opaque white.
    void Reset();
    bool get_PaintedThisTouch() const { return paintedThisTouch; }
    bool get_IsComplete() const { return complete; }
    // Whether the stroke may be traced right after this one.
    bool Leads(const qv::Ref<PuzzleItemTraceStroke>& next) const;
    int32_t get_VertexCount() const { return targetColours.IsNull() ? 0 : targetColours->Length(); }
    TarvoEngine::Color GetTargetColour(int32_t vertex) const { return (*targetColours)[vertex]; }
    TarvoEngine::Color GetShownColour(int32_t vertex) const { return (*shownColours)[vertex]; }
};
#undef GAME_PUZZLE_ITEM_TRACE_STROKE_FIELDS
} // namespace Game
