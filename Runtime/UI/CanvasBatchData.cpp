#include "Runtime/UI/CanvasBatchData.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasRenderData.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace canvas_batch_detail
{
constexpr uint32_t kMaxBatchVertices = 65535;
constexpr int kRecordsPerInstruction = kCanvasMaxSubMeshes;
// Small enough that a canvas of a few thousand elements is expanded on every worker.
constexpr int kInstructionsPerBlock = 128;
// A record spanning more depth-grid cells than this is sorted as if it were not flat.
constexpr double kMaxCellsPerRecord = 4096.0;

// One drawn sub-mesh of an instruction: what sorting and batching compare, kept small (the
// expansion writes one per entry on every build); everything else is read from the instruction,
// which the jobs only read.
struct CanvasBatchRecord
{
    const CanvasRenderInstruction* instruction = nullptr;
    int32_t materialID = 0;
    int32_t textureID = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    float rect[4] = {0, 0, 0, 0}; // minX, minY, maxX, maxY
    bool alphaOnly = false;
    bool rectClipping = false;
    bool nested = false;
    bool flat = true;
};

static_assert(std::is_trivially_copyable_v<CanvasBatchRecord>, "records are copied as bytes");

struct CanvasSortKey
{
    int32_t record;
    int32_t depth;
    int32_t material;
    int32_t texture;
};

struct CanvasGeometryRecord
{
    const CanvasBatchRecord* record;
    uint32_t outputVertex; // where the record's vertices go
    uint32_t outputIndex;
    uint32_t batchFirstVertex;
};

// One per expansion block, each on lines of its own: the blocks finish side by side.
struct alignas(64) BlockResult
{
    uint32_t visible = 0;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    CanvasBounds bounds;
};

// What the depth passes read of a record, compact and in the combined order.
struct DepthInput
{
    float rect[4];
    int32_t material;
    int32_t texture;
    uint32_t keyFlags; // 1 alpha-only texture, 2 rect clipping
    int32_t runStart;  // the first record it may overlap: the one after the last record not flat
    int32_t span[4];   // its overlap-grid cells (first column, first row, last column, last row)
    bool flat;
    bool wide; // spans too many cells: kept in one list instead
};

// An earlier record that overlaps a record, and whether the two share a batch key.
struct DepthEdge
{
    int32_t record;
    int32_t sameKey;
};

// Each chunk's edges and bounds on lines of their own (the chunks fill them side by side).
struct alignas(64) ChunkEdges
{
    std::vector<DepthEdge> edges;
};

struct alignas(64) ChunkBounds
{
    CanvasBounds bounds;
};
} // namespace canvas_batch_detail

// The scratch of one canvas's build, kept from build to build (a build waits for the previous
// one's fence before it touches it), so that a rebuild allocates nothing once the canvas is steady.
struct CanvasBatchJobState
{
    CanvasBatchData* owner = nullptr;
    const CanvasRenderInstruction* instructions = nullptr;
    int32_t instructionCount = 0;
    // Bit k: draw entry k may be drawn (material loaded, small enough; the expansion checks the
    // sub-mesh's ranges).
    std::vector<uint8_t> drawable;
    CanvasBatchSettings settings;
    float canvasColor[4] = {1, 1, 1, 1};
    bool linear = false;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    // Eight slots per instruction, left unconstructed (records are plain data, copied in whole).
    std::unique_ptr<unsigned char[]> recordBytes;
    size_t recordSlots = 0;
    canvas_batch_detail::CanvasBatchRecord* records = nullptr;
    BlockRange blocks[kMaxJobsForBlocks];
    canvas_batch_detail::BlockResult blockResults[kMaxJobsForBlocks];
    int blockCount = 0;
    // The later parallel passes split the visible records into this many equal chunks.
    unsigned chunkCount = 1;
    // The visible records in block order (the records stay in their slots).
    std::vector<const canvas_batch_detail::CanvasBatchRecord*> list;
    CanvasBounds bounds;
    double bucket = 120.0;
    // The overlap grid: a uniform table over the bounds, its cells' records in one array (each
    // cell's in ascending order), and the records spanning too many cells.
    double gridX0 = 0, gridY0 = 0, gridScaleX = 0, gridScaleY = 0;
    int64_t gridWidth = 1, gridHeight = 1;
    std::vector<int32_t> cellStart;
    std::vector<int32_t> cellRecords;
    std::vector<int32_t> wideRecords;
    std::vector<canvas_batch_detail::DepthInput> inputs;
    canvas_batch_detail::ChunkEdges chunkEdges[kMaxJobsForBlocks];
    canvas_batch_detail::ChunkBounds chunkBounds[kMaxJobsForBlocks];
    std::vector<uint32_t> edgeBegin, edgeEnd;
    std::vector<int32_t> localDepth;
    std::vector<canvas_batch_detail::CanvasSortKey> keys;
    // The drawn records in draw order.
    std::vector<const canvas_batch_detail::CanvasBatchRecord*> order;
    std::vector<canvas_batch_detail::CanvasGeometryRecord> geometry;
};

uint32_t GetCanvasVertexStride(int32_t channels)
{
    uint32_t stride = 24;
    if (channels & 1)
        stride += 8;
    if (channels & 8)
        stride += 12;
    if (channels & 2)
        stride += 8;
    if (channels & 4)
        stride += 8;
    if (channels & 16)
        stride += 16;
    return stride;
}

uint32_t GetCanvasDeviceChannelMask(int32_t channels)
{
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (channels & 8)
        mask |= 1u << kShaderChannelNormal;
    for (int i = 0; i < 3; ++i)
        if (channels & (1 << i))
            mask |= 1u << (kShaderChannelTexCoord1 + i);
    if (channels & 16)
        mask |= 1u << kShaderChannelTangent;
    return mask;
}

float GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

namespace canvas_batch_detail
{
// Reads up to four components of a vertex channel as floats; false when the mesh lacks it.
bool ReadChannel(const VertexData& data, int channel, uint32_t vertex, float out[4])
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (!info.IsValid())
        return false;
    uint32_t stride = 0;
    const uint8_t* p = data.GetChannelDataPointer(channel, vertex, stride);
    if (p == nullptr)
        return false;
    const int n = std::min<int>(info.dimension, 4);
    for (int i = 0; i < n; ++i)
    {
        switch (info.format)
        {
        case kChannelFormatFloat:
        {
            float f;
            std::memcpy(&f, p + 4 * i, 4);
            out[i] = f;
            break;
        }
        case kChannelFormatFloat16:
        {
            uint16_t h;
            std::memcpy(&h, p + 2 * i, 2);
            out[i] = HalfToFloat(h);
            break;
        }
        case kChannelFormatColor:
        case kChannelFormatByte:
            out[i] = p[i] / 255.0f;
            break;
        default:
        {
            uint32_t u;
            std::memcpy(&u, p + 4 * i, 4);
            out[i] = static_cast<float>(u);
            break;
        }
        }
    }
    return true;
}

uint8_t PackUnit(float x)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::floor(x * 255.0f + 0.5f));
}

// The sub-mesh's vertex and index ranges lie inside its mesh data (the mesh's own checks do not
// tie them to the vertices). The jobs may ask: the mesh data does not change before the fence.
bool RangesInMesh(const SharedMeshData& mesh, const SubMesh& sub)
{
    return (sub.firstByte & 1) == 0 &&
           static_cast<uint64_t>(sub.firstVertex) + sub.vertexCount <= mesh.GetVertexCount() &&
           static_cast<uint64_t>(sub.firstByte / 2) + sub.indexCount <= mesh.GetIndexCount();
}

bool SameBatchKey(const CanvasBatchRecord& a, const CanvasBatchRecord& b)
{
    if (a.materialID != b.materialID || a.rectClipping != b.rectClipping || a.textureID != b.textureID ||
        a.alphaOnly != b.alphaOnly)
        return false;
    if (a.rectClipping)
        for (int i = 0; i < 4; ++i)
            if (std::fabs(a.instruction->clipRect[i] - b.instruction->clipRect[i]) > 0.000001f)
                return false;
    return true;
}

void Expand(void* data, unsigned block)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    const BlockRange& range = s.blocks[block];
    // Counted here and stored once: the blocks' results lie side by side.
    BlockResult result;
    CanvasBatchRecord* out = s.records + range.start * kRecordsPerInstruction;
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const CanvasRenderInstruction& in = s.instructions[i];
        const int entries = std::max(1, std::min(in.drawCount, kCanvasMaxSubMeshes));
        for (int k = 0; k < entries; ++k)
        {
            CanvasBatchRecord r;
            r.instruction = &in;
            r.materialID = k < in.drawCount ? in.materials[k] : 0;
            r.textureID = in.textureID;
            if (k < in.drawCount)
            {
                const SubMesh& sub = in.subMeshes[k];
                r.firstIndex = sub.firstByte / 2;
                r.indexCount = sub.indexCount;
                r.firstVertex = sub.firstVertex;
                r.vertexCount = sub.vertexCount;
            }
            r.rect[0] = in.rectLow[0];
            r.rect[1] = in.rectLow[1];
            r.rect[2] = in.rectHigh[0];
            r.rect[3] = in.rectHigh[1];
            r.rectClipping = in.rectClipping;
            r.alphaOnly = in.alphaOnlyTexture;
            r.nested = in.nestedPlaceholder;
            r.flat = in.flat;
            bool visible = true;
            if (!r.nested)
            {
                // A non-finite vertex (bounds) has no place to draw at.
                for (int axis = 0; axis < 3; ++axis)
                    if (!std::isfinite(in.canvasBounds.min[axis]) || !std::isfinite(in.canvasBounds.max[axis]))
                        visible = false;
                if (s.settings.screenSpace && (!(r.rect[0] < r.rect[2]) || !(r.rect[1] < r.rect[3])))
                    visible = false;
                visible = visible && in.color.a > 0.0f && in.groupAlpha > 0.0f && in.meshData != nullptr &&
                          r.vertexCount != 0 && r.indexCount != 0 && !in.cull && (s.drawable[i] & (1u << k)) != 0 &&
                          RangesInMesh(*in.meshData, in.subMeshes[k]);
            }
            if (!visible)
                continue;
            result.vertices += r.vertexCount;
            result.indices += r.indexCount;
            result.bounds.Encapsulate(in.canvasBounds);
            std::memcpy(static_cast<void*>(out + result.visible++), &r, sizeof(r));
        }
    }
    s.blockResults[block] = result;
}

// Whether a flat record stays flat in the depth grid of `bucket`: its rectangle is finite and
// covers at most 4,096 cells (floor(minX / b) .. ceil(maxX / b), the same in y) within +-2e9.
bool CoversFewCells(const float rect[4], double bucket)
{
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(rect[k]))
            return false;
    const double x0 = std::floor(rect[0] / bucket), y0 = std::floor(rect[1] / bucket);
    const double x1 = std::ceil(rect[2] / bucket), y1 = std::ceil(rect[3] / bucket);
    return !((x1 - x0) * (y1 - y0) > kMaxCellsPerRecord || x0 < -2e9 || y0 < -2e9 || x1 > 2e9 || y1 > 2e9);
}

// The same answer, mostly without the divisions: a quotient by multiplication with the inverse is
// off by far less than a cell, so each end moves by one cell at most, which matters only near
// the limits (there the divisions decide).
bool CoversFewCells(const float rect[4], double bucket, double inverse)
{
    if (std::isfinite(rect[0]) && std::isfinite(rect[1]) && rect[2] >= rect[0] && rect[3] >= rect[1])
    {
        const double a0 = rect[0] * inverse, a1 = rect[1] * inverse, a2 = rect[2] * inverse, a3 = rect[3] * inverse;
        if (std::fabs(a0) < 1e9 && std::fabs(a1) < 1e9 && std::fabs(a2) < 1e9 && std::fabs(a3) < 1e9 &&
            (std::ceil(a2) - std::floor(a0) + 2) * (std::ceil(a3) - std::floor(a1) + 2) <= kMaxCellsPerRecord)
            return true;
    }
    return CoversFewCells(rect, bucket);
}

// The chunk's share [first, end) of `n` items.
void ChunkRange(size_t n, unsigned chunk, unsigned chunks, size_t& first, size_t& end)
{
    first = n * chunk / chunks;
    end = n * (chunk + 1) / chunks;
}

int64_t GridCell(float v, double origin, double scale, int64_t count)
{
    const double c = std::floor((static_cast<double>(v) - origin) * scale);
    if (!(c > 0.0))
        return 0;
    return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<int64_t>(c);
}

// A record's depth depends only on the earlier records of its run whose rectangles overlap its own
// (the highest depth among them, and whether one there has another batch key). The grid only finds
// them: about one cell per record over the drawn bounds. Clamped cell spans of overlapping
// rectangles still meet.
constexpr int64_t kMaxGridCells = 65536;
constexpr int64_t kWideCells = 64;

void SetUpGrid(CanvasBatchJobState& s, size_t records)
{
    const double bw = static_cast<double>(s.bounds.max.x) - s.bounds.min.x;
    const double bh = static_cast<double>(s.bounds.max.y) - s.bounds.min.y;
    int64_t w = 1, h = 1;
    s.gridX0 = s.gridY0 = s.gridScaleX = s.gridScaleY = 0.0;
    if (std::isfinite(bw) && std::isfinite(bh) && bw >= 0.0 && bh >= 0.0)
    {
        const double target = static_cast<double>(std::clamp<size_t>(records, 1, kMaxGridCells));
        if (bw > 0.0 && bh > 0.0)
        {
            const double cell = std::sqrt(bw * bh / target);
            w = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(bw / cell)), 1, kMaxGridCells);
            h = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(bh / cell)), 1, kMaxGridCells / w);
        }
        else if (bw > 0.0)
            w = static_cast<int64_t>(target);
        else if (bh > 0.0)
            h = static_cast<int64_t>(target);
        s.gridX0 = s.bounds.min.x;
        s.gridY0 = s.bounds.min.y;
        s.gridScaleX = bw > 0.0 ? static_cast<double>(w) / bw : 0.0;
        s.gridScaleY = bh > 0.0 ? static_cast<double>(h) / bh : 0.0;
    }
    s.gridWidth = w;
    s.gridHeight = h;
}

uint32_t KeyFlags(const CanvasBatchRecord& r)
{
    return (r.alphaOnly ? 1u : 0u) | (r.rectClipping ? 2u : 0u);
}

// What the depth passes read, whether the record sorts as flat, and its cells.
void PrepareDepthInputs(CanvasBatchJobState& s)
{
    const double inverse = 1.0 / s.bucket;
    for (size_t i = 0; i < s.list.size(); ++i)
    {
        const CanvasBatchRecord& r = *s.list[i];
        DepthInput& in = s.inputs[i];
        std::copy(r.rect, r.rect + 4, in.rect);
        in.material = r.materialID;
        in.texture = r.textureID;
        in.keyFlags = KeyFlags(r);
        in.runStart = 0;
        in.flat = r.flat && !r.nested && CoversFewCells(r.rect, s.bucket, inverse);
        in.wide = false;
        if (!in.flat)
            continue;
        in.span[0] = static_cast<int32_t>(GridCell(r.rect[0], s.gridX0, s.gridScaleX, s.gridWidth));
        in.span[1] = static_cast<int32_t>(GridCell(r.rect[1], s.gridY0, s.gridScaleY, s.gridHeight));
        in.span[2] = static_cast<int32_t>(GridCell(r.rect[2], s.gridX0, s.gridScaleX, s.gridWidth));
        in.span[3] = static_cast<int32_t>(GridCell(r.rect[3], s.gridY0, s.gridScaleY, s.gridHeight));
        in.wide = static_cast<int64_t>(in.span[2] - in.span[0] + 1) * (in.span[3] - in.span[1] + 1) > kWideCells;
    }
}

// The runs (a record that is not flat empties the grid for those after it) and the grid's cells.
void FillGrid(CanvasBatchJobState& s)
{
    const size_t n = s.inputs.size();
    const size_t cells = static_cast<size_t>(s.gridWidth * s.gridHeight);
    s.cellStart.assign(cells + 1, 0);
    s.wideRecords.clear();
    int32_t runStart = 0;
    for (size_t i = 0; i < n; ++i)
    {
        DepthInput& in = s.inputs[i];
        if (!in.flat)
        {
            runStart = static_cast<int32_t>(i + 1);
            continue;
        }
        in.runStart = runStart;
        if (in.wide)
        {
            s.wideRecords.push_back(static_cast<int32_t>(i));
            continue;
        }
        for (int32_t y = in.span[1]; y <= in.span[3]; ++y)
            for (int32_t x = in.span[0]; x <= in.span[2]; ++x)
                ++s.cellStart[static_cast<size_t>(y * s.gridWidth + x) + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        s.cellStart[c + 1] += s.cellStart[c];
    s.cellRecords.resize(static_cast<size_t>(s.cellStart[cells]));
    // Filled in record order, so that each cell's records ascend; the starts are used as cursors
    // and moved back after.
    for (size_t i = 0; i < n; ++i)
    {
        const DepthInput& in = s.inputs[i];
        if (!in.flat || in.wide)
            continue;
        for (int32_t y = in.span[1]; y <= in.span[3]; ++y)
            for (int32_t x = in.span[0]; x <= in.span[2]; ++x)
                s.cellRecords[static_cast<size_t>(s.cellStart[static_cast<size_t>(y * s.gridWidth + x)]++)] =
                    static_cast<int32_t>(i);
    }
    for (size_t c = cells; c > 0; --c)
        s.cellStart[c] = s.cellStart[c - 1];
    s.cellStart[0] = 0;
}

// After the expansion: the visible records in block order, their bounds, the bucket, what the
// depth passes read and the overlap grid.
void Combine(void* data)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    size_t total = 0;
    for (int b = 0; b < s.blockCount; ++b)
        total += s.blockResults[b].visible;
    s.list.clear();
    s.list.reserve(total);
    s.bounds = CanvasBounds();
    for (int b = 0; b < s.blockCount; ++b)
    {
        const CanvasBatchRecord* first = s.records + s.blocks[b].start * kRecordsPerInstruction;
        for (uint32_t k = 0; k < s.blockResults[b].visible; ++k)
            s.list.push_back(first + k);
        if (s.blockResults[b].vertices != 0)
            s.bounds.Encapsulate(s.blockResults[b].bounds);
    }
    double bucket = 120.0;
    if (total != 0 && !s.bounds.IsEmpty())
    {
        const double size = std::max(static_cast<double>(s.bounds.max.x) - s.bounds.min.x,
                                     static_cast<double>(s.bounds.max.y) - s.bounds.min.y);
        const double scaled = s.settings.bucketSize * size;
        bucket = std::isfinite(scaled) ? std::min(std::floor(scaled), static_cast<double>(INT_MAX)) : INT_MAX;
    }
    bucket = std::max(bucket, static_cast<double>(s.settings.minimumBucket));
    s.bucket = std::max(bucket, 1.0);
    SetUpGrid(s, total);
    s.inputs.resize(total);
    s.edgeBegin.resize(total);
    s.edgeEnd.resize(total);
    s.localDepth.resize(total);
    s.keys.resize(total);
    PrepareDepthInputs(s);
    FillGrid(s);
}

bool Overlap(const DepthInput& earlier, const DepthInput& r)
{
    return earlier.rect[0] < r.rect[2] && earlier.rect[1] < r.rect[3] && earlier.rect[2] > r.rect[0] &&
           earlier.rect[3] > r.rect[1];
}

bool SameKey(const CanvasBatchJobState& s, size_t a, size_t b)
{
    const DepthInput& x = s.inputs[a];
    const DepthInput& y = s.inputs[b];
    if (x.material != y.material || x.texture != y.texture || x.keyFlags != y.keyFlags)
        return false;
    return (x.keyFlags & 2u) == 0 || SameBatchKey(*s.list[a], *s.list[b]);
}

// Per chunk: every record's earlier overlapping records of its run, each found once (in the cell
// where the two spans' first column and row meet).
void FindOverlaps(void* data, unsigned chunk)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    std::vector<DepthEdge>& edges = s.chunkEdges[chunk].edges;
    edges.clear();
    size_t first, end;
    ChunkRange(s.inputs.size(), chunk, s.chunkCount, first, end);
    const auto add = [&](size_t j, size_t i)
    {
        if (Overlap(s.inputs[j], s.inputs[i]))
            edges.push_back({static_cast<int32_t>(j), SameKey(s, j, i) ? 1 : 0});
    };
    for (size_t i = first; i < end; ++i)
    {
        const DepthInput& r = s.inputs[i];
        s.edgeBegin[i] = static_cast<uint32_t>(edges.size());
        if (r.flat)
        {
            const int32_t lo = r.runStart, self = static_cast<int32_t>(i);
            if (r.wide)
            {
                for (int32_t j = lo; j < self; ++j)
                    if (s.inputs[static_cast<size_t>(j)].flat)
                        add(static_cast<size_t>(j), i);
            }
            else
            {
                for (auto w = std::lower_bound(s.wideRecords.begin(), s.wideRecords.end(), lo);
                     w != s.wideRecords.end() && *w < self; ++w)
                    add(static_cast<size_t>(*w), i);
                for (int32_t y = r.span[1]; y <= r.span[3]; ++y)
                    for (int32_t x = r.span[0]; x <= r.span[2]; ++x)
                    {
                        const size_t cell = static_cast<size_t>(y * s.gridWidth + x);
                        const int32_t* at = s.cellRecords.data() + s.cellStart[cell];
                        const int32_t* stop = s.cellRecords.data() + s.cellStart[cell + 1];
                        for (at = std::lower_bound(at, stop, lo); at != stop && *at < self; ++at)
                        {
                            const DepthInput& o = s.inputs[static_cast<size_t>(*at)];
                            if (std::max(o.span[0], r.span[0]) == x && std::max(o.span[1], r.span[1]) == y)
                                add(static_cast<size_t>(*at), i);
                        }
                    }
            }
        }
        s.edgeEnd[i] = static_cast<uint32_t>(edges.size());
    }
}

// In record order: a flat record goes above the highest earlier overlapping record of its run,
// unless every record at that depth shares its batch key (0 over nothing); a run of records that
// are not flat takes depths of its own.
void AssignDepths(CanvasBatchJobState& s)
{
    const size_t n = s.inputs.size();
    int32_t base = 0, maxDepth = 0, lastRunDepth = 0;
    bool inRun = false;
    unsigned chunk = 0;
    size_t chunkFirst = 0, chunkEnd = 0;
    ChunkRange(n, 0, s.chunkCount, chunkFirst, chunkEnd);
    for (size_t i = 0; i < n; ++i)
    {
        while (i >= chunkEnd)
            ChunkRange(n, ++chunk, s.chunkCount, chunkFirst, chunkEnd);
        const DepthInput& r = s.inputs[i];
        int32_t depth;
        if (!r.flat)
        {
            depth = ++maxDepth;
            lastRunDepth = depth;
            inRun = true;
        }
        else
        {
            if (inRun)
            {
                base = lastRunDepth + 1;
                inRun = false;
            }
            int32_t highest = -1;
            bool differs = false;
            const DepthEdge* edges = s.chunkEdges[chunk].edges.data();
            for (uint32_t e = s.edgeBegin[i]; e < s.edgeEnd[i]; ++e)
            {
                const int32_t d = s.localDepth[static_cast<size_t>(edges[e].record)];
                if (d > highest)
                {
                    highest = d;
                    differs = edges[e].sameKey == 0;
                }
                else if (d == highest && !differs)
                    differs = edges[e].sameKey == 0;
            }
            const int32_t f = highest < 0 ? 0 : highest + (differs ? 1 : 0);
            s.localDepth[i] = f;
            depth = f + base;
            maxDepth = std::max(maxDepth, depth);
        }
        s.keys[i] = {static_cast<int32_t>(i), depth, r.material, r.texture};
    }
}

void BuildBatches(CanvasBatchJobState& s)
{
    CanvasBatchData& out = *s.owner;
    const std::vector<const CanvasBatchRecord*>& records = s.order;
    s.geometry.clear();
    uint32_t v = 0, i = 0;
    size_t p = 0;
    while (p < records.size())
    {
        const CanvasBatchRecord& first = *records[p];
        CanvasDrawGroup group;
        if (first.nested)
        {
            group.kind = kCanvasGroupNestedCanvas;
            out.drawGroups.push_back(group);
            ++p;
            continue;
        }
        group.materialID = first.materialID;
        group.firstBatch = static_cast<int32_t>(out.batches.size());
        while (p < records.size() && !records[p]->nested && records[p]->materialID == group.materialID)
        {
            const CanvasBatchRecord& head = *records[p];
            CanvasBatch batch;
            batch.mainTextureID = head.textureID;
            const CanvasRenderInstruction& from = *head.instruction;
            batch.alphaTextureID = from.alphaTextureID;
            batch.texelSize = Vector4f(from.texelSize[0], from.texelSize[1], from.textureSize[0], from.textureSize[1]);
            batch.textureSampleAdd = head.alphaOnly ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0);
            batch.useClipRect = head.rectClipping ? 1.0f : 0.0f;
            const float inf = CanvasBounds::kInfinity;
            batch.clipRect = head.rectClipping
                                 ? Vector4f(from.clipRect[0], from.clipRect[1], from.clipRect[0] + from.clipRect[2],
                                            from.clipRect[1] + from.clipRect[3])
                                 : Vector4f(-inf, -inf, inf, inf);
            batch.indexStartBytes = 2 * i;
            batch.firstVertex = v;
            const uint32_t firstIndex = i;
            bool taken = false;
            while (p < records.size())
            {
                const CanvasBatchRecord& r = *records[p];
                if (taken && (r.nested || !SameBatchKey(head, r)))
                    break;
                if (taken && v - batch.firstVertex + r.vertexCount > kMaxBatchVertices)
                    break;
                ++p;
                taken = true;
                // The totals the blocks were sized by may be stale: what does not fit is dropped.
                if (static_cast<uint64_t>(v) + r.vertexCount > s.vertexCapacity ||
                    static_cast<uint64_t>(i) + r.indexCount > s.indexCapacity)
                    continue;
                CanvasGeometryRecord g;
                g.record = &r;
                g.outputVertex = v;
                g.outputIndex = i;
                g.batchFirstVertex = batch.firstVertex;
                s.geometry.push_back(g);
                v += r.vertexCount;
                i += r.indexCount;
            }
            batch.vertexCount = v - batch.firstVertex;
            batch.indexCount = i - firstIndex;
            out.batches.push_back(batch);
        }
        group.batchCount = static_cast<int32_t>(out.batches.size()) - group.firstBatch;
        out.drawGroups.push_back(group);
    }
    out.vertexCount = v;
    out.indexCount = i;
}

void WriteGeometry(CanvasBatchJobState& s, size_t first, size_t end, CanvasBounds& bounds)
{
    CanvasBatchData& out = *s.owner;
    const int32_t ch = s.owner->channels;
    const uint32_t stride = out.stride;
    float c[4] = {s.canvasColor[0], s.canvasColor[1], s.canvasColor[2], s.canvasColor[3]};
    if (s.linear)
        for (int k = 0; k < 3; ++k)
            c[k] = GammaToLinear(c[k]);
    for (size_t at = first; at < end; ++at)
    {
        const CanvasGeometryRecord& g = s.geometry[at];
        const CanvasBatchRecord& r = *g.record;
        const CanvasRenderInstruction& in = *r.instruction;
        bounds.Encapsulate(in.canvasBounds);
        const float multiplier[4] = {c[0] * (s.linear ? GammaToLinear(in.color.r) : in.color.r),
                                     c[1] * (s.linear ? GammaToLinear(in.color.g) : in.color.g),
                                     c[2] * (s.linear ? GammaToLinear(in.color.b) : in.color.b),
                                     c[3] * in.color.a * in.groupAlpha};
        const VertexData& vd = in.meshData->vertexData;
        const Matrix4x4f& m = in.localMatrix;
        for (uint32_t n = 0; n < r.vertexCount; ++n)
        {
            const uint32_t src = r.firstVertex + n;
            uint8_t* dst = out.vertices.data() + static_cast<size_t>(g.outputVertex + n) * stride;
            float tmp[4] = {0, 0, 0, 0};
            ReadChannel(vd, kShaderChannelVertex, src, tmp);
            const Vector3f pos = m.MultiplyPoint3(Vector3f(tmp[0], tmp[1], tmp[2]));
            std::memcpy(dst, &pos, 12);
            dst += 12;
            if (ch & 8)
            {
                float nrm[4] = {0, 0, 0, 0};
                ReadChannel(vd, kShaderChannelNormal, src, nrm);
                const Vector3f nv = m.MultiplyVector3(Vector3f(nrm[0], nrm[1], nrm[2]));
                std::memcpy(dst, &nv, 12);
                dst += 12;
            }
            float col[4] = {1, 1, 1, 1};
            ReadChannel(vd, kShaderChannelColor, src, col);
            for (int k = 0; k < 4; ++k)
            {
                const float value = (k < 3 && s.linear) ? GammaToLinear(col[k]) : col[k];
                dst[k] = PackUnit(value * multiplier[k]);
            }
            dst += 4;
            for (int uv = 0; uv < 4; ++uv)
            {
                if (uv > 0 && (ch & (1 << (uv - 1))) == 0)
                    continue;
                float t[4] = {0, 0, 0, 0};
                ReadChannel(vd, kShaderChannelTexCoord0 + uv, src, t);
                std::memcpy(dst, t, 8);
                dst += 8;
            }
            if (ch & 16)
            {
                float t[4] = {1, 0, 0, -1};
                ReadChannel(vd, kShaderChannelTangent, src, t);
                const Vector3f tv = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                std::memcpy(dst, &tv, 12);
                std::memcpy(dst + 12, &t[3], 4);
            }
        }
        // Indices relative to the batch's first vertex; one outside the record's range becomes a
        // degenerate corner at its first vertex.
        const uint16_t* source = in.meshData->GetIndices() + r.firstIndex;
        uint16_t* indexOut = out.indices.data() + g.outputIndex;
        const uint32_t base = g.outputVertex - g.batchFirstVertex;
        for (uint32_t n = 0; n < r.indexCount; ++n)
        {
            uint32_t index = source[n];
            if (index < r.firstVertex || index - r.firstVertex >= r.vertexCount)
                index = r.firstVertex;
            indexOut[n] = static_cast<uint16_t>(base + (index - r.firstVertex));
        }
    }
}

bool DrawsBefore(const CanvasSortKey& a, const CanvasSortKey& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.material != b.material)
        return a.material < b.material;
    if (a.texture != b.texture)
        return static_cast<uint32_t>(a.texture) < static_cast<uint32_t>(b.texture);
    return a.record < b.record;
}

void FinishDepths(void* data)
{
    AssignDepths(*static_cast<CanvasBatchJobState*>(data));
}

// Per chunk: its share of the keys sorted in place.
void SortChunk(void* data, unsigned chunk)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    size_t first, end;
    ChunkRange(s.keys.size(), chunk, s.chunkCount, first, end);
    std::sort(s.keys.begin() + static_cast<std::ptrdiff_t>(first), s.keys.begin() + static_cast<std::ptrdiff_t>(end),
              &DrawsBefore);
}

// The sorted chunks merged into the draw order (the keys are all different, so the order is the
// one a sort of the whole would give), then the batches.
void MergeAndBatch(void* data)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    struct Head
    {
        size_t at, end;
    };
    Head heads[kMaxJobsForBlocks];
    unsigned count = 0;
    for (unsigned chunk = 0; chunk < s.chunkCount; ++chunk)
    {
        size_t first, end;
        ChunkRange(s.keys.size(), chunk, s.chunkCount, first, end);
        if (first != end)
            heads[count++] = {first, end};
    }
    // A heap of the chunks' next keys, least on top.
    const auto later = [&s](const Head& a, const Head& b) { return DrawsBefore(s.keys[b.at], s.keys[a.at]); };
    std::make_heap(heads, heads + count, later);
    s.order.clear();
    s.order.reserve(s.keys.size());
    while (count != 0)
    {
        std::pop_heap(heads, heads + count, later);
        Head& next = heads[count - 1];
        s.order.push_back(s.list[static_cast<size_t>(s.keys[next.at].record)]);
        if (++next.at == next.end)
            --count;
        else
            std::push_heap(heads, heads + count, later);
    }
    BuildBatches(s);
}

// The geometry records split evenly over the chunks; each writes its own vertex and index ranges.
void WriteGeometryChunk(void* data, unsigned chunk)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    size_t first, end;
    ChunkRange(s.geometry.size(), chunk, s.chunkCount, first, end);
    CanvasBounds bounds;
    WriteGeometry(s, first, end, bounds);
    s.chunkBounds[chunk].bounds = bounds;
}

void FinishBuild(void* data)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    // A stack of many elements over each other has edges by the square of their number: such
    // lists are not kept for the next build.
    constexpr size_t kKeptEdges = 1u << 16;
    for (unsigned chunk = 0; chunk < s.chunkCount; ++chunk)
    {
        s.owner->batchBounds.Encapsulate(s.chunkBounds[chunk].bounds);
        if (s.chunkEdges[chunk].edges.capacity() > kKeptEdges)
            std::vector<DepthEdge>().swap(s.chunkEdges[chunk].edges);
    }
    s.instructions = nullptr;
}
} // namespace canvas_batch_detail

CanvasBatchData::~CanvasBatchData()
{
    Release();
}

void CanvasBatchData::Wait()
{
    if (!fence.IsEmpty())
        WaitForJobFence(fence);
}

void CanvasBatchData::Release()
{
    Wait();
    if (jobState != nullptr)
        TARVO_DELETE(jobState, kMemRenderer);
    jobState = nullptr;
    ReleaseDeviceData();
    drawGroups.clear();
    batches.clear();
    batchBounds = CanvasBounds();
    vertices.clear_dealloc();
    indices.clear_dealloc();
    vertexCount = 0;
    indexCount = 0;
}

void CanvasBatchData::Build(int32_t instructionCount, const CanvasRenderInstruction* instructions, int32_t vertexTotal,
                            int32_t indexTotal, const CanvasBatchSettings& settings, float alpha)
{
    using namespace canvas_batch_detail;
    Wait();
    drawGroups.clear();
    batches.clear();
    batchBounds = CanvasBounds();
    vertexCount = 0;
    indexCount = 0;
    deviceDataStale = true;
    channels = settings.channels;
    stride = GetCanvasVertexStride(settings.channels);
    if (instructionCount <= 0 || vertexTotal <= 0 || indexTotal <= 0)
        return;
    // Kept while large enough; the blocks are only written by the job that ends before the next.
    if (vertices.size() < static_cast<size_t>(stride) * static_cast<size_t>(vertexTotal))
        vertices.resize_uninitialized(static_cast<size_t>(stride) * static_cast<size_t>(vertexTotal));
    if (indices.size() < static_cast<size_t>(indexTotal))
        indices.resize_uninitialized(static_cast<size_t>(indexTotal));

    if (jobState == nullptr)
        jobState = TARVO_NEW(CanvasBatchJobState, kMemRenderer)();
    CanvasBatchJobState* s = jobState;
    s->owner = this;
    s->instructions = instructions;
    s->instructionCount = instructionCount;
    s->settings = settings;
    const float a = std::floor(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    s->canvasColor[3] = a / 255.0f;
    s->linear = GetActiveColorSpace() == 1;
    s->vertexCapacity = static_cast<uint32_t>(vertexTotal);
    s->indexCapacity = static_cast<uint32_t>(indexTotal);
    const size_t slots = static_cast<size_t>(instructionCount) * kRecordsPerInstruction;
    if (s->recordSlots < slots)
    {
        s->recordBytes.reset(new unsigned char[slots * sizeof(CanvasBatchRecord)]);
        s->recordSlots = slots;
    }
    s->records = reinterpret_cast<CanvasBatchRecord*>(s->recordBytes.get());
    s->drawable.assign(static_cast<size_t>(instructionCount), 0);
    // What the workers must not ask themselves: whether a material is loaded (the object map is
    // the main thread's). The jobs take no references on the mesh data:
    // the instructions hold theirs, and nothing changes an instruction before the fence is waited
    // for (counting 2,000 meshes up here and down after cost more than the build's own work on
    // workers, the counts sharing their lines with the vertex data the workers read).
    bool warned = false;
    // Neighbouring elements mostly share their material: the last answer is kept.
    int32_t lastMaterial = 0;
    bool lastLoaded = false, asked = false;
    const auto loaded = [&](int32_t id)
    {
        if (!asked || id != lastMaterial)
        {
            lastMaterial = id;
            lastLoaded = InstanceIDToObjectNoLoad(id) != nullptr;
            asked = true;
        }
        return lastLoaded;
    };
    for (int32_t n = 0; n < instructionCount; ++n)
    {
        const CanvasRenderInstruction& in = instructions[n];
        uint8_t bits = 0;
        for (int k = 0; k < std::min(in.drawCount, kCanvasMaxSubMeshes); ++k)
        {
            const SubMesh& sub = in.subMeshes[k];
            if (in.meshData == nullptr || !loaded(in.materials[k]))
                continue;
            // The expansion checks the ranges; here they only decide whether an oversized entry
            // (drawn nowhere) is worth the warning.
            if (sub.vertexCount > kMaxBatchVertices)
            {
                if (!warned && RangesInMesh(*in.meshData, sub))
                {
                    WarningString("A canvas element has more than 65535 vertices and is not drawn.");
                    warned = true;
                }
                continue;
            }
            bits = static_cast<uint8_t>(bits | (1u << k));
        }
        s->drawable[static_cast<size_t>(n)] = bits;
    }
    unsigned workers = GetJobWorkerCount();
    const int most = std::min(workers == 0 ? 1 : static_cast<int>(2 * workers + 2), kMaxJobsForBlocks);
    const int blocks = std::min((instructionCount + kInstructionsPerBlock - 1) / kInstructionsPerBlock, most);
    s->blockCount = ConfigureBlockRangesWithJobCount(s->blocks, instructionCount, blocks);
    // Every pass after the expansion splits its records into as many chunks as workers allow: the
    // chunks write apart from each other and the serial steps between them read in chunk order.
    s->chunkCount = static_cast<unsigned>(std::min(most, instructionCount));
    JobFence expanded, linked, sorted;
    ScheduleJobForEach(expanded, &Expand, s, static_cast<unsigned>(s->blockCount), &Combine);
    ScheduleJobForEachDepends(linked, &FindOverlaps, s, s->chunkCount, expanded, &FinishDepths);
    ScheduleJobForEachDepends(sorted, &SortChunk, s, s->chunkCount, linked, &MergeAndBatch);
    ScheduleJobForEachDepends(fence, &WriteGeometryChunk, s, s->chunkCount, sorted, &FinishBuild);
}

namespace canvas_batch_detail
{
const int32_t kMainTex = FastPropertyName("_MainTex").index;
const int32_t kAlphaTex = FastPropertyName("_AlphaTex").index;
const int32_t kMainTexTexelSize = FastPropertyName("_MainTex_TexelSize").index;
const int32_t kTextureSampleAdd = FastPropertyName("_TextureSampleAdd").index;
const int32_t kUseClipRect = FastPropertyName("_UseClipRect").index;
const int32_t kClipRect = FastPropertyName("_ClipRect").index;
constexpr int32_t kTexDimension2D = 2;
constexpr uint32_t kBufferTargetVertex = 1;
constexpr uint32_t kBufferTargetIndex = 2;

// A buffer of exactly `size` bytes holding `data`: the one held when nobody else holds it and it
// has that size, else a new one.
void RefreshBuffer(CanvasGeometryHolder*& holder, uint32_t target, uint32_t stride, const void* data, uint32_t size)
{
    GfxDevice& device = GetGfxDevice();
    if (holder != nullptr && holder->GetRefCount() == 1 && holder->buffer != nullptr &&
        holder->buffer->desc.size == size)
    {
        device.UpdateBuffer(holder->buffer, data);
        return;
    }
    if (holder != nullptr)
        holder->Release(kMemGeometry);
    holder = nullptr;
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = 1;
    desc.stride = stride;
    GfxBuffer* buffer = device.CreateBuffer(desc, data);
    if (buffer != nullptr)
        holder = TARVO_NEW(CanvasGeometryHolder, kMemGeometry)(buffer);
}

VertexChannelLayout MakeCanvasLayout(int32_t channels)
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    uint8_t offset = 0;
    auto add = [&](int channel, uint8_t format, uint8_t dimension, uint8_t size)
    {
        layout.channels[channel] = ChannelInfo{0, offset, format, dimension};
        offset = static_cast<uint8_t>(offset + size);
    };
    add(kShaderChannelVertex, kChannelFormatFloat, 3, 12);
    if (channels & 8)
        add(kShaderChannelNormal, kChannelFormatFloat, 3, 12);
    add(kShaderChannelColor, kChannelFormatColor, 4, 4);
    add(kShaderChannelTexCoord0, kChannelFormatFloat, 2, 8);
    for (int i = 0; i < 3; ++i)
        if (channels & (1 << i))
            add(kShaderChannelTexCoord1 + i, kChannelFormatFloat, 2, 8);
    if (channels & 16)
        add(kShaderChannelTangent, kChannelFormatFloat, 4, 16);
    return layout;
}
} // namespace canvas_batch_detail

void CanvasBatchData::ReleaseDeviceData()
{
    if (vertexBuffer != nullptr)
        vertexBuffer->Release(kMemGeometry);
    if (indexBuffer != nullptr)
        indexBuffer->Release(kMemGeometry);
    vertexBuffer = indexBuffer = nullptr;
    for (CanvasPropertyBlock* block : propertyBlocks)
        if (block != nullptr)
            block->Release(kMemShader);
    propertyBlocks.clear();
    declaration = nullptr;
    deviceDataStale = true;
}

bool CanvasBatchData::PrepareDeviceData()
{
    using namespace canvas_batch_detail;
    Wait();
    if (!IsGfxDeviceCreated())
        return false;
    if (deviceDataStale)
    {
        deviceDataStale = false;
        if (vertexCount == 0 || indexCount == 0)
        {
            ReleaseDeviceData();
            deviceDataStale = false;
            return false;
        }
        RefreshBuffer(vertexBuffer, kBufferTargetVertex, stride, vertices.data(), stride * vertexCount);
        RefreshBuffer(indexBuffer, kBufferTargetIndex, 2, indices.data(), 2 * indexCount);
        declaration = GetGfxDevice().GetVertexDeclaration(MakeCanvasLayout(channels));
        // Blocks nobody else holds are filled again; shared ones are left to their holders.
        for (size_t i = batches.size(); i < propertyBlocks.size(); ++i)
            if (propertyBlocks[i] != nullptr)
                propertyBlocks[i]->Release(kMemShader);
        propertyBlocks.resize_initialized(batches.size(), nullptr);
        for (size_t i = 0; i < batches.size(); ++i)
        {
            CanvasPropertyBlock*& block = propertyBlocks[i];
            if (block != nullptr && block->GetRefCount() != 1)
            {
                block->Release(kMemShader);
                block = nullptr;
            }
            if (block == nullptr)
                block = TARVO_NEW(CanvasPropertyBlock, kMemShader)();
            const CanvasBatch& b = batches[i];
            ShaderPropertySheet& sheet = block->properties;
            sheet.Clear(true);
            sheet.ReserveProperties(6);
            sheet.SetTextureID(kMainTex, b.mainTextureID, kTexDimension2D, 0);
            sheet.SetVector(kMainTexTexelSize, b.texelSize, 0);
            sheet.SetTextureID(kAlphaTex, b.alphaTextureID, kTexDimension2D, 0);
            sheet.SetVector(kTextureSampleAdd, b.textureSampleAdd, 0);
            sheet.SetFloat(kUseClipRect, 0, b.useClipRect);
            sheet.SetVector(kClipRect, b.clipRect, 0);
        }
    }
    return vertexBuffer != nullptr && indexBuffer != nullptr;
}

DrawBuffersRange CanvasBatchData::GetDrawRange(const CanvasBatch& batch)
{
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.firstIndexByte = batch.indexStartBytes;
    range.indexCount = batch.indexCount;
    range.baseVertex = batch.firstVertex;
    range.vertexCount = batch.vertexCount;
    return range;
}
