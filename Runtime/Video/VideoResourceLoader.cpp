/*
 * Answers one loading request within the call: it checks the scheme, fills in the content
 * information, checks the byte range, then passes data from the provider on in pool buffers.
 * Returning true means the request was finished or failed here. Returning false leaves it without
 * either, for a foreign scheme or a read that gives nothing.
 */
#include "Runtime/Video/VideoResourceLoader.h"

#include "Runtime/Video/VideoBufferPool.h"
#include "Runtime/Video/VideoDataProvider.h"

#include <algorithm>

namespace
{
constexpr uint64_t kMaxBytesPerCall = 8388608;
}

bool VideoResourceLoader::ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoadingRequest& request)
{
    const std::string& url = request.URL();
    const size_t colon = url.find("://");
    if (colon == std::string::npos || !SchemeSupported(url.substr(0, colon)))
        return false;
    if (request.HasContentInformationRequest())
    {
        request.contentType = "public.mpeg-4";
        request.contentLength = m_Provider.GetSize();
        request.byteRangeAccessSupported = true;
    }
    if (!request.HasDataRequest())
    {
        request.Finish();
        return true;
    }
    // A range outside the region is answered with an error, never read past.
    const uint64_t size = m_Provider.GetSize();
    // Comparing the length with the room left after the offset cannot wrap, as offset plus length
    // could. With size 100, offset 90 and length 20, 20 > 10 fails the request.
    if (request.RequestedOffset() > size || request.RequestedLength() > size - request.RequestedOffset())
    {
        request.Fail("the requested bytes lie outside the movie");
        return true;
    }
    uint64_t remaining = request.RequestedLength();
    uint64_t position = request.RequestedOffset();
    uint64_t served = 0;
    for (;;)
    {
        const uint64_t chunk = std::min<uint64_t>(remaining, VideoBufferPool::kBufferSize);
        void* buffer = VideoBufferPool::Acquire();
        const uint64_t n = m_Provider.ReadAt(position, chunk, buffer);
        // No response has taken this buffer, so it goes back to the pool here. A zero-length
        // request has chunk 0 and goes on to finish normally.
        if (n == 0 && chunk != 0)
        {
            VideoBufferPool::Release(buffer);
            return false;
        }
        request.Respond(static_cast<const uint8_t*>(buffer), static_cast<size_t>(n),
                        [buffer] { VideoBufferPool::Release(buffer); });
        remaining -= n;
        position += n;
        served += n;
        if (m_AssetTracksReady.load(std::memory_order_acquire) || remaining == 0 || request.IsCancelled() ||
            served >= kMaxBytesPerCall)
            break;
    }
    request.Finish();
    return true;
}
