#pragma once
// A pool of magnetic fluid whose mesh rises into the relief its two magnets choose. Each shape set's
// atlas holds sixteen height patterns (position p: quarter (p - 1) mod 4, channel (p - 1) div 4);
// one magnet shows its pattern, two show a dominant position, a combination's result, the pattern
// pushed hollow (both on one position) or the two blended. Noise shimmers on top and every vertex
// flows towards its target height. Holding the solution pattern longer than solveHoldTime solves;
// after that the solution shows flat. The graph drives it only through the three setters; it runs
// only while its face is in focus. Bad data relaxes the pool flat instead of failing: an index
// outside shapeSets is clamped (asserted), no shape sets or an atlas without readable pixels is
// reported once at Start, a position outside 0-16 draws nothing and is asserted once per change.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_FERRO_FLUID_COMBINATION_FIELDS(F)                                                                         \
    F(public, int32_t, positionA, )                                                                                    \
    F(public, int32_t, positionB, )                                                                                    \
    F(public, int32_t, result, )
// Two positions that together show a third pattern, in either order.
class PuzzleItemFerroFluidCombination final : public System::Object
{
    QV_CLASS(PuzzleItemFerroFluidCombination, System::Object)
    QV_FIELDS(PuzzleItemFerroFluidCombination, GAME_FERRO_FLUID_COMBINATION_FIELDS)
};
#undef GAME_FERRO_FLUID_COMBINATION_FIELDS

using FerroFluidCombinations = qv::Array<qv::Ref<PuzzleItemFerroFluidCombination>>;

#define GAME_FERRO_FLUID_SHAPE_SET_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::Texture2D>, atlas, )                                                                \
    F(public_nonserialized, qv::Ref<qv::Array<TarvoEngine::Color>>, pixels, )                                          \
    F(public, qv::Ref<FerroFluidCombinations>, combinations, )                                                         \
    F(public, qv::Ref<qv::Array<int32_t>>, dominantPositions, )                                                        \
    F(public, qv::Ref<qv::Array<float>>, positionStrengths, )
// One atlas of sixteen patterns and the rules for two magnets on it; strengths are indexed by the
// position itself, a missing entry counting as 1.
class PuzzleItemFerroFluidShapeSet final : public System::Object
{
    QV_CLASS(PuzzleItemFerroFluidShapeSet, System::Object)
    QV_FIELDS(PuzzleItemFerroFluidShapeSet, GAME_FERRO_FLUID_SHAPE_SET_FIELDS)
  public:
    float StrengthOf(int32_t position) const;
};
#undef GAME_FERRO_FLUID_SHAPE_SET_FIELDS

using FerroFluidShapeSets = qv::Array<qv::Ref<PuzzleItemFerroFluidShapeSet>>;

#define GAME_PUZZLE_ITEM_FERRO_FLUID_STATE_FIELDS(F)                                                                   \
    F(public, int32_t, shapeSetIndex, )                                                                                \
    F(public, int32_t, magnetA, )                                                                                      \
    F(public, int32_t, magnetB, )
// Written as "PuzzleItemFerroFluid.State".
class PuzzleItemFerroFluidState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemFerroFluidState, PuzzleItemState)
    QV_FIELDS(PuzzleItemFerroFluidState, GAME_PUZZLE_ITEM_FERRO_FLUID_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_FERRO_FLUID_STATE_FIELDS

#define GAME_PUZZLE_ITEM_FERRO_FLUID_FIELDS(F)                                                                         \
    F(public, float, noiseSpeedX, 1.0f)                                                                                \
    F(public, float, noiseAmountX, 1.0f)                                                                               \
    F(public, float, noiseSpeedY, 1.0f)                                                                                \
    F(public, float, noiseAmountY, 1.0f)                                                                               \
    F(public, float, heightScale, 0.2f)                                                                                \
    F(public, float, flowSpeed, 3.0f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::AudioClip>, moveSound, )                                                            \
    F(public, qv::Ref<FerroFluidShapeSets>, shapeSets, )                                                               \
    F(public, int32_t, solutionPosition, )                                                                             \
    F(public, float, solveHoldTime, 1.0f)                                                                              \
    F(public, float, noiseTime, )                                                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Mesh>, mesh, )                                                       \
    F(private_nonserialized, float, restHeight, )                                                                      \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, vertices, )                                     \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector2>>, uvs, )                                          \
    F(private_nonserialized, qv::Ref<qv::Array<int32_t>>, triangles, )                                                 \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector4>>, tangents, )                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, audioSource, )                                         \
    F(private_nonserialized, int32_t, magnetA, )                                                                       \
    F(private_nonserialized, int32_t, magnetB, )                                                                       \
    F(private_nonserialized, float, solveTimer, )                                                                      \
    F(public, int32_t, shapeSetIndex, )                                                                                \
    F(private_nonserialized, bool, badPositionReported, )
class PuzzleItemFerroFluid : public PuzzleItem
{
    QV_CLASS(PuzzleItemFerroFluid, PuzzleItem)
    QV_FIELDS(PuzzleItemFerroFluid, GAME_PUZZLE_ITEM_FERRO_FLUID_FIELDS)
  public:
    using State = PuzzleItemFerroFluidState;
    using ShapeSet = PuzzleItemFerroFluidShapeSet;
    using Combination = PuzzleItemFerroFluidCombination;

    // A change sounds the move loop from full volume; the same value again does nothing.
    void SetMagnetA(int32_t position);
    void SetMagnetB(int32_t position);
    void SetShapeSet(int32_t index);
    void Start();
    void Update();
    void OnFaceFocusChanged(bool focused) override;

    int32_t get_MagnetA() const { return magnetA; }
    int32_t get_MagnetB() const { return magnetB; }
    int32_t get_ShapeSetIndex() const { return shapeSetIndex; }
    float get_SolveTimer() const { return solveTimer; }
    qv::Ref<TarvoEngine::AudioSource> get_AudioSource() const { return audioSource; }
    qv::Ref<qv::Array<TarvoEngine::Vector3>> get_Vertices() const { return vertices; }

    // One frame's surface on the working arrays, without the mesh write-back and the sound.
    void StepSurface(float dt);
    // The working arrays back into the mesh, and its normals.
    void RebuildMesh();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Indices outside shapeSets are clamped (asserted, naming the object).
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    qv::Ref<ShapeSet> CurrentSet() const;
    int32_t ClampedSetIndex(int32_t index, const char* what);
    // The texel index of a position's quarter and its channel mask; false (zero mask) outside 1-16.
    bool Decode(int32_t position, TarvoEngine::Vector4& mask, float& u0, float& v0);
    void ApplyPatterns(float dt, int32_t first, float firstScale, int32_t second, float secondScale);
    void MagnetChanged();
};
#undef GAME_PUZZLE_ITEM_FERRO_FLUID_FIELDS
} // namespace Game
