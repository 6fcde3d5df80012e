#pragma once
// A surface the finger rubs clean: the surface's material holds a mask texture (its own copy, made
// at Start, so the shared asset is never changed) whose alpha the finger erases along its path, hard
// inside hardRadius and fading out to brushRadius (texture pixels), with particles where much is
// removed and a rubbing sound. Solved once the stroke length wiped passes solveDistance; only that
// length is saved, and a solved surface loads entirely clear. A frame time that is not positive, a
// finger slower than minSpeed or a stroke whose previous point misses the box erases nothing. A
// missing or unreadable mask or a collider that is not a box of a size is reported at Start, and the
// surface then edits nothing.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_WIPE_SURFACE_STATE_FIELDS(F) F(public, float, wipedDistance, )
// Written as "PuzzleItemWipeSurface.State".
class PuzzleItemWipeSurfaceState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemWipeSurfaceState, PuzzleItemState)
    QV_FIELDS(PuzzleItemWipeSurfaceState, GAME_PUZZLE_ITEM_WIPE_SURFACE_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_WIPE_SURFACE_STATE_FIELDS

#define GAME_PUZZLE_ITEM_WIPE_SURFACE_FIELDS(F)                                                                        \
    F(public, float, brushRadius, 20.0f)                                                                               \
    F(public, float, hardRadius, 15.0f)                                                                                \
    F(public, float, minSpeed, 0.25f)                                                                                  \
    F(public, float, solveDistance, 1.0f)                                                                              \
    F(public, qv::Ref<TarvoEngine::GameObject>, surface, )                                                             \
    F(public, qv::Ref<TarvoEngine::GameObject>, particles, )                                                           \
    F(public, float, particleHeight, )                                                                                 \
    F(public, qv::Ref<TarvoEngine::AudioSource>, rubSound, )                                                           \
    F(public, float, fullVolumeSpeed, 2.0f)                                                                            \
    F(public, float, particleThreshold, 10.0f)                                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, mask, )                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Renderer>, surfaceRenderer, )                                        \
    F(private_nonserialized, TarvoEngine::Vector2, uvOffset, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector2, uvScale, )                                                          \
    F(private_nonserialized, float, wipedDistance, )                                                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::ParticleSystem>, particleSystem, )                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, particleTransform, )                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Collider>, m_Box, )                                                  \
    F(private_nonserialized, bool, m_Usable, )
class PuzzleItemWipeSurface final : public PuzzleItem
{
    QV_CLASS(PuzzleItemWipeSurface, PuzzleItem)
    QV_FIELDS(PuzzleItemWipeSurface, GAME_PUZZLE_ITEM_WIPE_SURFACE_FIELDS)
  public:
    using State = PuzzleItemWipeSurfaceState;

    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo> touch) { Brush(touch); }
    void OnTouchUpdate(qv::Ref<TouchInfo> touch) { Brush(touch); }
    // Stops the rubbing sound and the particles.
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    void Update();

    // One step of the finger: the stroke from its previous to its current point on the box, erased
    // into the mask, then the particles, the sound, the distance and the solve.
    void Brush(qv::Ref<TouchInfo> touch);
    // The box's local (x, y) as mask coordinates in [0, 1]: the first from local y, the second from x.
    TarvoEngine::Vector2 ToMaskUV(float localX, float localY) const;
    // The erasure of one stroke between two mask pixels: the block around it read, its alpha erased,
    // written back (not applied). The alpha removed; 0 when the surface is unusable.
    float EraseStroke(TarvoEngine::Vector2 current, TarvoEngine::Vector2 previous);

    float get_WipedDistance() const { return wipedDistance; }
    qv::Ref<TarvoEngine::Texture2D> get_Mask() const { return mask; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A negative or non-finite distance is reported and taken as 0.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool TakeMask();
    bool MaskPixel(const TarvoEngine::Vector3& world, TarvoEngine::Vector2& pixel);
    void StopParticles();
};
#undef GAME_PUZZLE_ITEM_WIPE_SURFACE_FIELDS
} // namespace Game
