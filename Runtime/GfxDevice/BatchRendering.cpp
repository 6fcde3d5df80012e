/*
 * Draws a list of render nodes with fewer draw calls by joining neighbours. DrawBatchedNodes hands
 * the list to instancing or walks it once, growing runs that can share a static or a dynamic batch
 * and drawing the other nodes alone. A static batch is drawn from the meshes' existing buffers
 * with adjoining index ranges merged. A dynamic batch is planned on the calling thread, then jobs
 * transform its vertices to world space and rewrite its indices into a dynamic buffer chunk. The
 * planned sizes, the jobs' output and the vertex layout must agree exactly, and the shared vertex
 * data stays retained until the draws are issued.
 */
#include "Runtime/GfxDevice/BatchRendering.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/MeshData/TransformVertices.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace
{
const uint32_t kTexCoordRangeChannels = 0x7C; // colour and texture coordinates 0-3
// Stack room for draw ranges and retained meshes before temporary memory is taken.
const int kStackDrawRanges = 2015 / sizeof(DrawBuffersRange);
// 249 pointers where a pointer has 8 bytes; further meshes go to a growing array.
const int kStackRetained = 1999 / sizeof(void*);

// Callers take a null result as "nothing to batch or draw" and pass the node over. The skinned
// pointer is set for kRendererTypeMesh alone and cleared for the other types, so it can be tested
// without looking at the type again.
const MeshBatchData* NodeMesh(const RenderNode& node, const void*& skinned)
{
    const int type = node.rendererType & kRendererTypeMask;
    skinned = nullptr;
    if (type == kRendererTypeMesh)
    {
        skinned = node.rendererData.skinnedData;
        return node.rendererData.mesh;
    }
    return type >= kRendererTypeFirstMeshOnly ? node.rendererData.mesh : nullptr;
}

// Among colour and texture coordinates, every channel between the lowest and the highest requested
// one is requested too.
uint32_t WidenChannelMask(uint32_t mask)
{
    const uint32_t range = mask & kTexCoordRangeChannels;
    // The bit scans below are undefined for zero, so a mask without any of these channels leaves
    // here unchanged.
    if (range == 0)
        return mask;
    const int low = __builtin_ctz(range);
    const int high = 31 - __builtin_clz(range);
    // Mask 0x25 has bits 0, 2 and 5: low is 2 and high is 5, so bits 2 to 5 are filled in and the
    // result is 0x3D. Bits outside that span stay as they were.
    return mask | (((2u << high) - 1u) & ~((1u << low) - 1u));
}

bool PrepareBuffers(const MeshBatchData& mesh, uint32_t mask, PreparedMeshBuffers& buffers)
{
    return mesh.prepareBuffers != nullptr && mesh.prepareBuffers(mesh, mask, buffers);
}

// A mesh without a vertex format counts as having no channels, so the result can be compared
// without a null test.
uint32_t AvailableChannels(const MeshBatchData& mesh, uint32_t mask)
{
    return mesh.vertexFormat != nullptr ? mesh.vertexFormat->GetAvailableChannels() & mask : 0;
}

// ---- Dynamic batch jobs ----

struct DynamicBatchJobMesh
{
    // A copy of the node's world matrix. The job bakes it into the vertices, which is why the
    // batch itself is drawn with an identity matrix.
    Matrix4x4f matrix;
    DynamicBatchMesh source; // indices, counts and flags of this sub-mesh
    uint32_t baseVertex;     // vertices of the batch written before this mesh
    uint16_t joinIndex;      // the previous mesh's last index, planned here (never read from a job)
};

// A consecutive slice of the block's mesh array. Slices follow one another without gaps, so each
// planned mesh belongs to exactly one job.
struct DynamicBatchJobRange
{
    uint32_t firstMesh;
    uint32_t meshCount;
};

// The records come first: the job functions receive the records array and find the rest here.
struct DynamicBatchJobBlock
{
    // The planner leaves the two output pointers null here; a job whose record still has a null
    // pointer writes nothing.
    DynamicGeometryJobData records[kDynamicBatchMaxJobs];
    DynamicBatchJobRange jobs[kDynamicBatchMaxJobs];
    int32_t topology;
    uint32_t meshCount;
    DynamicBatchJobMesh* meshes;
};

// Writes the share of one job. It reads the block and its own record and advances two private
// output pointers, so jobs of a batch need no order among themselves: base vertices and join
// indices were settled in the plan.
void RunDynamicBatchJob(void* records, unsigned index)
{
    // The cast holds because the records array is the block's first member and so has the block's
    // address.
    const DynamicBatchJobBlock& block = *static_cast<const DynamicBatchJobBlock*>(records);
    const DynamicGeometryJobData& record = block.records[index];
    if (record.vertices == nullptr || record.indices == nullptr)
        return;
    const bool strips = block.topology == kPrimitiveTriangleStrip;
    const bool quads = block.topology == kPrimitiveQuads;
    uint8_t* vertexOut = static_cast<uint8_t*>(record.vertices);
    uint16_t* indexOut = record.indices;
    const DynamicBatchJobRange& job = block.jobs[index];
    // Meshes are packed back to back. Both pointers advance by what was really written, which has
    // to equal the counts the planner added to the record, or the job would run into its
    // neighbour's part.
    for (uint32_t m = job.firstMesh; m < job.firstMesh + job.meshCount; ++m)
    {
        const DynamicBatchJobMesh& mesh = block.meshes[m];
        const DynamicBatchMesh& s = mesh.source;
        if (quads)
        {
            // The subtraction may wrap in 16 bits; adding the offset to an index wraps it back to
            // the right vertex, as in CopyBatchIndices.
            const uint16_t offset = static_cast<uint16_t>(mesh.baseVertex - s.firstVertex);
            // A quad becomes two triangles along the diagonal from its first to its third corner.
            // One to three left-over indices are dropped, as BatchIndexContribution assumes: 10
            // indices hold two quads and give 12.
            for (uint32_t q = 0; q + 3 < s.indexCount; q += 4)
            {
                const uint16_t* i = s.indices + q;
                const uint16_t order[6] = {i[0], i[1], i[2], i[0], i[2], i[3]};
                for (uint16_t value : order)
                    *indexOut++ = static_cast<uint16_t>(value + offset);
            }
        }
        else
            indexOut += CopyBatchIndices(indexOut, s.indices, s.indexCount, s.firstVertex, mesh.baseVertex, strips,
                                         mesh.joinIndex);
        // Both sources start at the sub-mesh's first vertex. The low 32 bits of extraLayout are
        // the byte step between vertices of the extra stream; the high 32 bits are the size
        // BatchVertexBytes counts for it.
        vertexOut += TransformVertices(vertexOut, mesh.matrix, static_cast<int>(s.vertexCount),
                                       s.vertices + static_cast<size_t>(s.firstVertex) * static_cast<size_t>(s.stride),
                                       s.normalOffset, s.tangentOffset, s.stride,
                                       s.extra != nullptr ? s.extra + static_cast<size_t>(s.firstVertex) *
                                                                          static_cast<uint32_t>(s.extraLayout)
                                                          : nullptr,
                                       s.extraLayout, s.transformFlags);
    }
}

// Takes the records pointer, as the job function does, and gets the block back from it. The mesh
// array has to be freed first, since its address is stored in the block.
void ReleaseDynamicBatchJobBlock(void* records)
{
    DynamicBatchJobBlock* block = static_cast<DynamicBatchJobBlock*>(records);
    TARVO_FREE(kMemTempJobAlloc, block->meshes);
    TARVO_FREE(kMemTempJobAlloc, block);
}

// Must give the exact number RunDynamicBatchJob writes for a mesh. A strip of 5 that joins an
// earlier one takes 5 + 1 + 2 = 8 places, and 8 quad indices become 12 triangle indices.
uint32_t BatchIndexContribution(GfxPrimitiveType topology, uint32_t count, bool joins)
{
    if (topology == kPrimitiveTriangleStrip)
        return count + (count & 1u) + (joins ? 2u : 0u);
    if (topology == kPrimitiveQuads)
        return count / 4 * 6;
    return count;
}

// Output layout of a batch: the meshes' formats for present channels, defaults for missing ones
// (what TransformVertices writes for them).
VertexChannelLayout BatchOutputLayout(const MeshVertexFormat& format, uint32_t channels)
{
    // Starts from the defaults and takes over the formats the meshes have for colour and texture
    // coordinates. Those channels are copied as they are, so the declaration must describe them as
    // stored.
    VertexChannelsLayout formats = kDefaultVertexChannelsLayout;
    const VertexChannelLayout& source = format.GetLayout();
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        if (source.channels[c].IsValid())
            formats.channels[c] = {source.channels[c].format, source.channels[c].dimension};
    // Fixed whatever the source says, because these three are written as transformed floats.
    formats.channels[kShaderChannelVertex] = {kChannelFormatFloat, 3};
    formats.channels[kShaderChannelNormal] = {kChannelFormatFloat, 3};
    formats.channels[kShaderChannelTangent] = {kChannelFormatFloat, 4};
    if (!source.channels[kShaderChannelColor].IsValid())
        formats.channels[kShaderChannelColor] = {kChannelFormatColor, 4};
    if (!source.channels[kShaderChannelTexCoord0].IsValid())
        formats.channels[kShaderChannelTexCoord0] = {kChannelFormatFloat, 2};
    VertexChannelLayout layout;
    // Zeroed before the fill, so nothing undefined enters the layout that is later used to look up
    // a vertex format.
    std::memset(&layout, 0, sizeof(layout));
    BuildSingleStreamChannels(channels, formats, layout.channels);
    return layout;
}

// Takes the end of the furthest channel, not the sum of sizes, so gaps count too. Position at 0,
// normal at 12 and a 4-byte colour at 24 give 28.
uint32_t LayoutStride(const VertexChannelLayout& layout)
{
    uint32_t stride = 0;
    for (const ChannelInfo& c : layout.channels)
        if (c.IsValid())
            stride = std::max<uint32_t>(stride, c.offset + c.dimension * GetChannelFormatSize(c.format));
    return stride;
}
// Bytes TransformVertices writes per vertex for each mesh of the run; 0 when they differ.
uint32_t BatchVertexBytes(const VertexChannelLayout&, const RenderNode* nodes, const BatchItem* items, int count,
                          uint32_t outputChannels, bool copyExtra, uint64_t defaultFlags)
{
    uint32_t bytes = 0;
    for (int i = 0; i < count; ++i)
    {
        const void* skinned;
        const MeshBatchData* mesh = NodeMesh(nodes[items[i].nodeIndex], skinned);
        // These nodes are passed over by the planner too, so they must not influence the size.
        if (mesh == nullptr || mesh->subMeshCount <= 0)
            continue;
        const DynamicBatchMesh& s = mesh->batchVertices;
        // Position is always written as three floats. With a normal, a constant colour and 8 bytes
        // of extra data a vertex comes to 12 + 12 + 4 + 8 = 36 bytes.
        uint32_t b = 12;
        if ((outputChannels & (1u << kShaderChannelNormal)) &&
            (s.normalOffset >= 0 || (defaultFlags & kTransformDefaultNormal)))
            b += 12;
        if (defaultFlags & kTransformConstantColor)
            b += 4;
        // The size is rounded down to whole 4-byte units: 10 bytes count as 8.
        if (copyExtra && s.extra != nullptr)
            b += static_cast<uint32_t>(s.extraLayout >> 32) / 4u * 4u;
        if (defaultFlags & kTransformZeroTexCoord)
            b += 8;
        if ((outputChannels & (1u << kShaderChannelTangent)) &&
            (s.tangentOffset >= 0 || (defaultFlags & kTransformDefaultTangent)))
            b += 16;
        // Zero also results when no node has a mesh to draw. The caller compares with the layout's
        // stride, so for a nonzero stride either case sends the run to single draws.
        if (bytes != 0 && b != bytes)
            return 0;
        bytes = b;
    }
    return bytes;
}
} // namespace

// Equality means that one draw call with one set of bound buffers can serve both meshes. Stream
// slots past streamCount are not compared, since their contents have no meaning.
bool PreparedMeshBuffers::operator==(const PreparedMeshBuffers& other) const
{
    if (buffers.indexBuffer != other.buffers.indexBuffer || buffers.streamCount != other.buffers.streamCount ||
        declaration != other.declaration)
        return false;
    for (int s = 0; s < buffers.streamCount && s < MeshBuffers::kMaxStreams; ++s)
        if (buffers.streams[s].buffer != other.buffers.streams[s].buffer ||
            buffers.streams[s].stride != other.buffers.streams[s].stride)
            return false;
    return true;
}

// Picks between the two index forms of a sub-mesh. Quads are drawn as triangles unless
// tessellation is on, and strips become triangles when it is on; other topologies keep their own
// indices. The vertex range is the same for both forms.
DrawBuffersRange GetSubMeshDrawRange(const SubMeshInfo& sub, bool tessellation)
{
    DrawBuffersRange range = {};
    const bool triangulate =
        (sub.topology == kPrimitiveQuads && !tessellation) || (sub.topology == kPrimitiveTriangleStrip && tessellation);
    range.topology = triangulate ? static_cast<int32_t>(kPrimitiveTriangles) : sub.topology;
    range.firstIndexByte = triangulate ? sub.triangulatedFirstByte : sub.firstByte;
    range.indexCount = triangulate ? sub.triangulatedIndexCount : sub.indexCount;
    range.firstVertex = sub.firstVertex;
    range.vertexCount = sub.vertexCount;
    return range;
}

// Splits the stream records into the parallel buffer and stride arrays DrawBuffers takes. All
// ranges in the call share those buffers and the declaration, so a caller must have compared them
// before joining meshes.
void DrawPreparedMesh(GfxDevice& device, const PreparedMeshBuffers& prepared, const DrawBuffersRange* ranges, int count)
{
    GfxBuffer* streams[MeshBuffers::kMaxStreams];
    int strides[MeshBuffers::kMaxStreams];
    const int streamCount = std::min<int>(prepared.buffers.streamCount, MeshBuffers::kMaxStreams);
    for (int s = 0; s < streamCount; ++s)
    {
        streams[s] = prepared.buffers.streams[s].buffer;
        strides[s] = prepared.buffers.streams[s].stride;
    }
    device.DrawBuffers(prepared.buffers.indexBuffer, streams, strides, streamCount, ranges, count,
                       prepared.declaration);
}

// On false the range has not been written. The sub-mesh count is tested first, so GetSubMesh is
// never asked on a mesh without any. The range is the one for drawing without tessellation.
bool PrepareMeshBuffers(const MeshBatchData& mesh, uint32_t channelMask, uint32_t subMeshIndex,
                        PreparedMeshBuffers& buffers, DrawBuffersRange& range)
{
    if (mesh.subMeshCount <= 0 || !PrepareBuffers(mesh, channelMask, buffers))
        return false;
    range = GetSubMeshDrawRange(mesh.GetSubMesh(subMeshIndex), false);
    return true;
}

// The count is passed in because callers here give the sub-mesh's vertices, not the mesh's: a big
// mesh can still batch through a small sub-mesh.
bool CanDynamicBatchMesh(const MeshBatchData& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    return CanDynamicBatchVertices(vertexCount, channelMask, mesh.hasVertexData, mesh.batchable);
}

// Compares just the requested colour and texture coordinate channels. They are copied byte for
// byte under one declaration, while position, normal and tangent come out in fixed float formats
// and need no match here.
bool SameChannelFormats(const MeshBatchData& mesh, uint32_t channelMask, const MeshVertexFormat& reference)
{
    if (mesh.vertexFormat == nullptr)
        return false;
    const VertexChannelLayout& a = mesh.vertexFormat->GetLayout();
    const VertexChannelLayout& b = reference.GetLayout();
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        if ((channelMask & (1u << c)) &&
            (a.channels[c].format != b.channels[c].format || a.channels[c].dimension != b.channels[c].dimension))
            return false;
    return true;
}

namespace
{
// The matrix has to be set before the callback, which issues the draw itself. The callback
// receives the node array and an index, so it can find its own node; a node without a callback
// draws nothing.
void DrawAlone(GfxDevice& device, const RenderNode* nodes, const BatchItem& item, uint32_t channelMask)
{
    const RenderNode& node = nodes[item.nodeIndex];
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.drawCallback != nullptr)
        node.drawCallback(nodes, static_cast<int>(item.nodeIndex), channelMask, static_cast<int>(item.subMeshIndex));
}
} // namespace

// Works greedily from the front: each pass of the loop takes the node at i, extends a run as far
// as the next nodes fit, draws it and moves i past it. Nodes are never reordered, so two that
// match but are parted by a stranger land in different draws.
void DrawBatchedNodes(GfxDevice& device, const RenderNode* nodes, const BatchList& list, uint32_t channelMask)
{
    if (list.instancing != nullptr)
    {
        DrawInstancedNodes(device, *list.instancing, nodes, list.items, list.count, channelMask);
        return;
    }
    // Comes before the first item is read for its shared properties.
    if (list.count <= 0)
        return;
    const BatchItem* items = list.items;
    if (ShaderPropertySheet* shared = list.applyFirstProperties ? nodes[items[0].nodeIndex].sharedProperties : nullptr)
        device.ApplySharedShaderProperties(shared);
    // Buffer preparation, comparisons and batches use the widened mask; a node drawn alone is
    // given the mask the caller asked for.
    const uint32_t mask = WidenChannelMask(channelMask);
    int i = 0;
    while (i < list.count)
    {
        const BatchItem& item = items[i];
        const RenderNode& node = nodes[item.nodeIndex];
        const void* skinned;
        const MeshBatchData* mesh = NodeMesh(node, skinned);
        // Without a mesh or sub-meshes the node is dropped, not drawn alone.
        if (mesh == nullptr || mesh->subMeshCount <= 0)
        {
            ++i;
            continue;
        }
        if (node.staticBatchMarker == 0 && !list.allowDynamicBatching)
        {
            // Joins nothing: drawn alone without looking at its sub-mesh.
            DrawAlone(device, nodes, item, channelMask);
            ++i;
            continue;
        }
        const SubMeshInfo& sub = mesh->GetSubMesh(item.subMeshIndex);
        const bool strips = sub.topology == kPrimitiveTriangleStrip;
        // Reserves a place for the padding index whether or not the count is odd. Later strips
        // reserve three: two to join and one to pad. Strips of 4 and 4 are counted as 5 and 7
        // though they need 4 and 6, so the estimate errs on the high side.
        const uint32_t firstIndices = sub.indexCount + (strips ? 1u : 0u);
        const uint32_t channels = AvailableChannels(*mesh, mask);
        // Line strips are left out because joining indices would draw a visible line between two
        // meshes, where triangle strips get triangles without area. Skinned nodes are left out as
        // well, and the size tests apply to this sub-mesh alone.
        const bool mayDynamicBatch = skinned == nullptr && sub.topology != kPrimitiveLineStrip &&
                                     firstIndices < kDynamicBatchMaxIndices && list.allowDynamicBatching &&
                                     !(node.flags & kRenderNodeNeverBatch) && mesh->vertexFormat != nullptr &&
                                     CanDynamicBatchMesh(*mesh, mask, sub.vertexCount);
        // Only a batch compares buffers: a node drawn alone is prepared once, by its own draw, which
        // draws nothing for buffers that cannot be prepared.
        PreparedMeshBuffers prepared;
        const bool mayJoin = node.staticBatchMarker != 0 || mayDynamicBatch;
        if (mayJoin && !PrepareBuffers(*mesh, mask, prepared))
        {
            ++i;
            continue;
        }

        // The static branch comes first and ends the pass, so a statically batched node never
        // falls through to dynamic batching. Even a run of one is drawn by DrawStaticBatch.
        if (node.staticBatchMarker != 0)
        {
            uint32_t total = sub.indexCount;
            int end = i + 1;
            for (; end < list.count; ++end)
            {
                const RenderNode& next = nodes[items[end].nodeIndex];
                const void* nextSkinned;
                const MeshBatchData* nextMesh = NodeMesh(next, nextSkinned);
                // The run is drawn with the first node's matrix, so a node joins only under the
                // same static batch ID.
                if (next.staticBatchMarker == 0 || next.staticBatchID != node.staticBatchID || nextMesh == nullptr ||
                    nextMesh->subMeshCount <= 0)
                    break;
                const SubMeshInfo& nextSub = nextMesh->GetSubMesh(items[end].subMeshIndex);
                PreparedMeshBuffers nextPrepared;
                // All members are drawn from the first node's buffers and declaration. A
                // difference in either, or in the channels present, therefore ends the run, and
                // the node that broke it starts the next one.
                if (nextSub.topology != sub.topology || !PrepareBuffers(*nextMesh, mask, nextPrepared) ||
                    !(nextPrepared == prepared) || AvailableChannels(*nextMesh, mask) != channels)
                    break;
                const uint32_t added = nextSub.indexCount + (strips ? 3u : 0u);
                // Only added nodes are tested against the limit, so a single sub-mesh above it is
                // still drawn, as a run of its own.
                if (total + added > kStaticBatchMaxIndices)
                    break;
                total += added;
            }
            DrawStaticBatch(device, node.worldMatrix, nodes, prepared, items + i, end - i, mask);
            i = end;
            continue;
        }

        if (mayDynamicBatch)
        {
            uint32_t vertices = sub.vertexCount;
            uint32_t indices = firstIndices;
            int end = i + 1;
            for (; end < list.count; ++end)
            {
                const RenderNode& next = nodes[items[end].nodeIndex];
                const void* nextSkinned;
                const MeshBatchData* nextMesh = NodeMesh(next, nextSkinned);
                // A statically batched node, one barred from batching or a skinned one ends the
                // run and is looked at afresh as the start of the next.
                if (next.staticBatchMarker != 0 || (next.flags & kRenderNodeNeverBatch) || nextMesh == nullptr ||
                    nextSkinned != nullptr)
                    break;
                if (nextMesh->subMeshCount <= 0)
                    continue; // passed over; it stays in the run and draws nothing
                const SubMeshInfo& nextSub = nextMesh->GetSubMesh(items[end].subMeshIndex);
                // Each sub-mesh has to qualify by itself before the sums below are tested.
                if (nextSub.topology != sub.topology || !CanDynamicBatchMesh(*nextMesh, mask, nextSub.vertexCount))
                    break;
                const uint32_t added = nextSub.indexCount + (strips ? 3u : 0u);
                if (vertices + nextSub.vertexCount > kDynamicBatchMaxBatchVertices ||
                    indices + added > kDynamicBatchMaxIndices)
                    break;
                PreparedMeshBuffers nextPrepared;
                // The buffers need not equal the first node's, because the vertices are copied.
                // Preparation must merely succeed, while formats and present channels must match
                // for the shared output layout.
                if (!PrepareBuffers(*nextMesh, mask, nextPrepared) ||
                    !SameChannelFormats(*nextMesh, mask, *mesh->vertexFormat) ||
                    AvailableChannels(*nextMesh, mask) != channels)
                    break;
                vertices += nextSub.vertexCount;
                indices += added;
            }
            // Nothing to draw in the whole run. Moving on by one node is enough, since the others
            // are then examined in their own right.
            if (vertices == 0 || indices == 0)
            {
                ++i;
                continue;
            }
            // A run of one falls through to DrawAlone: copying its vertices would save no draw
            // call.
            if (end - i >= 2)
            {
                DrawDynamicBatch(device, nodes, items + i, end - i, mask, channels, *mesh->vertexFormat,
                                 static_cast<GfxPrimitiveType>(sub.topology));
                i = end;
                continue;
            }
        }

        DrawAlone(device, nodes, item, channelMask);
        ++i;
    }
}

// Draws a run that DrawBatchedNodes has already found to share buffers, topology and static batch
// ID. It collects one range per sub-mesh, merges neighbours that touch in the index buffer and
// issues all of them in one call. The batching kind set here is put back to 0 at the end.
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& matrix, const RenderNode* nodes,
                     const PreparedMeshBuffers& buffers, const BatchItem* items, int count, uint32_t channelMask)
{
    GfxDeviceUnused(channelMask);
    device.SetBatchingKind(1);
    device.SetWorldMatrixAndType(matrix, 0);
    // Decides which index form is fetched for each sub-mesh, and so must be known before any range
    // is built.
    const bool tessellation = device.IsShaderActive(4) || device.IsShaderActive(5);
    DrawBuffersRange onStack[kStackDrawRanges];
    // Room for one range per item is enough, since merging can only lower the number.
    DrawBuffersRange* ranges =
        count <= kStackDrawRanges
            ? onStack
            : static_cast<DrawBuffersRange*>(TARVO_MALLOC(kMemTempAlloc, sizeof(DrawBuffersRange) * count));
    int rangeCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const void* skinned;
        const MeshBatchData* mesh = NodeMesh(nodes[items[i].nodeIndex], skinned);
        if (mesh == nullptr || mesh->subMeshCount <= 0)
            continue;
        const DrawBuffersRange range = GetSubMeshDrawRange(mesh->GetSubMesh(items[i].subMeshIndex), tessellation);
        // Merged on the ranges actually drawn: a quad sub-mesh is drawn from its triangle form.
        if (rangeCount > 0)
        {
            DrawBuffersRange& previous = ranges[rangeCount - 1];
            // Two bytes per index: a range at byte 0 with 36 indices ends at byte 72, so one that
            // starts at 72 extends it to 72 indices. Strips are not merged, as the end of one
            // would run into the start of the next. The sum is done in 64 bits so that it cannot
            // wrap.
            if (previous.topology == range.topology &&
                (range.topology == kPrimitiveTriangles || range.topology == kPrimitiveQuads) &&
                static_cast<uint64_t>(previous.firstIndexByte) + 2ull * previous.indexCount == range.firstIndexByte)
            {
                const uint32_t first = std::min(previous.firstVertex, range.firstVertex);
                // The merged vertex range must cover both: vertices 0 to 23 and 100 to 149 become
                // first 0 and count 150, gap included.
                const uint32_t end =
                    std::max(previous.firstVertex + previous.vertexCount, range.firstVertex + range.vertexCount);
                previous.indexCount += range.indexCount;
                previous.firstVertex = first;
                previous.vertexCount = end - first;
                continue;
            }
        }
        ranges[rangeCount++] = range;
    }
    // The ranges stay empty when every item was passed over.
    if (rangeCount > 0)
        DrawPreparedMesh(device, buffers, ranges, rangeCount);
    if (ranges != onStack)
        TARVO_FREE(kMemTempAlloc, ranges);
    device.SetBatchingKind(0);
}

// Expects a run whose members share topology, present channels and colour and texture coordinate
// formats. It settles the output layout, then fills chunk after chunk: plan meshes into jobs,
// schedule the jobs, draw the chunk. A run can need several chunks, because the limits are applied
// again here with exact counts.
void DrawDynamicBatch(GfxDevice& device, const RenderNode* nodes, const BatchItem* items, int count,
                      uint32_t channelMask, uint32_t channelsPresent, const MeshVertexFormat& format,
                      GfxPrimitiveType topology)
{
    device.SetBatchingKind(2);
    // Channels that are requested, absent from the meshes and wanted as defaults by the device.
    // The jobs write constant values for them, so they take room in each vertex.
    const uint32_t missing =
        channelMask & ~channelsPresent & static_cast<uint32_t>(GetGraphicsCaps().defaultVertexChannelMask);
    // The extra stream (colour, texture coordinates) is copied whole: when any of it is drawn, all
    // of the mesh's extra channels are in the output.
    const uint32_t extraChannels = format.GetAvailableChannels() & kTexCoordRangeChannels;
    const bool copyExtra = (channelsPresent & extraChannels) != 0;
    const uint32_t outputChannels = channelsPresent | missing | (copyExtra ? extraChannels : 0u);
    const VertexChannelLayout outputLayout = BatchOutputLayout(format, outputChannels);
    const uint32_t stride = LayoutStride(outputLayout);
    MeshVertexFormat* outputFormat = GetMeshVertexFormatManager().GetVertexFormat(outputLayout);
    VertexDeclaration* declaration = GetVertexDeclarationForChannels(outputFormat, outputChannels, nullptr);
    uint64_t defaultFlags = 0;
    if (missing & (1u << kShaderChannelNormal))
        defaultFlags |= kTransformDefaultNormal;
    // The upper 32 bits carry the colour: all four bytes at 255, opaque white.
    if (missing & (1u << kShaderChannelColor))
        defaultFlags |= kTransformConstantColor | (0xFFFFFFFFull << 32);
    if (missing & (1u << kShaderChannelTexCoord0))
        defaultFlags |= kTransformZeroTexCoord;
    if (missing & (1u << kShaderChannelTangent))
        defaultFlags |= kTransformDefaultTangent;

    // What the jobs write per vertex must be the output layout's stride, or they would write past
    // the chunk; a mesh whose vertex source disagrees is drawn on its own.
    if (BatchVertexBytes(format.GetLayout(), nodes, items, count, outputChannels, copyExtra, defaultFlags) != stride)
    {
        ErrorString("Dynamic batch: the meshes' vertex sources do not match the batch layout; drawn one by one");
        // Reset before the single draws, which are not part of a batch.
        device.SetBatchingKind(0);
        for (int i = 0; i < count; ++i)
        {
            const RenderNode& node = nodes[items[i].nodeIndex];
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            if (node.drawCallback != nullptr)
                node.drawCallback(nodes, static_cast<int>(items[i].nodeIndex), channelMask,
                                  static_cast<int>(items[i].subMeshIndex));
        }
        return;
    }
    const unsigned workers = std::max(1u, GetJobWorkerCount());
    // Spreads a full batch over the workers but keeps a job from becoming tiny: when the quotient
    // falls below 4000, 4000 indices are the target. The lower bound of one worker avoids a
    // division by zero.
    const uint32_t perJobIndices = std::max<uint32_t>(4000, kDynamicBatchMaxIndices / workers);
    const bool strips = topology == kPrimitiveTriangleStrip;

    const MeshBatchData* retainedOnStack[kStackRetained];
    dynamic_array<const MeshBatchData*> retainedMore(kMemTempAlloc);
    int retainedCount = 0;
    // Kept across chunks, like the retained lists, so a mesh that continues into the next chunk is
    // not retained again.
    const MeshBatchData* previousMesh = nullptr;
    dynamic_array<DynamicBatchJobMesh> planned(kMemTempAlloc);

    DynamicVBO* vbo = device.GetDynamicVBO();
    int next = 0;
    // One pass for each chunk. The position in the list carries over, so a chunk starts with the
    // mesh that did not fit in the one before.
    while (next < count && vbo != nullptr)
    {
        DynamicBatchJobBlock* block =
            static_cast<DynamicBatchJobBlock*>(TARVO_MALLOC(kMemTempJobAlloc, sizeof(DynamicBatchJobBlock)));
        std::memset(block, 0, sizeof(*block));
        block->topology = topology;
        planned.clear();
        int jobCount = 0;
        bool jobOpen = false;
        uint32_t batchVertices = 0, batchIndices = 0;
        uint16_t lastWritten = 0;
        for (; next < count; ++next)
        {
            const RenderNode& node = nodes[items[next].nodeIndex];
            const void* skinned;
            const MeshBatchData* mesh = NodeMesh(node, skinned);
            if (mesh == nullptr || mesh->subMeshCount <= 0)
                continue;
            const SubMeshInfo& sub = mesh->GetSubMesh(items[next].subMeshIndex);
            // The join test must mirror CopyBatchIndices, which adds the two joining indices when
            // the base vertex is not 0. If they differed, the record's size would not match what
            // the job writes.
            const uint32_t added = BatchIndexContribution(topology, sub.indexCount, strips && batchVertices != 0);
            // The first mesh of a chunk is accepted without this test, so each chunk takes at
            // least one and the outer loop cannot stall.
            if (!planned.empty() && (batchIndices + added >= kDynamicBatchMaxIndices ||
                                     batchVertices + sub.vertexCount > kDynamicBatchMaxBatchVertices))
                break;
            if (!jobOpen)
            {
                // All job slots are used and the last is closed. The mesh has not been consumed
                // yet, so it opens the next chunk.
                if (jobCount == kDynamicBatchMaxJobs)
                    break;
                block->jobs[jobCount] = DynamicBatchJobRange{static_cast<uint32_t>(planned.size()), 0};
                block->records[jobCount] = DynamicGeometryJobData{nullptr, nullptr, 0, 0, stride};
                ++jobCount;
                jobOpen = true;
            }
            // The jobs read vertices straight from the mesh's shared data, so a reference is held
            // until the draws are issued. Only the directly preceding mesh is compared: in an
            // order A, B, A the first is retained twice and listed twice, which keeps the releases
            // even.
            if (mesh != previousMesh && mesh->sharedVertexData != nullptr)
            {
                mesh->sharedVertexData->Retain();
                if (retainedCount < kStackRetained)
                    retainedOnStack[retainedCount++] = mesh;
                else
                    retainedMore.push_back(mesh);
            }
            previousMesh = mesh;

            DynamicBatchJobMesh planMesh;
            planMesh.matrix = node.worldMatrix;
            // Starts from the mesh-wide source; the fields that belong to this sub-mesh are
            // replaced below.
            planMesh.source = mesh->batchVertices;
            // Channels outside the output are switched off in the source, or each vertex would be
            // written wider than the stride the chunk was sized for.
            if (!(outputChannels & (1u << kShaderChannelNormal)))
                planMesh.source.normalOffset = -1;
            if (!(outputChannels & (1u << kShaderChannelTangent)))
                planMesh.source.tangentOffset = -1;
            if (!copyExtra)
                planMesh.source.extra = nullptr;
            // firstByte is a byte offset and the indices have 16 bits: byte 72 is index 36.
            planMesh.source.indices = mesh->indices + sub.firstByte / 2;
            planMesh.source.indexCount = sub.indexCount;
            planMesh.source.firstVertex = sub.firstVertex;
            planMesh.source.vertexCount = sub.vertexCount;
            uint64_t flags = defaultFlags;
            // Decided for each node, while the default flags are common to the whole batch.
            if ((channelMask & (1u << kShaderChannelNormal)) && (node.flags & kRenderNodeReadNormalsFlag))
                flags |= kTransformNormalInverseTranspose;
            planMesh.source.transformFlags = flags;
            planMesh.baseVertex = batchVertices;
            // Has to be read before the update below, because it is the last index of the mesh
            // before this one.
            planMesh.joinIndex = lastWritten;
            // Predicts what the job will write last: source index 7 with first vertex 4 in a batch
            // that already has 300 vertices gives 303. Padding repeats that index, so it changes
            // nothing, and an empty mesh leaves the earlier value standing.
            if (sub.indexCount > 0)
                lastWritten = static_cast<uint16_t>(planMesh.source.indices[sub.indexCount - 1] +
                                                    static_cast<uint16_t>(batchVertices - sub.firstVertex));
            planned.push_back(planMesh);

            DynamicBatchJobRange& job = block->jobs[jobCount - 1];
            DynamicGeometryJobData& record = block->records[jobCount - 1];
            job.meshCount++;
            record.vertexCount += sub.vertexCount;
            record.indexCount += added;
            batchVertices += sub.vertexCount;
            batchIndices += added;
            // Tested after the mesh was added, so a job may exceed the target by part of one mesh
            // but never splits one. The next mesh opens a new job.
            if (record.indexCount >= perJobIndices || job.meshCount == kDynamicBatchMaxMeshesPerJob)
                jobOpen = false;
        }
        // Reached when the remaining items had nothing to draw. No job knows the block yet, so it
        // is freed here directly.
        if (planned.empty())
        {
            TARVO_FREE(kMemTempJobAlloc, block);
            break;
        }
        block->meshCount = static_cast<uint32_t>(planned.size());
        // The plan is copied into job memory because the local array is cleared for the next chunk
        // and vanishes on return, while the jobs may still be reading.
        block->meshes = static_cast<DynamicBatchJobMesh*>(
            TARVO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DynamicBatchJobMesh) * planned.size(), 16));
        std::memcpy(static_cast<void*>(block->meshes), planned.data(), sizeof(DynamicBatchJobMesh) * planned.size());

        DynamicVBOChunk chunk;
        // The jobs have turned quads into triangles, so the chunk must be described and drawn as
        // triangles.
        const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
        // Hands the block over together with the function that frees it; it must not be touched
        // after this call. What the draw below needs is held in local variables.
        device.ScheduleDynamicGeometryJobs(RunDynamicBatchJob, ReleaseDynamicBatchJobBlock, nullptr, block->records,
                                           jobCount, chunkTopology, chunk);
        // The first node's properties stand for the whole run and are applied for each chunk.
        if (ShaderPropertySheet* shared = nodes[items[0].nodeIndex].sharedProperties)
            device.ApplySharedShaderProperties(shared);
        // The vertices are already in world space, so any other matrix would transform them twice.
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrixAndType(identity, 0);
        // A negative id means there is no chunk to draw from; the loop still goes on with the rest
        // of the run.
        if (chunk.id >= 0)
        {
            // Joined indices count from the chunk's own start, so first index and first vertex
            // stay 0 and one range covers all meshes.
            DrawBuffersRange range = {};
            range.topology = chunkTopology;
            range.indexCount = batchIndices;
            range.vertexCount = batchVertices;
            chunk.vertexCount = batchVertices;
            chunk.indexCount = batchIndices;
            vbo->DrawChunk(chunk, channelMask, outputLayout, declaration, &range, 1);
        }
    }
    device.SetBatchingKind(0);
    // One release for each retain made while planning, first those on the stack and then the
    // spilled ones. They come after the last chunk because a mesh may have been used in several.
    for (int r = 0; r < retainedCount; ++r)
        device.ReleaseSharedObject(retainedOnStack[r]->sharedVertexData, retainedOnStack[r]->sharedVertexDataLabel);
    for (const MeshBatchData* mesh : retainedMore)
        device.ReleaseSharedObject(mesh->sharedVertexData, mesh->sharedVertexDataLabel);
}
