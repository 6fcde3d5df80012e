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
#include <unordered_map>
#include <vector>

namespace canvas_batch_detail
{
constexpr uint32_t kMaxBatchVertices = 65535;
constexpr int kRecordsPerInstruction = kCanvasMaxSubMeshes;
// Small enough that a canvas of a few thousand elements is expanded on every worker.
constexpr int kInstructionsPerBlock = 128;
// A record spanning more depth-grid cells than this is sorted as if it were not flat.
constexpr double kMaxCellsPerRecord = 4096.0;

struct CanvasBatchRecord
{
    int32_t materialID = 0;
    int32_t textureID = 0;
    int32_t alphaTextureID = 0;
    Vector4f texel;
    const SharedMeshData* meshData = nullptr;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    int32_t instructionIndex = 0;
    const Matrix4x4f* localMatrix = nullptr;
    float rect[4] = {0, 0, 0, 0}; // minX, minY, maxX, maxY
    CanvasBounds canvasBounds;
    ColorRGBAf color;
    float groupAlpha = 1.0f;
    bool rectClipping = false;
    float clipRect[4] = {0, 0, 0, 0};
    bool alphaOnly = false;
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
    float colorMultiplier[4];
    uint32_t outputVertex; // where the record's vertices go
    uint32_t outputIndex;
    uint32_t batchFirstVertex;
};

struct BlockResult
{
    uint32_t visible = 0;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    CanvasBounds bounds;
};

} // namespace canvas_batch_detail

struct CanvasBatchJobState
{
    CanvasBatchData* owner = nullptr;
    const CanvasRenderInstruction* instructions = nullptr;
    int32_t instructionCount = 0;
    // Bit k: draw entry k may be drawn (material loaded, ranges inside the mesh, small enough).
    std::vector<uint8_t> drawable;
    std::vector<SharedMeshData*> heldMeshes;
    CanvasBatchSettings settings;
    float canvasColor[4] = {1, 1, 1, 1};
    bool linear = false;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    // Eight slots per instruction, left unconstructed (records are plain data, copied in whole).
    std::unique_ptr<unsigned char[]> recordBytes;
    canvas_batch_detail::CanvasBatchRecord* records = nullptr;
    BlockRange blocks[kMaxJobsForBlocks];
    canvas_batch_detail::BlockResult blockResults[kMaxJobsForBlocks];
    int blockCount = 0;
    unsigned writerCount = 1;
    std::vector<canvas_batch_detail::CanvasBatchRecord> combined;
    std::vector<canvas_batch_detail::CanvasBatchRecord> sorted;
    std::vector<canvas_batch_detail::CanvasGeometryRecord> geometry;
    CanvasBounds bounds;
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

bool SameBatchKey(const CanvasBatchRecord& a, const CanvasBatchRecord& b)
{
    if (a.materialID != b.materialID || a.rectClipping != b.rectClipping || a.textureID != b.textureID ||
        a.alphaOnly != b.alphaOnly)
        return false;
    if (a.rectClipping)
        for (int i = 0; i < 4; ++i)
            if (std::fabs(a.clipRect[i] - b.clipRect[i]) > 0.000001f)
                return false;
    return true;
}

void Expand(void* data, unsigned block)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    const BlockRange& range = s.blocks[block];
    BlockResult& result = s.blockResults[block];
    CanvasBatchRecord* out = s.records + range.start * kRecordsPerInstruction;
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const CanvasRenderInstruction& in = s.instructions[i];
        const int entries = std::max(1, std::min(in.drawCount, kCanvasMaxSubMeshes));
        for (int k = 0; k < entries; ++k)
        {
            CanvasBatchRecord r;
            r.materialID = k < in.drawCount ? in.materials[k] : 0;
            r.textureID = in.textureID;
            r.alphaTextureID = in.alphaTextureID;
            r.texel = Vector4f(in.texelSize[0], in.texelSize[1], in.textureSize[0], in.textureSize[1]);
            r.meshData = in.meshData;
            if (k < in.drawCount)
            {
                const SubMesh& sub = in.subMeshes[k];
                r.firstIndex = sub.firstByte / 2;
                r.indexCount = sub.indexCount;
                r.firstVertex = sub.firstVertex;
                r.vertexCount = sub.vertexCount;
            }
            r.instructionIndex = static_cast<int32_t>(i);
            r.localMatrix = &in.localMatrix;
            r.rect[0] = in.rectLow[0];
            r.rect[1] = in.rectLow[1];
            r.rect[2] = in.rectHigh[0];
            r.rect[3] = in.rectHigh[1];
            r.canvasBounds = in.canvasBounds;
            r.color = in.color;
            r.groupAlpha = in.groupAlpha;
            r.rectClipping = in.rectClipping;
            std::copy(in.clipRect, in.clipRect + 4, r.clipRect);
            r.alphaOnly = in.alphaOnlyTexture;
            r.nested = in.nestedPlaceholder;
            r.flat = in.flat;
            bool visible = true;
            if (!r.nested)
            {
                // A non-finite vertex (bounds) has no place to draw at.
                for (int axis = 0; axis < 3; ++axis)
                    if (!std::isfinite(r.canvasBounds.min[axis]) || !std::isfinite(r.canvasBounds.max[axis]))
                        visible = false;
                if (s.settings.screenSpace && (!(r.rect[0] < r.rect[2]) || !(r.rect[1] < r.rect[3])))
                    visible = false;
                visible = visible && r.color.a > 0.0f && r.groupAlpha > 0.0f && r.meshData != nullptr &&
                          r.vertexCount != 0 && r.indexCount != 0 && !in.cull && (s.drawable[i] & (1u << k)) != 0;
            }
            if (!visible)
                continue;
            result.vertices += r.vertexCount;
            result.indices += r.indexCount;
            result.bounds.Encapsulate(r.canvasBounds);
            std::memcpy(static_cast<void*>(out + result.visible++), &r, sizeof(r));
        }
    }
}

void Combine(void* data)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    size_t total = 0;
    for (int b = 0; b < s.blockCount; ++b)
        total += s.blockResults[b].visible;
    s.combined.reserve(total);
    for (int b = 0; b < s.blockCount; ++b)
    {
        const CanvasBatchRecord* first = s.records + s.blocks[b].start * kRecordsPerInstruction;
        s.combined.insert(s.combined.end(), first, first + s.blockResults[b].visible);
        if (s.blockResults[b].vertices != 0)
            s.bounds.Encapsulate(s.blockResults[b].bounds);
    }
    for (size_t i = 0; i < s.combined.size(); ++i)
        s.combined[i].instructionIndex = static_cast<int32_t>(i);
}

// The cells a flat record covers, or false when it must be sorted as not flat.
bool CellRange(const CanvasBatchRecord& r, double bucket, int64_t cells[4])
{
    for (float v : r.rect)
        if (!std::isfinite(v))
            return false;
    const double x0 = std::floor(r.rect[0] / bucket), y0 = std::floor(r.rect[1] / bucket);
    const double x1 = std::ceil(r.rect[2] / bucket), y1 = std::ceil(r.rect[3] / bucket);
    if ((x1 - x0) * (y1 - y0) > kMaxCellsPerRecord || x0 < -2e9 || y0 < -2e9 || x1 > 2e9 || y1 > 2e9)
        return false;
    cells[0] = static_cast<int64_t>(x0);
    cells[1] = static_cast<int64_t>(y0);
    cells[2] = static_cast<int64_t>(x1);
    cells[3] = static_cast<int64_t>(y1);
    return true;
}

// The record's rectangle is kept with it: a cell's entries are scanned for overlap in a row.
struct GridEntry
{
    int32_t record;
    int32_t depth;
    float rect[4];
};

// The depth grid: a flat table of cells over the bounds of the drawn records (every flat record
// lies inside them); a cell outside the table (a bucket far smaller than the bounds) goes to a map.
class DepthGrid
{
  public:
    DepthGrid(const CanvasBounds& bounds, double bucket)
    {
        if (bounds.IsEmpty() || !std::isfinite(bounds.min.x) || !std::isfinite(bounds.min.y) ||
            !std::isfinite(bounds.max.x) || !std::isfinite(bounds.max.y))
            return;
        const double x0 = std::floor(bounds.min.x / bucket), y0 = std::floor(bounds.min.y / bucket);
        const double w = std::ceil(bounds.max.x / bucket) - x0 + 1, h = std::ceil(bounds.max.y / bucket) - y0 + 1;
        if (w * h > kMaxTableCells)
            return;
        m_X0 = static_cast<int64_t>(x0);
        m_Y0 = static_cast<int64_t>(y0);
        m_Width = static_cast<int64_t>(w);
        m_Height = static_cast<int64_t>(h);
        m_Table.resize(static_cast<size_t>(m_Width * m_Height));
    }
    std::vector<GridEntry>* Find(int64_t x, int64_t y)
    {
        if (std::vector<GridEntry>* cell = TableCell(x, y))
            return cell;
        auto found = m_Map.find(Key(x, y));
        return found != m_Map.end() ? &found->second : nullptr;
    }
    std::vector<GridEntry>& At(int64_t x, int64_t y)
    {
        if (std::vector<GridEntry>* cell = TableCell(x, y))
            return *cell;
        return m_Map[Key(x, y)];
    }
    // Keeps the cells' memory.
    void Clear()
    {
        for (std::vector<GridEntry>& cell : m_Table)
            cell.clear();
        m_Map.clear();
    }

  private:
    static constexpr double kMaxTableCells = 65536.0;
    static uint64_t Key(int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
    std::vector<GridEntry>* TableCell(int64_t x, int64_t y)
    {
        const int64_t i = x - m_X0, j = y - m_Y0;
        if (i < 0 || j < 0 || i >= m_Width || j >= m_Height)
            return nullptr;
        return &m_Table[static_cast<size_t>(j * m_Width + i)];
    }

    int64_t m_X0 = 0, m_Y0 = 0, m_Width = 0, m_Height = 0;
    std::vector<std::vector<GridEntry>> m_Table;
    std::unordered_map<uint64_t, std::vector<GridEntry>> m_Map;
};

void AssignDepths(CanvasBatchJobState& s, std::vector<CanvasSortKey>& keys)
{
    const std::vector<CanvasBatchRecord>& records = s.combined;
    double bucket = 120.0;
    if (!records.empty() && !s.bounds.IsEmpty())
    {
        const double size = std::max(static_cast<double>(s.bounds.max.x) - s.bounds.min.x,
                                     static_cast<double>(s.bounds.max.y) - s.bounds.min.y);
        const double scaled = s.settings.bucketSize * size;
        bucket = std::isfinite(scaled) ? std::min(std::floor(scaled), static_cast<double>(INT_MAX)) : INT_MAX;
    }
    bucket = std::max(bucket, static_cast<double>(s.settings.minimumBucket));
    bucket = std::max(bucket, 1.0);

    DepthGrid grid(s.bounds, bucket);
    int32_t base = 0, maxDepth = 0, lastRunDepth = 0;
    bool inRun = false;
    keys.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        const CanvasBatchRecord& r = records[i];
        int64_t cells[4];
        const bool flat = r.flat && !r.nested && CellRange(r, bucket, cells);
        int32_t depth;
        if (!flat)
        {
            depth = ++maxDepth;
            lastRunDepth = depth;
            inRun = true;
        }
        else
        {
            if (inRun)
            {
                grid.Clear();
                base = lastRunDepth + 1;
                inRun = false;
            }
            int32_t f = 0;
            for (int64_t cx = cells[0]; cx < cells[2]; ++cx)
                for (int64_t cy = cells[1]; cy < cells[3]; ++cy)
                {
                    const std::vector<GridEntry>* found = grid.Find(cx, cy);
                    if (found == nullptr)
                        continue;
                    int32_t d = -1;
                    bool sameKey = true;
                    for (const GridEntry& e : *found)
                    {
                        if (!(e.rect[0] < r.rect[2] && e.rect[1] < r.rect[3] && e.rect[2] > r.rect[0] &&
                              e.rect[3] > r.rect[1]))
                            continue;
                        const CanvasBatchRecord& o = records[static_cast<size_t>(e.record)];
                        if (e.depth > d)
                        {
                            d = e.depth;
                            sameKey = SameBatchKey(o, r);
                        }
                        else if (e.depth == d)
                            sameKey = sameKey && SameBatchKey(o, r);
                    }
                    const int32_t cellDepth = d < 0 ? 0 : (sameKey ? d : d + 1);
                    f = std::max(f, cellDepth);
                }
            for (int64_t cx = cells[0]; cx < cells[2]; ++cx)
                for (int64_t cy = cells[1]; cy < cells[3]; ++cy)
                    grid.At(cx, cy).push_back(
                        {static_cast<int32_t>(i), f, {r.rect[0], r.rect[1], r.rect[2], r.rect[3]}});
            depth = f + base;
            maxDepth = std::max(maxDepth, depth);
        }
        keys[i] = {static_cast<int32_t>(i), depth, r.materialID, r.textureID};
    }
}

void BuildBatches(CanvasBatchJobState& s)
{
    CanvasBatchData& out = *s.owner;
    const std::vector<CanvasBatchRecord>& records = s.sorted;
    uint32_t v = 0, i = 0;
    float c[4] = {s.canvasColor[0], s.canvasColor[1], s.canvasColor[2], s.canvasColor[3]};
    if (s.linear)
        for (int k = 0; k < 3; ++k)
            c[k] = GammaToLinear(c[k]);
    size_t p = 0;
    while (p < records.size())
    {
        const CanvasBatchRecord& first = records[p];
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
        while (p < records.size() && !records[p].nested && records[p].materialID == group.materialID)
        {
            const CanvasBatchRecord& head = records[p];
            CanvasBatch batch;
            batch.mainTextureID = head.textureID;
            batch.alphaTextureID = head.alphaTextureID;
            batch.texelSize = head.texel;
            batch.textureSampleAdd = head.alphaOnly ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0);
            batch.useClipRect = head.rectClipping ? 1.0f : 0.0f;
            const float inf = CanvasBounds::kInfinity;
            batch.clipRect = head.rectClipping
                                 ? Vector4f(head.clipRect[0], head.clipRect[1], head.clipRect[0] + head.clipRect[2],
                                            head.clipRect[1] + head.clipRect[3])
                                 : Vector4f(-inf, -inf, inf, inf);
            batch.indexStartBytes = 2 * i;
            batch.firstVertex = v;
            const uint32_t firstIndex = i;
            bool taken = false;
            while (p < records.size())
            {
                const CanvasBatchRecord& r = records[p];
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
                g.colorMultiplier[0] = c[0] * (s.linear ? GammaToLinear(r.color.r) : r.color.r);
                g.colorMultiplier[1] = c[1] * (s.linear ? GammaToLinear(r.color.g) : r.color.g);
                g.colorMultiplier[2] = c[2] * (s.linear ? GammaToLinear(r.color.b) : r.color.b);
                g.colorMultiplier[3] = c[3] * r.color.a * r.groupAlpha;
                g.outputVertex = v;
                g.outputIndex = i;
                g.batchFirstVertex = batch.firstVertex;
                s.geometry.push_back(g);
                v += r.vertexCount;
                i += r.indexCount;
                out.batchBounds.Encapsulate(r.canvasBounds);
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

void WriteGeometry(CanvasBatchJobState& s, size_t first, size_t end)
{
    CanvasBatchData& out = *s.owner;
    const int32_t ch = s.owner->channels;
    const uint32_t stride = out.stride;
    for (size_t at = first; at < end; ++at)
    {
        const CanvasGeometryRecord& g = s.geometry[at];
        const CanvasBatchRecord& r = *g.record;
        const VertexData& vd = r.meshData->vertexData;
        const Matrix4x4f& m = *r.localMatrix;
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
                dst[k] = PackUnit(value * g.colorMultiplier[k]);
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
        const uint16_t* in = r.meshData->GetIndices() + r.firstIndex;
        uint16_t* indexOut = out.indices.data() + g.outputIndex;
        const uint32_t base = g.outputVertex - g.batchFirstVertex;
        for (uint32_t n = 0; n < r.indexCount; ++n)
        {
            uint32_t index = in[n];
            if (index < r.firstVertex || index - r.firstVertex >= r.vertexCount)
                index = r.firstVertex;
            indexOut[n] = static_cast<uint16_t>(base + (index - r.firstVertex));
        }
    }
}

void SortAndBatch(void* data)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    std::vector<CanvasSortKey> keys;
    AssignDepths(s, keys);
    std::sort(keys.begin(), keys.end(),
              [](const CanvasSortKey& a, const CanvasSortKey& b)
              {
                  if (a.depth != b.depth)
                      return a.depth < b.depth;
                  if (a.material != b.material)
                      return a.material < b.material;
                  if (a.texture != b.texture)
                      return static_cast<uint32_t>(a.texture) < static_cast<uint32_t>(b.texture);
                  return a.record < b.record;
              });
    s.sorted.reserve(keys.size());
    for (const CanvasSortKey& k : keys)
        s.sorted.push_back(s.combined[static_cast<size_t>(k.record)]);
    BuildBatches(s);
}

// The geometry records split evenly over the chunks; each writes its own vertex and index ranges.
void WriteGeometryChunk(void* data, unsigned chunk)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    const size_t n = s.geometry.size(), chunks = s.writerCount;
    WriteGeometry(s, n * chunk / chunks, n * (chunk + 1) / chunks);
}

void FinishBuild(void* data)
{
    CanvasBatchJobState& s = *static_cast<CanvasBatchJobState*>(data);
    for (SharedMeshData* mesh : s.heldMeshes)
        mesh->Release(mesh->GetMemLabel());
    CanvasBatchJobState* state = &s;
    TARVO_DELETE(state, kMemTempJobAlloc);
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

    CanvasBatchJobState* s = TARVO_NEW(CanvasBatchJobState, kMemTempJobAlloc)();
    s->owner = this;
    s->instructions = instructions;
    s->instructionCount = instructionCount;
    s->settings = settings;
    const float a = std::floor(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    s->canvasColor[3] = a / 255.0f;
    s->linear = GetActiveColorSpace() == 1;
    s->vertexCapacity = static_cast<uint32_t>(vertexTotal);
    s->indexCapacity = static_cast<uint32_t>(indexTotal);
    s->recordBytes.reset(
        new unsigned char[static_cast<size_t>(instructionCount) * kRecordsPerInstruction * sizeof(CanvasBatchRecord)]);
    s->records = reinterpret_cast<CanvasBatchRecord*>(s->recordBytes.get());
    s->drawable.assign(static_cast<size_t>(instructionCount), 0);
    // What the workers must not ask themselves: whether a material is loaded (the object map is
    // the main thread's), and whether a sub-mesh's ranges lie inside its mesh (they are not tied
    // to the vertex data by the mesh's own checks).
    bool warned = false;
    for (int32_t n = 0; n < instructionCount; ++n)
    {
        const CanvasRenderInstruction& in = instructions[n];
        if (in.meshData != nullptr)
        {
            in.meshData->Retain();
            s->heldMeshes.push_back(in.meshData);
        }
        uint8_t bits = 0;
        for (int k = 0; k < std::min(in.drawCount, kCanvasMaxSubMeshes); ++k)
        {
            const SubMesh& sub = in.subMeshes[k];
            if (in.meshData == nullptr || InstanceIDToObjectNoLoad(in.materials[k]) == nullptr)
                continue;
            const uint64_t vertices64 = in.meshData->GetVertexCount();
            const uint64_t indices64 = in.meshData->GetIndexCount();
            if ((sub.firstByte & 1) != 0 || static_cast<uint64_t>(sub.firstVertex) + sub.vertexCount > vertices64 ||
                static_cast<uint64_t>(sub.firstByte / 2) + sub.indexCount > indices64)
                continue;
            if (sub.vertexCount > kMaxBatchVertices)
            {
                if (!warned)
                    WarningString("A canvas element has more than 65535 vertices and is not drawn.");
                warned = true;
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
    // Writing the geometry is most of the work: it is split over as many jobs as workers allow.
    const unsigned writers = static_cast<unsigned>(std::min(most, instructionCount));
    s->writerCount = writers;
    JobFence expanded, batched;
    ScheduleJobForEach(expanded, &Expand, s, static_cast<unsigned>(s->blockCount), &Combine);
    ScheduleJobDepends(batched, &SortAndBatch, s, expanded);
    ScheduleJobForEachDepends(fence, &WriteGeometryChunk, s, writers, batched, &FinishBuild);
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
