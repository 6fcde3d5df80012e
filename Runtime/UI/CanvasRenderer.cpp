/*
 * Records what one canvas renderer draws and carries the changes into the render instructions of
 * its canvas. A setter that changes drawn state stores the value, ORs bits into the dirty mask and
 * joins the manager's dirty set through AddDirty; SyncChanges later reads that mask, writes the
 * main and pop instructions and clears it. A colour change on its own can take a shorter path
 * through the pendingColors list of the render data. Changes of parent, children or pop
 * instruction mark the hierarchy dirty instead, so that the instruction list is rebuilt. When the
 * canvas changes, the renderer leaves the dirty set, zeroes its count shares and only then
 * replaces m_Canvas.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace canvas_renderer_detail
{
// The first two are bits tested in the mode that OnAfterLoad receives; the third is compared with
// a Texture2D's format in SetTexture.
constexpr uint32_t kLoadedFromFile = 1;
constexpr uint32_t kActivated = 8;
constexpr uint32_t kAlpha8Format = 1;

// The receiver is cast without a check: InitializeClass registers these callbacks for the
// CanvasRenderer type. This message carries its change mask in the integer payload; the two
// handlers below ignore theirs.
void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChangedInternal(static_cast<uint32_t>(data.value.intValue));
}

void OnCanvasHierarchyChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChangedInternal();
}

void OnCanvasGroupChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChangedInternal();
}

// Gives back one counted reference. Setting the pointer to null keeps a second call from releasing
// the same reference twice, and a null pointer passes through.
void ReleaseMeshData(SharedMeshData*& data)
{
    if (data != nullptr)
        data->Release(data->GetMemLabel());
    data = nullptr;
}

// Clamps at the upper end only. Two shares of 1500000000 add up to 3000000000 in 64 bits and come
// out as 2147483647 instead of a value that doesn't fit.
int32_t SaturateToInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : static_cast<int32_t>(value);
}

// The new total when a share changes: the share itself when the total is smaller than the old one.
int32_t ApplyShare(int32_t total, int32_t oldShare, int32_t newShare)
{
    // With a total of 100, an old share of 40 and a new one of 60 the result is 120. A total of 10
    // can't contain an old share of 40, so it becomes 60 and never turns negative by the
    // subtraction.
    if (total < oldShare)
        return newShare;
    return SaturateToInt(static_cast<int64_t>(total) + newShare - oldShare);
}
} // namespace canvas_renderer_detail

Canvas* FindCanvasInParents(GameObject& go)
{
    return static_cast<Canvas*>(GetComponentInParents(go, TypeOf<Canvas>()));
}

void MarkParentsHierarchyDirty(Canvas& canvas)
{
    // Starts at the parent: the canvas passed in is not marked here, so callers that need it
    // marked do that themselves.
    for (Canvas* parent = canvas.GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        parent->MarkHierarchyDirty();
        // A parent that already has instructions is itself marked by now, and the canvases above
        // it are left alone. The walk goes on only past parents whose list is empty.
        if (!parent->GetRenderData().instructions.empty())
            break;
    }
}

CanvasRenderer::CanvasRenderer(MemLabel label) : Component(label) {}

CanvasRenderer::~CanvasRenderer()
{
    // The render data's handles and the manager's dirty set were let go in ReleaseBeforeDestroy:
    // the destructor may run on the deletion worker.
    canvas_renderer_detail::ReleaseMeshData(m_MeshData);
}

// Connects the three messages to their handlers. Only the transform message is registered with a
// payload type, since its handler alone reads the data.
void CanvasRenderer::InitializeClass()
{
    using namespace canvas_renderer_detail;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnTransformChanged, &OnTransformChangedMessage,
                                    TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasHierarchyChanged,
                                    &OnCanvasHierarchyChangedMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasGroupChanged, &OnCanvasGroupChangedMessage,
                                    nullptr);
}

void CanvasRenderer::AddDirty(uint16_t bits)
{
    // The mask is kept even when there is no canvas manager, so the change isn't lost; the
    // renderer is then just not listed in a dirty set.
    m_DirtyMask |= bits;
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddDirtyRenderer(*this);
}

void CanvasRenderer::LeaveDirtySet()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveDirtyRenderer(*this);
}

// Zeroing the shares doesn't take them out of the old canvas's totals. It makes the next
// UpdateCounts add the full counts to whichever canvas the renderer belongs to then.
void CanvasRenderer::ForgetCanvasInternal()
{
    LeaveDirtySet();
    ResetCountShares();
    m_Canvas = nullptr;
}

// ---- Setters ------------------------------------------------------------------------------------

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The old reference goes first, and the sub-meshes and bounds are reset with it, so a null
    // mesh leaves the renderer with nothing to draw.
    canvas_renderer_detail::ReleaseMeshData(m_MeshData);
    m_SubMeshes.clear();
    m_MeshBounds = CanvasBounds();
    if (mesh != nullptr)
    {
        // The renderer owns this reference until the next SetMesh or the destructor. Instructions
        // take their own with Retain when they are synced.
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_MeshBounds.min = bounds.GetMin();
        m_MeshBounds.max = bounds.GetMax();
        const int count = mesh->GetSubMeshCount();
        if (count > kCanvasMaxSubMeshes)
            WarningFormatObject(mesh->GetInstanceID(),
                                "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                mesh->GetName(), kCanvasMaxSubMeshes);
        // All sub-meshes are stored, also those past the limit; UpdateCounts and SyncInstruction
        // cut the list to kCanvasMaxSubMeshes when they read it.
        for (int i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMesh(i));
    }
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyMesh | kCanvasDirtyMeshBounds | kCanvasDirtyBounds);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    // The queue is tried only with an empty mask. If other changes wait, the renderer has to be
    // visited by the sync anyway, and the colour travels with them as one more bit.
    if (m_DirtyMask == 0 && QueueColor())
        return;
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyColor);
}

// Puts the colour in the render data's compact list and leaves the dirty mask untouched. An
// invalid main handle fails the comparison below too, because its null render data never equals
// the canvas's.
bool CanvasRenderer::QueueColor()
{
    // Only a main instruction alone, in the render data its canvas syncs, of an active renderer
    // (an inactive one keeps its change in the mask).
    if (m_Canvas == nullptr || m_MainHandle.renderData != &m_Canvas->GetRenderData() || m_PopHandle.IsValid() ||
        GetCanvasManagerPtr() == nullptr || !IsActive())
        return false;
    // A second SetColor before the sync overwrites the waiting entry, so a renderer that changes
    // colour ten times a frame still takes one place in the list.
    if (HasPendingColor())
    {
        m_MainHandle.renderData->pendingColors[m_PendingColorSlot].color = m_Color;
        return true;
    }
    dynamic_array<CanvasPendingColor>& pending = m_MainHandle.renderData->pendingColors;
    // The slot is the size before the push, which is the index the new entry gets. HasPendingColor
    // later checks it against the instruction index.
    m_PendingColorSlot = static_cast<uint32_t>(pending.size());
    pending.push_back(CanvasPendingColor{m_MainHandle.instructionIndex, m_Color});
    return true;
}

void CanvasRenderer::WithdrawPendingColor()
{
    if (!HasPendingColor())
        return;
    // The entry is voided rather than erased, because other renderers remember their places in the
    // list by index. The colour itself is still in m_Color, so setting the bits is enough to have
    // it synced later. Must run while the main handle is valid: without it the entry can't be
    // found.
    m_MainHandle.renderData->pendingColors[m_PendingColorSlot].instructionIndex = -1;
    m_DirtyMask |= kCanvasDirtyNeedsBatches | kCanvasDirtyColor;
}

// Shared by the main and pop lists. New places are filled with 0, the same value SetMaterialIn
// stores for a null material; shrinking drops the ids at the end.
void CanvasRenderer::SetMaterialCountIn(dynamic_array<int32_t>& materials, int count)
{
    // A negative count would resize to a huge array.
    if (count < 0)
    {
        ErrorString("Failed setting material count. The count is negative.");
        return;
    }
    if (static_cast<size_t>(count) == materials.size())
        return;
    materials.resize(static_cast<size_t>(count), 0);
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetMaterialCount(int count)
{
    SetMaterialCountIn(m_Materials, count);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    SetMaterialCountIn(m_PopMaterials, count);
}

// Stores the instance id, not the pointer. The count must be set first: an index at or beyond it
// is refused, and so is a negative one. Setting the id that is already there causes no sync.
void CanvasRenderer::SetMaterialIn(dynamic_array<int32_t>& materials, Object* material, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= materials.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (materials[static_cast<size_t>(index)] == id)
        return;
    materials[static_cast<size_t>(index)] = id;
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetMaterial(Object* material, int index)
{
    SetMaterialIn(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Object* material, int index)
{
    SetMaterialIn(m_PopMaterials, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    int32_t id = 0;
    float texel[2] = {0, 0};
    float size[2] = {0, 0};
    bool alphaOnly = false;
    // A null texture leaves id 0, zero sizes and no alpha-only flag, so a removed texture doesn't
    // keep the measures of the last one.
    if (texture != nullptr)
    {
        id = texture->GetTextureID().m_ID;
        texture->GetTexelSize(texel[0], texel[1]);
        size[0] = static_cast<float>(texture->GetDataWidth());
        size[1] = static_cast<float>(texture->GetDataHeight());
        // The type is tested before the cast, since only a Texture2D can be read through that
        // pointer; a texture of another type counts as not alpha-only.
        alphaOnly = texture->GetTypeRecord() == TypeOf<Texture2D>() &&
                    static_cast<Texture2D*>(texture)->GetTextureFormat() ==
                        static_cast<int>(canvas_renderer_detail::kAlpha8Format);
    }
    const bool changed = id != m_TextureID || alphaOnly != m_AlphaOnlyTexture;
    m_TextureID = id;
    m_TexelSize[0] = texel[0];
    m_TexelSize[1] = texel[1];
    m_TextureSize[0] = size[0];
    m_TextureSize[1] = size[1];
    m_AlphaOnlyTexture = alphaOnly;
    if (changed)
        AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetTextureID().m_ID : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyCull);
}

void CanvasRenderer::EnableRectClipping(const float rect[4])
{
    // The same rectangle is skipped only while clipping is on. After DisableRectClipping the old
    // values stay in m_ClipRect, and enabling with them again must still mark the change.
    if (m_RectClipping && std::equal(rect, rect + 4, m_ClipRect))
        return;
    m_RectClipping = true;
    std::copy(rect, rect + 4, m_ClipRect);
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyClipping);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    // No dirty bit is set, because the pop instruction itself has to appear or go, which takes a
    // rebuild of the instruction list. Without a canvas the flag is just remembered.
    m_HasPopInstruction = value;
    if (m_Canvas != nullptr)
        m_Canvas->MarkHierarchyDirty();
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1, 1, 1, 1);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // Sets the colour bit, as m_Color was written directly above, together with the mesh, bounds,
    // material and needs-batches bits. It also includes the even-inactive bit, so
    // SyncToInstructions copies the cleared state for an inactive renderer too.
    AddDirty(0xc6d);
}

// ---- Synchronisation --------------------------------------------------------------------------

void CanvasRenderer::UpdateCounts()
{
    if (m_Canvas == nullptr)
        return;
    // Summed in 64 bits, so neither the addition nor the doubling for the pop instruction
    // overflows before the clamp. A culled renderer counts as zero.
    int64_t vertices = 0, indices = 0;
    if (!m_Cull)
    {
        const size_t n = std::min<size_t>(m_SubMeshes.size(), kCanvasMaxSubMeshes);
        for (size_t i = 0; i < n; ++i)
        {
            vertices += m_SubMeshes[i].vertexCount;
            indices += m_SubMeshes[i].indexCount;
        }
    }
    if (m_HasPopInstruction)
    {
        // The pop instruction draws the same sub-meshes again. A quad with 4 vertices and 6
        // indices thus takes a share of 8 and 12.
        vertices *= 2;
        indices *= 2;
    }
    using canvas_renderer_detail::ApplyShare;
    using canvas_renderer_detail::SaturateToInt;
    CanvasRenderData& data = m_Canvas->GetRenderData();
    const int32_t v = SaturateToInt(vertices), i = SaturateToInt(indices);
    if (v != m_VertexShare)
    {
        // Only the difference reaches the canvas's total, and the share remembers what was added.
        // Going from 8 to 4 vertices turns a total of 100 into 96.
        data.vertexTotal = ApplyShare(data.vertexTotal, m_VertexShare, v);
        m_VertexShare = v;
    }
    if (i != m_IndexShare)
    {
        data.indexTotal = ApplyShare(data.indexTotal, m_IndexShare, i);
        m_IndexShare = i;
    }
}

// Copies the parts the mask names. The order matters: the bounds step reads the instruction's
// meshBounds, written just before it, and its localMatrix, which SyncChanges writes before the
// call.
void CanvasRenderer::SyncInstruction(CanvasRenderInstruction& instruction, bool pop, uint16_t mask)
{
    const dynamic_array<int32_t>& materials = pop ? m_PopMaterials : m_Materials;
    // Each draw needs both a sub-mesh and a material: 3 sub-meshes with 2 materials give 2 draws,
    // and no material gives none. Either list can change alone, so the mesh step and the material
    // step both store the result.
    const int drawCount = static_cast<int>(std::min<size_t>(std::min<size_t>(m_SubMeshes.size(), materials.size()),
                                                            static_cast<size_t>(kCanvasMaxSubMeshes)));
    if ((mask & kCanvasDirtyCull) != 0)
        instruction.cull = m_Cull;
    if ((mask & kCanvasDirtyMesh) != 0)
    {
        // The instruction holds its own reference: the old data is released before the pointer is
        // replaced, and the new data retained. With the same data on both sides the count stays as
        // it is.
        if (instruction.meshData != m_MeshData)
        {
            instruction.ReleaseMeshData();
            instruction.meshData = m_MeshData;
            if (m_MeshData != nullptr)
                m_MeshData->Retain();
        }
        const size_t n = std::min<size_t>(m_SubMeshes.size(), kCanvasMaxSubMeshes);
        // Writes all places, so sub-meshes of an earlier, larger mesh don't stay behind in the
        // tail.
        for (size_t i = 0; i < kCanvasMaxSubMeshes; ++i)
            instruction.subMeshes[i] = i < n ? m_SubMeshes[i] : SubMesh();
        instruction.drawCount = drawCount;
    }
    if ((mask & kCanvasDirtyMeshBounds) != 0)
        instruction.meshBounds = m_MeshBounds;
    if ((mask & kCanvasDirtyBounds) != 0)
    {
        CanvasBounds bounds;
        // Only a box with min.x not above max.x is transformed; otherwise the bounds stay as
        // constructed. AABB takes centre and half size: 2 to 6 on x becomes centre 4 and extent 2.
        if (instruction.meshBounds.min.x <= instruction.meshBounds.max.x)
        {
            AABB local(instruction.meshBounds.min + (instruction.meshBounds.max - instruction.meshBounds.min) * 0.5f,
                       (instruction.meshBounds.max - instruction.meshBounds.min) * 0.5f);
            AABB transformed;
            TransformAABB(local, instruction.localMatrix, transformed);
            bounds.min = transformed.GetMin();
            bounds.max = transformed.GetMax();
        }
        instruction.canvasBounds = bounds;
        instruction.SetRectangles(bounds);
        // Flat means that the transformed box lies within 0.001 of the canvas plane on z at both
        // ends.
        instruction.flat = std::fabs(bounds.min.z) <= 0.001f && std::fabs(bounds.max.z) <= 0.001f;
    }
    if ((mask & kCanvasDirtyClipping) != 0)
    {
        instruction.rectClipping = m_RectClipping;
        std::copy(m_ClipRect, m_ClipRect + 4, instruction.clipRect);
    }
    if ((mask & kCanvasDirtyColor) != 0)
        instruction.color = m_Color;
    if ((mask & kCanvasDirtyMaterials) != 0)
    {
        for (size_t i = 0; i < kCanvasMaxSubMeshes; ++i)
            instruction.materials[i] = i < materials.size() ? materials[i] : 0;
        instruction.textureID = m_TextureID;
        instruction.alphaTextureID = m_AlphaTextureID;
        instruction.texelSize[0] = m_TexelSize[0];
        instruction.texelSize[1] = m_TexelSize[1];
        instruction.textureSize[0] = m_TextureSize[0];
        instruction.textureSize[1] = m_TextureSize[1];
        instruction.alphaOnlyTexture = m_AlphaOnlyTexture;
        instruction.drawCount = drawCount;
    }
}

// Called through SyncToInstructions, which has made sure that the main handle is valid; the first
// line relies on it.
void CanvasRenderer::SyncChanges()
{
    CanvasRenderData& data = *m_MainHandle.renderData;
    const uint16_t mask = m_DirtyMask;
    const bool needsBatches = (mask & kCanvasDirtyNeedsBatches) != 0;
    // Moving bits ask for new batches only with the needs-batches bit; the others always do.
    const uint16_t alwaysRebatch = kCanvasDirtyNewInstruction | kCanvasDirtyCull | kCanvasDirtyMesh |
                                   kCanvasDirtyMeshBounds | kCanvasDirtyColor | kCanvasDirtyGroupAlpha |
                                   kCanvasDirtyMaterials;
    const uint16_t movingBits = kCanvasDirtyBounds | kCanvasDirtyMatrix | kCanvasDirtyClipping;
    // Moving the whole canvas records the moving bits without needs-batches, so the instructions
    // are updated here while the existing batches stay.
    if ((mask & alwaysRebatch) != 0 || (needsBatches && (mask & movingBits) != 0))
        data.flags |= kCanvasBatchesDirty;
    // Runs before the instructions are written, as the counts come from the renderer's own
    // sub-meshes and cull flag.
    if ((mask & (kCanvasDirtyCull | kCanvasDirtyMesh)) != 0)
        UpdateCounts();

    CanvasInstructionHandle* targets[2] = {&m_MainHandle, m_PopHandle.IsValid() ? &m_PopHandle : nullptr};
    Matrix4x4f localMatrix;
    if ((mask & kCanvasDirtyMatrix) != 0)
    {
        Matrix4x4f localToWorld;
        GetGameObject().QueryTransform()->GetLocalToWorldMatrix(localToWorld);
        // Takes the element from its own space through the world into the space of rootMatrix. It
        // is computed once and shared by both instructions.
        MultiplyAffine(data.rootMatrix, localToWorld, localMatrix);
    }
    float groupAlpha = 1.0f;
    if ((mask & kCanvasDirtyGroupAlpha) != 0)
        groupAlpha = GetGroupAlpha(GetGameObject().QueryTransform(),
                                   m_Canvas != nullptr ? &m_Canvas->GetTransform() : nullptr, 1.0f);
    for (int t = 0; t < 2; ++t)
    {
        CanvasInstructionHandle* handle = targets[t];
        if (handle == nullptr)
            continue;
        // Each handle is followed to its own render data, and the index is checked against that
        // list before use.
        CanvasRenderData& owner = *handle->renderData;
        if (handle->instructionIndex < 0 || static_cast<size_t>(handle->instructionIndex) >= owner.instructions.size())
            continue;
        CanvasRenderInstruction& instruction = owner.instructions[static_cast<size_t>(handle->instructionIndex)];
        // Must come before SyncInstruction, which transforms the mesh bounds with this matrix; the
        // other way round the bounds would use the old position.
        if ((mask & kCanvasDirtyMatrix) != 0)
            instruction.localMatrix = localMatrix;
        if ((mask & kCanvasDirtyGroupAlpha) != 0)
            instruction.groupAlpha = groupAlpha;
        SyncInstruction(instruction, t == 1, mask);
    }
    m_DirtyMask = 0;
}

// ---- Hierarchy and messages ---------------------------------------------------------------------

void CanvasRenderer::UpdateCanvas()
{
    Canvas* canvas = FindCanvasInParents(GetGameObject());
    if (canvas != m_Canvas)
    {
        // Leaves the set and drops the shares while m_Canvas still names the old canvas, then
        // switches.
        LeaveDirtySet();
        ResetCountShares();
        m_Canvas = canvas;
    }
    if (canvas != nullptr)
    {
        canvas->MarkHierarchyDirty();
        // The instruction may still sit in the render data of the former canvas. That list needs a
        // rebuild as well, or it would keep an element that has moved elsewhere.
        if (m_MainHandle.IsValid() && m_MainHandle.renderData != &canvas->GetRenderData())
            m_MainHandle.renderData->flags |= kCanvasHierarchyDirty;
        MarkParentsHierarchyDirty(*canvas);
    }
    else if (m_MainHandle.IsValid())
        m_MainHandle.renderData->flags |= kCanvasHierarchyDirty;
    else if (!m_PopHandle.IsValid())
        AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyBounds | kCanvasDirtyMatrix | kCanvasDirtyClipping);
}

void CanvasRenderer::OnTransformChangedInternal(uint32_t mask)
{
    // An inactive renderer ignores movement but not a new parent, because the canvas it belongs to
    // may be a different one.
    if (!IsActive() && (mask & kTransformParentChanged) == 0)
        return;
    const bool pixelPerfect =
        m_Canvas != nullptr && m_Canvas->GetRenderMode() != kCanvasWorld && m_Canvas->GetEffectivePixelPerfect();
    if (m_CanvasMoved)
    {
        // The flag is good for one message: it is cleared even when the conditions below don't
        // hold and the change is handled the ordinary way.
        m_CanvasMoved = false;
        // Moving the whole canvas needs no new batches.
        if ((mask & kTransformChangedByParent) != 0 && !pixelPerfect)
        {
            AddDirty(kCanvasDirtyBounds | kCanvasDirtyMatrix | kCanvasDirtyClipping);
            return;
        }
    }
    bool rebuilds = false;
    if ((mask & kTransformParentChanged) != 0)
    {
        UpdateCanvas();
        rebuilds = true;
    }
    if ((mask & kTransformChildrenChanged) != 0 && m_MainHandle.IsValid())
    {
        // A changed child list can alter the drawing order, so the instruction list is rebuilt.
        m_MainHandle.renderData->flags |= kCanvasHierarchyDirty;
        rebuilds = true;
    }
    // On a pixel-perfect canvas that isn't in world mode, a move, rotation or scale is also
    // reported to the game object's other receivers as a change of dimensions.
    if ((mask & (kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged)) != 0 && pixelPerfect)
    {
        MessageData data;
        GetGameObject().SendMessage(kOnRectTransformDimensionsChange, data);
    }
    // Skipped when a rebuild was requested above.
    if (!rebuilds)
        AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyBounds | kCanvasDirtyMatrix | kCanvasDirtyClipping);
}

void CanvasRenderer::OnCanvasHierarchyChangedInternal()
{
    // The parents are reached through m_Canvas, so they must be marked before ForgetCanvasInternal
    // sets it to null.
    if (m_Canvas != nullptr)
        MarkParentsHierarchyDirty(*m_Canvas);
    ForgetCanvasInternal();
}

void CanvasRenderer::OnCanvasGroupChangedInternal()
{
    AddDirty(kCanvasDirtyNeedsBatches | kCanvasDirtyGroupAlpha);
}

void CanvasRenderer::OnAfterLoad(uint32_t mode)
{
    using namespace canvas_renderer_detail;
    Component::OnAfterLoad(mode);
    // GetGameObject returns a reference and is used below, so a component without a game object
    // has to stop here.
    if (GetGameObjectPtr() == nullptr)
        return;
    const bool active = IsActive();
    // A renderer that already has an instruction, or comes from a file, skips this lookup.
    if (active && (mode & kLoadedFromFile) == 0 && !m_MainHandle.IsValid())
    {
        Canvas* canvas = FindCanvasInParents(GetGameObject());
        if (canvas != m_Canvas)
        {
            LeaveDirtySet();
            ResetCountShares();
            m_Canvas = canvas;
        }
        if (canvas != nullptr)
        {
            canvas->MarkHierarchyDirty();
            // The parents are marked only when the canvas has no instructions yet; with some in
            // place, marking the canvas itself is enough.
            if (canvas->GetRenderData().instructions.empty())
                MarkParentsHierarchyDirty(*canvas);
        }
    }
    if (active && (mode & kActivated) != 0 && m_MainHandle.IsValid())
        m_MainHandle.renderData->flags |= kCanvasHierarchyDirty;
}

void CanvasRenderer::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_MainHandle.IsValid())
        m_MainHandle.renderData->flags |= kCanvasHierarchyDirty;
}

void CanvasRenderer::ReleaseBeforeDestroy()
{
    // (The batch job that may read the instructions comes with the batch builder.)
    WithdrawPendingColor();
    // Comes after WithdrawPendingColor, which needs the handle. Releasing gives up the mesh
    // reference held by each instruction.
    if (m_MainHandle.IsValid())
        m_MainHandle.renderData->ReleaseHandle(m_MainHandle);
    if (m_PopHandle.IsValid())
        m_PopHandle.renderData->ReleaseHandle(m_PopHandle);
    // Clear drops the renderer's own mesh reference, but its AddDirty calls can put the renderer
    // back in the dirty set. LeaveDirtySet must therefore follow it, or the manager would keep a
    // pointer to a destroyed object.
    Clear();
    LeaveDirtySet();
    Component::ReleaseBeforeDestroy();
}

void CanvasRenderer::WillDestroy()
{
    ForgetCanvasInternal();
}

void CanvasRenderer::Deactivate(int mode)
{
    // The sync skips inactive renderers and they keep their changes: a queued colour goes back
    // into the mask.
    WithdrawPendingColor();
    Component::Deactivate(mode);
}
