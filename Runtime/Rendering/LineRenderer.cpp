/*
 * Keeps a line's points and ribbon settings in two reference-counted blocks and turns them into
 * triangle-strip geometry for each camera. The camera callback picks the lines out of the visible
 * renderers and passes them to PrepareForCamera, which takes a reference on both blocks, schedules
 * one job per line and stores the resulting chunk and byte offset in the renderer. FillRenderNode
 * reads those two values, so it has to follow the preparation for the same camera. Edits go
 * through the Unshare methods, which swap in a copy while a job still holds the old block. Bounds
 * come from the points, both after a load and in the transform job.
 */
#include "Runtime/Rendering/LineRenderer.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Modules/GenericPropertyBinding.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/NodeComponents.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Runtime/Serialization/AnimationCurveTransfers.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/GradientTransfer.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Smallest stored point.
constexpr uint64_t kStoredPointBytes = 12;

// One line's job: the blocks it holds a reference to, its two matrices and its drawn points.
struct LineJobRecord
{
    // Each pointer carries one reference, taken in PrepareForCamera and dropped at the end of
    // LineGeometryJob, so the blocks outlive an edit or even the renderer's destruction.
    LineParameters* parameters;
    LinePoints* points;
    // Forward takes the stored points into the space where the ribbon is built, and back leads
    // from there to world space. For a local-space line forward also includes the local-to-world
    // step, so the two are then not inverses of each other.
    Matrix4x4f forward;
    Matrix4x4f back;
    // Counts the closing point of a loop: a loop of 4 stored points has 5 here, and the job
    // subtracts it again.
    uint32_t pointCount;
    bool loop;
};

// One preparation's block: the header, the descriptors the device fills, then the job records.
struct LineJobHeader
{
    int count;
    int padding;
    LineJobRecord* records;
    void* unused;
};
// The descriptors start directly behind the header, so a header size that is no multiple of their
// alignment would misplace them. A new field that breaks this fails to compile.
static_assert(sizeof(LineJobHeader) % alignof(DynamicGeometryJobData) == 0, "descriptors follow the header");

// The callbacks receive only the descriptor array, so the header is found one header size before
// it. This holds only for the start of an array laid out by PrepareForCamera, not for a pointer to
// a later element.
LineJobHeader* HeaderOf(void* descriptors)
{
    return reinterpret_cast<LineJobHeader*>(static_cast<uint8_t*>(descriptors) - sizeof(LineJobHeader));
}

// Job thread: builds the ribbon when the device mapped memory for it, then drops its references.
void LineGeometryJob(void* descriptors, unsigned index)
{
    // The same index selects descriptor and record, because PrepareForCamera fills both arrays at
    // the same position.
    const DynamicGeometryJobData& out = static_cast<DynamicGeometryJobData*>(descriptors)[index];
    LineJobRecord& job = HeaderOf(descriptors)->records[index];
    const uint32_t n = job.pointCount - (job.loop ? 1 : 0);
    if (out.vertices != nullptr)
        BuildLineGeometry(static_cast<LineVertex*>(out.vertices), *job.parameters, job.forward, job.back,
                          job.points->points.data(), n, job.loop);
    // The references are dropped even when nothing was built. Otherwise the blocks would leak, and
    // the count would stay above one and force a needless copy on the next edit.
    job.parameters->Release(job.parameters->GetLabel());
    job.points->Release(job.points->GetLabel());
}

// Header, descriptors and records are one allocation, so freeing the header address returns all
// three. The block references are not touched here, since each job drops its own.
void FreeLineJobBlock(void* descriptors)
{
    TARVO_FREE(kMemTempJobAlloc, HeaderOf(descriptors));
}

// The colour setters divide the byte by 255 again, so a stored channel takes one of 256 steps;
// byte 51, for example, is stored as 0.2.
uint8_t QuantizedChannel(float v)
{
    return NormalizedFloatToByte(v);
}

// Version 1 kept two widths and two packed colours.
template <typename TransferFunction> void ConvertVersionOneParameters(TransferFunction& transfer, LineParameters& p)
{
    float startWidth = 1.0f, endWidth = 1.0f;
    ColorRGBA32 startColor(255, 255, 255, 255), endColor(255, 255, 255, 255);
    transfer.Transfer(startWidth, "startWidth");
    transfer.Transfer(endWidth, "endWidth");
    transfer.Transfer(startColor, "m_StartColor");
    transfer.Transfer(endColor, "m_EndColor");
    const float widest = std::max(startWidth, endWidth);
    // The larger width becomes the multiplier, but never less than 1, which also keeps the divisor
    // away from zero. Widths 2 and 4 give multiplier 4 and keys 0.5 and 1; widths 0.2 and 0.5 keep
    // multiplier 1 and stay as they are.
    p.widthMultiplier = widest > 1.0f ? widest : 1.0f;
    const Keyframe keys[2] = {Keyframe(0.0f, startWidth / p.widthMultiplier),
                              Keyframe(1.0f, endWidth / p.widthMultiplier)};
    p.widthCurve.Assign(keys, keys + 2);
    const Gradient::ColorKey colors[2] = {
        {ColorRGBAf(startColor.r / 255.0f, startColor.g / 255.0f, startColor.b / 255.0f, 1.0f), 0.0f},
        {ColorRGBAf(endColor.r / 255.0f, endColor.g / 255.0f, endColor.b / 255.0f, 1.0f), 1.0f}};
    // Colour and alpha are separate key sets in the gradient, so each packed colour is split over
    // both, at times 0 and 1.
    const Gradient::AlphaKey alphas[2] = {{startColor.a / 255.0f, 0.0f}, {endColor.a / 255.0f, 1.0f}};
    p.colorGradient.SetColorKeys(colors, 2);
    p.colorGradient.SetAlphaKeys(alphas, 2);
}
} // namespace

template <typename TransferFunction> void TransferLineParameters(TransferFunction& transfer, LineParameters& p)
{
    transfer.SetVersion(2);
    transfer.Transfer(p.widthMultiplier, "widthMultiplier");
    transfer.Transfer(p.widthCurve, "widthCurve");
    transfer.Transfer(p.colorGradient, "colorGradient");
    transfer.Transfer(p.numCornerVertices, "numCornerVertices");
    transfer.Transfer(p.numCapVertices, "numCapVertices");
    transfer.Transfer(p.alignment, "alignment");
    transfer.Transfer(p.textureMode, "textureMode");
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // The conversion runs after the current fields were transferred, so its values replace
        // whatever those left in the block.
        if (transfer.IsVersionSmallerOrEqual(1))
            ConvertVersionOneParameters(transfer, p);
    }
}

// The parameters block as a stored record of its own.
template <> struct ExternalTransfer<LineParameters>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "LineParameters"; }
    template <typename TF> static void Transfer(LineParameters& p, TF& t) { TransferLineParameters(t, p); }
};

// Both blocks exist from here until the destructor, which is why the other methods use them
// without a null check.
LineRenderer::LineRenderer(MemLabel label)
    : Renderer(label, kRendererType), m_Parameters(TARVO_NEW(LineParameters, label)(label)),
      m_Positions(TARVO_NEW(LinePoints, label)(label))
{
    // These run after the base constructor and so replace its values for the three settings.
    SetFlagField(kMotionVectorField, kMotionVectorShift, 0);
    SetFlagField(kLightProbeUsageField, kLightProbeUsageShift, 0);
    SetFlagField(kReflectionProbeUsageField, kReflectionProbeUsageShift, 0);
}

// Gives up only the renderer's own references. A block that a scheduled job still holds lives
// until that job releases it.
LineRenderer::~LineRenderer()
{
    m_Parameters->Release(m_Parameters->GetLabel());
    m_Positions->Release(m_Positions->GetLabel());
    m_Parameters = nullptr;
    m_Positions = nullptr;
}

// A count of one means that only this renderer holds the block, so it can be edited in place. New
// references are taken only in PrepareForCamera, and a job can only lower the count, so a job
// finishing during the check costs at most one unneeded copy. Fetch the pointer again after each
// preparation, because an older one may then be shared.
LineParameters* LineRenderer::UnshareParameters()
{
    if (m_Parameters->GetRefCount() == 1)
        return m_Parameters;
    const MemLabel label = m_Parameters->GetLabel();
    LineParameters* copy = TARVO_NEW(LineParameters, label)(*m_Parameters, label);
    m_Parameters->Release(label);
    m_Parameters = copy;
    return copy;
}

// Works like UnshareParameters, but copies the whole point array. A run of SetPosition calls pays
// for this at most once between two preparations, since the fresh copy has a single reference.
LinePoints* LineRenderer::UnsharePositions()
{
    if (m_Positions->GetRefCount() == 1)
        return m_Positions;
    const MemLabel label = m_Positions->GetLabel();
    LinePoints* copy = TARVO_NEW(LinePoints, label)(label);
    copy->points.assign(m_Positions->points.begin(), m_Positions->points.end());
    m_Positions->Release(label);
    m_Positions = copy;
    return copy;
}

void LineRenderer::OnAfterLoad(uint32_t mode)
{
    Renderer::OnAfterLoad(mode);
    RefreshBounds();
}

void LineRenderer::CheckConsistency()
{
    LineParameters& p = *UnshareParameters();
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0.
    if (!(p.widthMultiplier > 0.0f))
        p.widthMultiplier = 0.0f;
    p.numCornerVertices = std::clamp(p.numCornerVertices, 0, LineParameters::kMaxRoundVertices);
    p.numCapVertices = std::clamp(p.numCapVertices, 0, LineParameters::kMaxRoundVertices);
}

// Both blocks are unshared before they are reset, so a ribbon still being built keeps its old
// points and settings.
void LineRenderer::ResetDefaults()
{
    m_UseWorldSpace = true;
    m_Loop = false;
    LinePoints& points = *UnsharePositions();
    points.points.clear();
    points.points.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    points.points.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    UnshareParameters()->Reset();
}

template <typename TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // A failed base read ends here and leaves points, parameters and flags as they were.
        if (HasFailedLoad())
            return;
    }
    // Points, parameters and flags hold no object references, so remapping needs only the base
    // part.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        if constexpr (TransferFunction::IsReading())
        {
            // Reading writes straight into the blocks. Without this step a running job could see
            // its points change or its array move.
            UnsharePositions();
            UnshareParameters();
        }
        // Points are outside data: the count is checked against the bytes left before sizing.
        TransferRecordArray(transfer, m_Positions->points, "m_Positions", kStoredPointBytes);
        if constexpr (TransferFunction::IsReading())
        {
            // Each point takes at least 12 bytes, so 1200 remaining bytes can hold 100 points at
            // most. After a larger count the read position is of no use for the fields that
            // follow, so they are not read either.
            if (transfer.GetCursor().IsOutOfBounds())
            {
                m_Positions->points.clear();
                ErrorStringObject("The stored line renderer is corrupt (its point count exceeds the data); its "
                                  "points were not loaded",
                                  GetInstanceID());
                return;
            }
        }
        transfer.Transfer(*m_Parameters, "m_Parameters");
        transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
        transfer.Transfer(m_Loop, "m_Loop");
    }
}

TARVO_IMPLEMENT_TRANSFERS(LineRenderer)

void LineRenderer::SetPositionCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!",
                          GetInstanceID());
        count = 0;
    }
    // Existing points stay and added ones start at the origin: going from 2 to 5 keeps two and
    // adds three zeros. Shrinking drops the tail.
    UnsharePositions()->points.resize_initialized(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    BoundsChanged();
}

// An index outside the list is only logged and never grows it, so SetPositionCount has to come
// first.
void LineRenderer::SetPosition(int index, const Vector3f& point)
{
    LinePoints& points = *UnsharePositions();
    if (index < 0 || static_cast<size_t>(index) >= points.points.size())
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        points.points[static_cast<size_t>(index)] = point;
    BoundsChanged();
}

// An invalid index gives the origin without a message, so the caller can't tell it from a real
// point there.
Vector3f LineRenderer::GetPosition(int index) const
{
    if (index < 0 || index >= GetPositionCount())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m_Positions->points[static_cast<size_t>(index)];
}

void LineRenderer::SetStartWidth(float width)
{
    LineParameters& p = *UnshareParameters();
    AnimationCurve::KeyArray& keys = p.widthCurve.GetKeys();
    // A curve without keys gets its first key at time 0.
    if (keys.empty())
        keys.push_back(Keyframe(0.0f, 0.0f));
    // The curve holds fractions of the multiplier: width 0.5 with multiplier 2 is stored as 0.25.
    keys[0].value = width / p.widthMultiplier;
    // The key was changed directly in the array, so the curve's cached data has to be rebuilt.
    p.widthCurve.InitCache();
}

// With two or more keys the last one gets the new value and keeps its time. With fewer, a key is
// added at time 1, so the start key is not overwritten.
void LineRenderer::SetEndWidth(float width)
{
    LineParameters& p = *UnshareParameters();
    AnimationCurve::KeyArray& keys = p.widthCurve.GetKeys();
    if (keys.size() >= 2)
    {
        keys.back().value = width / p.widthMultiplier;
        p.widthCurve.InitCache();
    }
    else
        p.widthCurve.AddKey(Keyframe(1.0f, width / p.widthMultiplier));
}

void LineRenderer::SetStartColor(const ColorRGBAf& color)
{
    Gradient& g = UnshareParameters()->colorGradient;
    // One entry holds the first colour key in r, g, b and the first alpha key in a, so a single
    // assignment sets both.
    g.keys[0] = ColorRGBAf(QuantizedChannel(color.r) / 255.0f, QuantizedChannel(color.g) / 255.0f,
                           QuantizedChannel(color.b) / 255.0f, QuantizedChannel(color.a) / 255.0f);
}

void LineRenderer::SetEndColor(const ColorRGBAf& color)
{
    Gradient& g = UnshareParameters()->colorGradient;
    // A gradient with a single key gets a second one first; otherwise the last key would also be
    // the start key, and the start colour would change too.
    if (g.numColorKeys < 2)
    {
        g.numColorKeys = 2;
        g.colorTimes[1] = 65535;
    }
    if (g.numAlphaKeys < 2)
    {
        g.numAlphaKeys = 2;
        g.alphaTimes[1] = 65535;
    }
    // The two key sets can differ in length. With 3 colour keys and 2 alpha keys, r, g, b go to
    // entry 2 and alpha goes to entry 1, so they must not be written as one colour.
    ColorRGBAf& last = g.keys[g.numColorKeys - 1];
    last.r = QuantizedChannel(color.r) / 255.0f;
    last.g = QuantizedChannel(color.g) / 255.0f;
    last.b = QuantizedChannel(color.b) / 255.0f;
    g.keys[g.numAlphaKeys - 1].a = QuantizedChannel(color.a) / 255.0f;
}

// The stored points are not converted; the same numbers are just read in the other space, which is
// why the bounds change.
void LineRenderer::SetUseWorldSpace(bool world)
{
    m_UseWorldSpace = world;
    BoundsChanged();
}

void LineRenderer::ComputeBounds(const Matrix4x4f& localToWorld, AABB& world, AABB& local) const
{
    const dynamic_array<Vector3f>& points = m_Positions->points;
    // Without this exit the infinite start values below would reach the centre calculation and
    // produce NaN.
    if (points.empty())
    {
        world = AABB(localToWorld.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        local = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (const Vector3f& p : points)
    {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float widen = m_Parameters->widthMultiplier * 0.5f;
    // Points (0, 0, 0) and (4, 0, 0) with multiplier 2 give centre (2, 0, 0) and half extents (3,
    // 1, 1).
    const AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3f(widen, widen, widen));
    if (!m_UseWorldSpace)
    {
        local = box;
        TransformAABB(box, localToWorld, world);
        return;
    }
    world = box;
    Matrix4x4f inverse;
    // A matrix without an inverse, for example one with zero scale, leaves the world box standing
    // in for the local one.
    if (Matrix4x4f::Invert_Full(localToWorld, inverse))
        TransformAABB(box, inverse, local);
    else
        local = box;
}

// Without a transform the identity matrix is used. Only the local box is kept; the world box is
// written by UpdateTransform.
void LineRenderer::RefreshBounds()
{
    Matrix4x4f localToWorld;
    localToWorld.SetIdentity();
    if (Transform* transform = GetRenderTransform())
        transform->GetLocalToWorldMatrix(localToWorld);
    AABB world, local;
    ComputeBounds(localToWorld, world, local);
    SetLocalAABB(local);
}

uint32_t LineRenderer::GetVertexCount() const
{
    const uint64_t v = LineVertexCount(m_Positions->points.size(), m_Loop, m_Parameters->numCornerVertices,
                                       m_Parameters->numCapVertices);
    // Dividing the limit instead of multiplying the count avoids an overflow. A ribbon whose bytes
    // don't fit 32 bits counts as 0 vertices.
    return v <= std::numeric_limits<uint32_t>::max() / kLineVertexStride ? static_cast<uint32_t>(v) : 0;
}

void LineRenderer::PrepareForCamera(LineRenderer* const* renderers, int count, const Matrix4x4f& view)
{
    if (count <= 0 || !IsGfxDeviceCreated())
        return;
    const size_t n = static_cast<size_t>(count);
    // Sized for every renderer passed in; skipped lines just leave unused slots at the end of both
    // arrays.
    const size_t bytes = sizeof(LineJobHeader) + n * sizeof(DynamicGeometryJobData) + n * sizeof(LineJobRecord);
    auto* header = static_cast<LineJobHeader*>(TARVO_MALLOC(kMemTempJobAlloc, bytes));
    auto* descriptors = reinterpret_cast<DynamicGeometryJobData*>(header + 1);
    header->records = reinterpret_cast<LineJobRecord*>(descriptors + n);
    Matrix4x4f viewToWorld;
    if (!Matrix4x4f::Invert_Affine(view, viewToWorld))
        viewToWorld.SetIdentity();
    int prepared = 0;
    uint64_t byteOffset = 0;
    // The first 64 prepared lines are remembered on the stack and the rest in moreRenderers, so
    // the line at position 70 is entry 6 there.
    LineRenderer* preparedRenderers[64];
    dynamic_array<LineRenderer*> moreRenderers(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        LineRenderer& r = *renderers[i];
        const size_t points = r.m_Positions->points.size();
        // A ribbon needs at least one segment. FillDrawRecord applies the same limit, so a line
        // skipped here gets no node with an old chunk.
        if (points < 2)
            continue;
        const LineParameters& p = *r.m_Parameters;
        const uint64_t vertices = LineVertexCount(points, r.m_Loop, p.numCornerVertices, p.numCapVertices);
        // Offsets are 64-bit; a ribbon that would push the chunk past 32-bit offsets is refused.
        if (byteOffset + vertices * kLineVertexStride > std::numeric_limits<uint32_t>::max())
        {
            // The offset is not advanced, so a shorter line later in the list can still fit.
            ErrorStringObject("LineRenderer: too many points to draw this frame; the line is skipped",
                              r.GetInstanceID());
            continue;
        }
        // Indexed by the prepared count and not by i, so that skipped lines leave no gaps in what
        // the device receives.
        LineJobRecord& job = header->records[prepared];
        // From here on an edit of this line copies the block instead of changing what the job will
        // read.
        r.m_Parameters->Retain();
        r.m_Positions->Retain();
        job.parameters = r.m_Parameters;
        job.points = r.m_Positions;
        job.pointCount = static_cast<uint32_t>(points + (r.m_Loop ? 1 : 0));
        job.loop = r.m_Loop;
        const Matrix4x4f& localToWorld = r.GetTransformInfo().worldMatrix;
        if (p.alignment != 0)
        {
            // The ribbon space takes its axes from the transform, with the z axis also put in
            // place of the translation. An identity transform therefore gives an origin of (0, 0,
            // 1).
            job.back = localToWorld;
            job.back.Get(0, 3) = localToWorld.Get(0, 2);
            job.back.Get(1, 3) = localToWorld.Get(1, 2);
            job.back.Get(2, 3) = localToWorld.Get(2, 2);
            if (!Matrix4x4f::Invert_Affine(job.back, job.forward))
                job.forward.SetIdentity();
        }
        else
        {
            job.forward = view;
            job.back = viewToWorld;
        }
        // Multiplying on the right applies local-to-world first, which brings local points into
        // world space before the step above.
        if (!r.m_UseWorldSpace)
            job.forward *= localToWorld;
        descriptors[prepared] = {nullptr, nullptr, static_cast<uint32_t>(vertices), 0, kLineVertexStride};
        // Offsets add up in descriptor order: after lines of 10 and 20 vertices, the third starts
        // at 30 strides.
        r.m_VertexByteOffset = static_cast<uint32_t>(byteOffset);
        byteOffset += vertices * kLineVertexStride;
        if (prepared < 64)
            preparedRenderers[prepared] = &r;
        else
            moreRenderers.push_back(&r);
        ++prepared;
    }
    // Nothing was scheduled, so FreeLineJobBlock will not run and the block is freed here. No
    // references were taken either.
    if (prepared == 0)
    {
        TARVO_FREE(kMemTempJobAlloc, header);
        return;
    }
    header->count = prepared;
    DynamicVBOChunk chunk;
    // The allocation now belongs to the scheduled jobs and their free callback, so header and
    // descriptors must not be touched after this call.
    GetGfxDevice().ScheduleDynamicGeometryJobs(&LineGeometryJob, &FreeLineJobBlock, nullptr, descriptors, prepared,
                                               kPrimitiveTriangleStrip, chunk);
    // The chunk is known only after scheduling, hence the second pass. The lines share it and
    // differ in their byte offset.
    for (int i = 0; i < prepared; ++i)
        (i < 64 ? preparedRenderers[i] : moreRenderers[static_cast<size_t>(i - 64)])->m_Chunk = chunk;
}

// Chunk and offset are overwritten by the next preparation, so the record has to be filled before
// another camera is prepared.
bool LineRenderer::FillDrawRecord(LineNodeData& record) const
{
    if (m_Positions->points.size() < 2)
        return false;
    record.chunk = m_Chunk;
    record.vertexByteOffset = m_VertexByteOffset;
    record.vertexCount = GetVertexCount();
    return true;
}

bool LineRenderer::FillRenderNode(RenderNode& node, LineNodeData* record) const
{
    if (record == nullptr || !FillDrawRecord(*record))
        return false;
    node.rendererType = kRendererType;
    // The node keeps the pointer, so the record must live as long as the node is drawn.
    node.customData = record;
    node.drawCallback = &LineNodeRender;
    node.batchDrawCallback = &LineNodeRenderBatch;
    node.subMeshStart = 0;
    node.subMeshCount = 1;
    // The ribbon's vertices are already in world space; a transform here would be applied on top
    // of that.
    node.worldMatrix.SetIdentity();
    node.sharedProperties = GetTransformInfo().customProperties;
    // The type's own words: the line type batches with its kind (1) and tags its nodes 6.
    node.batchFlags = 1;
    node.typeTag = kRendererType;
    return true;
}

void LineRenderer::UpdateTransform(const TransformAccess& transform, const RendererJobData& data)
{
    TransformInfo& info = GetTransformInfo();
    Matrix4x4f world;
    transform.hierarchy->GetLocalToWorldMatrix(transform.index, world);
    // The bounds come from the points: a world-space line's stay where its points are.
    ComputeBounds(world, info.worldAABB, info.localAABB);
    const int32_t last = GetTransformUpdateFrame();
    // Must run before worldMatrix is replaced. Only the first update in a frame moves the old
    // matrix over, so a second update in frame 8 still keeps the one from before frame 8. On the
    // very first update both are equal, so no movement is seen.
    if (last != data.frame)
        info.prevWorldMatrix = last == -1 ? world : info.worldMatrix;
    info.worldMatrix = world;
    info.transformType = static_cast<int32_t>(transform.hierarchy->CombinedScaleFlags(transform.index));
    SetTransformUpdateFrame(data.frame);
    const int32_t handle = GetSceneHandle();
    // A negative handle has no slot in the scene arrays, and the arrays themselves may be absent.
    if (data.nodeBounds != nullptr && handle >= 0)
    {
        data.nodeBounds[handle] = info.worldAABB;
        data.nodeFrames[handle] = data.frame;
    }
}

void LineRenderer::UpdateTransformJob(RendererJobData* data, unsigned, const TransformAccess* transforms,
                                      unsigned count)
{
    ForEachComponentOfNodes<LineRenderer>(
        transforms, count,
        [data](LineRenderer& line, const TransformAccess& node)
        {
            // With a manager present, a line is updated only if its renderer type belongs to the
            // system this job runs for; without one, every line found is updated.
            if (data->manager == nullptr || data->manager->GetSystemForType(line.GetRendererType()) == data->system)
                line.UpdateTransform(node, *data);
        });
}

namespace
{
// Non-null also means registered: it stops a second registration and tells the cleanup whether
// there is anything to remove.
GenericPropertyBinding* g_WidthBinding = nullptr;

float GetWidthMultiplier(Object* target)
{
    return target != nullptr && target->IsDerivedFrom<LineRenderer>()
               ? static_cast<LineRenderer*>(target)->GetParameters().widthMultiplier
               : 0.0f;
}

void SetWidthMultiplier(Object* target, float value)
{
    // Goes through the edit accessor, so an animated width doesn't alter a block that a job is
    // reading.
    if (target != nullptr && target->IsDerivedFrom<LineRenderer>())
        static_cast<LineRenderer*>(target)->GetParametersForEdit().widthMultiplier = value;
}

// The type-6 renderer callback: the visible lines build their ribbons for the camera's view.
void PrepareLinesForCamera(BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f& view)
{
    dynamic_array<LineRenderer*> lines(kMemTempAlloc);
    lines.reserve(static_cast<size_t>(count));
    // Other renderer types are dropped by the cast. If none remain, PrepareForCamera returns at
    // once for a count of 0.
    for (int i = 0; i < count; ++i)
        if (LineRenderer* line = dynamic_cast<LineRenderer*>(renderers[i]))
            lines.push_back(line);
    LineRenderer::PrepareForCamera(lines.data(), static_cast<int>(lines.size()), view);
}

void InitializeLineRendererClass()
{
    // Lets data stored under the old field name load into the current one.
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    // The cached transform data follow the transform through the line's own job (bounds from the
    // points, so a world-space line's stay put).
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->RegisterRendererType(LineRenderer::kRendererType, &LineRenderer::UpdateTransformJob,
                                      &BeginRendererJobData, &BeginSingleRendererJobData, &EndRendererJobData);
    RendererTypeCallbacks& callbacks = GetRendererTypeCallbacks(LineRenderer::kRendererType);
    if (!callbacks.IsRegistered(&PrepareLinesForCamera))
        callbacks.Register(&PrepareLinesForCamera);
    // Curves on "m_Parameters.widthMultiplier" when the animation module runs.
    if (GetAnimationModule() == nullptr || g_WidthBinding != nullptr)
        return;
    g_WidthBinding = TARVO_NEW(GenericPropertyBinding, kMemAnimation)();
    g_WidthBinding->RegisterProperty("m_Parameters.widthMultiplier", TypeOf<float>(), &GetWidthMultiplier,
                                     &SetWidthMultiplier);
    RegisterAnimationBinding(TypeOf<LineRenderer>(), kLineRendererWidthBindingKind, g_WidthBinding);
}

void CleanupLineRendererClass()
{
    GetRendererTypeCallbacks(LineRenderer::kRendererType).Unregister(&PrepareLinesForCamera);
    if (g_WidthBinding == nullptr)
        return;
    // Unregistered before it is deleted, so the animation system is not left with a dangling
    // pointer.
    UnregisterAnimationBinding(kLineRendererWidthBindingKind, g_WidthBinding);
    TARVO_DELETE(g_WidthBinding, kMemAnimation);
    g_WidthBinding = nullptr;
}
} // namespace

void RegisterLineRendererClass()
{
    CompleteNativeClass({&TypeContainer<LineRenderer>::rtti, TypeOf<Renderer>(), "LineRenderer", "", 120,
                         sizeof(LineRenderer), &ProduceObjectOfClass<LineRenderer>, false, false,
                         &InitializeLineRendererClass, nullptr, &CleanupLineRendererClass});
}
