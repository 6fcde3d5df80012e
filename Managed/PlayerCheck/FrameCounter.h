#pragma once
// The scripts of the generated data. FrameCounter, on the default scene's root: reports its Start,
// counts its Updates and reports the application messages it receives, so that a run of the player
// can be checked from its output.
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Texture.h"

#include <cstdint>

namespace PlayerCheck
{
class FrameCounter : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FrameCounter, TarvoEngine::GameBehaviour)
  public:
    FrameCounter() = default;
    void Start();
    void Update();
    void OnApplicationPause(bool paused);
    void OnApplicationFocus(bool focused);
    void OnApplicationQuit();
    int32_t updates = 0;
};

// An image effect: inverts the colours of its camera's frame with the shader "PlayerCheck/Invert"
// (found by name on first use).
#define TARVO_INVERT_EFFECT_FIELDS(F) F(private, qv::Ref<TarvoEngine::Material>, m_Material, )
class InvertEffect : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InvertEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(InvertEffect, TARVO_INVERT_EFFECT_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef TARVO_INVERT_EFFECT_FIELDS

// The image-filter-order variant's effects. HalveEffect halves the colours of its camera's frame
// with the shader "PlayerCheck/Halve"; LateCamera gives its game object a camera clearing red at
// its start, after the object's image effects have joined (with no camera to join).
#define TARVO_HALVE_EFFECT_FIELDS(F) F(private, qv::Ref<TarvoEngine::Material>, m_Material, )
class HalveEffect : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HalveEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(HalveEffect, TARVO_HALVE_EFFECT_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef TARVO_HALVE_EFFECT_FIELDS

// The image-effects variants' test card: draws its shader (from the scene data) over its camera's
// frame, which the camera's later effects then filter. With `switchFrame` above 0 the material's
// colour is red in the frames before that one (counted from 1) and blue from it on.
#define TARVO_TEST_CARD_FIELDS(F)                                                                                      \
    F(public, qv::Ref<TarvoEngine::Shader>, shader, )                                                                  \
    F(public, int32_t, switchFrame, 0)                                                                                 \
    F(private, int32_t, m_Frames, 0)                                                                                   \
    F(private, qv::Ref<TarvoEngine::Material>, m_Material, )
class TestCard : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TestCard, TarvoEngine::GameBehaviour)
    QV_FIELDS(TestCard, TARVO_TEST_CARD_FIELDS)
  public:
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef TARVO_TEST_CARD_FIELDS

class LateCamera : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LateCamera, TarvoEngine::GameBehaviour)
  public:
    void Start();
};

// The quality-switch variant's script: the quality level becomes 5 at frame 1 (the level a run
// starts at is the one the last run left in the preferences), 0 at frame 3, 5 at frame 6 and 0
// again at frame 9 (each change reported), so the main surface's sample count follows.
#define TARVO_QUALITY_SWITCH_FIELDS(F) F(private, int32_t, m_Frame, )
class QualitySwitch : public TarvoEngine::GameBehaviour
{
    QV_CLASS(QualitySwitch, TarvoEngine::GameBehaviour)
    QV_FIELDS(QualitySwitch, TARVO_QUALITY_SWITCH_FIELDS)
  public:
    void Update();
};
#undef TARVO_QUALITY_SWITCH_FIELDS

// The capture variant's script: asks for "shot.png" at frame 5 and "big.png" at super-size 2 at
// frame 10 (frames counted from 1 by its Updates), then from frame 13 for shots the capture takes
// or refuses (super-sizes 1, -3 and 20, two in one frame, names outside the documents folder, a
// missing folder), each request reported.
#define TARVO_CAPTURE_CHECK_FIELDS(F) F(private, int32_t, m_Frame, )
class CaptureCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CaptureCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(CaptureCheck, TARVO_CAPTURE_CHECK_FIELDS)
  public:
    void Update();
};
#undef TARVO_CAPTURE_CHECK_FIELDS

// The mesh-collider variant's script: at its start a ray from 5 units out along each axis towards
// the origin, each hit (a box collider or another, point and distance) or miss reported.
class ColliderRays : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ColliderRays, TarvoEngine::GameBehaviour)
  public:
    void Start();
};

// The partial-clear variant's script, on a camera over the middle of the screen: clears that
// camera's viewport to green after it has drawn.
class PartialClear : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PartialClear, TarvoEngine::GameBehaviour)
  public:
    void OnPostRender();
};

// The input variant's script: opens the on-screen keyboard at its start, reports every frame's
// touches (count, then each touch's finger and phase), and once the keyboard is done reports its
// text and quits the application.
#define TARVO_INPUT_CHECK_FIELDS(F)                                                                                    \
    F(private, qv::Ref<TarvoEngine::TouchScreenKeyboard>, m_Keyboard, )                                                \
    F(private, int32_t, m_Frame, )                                                                                     \
    F(private, bool, m_Quitting, )
class InputCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InputCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(InputCheck, TARVO_INPUT_CHECK_FIELDS)
  public:
    void Start();
    void Update();
};
#undef TARVO_INPUT_CHECK_FIELDS
} // namespace PlayerCheck

// Registers "TarvoPlayerCheck.dll" with its classes; null when the assembly cannot be created.
namespace qv
{
class Assembly;
}
qv::Assembly* RegisterPlayerCheckAssembly();
