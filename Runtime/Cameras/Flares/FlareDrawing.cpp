/*
 * Turns the halo and flare records kept by the managers into view-space geometry and draws it for
 * one camera. Both paths collect what is visible, copy it into a temporary block, schedule jobs
 * that write vertices into a dynamic chunk, and then draw that chunk with a built-in material.
 * Halos go out as one triangle strip; flares are split into batches by element count and then into
 * draws by texture. The flare path steps the camera's visibility first, because brightness depends
 * on it. The device matrices are set to identity while drawing and restored afterwards.
 */
#include "Runtime/Cameras/Flares/FlareDrawing.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Caches filled through BuiltinMaterial, which receives them by reference.
Material* g_HaloMaterial = nullptr;
Material* g_FlareMaterial = nullptr;

uint8_t ToByte(float v)
{
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. Values outside 0 to 1 are
    // clamped first.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

float GammaToLinear(float x)
{
    return x <= 0.04045f ? x / 12.92f
                         : (x < 1.0f ? std::pow((x + 0.055f) / 1.055f, 2.4f) : (x == 1.0f ? 1.0f : std::pow(x, 2.2f)));
}

// Packs red into the lowest byte and alpha into the highest. For linear output the channels are
// rounded to bytes before conversion, so 0.5 becomes 128 and then 55; alpha is not converted.
uint32_t PackFlareColor(const ColorRGBAf& c, bool linear)
{
    const uint8_t r = ToByte(c.r), g = ToByte(c.g), b = ToByte(c.b), a = ToByte(c.a);
    if (!linear)
        return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(a) << 24);
    const uint8_t lr = ToByte(GammaToLinear(r / 255.0f)), lg = ToByte(GammaToLinear(g / 255.0f)),
                  lb = ToByte(GammaToLinear(b / 255.0f));
    return lr | (lg << 8) | (lb << 16) | (static_cast<uint32_t>(a) << 24);
}

// A job block's header sits 64 bytes ahead of its records, whatever its own size.
template <typename Header> Header& JobHeaderOf(void* records)
{
    // Works only for the first record's address as returned by AllocateJobBlock, not for the
    // address of a later record.
    return *reinterpret_cast<Header*>(static_cast<uint8_t*>(records) - 64);
}

// ---- Halo jobs ----

struct HaloJobHeader
{
    int batchCount;
    bool linear;
    HaloRecord* halos; // kHalosPerBlock per batch
    int lastCount;
};

void HaloQuadJob(void* records, unsigned index)
{
    HaloJobHeader& header = JobHeaderOf<HaloJobHeader>(records);
    const DynamicGeometryJobData& job = static_cast<DynamicGeometryJobData*>(records)[index];
    // Without vertex memory there is nothing to write, so the batch is skipped.
    if (job.vertices == nullptr)
        return;
    // The halo count is recovered from the vertex count, so the padding records of the last batch
    // are not built: 126 vertices mean 6 halos, although the batch has 64 slots.
    const int count = static_cast<int>(job.vertexCount) / kHaloVertexCount;
    BuildHaloQuads(header.halos + static_cast<ptrdiff_t>(index) * kHalosPerBlock, count, header.linear,
                   static_cast<FlareVertex*>(job.vertices));
}

void FreeJobBlock(void* records)
{
    // The allocation starts at the header, so the 64 bytes must be taken off again and the label
    // must match the one in AllocateJobBlock. Both draw paths hand this function to the device
    // along with the records and do not touch the block after scheduling.
    TARVO_FREE(kMemTempJobAlloc, static_cast<uint8_t*>(records) - 64);
}

// ---- Flare jobs ----

struct FlareJobHeader
{
    FlareDrawRecord* records;
};

// Builds one flare per job: the index picks both the geometry record and the draw record, so the
// two arrays must stay in the same order.
void FlareQuadJob(void* records, unsigned index)
{
    FlareJobHeader& header = JobHeaderOf<FlareJobHeader>(records);
    DynamicGeometryJobData& job = static_cast<DynamicGeometryJobData*>(records)[index];
    if (job.vertices == nullptr)
        return;
    BuildFlareQuads(header.records[index], static_cast<FlareVertex*>(job.vertices));
    if (job.indices != nullptr)
        for (uint32_t q = 0; q < job.vertexCount / 4; ++q)
        {
            // Indices restart at 0 for each flare, because its draw range supplies the base
            // vertex. Quad 1 gets 4, 5, 6, 4, 6, 7. With 16384 elements the last quad starts at
            // 65532 and its highest index is 65535, the largest that 16 bits hold.
            const uint16_t v = static_cast<uint16_t>(q * 4);
            const uint16_t quad[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                                      v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)};
            std::memcpy(job.indices + q * 6, quad, sizeof(quad));
        }
}

// A 64-byte header ahead of the job records (the jobs find it from the records' address).
template <typename Header> Header* AllocateJobBlock(size_t records, size_t extra, DynamicGeometryJobData*& out)
{
    static_assert(sizeof(Header) <= 64, "the header fits ahead of the records");
    // One allocation holds the header, the job records and `extra` bytes of payload, so a single
    // free releases it all. Only the header is constructed here; the caller must fill in the
    // records and payload before scheduling.
    auto* block =
        static_cast<uint8_t*>(TARVO_MALLOC(kMemTempJobAlloc, 64 + records * sizeof(DynamicGeometryJobData) + extra));
    out = reinterpret_cast<DynamicGeometryJobData*>(block + 64);
    return new (block) Header();
}

Material* BuiltinMaterial(int type, Material*& cache)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // The cached pointer is returned only when a shader came back with it, so callers need just
    // one null test before they draw.
    Shader* shader = settings->GetBuiltinShaderSettings(type).GetShaderAndMaterial(cache, 1);
    return shader != nullptr ? cache : nullptr;
}

bool ApplyPassZero(Material& material, uint32_t& channels)
{
    PassContext* context = GetGlobalPassContextPtr();
    Shader* shader = material.GetShader();
    // Starting at -1 makes a mask that was never filled in count as failure. `channels` is written
    // only on success.
    int32_t mask = -1;
    if (context == nullptr || shader == nullptr ||
        !material.SetPass(0, *context, shader->GetActiveSubShaderIndex(), &mask) || mask < 0)
        return false;
    channels = static_cast<uint32_t>(mask);
    return true;
}

// Sets view and world to identity for its lifetime, since the jobs already output view-space
// positions and a second view transform would misplace them. The destructor restores both, also
// when a caller returns early because the pass could not be applied.
struct SavedMatrices
{
    explicit SavedMatrices(GfxDevice& d) : device(d), view(d.GetViewMatrix()), world(d.GetWorldMatrix())
    {
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
    ~SavedMatrices()
    {
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    GfxDevice& device;
    // Held by value, because the constructor overwrites the device's matrices right after reading
    // them.
    Matrix4x4f view, world;
};

void DrawRanges(GfxDevice& device, const DynamicVBOChunk& chunk, uint32_t channels, const DrawBuffersRange* ranges,
                int count)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr || count == 0)
        return;
    const VertexChannelLayout& layout = GetPositionColorUVLayout();
    vbo->DrawChunk(chunk, channels, layout, device.GetVertexDeclaration(layout), ranges, count);
}

void RenderHalos(Camera& camera, const Matrix4x4f& view)
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr || manager->GetHalos().empty())
        return;
    Material* material = BuiltinMaterial(kBuiltinShaderLightHalo, g_HaloMaterial);
    if (material == nullptr)
        return;
    dynamic_array<HaloRecord> visible(kMemTempAlloc);
    dynamic_array<uint32_t> batches(kMemTempAlloc);
    // Also pads `visible` to whole batches, which is what makes the copy below fill exactly
    // `haloBytes`.
    CollectHaloBatches(manager->GetHalos(), view, camera.GetCullingMask(), visible, batches);
    if (batches.empty())
        return;
    DynamicGeometryJobData* records = nullptr;
    const size_t haloBytes = batches.size() * kHalosPerBlock * sizeof(HaloRecord);
    HaloJobHeader* header = AllocateJobBlock<HaloJobHeader>(batches.size(), haloBytes, records);
    header->batchCount = static_cast<int>(batches.size());
    header->linear = GetActiveColorSpace() == 1;
    // The halos lie directly behind the job records in the same block, so the jobs do not depend
    // on the temporary arrays of this function.
    header->halos = reinterpret_cast<HaloRecord*>(records + batches.size());
    std::copy(visible.begin(), visible.end(), header->halos);
    uint32_t total = 0;
    for (size_t b = 0; b < batches.size(); ++b)
    {
        // The vertex count is the batch's real one and there are no indices. 70 visible halos give
        // records of 1,344 and 126 vertices, 1,470 in total.
        records[b] = {nullptr, nullptr, batches[b], 0, sizeof(FlareVertex)};
        total += batches[b];
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBOChunk chunk;
    device.ScheduleDynamicGeometryJobs(&HaloQuadJob, &FreeJobBlock, nullptr, records, static_cast<int>(batches.size()),
                                       kPrimitiveTriangleStrip, chunk);
    SavedMatrices saved(device);
    uint32_t channels = 0;
    if (!ApplyPassZero(*material, channels))
        return;
    // One range covers all batches: each halo begins and ends with repeated centre vertices, so
    // the strip runs on from one to the next without visible triangles between them.
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangleStrip;
    range.vertexCount = total;
    DrawRanges(device, chunk, channels, &range, 1);
}

// One geometry chunk of `count` flares' quads, drawn once per run of flares sharing a texture.
void DrawFlareBatch(Material& material, const FlareDrawRecord* draws, Texture* const* textures, size_t count)
{
    DynamicGeometryJobData* records = nullptr;
    FlareJobHeader* header = AllocateJobBlock<FlareJobHeader>(count, count * sizeof(FlareDrawRecord), records);
    header->records = reinterpret_cast<FlareDrawRecord*>(records + count);
    // The draw records are copied, but their `elements` pointers still refer to the lists inside
    // the flare assets, so those lists must not change until the jobs have read them.
    std::copy(draws, draws + count, header->records);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    uint32_t firstVertex = 0, firstIndex = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t vertices = draws[i].elementCount * 4;
        records[i] = {nullptr, nullptr, vertices, draws[i].elementCount * 6, sizeof(FlareVertex)};
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        // The offset is in bytes, two per index. After a first flare of 3 elements, the second
        // starts at index 18, byte 36, with base vertex 12.
        range.firstIndexByte = firstIndex * 2;
        range.indexCount = draws[i].elementCount * 6;
        range.baseVertex = firstVertex;
        range.vertexCount = vertices;
        ranges.push_back(range);
        firstVertex += vertices;
        firstIndex += range.indexCount;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBOChunk chunk;
    device.ScheduleDynamicGeometryJobs(&FlareQuadJob, &FreeJobBlock, nullptr, records, static_cast<int>(count),
                                       kPrimitiveTriangles, chunk);
    SavedMatrices saved(device);
    // The property index is looked up once, on the first call.
    static const int32_t flareTexture = FastPropertyName("_FlareTexture").index;
    dynamic_array<int32_t> textureIDs(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        textureIDs.push_back(textures[i]->GetInstanceID());
    for (size_t start = 0, end = 0; start < count; start = end)
    {
        end = FlareRunEnd(textureIDs.data(), textureIDs.size(), start);
        TextureReferenceRecord reference;
        GetTextureReference(*textures[start], reference);
        // The texture has to be set before the pass is applied, which is why the pass is applied
        // again for each run. If that fails, only this run is left out.
        material.SetTexture(flareTexture, textureIDs[start], &reference);
        uint32_t channels = 0;
        if (ApplyPassZero(material, channels))
            DrawRanges(device, chunk, channels, ranges.data() + start, static_cast<int>(end - start));
    }
}

void RenderFlares(Camera& camera, const Matrix4x4f& view)
{
    // Returning here, before the update, means visibility does not fade in or out while the
    // material is unavailable.
    Material* material = BuiltinMaterial(kBuiltinShaderLensFlare, g_FlareMaterial);
    if (material == nullptr)
        return;
    FlareManager& manager = GetFlareManager();
    // Must come before the visibility is read: it resizes the camera's array to the current number
    // of flares and moves the values on by one step.
    manager.Update(camera);
    const dynamic_array<float>* visibility = manager.GetVisibility(camera.GetInstanceID());
    // No array means that the camera was not added to the manager, or has been removed from it.
    if (visibility == nullptr || manager.GetFlares().empty())
        return;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const float fog = settings != nullptr && settings->GetUseFog() ? settings->GetFogDensity() : 0.0f;
    const bool linear = GetActiveColorSpace() == 1;
    dynamic_array<FlareDrawRecord> draws(kMemTempAlloc);
    dynamic_array<Texture*> textures(kMemTempAlloc);
    const dynamic_array<FlareRecord>& flares = manager.GetFlares();
    for (size_t i = 0; i < flares.size() && i < visibility->size(); ++i)
    {
        const FlareRecord& r = flares[i];
        // Written as a negated comparison so that a NaN visibility is skipped as well as zero.
        if (!r.inUse || !((*visibility)[i] > 0.0f))
            continue;
        // The record holds an instance ID, not a pointer, so the object is looked up and its type
        // checked for every draw.
        Object* object = DereferencePPtr(r.flare);
        Flare* flare = object != nullptr && object->IsDerivedFrom<Flare>() ? static_cast<Flare*>(object) : nullptr;
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
            continue; // no asset or texture: not drawn
        float texelX = 0.0f, texelY = 0.0f;
        texture->GetTexelSize(texelX, texelY);
        const uint32_t elements = std::min(static_cast<uint32_t>(flare->GetElements().size()), kMaxDrawnFlareElements);
        // Directional flares get a distance of twice the near plane, which places them beyond it.
        // The texel sizes are halved here because the rectangle function insets by half a texel.
        draws.push_back({view, r.brightness * (*visibility)[i], r.color, flare->GetTextureLayout(), fog,
                         2.0f * camera.GetNear(), r.directional, flare->GetUseFog(), linear, r.position, 0.5f * texelX,
                         0.5f * texelY, flare->GetElements().data(), elements});
        // Pushed together with the draw record, so that both arrays keep the same index for a
        // flare.
        textures.push_back(texture);
    }
    for (size_t start = 0, end = 0; start < draws.size(); start = end)
    {
        end = FlareBatchEnd(draws.data(), draws.size(), start);
        DrawFlareBatch(*material, draws.data() + start, textures.data() + start, end - start);
    }
}
} // namespace

// Encodes linear brightness with the sRGB curve up to 1 and a plain power curve above it. Zero and
// negative input give 0; 0.25 gives about 0.54.
float FlareGammaBrightness(float b)
{
    if (b <= 0.0f)
        return 0.0f;
    if (b <= 0.0031308f)
        return 12.92f * b;
    if (b < 1.0f)
        return 1.055f * std::pow(b, 0.4166667f) - 0.055f;
    if (b == 1.0f)
        return 1.0f;
    return std::pow(b, 0.45454547f);
}

void BuildFlareQuads(const FlareDrawRecord& record, FlareVertex* out)
{
    const Matrix4x4f& v = record.view;
    Vector3f point;
    if (record.directional)
    {
        // The stored direction is the way the light shines, so it is negated to point towards the
        // source. Only the rotation part of the view matrix is applied, as the camera's position
        // must not shift a directional light.
        const Vector3f d = -record.positionOrDirection * record.directionalDistance;
        point = Vector3f(v.Get(0, 0) * d.x + v.Get(0, 1) * d.y + v.Get(0, 2) * d.z,
                         v.Get(1, 0) * d.x + v.Get(1, 1) * d.y + v.Get(1, 2) * d.z,
                         v.Get(2, 0) * d.x + v.Get(2, 1) * d.y + v.Get(2, 2) * d.z);
    }
    else
        point = v.MultiplyPoint3(record.positionOrDirection);
    const float fx = point.x, fy = point.y, e = point.z;
    // A flare almost exactly at the screen centre has no usable direction; this default avoids
    // dividing by a length near zero.
    float dirX = 1.0f, dirY = 0.0f;
    const float length = std::sqrt(fx * fx + fy * fy);
    if (length > 0.00001f)
    {
        dirX = fx / length;
        dirY = fy / length;
    }
    float b = record.brightness;
    // Fog is applied before `g` is computed, so it dims the colours and also shrinks zooming
    // elements.
    if (record.useFog)
        b *= 1.0f - RenderSettings::ExpSquaredFogFactor(record.fogDensity, e);
    const float g = FlareGammaBrightness(b);
    for (uint32_t i = 0; i < record.elementCount; ++i)
    {
        const FlareElement& el = record.elements[i];
        // Scaling by depth keeps the size on screen constant under perspective. In front of the
        // camera `e` is negative and so is `w`: depth -10 and size 0.5 without zoom give -0.05.
        // The corner signs below rely on this.
        const float w = e * el.m_Size * (el.m_Zoom ? b * 0.01f : 0.01f);
        // For a rotating element, 1.4 approximates the square root of 2, so its corners lie about
        // as far from the centre as those of an upright one. Its first corner points from the
        // screen centre towards the light.
        const float p = el.m_Rotate ? 1.4f * w * dirX : w, q = el.m_Rotate ? 1.4f * w * dirY : w;
        ColorRGBAf c = el.m_Color;
        if (el.m_UseLightColor)
        {
            // `m_Fade` matters only for elements that use the light's colour; the others are
            // always scaled by `g`.
            const float f = el.m_Fade ? g : 1.0f;
            c = ColorRGBAf(c.r * record.color.r * f, c.g * record.color.g * f, c.b * record.color.b * f,
                           c.a * record.color.a * f);
        }
        else
            c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        const uint32_t color = PackFlareColor(c, record.linearColorSpace);
        // Moves along the line through the screen centre at constant depth. With fx = 3, position
        // 0 gives 3, position 1 gives 0 and position 1.5 gives -1.5, on the opposite side.
        const Vector3f centre(fx * (1.0f - el.m_Position), fy * (1.0f - el.m_Position), e);
        const FlareImageRect r =
            GetFlareImageRect(record.textureLayout, el.m_ImageIndex, record.halfTexelX, record.halfTexelY);
        FlareVertex* quad = out + static_cast<ptrdiff_t>(i) * 4;
        // With negative `w` this upright corner is at the top right, matching the maximum u and
        // the flipped, larger v. The order runs round the quad, as the indices written by
        // FlareQuadJob expect.
        quad[0] = {centre + Vector3f(-p, -q, 0), color, r.umax, r.vmin};
        quad[1] = {centre + Vector3f(q, -p, 0), color, r.umin, r.vmin};
        quad[2] = {centre + Vector3f(p, q, 0), color, r.umin, r.vmax};
        quad[3] = {centre + Vector3f(-q, p, 0), color, r.umax, r.vmax};
    }
}

void CollectHaloBatches(dynamic_array<HaloRecord>& halos, const Matrix4x4f& view, uint32_t cullingMask,
                        dynamic_array<HaloRecord>& visible, dynamic_array<uint32_t>& batchVertexCounts)
{
    visible.clear();
    batchVertexCounts.clear();
    for (HaloRecord& halo : halos)
    {
        // Stored in the manager's own record, for culled halos too, and before the copy below
        // because BuildHaloQuads reads it from there.
        halo.viewPosition = view.MultiplyPoint3(halo.position);
        // The camera looks down negative z. A halo of size 2 is dropped at z = -1.5 and kept at z
        // = -3.
        if (halo.viewPosition.z > -halo.size || (halo.layerMask & cullingMask) == 0)
            continue;
        visible.push_back(halo);
    }
    // 70 visible halos give counts of 1,344 and 126, and the array then grows to 128 records. With
    // none visible both arrays stay empty.
    for (size_t at = 0; at < visible.size(); at += kHalosPerBlock)
        batchVertexCounts.push_back(
            static_cast<uint32_t>(std::min<size_t>(kHalosPerBlock, visible.size() - at) * kHaloVertexCount));
    // Each batch reads kHalosPerBlock records: the last one is padded.
    visible.resize_initialized(batchVertexCounts.size() * kHalosPerBlock, HaloRecord());
}

size_t FlareRunEnd(const int32_t* textureIDs, size_t count, size_t start)
{
    // Only neighbours are merged, which preserves the flares' order: textures A, A, B, A make
    // three runs. The result is at least start + 1, so the calling loop always advances.
    size_t end = start + 1;
    while (end < count && textureIDs[end] == textureIDs[start])
        ++end;
    return end;
}

size_t FlareBatchEnd(const FlareDrawRecord* draws, size_t count, size_t start)
{
    // The first flare is accepted untested, so its count must already be clamped, as RenderFlares
    // does. Counts of 10000, 6000 and 1000 put two flares in the batch, since 17000 exceeds the
    // limit.
    uint32_t elements = draws[start].elementCount;
    size_t end = start + 1;
    while (end < count && elements + draws[end].elementCount <= kMaxDrawnFlareElements)
        elements += draws[end++].elementCount;
    return end;
}

void RenderHalosAndFlares(Camera& camera, const Matrix4x4f& view, bool replacement)
{
    if (replacement || !IsGfxDeviceCreated())
        return;
    // Halos come before the layer test, so a camera without a flare layer still shows them.
    RenderHalos(camera, view);
    const GameObject* go = camera.GetGameObjectPtr();
    const FlareLayer* layer = go != nullptr ? go->QueryComponent<FlareLayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        RenderFlares(camera, view);
}

void ReleaseHaloAndFlareMaterials()
{
    // Just forgets the cached pointers and destroys nothing; the next draw passes in an empty
    // cache and asks for the material again.
    g_HaloMaterial = nullptr;
    g_FlareMaterial = nullptr;
}
