#pragma once
// Presentation helpers that depend on where things appear on screen or in a menu; none takes
// touches or saves state.
//
// ScaleByScreenPosition grows its object (and tints its widget) as it moves sideways across the
// view of the camera on `viewCamera`, mirrored about the middle when `centred`. StaggeredReveal
// gives the active reveal panels of its list rising delays, and restarts them while its object's
// widget panel is fully transparent, so they play again when the panel shows. ScreenSpaceLineGlow
// keeps a two-point line along its object's up axis at least a minimum length on screen and in the
// world; it starts disabled in play mode and is switched by `SetVisible`.
//
// Scene data is outside input: a view object without a camera, a missing main camera or line, or
// a projection that is not finite skips the frame (one warning naming the object), never writing a
// non-finite scale or line end.
#include "Game/UI/Widgets/PanelReveal.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{

#define GAME_SCALE_BY_SCREEN_POSITION_FIELDS(F)                                                                        \
    F(public, TarvoEngine::Vector3, nearScale, )                                                                       \
    F(public, TarvoEngine::Vector3, farScale, )                                                                        \
    F(public, float, innerOffset, 0.0f)                                                                                \
    F(public, float, outerOffset, 0.0f)                                                                                \
    F(public, bool, centred, true)                                                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, viewCamera, )                                                          \
    F(public, TarvoEngine::Color, tint, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                                  \
    F(private_nonserialized, bool, warned, )
class ScaleByScreenPosition final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScaleByScreenPosition, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScaleByScreenPosition, GAME_SCALE_BY_SCREEN_POSITION_FIELDS)
  public:
    // Both scales become factors of the authored local scale.
    void Start();
    void Update() { Apply(); }
    void Apply();
};
#undef GAME_SCALE_BY_SCREEN_POSITION_FIELDS

#define GAME_STAGGERED_REVEAL_FIELDS(F)                                                                                \
    F(public, qv::Ref<qv::Array<qv::Ref<PanelReveal>>>, elements, qv::Array<qv::Ref<PanelReveal>>::New(0))             \
    F(public, float, firstDelay, 0.4f)                                                                                 \
    F(public, float, delayStep, 0.15f)                                                                                 \
    F(public, float, duration, 0.4f)                                                                                   \
    F(public, float, revealSize, 50.0f)
class StaggeredReveal final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(StaggeredReveal, TarvoEngine::GameBehaviour)
    QV_FIELDS(StaggeredReveal, GAME_STAGGERED_REVEAL_FIELDS)
  public:
    void Start() { Layout(); }
    void OnEnable() { Layout(); }
    void Update();
    // Inactive (or missing) elements take no delay slot.
    void Layout();
};
#undef GAME_STAGGERED_REVEAL_FIELDS

#define GAME_SCREEN_SPACE_LINE_GLOW_FIELDS(F)                                                                          \
    F(public, float, length, 1.0f)                                                                                     \
    F(public, float, minScreenLength, 0.02f)                                                                           \
    F(public, float, minWorldLength, 1.0f)                                                                             \
    F(public, qv::Ref<TarvoEngine::LineRenderer>, line, )                                                              \
    F(public, bool, keepScreenLength, false)                                                                           \
    F(public, bool, keepWorldLength, true)                                                                             \
    F(private_nonserialized, bool, warnedCamera, )                                                                     \
    F(private_nonserialized, bool, warnedLine, )
class ScreenSpaceLineGlow final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScreenSpaceLineGlow, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScreenSpaceLineGlow, GAME_SCREEN_SPACE_LINE_GLOW_FIELDS)
  public:
    void Awake();
    void Start();
    void Update() { UpdateLine(); }
    void SetVisible(bool visible) { set_enabled(visible); }
    void UpdateLine();
};
#undef GAME_SCREEN_SPACE_LINE_GLOW_FIELDS
} // namespace Game
