/*
 * An allocated flag, kept apart from the texture pointers, pairs Allocate with Release and tells
 * the destructor whether something is still to be given back.
 */
#include "Runtime/Graphics/StereoRenderTexture.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Graphics/RenderBufferManager.h"

StereoRenderTexture::~StereoRenderTexture()
{
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    // Set before the pool is looked up: without a pool the holder is allocated but empty, and
    // still needs its Release.
    m_Allocated = true;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return;
    m_First = pool->GetTempBuffer(desc);
    m_Second = desc.vrUsage == 1 ? pool->GetTempBuffer(desc) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
    {
        pool->ReleaseTempBuffer(m_First);
        pool->ReleaseTempBuffer(m_Second);
    }
    m_First = m_Second = nullptr;
    m_Allocated = false;
}
