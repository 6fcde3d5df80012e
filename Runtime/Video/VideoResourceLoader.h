#pragma once
// Serves the "tarvovideo" scheme's requests from a data provider, as a media loader's
// resource-loader delegate (on the global queue): the content information reports the region, data
// travels in pool buffers of 128 KiB, at most 8 MiB per call, one chunk per call once the loader
// knows the video track's properties.
#include "Platform/AVFoundation/AVFoundation.h"

#include <atomic>

class VideoDataProvider;

constexpr const char kVideoCustomScheme[] = "tarvovideo";

class VideoResourceLoader final : public AVAssetResourceLoaderDelegate
{
  public:
    // Both outlive the loader's asset.
    VideoResourceLoader(VideoDataProvider& provider, const std::atomic<bool>& assetTracksReady)
        : m_Provider(provider), m_AssetTracksReady(assetTracksReady)
    {
    }
    static bool SchemeSupported(const std::string& scheme) { return scheme == kVideoCustomScheme; }
    bool ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoadingRequest& request) override;

  private:
    VideoDataProvider& m_Provider;
    const std::atomic<bool>& m_AssetTracksReady;
};
