// Reference counting of cooked meshes: the creator and every shape using a mesh hold a reference.
#include "Platform/PhysX/PxMeshes.h"

namespace physx
{
void PxRefCounted::release()
{
    if (--m_References == 0)
    {
        // Kit objects come from PxNew: destroy the whole object, then give back its block.
        this->~PxRefCounted();
        PxDeallocate(this);
    }
}
} // namespace physx
