#pragma once
// ComputeCheck, of the compute data: on its second Update clears `target`, the 64x64 random-write
// render texture a quad of the scene shows, to kTargetClearColor and dispatches the start-up compute
// shader's kernel "Texels" over it (ComputeDispatch, the check's one native), and reports how many
// texels it appended, so runs at each API level can be compared.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// ComputeDispatch, from ComputeCheck.api.
#include "Managed/PlayerCheck/ComputeCheck.api.h"

namespace PlayerCheck
{
// The names and sizes the compute data and its check share. Texel (x, y) of the target becomes
// (x/63, y/63, 0.5, 1); the texels whose x + y is even are appended to the buffer "Even" (its
// counter "Even_counter").
namespace ComputeCheckData
{
constexpr const char* kShaderName = "Check/Texels";
constexpr const char* kKernelName = "Texels";
constexpr const char* kResult = "Result";
constexpr const char* kEven = "Even";
constexpr int kSide = 64;
constexpr int kGroupSide = 8; // the kernel's local size in x and y
constexpr float kTargetClearColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
} // namespace ComputeCheckData

class ComputeCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ComputeCheck, TarvoEngine::GameBehaviour)
  public:
    ComputeCheck() = default;
    void Update();

    qv::Ref<TarvoEngine::RenderTexture> target;
    int32_t updates = 0;
};
} // namespace PlayerCheck
