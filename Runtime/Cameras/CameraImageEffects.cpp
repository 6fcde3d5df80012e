// The camera's image filters: the two ordered lists, the camera's target from its stack (and the
// one-camera stack of a camera rendered outside the render manager's walks), and the two chains.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// A filter is identified by its owner and render function. Order and opaque flag are left out, so
// a filter whose settings have changed still matches its old entry.
bool SameFilter(const ImageFilter& a, const ImageFilter& b)
{
    return a.owner == b.owner && a.render == b.render;
}

// Removing A from [A, B, A, C] moves B to slot 0 and C to slot 1, then cuts the list to two. The
// filter must not refer to an element of the list, because compaction overwrites the slots while
// it is still being compared.
void RemoveFrom(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    // Every equal entry goes; the list is compacted in place.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (!SameFilter(list[i], filter))
            list[kept++] = list[i];
    list.resize_uninitialized(kept);
}
} // namespace

// Adding a filter again moves it rather than doubling it, even from one list to the other when its
// opaque flag has changed. List 1 holds the opaque filters and list 0 the rest.
void Camera::AddImageFilter(const ImageFilter& filter)
{
    RemoveImageFilter(filter);
    dynamic_array<ImageFilter>& list = m_ImageFilters[filter.opaque ? 1 : 0];
    // After the last entry whose order is not greater: equal orders keep their joining order.
    size_t at = list.size();
    // With orders 1, 5, 5, 9 and a new 5, the scan steps back over the 9 and stops at the second
    // 5, so the filter goes in at index 3.
    while (at > 0 && list[at - 1].executionOrder > filter.executionOrder)
        --at;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), filter);
}

// Offers the object's components to the filter source in component order. A filter that comes back
// through AddImageFilter replaces its earlier entry, so repeated calls leave no duplicates.
void Camera::RegisterImageFiltersAgain()
{
    const ImageFilterSource source = GetImageFilterSource();
    GameObject* go = GetGameObjectPtr();
    if (source == nullptr || go == nullptr)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        source(go->GetComponentAtIndex(i));
}

// Both lists are searched because the flag passed in may differ from the one the filter was added
// with.
void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    RemoveFrom(m_ImageFilters[0], filter);
    RemoveFrom(m_ImageFilters[1], filter);
}

void Camera::BeginImageEffectTarget()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // The scope has to give the manager a stack state, which is dereferenced just below.
    // RenderImageEffects deletes it, so the two calls belong together.
    if (manager->GetCurrentStackState() == nullptr)
        m_OwnStack = TARVO_NEW(CameraStackScope, kMemRenderer)(*this);
    CameraStackRenderingState& stack = *manager->GetCurrentStackState();
    stack.SetCurrentCamera(this);
    m_CurrentTargetTexture = stack.GetStackTarget();
    // A null target, the back buffer, counts as not HDR.
    m_UsingHDRTarget =
        m_CurrentTargetTexture != nullptr && IsHDRRenderTextureFormat(m_CurrentTargetTexture->GetColorFormat());
    // Only the first camera of a stack needs this, and only when its clear mode keeps the colour
    // already there; later cameras draw over what it left.
    if (stack.GetFirstCamera() == this &&
        (m_ClearFlags == kCameraClearDepthOnly || m_ClearFlags == kCameraClearNothing))
        PrimeIntermediateTarget();
}

void Camera::PrimeIntermediateTarget()
{
    RenderTexture* destination = m_CurrentTargetTexture;
    RenderTexture* source = GetTargetTexture();
    PassContext* context = GetGlobalPassContextPtr();
    // When the camera draws straight into its final target, the earlier picture is already in
    // place.
    if (destination == nullptr || destination == source || context == nullptr || !IsGfxDeviceCreated())
        return;
    RenderTexture* previous = RenderTexture::GetActive();
    // The camera's rectangle of its final target, grabbed from there.
    RenderTexture::SetActive(source);
    ImageFilters::Blit(*context, nullptr, destination, 0, false);
    // The blit brings colour only. A depth-only camera clears depth itself, but one that clears
    // nothing would test against stale depth, so depth is set to 1, the far plane, here.
    if (m_ClearFlags == kCameraClearNothing)
    {
        RenderTexture::SetActive(destination);
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        GetGfxDevice().Clear(kGfxClearDepth | kGfxClearStencil, none, 1.0f, 0);
    }
    RenderTexture::SetActive(previous);
}

void Camera::RenderOpaqueImageEffects()
{
    const dynamic_array<ImageFilter>& filters = m_ImageFilters[1];
    PassContext* context = GetGlobalPassContextPtr();
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentStackState() : nullptr;
    RunCameraEvent(kCameraEventBeforeImageEffectsOpaque);
    if (!filters.empty() && context != nullptr && IsGfxDeviceCreated())
    {
        // A copy: filters may register or leave while they run.
        const dynamic_array<ImageFilter> chain(filters, kMemTempAlloc);
        RenderTexture* target = stack != nullptr ? stack->GetStackFinalTarget(true) : m_CurrentTargetTexture;
        // Source and destination are the same target, so the chain's result ends up where the rest
        // of the scene is still to be drawn.
        ImageFilters::RunChain(*context, target, target, chain);
        if (stack != nullptr)
            m_CurrentTargetTexture = stack->GetStackTarget();
        // The filters leave their own targets and state behind, so the camera's set-up is applied
        // again before rendering goes on.
        SetupRender(kRenderFlagSetupViewport);
    }
    RunCameraEvent(kCameraEventAfterImageEffectsOpaque);
}

void Camera::RenderImageEffects()
{
    PassContext* context = GetGlobalPassContextPtr();
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentStackState() : nullptr;
    RunCameraEvent(kCameraEventBeforeImageEffects);
    if (stack != nullptr && context != nullptr && IsGfxDeviceCreated())
    {
        // Without filters the chain copies an intermediate onto the final target (last camera only).
        const dynamic_array<ImageFilter> chain(m_ImageFilters[0], kMemTempAlloc);
        RenderTexture* source = stack->GetStackFinalTarget(true);
        stack->FinishIntermediateBefore(*this);
        ImageFilters::RunChain(*context, source, stack->GetStackFinalTarget(false), chain);
        // Commands of the last camera's closing event draw onto the finished picture; those of
        // earlier cameras stay on the target the stack still shares.
        m_CurrentTargetTexture =
            stack->GetLastCamera() == this ? stack->GetStackFinalTargetForEvents() : stack->GetStackTarget();
    }
    RunCameraEvent(kCameraEventAfterImageEffects);
    // Deleted after the closing event, so that its commands still find the stack. This lies
    // outside the condition above, so the scope goes even when no chain ran.
    if (m_OwnStack != nullptr)
    {
        TARVO_DELETE(m_OwnStack, kMemRenderer);
        m_OwnStack = nullptr;
    }
}
