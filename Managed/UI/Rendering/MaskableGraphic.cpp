/*
 * Makes a graphic obey the masks above it, in two independent ways. For stencil masks it swaps in
 * a material that tests the stencil at the graphic's mask depth; for rectangular clippers it
 * registers with the nearest one and takes cull and clip calls. Changes set m_RecalculateStencil
 * and mark the material dirty, and the depth is counted again in the next ModifyRenderMaterial.
 * Enabling, reparenting and canvas changes refresh both, and disabling gives up the clipper and
 * the held stencil material.
 */
#include "Managed/UI/Rendering/MaskableGraphic.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Rendering/MaskQueries.h"
#include "Managed/UI/Rendering/StencilMasking.h"

#include <algorithm>

QV_DEFINE_TYPE(TarvoEngine::UI::CullChangedEvent, "TarvoEngine.UI", "CullChangedEvent") {}
QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::UI::MaskableGraphic, "TarvoEngine.UI", "MaskableGraphic")
{
    // MaskQueries tests components against this runtime interface list before casting, so an
    // interface left out here would get no refresh notices.
    t.Interface<TarvoEngine::UI::IRectClippable>()
        .Interface<TarvoEngine::UI::IStencilMaskable>()
        .Interface<TarvoEngine::UI::IRenderMaterialModifier>();
    t.FieldAttr("m_OnCullChanged", &TarvoEngine::SerializeField::s_Type);
}

namespace TarvoEngine::UI
{
using TarvoEngine::Material;
using TarvoEngine::Rect;

void MaskableGraphic::set_acceptsMasking(bool value)
{
    if (m_AcceptsMasking == value)
        return;
    m_AcceptsMasking = value;
    m_RecalculateStencil = true;
    MarkMaterialDirty();
}

qv::Ref<Material> MaskableGraphic::ModifyRenderMaterial(qv::Ref<Material> baseMaterial)
{
    if (m_RecalculateStencil)
    {
        if (m_AcceptsMasking)
        {
            qv::Ref<TarvoEngine::Transform> root = MaskQueries::FindSortingRootCanvas(get_transform());
            m_StencilDepth = MaskQueries::CountStencilDepth(get_transform(), root);
        }
        else
        {
            m_StencilDepth = 0;
        }
        m_RecalculateStencil = false;
    }
    qv::Ref<Mask> ownMask = GetComponent<Mask>();
    // A graphic beside its own active mask keeps the base material, whatever its depth.
    if (!ownMask.IsNull() && ownMask->IsNativeObjectAlive() && ownMask->IsActive())
        return baseMaterial;
    if (m_StencilDepth > 0)
    {
        // The new material is acquired before the old one is released, so when both are the same
        // cache entry it stays held throughout.
        qv::Ref<Material> maskMaterial = AcquireStencilTestMaterial(baseMaterial, m_StencilDepth);
        StencilMaterialCache::Release(m_StencilMaterial);
        m_StencilMaterial = maskMaterial;
        return m_StencilMaterial;
    }
    return baseMaterial;
}

qv::Ref<Material> MaskableGraphic::AcquireStencilTestMaterial(qv::Ref<Material> baseMaterial, int32_t stencilDepth)
{
    if (stencilDepth <= 0)
        return baseMaterial;
    // Unsigned: a depth of 31 would overflow the signed form, and 32 or more shift out of range.
    const uint32_t depth = uint32_t(std::min(stencilDepth, kMaxStencilDepth));
    // One low bit per enclosing mask: depth 1 gives 1, depth 3 gives 7. The equal comparison then
    // passes where all three masks have left their bits, and the keep operation leaves the stencil
    // as it was.
    const int32_t bits = int32_t((1u << depth) - 1u);
    return StencilMaterialCache::Acquire(baseMaterial, bits, StencilValues::kKeep, StencilValues::kEqual,
                                         StencilValues::kAllColours, bits, 0);
}

void MaskableGraphic::CullToClipRect(Rect clipRect, bool validRect)
{
    // An invalid clip rectangle hides the graphic outright. The true argument lets Overlaps accept
    // rectangles of negative size, which GetRootCanvasRect yields for a mirrored element.
    const bool cull = !validRect || !clipRect.Overlaps(GetRootCanvasRect(), true);
    ApplyCullState(cull);
}

void MaskableGraphic::ApplyCullState(bool cull)
{
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = GetCanvasRenderer();
    const bool before = renderer->get_cull();
    renderer->set_cull(cull);
    // The event and the rebuild follow real changes alone, and listeners run after the renderer
    // has its new state.
    if (before != cull)
    {
        if (!m_OnCullChanged.IsNull())
            m_OnCullChanged->Invoke(cull);
        MarkGeometryDirty();
    }
}

void MaskableGraphic::ApplyClipRect(Rect clipRect, bool validRect)
{
    if (validRect)
        GetCanvasRenderer()->EnableRectClipping(clipRect);
    else
        GetCanvasRenderer()->DisableRectClipping();
}

Rect MaskableGraphic::GetRootCanvasRect()
{
    GetRectTransform()->GetWorldCorners(m_WorldCorners);
    TarvoEngine::Vector3* corners = m_WorldCorners->Data();
    qv::Ref<TarvoEngine::Canvas> canvas = GetCanvas();
    if (!canvas.IsNull() && canvas->IsNativeObjectAlive())
    {
        qv::Ref<TarvoEngine::Transform> root = canvas->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            corners[i] = root->InverseTransformPoint(corners[i]);
    }
    // Corners 0 and 2 are opposite: (10, 20) and (110, 70) give x 10, y 20, width 100, height 50.
    // Without a living canvas the values stay in world space.
    return Rect{corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

void MaskableGraphic::RefreshClipParent()
{
    // An inactive graphic, or one that refuses masking, gets no parent, so the same path that
    // changes clippers also leaves the old one.
    qv::Ref<RectMask2D> newParent = m_AcceptsMasking && IsActive() ? MaskQueries::FindClipParent(this) : nullptr;
    const bool newActive = !newParent.IsNull() && newParent->IsActive();
    if (!m_ClipParent.IsNull() && m_ClipParent->IsNativeObjectAlive() &&
        (newParent.get() != m_ClipParent.get() || !newActive))
    {
        m_ClipParent->RemoveClippable(this);
        // The old clipper no longer updates this graphic, so a cull it left behind would keep the
        // graphic hidden.
        ApplyCullState(false);
    }
    if (newActive)
        newParent->AddClippable(this);
    m_ClipParent = newParent;
}

void MaskableGraphic::RefreshStencil()
{
    m_RecalculateStencil = true;
    MarkMaterialDirty();
}

void MaskableGraphic::NotifyOwnMask()
{
    // CountStencilDepth ignores a mask whose graphic is inactive, so switching this graphic on or
    // off changes the depth of the elements below.
    if (!GetComponent<Mask>().IsNull())
        MaskQueries::NotifyStencilChanged(this);
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_RecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
    NotifyOwnMask();
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_RecalculateStencil = true;
    MarkMaterialDirty();
    RefreshClipParent();
    StencilMaterialCache::Release(m_StencilMaterial);
    // Cleared so that a later release cannot give back the same material a second time.
    m_StencilMaterial = nullptr;
    NotifyOwnMask();
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // A disabled graphic can skip this, as OnEnable redoes the stencil and clipper work.
    if (!get_isActiveAndEnabled())
        return;
    m_RecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    // A canvas that starts or stops sorting on its own can move the point where depth counting
    // ends and can cut the graphic off from its clipper, so both are refreshed.
    m_RecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
}
} // namespace TarvoEngine::UI
