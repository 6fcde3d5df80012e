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
    // One processing pass: uploads for at most the time slice (staging buffer size in megabytes;
    // flags: the texture ID after whose upload the pass stops, 0 for none).
    virtual void Run(GfxDevice& device, int timeSliceMs, int bufferSize, int flags) = 0;
    // Blocks until the oldest read in flight has finished.
    virtual void WaitForCurrentReadToFinish() = 0;
    // Whether the request (the manager's record and the tag it was issued with) is done.
    virtual bool IsRequestFinished(const void* request, uint64_t requestTag) = 0;
};

void SetAsyncTextureUploadHooks(AsyncTextureUploadHooks* hooks);
AsyncTextureUploadHooks* GetAsyncTextureUploadHooks();
