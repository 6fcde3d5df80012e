#pragma once
// How the device reaches the asynchronous texture-upload manager, which lives in the texture
// system above this layer: that system installs an implementation once at start-up and removes
// it at shut-down. Without one, GfxDevice::ProcessAsyncTextureUploads does nothing and
// WaitForAsyncTextureUpload returns at once.
#include <cstdint>

class GfxDevice;

class AsyncTextureUploadHooks
{
  public:
    virtual ~AsyncTextureUploadHooks() {}
    // Runs pending uploads for the device for at most the time slice.
    virtual void Run(GfxDevice& device, int timeSliceMs, int bufferSize, int flags) = 0;
    // Hands uploads that finished to their textures.
    virtual void IntegrateFinished(GfxDevice& device) = 0;
    // Whether the request (the manager's record and the tag it was issued with) is done.
    virtual bool IsRequestFinished(const void* request, uint64_t requestTag) = 0;
};

void SetAsyncTextureUploadHooks(AsyncTextureUploadHooks* hooks);
AsyncTextureUploadHooks* GetAsyncTextureUploadHooks();
