#pragma once
// The base of every drawable UI element. A colour, material or size change becomes a dirty flag and
// queues the graphic once in the rebuild registry; in the frame's graphic pass it builds its mesh
// into the one shared mesh through the one shared vertex helper and its object's mesh modifiers, and
// hands mesh, material and texture to its canvas renderer, which keeps the mesh data of that moment.
// It stays listed under its canvas in the graphic table while enabled (the graphic raycaster tests
// only its own canvas's graphics), answers that raycaster through the raycast filters up its
// hierarchy, snaps to pixels on pixel-perfect canvases and cross-fades its renderer's colour.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/CanvasRebuildRegistry.h"
#include "Managed/UI/Core/Tweens.h"
#include "Managed/UI/Events/UIBehaviourBase.h"
#include "Managed/UI/Rendering/VertexHelper.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Statics.h"

#include <cstdint>

namespace TarvoEngine::UI
{
using ColorTweenRunner = TweenCoroutineRunner<ColorTween>;
using DirtyCallback = System::Action<>;

#define TARVO_UI_GRAPHIC_FIELDS(F)                                                                                     \
    F(protected, qv::Ref<TarvoEngine::Material>, m_Material, )                                                         \
    F(protected, TarvoEngine::Color, m_Color, TarvoEngine::Color{1, 1, 1, 1})                                          \
    F(private, bool, m_RaycastTarget, true)                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::RectTransform>, m_RectTransform, )                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::CanvasRenderer>, m_CanvasRenderer, )                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::Canvas>, m_Canvas, )                                                 \
    F(private_nonserialized, bool, m_GeometryDirty, )                                                                  \
    F(private_nonserialized, bool, m_MaterialDirty, )                                                                  \
    F(protected_nonserialized, qv::Ref<DirtyCallback>, m_OnLayoutDirty, )                                              \
    F(protected_nonserialized, qv::Ref<DirtyCallback>, m_OnGeometryDirty, )                                            \
    F(protected_nonserialized, qv::Ref<DirtyCallback>, m_OnMaterialDirty, )                                            \
    F(private_nonserialized, qv::Ref<ColorTweenRunner>, m_ColorTweenRunner, )                                          \
    F(private_nonserialized, bool, m_UseLegacyMeshPath, )
#define TARVO_UI_GRAPHIC_STATICS(F)                                                                                    \
    F(protected, qv::Ref<TarvoEngine::Material>, s_DefaultMaterial, )                                                  \
    F(protected, qv::Ref<TarvoEngine::Texture2D>, s_WhiteTexture, )                                                    \
    F(protected, qv::Ref<TarvoEngine::Mesh>, s_SharedMesh, )                                                           \
    F(protected, qv::Ref<VertexHelper>, s_SharedVertexHelper, )
class Graphic : public UIBehaviourBase, public IRebuildable
{
    QV_CLASS(Graphic, UIBehaviourBase)
    QV_FIELDS(Graphic, TARVO_UI_GRAPHIC_FIELDS)
    QV_STATICS(Graphic, TARVO_UI_GRAPHIC_STATICS)
  public:
    // The fade runner, hosted by this graphic; the legacy mesh path until a derived class says not.
    void Constructor();
    static void StaticConstructorBody(Statics& s);

    // The default canvas material, fetched once.
    static qv::Ref<TarvoEngine::Material> GetDefaultGraphicMaterial();
    // The mesh every graphic builds into (hidden and never saved), made on first use.
    static qv::Ref<TarvoEngine::Mesh> GetSharedMesh();
    static TarvoEngine::Color ColorFromAlpha(float alpha) { return TarvoEngine::Color{0, 0, 0, alpha}; }

    virtual TarvoEngine::Color GetColor() { return m_Color; }
    // Exact comparison per channel; a change marks geometry dirty.
    virtual void SetColor(TarvoEngine::Color value);
    virtual bool IsRaycastTarget() { return m_RaycastTarget; }
    // Marks nothing dirty.
    virtual void SetRaycastTarget(bool value) { m_RaycastTarget = value; }
    // Layout, geometry, material, each through its own (virtual) mark.
    virtual void MarkAllDirty();
    // Each mark does nothing on an inactive graphic (OnEnable marks everything again).
    virtual void MarkLayoutDirty();
    virtual void MarkGeometryDirty();
    virtual void MarkMaterialDirty();
    virtual qv::Ref<TarvoEngine::Material> GetDefaultMaterial() { return GetDefaultGraphicMaterial(); }
    // m_Material while it is set and alive, else the default material.
    virtual qv::Ref<TarvoEngine::Material> GetMaterial();
    virtual void SetMaterial(qv::Ref<TarvoEngine::Material> value);
    // The material through the object's material modifiers, in component order.
    virtual qv::Ref<TarvoEngine::Material> GetRenderMaterial();
    // The white texture; none until some graphic was enabled.
    virtual qv::Ref<TarvoEngine::Texture> GetMainTexture();
    // Only BeforeRender works, and not while the renderer is culled (the flags stay set).
    virtual void RebuildStage(CanvasUpdateStage stage) override;
    virtual void OnLayoutRebuildDone() override {}
    virtual void OnGraphicRebuildDone() override {}
    virtual void RefreshMaterial();
    virtual void RefreshGeometry();
    [[deprecated("Use OnPopulateMesh instead.")]] virtual void OnFillVertices() {}
    // The helper's form, then its lists into the mesh.
    [[deprecated("Use OnPopulateMesh(VertexHelper vh) instead.")]] virtual void
    OnPopulateMesh(qv::Ref<TarvoEngine::Mesh> mesh);
    // One quad over the pixel-snapped rectangle in the graphic's colour.
    virtual void OnPopulateMesh(qv::Ref<VertexHelper> vh);
    virtual void ApplyNativeSize() {}
    // Whether every raycast filter on the way up (to a canvas that sorts on its own) accepts the
    // point; false for a graphic that is not active and enabled.
    virtual bool RaycastAt(TarvoEngine::Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera);
    // A fade of the renderer's colour (never of m_Color); a target equal to the renderer's colour
    // stops a running fade and starts none.
    virtual void FadeColor(TarvoEngine::Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        FadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    virtual void FadeColor(TarvoEngine::Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha,
                           bool useRGB);
    virtual void FadeAlpha(float alpha, float duration, bool ignoreTimeScale)
    {
        FadeColor(ColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
    }

    bool UsesLegacyMeshPath() const { return m_UseLegacyMeshPath; }
    void SetUseLegacyMeshPath(bool value) { m_UseLegacyMeshPath = value; }
    // The renderer's absolute depth (-1 until its canvas drew it).
    int32_t GetDepth() { return GetCanvasRenderer()->get_absoluteDepth(); }
    qv::Ref<TarvoEngine::RectTransform> GetRectTransform();
    // The cached canvas, looked up again when none or destroyed.
    qv::Ref<TarvoEngine::Canvas> GetCanvas();
    qv::Ref<TarvoEngine::CanvasRenderer> GetCanvasRenderer();
    void AddLayoutDirtyListener(qv::Ref<DirtyCallback> action) { Add(m_OnLayoutDirty, action); }
    void RemoveLayoutDirtyListener(qv::Ref<DirtyCallback> action) { Remove(m_OnLayoutDirty, action); }
    void AddGeometryDirtyListener(qv::Ref<DirtyCallback> action) { Add(m_OnGeometryDirty, action); }
    void RemoveGeometryDirtyListener(qv::Ref<DirtyCallback> action) { Remove(m_OnGeometryDirty, action); }
    void AddMaterialDirtyListener(qv::Ref<DirtyCallback> action) { Add(m_OnMaterialDirty, action); }
    void RemoveMaterialDirtyListener(qv::Ref<DirtyCallback> action) { Remove(m_OnMaterialDirty, action); }
    // On a pixel-snapping canvas (live, not world space, scale not 0, pixel perfect) the engine's
    // pixel adjustment; else unchanged.
    TarvoEngine::Vector2 SnapPointToPixels(TarvoEngine::Vector2 point);
    TarvoEngine::Rect GetPixelSnappedRect();

    qv::Ref<TarvoEngine::Transform> GetRebuildTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override { MarkAllDirty(); }
    void OnCanvasHierarchyChanged() override;

  protected:
    // The canvas of the nearest active ancestor (this object first) that is active and enabled;
    // none when no active object holds one; unchanged when none of them is active and enabled.
    void FindCanvas();
    void BuildMesh();
    void BuildMeshLegacy();
    bool IsPixelSnapping();

  private:
    static void Add(qv::Ref<DirtyCallback>& list, qv::Ref<DirtyCallback> action);
    static void Remove(qv::Ref<DirtyCallback>& list, qv::Ref<DirtyCallback> action);
};
#undef TARVO_UI_GRAPHIC_FIELDS
#undef TARVO_UI_GRAPHIC_STATICS
} // namespace TarvoEngine::UI
