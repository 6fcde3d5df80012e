/*
 * Decides which detail levels of each group a camera shows and how far a cross-fade between two of
 * them has run. ComputeCameraLODs finds or makes the camera's cache, Recompute turns each group's
 * distance into a metric, and SelectLevels compares it with the level ends. Masks and fades must
 * persist in the cache between calls, because CrossFadeStep reads the last mask to know which
 * change is in progress. ComputeLODFade turns a group's result into one renderer's fade.
 */
#include "Runtime/Rendering/LODGroupManager.h"

#include "Runtime/Core/Memory/StaticInitializer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
LODGroupManager* g_LODGroupManager = nullptr;

void CreateLODGroupManager(void*)
{
    if (g_LODGroupManager == nullptr)
        g_LODGroupManager = TARVO_NEW(LODGroupManager, kMemRenderer)();
}

void DestroyLODGroupManager(void*)
{
    TARVO_DELETE(g_LODGroupManager, kMemRenderer);
    g_LODGroupManager = nullptr;
}

const StaticInitRegistrar s_LODGroupManagerInit(&CreateLODGroupManager, &DestroyLODGroupManager);

// Mode codes must be compared as bits: 0x80000000 is -0.0, which equals 0.0 as a float, and the
// other two are tiny negative values.
uint32_t FadeBits(float setting)
{
    uint32_t bits;
    std::memcpy(&bits, &setting, sizeof bits);
    return bits;
}

bool IsAnimatedCrossFade(uint32_t bits)
{
    return bits == kLODCrossFadeAnimated || bits == kLODCrossFadeBothWays;
}

// Moves an animated cross-fade on by one step; false when the mask is in no state it animates.
bool CrossFadeStep(uint32_t mode, uint8_t levelBit, uint8_t& mask, float& fade, float step)
{
    if (step <= 0.0f)
        return false;
    const uint8_t m = levelBit;
    // With the mode's second bit set, arriving from the lower-index level is animated too. The
    // fade belongs to the lower bit of the pair, so here it runs down: level bit 2 with old mask 1
    // gives mask 3 and fade 1, then with step 0.25 four more calls end at mask 2 and fade 0.
    if ((mode & 2u) != 0)
    {
        const uint8_t previous = static_cast<uint8_t>(m >> 1);
        if (mask == previous)
        {
            mask = static_cast<uint8_t>(m | previous);
            fade = 1.0f;
            return true;
        }
        if (mask == static_cast<uint8_t>(m | previous))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = m;
                fade = 0.0f;
            }
            return true;
        }
    }
    // Coming from the higher-index level, the lower bit is the one arriving, so the fade climbs
    // from 0 to 1. A jump of two levels matches neither side and gives false, and the caller
    // switches at once.
    const uint8_t next = static_cast<uint8_t>((m << 1) & 0xFE);
    if (mask == next)
    {
        mask = static_cast<uint8_t>(m | next);
        fade = 0.0f;
        return true;
    }
    if (mask == static_cast<uint8_t>(m | next))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = m;
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// One group's mask and fade for `metric`, starting at level `startIndex` (bit `startBit`).
void SelectLevels(const LODGroupRecord& record, float metric, int startIndex, uint8_t startBit, float step,
                  uint8_t& mask, float& fade)
{
    if (record.forcedLevelMask != 0)
    {
        mask = static_cast<uint8_t>(record.forcedLevelMask);
        fade = 0.0f;
        return;
    }
    const int count = std::clamp(record.levelCount, 0, LODGroupRecord::kMaxLevels);
    if (startIndex >= count || metric >= record.cullValue)
    {
        if (count == 0 || !IsAnimatedCrossFade(FadeBits(record.fadeSettings[count - 1])))
        {
            mask = 0;
            fade = 0.0f;
            return;
        }
        // The last level fades out toward the bit after it.
        const uint8_t target = static_cast<uint8_t>(1u << count);
        const uint8_t last = static_cast<uint8_t>(1u << (count - 1));
        if (step > 0.0f && mask == last)
        {
            mask = static_cast<uint8_t>(last | target);
            fade = 1.0f;
        }
        else if (step > 0.0f && mask == static_cast<uint8_t>(last | target))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                // With three levels the mask rests at 8, not 0, so that CrossFadeStep takes it for
                // the next level when the group comes back and can fade the last level in.
                mask = target;
                fade = 0.0f;
            }
        }
        else
        {
            mask = target;
            fade = 0.0f;
        }
        return;
    }
    uint8_t bit = startBit;
    for (int i = startIndex; i < count; ++i, bit = static_cast<uint8_t>(bit << 1))
    {
        const float end = record.levelEnds[i];
        // The first level whose end lies beyond the metric wins; levels below startIndex are
        // skipped even when the metric falls inside them.
        if (end <= metric)
            continue;
        const float width = record.fadeSettings[i];
        const uint32_t bits = FadeBits(width);
        if (width > 0.0f)
        {
            // With end 10 and width 2, a metric of 9 is inside the fade zone: both levels show and
            // the fade is (10 - 9) / 2 = 0.5.
            if (end - metric < width)
            {
                mask = static_cast<uint8_t>(bit | (bit << 1));
                fade = (end - metric) / width;
            }
            else
            {
                mask = bit;
                fade = 0.0f;
            }
        }
        else if (bits == kLODFadeByPosition)
        {
            // When first levels are skipped the metric can lie before this start and the fade
            // turns negative; ComputeLODFade limits that to 0.
            const float start = i == 0 ? record.startValue : record.levelEnds[i - 1];
            mask = bit;
            fade = (metric - start) / (end - start);
        }
        else if (!IsAnimatedCrossFade(bits) || !CrossFadeStep(bits, bit, mask, fade, step))
        {
            mask = bit;
            fade = 0.0f;
        }
        return;
    }
    mask = 0;
    fade = 0.0f;
}
} // namespace

LODGroupManager::LODGroupManager()
{
    // Record 0 must exist before a group is added, so AddRecord answers 1 or more.
    m_Records.push_back(LODGroupRecord());
}

LODGroupManager::~LODGroupManager()
{
    while (!m_Caches.empty())
        FreeCache(m_Caches.size() - 1);
}

int LODGroupManager::AddRecord(const LODGroupRecord& record)
{
    m_Records.push_back(record);
    return GetRecordCount() - 1;
}

// Fills the gap with the last cache, so the order changes and an index held across the call may
// name another cache.
void LODGroupManager::FreeCache(size_t index)
{
    TARVO_DELETE(m_Caches[index], kMemRenderer);
    m_Caches[index] = m_Caches.back();
    m_Caches.pop_back();
}

void LODGroupManager::Recompute(const LODCullParameters& params, CameraCache& cache, float deltaTime)
{
    const size_t count = m_Records.size();
    // A cache made before records were added grows with them (new groups start without history).
    if (cache.masks.size() < count)
    {
        cache.masks.resize_initialized(count, 0);
        cache.fades.resize_initialized(count, 0.0f);
    }
    // The metric is the view height at the group's distance, divided by the bias. At 60 degrees
    // and bias 1 the factor is 2 * tan(30 degrees) = 1.155, so distance 10 gives 11.55; a bias of
    // 2 halves that and keeps detailed levels longer. In an orthographic view distance plays no
    // part.
    const float size =
        params.orthographic ? params.orthographicSize : std::tan(params.fieldOfView * 3.14159265358979f / 360.0f);
    const float factor = 2.0f * size / m_LODBias;
    const int startIndex = m_MaximumLODLevel;
    const uint8_t startBit = static_cast<uint8_t>(1u << std::clamp(m_MaximumLODLevel, 0, 7));
    const float step = deltaTime / m_FadeDuration;
    cache.masks[0] = 0;
    cache.fades[0] = 0.0f;
    for (size_t i = 1; i < count; ++i)
    {
        const LODGroupRecord& record = m_Records[i];
        float metric = factor;
        if (!params.orthographic)
        {
            const Vector3f d = params.position - record.referencePoint;
            metric = factor * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        SelectLevels(record, metric, startIndex, startBit, step, cache.masks[i], cache.fades[i]);
    }
}

LODSelection LODGroupManager::ComputeCameraLODs(const LODCullParameters& params, const void* camera, float deltaTime,
                                                double now)
{
    CameraCache* cache = nullptr;
    bool made = false;
    for (CameraCache* c : m_Caches)
        if (c->camera == camera)
        {
            cache = c;
            break;
        }
    if (cache == nullptr)
    {
        cache = TARVO_NEW(CameraCache, kMemRenderer)();
        cache->camera = camera;
        cache->masks.resize_initialized(m_Records.size(), 0);
        cache->fades.resize_initialized(m_Records.size(), 0.0f);
        m_Caches.push_back(cache);
        made = true;
    }
    // A new cache and groups added since the last computation need their masks now, whatever the
    // interval (a cache made in the first millisecond after start-up would otherwise show nothing).
    if (made || now - cache->lastComputed > kRefreshInterval || cache->masks.size() < m_Records.size())
    {
        cache->lastComputed = now;
        Recompute(params, *cache, deltaTime);
    }
    return {cache->masks.data(), cache->fades.data(), static_cast<int>(cache->masks.size())};
}

void LODGroupManager::PruneCaches(double now)
{
    // Runs backwards because FreeCache moves the last cache into slot i, and that one has already
    // been checked.
    for (size_t i = m_Caches.size(); i-- > 0;)
        if (now - m_Caches[i]->lastComputed > m_FadeDuration)
            FreeCache(i);
}

void LODGroupManager::RemoveCamera(const void* camera)
{
    for (size_t i = 0; i < m_Caches.size(); ++i)
        if (m_Caches[i]->camera == camera)
        {
            FreeCache(i);
            return;
        }
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return g_LODGroupManager;
}

// A single level answers minus its fade, at most 0; a pair answers positive shares that add up to
// 1. For group mask 6 and fade 0.25, a renderer with mask 2 gets 0.25 and one with mask 4 gets
// 0.75. A renderer in both levels stays fully shown and gets 0.
float ComputeLODFade(uint8_t rendererMask, uint8_t groupMask, float groupFade)
{
    const int bits = std::popcount(static_cast<unsigned>(groupMask));
    if (bits == 1)
        return std::min(-groupFade, 0.0f);
    if ((rendererMask & groupMask) == groupMask || bits > 2)
        return 0.0f;
    // Keeps the share off 0, 0.5 and 1, so a renderer in mid-fade never answers the 0 of an
    // unfaded one.
    const float clamped =
        groupFade <= 0.5f ? std::clamp(groupFade, 0.001f, 0.499f) : std::clamp(groupFade, 0.501f, 0.999f);
    const unsigned highest = std::bit_floor(static_cast<unsigned>(groupMask));
    const unsigned below = highest >> 1;
    return (rendererMask & below) != 0 ? clamped : 1.0f - clamped;
}
