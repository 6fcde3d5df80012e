#pragma once
// Remembers whether the player was sent to rate the application ("kHasRatedApp" in the preferences)
// and sends the player to the store's review page. The address goes to the shell's OpenURL, which
// logs it and refuses the store scheme on Linux; the flag is set either way. Main thread.
#include <cstdint>

class AppStoreRating
{
  public:
    static bool HasRatedApp();
    static void RateApp();
    // The review-page address for the build's store id.
    static const char* ReviewPageAddress();
};

extern "C"
{
    uint8_t AppRatingHasRatedApp();
    void AppRatingRateApp();
}
