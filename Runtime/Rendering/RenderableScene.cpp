/*
 * Stores the registered renderers in four parallel arrays (entries, bounds, visibility bits,
 * update frames) that grow and shrink together, so one handle indexes them all. NotifyVisible
 * turns culling's indices into visibility bits and sends became-visible; NotifyInvisibleAndShift
 * then sends became-invisible, ages the bits and drains the queues. Both hold the lock while they
 * call renderers, so an addition or removal made inside such a call lands in the pending lists.
 * ApplyPendingChanges works only when unlocked and hands queued renderers back through
 * RegisterAfterDeferral.
 */
#include "Runtime/Rendering/RenderableScene.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
RenderableScene* g_RenderableScene = nullptr;

void CreateRenderableScene(void*)
{
    if (g_RenderableScene == nullptr)
        g_RenderableScene = TARVO_NEW(RenderableScene, kMemRenderer)();
}

void DestroyRenderableScene(void*)
{
    TARVO_DELETE(g_RenderableScene, kMemRenderer);
    g_RenderableScene = nullptr;
}

const StaticInitRegistrar s_RenderableSceneInit(&CreateRenderableScene, &DestroyRenderableScene);

// The pending-removal flag keeps a queued entry out of the notifications: its renderer may be gone
// by the time the queue is applied.
bool IsLiveEntry(const SceneEntry& e)
{
    return e.renderer != nullptr && (e.flagsWord & kSceneEntryRemovalPending) == 0;
}
} // namespace

RenderableScene::RenderableScene()
    : m_IntermediateEntries(kMemDynamicArray), m_IntermediateBounds(kMemDynamicArray), m_PendingAdds(kMemDynamicArray),
      m_PendingRemovals(kMemDynamicArray), m_Entries(kMemDynamicArray), m_Bounds(kMemDynamicArray),
      m_Visibility(kMemDynamicArray), m_UpdateFrames(kMemDynamicArray)
{
}

RenderableScene::~RenderableScene() = default;

int RenderableScene::AddEntry(BaseRenderer* renderer, uint32_t layer)
{
    // The handle is the size before the push. All four arrays must be extended here, and cut
    // together in RemoveEntryUnlocked, or handles would address the data of another renderer.
    const int handle = static_cast<int>(m_Entries.size());
    m_Entries.push_back(SceneEntry{renderer, layer, -1, 0, 0});
    m_Bounds.push_back(AABB::Zero());
    m_Visibility.push_back(0);
    m_UpdateFrames.push_back(-1); // joining renderers start over (Renderer::AddToScene)
    return handle;
}

int RenderableScene::AddRenderer(BaseRenderer& renderer)
{
    if (!IsLocked())
    {
        const int handle = AddEntry(&renderer, renderer.GetLayer());
        renderer.m_SceneHandle = handle;
        return handle;
    }
    // A renderer has at most one live record, so a repeated request reuses it. Cancelled records
    // hold null and do not match.
    PendingAdd* pending = nullptr;
    for (size_t i = m_PendingAdds.size(); i-- > 0;)
    {
        if (m_PendingAdds[i].renderer == &renderer)
        {
            pending = &m_PendingAdds[i];
            break;
        }
    }
    if (pending == nullptr)
    {
        m_PendingAdds.push_back(PendingAdd{&renderer, true});
        pending = &m_PendingAdds.back();
    }
    // A queued removal of the same renderer must be applied before this addition, otherwise the
    // renderer would own two entries for a while. m_Entries still names it, because a locked
    // removal leaves the entry in place.
    pending->addFirst = true;
    for (int32_t handle : m_PendingRemovals)
    {
        if (m_Entries[static_cast<size_t>(handle)].renderer == &renderer)
            pending->addFirst = false;
    }
    return -1;
}

BaseRenderer* RenderableScene::RemoveRenderer(int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Entries.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneEntry& entry = m_Entries[static_cast<size_t>(handle)];
    // Read before the removal, which may move another entry into this slot.
    BaseRenderer* renderer = entry.renderer;
    if (IsLocked())
    {
        for (PendingAdd& p : m_PendingAdds)
        {
            if (p.renderer != nullptr && p.renderer->m_SceneHandle == handle)
            {
                p.renderer = nullptr;
                break;
            }
        }
        entry.flagsWord |= kSceneEntryRemovalPending;
        // A handle is queued once: applying it twice would remove whichever entry had been moved
        // into the slot.
        if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
            m_PendingRemovals.push_back(handle);
    }
    else
        RemoveEntryUnlocked(handle);
    if (renderer != nullptr && renderer->m_SceneHandle == handle)
        renderer->m_SceneHandle = -1;
    return renderer;
}

void RenderableScene::RemoveEntryUnlocked(int handle)
{
    const size_t index = static_cast<size_t>(handle);
    // Static entries are reported by absolute index, so such a slot is emptied instead of filled
    // from the end.
    if (index < GetStaticCount())
    {
        m_Visibility[index] = 0;
        m_UpdateFrames[index] = -1;
        m_Entries[index].renderer = nullptr;
        return;
    }
    const size_t last = m_Entries.size() - 1;
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        m_Bounds[index] = m_Bounds[last];
        m_Visibility[index] = m_Visibility[last];
        m_UpdateFrames[index] = m_UpdateFrames[last];
        // The moved renderer must learn its new index, or its next removal would hit the wrong
        // entry. With entries 0 to 4, removing 1 puts entry 4 into slot 1 and sets that renderer's
        // handle to 1.
        if (BaseRenderer* moved = m_Entries[index].renderer)
            moved->m_SceneHandle = handle;
    }
    m_Entries.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    m_UpdateFrames.pop_back();
}

void RenderableScene::CancelPendingAdd(const BaseRenderer& renderer)
{
    for (PendingAdd& p : m_PendingAdds)
    {
        if (p.renderer == &renderer)
        {
            // Emptied, not erased, so the index walk in ApplyPendingChanges stays valid if this is
            // called from within it.
            p.renderer = nullptr;
            return;
        }
    }
}

void RenderableScene::ApplyPendingChanges()
{
    if (IsLocked())
        return;
    // Registering again may queue nothing (the scene is unlocked) but may remove entries: walk by
    // index over a list that only this function empties.
    for (size_t i = 0; i < m_PendingAdds.size(); ++i)
    {
        if (m_PendingAdds[i].addFirst && m_PendingAdds[i].renderer != nullptr)
        {
            BaseRenderer* renderer = m_PendingAdds[i].renderer;
            m_PendingAdds[i].renderer = nullptr;
            renderer->RegisterAfterDeferral();
        }
    }
    // Largest handle first: swapping the last entry in never moves one still to be removed.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    // With six entries and removals 2 and 5, handle 5 is popped first and entry 4 then fills slot
    // 2. In ascending order entry 5 would move into slot 2 and handle 5 would no longer exist.
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
        RemoveEntryUnlocked(m_PendingRemovals[i]);
    m_PendingRemovals.clear();
    for (size_t i = 0; i < m_PendingAdds.size(); ++i)
    {
        if (!m_PendingAdds[i].addFirst && m_PendingAdds[i].renderer != nullptr)
        {
            BaseRenderer* renderer = m_PendingAdds[i].renderer;
            m_PendingAdds[i].renderer = nullptr;
            renderer->RegisterAfterDeferral();
        }
    }
    m_PendingAdds.clear();
}

void RenderableScene::NotifyVisible(const int32_t* staticVisible, size_t staticCount, const int32_t* dynamicVisible,
                                    size_t dynamicCount)
{
    const size_t entryCount = m_Entries.size();
    for (size_t i = 0; i < staticCount; ++i)
    {
        const size_t index = static_cast<size_t>(staticVisible[i]);
        if (index < entryCount)
            m_Visibility[index] |= kVisibleThisFrame;
    }
    const size_t firstDynamic = GetStaticCount();
    for (size_t i = 0; i < dynamicCount; ++i)
    {
        const size_t index = firstDynamic + static_cast<size_t>(dynamicVisible[i]);
        if (index < entryCount)
            m_Visibility[index] |= kVisibleThisFrame;
    }
    BeginIteration();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Exactly 1 means seen this frame, not seen in the previous one and not yet told. 3 was
        // visible before, and 5 was already told by an earlier call this frame.
        if (m_Visibility[i] != kVisibleThisFrame || !IsLiveEntry(m_Entries[i]))
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        m_Entries[i].renderer->RendererBecameVisible();
    }
    EndIteration();
}

void RenderableScene::NotifyInvisibleAndShift()
{
    BeginIteration();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Visibility[i] == kVisiblePreviousFrame && IsLiveEntry(m_Entries[i]))
            m_Entries[i].renderer->RendererBecameInvisible();
    }
    // Runs after the calls above, which need the old bits. This frame's bit becomes the previous
    // one and the rest is dropped: 5 and 3 become 2, 2 becomes 0.
    for (uint8_t& v : m_Visibility)
        v = static_cast<uint8_t>((v & kVisibleThisFrame) << 1);
    // Unlocked first, since ApplyPendingChanges returns at once under a lock.
    EndIteration();
    ApplyPendingChanges();
}

void RenderableScene::UpdatePreviousFrameDataFor(int32_t frame)
{
    // Few entries match (those that moved in that frame and not since): the frames are compared
    // eight at a time.
    const size_t n = m_Entries.size();
    const int32_t* frames = m_UpdateFrames.data();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(frame);
    for (; i + 8 <= n; i += 8)
    {
        const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + i)), wanted);
        const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + i + 4)), wanted);
        // A matching lane compares to all ones, so a zero mask rules out all eight entries at
        // once.
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0)
            continue;
        for (size_t k = i; k < i + 8; ++k)
            if (frames[k] == frame && IsLiveEntry(m_Entries[k]))
                m_Entries[k].renderer->UpdatePreviousFrameData();
    }
#endif
    // Handles the tail, or the whole array without SSE2: with 19 entries the blocks cover 0 to 15
    // and this loop 16 to 18.
    for (; i < n; ++i)
    {
        if (frames[i] == frame && IsLiveEntry(m_Entries[i]))
            m_Entries[i].renderer->UpdatePreviousFrameData();
    }
}

RenderableScene* GetRenderableScenePtr()
{
    return g_RenderableScene;
}

RenderableScene& GetRenderableScene()
{
    return *g_RenderableScene;
}

void SetRenderableScene(RenderableScene* scene)
{
    // The replaced scene is not deleted here, and clean-up deletes whichever scene is installed
    // then.
    g_RenderableScene = scene;
}

void RendererVisibilityStep()
{
    if (g_RenderableScene != nullptr)
        g_RenderableScene->NotifyInvisibleAndShift();
}
