/*
 * The second Update dispatches the compute work once and logs the number of appended texels that
 * it returns.
 */
#include "Managed/PlayerCheck/ComputeCheck.h"

#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::ComputeCheck, "PlayerCheck", "ComputeCheck")
{
    t.Field("target", &ComputeCheck::target);
    t.Method<&ComputeCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void ComputeCheck::Update()
{
    if (++updates != 2)
        return;
    // A negative result skips the report. Half of the 64 x 64 texels have an even x + y, so a full
    // run appends 2048.
    const int32_t appended = ComputeDispatch::DispatchTexels(target);
    if (appended >= 0)
        PrintToConsole("ComputeCheck: Texels wrote the 64x64 target and appended %d texels\n", appended);
}
} // namespace PlayerCheck

#include "Managed/PlayerCheck/ComputeCheck.api.inc"
