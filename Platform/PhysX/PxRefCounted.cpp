// Reference counting of cooked meshes: the creator and every shape using a mesh hold a reference.
#include "Platform/PhysX/PxMeshes.h"

namespace physx
{
void PxRefCounted::release()
{
    if (m_References.fetch_sub(1) != 1)
        return;
    // Kit objects come from PxNew: the block starts at the most derived object, whose destructor
    // the virtual one reaches.
    void* block = dynamic_cast<void*>(this);
    this->~PxRefCounted();
    PxDeallocate(block);
}
} // namespace physx
