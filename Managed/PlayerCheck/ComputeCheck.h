#pragma once
// ComputeCheck, of the compute data: on its second Update dispatches the start-up compute shader's
// kernel "Texels" over a new 64x64 random-write render texture (ComputeDispatch, the check's one
// native) and reports how many texels it appended, so runs at each API level can be compared.
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// ComputeDispatch, from ComputeCheck.api.
#include "Managed/PlayerCheck/ComputeCheck.api.h"

namespace PlayerCheck
{
class ComputeCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ComputeCheck, TarvoEngine::GameBehaviour)
  public:
    ComputeCheck() = default;
    void Update();

    int32_t updates = 0;
};
} // namespace PlayerCheck
