// The native of the compute check's ComputeDispatch (Managed/PlayerCheck/ComputeCheck.api).
#include "Managed/PlayerCheck/ComputeCheck.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsScriptNatives.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"

#include <vector>

namespace
{
constexpr int kSide = 64;
constexpr int kGroup = 8; // the kernel's local size in x and y

ComputeShader* FindTexelsShader()
{
    std::vector<Object*> shaders;
    FindObjectsOfType(TypeOf<ComputeShader>(), shaders, true);
    for (Object* shader : shaders)
        if (core::string(static_cast<ComputeShader*>(shader)->GetName()) == "Check/Texels")
            return static_cast<ComputeShader*>(shader);
    return nullptr;
}
// The target's corner and middle texels as read back, for the player case to hold to the kernel's formula.
void LogTexels(RenderTexture& target)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
    RenderTexture::SetActive(&target);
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
        const uint8_t* t = &rgba[(static_cast<size_t>(at[1]) * kSide + at[0]) * 4];
        PrintToConsole("ComputeCheck: texel (%d, %d) RGBA8 (%d, %d, %d, %d)\n", at[0], at[1], t[0], t[1], t[2], t[3]);
    }
}
} // namespace

int32_t ComputeDispatch_DispatchTexels()
{
    ComputeShader* shader = FindTexelsShader();
    if (shader == nullptr)
    {
        ErrorString("ComputeCheck: no compute shader Check/Texels is loaded");
        return -1;
    }
    const int kernel = shader->FindKernel("Texels");
    // Without compute the dispatch itself refuses (one error); no target is made for it.
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        shader->Dispatch(kernel, kSide / kGroup, kSide / kGroup, 1);
        return -1;
    }
    RenderTexture* target = CreateScriptRenderTexture();
    if (target == nullptr)
        return -1;
    target->SetWidth(kSide);
    target->SetHeight(kSide);
    target->SetDepthFormat(0);
    target->SetFlagBits(kRTFlagRandomWrite, true);
    int32_t appended = -1;
    if (target->Create())
    {
        ComputeBuffer even(kSide * kSide, 4, ComputeBuffer::kAppend);
        even.SetCounterValue(0);
        ComputeBuffer count(1, 4, 0);
        shader->SetTextureParam(kernel, PropertyIDFromName("Result"), target->GetTextureID().m_ID, 0);
        shader->SetBufferParam(kernel, PropertyIDFromName("Even"), even.GetBufferHandle());
        if (shader->Dispatch(kernel, kSide / kGroup, kSide / kGroup, 1) != 0)
        {
            ComputeBuffer::CopyCount(&even, &count, 0);
            uint32_t value = 0;
            count.GetData(&value, sizeof value);
            appended = static_cast<int32_t>(value);
            LogTexels(*target);
        }
    }
    DestroySingleObject(target);
    return appended;
}

#include "Managed/PlayerCheck/ComputeCheck.natives.inc"
