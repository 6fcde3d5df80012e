/*
 * Turns a culled object list into sorted shader-pass entries and draws them with forward lighting,
 * one list for opaque objects and one for transparent ones. RenderForwardShaderLoop drives a run:
 * Prepare chooses each object's sub-shader, fills its light block and appends its entries,
 * SetupForwardShadows then makes maps from those blocks, SortJob orders the entries, and
 * ForwardDrawJob draws slices of them while weaving in the projector nodes. The steps share one
 * ForwardShaderRenderLoop, in which an entry's objectIndex addresses both the object record and
 * the light block. Because jobs hold pointers to that state and to locals of the driver, the
 * fences are waited on before either goes away. PrepareAndSortForwardPassEntries stops after the
 * sort and draws nothing.
 */
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Lights/CameraLights.h"
#include "Runtime/Cameras/Lights/ForwardLights.h"
#include "Runtime/Cameras/Lights/PassLighting.h"
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/Cameras/RenderLoops/ProjectorNodes.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Cameras/Shadows/ShadowMapCache.h"
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
#include "Runtime/Cameras/Shadows/ShadowSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace
{
// Bits of ForwardShaderRenderLoop::flags. The grab bit is set during Prepare, the two batching
// bits only afterwards, so the later writes have to add to the flags and not replace them.
enum : uint8_t
{
    kLoopDynamicBatching = 1 << 1,
    kLoopInstancing = 1 << 2,
    kLoopGrabPass = 1 << 4,
};

// Keyword index that a base pass without a main light switches off itself, because
// SetupObjectShadowMask needs a light and is skipped there.
enum : int
{
    kForwardKeywordShadowsShadowMask = 15,
};

// Per-object flags of the light selection.
enum : uint8_t
{
    // Lightmapped and light probes exclude each other: PrepareObject sets the probe bit only on
    // objects without a static lightmap.
    kObjectLightmapped = 1,
    kObjectVertexLitFallback = 2,
    kObjectLightProbes = 4,
};

// One light block per object, constructed by the thread that prepares the object.
class LightBlockArray
{
  public:
    LightBlockArray() = default;
    // The array owns raw memory and frees it in Reset, so a copy would free the same blocks twice.
    LightBlockArray(const LightBlockArray&) = delete;
    LightBlockArray& operator=(const LightBlockArray&) = delete;
    ~LightBlockArray() { Reset(0); }

    // Room for `count` blocks, each to be constructed with Construct before anything reads it or
    // the array is reset.
    void Reset(size_t count)
    {
        // A block without memory of its own has nothing to destroy; reading thousands of them
        // again on one thread is what destroying them would cost.
        if (__atomic_load_n(&m_HeldMemory, __ATOMIC_RELAXED))
            for (size_t i = 0; i < m_Count; ++i)
                m_Blocks[i].~ObjectLightBlock();
        // Cleared only after the destructor loop has read it. From here until Construct runs for
        // an index, that block is raw memory.
        __atomic_store_n(&m_HeldMemory, false, __ATOMIC_RELAXED);
        // Frees the storage whether or not the destructors ran. Reset(0) ends here with a null
        // pointer and a count of zero, which is how the destructor uses it.
        if (m_Blocks != nullptr)
            TARVO_FREE(kMemTempJobAlloc, m_Blocks);
        m_Blocks =
            count != 0
                ? static_cast<ObjectLightBlock*>(TARVO_MALLOC(kMemTempJobAlloc, sizeof(ObjectLightBlock) * count))
                : nullptr;
        m_Count = count;
    }
    // Placement new into the storage from Reset, with no check of the index or of an earlier
    // construction. Different indices touch different blocks, so prepare jobs can call it at the
    // same time.
    ObjectLightBlock& Construct(size_t i, MemLabel label) { return *new (&m_Blocks[i]) ObjectLightBlock(label); }
    // After a block was filled (any thread): notes whether it took memory of its own.
    void NoteFilled(size_t i)
    {
        // Relaxed order is enough because threads only ever store true here, and Reset reads the
        // flag after the prepare jobs have been waited for. A filled block that isn't noted would
        // keep its lists allocated, since Reset would skip its destructor.
        if (m_Blocks[i].lights.data() != nullptr || m_Blocks[i].factors.data() != nullptr)
            __atomic_store_n(&m_HeldMemory, true, __ATOMIC_RELAXED);
    }
    ObjectLightBlock& operator[](size_t i) { return m_Blocks[i]; }
    const ObjectLightBlock& operator[](size_t i) const { return m_Blocks[i]; }

  private:
    ObjectLightBlock* m_Blocks = nullptr;
    size_t m_Count = 0;
    bool m_HeldMemory = false;
};

bool CurrentSoftVegetation();

// State of one run. RenderForwardShaderLoop allocates it from the job heap because the sort and
// draw jobs work on it, and releases it after their fences; PrepareAndSortForwardPassEntries,
// which schedules no sort or draw job, keeps it on the stack.
struct ForwardShaderRenderLoop : ThreadSharedObject
{
    // Borrowed from the caller, and used up to the release of the shadow maps.
    RenderLoopContext* context = nullptr;
    // Positions are fixed once Prepare has run: entries and light blocks refer to objects by
    // index, so the sort moves entries and never these records.
    dynamic_array<RenderObjectRecord> objects{kMemTempJobAlloc};
    dynamic_array<ForwardPassEntry> passEntries{kMemTempJobAlloc};
    uint8_t flags = 0;
    bool opaque = true;
    // Passed on to the sort, which also gets the object records to order by.
    bool depthBuckets = false;
    // The current quality level's soft vegetation, read once before the prepare jobs.
    bool softVegetation = false;
    // Filled by PrepareGrabPass on one thread after the objects are prepared, then handed to each
    // ApplyPass of the draws.
    Pallastre::GrabRecords grabs{kMemTempJobAlloc};
    // Per object: its lights (empty blocks for objects without lit passes).
    LightBlockArray lightBlocks;
    // The default spot cookie and the attenuation ramp, read before the draws.
    LightTextures lightTextures;
    // Read once before the preparation: the lightmap settings' shadow-mask mode and the camera's
    // shadow-distance fade (distance x scale + bias is 1 at the fade radius, 0 a fifth of the
    // shadow distance nearer).
    int32_t shadowMaskMode = 0;
    // With these defaults the fade is 1 at every distance (distance x 0 + 1).
    float shadowFadeScale = 0.0f, shadowFadeBias = 1.0f;
    // The shadow maps of this loop's shadowed lights (opaque lists), released at its end.
    dynamic_array<ShadowReceiverData> shadows{kMemTempJobAlloc};
    // Kept apart from `shadows` because a header can exist without a usable map, and still has to
    // be released.
    dynamic_array<ShadowMapJobHeader*> shadowHeaders{kMemTempJobAlloc};
    int32_t shadowProjection = 1;
    bool softShadows = false;
};

// Compares the underlying light and not the ActiveLight, so entries copied from the shadow map
// cache match as well. Null means the light has no map in this loop. The pointer goes into
// loop.shadows, which must not grow while it is in use; it is filled before the first draw.
const ShadowReceiverData* FindShadowReceiverData(const ForwardShaderRenderLoop& loop, const ActiveLight* light)
{
    if (light == nullptr)
        return nullptr;
    for (const ShadowReceiverData& data : loop.shadows)
        if (data.light == light->light)
            return &data;
    return nullptr;
}

// The shadow maps of the lights whose shadows the opaque objects receive: each shadowed main or
// pixel light's receivers' box, then a map per light with one. The camera's target and matrices
// come back afterwards.
void SetupForwardShadows(ForwardShaderRenderLoop& loop, CullResults& results)
{
    RenderLoopContext& context = *loop.context;
    // Each of these returns leaves loop.shadows empty, and the draws then skip the shadow
    // properties altogether.
    if (results.shadows == nullptr || results.shadows->lights.empty() || context.camera == nullptr ||
        context.sharedScene == nullptr || !IsGfxDeviceCreated() || !ShadowsEnabled(true))
        return;
    const QualitySetting& quality = GetQualitySettings().GetCurrent();
    loop.shadowProjection = quality.shadowProjection;
    loop.softShadows = SoftShadowsAllowedForShaders();
    const size_t count = results.shadows->lights.size();
    // Both arrays are indexed by a light's shadowIndex, which matches its place in
    // results.shadows->lights.
    dynamic_array<MinMaxAABB> receivers(count, kMemTempAlloc);
    dynamic_array<const ActiveLight*> lights(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        receivers[i].Init();
        // Stays null for a light that reaches no receiving object in this list; the second loop
        // then makes no map for it.
        lights[i] = nullptr;
    }
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    auto grow = [&](const ActiveLight* light, const AABB& bounds)
    {
        // A negative index marks a light without shadows. The upper check keeps an index outside
        // this shadow list from writing past the arrays.
        if (light == nullptr || light->shadowIndex < 0 || static_cast<size_t>(light->shadowIndex) >= count)
            return;
        // The two opposite corners are enough to hold the whole box: center 5 and extent 2 on an
        // axis add the points 3 and 7.
        receivers[static_cast<size_t>(light->shadowIndex)].Encapsulate(bounds.m_Center - bounds.m_Extent);
        receivers[static_cast<size_t>(light->shadowIndex)].Encapsulate(bounds.m_Center + bounds.m_Extent);
        lights[static_cast<size_t>(light->shadowIndex)] = light;
    };
    for (size_t i = 0; i < loop.objects.size(); ++i)
    {
        const RenderNode& node = nodes[loop.objects[i].nodeIndex];
        // Objects that don't receive shadows leave the boxes alone, so they don't stretch the area
        // a map has to cover.
        if ((node.rendererFlags & kReceiveShadowsFlag) == 0)
            continue;
        // Needs the blocks Prepare has filled. An object that got no entries still has a
        // constructed, empty block and adds nothing here.
        const ObjectLightBlock& block = loop.lightBlocks[i];
        grow(block.mainLight, node.worldAABB);
        for (int l = 0; l < block.pixelCount; ++l)
            grow(block.PixelLight(l), node.worldAABB);
    }
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    const float fadeRadius = GetShadowFadeCenterAndType(GetGfxDevice(), results.shadows->setup);
    bool drew = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (lights[i] == nullptr)
            continue;
        // The deferred loop before this one drew the light's map for these receivers too.
        const ShadowReceiverData* cached = context.shadowMapCache != nullptr
                                               ? context.shadowMapCache->Find(lights[i]->light->ownerInstanceID)
                                               : nullptr;
        if (cached != nullptr)
        {
            // A copied record still names the cache's map. ReleaseForwardShadows asks the cache
            // before giving a map back, so this one is left to its owner.
            loop.shadows.push_back(*cached);
            continue;
        }
        MinMaxAABB box = receivers[i];
        // Padding gives a flat receiver box some thickness: a ground plane at y = 0 becomes a box
        // from -0.01 to 0.01.
        box.m_Min = box.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        box.m_Max = box.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
        ShadowMapJobHeader* header = PrepareShadowMap(results, *lights[i], box);
        if (header == nullptr)
            continue;
        // Stored before the map is known to exist, so the header is released at the end of the
        // loop on every path below.
        loop.shadowHeaders.push_back(header);
        RenderTexture* map = RenderShadowMap(*header);
        // Set even when no map comes back, so the camera's setup is restored after any attempt to
        // render one.
        drew = true;
        if (map == nullptr)
            continue;
        // With the tier's cascaded maps a directional light's map is collected into a screen-space
        // texture first (null: the light lights unshadowed, the map is gone already).
        ShadowReceiverData data;
        if (header->lightType == kLightDirectional && header->tierCascades)
        {
            const PassContext* global = GetGlobalPassContextPtr();
            // A copy: the cascade and collection keywords chosen for this light don't end up in
            // the global set that the draws start from.
            ShaderKeywordSet keywords = global != nullptr ? global->keywords : ShaderKeywordSet();
            SetCascadeShaderParams(GetGfxDevice(), header->worldToShadow, header->splits.count,
                                   header->splits.distances, header->cascades, keywords);
            map = CollectScreenSpaceShadows(*context.camera, *lights[i]->light, map, header->shadowType,
                                            loop.shadowProjection, keywords);
            if (map == nullptr)
                continue;
            data.screenSpace = true;
        }
        else if (header->lightType == kLightDirectional && header->splits.count > 1)
        {
            if (pool != nullptr)
                pool->ReleaseTempBuffer(map);
            continue;
        }
        data.light = lights[i]->light;
        data.map = map;
        // The matrix of the first split. For a light with a single map it is the only one that
        // matters; a collected cascade map is marked by screenSpace instead.
        data.worldToShadow = header->worldToShadow[0];
        data.lightType = header->lightType;
        data.shadowType = header->shadowType;
        data.shadowData = ComputeLightShadowData(context.camera->GetFar(), lights[i]->light->m_Shadows.m_Strength,
                                                 results.shadows->setup.shadowDistance, fadeRadius);
        loop.shadows.push_back(data);
    }
    // Without this the list would be drawn with the target and matrices of the last shadow map.
    // When every map came from the cache nothing was changed and the call is skipped.
    if (drew)
        context.camera->SetupRender(kRenderFlagSetupViewport);
}

// Runs after the draw jobs are finished, since they read both the maps and loop.shadows. It does
// nothing for a loop that set up no shadows.
void ReleaseForwardShadows(ForwardShaderRenderLoop& loop)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    const ShadowMapCache* cache = loop.context->shadowMapCache;
    // Only maps taken from the pool by this loop go back to it; a map the cache holds may still
    // serve another loop.
    for (ShadowReceiverData& data : loop.shadows)
        if (pool != nullptr && (cache == nullptr || !cache->Holds(data.map)))
            pool->ReleaseTempBuffer(data.map);
    loop.shadows.clear();
    for (ShadowMapJobHeader* header : loop.shadowHeaders)
        ReleaseShadowMapJobHeader(header);
    loop.shadowHeaders.clear();
}

// The settings the preparation reads once per loop.
void ReadLoopSettings(ForwardShaderRenderLoop& loop)
{
    // These reads happen before the prepare jobs start, so the jobs see one fixed set of values
    // and don't touch the settings managers.
    loop.softVegetation = CurrentSoftVegetation();
    const LightmapSettings* lightmaps = GetLightmapSettingsUnchecked();
    loop.shadowMaskMode = lightmaps != nullptr ? lightmaps->GetShadowMaskMode() : 0;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the distance is 0, for which CalculateShadowDistanceFade answers
    // scale 0 and bias 1.
    const float distance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
    // Without a stable-fit culling sphere the fade radius is the shadow distance itself.
    CalculateShadowDistanceFade(distance, distance, loop.shadowFadeScale, loop.shadowFadeBias);
}

// Lives on the stack of the function that starts the sort, which therefore has to wait for the
// sort before it returns.
struct SortJobData
{
    ForwardShaderRenderLoop* loop;
};

// Sorts the entries in place. It runs as a job in RenderForwardShaderLoop and as a plain call in
// PrepareAndSortForwardPassEntries; until it is done nobody else may read the order of
// passEntries.
void SortJob(void* data)
{
    ForwardShaderRenderLoop& loop = *static_cast<SortJobData*>(data)->loop;
    RenderObjectSortContext sort;
    sort.objects = loop.objects.data();
    sort.depthBuckets = loop.depthBuckets;
    if (loop.opaque)
        SortForwardOpaque(loop.passEntries.data(), loop.passEntries.size(), sort);
    else
        SortForwardTransparent(loop.passEntries.data(), loop.passEntries.size(), sort);
}

// The indices 0xFFFE and 0xFFFF mean no static lightmap, while 0xFFFD still counts as one. The
// dynamic lightmap index plays no part.
bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < 0xFFFE;
}

bool CurrentSoftVegetation()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

// Which passes the forward loop draws for an object (no object has pixel lights yet).
bool IsForwardPassUsable(const Pallastre::Pass& pass, bool lightmapped, bool fallback, bool hasPixelLights,
                         const SharedMaterialData& material, bool softVegetation)
{
    if ((pass.passFlags & Pallastre::kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    const int type = pass.passType;
    // For vertex-lit drawing, the lightmap decides between the kinds: a lightmapped object keeps
    // the VertexLMRGBM pass and loses Vertex, an object without one keeps Vertex and loses both
    // lightmapped types.
    if (fallback)
    {
        if (type > Pallastre::kPassTypeVertexLMRGBM)
            return false;
        if (type == Pallastre::kPassTypeVertex && lightmapped)
            return false;
        if ((type == Pallastre::kPassTypeVertexLM || type == Pallastre::kPassTypeVertexLMRGBM) && !lightmapped)
            return false;
        // The capability choice between the two lightmapped kinds: the RGBM one here.
        if (type == Pallastre::kPassTypeVertexLM)
            return false;
    }
    else
    {
        // A normal forward object uses just three pass types, so other passes of the same
        // sub-shader, such as a shadow caster, make no entry.
        if (type != Pallastre::kPassTypeAlways && type != Pallastre::kPassTypeForwardBase &&
            type != Pallastre::kPassTypeForwardAdd)
            return false;
        // An additive pass is drawn once per pixel light, so without such lights its entry would
        // draw nothing.
        if (type == Pallastre::kPassTypeForwardAdd && !hasPixelLights)
            return false;
    }
    // Materials switch passes off by the tag of the pass type, so one disabled tag removes every
    // pass of that type in the sub-shader.
    const int32_t tag = Pallastre::GetPassTypeTagID(type);
    for (int32_t disabled : material.disabledPasses)
        if (disabled == tag)
            return false;
    return true;
}

float OcclusionBias(const ForwardShaderRenderLoop& loop, const RenderNode& node)
{
    // Distance is measured from the camera to the center of the object's bounds, so a large object
    // has one value for its whole surface.
    return CalculateOcclusionBias(node.lightProbeVolumeIndex != kNoProxyVolume, loop.shadowMaskMode,
                                  Magnitude(node.worldAABB.m_Center - loop.context->cameraPosition),
                                  loop.shadowFadeScale, loop.shadowFadeBias);
}

// The object's light block; answers whether it has per-pixel lights.
bool CollectLights(ForwardShaderRenderLoop& loop, size_t objectIndex, const RenderNode& node,
                   const Pallastre::SubShader& subShader, uint8_t objectFlags)
{
    // Each early return leaves the block as constructed, with no lights, and reports no pixel
    // lights, which also drops the object's additive passes.
    if (loop.context->sharedScene == nullptr)
        return false;
    SharedRendererScene& scene = *loop.context->sharedScene;
    const ObjectLightLists& lists = scene.objectLights;
    const uint32_t nodeIndex = loop.objects[objectIndex].nodeIndex;
    ObjectLightBlock& block = loop.lightBlocks[objectIndex];
    // The light lists are built for the scene's own node queue, and an index into another queue
    // would pick some other object's lights. Each node needs its own offset and the next one: 10
    // offsets serve nodes 0 to 8, and node 9 is turned away.
    if (loop.context->nodeQueue != &scene.renderNodeQueue || nodeIndex + 1 >= lists.offsets.size())
        return false;
    const bool fallback = (objectFlags & kObjectVertexLitFallback) != 0;
    bool additive = false, lit = false;
    for (const Pallastre::Pass* pass : subShader.passes)
    {
        const int type = pass->passType;
        additive = additive || type == Pallastre::kPassTypeForwardAdd;
        // Only pass types that read lights count. An object with nothing but Always passes is not
        // worth a light selection.
        lit = lit || (fallback ? type >= Pallastre::kPassTypeVertex && type <= Pallastre::kPassTypeVertexLMRGBM
                               : type == Pallastre::kPassTypeForwardBase || type == Pallastre::kPassTypeForwardAdd);
    }
    if (!lit)
        return false;
    ForwardLightSettings settings;
    // With a budget of 0 the vertex-lit fallback asks for no per-pixel lights, since it has no
    // additive pass to draw them with.
    settings.pixelLightCount = fallback ? 0 : GetPixelLightBudget();
    if (fallback)
        settings.flags |= kForwardLightVertexLit;
    settings.occlusionBias = OcclusionBias(loop, node);
    settings.ambientSH = scene.lightingSnapshot.ambientSH;
    // Declared outside the probe branch because object.probeSH points at it until
    // CollectObjectLights has returned.
    float probeSH[kProbeSHFloats];
    ForwardLightObject object;
    object.layer = node.layer;
    object.center = node.worldAABB.m_Center;
    object.extent = node.worldAABB.m_Extent;
    if ((objectFlags & kObjectLightmapped) != 0)
        settings.flags |= kForwardLightLightmapped;
    // A negative cell means there is no place in the probes to interpolate from; the object then
    // goes on without the probe flag.
    if ((objectFlags & kObjectLightProbes) != 0 && node.lightProbeData.cell >= 0)
    {
        InterpolateProbeSH(scene.lightingSnapshot, node.lightProbeData, probeSH);
        object.probeSH = probeSH;
        object.probes = &scene.lightingSnapshot;
        object.probeCell = &node.lightProbeData;
        settings.flags |= kForwardLightProbes;
    }
    // Tells the selection that no pass of this sub-shader can draw additional per-pixel lights.
    if (!additive)
        settings.flags |= kForwardLightNoAdditive;
    // The node's lights are the half-open range from begin to end of the shared pairs array; equal
    // values mean none.
    const uint32_t begin = lists.Begin(static_cast<int>(nodeIndex));
    const uint32_t end = lists.End(static_cast<int>(nodeIndex));
    CollectObjectLights(block, lists.pairs.data() + begin, static_cast<int>(end - begin), scene.activeLights, object,
                        false, settings);
    // Has to follow every fill: the fill may have allocated, and Reset only runs the blocks'
    // destructors when that was noted.
    loop.lightBlocks.NoteFilled(objectIndex);
    return block.pixelCount > 0;
}

// A grab pass's texture is made (and its name bound in the global pass state) the first time the
// name occurs in the loop, so every grab pass of the list sees the screen as it was before the
// list; the copy itself happens when the pass is applied.
bool PrepareGrabPass(ForwardShaderRenderLoop& loop, const Pallastre::Pass& pass)
{
    // Set before anything can fail. The flag keeps the list in one slice and has the grab textures
    // released at the end, even if this pass gets no texture.
    loop.flags |= kLoopGrabPass;
    PassContext* global = GetGlobalPassContextPtr();
    const GrabCameraSource source = GetGrabCameraSource();
    GrabCameraInfo camera = {};
    if (global == nullptr || source == nullptr || !source(camera))
        return false;
    return PrepareGrab(loop.grabs, pass, camera, *global);
}

// One object's pass entries, appended to `out`. Touches only the object's record and light block:
// ranges of objects are prepared on jobs. Grab passes are only noted (`grabs`); their textures are
// prepared in entry order afterwards.
void PrepareObject(ForwardShaderRenderLoop& loop, size_t i, bool vertexLit, dynamic_array<ForwardPassEntry>& out,
                   bool& grabs)
{
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    RenderObjectRecord& object = loop.objects[i];
    const RenderNode& node = queue.GetNode(static_cast<int>(object.nodeIndex));
    Pallastre::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntime() : nullptr;
    // No runtime shader means no entries. The light block was already constructed by the caller,
    // so it can still be read and reset.
    if (runtime == nullptr || runtime->subShaders.empty())
        return;
    const bool lightmapped = IsLightmapped(node);
    uint8_t objectFlags = lightmapped ? kObjectLightmapped : 0;
    // 0xFFFF in the record means no sub-shader was chosen beforehand, and the shader's active one
    // is taken.
    int sub = object.subShaderIndex == 0xFFFF ? runtime->activeSubShader : object.subShaderIndex;
    if (vertexLit || sub < 0)
    {
        // Slot 1 holds the vertex-lit lightmapped sub-shader, slot 0 the plain one.
        sub = runtime->pathSubShader[lightmapped ? 1 : 0];
        objectFlags |= kObjectVertexLitFallback;
    }
    // Also catches a path slot that holds a negative index: a shader without a vertex-lit
    // sub-shader draws nothing in the fallback.
    if (sub < 0 || static_cast<size_t>(sub) >= runtime->subShaders.size())
        return;
    // Written back because the draw compares state by this index and the caller of
    // PrepareAndSortForwardPassEntries receives it with the records.
    object.subShaderIndex = static_cast<uint16_t>(sub);
    const uint32_t usage = (node.rendererFlags & kLightProbeUsageField) >> kLightProbeUsageShift;
    if (!lightmapped && usage != 0)
        objectFlags |= kObjectLightProbes;
    const Pallastre::SubShader& subShader = *runtime->subShaders[static_cast<size_t>(sub)];
    const SharedMaterialData& material = *node.materials[object.materialIndex].data;
    const bool fallback = (objectFlags & kObjectVertexLitFallback) != 0;
    // Must come before the pass checks below, as its answer decides whether additive passes are
    // usable.
    const bool hasPixelLights = CollectLights(loop, i, node, subShader, objectFlags);
    // Counts usable passes only as far as 2: the entries just need to know whether there is more
    // than one. It takes a loop of its own because the first entry already carries the multi-pass
    // bit.
    int usable = 0;
    for (const Pallastre::Pass* pass : subShader.passes)
        if (IsForwardPassUsable(*pass, lightmapped, fallback, hasPixelLights, material, loop.softVegetation) &&
            ++usable == 2)
            break;
    bool first = true;
    for (size_t p = 0; p < subShader.passes.size(); ++p)
    {
        Pallastre::Pass* pass = subShader.passes[p];
        if (!IsForwardPassUsable(*pass, lightmapped, fallback, hasPixelLights, material, loop.softVegetation))
            continue;
        ForwardPassEntry entry;
        entry.pass = pass;
        entry.objectIndex = static_cast<int32_t>(i);
        // Packs the pass index, the pass type and the marks into one word. The index is the
        // position in the sub-shader's full pass list, skipped passes included, because the draw
        // hands it to ApplyPass. With passes 0 and 2 usable, the first entry gets index 0 and the
        // first-pass mark, the second index 2, and both get the multi-pass mark.
        entry.flags =
            static_cast<uint32_t>(p & kPassEntryIndexMask) |
            (static_cast<uint32_t>(pass->passType & 0xFF) << kPassEntryTypeShift) | (first ? kPassEntryFirstPass : 0u) |
            (usable >= 2 ? kPassEntryMultiPass : 0u) |
            ((objectFlags & (kObjectLightmapped | kObjectLightProbes)) != 0 ? kPassEntryLightmappedOrProbes : 0u);
        grabs = grabs || pass->kind == Pallastre::kPassKindGrab;
        out.push_back(entry);
        first = false;
    }
}

// Fewer objects than this are prepared on the calling thread.
constexpr int kMinimumObjectsPerPrepareJob = 512;

// Ranges of objects prepared on jobs, each into entries of its own; joined in range order (the
// order of the serial walk).
struct PrepareJobData
{
    // The 64-byte alignment keeps two ranges off the same cache line, as each job keeps writing to
    // its own range while it appends.
    struct alignas(64) Range
    {
        size_t start = 0, count = 0;
        dynamic_array<ForwardPassEntry> entries{kMemTempJobAlloc};
        bool grabs = false;
    };
    ForwardShaderRenderLoop* loop = nullptr;
    bool vertexLit = false;
    int rangeCount = 0;
    Range ranges[kMaxJobsForBlocks];
};

void PrepareRangeJob(void* data, unsigned index)
{
    PrepareJobData& job = *static_cast<PrepareJobData*>(data);
    PrepareJobData::Range& range = job.ranges[index];
    // A first guess of one entry per object; objects with several passes make the array grow.
    range.entries.reserve(range.count);
    for (size_t i = range.start; i < range.start + range.count; ++i)
    {
        // The main thread frees these blocks' lights.
        job.loop->lightBlocks.Construct(i, kMemTempJobAlloc);
        PrepareObject(*job.loop, i, job.vertexLit, range.entries, range.grabs);
    }
}

// Fills the light blocks and the entries for all objects, in object order whichever branch runs.
// Shadow setup, sort and draw all depend on it having finished.
void Prepare(ForwardShaderRenderLoop& loop, int renderingPath)
{
    // CollectLights reads the per-object light lists, which are still being written until this
    // fence is done.
    if (loop.context->sharedScene != nullptr)
        WaitForJobFence(loop.context->sharedScene->objectLightsFence);
    const size_t count = loop.objects.size();
    loop.lightBlocks.Reset(count);
    loop.passEntries.clear();
    // Path 0 is vertex lit: every object then takes the shader's path sub-shader in place of its
    // active one.
    const bool vertexLit = renderingPath == 0;
    bool grabs = false;
    if (IsJobWorkSmall(static_cast<int64_t>(count), kMinimumObjectsPerPrepareJob))
    {
        for (size_t i = 0; i < count; ++i)
        {
            // Every block is constructed before its object is prepared, including objects that end
            // up without entries, because later steps read and reset all of them.
            loop.lightBlocks.Construct(i, kMemTempAlloc);
            PrepareObject(loop, i, vertexLit, loop.passEntries, grabs);
        }
    }
    else
    {
        PrepareJobData* job = TARVO_NEW(PrepareJobData, kMemTempJobAlloc)();
        job->loop = &loop;
        job->vertexLit = vertexLit;
        BlockRange blocks[kMaxJobsForBlocks];
        job->rangeCount = ConfigureBlockRanges(blocks, static_cast<int>(count), kMinimumObjectsPerPrepareJob);
        for (int r = 0; r < job->rangeCount; ++r)
        {
            job->ranges[r].start = static_cast<size_t>(blocks[r].start);
            job->ranges[r].count = static_cast<size_t>(blocks[r].count);
        }
        JobFence prepared;
        ScheduleJobForEach(prepared, &PrepareRangeJob, job, static_cast<unsigned>(job->rangeCount), nullptr);
        // The ranges and the blocks are read directly below, and the job data is deleted at the
        // end of this branch.
        WaitForJobFence(prepared);
        size_t total = 0;
        for (int r = 0; r < job->rangeCount; ++r)
            total += job->ranges[r].entries.size();
        loop.passEntries.reserve(total);
        for (int r = 0; r < job->rangeCount; ++r)
        {
            // Appending by range index, not by which job finished first, keeps the entry order the
            // same from run to run.
            const dynamic_array<ForwardPassEntry>& entries = job->ranges[r].entries;
            loop.passEntries.insert(loop.passEntries.end(), entries.begin(), entries.end());
            grabs = grabs || job->ranges[r].grabs;
        }
        TARVO_DELETE(job, kMemTempJobAlloc);
    }
    if (!grabs)
        return;
    // Done on one thread and in entry order: PrepareGrabPass changes loop.flags, loop.grabs and
    // the global pass state, which the jobs must not do. An entry whose texture couldn't be
    // prepared stays in the list without the available mark.
    for (ForwardPassEntry& entry : loop.passEntries)
        if (entry.pass->kind == Pallastre::kPassKindGrab && PrepareGrabPass(loop, *entry.pass))
            entry.flags |= kPassEntryGrabAvailable;
}

// One slice of entries drawn with its own batcher and state caches. Projector nodes lie in
// [projectorStart, projectorEnd) of the node queue; the slice starts at projectorStart with
// queueStart reached; the list draws the keys in [low, high).
struct ForwardDrawSlice
{
    // The slice only borrows the loop, and the entries it covers are those from first up to but
    // not including end.
    ForwardShaderRenderLoop* loop;
    uint32_t first, end;
    int32_t projectorStart = 0, projectorEnd = 0;
    int32_t queueStart = 0, low = 0, high = 0;
    bool isLastSlice = false;
};

// Projector nodes carry their sort key in the layer field, and it is compared directly with the
// objects' render queues.
int32_t ProjectorKey(const RenderNode* nodes, int32_t index)
{
    return static_cast<int32_t>(nodes[index].layer);
}

// Where each slice starts: the projector index and the queue reached by the entries before it.
struct ProjectorStartsJobData
{
    ForwardShaderRenderLoop* loop;
    ForwardDrawSlice* slices;
    int sliceCount;
};

// Replays the queue changes of ForwardDrawJob without drawing, so each slice knows which
// projectors the slices before it have drawn. It needs the sorted order and so runs after the
// sort. If entries up to 299 have queue 2000, later ones 2450, and the projectors have keys 2000
// and 2450, a slice starting at entry 300 gets the second projector and queue 2000; it then draws
// that projector on reaching 2450.
void FindProjectorStartsJob(void* data)
{
    const ProjectorStartsJobData& job = *static_cast<const ProjectorStartsJobData*>(data);
    ForwardShaderRenderLoop& loop = *job.loop;
    std::atomic_thread_fence(std::memory_order_acquire);
    const RenderNode* nodes = loop.context->nodeQueue->GetNodes();
    const bool drawProjectors = loop.context->passFlag == 0;
    int32_t projector = job.slices[0].projectorStart;
    const int32_t end = job.slices[0].projectorEnd;
    int32_t queue = job.slices[0].low;
    int slice = 0;
    for (uint32_t e = 0; e < loop.passEntries.size(); ++e)
    {
        // Recorded before entry e is looked at, so a slice that begins with a higher queue still
        // sees the change itself and draws the projectors that belong there.
        while (slice < job.sliceCount && job.slices[slice].first == e)
        {
            job.slices[slice].projectorStart = projector;
            job.slices[slice].queueStart = queue;
            ++slice;
        }
        const int32_t objectQueue = loop.objects[static_cast<size_t>(loop.passEntries[e].objectIndex)].renderQueue;
        if (objectQueue <= queue)
            continue;
        // The same comparison as the draw's, key at most the new queue. If the two differed, a
        // projector at a slice border would be drawn twice or not at all.
        if (drawProjectors)
            while (projector < end && ProjectorKey(nodes, projector) <= objectQueue)
                ++projector;
        queue = objectQueue;
    }
    std::atomic_thread_fence(std::memory_order_release);
}

// Draws the projector nodes from `index` whose key is at most `limit` (below it when `below`).
void DrawProjectorsUpTo(const ForwardDrawSlice& slice, int32_t& index, int32_t limit, bool below,
                        PassContext& passState)
{
    const RenderNodeQueue& queue = *slice.loop->context->nodeQueue;
    const RenderNode* nodes = queue.GetNodes();
    while (index < slice.projectorEnd)
    {
        const int32_t key = ProjectorKey(nodes, index);
        // The keys are taken to be in ascending order, so the first one past the limit ends the
        // walk.
        if (below ? key >= limit : key > limit)
            break;
        passState.keywords.Disable(kKeywordInstancingOn);
        DrawProjectorNode(queue, index, passState);
        // The caller's index moves along, so a projector drawn here isn't drawn again by the next
        // call.
        ++index;
    }
}

// Draws one slice, possibly beside others, from shared data it only reads; batcher, pass context
// and remembered state are its own. Entries that match the previous setup join the open batch,
// others flush it and set up anew. Additive entries take a separate route, with one draw for each
// pixel light.
void ForwardDrawJob(void* record, void*)
{
    const ForwardDrawSlice& slice = *static_cast<const ForwardDrawSlice*>(record);
    ForwardShaderRenderLoop& loop = *slice.loop;
    RenderLoopContext& context = *loop.context;
    GfxDevice& device = GetGfxDevice();
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    PassContext* global = GetGlobalPassContextPtr();
    if (global == nullptr)
        return;
    DrawPassContext working(*global);
    PassContext& passState = working.Get();
    // Local lights change the scissor, so the state found here is put back after each of them and
    // at the end of the slice.
    const bool scissorWasOn = device.IsScissorEnabled();
    const RectInt savedScissor = device.GetScissorRect();
    NodeBatcher batcher(nodes, (loop.flags & kLoopDynamicBatching) != 0, (loop.flags & kLoopInstancing) != 0,
                        passState.jobifiedRendering);
    const float zeroSH[kProbeSHFloats] = {};
    batcher.SetSH(zeroSH);
    const RenderNode emptyNode = RenderNode();
    batcher.SetLightmapST(emptyNode);
    const bool sceneHasProbes =
        context.sharedScene != nullptr && context.sharedScene->lightingSnapshot.probes != nullptr;
    const SharedLightmapSettingsData* sceneLightmaps =
        context.sharedScene != nullptr ? context.sharedScene->lightmaps : nullptr;
    // Has a name so that defaultProbes can refer to it for the whole function when there is no
    // shared scene.
    const ReflectionProbeBlendRecord noProbes;
    const ReflectionProbeBlendRecord& defaultProbes =
        context.sharedScene != nullptr ? context.sharedScene->defaultReflectionProbes : noProbes;
    const ReflectionProbeSnapshot probeSnapshot =
        context.sharedScene != nullptr ? context.sharedScene->GetReflectionProbes() : ReflectionProbeSnapshot();
    batcher.SetReflectionProbes(defaultProbes);
    ReflectionProbeBlendRecord objectProbes;
    const bool mixingAllowed = loop.shadowMaskMode == 1;
    const bool drawProjectors = context.passFlag == 0;
    int32_t projector = slice.projectorStart;
    int32_t currentQueue = slice.queueStart;
    // Passes over projectors below this slice's range. For the transparent list, whose first slice
    // starts at 2501, these are the ones that belong to the opaque list.
    while (projector < slice.projectorEnd && ProjectorKey(nodes, projector) < slice.queueStart)
        ++projector;

    // The draw-state key of the last setup.
    const SharedMaterialData* lastMaterial = nullptr;
    const Pallastre::Pass* lastPass = nullptr;
    // No real state word can equal this, because the word uses only bits 0 to 18. The first entry
    // of a slice therefore always makes a full setup.
    uint32_t lastWord = 0xFFFFFFFFu;
    uint32_t lastLightmaps = 0xFFFFFFFFu;
    bool lastWasForwardAdd = false;
    const ObjectLightBlock* lastBaseLights = nullptr;
    for (uint32_t e = slice.first; e < slice.end; ++e)
    {
        const ForwardPassEntry& entry = loop.passEntries[e];
        const RenderObjectRecord& object = loop.objects[static_cast<size_t>(entry.objectIndex)];
        if (static_cast<int32_t>(object.renderQueue) > currentQueue)
        {
            // Nodes already collected belong to the lower queue and have to be drawn before the
            // projectors that come next.
            batcher.Flush();
            currentQueue = object.renderQueue;
            if (drawProjectors && projector < slice.projectorEnd)
            {
                DrawProjectorsUpTo(slice, projector, currentQueue, false, passState);
                // The projectors applied their own passes: the next entry sets up anew.
                lastMaterial = nullptr;
                lastPass = nullptr;
                lastBaseLights = nullptr;
            }
        }
        const RenderNode& node = nodes[object.nodeIndex];
        SharedMaterialData* material = node.materials[object.materialIndex].data;
        const int passType = static_cast<int>((entry.flags >> kPassEntryTypeShift) & 0xFF);
        const bool negative = (node.transformType & kTransformTypeNegativeScale) != 0;
        const bool receives = !loop.shadows.empty() && (node.rendererFlags & kReceiveShadowsFlag) != 0;
        // Everything besides material, pass, lights and lightmaps that needs a setup of its own,
        // in one comparable word. Sub-shader 2 with negative scale and received shadows gives 2 +
        // 32768 + 262144 = 294914; a fade of -0.5 sets both bit 16 and bit 17.
        const uint32_t word = (object.subShaderIndex & 0x7FFFu) | (negative ? 1u << 15 : 0u) |
                              (node.lodFade != 0.0f ? 1u << 16 : 0u) | (node.lodFade < 0.0f ? 1u << 17 : 0u) |
                              (receives ? 1u << 18 : 0u);
        // Static index in the low 16 bits, dynamic one above: indices 3 and 1 give 65539.
        const uint32_t lightmaps = static_cast<uint32_t>(node.lightmapIndex) | (node.dynamicLightmapIndex << 16);
        const uint32_t batchingFlags = (entry.flags & kPassEntryLightmappedOrProbes) != 0
                                           ? node.batchFlags & ~kNodeBatchNotStatic
                                           : node.batchFlags;
        const bool forwardAdd = passType == Pallastre::kPassTypeForwardAdd;
        const ObjectLightBlock& lights = loop.lightBlocks[static_cast<size_t>(entry.objectIndex)];
        const bool forwardBase = passType == Pallastre::kPassTypeForwardBase;
        const bool vertexLitPass =
            passType >= Pallastre::kPassTypeVertex && passType <= Pallastre::kPassTypeVertexLMRGBM;
        // Lights are compared only for passes that are set up from them; an Always pass keeps its
        // batch when the lights differ.
        const bool lightsChanged = (forwardBase || vertexLitPass) && !SameObjectLights(lights, lastBaseLights);
        // An additive entry leaves its own light, shadow and scissor work behind, so it always
        // starts anew and so does the entry after it.
        bool newSetup = forwardAdd || lastWasForwardAdd || lightsChanged || material != lastMaterial ||
                        entry.pass != lastPass || word != lastWord || lightmaps != lastLightmaps;
        // Asked only when all the state matches; any answer other than 0 means the node can't go
        // into the open batch.
        if (!newSetup && batcher.CanJoinBatch(node, batchingFlags) != 0)
            newSetup = true;
        lastWasForwardAdd = forwardAdd;
        if (newSetup)
        {
            // The collected nodes must be drawn with the old keywords and properties, before the
            // lines below change them.
            batcher.Flush();
            lastMaterial = material;
            lastPass = entry.pass;
            lastWord = word;
            lastLightmaps = lightmaps;
            SetLODFadeKeywords(passState.keywords, node.lodFade);
            batcher.SetWorldTransformSign(negative);
            if (vertexLitPass)
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                SetupVertexLitLights(device, lights, passState.keywords);
                lastBaseLights = &lights;
            }
            else if (forwardBase)
            {
                SetupBasePassLights(device, lights, passState.keywords, passState.properties, loop.lightTextures);
                // A receiver and a non-receiver never share this setup, because the receive bit is
                // part of the state word.
                if (!loop.shadows.empty())
                    SetLightShadowProperties(
                        device,
                        (node.rendererFlags & kReceiveShadowsFlag) != 0 ? FindShadowReceiverData(loop, lights.mainLight)
                                                                        : nullptr,
                        passState.properties, passState.keywords, loop.shadowProjection, loop.softShadows);
                if (lights.mainLight != nullptr)
                    SetupObjectShadowMask(device, mixingAllowed, *lights.mainLight->light, sceneLightmaps,
                                          node.lightmapIndex, passState.keywords);
                else
                    passState.keywords.Disable(kForwardKeywordShadowsShadowMask);
                lastBaseLights = &lights;
            }
            else if (passType == Pallastre::kPassTypeAlways)
                SetupVertexLitLightValues(device, 0, nullptr, passState.keywords);
            // Comes before ApplyPass, like the other keyword changes, since that call takes the
            // finished passState.
            SetupLightmaps(device, sceneLightmaps, node.lightmapIndex, node.dynamicLightmapIndex, passState.keywords);
        }
        // From here to the reflection probes the values belong to the node and not to the setup,
        // so they are set for every entry, including those that join an open batch.
        batcher.SetLightmapST(node);
        if (passType == Pallastre::kPassTypeVertexLM || passType == Pallastre::kPassTypeVertexLMRGBM)
            batcher.SetLightmapMatrix(node);
        batcher.SetLODFade(node.lodFade);
        if (sceneHasProbes)
            batcher.SetProxyVolume(node, context.sharedScene->proxyVolumes.data(),
                                   context.sharedScene->proxyVolumes.size());
        // Only the base pass adds ambient and probe light. Other passes get zeros, or the values
        // of the previous base pass would still be in the batcher.
        if (forwardBase)
            batcher.SetSH(lights.sh.sh);
        else
            batcher.SetSH(zeroSH);
        BlendReflectionProbes(probeSnapshot, node, defaultProbes, objectProbes);
        batcher.SetReflectionProbes(objectProbes);
        if (forwardAdd)
        {
            // One additive draw per per-pixel light; the last automatic one with its fade.
            if (material == nullptr || material->shader == nullptr || material->shader->GetRuntime() == nullptr)
                continue;
            const int passIndex = static_cast<int>(entry.flags & kPassEntryIndexMask);
            for (int l = 0; l < lights.pixelCount; ++l)
            {
                const ActiveLight& light = *lights.PixelLight(l);
                // Only the last light fades, so that a light dropping out of the budget doesn't
                // pop. With three lights and lastPixelFade 0.4 the fades are 1, 1 and 0.4; a
                // factor of 0.5 on the last one makes it 0.2.
                const float fade = l == lights.pixelCount - 1 ? lights.lastPixelFade : 1.0f;
                SetupAdditiveLight(device, light, passState.keywords, passState.properties, loop.lightTextures,
                                   fade * lights.factors[static_cast<size_t>(l)]);
                SetupObjectShadowMask(device, mixingAllowed, *light.light, sceneLightmaps, node.lightmapIndex,
                                      passState.keywords);
                if (!loop.shadows.empty())
                    SetLightShadowProperties(
                        device,
                        (node.rendererFlags & kReceiveShadowsFlag) != 0 ? FindShadowReceiverData(loop, &light)
                                                                        : nullptr,
                        passState.properties, passState.keywords, loop.shadowProjection, loop.softShadows);
                // A local light's draw is cut to its screen rectangle.
                const bool local = light.type != kLightDirectional;
                if (local)
                    SetLightScissorRect(light.screenRects, 0, context.cameraRect, true, device);
                batcher.ApplyPass(passState, *material, object.shader, *entry.pass, passIndex, batchingFlags,
                                  (entry.flags & kPassEntryMultiPass) != 0, &loop.grabs);
                batcher.AddNode(object.nodeIndex, object.subMeshIndex);
                // Drawn at once: the next light changes keywords, properties and scissor, and a
                // node still waiting would be drawn with those.
                batcher.Flush();
                if (local)
                    SetOrDisableScissor(scissorWasOn, savedScissor, device);
            }
            // The lights' setups have replaced the remembered state, so the next entry can't reuse
            // it.
            lastMaterial = nullptr;
            continue;
        }
        if (newSetup)
        {
            const int passIndex = static_cast<int>(entry.flags & kPassEntryIndexMask);
            // A pass whose material lost its shader draws nothing until the next good apply.
            if (material == nullptr || material->shader == nullptr || material->shader->GetRuntime() == nullptr)
            {
                // The remembered state already names this entry, so equal entries after it skip
                // the setup and go straight to AddNode while the pass is still marked as failed.
                batcher.FailPass();
                continue;
            }
            batcher.ApplyPass(passState, *material, object.shader, *entry.pass, passIndex, batchingFlags,
                              (entry.flags & kPassEntryMultiPass) != 0, &loop.grabs);
        }
        batcher.AddNode(object.nodeIndex, object.subMeshIndex);
    }
    batcher.Flush();
    // The last setup may have been for a mirrored node; later draws expect the normal winding.
    device.SetNegativeScaleWinding(false);
    SetOrDisableScissor(scissorWasOn, savedScissor, device);
    // Only the last slice knows that no higher queue follows, so it draws the projectors left over
    // in the list's range. An empty list still has one slice, and its projectors are drawn here.
    if (slice.isLastSlice && drawProjectors)
    {
        while (projector < slice.projectorEnd && ProjectorKey(nodes, projector) < currentQueue)
            ++projector;
        DrawProjectorsUpTo(slice, projector, slice.high, true, passState);
    }
}

// Counts as enabled when there are no build settings.
bool DynamicBatchingEnabled()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build == nullptr || build->enableDynamicBatching;
}
} // namespace

// Runs preparation and sort on the caller's behalf and hands back the entries. The light blocks
// are destroyed with the local loop, so nothing about lights survives the call.
void PrepareAndSortForwardPassEntries(RenderLoopContext& context, dynamic_array<RenderObjectRecord>& objects,
                                      bool opaque, int renderingPath, dynamic_array<ForwardPassEntry>& entries)
{
    ForwardShaderRenderLoop loop;
    loop.context = &context;
    loop.objects.swap(objects); // the caller gets them back with the sub-shaders chosen
    loop.opaque = opaque;
    ReadLoopSettings(loop);
    // Modes 0 and 1 both sort with depth buckets; RenderForwardShaderLoop uses the same test, and
    // the two have to agree for equal orders.
    loop.depthBuckets = context.opaqueSortMode == 1 || context.opaqueSortMode == 0;
    Prepare(loop, renderingPath);
    SortJobData data{&loop};
    SortJob(&data);
    entries.swap(loop.passEntries);
    objects.swap(loop.objects);
}

void RenderForwardShaderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& objects,
                             CullResults& results, bool opaque, bool deferredLeftovers, bool clearFirst,
                             int cameraSetupFlags)
{
    (void)cameraSetupFlags;
    ForwardShaderRenderLoop* loop = TARVO_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)();
    loop->context = &context;
    // A copy, because Prepare writes the chosen sub-shaders into the records; the caller's list
    // stays as it was.
    loop->objects = objects;
    loop->opaque = opaque;
    ReadLoopSettings(*loop);
    // Depth buckets: front to back asked for, or the default on a device without hidden-surface
    // removal (none here reports it).
    loop->depthBuckets = context.opaqueSortMode == 1 || context.opaqueSortMode == 0;
    loop->passEntries.reserve(objects.size());
    GetForwardLightTextures(loop->lightTextures);
    Prepare(*loop, results.renderingPath);
    // Comes after Prepare, whose light blocks say which objects receive which light. Transparent
    // lists and the vertex-lit path get no maps.
    if (opaque && results.renderingPath != 0)
        SetupForwardShadows(*loop, results);
    JobFence sortFence;
    SortJobData sortData{loop};
    // The entries belong to the sort from here on. Both sortData and the loop must outlive it,
    // hence the unconditional wait further down, which also covers the case without a device.
    ScheduleJob(sortFence, &SortJob, &sortData,
                JobScheduleFlagsForWork(static_cast<int64_t>(loop->passEntries.size()), kMinimumObjectsPerPrepareJob));

    const bool haveDevice = IsGfxDeviceCreated();
    if (haveDevice)
        GetGfxDevice().SetViewMatrix(context.viewMatrix);
    // Runs after the shadow maps, once the camera's own target is back in place.
    if (clearFirst && context.camera != nullptr)
        context.camera->Clear(false);
    Camera* camera = context.camera;
    const int eventBefore = opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha;
    if (camera != nullptr)
    {
        // Draw commands add nodes to the queue the sort job reads.
        if (camera->GetCommandBuffers().GetCommandBuffer(eventBefore, 0) != nullptr)
            WaitForJobFence(sortFence);
        camera->RunCameraEvent(eventBefore, context.nodeQueue);
    }
    loop->flags = static_cast<uint8_t>(loop->flags | kLoopInstancing);
    PassContext* global = GetGlobalPassContextPtr();
    if (global != nullptr)
    {
        // The decode of the first static and the first dynamic lightmap, for every draw of the list.
        const LightmapSettings* lightmaps = GetLightmapSettingsUnchecked();
        const Vector4f neutral = GetLightmapDecodeValues(0, 0);
        SetLightmapDecodeValues(lightmaps != nullptr ? lightmaps->GetBakedLightmapDecodeValues() : neutral,
                                lightmaps != nullptr ? lightmaps->GetRealtimeLightmapDecodeValues() : neutral,
                                global->properties);
    }
    // Dynamic batching is left out for deferred leftovers and whenever the draws are jobified.
    if (DynamicBatchingEnabled() && !deferredLeftovers && (global == nullptr || !global->jobifiedRendering))
        loop->flags |= kLoopDynamicBatching;

    if (haveDevice && global != nullptr)
    {
        DrawSliceRange ranges[kMaxForwardDrawSlices];
        // A list with a grab pass is drawn in one slice, as the copy is made while the pass is
        // applied and loop.grabs is a single record set for the whole loop.
        const int jobs = (loop->flags & kLoopGrabPass) != 0 || !global->jobifiedRendering
                             ? 1
                             : static_cast<int>(GetJobWorkerCount());
        const int count = SplitForwardDrawSlices(static_cast<uint32_t>(loop->passEntries.size()), jobs, ranges);
        ForwardDrawSlice slices[kMaxForwardDrawSlices];
        void* records[kMaxForwardDrawSlices];
        const RenderNodeQueue& queue = *context.nodeQueue;
        // Projector nodes lie directly behind the built nodes in the queue; the end is held to the
        // queue's size.
        const int32_t projectorStart = static_cast<int32_t>(queue.builtCount);
        const int32_t projectorEnd =
            std::min(projectorStart + static_cast<int32_t>(queue.projectorCount), queue.GetSize());
        for (int i = 0; i < count; ++i)
        {
            ForwardDrawSlice& slice = slices[i];
            slice = ForwardDrawSlice{loop, ranges[i].first, ranges[i].end};
            slice.projectorStart = projectorStart;
            slice.projectorEnd = projectorEnd;
            // The opaque list covers the queues 0 to 2500 and the transparent list 2501 to 4999,
            // so a projector with a key in one range isn't drawn by the other list.
            slice.low = slice.queueStart = opaque ? 0 : 2501;
            slice.high = opaque ? 2501 : 5000;
            slice.isLastSlice = i == count - 1;
            records[i] = &slice;
        }
        // Starts out as the sort's fence, so the draws wait for the sort even when no projector
        // job is put in between.
        JobFence drawFence = sortFence;
        ProjectorStartsJobData startsData{loop, slices, count};
        // A single slice already has the right start values, and without projectors there is
        // nothing to find.
        if (count >= 2 && !loop->passEntries.empty() && projectorEnd > projectorStart)
            ScheduleJobDepends(drawFence, &FindProjectorStartsJob, &startsData, sortFence);
        GetGfxDevice().ExecuteAsync(count, &ForwardDrawJob, records, nullptr, drawFence);
        // slices, records and startsData are locals of this block, and the jobs hold pointers to
        // them.
        WaitForJobFence(drawFence);
        GetGfxDevice().SetViewMatrix(context.viewMatrix);
    }
    WaitForJobFence(sortFence);
    if (camera != nullptr)
        camera->RunCameraEvent(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha,
                               context.nodeQueue);
    if ((loop->flags & kLoopGrabPass) != 0)
        ReleaseGrabTextures();
    // After the last draw and the camera event, and before the loop itself, which holds the list
    // of maps to give back.
    ReleaseForwardShadows(*loop);
    loop->Release(kMemTempJobAlloc);
}

// Tells whether two objects can share one light setup. The ambient SH is left out of the
// comparison on purpose of batching, because the draw sets it for each node anyway.
bool SameObjectLights(const ObjectLightBlock& a, const ObjectLightBlock* b)
{
    if (b == nullptr)
        return false;
    if (&a == b)
        return true;
    // Tiny rounding differences shouldn't split a batch: 0.5 and 0.5000005 count as equal.
    const auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-6f; };
    // The size checks also guard the loops below, which index both blocks by the first one's size.
    if (a.mainLight != b->mainLight || !near(a.mainLightFactor, b->mainLightFactor) || a.pixelCount != b->pixelCount ||
        a.vertexCount != b->vertexCount || !near(a.lastPixelFade, b->lastPixelFade) ||
        !near(a.lastVertexFade, b->lastVertexFade) || a.lights.size() != b->lights.size() ||
        a.factors.size() != b->factors.size())
        return false;
    for (size_t i = 0; i < a.lights.size(); ++i)
        if (a.lights[i] != b->lights[i])
            return false;
    for (size_t i = 0; i < a.factors.size(); ++i)
        if (!near(a.factors[i], b->factors[i]))
            return false;
    return true;
}

void CalculateShadowDistanceFade(float shadowDistance, float fadeRadius, float& scale, float& bias)
{
    if (fadeRadius > 0.0f && shadowDistance > 0.0f)
    {
        // The fade is a straight line over the last fifth of the distance. With distance and
        // radius both 100 the scale is 0.05 and the bias -4, which gives 0 at 80, 0.5 at 90 and 1
        // at 100; callers clamp the rest.
        scale = 5.0f / shadowDistance;
        bias = 1.0f - 5.0f * fadeRadius / shadowDistance;
    }
    else
    {
        // Also avoids dividing by a shadow distance of 0. The result is a constant 1, meaning
        // fully faded everywhere.
        scale = 0.0f;
        bias = 1.0f;
    }
}

float CalculateOcclusionBias(bool hasProxyVolume, int32_t shadowMaskMode, float distance, float fadeScale,
                             float fadeBias)
{
    if (hasProxyVolume)
        return 1.0f;
    if (shadowMaskMode != 2)
        return 0.0f;
    // The inverse of the shadow fade, used in mode 2 only. With scale 0.05 and bias -4 an object
    // at distance 70 gets 1, at 90 gets 0.5 and at 120 gets 0.
    return 1.0f - std::clamp(distance * fadeScale + fadeBias, 0.0f, 1.0f);
}

int SplitForwardDrawSlices(uint32_t entryCount, int jobCount, DrawSliceRange out[kMaxForwardDrawSlices])
{
    const uint32_t jobs = static_cast<uint32_t>(std::clamp(jobCount, 1, kMaxForwardDrawSlices));
    // The + 1 rounds up, so the slices never outnumber the jobs. 10000 entries on 4 jobs give 2501
    // per slice and a last one of 2497, provided the minimum slice size isn't larger.
    const uint32_t perJob = std::max<uint32_t>(kMinForwardEntriesPerSlice, entryCount / jobs + 1);
    int count = 0;
    uint32_t first = 0;
    // Runs at least once, so 0 entries give one empty slice; the draw needs it for the projectors
    // of an empty list.
    do
    {
        // The last slot of the array takes everything that is left, so no entry is lost and
        // nothing is written past the end.
        const uint32_t end = count == kMaxForwardDrawSlices - 1 ? entryCount : std::min(entryCount, first + perJob);
        out[count++] = DrawSliceRange{first, end};
        first = end;
    } while (first < entryCount);
    return count;
}
