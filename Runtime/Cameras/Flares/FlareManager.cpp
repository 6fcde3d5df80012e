/*
 * Stores the flares and halos that lights register and works out how visible each flare is to each
 * camera. Lights reach it through a table of functions that forward to two global managers. A
 * flare handle is a slot index shared by the record list and the per-camera visibility arrays,
 * while a halo handle is a number searched for in a list. Once per flare draw, Update projects the
 * flares in use, runs visibility jobs in small blocks and waits for them. The last part builds the
 * halo vertices that the draw jobs request.
 */
#include "Runtime/Cameras/Flares/FlareManager.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// The flare manager is created on first use, the halo manager only by CreateHaloManager. That is
// why the halo functions below test for null and the flare ones do not.
FlareManager* g_FlareManager = nullptr;
HaloManager* g_HaloManager = nullptr;

constexpr int kFlaresPerBlock = 10;
constexpr float kDirectionalRayLength = 10000.0f;

// One job's share of the work. It points into an array owned by Update, which has to outlive the
// job.
struct FlareVisibilityBlock
{
    const FlareVisibilityItem* items;
    int count;
    Vector3f cameraPosition;
    float farClip;
    float deltaTime;
};

void FlareVisibilityJob(void* data, unsigned index)
{
    const FlareVisibilityBlock& block = static_cast<const FlareVisibilityBlock*>(data)[index];
    FlareManager::UpdateVisibility(block.items, block.count, block.cameraPosition, block.farClip, block.deltaTime);
}

// Gamma-encoded byte to linear (the flare and halo colours in a linear colour space).
uint8_t GammaByteToLinear(uint8_t value)
{
    const float x = value / 255.0f;
    const float l = x <= 0.04045f ? x / 12.92f : (x < 1.0f ? std::pow((x + 0.055f) / 1.055f, 2.4f) : 1.0f);
    return static_cast<uint8_t>(std::clamp(l, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Converts red, green and blue and keeps the top byte, alpha, as it is: 0x80808080 becomes
// 0x80373737.
uint32_t ToLinear(uint32_t color)
{
    const uint32_t r = GammaByteToLinear(color & 0xFF), g = GammaByteToLinear((color >> 8) & 0xFF),
                   b = GammaByteToLinear((color >> 16) & 0xFF);
    return r | (g << 8) | (b << 16) | (color & 0xFF000000u);
}

// ---- The light seams ----

int32_t AddHaloThunk()
{
    // Without a manager the result is 0, which is never a real halo handle because those start at
    // 1.
    return g_HaloManager != nullptr ? g_HaloManager->AddHalo() : 0;
}

void UpdateHaloThunk(int32_t handle, const Vector3f& position, uint32_t color, uint32_t layerMask, Light*, float size)
{
    if (g_HaloManager != nullptr)
        g_HaloManager->UpdateHalo(handle, position, color, layerMask, size);
}

void DeleteHaloThunk(int32_t handle)
{
    if (g_HaloManager != nullptr)
        g_HaloManager->DeleteHalo(handle);
}

int32_t AddFlareThunk()
{
    return GetFlareManager().AddFlare();
}

void UpdateFlareThunk(int32_t handle, int32_t flareInstanceID, const Vector3f& positionOrDirection, bool directional,
                      const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float strength,
                      float fadeSpeed)
{
    GetFlareManager().UpdateFlare(handle, flareInstanceID, positionOrDirection, directional, color, layerMask,
                                  ignoreLayers, strength, fadeSpeed);
}

void DeleteFlareThunk(int32_t handle)
{
    GetFlareManager().DeleteFlare(handle);
}

// DestroyFlareManager compares against this table's address to tell whether it is the one
// installed.
const LightHaloFlareRegistry kRegistry = {&AddHaloThunk,  &UpdateHaloThunk,  &DeleteHaloThunk,
                                          &AddFlareThunk, &UpdateFlareThunk, &DeleteFlareThunk};
} // namespace

// ---- Flares ----

bool FlareManager::IsValidHandle(int32_t handle) const
{
    // Tests the range only, so a deleted slot still passes. Callers must drop a handle once they
    // delete it, because UpdateFlare would mark the slot as used again.
    if (handle >= 0 && static_cast<size_t>(handle) < m_Flares.size())
        return true;
    WarningFormat("Flare handle %d is not registered; ignored.", handle);
    return false;
}

int32_t FlareManager::AddFlare()
{
    // Reuses the first free slot. Slots are never erased, so existing handles stay valid.
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].inUse)
        {
            m_Flares[i].inUse = true;
            // Clears what the slot's previous flare left behind, so the new one fades in from zero
            // for every camera.
            for (auto& [camera, visibility] : m_Visibility)
                if (i < visibility.size())
                    visibility[i] = 0.0f;
            return static_cast<int32_t>(i);
        }
    m_Flares.push_back(FlareRecord());
    // Keeps the visibility arrays in step with the record list.
    for (auto& [camera, visibility] : m_Visibility)
        visibility.push_back(0.0f);
    return static_cast<int32_t>(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int32_t handle, int32_t flareInstanceID, const Vector3f& positionOrDirection,
                               bool directional, const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers,
                               float brightness, float fadeSpeed)
{
    if (!IsValidHandle(handle))
        return;
    // Replaces the whole record and leaves visibility alone, so a moving or recoloured flare
    // continues its fade. The final `true` keeps the slot in use.
    m_Flares[static_cast<size_t>(handle)] = {color,      positionOrDirection, flareInstanceID, layerMask, ignoreLayers,
                                             brightness, fadeSpeed,           directional,     true};
}

void FlareManager::DeleteFlare(int32_t handle)
{
    if (IsValidHandle(handle))
        m_Flares[static_cast<size_t>(handle)].inUse = false;
}

void FlareManager::AddCamera(const Camera& camera)
{
    dynamic_array<float>& visibility = m_Visibility[camera.GetInstanceID()];
    // Replaces any earlier array for this camera, so its flares start again from zero visibility.
    visibility = dynamic_array<float>(kMemRenderer);
    visibility.resize_initialized(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Visibility.erase(camera.GetInstanceID());
}

const dynamic_array<float>* FlareManager::GetVisibility(int32_t cameraInstanceID) const
{
    auto it = m_Visibility.find(cameraInstanceID);
    // The pointer leads into the map, so do not keep it across AddCamera or RemoveCamera.
    return it != m_Visibility.end() ? &it->second : nullptr;
}

// Moves each item's visibility one step towards 1 or 0. Jobs run it at the same time on different
// blocks, which works because it writes only through the items' own visibility pointers.
void FlareManager::UpdateVisibility(const FlareVisibilityItem* items, int count, const Vector3f& cameraPosition,
                                    float farClip, float deltaTime)
{
    IRaycast* raycast = GetRaycastInterface();
    for (int i = 0; i < count; ++i)
    {
        const FlareVisibilityItem& item = items[i];
        const FlareRecord& r = *item.record;
        float target = 0.0f;
        const Vector3f& v = item.viewport;
        const bool onScreen = v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
        // A directional light has no position, so the far plane does not limit it.
        if ((r.directional || v.z < farClip) && onScreen)
        {
            target = 1.0f;
            // Without a raycast interface nothing can hide a flare that is on screen.
            if (raycast != nullptr)
            {
                Vector3f direction = r.directional ? -r.position : r.position - cameraPosition;
                const float length = Magnitude(direction);
                const float distance = r.directional ? kDirectionalRayLength : length;
                // A light practically at the camera gives no direction to normalise; no ray is
                // cast and the flare counts as visible.
                if (length > 1e-5f)
                {
                    direction = direction / length;
                    RaycastHit hit;
                    // The layers to ignore are inverted into the layers to hit, and any hit up to
                    // the light hides the flare.
                    if (raycast->Raycast(cameraPosition, direction, hit, distance,
                                         static_cast<int32_t>(~r.ignoreLayers), kQueryTriggerUseGlobal))
                        target = 0.0f;
                }
            }
        }
        // Fading out takes twice as long as fading in. Speed 3 and a frame of 0.1 s give a step of
        // 0.3: up through 0.3, 0.6 and 0.9 to a clamped 1, down by 0.15 per update.
        const float step = r.fadeSpeed * deltaTime;
        float& value = *item.visibility;
        if (target > value)
            value = std::min(value + step, 1.0f);
        else if (target < value)
            value = std::max(value - step * 0.5f, 0.0f);
    }
}

void FlareManager::Update(Camera& camera)
{
    auto it = m_Visibility.find(camera.GetInstanceID());
    if (it == m_Visibility.end())
        return;
    dynamic_array<float>& visibility = it->second;
    // Has to happen before the loop takes addresses of elements, since growing the array may move
    // them.
    visibility.resize_initialized(m_Flares.size(), 0.0f);
    const Vector3f cameraPosition = camera.GetPosition();
    dynamic_array<FlareVisibilityItem> items(kMemTempJobAlloc);
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& r = m_Flares[i];
        if (!r.inUse)
            continue;
        const Vector3f world = r.directional ? cameraPosition + r.position : r.position;
        items.push_back({&r, camera.WorldToViewportPoint(world), &visibility[i]});
    }
    if (items.empty())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager a full second is assumed, so fades move in large steps.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 1.0f;
    dynamic_array<FlareVisibilityBlock> blocks(kMemTempJobAlloc);
    // Blocks point into `items`, so they are made after it has stopped growing. 25 flares make
    // blocks of 10, 10 and 5.
    for (size_t at = 0; at < items.size(); at += kFlaresPerBlock)
        blocks.push_back({items.data() + at, static_cast<int>(std::min<size_t>(kFlaresPerBlock, items.size() - at)),
                          cameraPosition, camera.GetFar(), deltaTime});
    JobFence fence;
    ScheduleJobForEach(fence, &FlareVisibilityJob, blocks.data(), static_cast<unsigned>(blocks.size()), nullptr);
    // The wait is required: the jobs use the local arrays and the manager's records, and the
    // caller reads the visibility right afterwards.
    WaitForJobFence(fence);
}

FlareManager& GetFlareManager()
{
    if (g_FlareManager == nullptr)
        g_FlareManager = TARVO_NEW(FlareManager, kMemRenderer)();
    return *g_FlareManager;
}

FlareManager* GetFlareManagerPtr()
{
    return g_FlareManager;
}

void DestroyFlareManager()
{
    // Detached before the delete, because a later flare call through the table would create a new
    // manager. A table installed by someone else is left in place.
    if (GetLightHaloFlareRegistry() == &kRegistry)
        SetLightHaloFlareRegistry(nullptr);
    TARVO_DELETE(g_FlareManager, kMemRenderer);
    g_FlareManager = nullptr;
}

// ---- Halos ----

int32_t HaloManager::AddHalo()
{
    HaloRecord record;
    // New halos are appended and deletion keeps the order, so the last handle is the highest and
    // adding 1 gives one not in use. With 1, 2, 3, deleting 2 makes the next handle 4; deleting 3
    // makes it 3 again.
    record.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(record);
    return record.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, uint32_t color, uint32_t layerMask, float size)
{
    for (HaloRecord& h : m_Halos)
        if (h.handle == handle)
        {
            // The view position is not set here; CollectHaloBatches computes it for each camera.
            h.position = position;
            h.color = color;
            h.layerMask = layerMask;
            h.size = size;
            return;
        }
    WarningFormat("Halo handle %d is not registered; ignored.", handle);
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            m_Halos.erase(m_Halos.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    WarningFormat("Halo handle %d is not registered; ignored.", handle);
}

HaloManager* GetHaloManagerPtr()
{
    return g_HaloManager;
}

void CreateHaloManager()
{
    if (g_HaloManager == nullptr)
        g_HaloManager = TARVO_NEW(HaloManager, kMemRenderer)();
}

void DestroyHaloManager()
{
    TARVO_DELETE(g_HaloManager, kMemRenderer);
    // Back to null, so the halo functions do nothing until the manager is created again.
    g_HaloManager = nullptr;
}

void BuildHaloQuads(const HaloRecord* halos, int count, bool linearColorSpace, FlareVertex* out)
{
    // The ring L, BL, B, BR, R, TR, T, TL, L: offsets in sizes and texture coordinates.
    static const float kRing[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0},
                                      {1, -1, 1, 0},    {1, 0, 1, 0.5f}, {1, 1, 1, 1},
                                      {0, 1, 0.5f, 1},  {-1, 1, 0, 1},   {-1, 0, 0, 0.5f}};
    FlareVertex* v = out;
    for (int h = 0; h < count; ++h)
    {
        const HaloRecord& halo = halos[h];
        const Vector3f& p = halo.viewPosition;
        const float s = halo.size;
        uint32_t color = halo.color;
        // Halos nearer than twice their size fade out, reaching almost nothing at one size. This
        // also keeps a size of 0 at z <= 0 away from the division below.
        if (!(p.z <= -2.0f * s))
        {
            // At z = -1.5 sizes t is 128, so the scale is 129 of 256, about half. At -2 sizes it
            // is 256, which leaves the colour unchanged and joins the unfaded range without a
            // jump.
            const float t = -255.0f * p.z / s - 255.0f + 0.5f;
            int k = static_cast<int>(t); // floor without a library call
            k -= t < static_cast<float>(k) ? 1 : 0;
            ++k;
            const uint32_t scale = static_cast<uint32_t>(std::clamp(k, 0, 256));
            color = ((color & 0xFFu) * scale / 256u) | (((color >> 8) & 0xFFu) * scale / 256u) << 8 |
                    (((color >> 16) & 0xFFu) * scale / 256u) << 16 | ((color >> 24) * scale / 256u) << 24;
        }
        // Conversion follows the fade, so the fade acts on the gamma-encoded bytes.
        if (linearColorSpace)
            color = ToLinear(color);
        // C, C, then (ring point, C) around, then C: 21 vertices joining the next halo's strip.
        const FlareVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * s), color, 0.5f, 0.5f};
        *v++ = centre;
        *v++ = centre;
        // The ring has 9 entries, its first point repeated to close it, so a halo takes 2 + 9 * 2
        // + 1 = 21 vertices. That must equal kHaloVertexCount, from which the job works out how
        // many halos to build. The centre sits a third of a size nearer the camera than the ring.
        for (const float* r : kRing)
        {
            *v++ = {Vector3f(p.x + r[0] * s, p.y + r[1] * s, p.z), color, r[2], r[3]};
            *v++ = centre;
        }
        *v++ = centre;
    }
}

void InstallFlareAndHaloRegistries()
{
    // Can run before the halo manager exists, since the halo functions check for it on each call.
    SetLightHaloFlareRegistry(&kRegistry);
}
