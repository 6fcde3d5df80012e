/*
 * Ties renderers to a shared level-of-detail record and works out which levels show them.
 * Membership is kept on both sides, in the group's list and in the renderer's group pointer, so
 * changes must go through AddRenderer and RemoveRenderer.
 */
#include "Runtime/Rendering/LODGroup.h"

#include "Runtime/Rendering/Renderer.h"

#include <algorithm>

LODGroup::LODGroup(const LODGroupRecord& record)
{
    for (dynamic_array<int32_t>& level : m_Levels)
        level.set_memory_label(kMemRenderer);
    if (LODGroupManager* manager = GetLODGroupManagerPtr())
        m_RecordIndex = manager->AddRecord(record);
}

LODGroup::~LODGroup()
{
    // RemoveRenderer shrinks the list, so the loop takes the last member until none is left.
    while (!m_Renderers.empty())
        RemoveRenderer(*m_Renderers.back());
    LODGroupManager* manager = GetLODGroupManagerPtr();
    // The record is overwritten in place, which leaves the other groups' indices unchanged.
    if (manager != nullptr && m_RecordIndex > 0 && m_RecordIndex < manager->GetRecordCount())
        manager->GetRecord(m_RecordIndex) = LODGroupRecord();
}

void LODGroup::SetLevelRenderers(int level, const int32_t* instanceIDs, size_t count)
{
    if (level < 0 || level >= LODGroupRecord::kMaxLevels)
        return;
    m_Levels[level].assign(instanceIDs, instanceIDs + count);
    RefreshRenderers();
}

void LODGroup::AddRenderer(Renderer& renderer)
{
    // Keeps a renderer from being listed twice; RemoveRenderer erases only one entry.
    if (renderer.GetLODGroup() == this)
        return;
    if (LODGroup* previous = renderer.GetLODGroup())
        previous->RemoveRenderer(renderer);
    m_Renderers.push_back(&renderer);
    renderer.SetLODGroup(this);
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    auto it = std::find(m_Renderers.begin(), m_Renderers.end(), &renderer);
    if (it == m_Renderers.end())
        return;
    *it = m_Renderers.back();
    m_Renderers.pop_back();
    renderer.SetLODGroup(nullptr);
}

LODRendererMask LODGroup::GetRendererMask(const Renderer& renderer) const
{
    LODRendererMask result;
    result.groupIndex = m_RecordIndex;
    const int32_t id = renderer.GetInstanceID();
    // A renderer listed in levels 0 and 2 gets mask 1 | 4 = 5; one listed nowhere gets 0 but keeps
    // the group index.
    for (int i = 0; i < LODGroupRecord::kMaxLevels; ++i)
        if (std::find(m_Levels[i].begin(), m_Levels[i].end(), id) != m_Levels[i].end())
            result.levelMask = static_cast<uint8_t>(result.levelMask | (1u << i));
    return result;
}

void LODGroup::RefreshRenderers()
{
    for (Renderer* renderer : m_Renderers)
        renderer->SetLODGroup(this);
}
