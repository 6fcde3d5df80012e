#pragma once
// The panel: owns a group of widgets (those below it up to the next panel) and turns them into as
// few draw calls as it can. Every late update it asks each widget whether its geometry changed,
// keeps the widgets sorted by depth (a stable exchange sort: equal depths keep their registration
// order) and writes the visible widgets of each queued material, in depth order, into that
// material's draw call (WidgetDrawCall.h), on an object of its own at the scene root that takes the
// panel's pose. It carries an alpha for all its widgets, an optional clip region (hard or with soft
// edges), the visibility tests widgets use and the keep-inside helpers.
//
// Scene data is outside input: a non-finite alpha counts as 0; a non-finite clip region or softness
// is refused by its setter (warning, old value kept), so no NaN reaches a mesh or material.
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetDrawCall.h"
#include "Game/UI/Widgets/WidgetPanel.api.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
// Clip modes, shared with the draw call (which picks the clip shader from them).
enum class PanelClipMode : int32_t
{
    None = 0,
    Hard = 1,
    HardAlpha = 2,
    Soft = 3,
};

using MaterialList = FlatList<qv::Ref<TarvoEngine::Material>>;
using DrawCallList = FlatList<qv::Ref<WidgetDrawCall>>;

#define GAME_WIDGET_PANEL_FIELDS(F)                                                                                    \
    F(public_nonserialized, qv::Ref<ChangeHandler>, onGeometryChange, )                                                \
    F(public, bool, writeNormals, )                                                                                    \
    F(public, bool, depthPrepass, )                                                                                    \
    F(public, bool, cullAlways, )                                                                                      \
    F(private_nonserialized, TarvoEngine::Matrix4x4, worldToLocal, (TarvoEngine::Matrix4x4::get_identity()))           \
    F(private, float, alpha, 1.0f)                                                                                     \
    F(private, int32_t, debugMode, 1)                                                                                  \
    F(private, int32_t, clipMode, )                                                                                    \
    F(private, TarvoEngine::Vector4, clipRegion, )                                                                     \
    F(private, TarvoEngine::Vector2, clipSoftness, (TarvoEngine::Vector2{40.0f, 40.0f}))                               \
    F(private_nonserialized, qv::Ref<WidgetList>, widgets, qv::New<WidgetList>())                                      \
    F(private_nonserialized, qv::Ref<MaterialList>, changedMaterials, qv::New<MaterialList>())                         \
    F(private_nonserialized, qv::Ref<DrawCallList>, drawCalls, qv::New<DrawCallList>())                                \
    F(private_nonserialized, qv::Ref<Vector3List>, vertexBuffer, qv::New<Vector3List>())                               \
    F(private_nonserialized, qv::Ref<Vector3List>, normalBuffer, qv::New<Vector3List>())                               \
    F(private_nonserialized, qv::Ref<Vector4List>, tangentBuffer, qv::New<Vector4List>())                              \
    F(private_nonserialized, qv::Ref<Vector2List>, uvBuffer, qv::New<Vector2List>())                                   \
    F(private_nonserialized, qv::Ref<Color32List>, colourBuffer, qv::New<Color32List>())                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, cachedGameObject, )                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, clipCamera, )                                               \
    F(private_nonserialized, int32_t, cachedLayer, -1)                                                                 \
    F(private_nonserialized, bool, resortPending, )                                                                    \
    F(private_nonserialized, float, clipChangeTime, )                                                                  \
    F(private_nonserialized, float, frameTime, )                                                                       \
    F(private_nonserialized, float, matrixTime, )                                                                      \
    F(private_nonserialized, TarvoEngine::Vector2, clipMin, )                                                          \
    F(private_nonserialized, TarvoEngine::Vector2, clipMax, )                                                          \
    F(public, bool, staticWidgets, )
class WidgetPanel final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetPanel, TarvoEngine::GameBehaviour)
  public:
    // Run in the late update whenever a material was queued for rebuilding that frame.
    struct ChangeHandler final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(ChangeHandler, void())
    };

  private:
    QV_FIELDS(WidgetPanel, GAME_WIDGET_PANEL_FIELDS)
    QV_API_Game_WidgetPanel public :
        // The setters do nothing when the value is unchanged.
        float
        get_Alpha() const;
    // Clamped to 0..1 (a non-finite value counts as 0); a change queues every draw call's material
    // and flags every widget changed.
    void SetAlpha(float value);
    int32_t GetDebugMode() const { return debugMode; }
    // 2 lists the draw-call objects in the hierarchy (hide flags 60); any other value hides them (61).
    void SetDebugMode(int32_t mode);
    int32_t GetClipMode() const { return clipMode; }
    void SetClipMode(int32_t mode);
    TarvoEngine::Vector4 GetClipRegion() const { return clipRegion; }
    // Centre x, centre y, width, height in the panel's units. A change keeps every widget visible
    // for 0.15 s of real time (the first one stamps 0.001, which forces nothing).
    void SetClipRegion(TarvoEngine::Vector4 region);
    TarvoEngine::Vector2 GetClipSoftness() const { return clipSoftness; }
    void SetClipSoftness(TarvoEngine::Vector2 softness);
    // Live, not a copy.
    qv::Ref<WidgetList> GetWidgets() const { return widgets; }
    // After dropping (last to first) the draw calls that were destroyed.
    qv::Ref<DrawCallList> GetDrawCalls();
    qv::Ref<TarvoEngine::GameObject> GetCachedGameObject();
    qv::Ref<TarvoEngine::Transform> GetCachedTransform();
    float GetClipChangeTime() const { return clipChangeTime; }
    // The panel transform's world-to-local matrix, computed at most once a frame.
    const TarvoEngine::Matrix4x4& GetWorldToLocal()
    {
        RefreshLocalMatrix();
        return worldToLocal;
    }
    qv::Ref<MaterialList> GetChangedMaterials() const { return changedMaterials; }

    // Registration by the widget base: a new widget queues its material and a re-sort.
    void RegisterWidget(qv::Ref<Widget> widget);
    void UnregisterWidget(qv::Ref<Widget> widget);
    // Queues the material for this frame's rebuild (once); null or destroyed materials are ignored.
    void NoteMaterialChange(qv::Ref<TarvoEngine::Material> material, bool resort);

    // World-space tests; the bounds count as inside.
    bool IsPointVisible(TarvoEngine::Vector3 point);
    // Overlap with the clip rectangle; ignores the mode and the alpha.
    bool IsQuadVisible(TarvoEngine::Vector3 a, TarvoEngine::Vector3 b, TarvoEngine::Vector3 c, TarvoEngine::Vector3 d);
    bool IsWidgetVisible(qv::Ref<Widget> widget);

    qv::Ref<WidgetDrawCall> FindDrawCall(qv::Ref<TarvoEngine::Material> material, bool create);
    void RebuildMaterial(qv::Ref<TarvoEngine::Material> material);
    void PushClipToDrawCalls();
    void RefreshLocalMatrix();
    // Every widget's Update under the panel's object, then the late update at once.
    void ForceRebuild();

    // The shift (z = 0) that brings the rectangle inside the clip area (shrunk by the softness in
    // mode 3).
    TarvoEngine::Vector3 GetKeepInsideOffset(TarvoEngine::Vector2 min, TarvoEngine::Vector2 max);
    // False when already inside. Immediate: the target and the bounds move at once (a spring on the
    // target is disabled); otherwise a real-time local spring of strength 13 starts toward the shift.
    bool KeepInside(qv::Ref<TarvoEngine::Transform> target, TarvoEngine::Bounds& bounds, bool immediate);
    bool KeepInside(qv::Ref<TarvoEngine::Transform> target, bool immediate);

    // The first panel on the transform or an ancestor; with create, one is added to the topmost
    // ancestor (never to a transform without parent) and its widgets take that object's layer.
    static qv::Ref<WidgetPanel> FindForTransform(qv::Ref<TarvoEngine::Transform> t, bool create);
    static qv::Ref<WidgetPanel> FindForTransform(qv::Ref<TarvoEngine::Transform> t)
    {
        return FindForTransform(t, true);
    }
    // The layer for every widget object below, stopping at other panels.
    static void SetLayerBelow(qv::Ref<TarvoEngine::Transform> t, int32_t layer);

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void LateUpdate();

  private:
    void FindClipCamera();
    bool IsDrawCallLive(const qv::Ref<WidgetDrawCall>& dc) const;
};
#undef GAME_WIDGET_PANEL_FIELDS

#define GAME_PANEL_GROUP_ALPHA_FIELDS(F)                                                                               \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<WidgetPanel>>>, subtreePanels, )                                \
    F(private_nonserialized, float, groupAlpha, 1.0f)
// On a screen root: fades every panel on its object and below it (inactive ones too).
class PanelGroupAlpha final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PanelGroupAlpha, TarvoEngine::GameBehaviour)
    QV_FIELDS(PanelGroupAlpha, GAME_PANEL_GROUP_ALPHA_FIELDS)
  public:
    // With refresh (or before the first call) the panel list is gathered again; panels destroyed
    // since are skipped.
    void SetAlpha(float alpha, bool refresh);
    // The last alpha set, clamped as the panels clamp it (1 before the first call), so a screen
    // fade can read it back without a panel on the root.
    float get_Alpha() const { return groupAlpha; }
};
#undef GAME_PANEL_GROUP_ALPHA_FIELDS
} // namespace Game
