#pragma once
// The canvas component (class 223): the root of a tree of UI elements. A canvas with no enabled
// canvas above it is a root and decides render mode, camera, scale and placement; a nested canvas
// inherits them and may override only sorting and pixel snapping. The canvas manager keeps every
// top-level canvas (roots and nested canvases that sort on their own) in drawing order, and the
// set of dirty renderers of each canvas. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/UI/CanvasRenderData.h"

#include <cstdint>
#include <map>

class Camera;
class CanvasManager;
class CanvasRenderer;
class RectTransform;
class Transform;

enum CanvasRenderMode : int32_t
{
    kCanvasOverlay = 0,
    kCanvasCamera = 1,
    kCanvasWorld = 2,
};

class Canvas : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Canvas(MemLabel label);
    ~Canvas() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Drops the batch data; run for every live canvas when the device releases its resources.
    virtual void ReleaseBatchData();

    // Serialized form, class version 3 (see the folder README). Version 2 and older data gets
    // shader channels 25 (texture coordinate 1, normal, tangent).
    static const char* GetTypeString() { return "Canvas"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Class init: message handlers and the canvas manager; clean-up undoes them.
    static void InitializeClass();
    static void CleanupClass();

    // ---- The hierarchy ----
    // The root's render mode; a camera-mode root without a live camera counts as overlay.
    int GetRenderMode() const;
    int GetStoredRenderMode() const { return m_RenderMode; }
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas& GetRootCanvas();
    // Walks up while there is a parent and the override flag is clear.
    Canvas& GetSortingCanvas();
    Canvas& GetPixelPerfectCanvas();
    const dynamic_array<Canvas*>& GetChildren() const { return m_Children; }
    // Finds the nearest enabled canvas above and moves this canvas onto the right list.
    void UpdateCanvasParent();

    // ---- Settings (setters that do not apply are ignored) ----
    Camera* GetCamera() const;
    void SetCamera(Camera* camera);
    void SetRenderMode(int mode);
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetEffectiveSortingOrder();
    void SetSortingOrder(int16_t value);
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    int32_t GetEffectiveSortingLayerID();
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    void SetSortingLayerID(int32_t id);
    float GetScaleFactor() const { return m_ScaleFactor; }
    void SetScaleFactor(float value);
    float GetReferencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect() const { return m_PixelPerfect; }
    bool GetEffectivePixelPerfect();
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float value);
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int8_t display) { m_TargetDisplay = display; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    bool IsDisabledMarked() const { return m_DisabledMark; }
    float GetHierarchyOrder() const { return m_HierarchyOrder; }
    void SetHierarchyOrder(float order) { m_HierarchyOrder = order; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    void SetBoundsDirty() { m_BoundsDirty = true; }

    // ---- Render data ----
    CanvasRenderData& GetRenderData() { return m_RenderData; }
    void MarkHierarchyDirty() { m_RenderData.flags |= kCanvasHierarchyDirty; }
    void MarkDirty() { m_RenderData.flags |= kCanvasBatchesDirty | kCanvasHierarchyDirty; }
    // The world-to-local matrix of the root canvas's transform.
    void UpdateRootMatrix();
    // The first RectTransform-less answer of the minimum depth-sorting cell (120 without one).
    int32_t GetMinimumBucket();
    // Rebuilds the instruction list from a depth-first walk of the transform tree when the
    // hierarchy changed: one instruction per renderer of this canvas (and per pop instruction),
    // one placeholder per child canvas at the place where its subtree starts. Sorts the children
    // and numbers the absolute depths from the sorting canvas down.
    void RebuildInstructions();
    // Numbers the renderers of this canvas and, at their placeholders, of its children.
    void AssignAbsoluteDepths(int32_t& counter);
    // The bounds of this canvas's drawn records united with its children's.
    const CanvasBounds& GetBounds();
    // The frame's update: rebuild, sync the dirty renderers, start the batch build when the
    // instructions changed; then the same for every child.
    void UpdateForRender();
    // The batch build of this canvas is done (its geometry may be read).
    void WaitForBatches() { m_RenderData.batchData.Wait(); }
    // The intermediate renderers cameras draw this canvas with (they hold its geometry).
    CanvasBatchList& GetBatchRenderers() { return m_BatchRenderers; }

    // ---- Placement of screen-space roots ----
    // Writes anchors, pivot, size, scale and position of an overlay or camera root's transform.
    void UpdateCanvasRectTransform(bool updatePlacement);
    // Places a camera-mode root in front of its camera; ORs the change bits into changeMask.
    void UpdateCameraPlacement(uint32_t& changeMask);
    static Vector2f GetDisplaySize(int display);

    // The transform of this canvas (every canvas has one: components live on game objects).
    Transform& GetTransform() const;

    // Message handlers: "OnTransformChanged" (the change mask) and "OnCanvasHierarchyChanged".
    void OnTransformChangedInternal(uint32_t mask);
    void OnCanvasHierarchyChangedInternal();

  private:
    friend class CanvasManager;
    void MoveForOverrideSorting();
    void RebuildInstructionsBelow(Transform& t, float& placeholderCounter);
    void SetBoundsDirtyUpwards();
    // Leaves the parent's children, or the manager's top level when this canvas sorts on its own.
    void LeaveParentOrTopLevel(CanvasManager* manager);
    void RefreshSortingLayerValue();

    int32_t m_RenderMode = kCanvasWorld;
    PPtr<Camera> m_Camera;
    Matrix4x4f m_OverlayProjection = Matrix4x4f::identity;
    CanvasRenderData m_RenderData;
    Canvas* m_ParentCanvas = nullptr;
    float m_HierarchyOrder = 0.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_PixelPerfect = false;
    bool m_OverridePixelPerfect = false;
    bool m_ReceivesEvents = true;
    float m_PlaneDistance = 100.0f;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    bool m_OverrideSorting = false;
    CanvasBounds m_Bounds;
    bool m_BoundsDirty = true;
    float m_SortingBucketNormalizedSize = 0.0f;
    bool m_DisabledMark = false;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    float m_CachedPlaneDistance = 100.0f;
    bool m_CachedPixelPerfect = false;
    bool m_CachedOverrideSorting = false;
    float m_CachedBucketSize = 0.0f;
    int16_t m_SortingLayerValue = 0;
    dynamic_array<Canvas*> m_Children;
    CanvasBatchList m_BatchRenderers;
};

// The one canvas manager, made by the canvas class init. Both containers are keyed by pointer.
class CanvasManager
{
  public:
    CanvasManager();
    ~CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    // Overlay canvases go before the first one whose sorting order is greater (equal orders keep
    // insertion order); others are appended. Nothing happens when the canvas is listed already.
    void InsertTopLevel(Canvas& canvas);
    void RemoveTopLevel(Canvas& canvas);
    // Render mode, then plane distance (camera, larger first) or sorting order (overlay), then
    // instance ID.
    void SortTopLevel();
    // The canvas's position in the top-level list, or the list's length when it is not in it.
    int GetRenderOrder(const Canvas& canvas) const;
    const dynamic_array<Canvas*>& GetTopLevel() const { return m_TopLevel; }

    // The dirty set of the renderer's canvas: renderers without a canvas or on an inactive game
    // object are ignored; a renderer is in at most one set at a time.
    void AddDirtyRenderer(CanvasRenderer& renderer);
    void RemoveDirtyRenderer(CanvasRenderer& renderer);
    // Forgets the canvas's dirty set (its renderers are told they are in none).
    void EraseDirtyRenderers(Canvas& canvas);
    size_t GetDirtyRendererCount(Canvas& canvas) const;
    // Copies every dirty renderer of the canvas into its instructions, then empties the set.
    void SyncDirtyRenderers(Canvas& canvas);

  private:
    dynamic_array<Canvas*> m_TopLevel;
    std::map<Canvas*, dynamic_array<CanvasRenderer*>> m_DirtyRenderers;
};

// Null outside the canvas class's life (before its init, after its clean-up).
CanvasManager* GetCanvasManagerPtr();

// Sends the message to every game object of the transform's subtree (each component whose class
// handles it receives it).
void BroadcastMessageToHierarchy(Transform& root, const struct MessageDescriptor& message);

// The platform shell's display list, for overlay roots on other displays. Without it (or for
// display 0, or past the list's end) a display has the screen manager's size.
struct CanvasDisplayQueries
{
    int (*displayCount)();
    // The rendering width and height of display `index`; false when it has none.
    bool (*renderingSize)(int index, int* width, int* height);
};
void SetCanvasDisplayQueries(const CanvasDisplayQueries* queries);
