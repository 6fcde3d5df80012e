#include "Runtime/ShaderData/DynamicPropertySheet.h"

#include <cstring>

DynamicPropertySheet::DynamicPropertySheet(MemLabel label) : ShaderPropertySheet(label), m_Pending(label) {}

uint8_t* DynamicPropertySheet::AddPendingProperty(int32_t id, ShaderPropertyType type, int arraySize)
{
    if (type != kShaderPropFloat && type != kShaderPropVector && type != kShaderPropMatrix)
        return nullptr;
    uint32_t desc = 0;
    if (!ReserveValue(id, type, arraySize, desc))
        return nullptr;
    m_Pending.push_back(PendingProperty{type, id, desc});
    return m_Values.data() + (desc & kShaderPropDescOffsetMask);
}

void DynamicPropertySheet::FlushPendingProperties()
{
    if (m_Pending.empty())
        return;
    int added[kShaderPropTypeCount] = {};
    for (const PendingProperty& p : m_Pending)
        ++added[p.type];
    const int oldTotal = m_TypeStart[kShaderPropTypeCount];
    const size_t total = static_cast<size_t>(oldTotal) + m_Pending.size();
    m_Names.resize_uninitialized(total);
    m_Descs.resize_uninitialized(total);
    // New group starts, and where each type's pending entries go (after its old properties).
    int start[kShaderPropTypeCount + 1];
    int insert[kShaderPropTypeCount];
    int p = 0;
    for (int t = 0; t < kShaderPropTypeCount; ++t)
    {
        start[t] = p;
        p += m_TypeStart[t + 1] - m_TypeStart[t];
        insert[t] = p;
        p += added[t];
    }
    start[kShaderPropTypeCount] = p;
    // Groups only move towards the end: from the last group to the first nothing is overwritten.
    for (int t = kShaderPropTypeCount - 1; t >= 0; --t)
    {
        const int from = m_TypeStart[t];
        const int count = m_TypeStart[t + 1] - from;
        if (from == start[t] || count == 0)
            continue;
        std::memmove(m_Names.data() + start[t], m_Names.data() + from, static_cast<size_t>(count) * sizeof(int32_t));
        std::memmove(m_Descs.data() + start[t], m_Descs.data() + from, static_cast<size_t>(count) * sizeof(uint32_t));
    }
    for (int t = 0; t <= kShaderPropTypeCount; ++t)
        m_TypeStart[t] = start[t];
    for (const PendingProperty& pending : m_Pending)
    {
        const int at = insert[pending.type]++;
        m_Names[static_cast<size_t>(at)] = pending.id;
        m_Descs[static_cast<size_t>(at)] = pending.desc;
    }
    m_Pending.clear();
}

void DynamicPropertySheet::Clear(bool keepMemory)
{
    ShaderPropertySheet::Clear(keepMemory);
    m_Pending.clear();
}
