#pragma once
// Plays a frame animation laid out as a grid of tiles in one texture by moving the offset and scale
// of one texture property from tile to tile (the texture repeats, so row 0 is the top row and the
// offsets may run on without end). Both the tile column and the row come from `rows` (with as many
// rows as columns the tiles run left to right, top to bottom). A grid with fewer than one row or
// column is reported at Start and the component switches itself off.
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
#define GAME_TEXTURE_FLIPBOOK_FIELDS(F)                                                                                \
    F(public, int32_t, columns, 1)                                                                                     \
    F(public, int32_t, rows, 1)                                                                                        \
    F(public, qv::Ref<TarvoEngine::Material>, material, )                                                              \
    F(public, qv::Ref<System::String>, textureProperty,                                                                \
      System::String::FromUtf8(Names::kTextureFlipbookDefaultProperty))                                                \
    F(public, int32_t, frame, )                                                                                        \
    F(public, bool, playing, )                                                                                         \
    F(public, float, framesPerSecond, 1.0f)                                                                            \
    F(public, int32_t, lastFrame, -1)                                                                                  \
    F(public, float, time, )                                                                                           \
    F(public, bool, clampToEnd, )
class TextureFlipbook final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextureFlipbook, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextureFlipbook, GAME_TEXTURE_FLIPBOOK_FIELDS)
  public:
    void Start();
    // From the first frame; `clamp` holds the time between the first and the last frame.
    void Play(bool clamp);
    void Stop() { playing = false; }
    // Shows the frame before this update's advance, when it is not the one shown.
    void Update();
    // Without a material of its own the renderer's shared one is taken (no renderer: a null
    // reference); with none at all, or on a grid of fewer than one row or column, nothing is written.
    void ApplyFrame();
};
#undef GAME_TEXTURE_FLIPBOOK_FIELDS
} // namespace Game
