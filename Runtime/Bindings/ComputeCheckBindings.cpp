// The native of the compute check's ComputeDispatch (Managed/PlayerCheck/ComputeCheck.api).
#include "Managed/PlayerCheck/ComputeCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"

#include <vector>

namespace
{
using namespace PlayerCheck::ComputeCheckData;

// Goes through the loaded ComputeShader objects and takes the first whose name equals kShaderName;
// null when none matches, which the caller turns into an error and -1.
ComputeShader* FindTexelsShader()
{
    std::vector<Object*> shaders;
    FindObjectsOfType(TypeOf<ComputeShader>(), shaders, true);
    for (Object* shader : shaders)
        if (core::string(static_cast<ComputeShader*>(shader)->GetName()) == kShaderName)
            return static_cast<ComputeShader*>(shader);
    return nullptr;
}
// The target's corner and middle texels as read back, for the player case to hold to the kernel's formula.
void LogTexels(RenderTexture& target)
{
    // Four bytes per texel in rows of kSide: for a side of 64 that is 16384 bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
    RenderTexture::SetActive(&target);
    // The readback takes its pixels from the active target, so it has to run between the two
    // SetActive calls. Its result is kept rather than tested at once, so that the target is
    // deactivated on failure too.
    const bool read = GetGfxDevice().ReadbackScreenPixels(0, 0, kSide, kSide, rgba.data());
    RenderTexture::SetActive(nullptr);
    if (!read)
    {
        ErrorString("ComputeCheck: the random-write target cannot be read back");
        return;
    }
    static const int kAt[][2] = {{0, 0}, {63, 0}, {0, 63}, {32, 32}, {63, 63}};
    for (const auto& at : kAt)
    {
        // Row-major offset: (32, 32) starts at byte (32 * 64 + 32) * 4 = 8320, and (63, 63) at
        // 16380, the last texel of the buffer.
        const uint8_t* t = &rgba[(static_cast<size_t>(at[1]) * kSide + at[0]) * 4];
        PrintToConsole("ComputeCheck: texel (%d, %d) RGBA8 (%d, %d, %d, %d)\n", at[0], at[1], t[0], t[1], t[2], t[3]);
    }
}
// The target cleared to kTargetClearColor, which the quad shows where no dispatch writes it.
bool ClearTarget(RenderTexture& target)
{
    if (!target.CreateIfNeeded())
        return false;
    RenderTexture::SetActive(&target);
    GetGfxDevice().Clear(kGfxClearColor, kTargetClearColor, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    return true;
}
} // namespace

// Returns how many elements the kernel appended to the buffer bound as kEven, or -1 for any
// failure, so 0 is a valid count and not an error.
int32_t ComputeDispatch_DispatchTexels(qv::Ref<TarvoEngine::RenderTexture> targetArgument)
{
    ComputeShader* shader = FindTexelsShader();
    RenderTexture* target = NativeArgumentOrNull<RenderTexture>(targetArgument);
    if (shader == nullptr || target == nullptr)
    {
        ErrorString(shader == nullptr ? "ComputeCheck: no compute shader Check/Texels is loaded"
                                      : "ComputeCheck: no target to dispatch over");
        return -1;
    }
    // The size is tested before ClearTarget runs, so a target of another size is refused with its
    // contents untouched. The group counts and the buffer in LogTexels are both computed from
    // kSide and rely on this match.
    if (target->GetWidth() != kSide || target->GetHeight() != kSide || !ClearTarget(*target))
    {
        ErrorString("ComputeCheck: the target is not a 64x64 render texture");
        return -1;
    }
    const int kernel = shader->FindKernel(kKernelName);
    // Without compute the dispatch itself refuses (one error) and the target keeps its clear.
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        shader->Dispatch(kernel, kSide / kGroupSide, kSide / kGroupSide, 1);
        return -1;
    }
    // Room for one 4-byte element per texel, so even a kernel that appended for each texel once
    // would fit. The counter starts at 0 so that the result counts this dispatch alone.
    ComputeBuffer even(kSide * kSide, 4, ComputeBuffer::kAppend);
    even.SetCounterValue(0);
    ComputeBuffer count(1, 4, 0);
    shader->SetTextureParam(kernel, PropertyIDFromName(kResult), target->GetTextureID().m_ID, 0);
    shader->SetBufferParam(kernel, PropertyIDFromName(kEven), even.GetBufferHandle());
    if (shader->Dispatch(kernel, kSide / kGroupSide, kSide / kGroupSide, 1) == 0)
        return -1;
    // The append counter is not part of the buffer's elements; it is copied into the one-element
    // buffer, which the CPU can then read.
    ComputeBuffer::CopyCount(&even, &count, 0);
    uint32_t value = 0;
    count.GetData(&value, sizeof value);
    LogTexels(*target);
    return static_cast<int32_t>(value);
}

#include "Managed/PlayerCheck/ComputeCheck.natives.inc"
