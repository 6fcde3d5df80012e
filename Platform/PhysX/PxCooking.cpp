// The cooking object: checks its version and writes cooked meshes to the caller's stream.
#include "Platform/PhysX/PxCooking.h"

#include "Platform/PhysX/Internal/MeshCooking.h"

namespace physx
{
namespace
{
bool WriteCookedBytes(PxOutputStream& stream, const std::vector<PxU8>& bytes)
{
    return stream.write(bytes.data(), static_cast<PxU32>(bytes.size())) == bytes.size();
}

void ReportCookingError(const std::string& message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "cooking: %s", message.c_str());
}
} // namespace

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
    {
        foundation.report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                          "PxCreateCooking: version 0x%08x is not 0x%08x", version, PX_PHYSICS_VERSION);
        return nullptr;
    }
    // The constructor is private to this function, so PxNew cannot reach it.
    void* memory = PxAllocate(sizeof(PxCooking), "PxCooking");
    return memory ? new (memory) PxCooking(params) : nullptr;
}

void PxCooking::release()
{
    PxDelete(this);
}

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const
{
    std::vector<PxU8> bytes;
    std::string error;
    if (!cooking::CookTriangleMesh(desc, bytes, error))
    {
        ReportCookingError(error);
        return false;
    }
    return WriteCookedBytes(stream, bytes);
}

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream,
                               PxConvexMeshCookingResult::Enum* condition) const
{
    std::vector<PxU8> bytes;
    std::string error;
    PxConvexMeshCookingResult::Enum result;
    const bool cooked = cooking::CookConvexMesh(desc, m_Params, bytes, result, error);
    if (condition)
        *condition = result;
    if (!cooked)
    {
        ReportCookingError(error);
        return false;
    }
    return WriteCookedBytes(stream, bytes);
}
} // namespace physx
