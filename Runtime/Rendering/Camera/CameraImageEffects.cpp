// The camera's image filters: the two ordered lists, the pooled texture a back-buffer camera with
// filters renders into, and the two chains.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/ImageFilters.h"
#include "Runtime/Shaders/Runtime/Shader.h"

namespace
{
int OwnerComponentIndex(const Component* owner)
{
    // An owner that is null or has no game object gives -1, which sorts ahead of real component
    // indices.
    const GameObject* go = owner != nullptr ? owner->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->GetComponentIndex(owner) : -1;
}

bool SameFilter(const ImageFilter& a, const ImageFilter& b)
{
    // The opaque flag is not part of a filter's identity, so the same owner and function match
    // even if that flag has changed.
    return a.owner == b.owner && a.render == b.render;
}

void RemoveFrom(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (SameFilter(list[i], filter))
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}
} // namespace

void Camera::AddImageFilter(const ImageFilter& filter)
{
    // Removing first keeps a filter from being listed twice, and moves it to the other list when
    // its opaque flag has changed.
    RemoveImageFilter(filter);
    dynamic_array<ImageFilter>& list = m_ImageFilters[filter.opaque ? 1 : 0];
    const int index = OwnerComponentIndex(filter.owner);
    size_t at = 0;
    // Finds the place after the last filter whose owner's index is not greater. With owners at 1,
    // 3 and 5, a new filter from component 3 goes to position 2, behind the existing 3.
    for (size_t i = 0; i < list.size(); ++i)
        if (OwnerComponentIndex(list[i].owner) <= index)
            at = i + 1;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    // Both lists are searched, because the filter may have been added with the other opaque
    // setting.
    RemoveFrom(m_ImageFilters[0], filter);
    RemoveFrom(m_ImageFilters[1], filter);
}

void Camera::BeginImageEffectTarget()
{
    if (!HasImageFilters() || m_CurrentTargetTexture != nullptr || m_TargetColorBuffers[0] != nullptr ||
        !ImageFilters::DeviceSupportsImageEffects())
        return;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    const RectInt pixels = GetPixelRect();
    // An empty pixel rectangle would ask the pool for a texture without area.
    if (pool == nullptr || pixels.width <= 0 || pixels.height <= 0)
        return;
    RenderTextureDesc desc;
    desc.width = pixels.width;
    desc.height = pixels.height;
    desc.depthFormat = kDepthFormat24;
    desc.colorFormat = m_HDR ? kRTFormatDefaultHDR : kRTFormatDefault;
    desc.flags &= ~kRTFlagSRGB;
    m_ImageEffectTarget = pool->GetTempBuffer(desc);
    // Without one the camera draws to the screen and its filters skip (logged by the chain).
    m_CurrentTargetTexture = m_ImageEffectTarget;
}

void Camera::RenderOpaqueImageEffects()
{
    const dynamic_array<ImageFilter>& filters = m_ImageFilters[1];
    PassContext* context = GetGlobalPassContextPtr();
    if (filters.empty() || context == nullptr || !IsGfxDeviceCreated())
        return;
    // A copy: filters may register or leave while they run.
    const dynamic_array<ImageFilter> chain(filters, kMemTempAlloc);
    // Source and destination are the same target, so the filtered picture ends up where the camera
    // goes on drawing.
    ImageFilters::RunChain(*context, m_CurrentTargetTexture, m_CurrentTargetTexture, chain);
    // The chain draws to targets of its own choosing, so the camera's viewport is set up again
    // before rendering continues.
    SetupRender(kRenderFlagSetupViewport);
}

void Camera::RenderImageEffects()
{
    RenderTexture* intermediate = m_ImageEffectTarget;
    // Cleared at once; the local pointer now carries the texture to its release below, so a later
    // call cannot release it again.
    m_ImageEffectTarget = nullptr;
    PassContext* context = GetGlobalPassContextPtr();
    if (context != nullptr && IsGfxDeviceCreated() && !m_ImageFilters[0].empty())
    {
        // Copied for the same reason as the opaque chain: the member list may change while filters
        // run.
        const dynamic_array<ImageFilter> chain(m_ImageFilters[0], kMemTempAlloc);
        RenderTexture* source = m_CurrentTargetTexture;
        // With an intermediate texture the result goes to the camera's real target; otherwise the
        // chain reads and writes the current target.
        RenderTexture* destination = intermediate != nullptr ? GetTargetTexture() : source;
        ImageFilters::RunChain(*context, source, destination, chain);
    }
    else if (intermediate != nullptr && context != nullptr && IsGfxDeviceCreated())
    {
        // Only opaque filters: the picture still has to reach the screen.
        const dynamic_array<ImageFilter> none(kMemTempAlloc);
        ImageFilters::RunChain(*context, intermediate, GetTargetTexture(), none);
    }
    if (intermediate != nullptr)
    {
        // Released only after the chain has read from it, since the pool may hand it out again.
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(intermediate);
        // Stops later drawing from going into a texture the camera no longer holds.
        m_CurrentTargetTexture = GetTargetTexture();
    }
}
