// The culling group's natives: Dispose and the finalizer's complaint about a group never disposed.
#include "Managed/TarvoEngine/CullingGroup.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Cameras/CullingGroup.h"
#include "Runtime/Core/Logging/Log.h"

// The managed group's first field holds the engine one.
namespace
{
// Zeroed before the free: a finalizer after an explicit Dispose finds nothing to free.
void FreeCullingGroupOf(TarvoEngine::CullingGroup& group)
{
    CullingGroup* native = static_cast<CullingGroup*>(group.GetNative());
    group.SetNativeOperation(0);
    DestroyCullingGroup(native);
}
} // namespace

void CullingGroup_Dispose(qv::Ref<TarvoEngine::CullingGroup> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    FreeCullingGroupOf(*self);
}

void CullingGroup_FinalizerFailure(qv::Ref<TarvoEngine::CullingGroup> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    FreeCullingGroupOf(*self);
}

// The native adaptors and tables generated from CullingGroup.api.
#include "Managed/TarvoEngine/CullingGroup.natives.inc"
