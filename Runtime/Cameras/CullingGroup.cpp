#include "Runtime/Cameras/CullingGroup.h"

#include "Runtime/Core/Memory/MemoryManager.h"

CullingGroup::CullingGroup() : m_PendingEvents(kMemCulling) {}

CullingGroup::~CullingGroup() = default;

CullingGroup* CreateCullingGroup()
{
    return TARVO_NEW(CullingGroup, kMemCulling)();
}

void DestroyCullingGroup(CullingGroup* group)
{
    if (group != nullptr)
        TARVO_DELETE(group, kMemCulling);
}
