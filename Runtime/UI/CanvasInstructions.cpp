// The instruction list of a canvas: the rebuild walk, nested-canvas placeholders, absolute depths,
// bounds and the per-frame update that starts the batch build.
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

namespace canvas_instructions_detail
{
// Marks a child without a placeholder. Real positions count up from 0, so they can't collide with
// it.
constexpr float kNoHierarchyOrder = -1.0f;

bool IsChild(const dynamic_array<Canvas*>& children, const Canvas* canvas)
{
    return std::find(children.begin(), children.end(), canvas) != children.end();
}

// Reserves a slot in the parent's instruction list where a nested canvas draws. It adds an
// instruction but no handle, and AssignAbsoluteDepths later finds the nested canvas through that
// gap between instruction and handle positions.
void MakePlaceholder(CanvasRenderData& data, Canvas& nested)
{
    CanvasRenderInstruction& instruction = data.instructions.push_back();
    instruction.instructionIndex = static_cast<int32_t>(data.instructions.size() - 1);
    instruction.nestedPlaceholder = true;
    Transform& t = nested.GetTransform();
    Matrix4x4f localToWorld;
    t.GetLocalToWorldMatrix(localToWorld);
    // Takes the nested canvas's local space to this canvas's space, so the placeholder's bounds
    // are comparable with those of the other instructions.
    MultiplyAffine(data.rootMatrix, localToWorld, instruction.localMatrix);
    Rectf rect;
    if (t.IsDerivedFrom<RectTransform>())
        rect = static_cast<RectTransform&>(t).GetRect();
    instruction.meshBounds.min = Vector3f(rect.x, rect.y, 0.0f);
    instruction.meshBounds.max = Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f);
    // AABB takes centre and half size: a rect at (-50, -25) sized 100 x 50 gives centre (0, 0) and
    // half size (50, 25).
    AABB local(instruction.meshBounds.min + (instruction.meshBounds.max - instruction.meshBounds.min) * 0.5f,
               (instruction.meshBounds.max - instruction.meshBounds.min) * 0.5f);
    AABB transformed;
    TransformAABB(local, instruction.localMatrix, transformed);
    instruction.canvasBounds.min = transformed.GetMin();
    instruction.canvasBounds.max = transformed.GetMax();
    instruction.SetRectangles(instruction.canvasBounds);
}
} // namespace canvas_instructions_detail

// Depth-first walk in which a renderer's instruction precedes those of its descendants. An object
// that is inactive or has no renderer adds nothing itself, but its children are still visited.
void Canvas::RebuildInstructionsBelow(Transform& t, float& placeholderCounter)
{
    using namespace canvas_instructions_detail;
    GameObject& go = t.GetGameObject();
    CanvasRenderer* renderer = go.QueryComponent<CanvasRenderer>();
    const bool active = renderer != nullptr && go.IsActive();
    bool owned = false;
    if (active)
    {
        Canvas* found = FindCanvasInParents(go);
        if (found == this)
        {
            m_RenderData.AttachRenderer(*renderer, false, *this);
            owned = true;
        }
        else if (found != nullptr)
        {
            Canvas* nested = found;
            // Climbs to the canvas directly below this one: with A holding B and B holding C, a
            // renderer of C met while walking A leads to B.
            while (nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this)
                nested = nested->m_ParentCanvas;
            // Only a canvas drawn from this one's children gets a place: a disabled canvas or one
            // that sorts on its own would leave a placeholder with nothing to draw.
            if (nested->m_ParentCanvas == this && nested->m_HierarchyOrder == kNoHierarchyOrder &&
                IsChild(m_Children, nested))
            {
                MakePlaceholder(m_RenderData, *nested);
                nested->m_HierarchyOrder = placeholderCounter;
                placeholderCounter += 1.0f;
            }
            // This renderer belongs to another canvas, so the walk leaves its subtree out of this
            // list.
            return;
        }
    }
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        RebuildInstructionsBelow(t.GetChild(i), placeholderCounter);
    // The pop instruction must follow everything the children added, hence the second attach after
    // the loop.
    if (owned && renderer->GetHasPopInstruction())
        m_RenderData.AttachRenderer(*renderer, true, *this);
}

namespace canvas_instructions_detail
{
// Sorts by layer (if asked), then order, then place in the hierarchy; children without a
// placeholder go last. Two such children compare as equal, which the sort needs for a consistent
// ordering and which leaves them in their previous relative order.
bool ChildDrawsBefore(Canvas* a, Canvas* b, bool byLayer)
{
    if (byLayer && a->GetSortingLayerValue() != b->GetSortingLayerValue())
        return a->GetSortingLayerValue() < b->GetSortingLayerValue();
    if (a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    const float ha = a->GetHierarchyOrder(), hb = b->GetHierarchyOrder();
    if (ha == kNoHierarchyOrder)
        return false;
    if (hb == kNoHierarchyOrder)
        return true;
    return ha < hb;
}
} // namespace canvas_instructions_detail

void Canvas::RebuildInstructions()
{
    using namespace canvas_instructions_detail;
    if ((m_RenderData.flags & kCanvasHierarchyDirty) == 0)
        return;
    m_RenderData.Reset();
    UpdateRootMatrix();
    // Must precede the walk, which takes any other value to mean that the child already has its
    // placeholder.
    for (Canvas* child : m_Children)
        child->m_HierarchyOrder = kNoHierarchyOrder;
    float counter = 0.0f;
    RebuildInstructionsBelow(GetTransform(), counter);
    // Nested canvases sort by their own stored order: they cannot set it while nested, but data
    // may carry it.
    const bool byLayer = GetRenderMode() != kCanvasOverlay;
    std::stable_sort(m_Children.begin(), m_Children.end(),
                     [byLayer](Canvas* a, Canvas* b) { return ChildDrawsBefore(a, b, byLayer); });
    int32_t depth = 0;
    // Numbering restarts at 0 from the sorting canvas, not from this one, because depths run on
    // through all canvases below it and a change here shifts the later ones.
    GetSortingCanvas().AssignAbsoluteDepths(depth);
    // The hierarchy bit is cleared only now because AttachRenderer sets it again during the walk.
    // The batch bit stays set so that UpdateForRender builds from the new list.
    m_RenderData.flags = static_cast<uint16_t>((m_RenderData.flags & ~kCanvasHierarchyDirty) | kCanvasBatchesDirty);
}

// Numbers renderers in draw order, descending into a nested canvas wherever a handle's instruction
// index runs ahead of the position. For a renderer, a placeholder and a renderer, the handles have
// indices 0 and 2: the first gets depth 0, a nested canvas with three handles takes 1 to 3, and
// the second gets 4. This relies on m_Children being sorted like the placeholders.
void Canvas::AssignAbsoluteDepths(int32_t& counter)
{
    size_t child = 0;
    int32_t position = 0;
    for (CanvasInstructionHandle* handle : m_RenderData.handles)
    {
        if (handle != nullptr)
        {
            while (handle->instructionIndex > position && child < m_Children.size())
            {
                m_Children[child++]->AssignAbsoluteDepths(counter);
                ++position;
            }
            handle->absoluteDepth = counter++;
        }
        // A released handle leaves a null entry but its instruction remains, so the position
        // advances for it too.
        ++position;
    }
    // Children whose placeholders follow the last handle, and those with none, are numbered at the
    // end.
    while (child < m_Children.size())
        m_Children[child++]->AssignAbsoluteDepths(counter);
}

const CanvasBounds& Canvas::GetBounds()
{
    if (m_BoundsDirty)
    {
        // The batch bounds are a result of the jobs and can be read only once these are done.
        m_RenderData.batchData.Wait();
        CanvasBounds bounds = m_RenderData.batchData.batchBounds;
        for (Canvas* child : m_Children)
            bounds.Encapsulate(child->GetBounds());
        m_Bounds = bounds;
        m_BoundsDirty = false;
    }
    return m_Bounds;
}

// Brings one canvas up to date, then its children in sorted order. The jobs are waited for first
// because the rebuild and the renderer sync change the data they read.
void Canvas::UpdateForRender()
{
    CanvasRenderData& data = m_RenderData;
    data.batchData.Wait();
    const float alpha = GetInheritedAlpha(*this);
    RebuildInstructions();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SyncDirtyRenderers(*this);
    if ((data.flags & kCanvasBatchesDirty) != 0)
    {
        CanvasBatchSettings settings;
        settings.screenSpace = GetRenderMode() != kCanvasWorld;
        const float bucket = GetRootCanvas().GetSortingBucketNormalizedSize();
        settings.bucketSize = bucket == 0.0f ? 0.1f : bucket;
        settings.minimumBucket = GetMinimumBucket();
        settings.channels = m_AdditionalShaderChannelsFlag;
        // A fully faded canvas still goes through Build, with no instructions, so it ends up with
        // an empty result in place of its old batches. Alpha reaches the batches only through a
        // build, so a change of alpha needs kCanvasBatchesDirty set.
        const int32_t count = alpha > 0.0f ? static_cast<int32_t>(data.instructions.size()) : 0;
        data.batchData.Build(count, data.instructions.data(), data.vertexTotal, data.indexTotal, settings, alpha);
        data.flags = static_cast<uint16_t>(data.flags & ~kCanvasBatchesDirty);
        // Parents include this canvas in their cached bounds, so theirs become stale as well.
        SetBoundsDirtyUpwards();
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->UpdateForRender();
}
