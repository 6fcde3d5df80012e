#pragma once
// A camera's temporary targets for one eye or both: the first texture (null when empty) and, with
// VR usage 1, a second one for the right eye. Both come from the temporary pool and go back to it.
// Main thread only.
#include "Runtime/Graphics/RenderTexture.h"

class StereoRenderTexture
{
  public:
    StereoRenderTexture() = default;
    // An allocated holder returns its textures.
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    // Already allocated: logs and changes nothing.
    void Allocate(const RenderTextureDesc& desc);
    // Not allocated: logs and does nothing else.
    void Release();
    bool IsEmpty() const { return m_First == nullptr; }
    bool IsAllocated() const { return m_Allocated; }
    // Eye 1 gets the second texture when there is one; every other case the first.
    RenderTexture* GetEyeTexture(int eye) const { return eye == 1 && m_Second != nullptr ? m_Second : m_First; }

  private:
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    bool m_Allocated = false;
};
