#pragma once
// The ui-graphics data's check scripts. QuadGraphic is a graphic that keeps the default quad and the
// legacy mesh path. ClickLog prints the clicks its object receives ("GraphicCheck: <frame> <object>
// click"); FadeOnClick prints them too and fades its graphic's renderer colour to blue over 0.1 s of
// unscaled time ("... fade"). GraphicCheck switches the scene between the replay's taps: at frame 20
// the object named by `noTarget` stops being a raycast target, at frame 40 the camera canvas's
// raycaster stops blocking; each switch is printed ("GraphicCheck: <frame> <what>"). CullLog prints,
// at frame 2, whether its object's canvas renderer is culled ("... culled" or "... drawn"), for
// the ui-masks data, and HitThreshold gives its object's image the alpha hit threshold at the start
// (scene data does not store it).
#include "Managed/UI/Events/EventDispatch.h"
#include "Managed/UI/Events/GraphicRaycaster.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/Image.h"

namespace PlayerCheck
{
class QuadGraphic : public TarvoEngine::UI::Graphic
{
    QV_CLASS(QuadGraphic, TarvoEngine::UI::Graphic)
  public:
    QuadGraphic() = default;
    // What scene data stores, written without marking anything (the generator's).
    void SetStoredColor(TarvoEngine::Color color) { m_Color = color; }
    void SetStoredMaterial(qv::Ref<TarvoEngine::Material> material) { m_Material = material; }
};

class ClickLog : public TarvoEngine::GameBehaviour, public TarvoEngine::UI::IPointerClickReceiver
{
    QV_CLASS(ClickLog, TarvoEngine::GameBehaviour)
  public:
    ClickLog() = default;
    void OnPointerClicked(qv::Ref<TarvoEngine::UI::PointerEvent>) override;
};

class FadeOnClick : public TarvoEngine::GameBehaviour, public TarvoEngine::UI::IPointerClickReceiver
{
    QV_CLASS(FadeOnClick, TarvoEngine::GameBehaviour)
  public:
    FadeOnClick() = default;
    void OnPointerClicked(qv::Ref<TarvoEngine::UI::PointerEvent>) override;
};

class CullLog : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CullLog, TarvoEngine::GameBehaviour)
  public:
    CullLog() = default;
    void Update();
};

#define TARVO_HIT_THRESHOLD_FIELDS(F) F(public, float, threshold, )
class HitThreshold : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HitThreshold, TarvoEngine::GameBehaviour)
    QV_FIELDS(HitThreshold, TARVO_HIT_THRESHOLD_FIELDS)
  public:
    void Start();
};
#undef TARVO_HIT_THRESHOLD_FIELDS

#define TARVO_GRAPHIC_CHECK_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::UI::Graphic>, noTarget, )                                                           \
    F(public, qv::Ref<TarvoEngine::UI::GraphicRaycaster>, blocking, )
class GraphicCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GraphicCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(GraphicCheck, TARVO_GRAPHIC_CHECK_FIELDS)
  public:
    void Update();
};
#undef TARVO_GRAPHIC_CHECK_FIELDS
} // namespace PlayerCheck
