#pragma once
// The canvas renderer (class 222): what one UI element draws (mesh, up to eight materials and as
// many pop materials, texture, alpha texture, colour, clip rectangle, cull flag). Setters record
// what changed in a dirty mask and put the renderer in its canvas's dirty set; when the canvas
// prepares a frame, SyncToInstructions copies the changes into the renderer's instructions.
// Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/UI/CanvasRenderData.h"

#include <cstdint>

class Canvas;
class Mesh;
class Texture;

// Dirty-mask bits and what the sync step does for them.
enum CanvasRendererDirty : uint16_t
{
    kCanvasDirtyBounds = 0x001,         // canvas bounds and rectangles
    kCanvasDirtyMatrix = 0x002,         // local matrix
    kCanvasDirtyMeshBounds = 0x004,     // copy the mesh bounds
    kCanvasDirtyMaterials = 0x008,      // materials and textures
    kCanvasDirtyClipping = 0x010,       // rect clipping and clip rectangle
    kCanvasDirtyMesh = 0x020,           // counts, mesh data and sub-meshes
    kCanvasDirtyColor = 0x040,          // colour
    kCanvasDirtyGroupAlpha = 0x080,     // group alpha
    kCanvasDirtyNewInstruction = 0x100, // ask for new batches only
    kCanvasDirtyCull = 0x200,           // counts and cull flag
    kCanvasDirtyEvenInactive = 0x400,   // sync even when the game object is inactive
    kCanvasDirtyNeedsBatches = 0x800,   // the change needs new batches
};

class CanvasRenderer : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(CanvasRenderer, Component)
  public:
    explicit CanvasRenderer(MemLabel label);
    ~CanvasRenderer() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void WillDestroy() override;
    void Deactivate(int mode) override;

    static const char* GetTypeString() { return "CanvasRenderer"; }
    static void InitializeClass();

    // ---- Setters ----
    void SetMesh(Mesh* mesh);
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // A negative count is refused with an error.
    void SetMaterialCount(int count);
    void SetPopMaterialCount(int count);
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    // An index outside 0..count-1 logs "Failed setting material. Index is out of bounds.".
    void SetMaterial(Object* material, int index);
    void SetPopMaterial(Object* material, int index);
    int32_t GetMaterialID(int index) const { return m_Materials[static_cast<size_t>(index)]; }
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    void EnableRectClipping(const float rect[4]);
    void DisableRectClipping();
    void SetHasPopInstruction(bool value);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void Clear();

    // ---- State the canvas reads ----
    // A queued colour counts as the colour bits.
    uint16_t GetDirtyMask() const
    {
        return HasPendingColor() ? static_cast<uint16_t>(m_DirtyMask | kCanvasDirtyNeedsBatches | kCanvasDirtyColor)
                                 : m_DirtyMask;
    }
    void AddDirty(uint16_t bits);
    // Any of the bounds, matrix, mesh-bounds or even-inactive bits.
    bool GetHasMoved() const { return (m_DirtyMask & 0x407) != 0; }
    int32_t GetAbsoluteDepth() const { return m_MainHandle.IsValid() ? m_MainHandle.absoluteDepth : -1; }
    Canvas* GetCanvas() const { return m_Canvas; }
    void SetCanvasInternal(Canvas* canvas) { m_Canvas = canvas; }
    CanvasInstructionHandle& GetMainHandle() { return m_MainHandle; }
    CanvasInstructionHandle& GetPopHandle() { return m_PopHandle; }
    int32_t GetVertexShare() const { return m_VertexShare; }
    int32_t GetIndexShare() const { return m_IndexShare; }
    void ResetCountShares()
    {
        m_VertexShare = 0;
        m_IndexShare = 0;
    }
    void SetCanvasMoved() { m_CanvasMoved = true; }
    const CanvasBounds& GetMeshBounds() const { return m_MeshBounds; }
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }

    // Copies what the dirty mask names into the instructions and clears the mask.
    void SyncToInstructions()
    {
        if (!m_MainHandle.IsValid() || m_DirtyMask == 0)
            return;
        if (!IsActive() && (m_DirtyMask & kCanvasDirtyEvenInactive) == 0)
            return;
        SyncChanges();
    }
    void UpdateCounts();
    // Looks the canvas up again after the parent changed.
    void UpdateCanvas();
    // Leaves the dirty set, resets the count shares and forgets the canvas.
    void ForgetCanvasInternal();

    // Message handlers.
    void OnTransformChangedInternal(uint32_t mask);
    void OnCanvasHierarchyChangedInternal();
    void OnCanvasGroupChangedInternal();

    // Where the renderer is in the canvas manager's dirty sets (kept by the manager).
    Canvas* dirtySetCanvas = nullptr;
    uint32_t dirtySetIndex = 0;

  private:
    bool HasPendingColor() const
    {
        if (!m_MainHandle.IsValid())
            return false;
        const dynamic_array<CanvasPendingColor>& pending = m_MainHandle.renderData->pendingColors;
        return m_PendingColorSlot < pending.size() &&
               pending[m_PendingColorSlot].instructionIndex == m_MainHandle.instructionIndex;
    }
    // Queues the colour in the render data when nothing else is waiting to be synced; false when
    // the renderer must go through its dirty set instead.
    bool QueueColor();
    // Takes a queued colour back into the dirty mask (a renderer on its way out of the hierarchy).
    void WithdrawPendingColor();
    void SyncChanges();
    void LeaveDirtySet();
    void SyncInstruction(CanvasRenderInstruction& instruction, bool pop, uint16_t mask);
    void SetMaterialIn(dynamic_array<int32_t>& materials, Object* material, int index);
    void SetMaterialCountIn(dynamic_array<int32_t>& materials, int count);

    uint16_t m_DirtyMask = 0;
    // The place of the queued colour in the render data's list; it counts only while that entry
    // names the main instruction (each sync empties the list, and other renderers refill it).
    uint32_t m_PendingColorSlot = UINT32_MAX;
    CanvasInstructionHandle m_MainHandle;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    CanvasInstructionHandle m_PopHandle;
    SharedMeshData* m_MeshData = nullptr;
    CanvasBounds m_MeshBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    int32_t m_TextureID = 0;
    int32_t m_AlphaTextureID = 0;
    float m_TexelSize[2] = {0, 0};
    float m_TextureSize[2] = {0, 0};
    bool m_AlphaOnlyTexture = false;
    bool m_Cull = false;
    bool m_RectClipping = false;
    float m_ClipRect[4] = {0, 0, 0, 0};
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    int32_t m_VertexShare = 0;
    int32_t m_IndexShare = 0;
    bool m_CanvasMoved = false;
};

// Sets render-data flag 4 on the canvas's parent canvas and on each canvas further up while the
// canvas just marked has no instructions (a nested canvas's placeholder lives in its parent).
void MarkParentsHierarchyDirty(Canvas& canvas);
// The first canvas on the game object or above it.
Canvas* FindCanvasInParents(GameObject& go);
