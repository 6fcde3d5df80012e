/*
 * Draws many instances per device call by packing their values into arrays, applying those as a
 * property sheet and drawing in batches no larger than the layout allows. For render nodes, one
 * pass over the items cuts them into draw runs and property runs, and a second fills each batch's
 * arrays and issues its draws. For a caller's property sheet, the sheet is applied as it is when
 * its arrays cover the first batch, and is copied slice by slice otherwise. Batches reuse one
 * staging block, so a batch's sheet must be applied before the next batch is staged.
 */
#include "Runtime/GfxDevice/InstancedDrawing.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingLayout.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Indexed by ShaderPropertyType, so float, vector and matrix must keep the values 0, 1 and 2;
// other types have no entry here.
const uint32_t kElementBytes[3] = {4, 16, 64};

// Every kind except float and vector comes out as matrix, kInstancedPropertyUsed included, so
// callers skip used-only entries before asking.
ShaderPropertyType SectionOfKind(int kind)
{
    return kind == kInstancedPropertyFloat    ? kShaderPropFloat
           : kind == kInstancedPropertyVector ? kShaderPropVector
                                              : kShaderPropMatrix;
}

// One array of a per-batch sheet while it is being filled: K elements of one section.
struct StagedArray
{
    int32_t nameID;
    ShaderPropertyType type;
    // Null until LayOutStagedArrays runs, and stale once the staging block is resized again.
    uint8_t* values; // K x element bytes, inside the staging block
};

// The value of a property in a sheet's section, or null.
const uint8_t* FindValue(const ShaderPropertySheet* sheet, int32_t id, ShaderPropertyType type)
{
    // A missing sheet is treated like a sheet without the property, so callers need a single null
    // test for both.
    if (sheet == nullptr)
        return nullptr;
    const int position = sheet->FindProperty(id, type);
    return position >= 0 ? sheet->GetValueBytes(type, position) : nullptr;
}

// Gives each staged array its zeroed range of instances elements in one staging block.
void LayOutStagedArrays(dynamic_array<StagedArray>& arrays, int instances, dynamic_array<uint8_t>& staging)
{
    // The total is summed before the block is sized, because growing the block later could move it
    // and leave earlier values pointers dangling. For 10 instances of a float and a matrix the
    // block is 40 + 640 = 680 bytes, and the arrays start at offsets 0 and 40.
    size_t bytes = 0;
    for (const StagedArray& a : arrays)
        bytes += kElementBytes[a.type] * static_cast<size_t>(instances);
    staging.resize_initialized(bytes, 0);
    size_t offset = 0;
    for (StagedArray& a : arrays)
    {
        a.values = staging.data() + offset;
        offset += kElementBytes[a.type] * static_cast<size_t>(instances);
    }
}

// The arrays of a per-batch sheet in the order they are added: the layout's own arrays in list
// order, then the wanted built-ins. Staging memory holds `instances` elements of each.
void StageArrays(const InstancingLayout& layout, int instances, dynamic_array<StagedArray>& arrays,
                 dynamic_array<uint8_t>& staging)
{
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    arrays.clear();
    // Used-only entries name values the pass reads outside its instancing buffers, so they get no
    // array.
    for (const InstancedProperty& p : layout.properties)
        if (p.kind != kInstancedPropertyUsed)
            arrays.push_back(StagedArray{p.nameID, SectionOfKind(p.kind), nullptr});
    if (layout.wantsLODFade)
        arrays.push_back(StagedArray{names.lodFade, kShaderPropFloat, nullptr});
    if (layout.wantsObjectToWorld)
        arrays.push_back(StagedArray{names.objectToWorld, kShaderPropMatrix, nullptr});
    // Has to stay directly behind object-to-world: FillFromPropertyRun looks only at the next
    // array when it shares one inversion between the two.
    if (layout.wantsWorldToObject)
        arrays.push_back(StagedArray{names.worldToObject, kShaderPropMatrix, nullptr});
    if (layout.wantsSpriteFlip)
        arrays.push_back(StagedArray{names.spriteFlip, kShaderPropVector, nullptr});
    if (layout.wantsSpriteColor)
        arrays.push_back(StagedArray{names.spriteColor, kShaderPropVector, nullptr});
    LayOutStagedArrays(arrays, instances, staging);
}

// A shared per-batch sheet holding the staged arrays; the device takes its own reference if it
// needs the sheet later, ours is dropped right after.
void ApplyStagedSheet(GfxDevice& device, const dynamic_array<StagedArray>& arrays, int instances)
{
    ShaderPropertySheet* sheet = CreateShaderPropertySheet(kMemTempJobAlloc);
    sheet->ReserveProperties(static_cast<int>(arrays.size()));
    size_t bytes = 0;
    for (const StagedArray& a : arrays)
        bytes += kElementBytes[a.type] * static_cast<size_t>(instances);
    sheet->ReserveValueBytes(bytes);
    // Floats first, then vectors, then matrices: the sheet keeps its sections in that order.
    for (ShaderPropertyType type : {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix})
        for (const StagedArray& a : arrays)
            if (a.type == type)
                sheet->SetArray(a.nameID, a.type, a.values, instances);
    device.ApplySharedShaderProperties(sheet);
    sheet->Release();
}

float LODFadeValue(float v)
{
    return v > 0.0f ? std::min(std::floor(16.0f * v), 15.0f) / 16.0f : -v;
}

// The value travels in a small sheet of its own, so it can change for each draw while the batch's
// arrays stay as they were applied.
void ApplyBaseInstance(GfxDevice& device, float value)
{
    ShaderPropertySheet drawInfo(kMemTempAlloc);
    drawInfo.SetFloat(GetInstancingPropertyNames().baseInstanceID, 0, value);
    device.ApplyShaderProperties(drawInfo);
}

// Fills elements base .. base+count-1 of every staged array from the nodes of one property run.
void FillFromPropertyRun(const InstancingLayout& layout, const RenderNode* nodes, const BatchItem* items, int firstItem,
                         int count, int base, dynamic_array<StagedArray>& arrays)
{
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    const ShaderPropertySheet* firstBlock = nodes[items[firstItem].nodeIndex].sharedProperties;
    for (size_t a = 0; a < arrays.size(); ++a)
    {
        StagedArray& array = arrays[a];
        const uint32_t element = kElementBytes[array.type];
        // A run can begin in the middle of a batch, so writing starts at its base: base 3 in a
        // vector array is 48 bytes in.
        uint8_t* out = array.values + static_cast<size_t>(base) * element;
        if (array.nameID == names.lodFade)
        {
            for (int i = 0; i < count; ++i)
            {
                const float v = LODFadeValue(nodes[items[firstItem + i].nodeIndex].lodFade);
                std::memcpy(out + i * element, &v, 4);
            }
        }
        else if (array.nameID == names.spriteColor)
        {
            for (int i = 0; i < count; ++i)
                std::memcpy(out + i * element, nodes[items[firstItem + i].nodeIndex].rendererData.spriteColor, 16);
        }
        else if (array.nameID == names.spriteFlip)
        {
            for (int i = 0; i < count; ++i)
            {
                const RenderNodeRendererData& r = nodes[items[firstItem + i].nodeIndex].rendererData;
                // Turns a flip flag of 0 into a factor of 1 and a flag of 1 into -1.
                const float flip[4] = {1.0f - 2.0f * r.spriteFlipX, 1.0f - 2.0f * r.spriteFlipY, 0.0f, 0.0f};
                std::memcpy(out + i * element, flip, 16);
            }
        }
        else if (array.nameID == names.objectToWorld || array.nameID == names.worldToObject)
        {
            // World-to-object gets here by itself only when the layout does not want
            // object-to-world; otherwise the pair is filled together and the second array is
            // skipped.
            const bool inverse = array.nameID == names.worldToObject;
            // World-to-object right after object-to-world takes the inverses of the same matrices.
            uint8_t* inverseOut = nullptr;
            if (!inverse && a + 1 < arrays.size() && arrays[a + 1].nameID == names.worldToObject)
                inverseOut = arrays[a + 1].values + static_cast<size_t>(base) * element;
            for (int i = 0; i < count; ++i)
            {
                const Matrix4x4f& world = nodes[items[firstItem + i].nodeIndex].worldMatrix;
                Matrix4x4f inverted;
                if (inverse || inverseOut != nullptr)
                    Matrix4x4f::Invert_Affine(world, inverted);
                std::memcpy(out + i * element, inverse ? inverted.m_Data : world.m_Data, 64);
                if (inverseOut != nullptr)
                    std::memcpy(inverseOut + i * element, inverted.m_Data, 64);
            }
            // Steps over the world-to-object array that the loop above has just filled.
            if (inverseOut != nullptr)
                ++a;
        }
        else
        {
            // The name is looked up once, in the first block, and the position is reused for the
            // whole run. A run without blocks, or whose first block lacks the property, takes the
            // default sheet's value for each instance, or zeros if there is no default either.
            const int position = firstBlock != nullptr ? firstBlock->FindProperty(array.nameID, array.type) : -1;
            if (position >= 0)
            {
                for (int i = 0; i < count; ++i)
                {
                    // Same layout hash and size: the property sits at the same position in every
                    // block of the run. A block that disagrees (hash collision) gives the default.
                    const ShaderPropertySheet* block = nodes[items[firstItem + i].nodeIndex].sharedProperties;
                    const uint8_t* value = nullptr;
                    if (block != nullptr && position < block->GetCount(array.type) &&
                        block->GetName(array.type, position) == array.nameID)
                        value = block->GetValueBytes(array.type, position);
                    if (value == nullptr)
                        value = FindValue(layout.defaultSheet, array.nameID, array.type);
                    if (value != nullptr)
                        std::memcpy(out + i * element, value, element);
                    else
                        std::memset(out + i * element, 0, element);
                }
            }
            else
            {
                const uint8_t* value = FindValue(layout.defaultSheet, array.nameID, array.type);
                for (int i = 0; i < count; ++i)
                {
                    if (value != nullptr)
                        std::memcpy(out + i * element, value, element);
                    else
                        std::memset(out + i * element, 0, element);
                }
            }
        }
    }
}

// Consecutive items of one batch whose property blocks agree in layout hash and byte size. The
// base is the element of the batch's arrays that the first item fills.
struct PropertyRun
{
    uint32_t firstItem, count, base;
};
// Consecutive items of one batch with the same mesh and sub-mesh, drawn by one call. meshChanged
// compares with the item just before the run, so a run that starts only because a new batch does
// can keep the buffers already prepared.
struct DrawRun
{
    uint32_t firstItem, count, base;
    bool meshChanged;
};
} // namespace

bool IsInstancingSupported()
{
    return GetGraphicsCaps().hasInstancing;
}

// A batch is maxInstances consecutive items sharing one set of arrays, and it may hold several
// draws. With a maximum of 4 and six items using meshes A A B B B B, the draw runs are items 0-1
// at base 0, items 2-3 at base 2 and items 4-5 at base 0. The last one opens the second batch and
// reuses B's buffers.
void DrawInstancedNodes(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes,
                        const BatchItem* items, int count, uint32_t channelMask)
{
    const int maxInstances = std::min<int>(layout.maxInstances, InstancingLayout::kMaxInstancesPerDraw);
    if (count <= 0 || maxInstances <= 0)
        return;
    // Winding is taken from the first item alone and set once, so the items of one call need to
    // agree on the negative-scale flag.
    device.SetNegativeScaleWinding((nodes[items[0].nodeIndex].transformType & kTransformTypeNegativeScale) != 0);

    dynamic_array<DrawRun> drawRuns(kMemTempAlloc);
    dynamic_array<PropertyRun> propertyRuns(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        const uint32_t base = static_cast<uint32_t>(i % maxInstances);
        const bool newBatch = base == 0;
        bool meshChanged = i == 0;
        if (i > 0)
        {
            const RenderNode& previous = nodes[items[i - 1].nodeIndex];
            meshChanged = previous.meshID != node.meshID || items[i - 1].subMeshIndex != items[i].subMeshIndex;
        }
        const DrawRun* draw = drawRuns.empty() ? nullptr : &drawRuns.back();
        if (draw == nullptr || newBatch || nodes[items[draw->firstItem].nodeIndex].meshID != node.meshID ||
            items[draw->firstItem].subMeshIndex != items[i].subMeshIndex)
            drawRuns.push_back(DrawRun{static_cast<uint32_t>(i), 0, base, meshChanged});
        drawRuns.back().count++;

        const ShaderPropertySheet* block = node.sharedProperties;
        // Nodes without a block count as hash 0 and size 0, so neighbours without blocks fall into
        // the same run.
        const uint32_t hash = block != nullptr ? node.propertyLayoutHash : 0;
        const size_t size = block != nullptr ? block->GetValueBytesSize() : 0;
        // Property runs are cut at batch boundaries too, so the runs of one batch add up to
        // exactly its instance count; the fill loop below relies on that.
        bool newRun = propertyRuns.empty() || newBatch;
        if (!newRun)
        {
            const RenderNode& first = nodes[items[propertyRuns.back().firstItem].nodeIndex];
            const uint32_t firstHash = first.sharedProperties != nullptr ? first.propertyLayoutHash : 0;
            const size_t firstSize =
                first.sharedProperties != nullptr ? first.sharedProperties->GetValueBytesSize() : 0;
            newRun = firstHash != hash || firstSize != size;
        }
        if (newRun)
            propertyRuns.push_back(PropertyRun{static_cast<uint32_t>(i), 0, base});
        propertyRuns.back().count++;
    }

    dynamic_array<StagedArray> arrays(kMemTempAlloc);
    dynamic_array<uint8_t> staging(kMemTempAlloc);
    size_t nextPropertyRun = 0;
    PreparedMeshBuffers prepared;
    DrawBuffersRange range = {};
    // Lives across runs and batches because a run with meshChanged false depends on the outcome of
    // the last preparation, whether it succeeded or failed.
    bool preparedOk = false;
    for (const DrawRun& run : drawRuns)
    {
        // Base 0 marks the first run of a batch. The arrays are filled here for all of the batch's
        // draws, since the later runs read the same sheet at higher bases.
        if (run.base == 0)
        {
            const int instances = std::min<int>(maxInstances, count - static_cast<int>(run.firstItem));
            StageArrays(layout, instances, arrays, staging);
            int covered = 0;
            while (covered < instances && nextPropertyRun < propertyRuns.size())
            {
                const PropertyRun& p = propertyRuns[nextPropertyRun++];
                FillFromPropertyRun(layout, nodes, items, static_cast<int>(p.firstItem), static_cast<int>(p.count),
                                    static_cast<int>(p.base), arrays);
                covered += static_cast<int>(p.count);
            }
            ApplyStagedSheet(device, arrays, instances);
        }
        if (run.meshChanged)
        {
            const MeshBatchData* mesh = nodes[items[run.firstItem].nodeIndex].rendererData.mesh;
            preparedOk = mesh != nullptr &&
                         PrepareMeshBuffers(*mesh, channelMask, items[run.firstItem].subMeshIndex, prepared, range);
        }
        // A mesh that is null or cannot be prepared loses only its own draws. Its elements stay in
        // the arrays, so the bases of the other runs remain right.
        if (!preparedOk)
            continue;
        // The added half keeps the float clear of the integer boundary: base 3 is passed as 3.5,
        // which truncates to 3 even after a small rounding error.
        ApplyBaseInstance(device, static_cast<float>(run.base) + 0.5f);
        range.instanceCount = run.count;
        range.baseInstance = run.base;
        DrawPreparedMesh(device, prepared, &range, 1);
    }
}

void DrawInstancedFromPropertySheet(GfxDevice& device, const InstancingLayout& layout, ShaderPropertySheet& sheet,
                                    const PreparedMeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t channelMask)
{
    GfxDeviceUnused(channelMask);
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    const int maxInstances = std::min<int>(layout.maxInstances, InstancingLayout::kMaxInstancesPerDraw);
    device.SetNegativeScaleWinding(false);
    // The length of the object-to-world array sets the number of instances; the other arrays may
    // be shorter. A missing array gives 0 and ends the call before anything is drawn.
    const int matrixPosition = sheet.FindProperty(names.objectToWorld, kShaderPropMatrix);
    const int instanceTotal = matrixPosition >= 0 ? sheet.GetArraySize(kShaderPropMatrix, matrixPosition) : 0;
    if (instanceTotal <= 0 || maxInstances <= 0)
        return;
    // Points into the sheet's own storage, so the sheet must not change until the last batch is
    // drawn.
    const Matrix4x4f* matrices =
        reinterpret_cast<const Matrix4x4f*>(sheet.GetValueBytes(kShaderPropMatrix, matrixPosition));
    // Each batch below gets arrays that start at element 0, so one base value serves all the
    // draws.
    ApplyBaseInstance(device, 0.0f);

    struct Entry
    {
        int32_t nameID;
        ShaderPropertyType type;
        const uint8_t* provided; // the array in the caller's sheet
        int providedSize;
        const uint8_t* fallback; // the default sheet's value
    };
    // Properties found in the caller's sheet vary from batch to batch, while the missing ones hold
    // the same default for every instance. Keeping them apart lets the defaults be applied just
    // once.
    dynamic_array<Entry> provided(kMemTempAlloc), missing(kMemTempAlloc);
    for (const InstancedProperty& p : layout.properties)
    {
        if (p.kind == kInstancedPropertyUsed)
            continue;
        const ShaderPropertyType type = SectionOfKind(p.kind);
        const int position = sheet.FindProperty(p.nameID, type);
        const Entry e = {p.nameID, type, position >= 0 ? sheet.GetValueBytes(type, position) : nullptr,
                         position >= 0 ? sheet.GetArraySize(type, position) : 0,
                         FindValue(layout.defaultSheet, p.nameID, type)};
        (position >= 0 ? provided : missing).push_back(e);
    }
    dynamic_array<StagedArray> arrays(kMemTempAlloc);
    dynamic_array<uint8_t> staging(kMemTempAlloc);
    // Entries come first and matrices last, so array e belongs to entry e and the matrices begin
    // at index entries.size(). Both fill lambdas depend on this order.
    auto stage = [&](const dynamic_array<Entry>& entries, int instances, bool withMatrices)
    {
        arrays.clear();
        for (const Entry& e : entries)
            arrays.push_back(StagedArray{e.nameID, e.type, nullptr});
        if (withMatrices && layout.wantsObjectToWorld)
            arrays.push_back(StagedArray{names.objectToWorld, kShaderPropMatrix, nullptr});
        if (withMatrices && layout.wantsWorldToObject)
            arrays.push_back(StagedArray{names.worldToObject, kShaderPropMatrix, nullptr});
        LayOutStagedArrays(arrays, instances, staging);
    };
    auto fillEntry = [&](const Entry& e, uint8_t* out, int first, int instances)
    {
        const uint32_t element = kElementBytes[e.type];
        for (int j = 0; j < instances; ++j)
        {
            // Instances past the end of a provided array take the default. With 600 values and a
            // batch starting at 500, elements 0 to 99 come from the sheet and the rest from the
            // fallback. Missing entries have size 0, so they use the fallback throughout.
            const uint8_t* value =
                first + j < e.providedSize ? e.provided + static_cast<size_t>(first + j) * element : e.fallback;
            if (value != nullptr)
                std::memcpy(out + static_cast<size_t>(j) * element, value, element);
            else
                std::memset(out + static_cast<size_t>(j) * element, 0, element);
        }
    };
    auto fillMatrices = [&](size_t from, int first, int instances)
    {
        for (size_t a = from; a < arrays.size(); ++a)
            for (int j = 0; j < instances; ++j)
            {
                Matrix4x4f value = matrices[first + j];
                if (arrays[a].nameID == names.worldToObject)
                    Matrix4x4f::Invert_Affine(matrices[first + j], value);
                std::memcpy(arrays[a].values + static_cast<size_t>(j) * 64, value.m_Data, 64);
            }
    };

    // Sized for the largest batch, which is the first one, so this single sheet covers the later
    // batches as well. The loop counts on these values staying applied.
    if (!missing.empty())
    {
        const int instances = std::min(instanceTotal, maxInstances);
        stage(missing, instances, false);
        for (size_t e = 0; e < missing.size(); ++e)
            fillEntry(missing[e], arrays[e].values, 0, instances);
        ApplyStagedSheet(device, arrays, instances);
    }
    DrawBuffersRange draw = range;
    for (int first = 0; first < instanceTotal; first += maxInstances)
    {
        const int instances = std::min(instanceTotal - first, maxInstances);
        // The caller's arrays start at instance 0, so the sheet can stand in only for the first
        // batch, and only if no provided array is shorter than that batch. With 1200 instances and
        // a maximum of 500, the batches at 500 and 1000 are always copied.
        bool whole = first == 0;
        for (const Entry& e : provided)
            whole = whole && e.providedSize >= instances;
        if (whole)
        {
            device.ApplySharedShaderProperties(&sheet);
            if (layout.wantsWorldToObject)
            {
                // Object-to-world is already in the caller's sheet, so only the inverses are
                // built. They are applied after that sheet so that they win over an array of the
                // same name in it.
                arrays.clear();
                arrays.push_back(StagedArray{names.worldToObject, kShaderPropMatrix, nullptr});
                staging.resize_initialized(static_cast<size_t>(instances) * 64, 0);
                arrays[0].values = staging.data();
                fillMatrices(0, first, instances);
                ApplyStagedSheet(device, arrays, instances);
            }
        }
        else
        {
            stage(provided, instances, true);
            for (size_t e = 0; e < provided.size(); ++e)
                fillEntry(provided[e], arrays[e].values, first, instances);
            fillMatrices(provided.size(), first, instances);
            ApplyStagedSheet(device, arrays, instances);
        }
        // Only the instance count differs between batches; the sub-mesh range and its base
        // instance of 0 come from the caller.
        draw.instanceCount = static_cast<uint32_t>(instances);
        DrawPreparedMesh(device, buffers, &draw, 1);
    }
}
