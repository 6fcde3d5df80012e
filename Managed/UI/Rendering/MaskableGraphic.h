#pragma once
// A graphic that masks can hide: below active stencil masks it renders with the shared copy of its
// material that draws only where every mask above wrote its bit, and it registers with its nearest
// usable rect mask, which hands it a clip rectangle and culls it when it lies wholly outside.
#include "Managed/TarvoEngine/Events.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/ModifierInterfaces.h"
#include "Managed/UI/Rendering/RectClipping.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdint>

namespace TarvoEngine::UI
{
class CullChangedEvent final : public TarvoEngine::Events::TarvoEventOf<bool>
{
    QV_CLASS(CullChangedEvent, TarvoEngine::Events::TarvoEventOf<bool>)
  public:
    CullChangedEvent() = default;
};

#define TARVO_UI_MASKABLE_GRAPHIC_FIELDS(F)                                                                            \
    F(protected_nonserialized, bool, m_RecalculateStencil, true)                                                       \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Material>, m_StencilMaterial, )                                    \
    F(private_nonserialized, qv::Ref<RectMask2D>, m_ClipParent, )                                                      \
    F(private_nonserialized, bool, m_AcceptsMasking, true)                                                             \
    F(private, qv::Ref<CullChangedEvent>, m_OnCullChanged, qv::New<CullChangedEvent>())                                \
    F(protected_nonserialized, int32_t, m_StencilDepth, )                                                              \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, m_WorldCorners,                                 \
      qv::Array<TarvoEngine::Vector3>::New(4))
class MaskableGraphic : public Graphic, public IRectClippable, public IStencilMaskable, public IRenderMaterialModifier
{
    QV_CLASS(MaskableGraphic, Graphic)
    QV_FIELDS(MaskableGraphic, TARVO_UI_MASKABLE_GRAPHIC_FIELDS)
  public:
    // The deepest stencil a depth can name: (1 << depth) - 1 stays defined up to 31 bits.
    static constexpr int32_t kMaxStencilDepth = 31;

    // acceptsMasking: whether the masks above may hide this element.
    bool get_acceptsMasking() const { return m_AcceptsMasking; }
    // A change recomputes the stencil on the next material query.
    void set_acceptsMasking(bool value);
    // onCullChanged: raised with the new state when the cull flag changes.
    qv::Ref<CullChangedEvent> get_onCullChanged() { return m_OnCullChanged; }
    void set_onCullChanged(qv::Ref<CullChangedEvent> value) { m_OnCullChanged = value; }
    int32_t StencilDepth() const { return m_StencilDepth; }
    qv::Ref<RectMask2D> ClipParent() { return m_ClipParent; }

    // The shared stencil-test copy below masks; the given material on an object with its own active
    // mask (whose modifier writes the stencil) or outside every mask.
    qv::Ref<TarvoEngine::Material> ModifyRenderMaterial(qv::Ref<TarvoEngine::Material> baseMaterial) override;
    // The shared copy of the base drawing only where the bits of `stencilDepth` masks are all set
    // (clamped to 31), counted once more in StencilMaterialCache (the holder releases it); the base
    // itself for depth 0 or less. Also for mesh drawers below a mask that are not graphics.
    static qv::Ref<TarvoEngine::Material> AcquireStencilTestMaterial(qv::Ref<TarvoEngine::Material> baseMaterial,
                                                                     int32_t stencilDepth);
    void CullToClipRect(TarvoEngine::Rect clipRect, bool validRect) override;
    void ApplyClipRect(TarvoEngine::Rect clipRect, bool validRect) override;
    void RefreshClipping() override { RefreshClipParent(); }
    void RefreshStencil() override;
    qv::Ref<TarvoEngine::GameObject> GetClippableObject() override { return get_gameObject(); }
    qv::Ref<TarvoEngine::RectTransform> GetClippableRect() override { return GetRectTransform(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

  protected:
    // Writes the renderer's cull flag; only a change raises the event and marks geometry dirty.
    void ApplyCullState(bool cull);
    // The rect transform's rectangle in its root canvas's space (world space without a canvas).
    TarvoEngine::Rect GetRootCanvasRect();
    void RefreshClipParent();

  private:
    void NotifyOwnMask();
};
#undef TARVO_UI_MASKABLE_GRAPHIC_FIELDS
} // namespace TarvoEngine::UI
