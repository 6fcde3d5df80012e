#pragma once
// BundleStreamCheck, on the streamed bundle data's object: downloads the bundle whose URL the
// preference "PlayerCheck.bundleURL" holds (expected CRC in "PlayerCheck.bundleCRC", decimal; none:
// unchecked) through a WWW the download cache keeps under version 1, which a coroutine yields; then
// reports the error, or takes the bundle and loads its scene "BundleCube" beside the open one.
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
#define TARVO_BUNDLE_STREAM_CHECK_FIELDS(F) F(private, bool, m_Loaded, false) F(private, bool, m_Collected, false)
class BundleStreamCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(BundleStreamCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(BundleStreamCheck, TARVO_BUNDLE_STREAM_CHECK_FIELDS)
  public:
    // The scene the bundle carries and the cache version it is kept under (shared with the data
    // generator).
    static constexpr const char* kSceneName = "BundleCube";
    static constexpr int32_t kCacheVersion = 1;

    void Start();
    void Update();
    qv::Ref<System::Collections::IEnumerator> Fetch(qv::Ref<System::String> url, uint32_t crc);
};
#undef TARVO_BUNDLE_STREAM_CHECK_FIELDS
} // namespace PlayerCheck
