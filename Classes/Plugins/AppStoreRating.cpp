/*
 * Keeps a "has rated" flag in the preferences and opens the store's review page. The C functions
 * at the end only forward to the class, turning its bool into 0 or 1.
 */
#include "Classes/Plugins/AppStoreRating.h"

#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/Preferences.h"

#include <cstdio>
#include <string>

namespace
{
// Settings of the build: the application's numeric store id and the review-page template.
const int kAppStoreId = 100000001;
const char* const kReviewPageTemplate = "itms-apps://store.invalid/app/idAPP_ID?action=write-review";
const char* const kHasRatedAppKey = "kHasRatedApp";
} // namespace

const char* AppStoreRating::ReviewPageAddress()
{
    // Built on the first call; being static, it keeps the returned pointer valid for later
    // callers.
    static const std::string address = []
    {
        char id[16];
        std::snprintf(id, sizeof(id), "%d", kAppStoreId);
        std::string text = kReviewPageTemplate;
        // Digits cannot form the placeholder again, so the loop ends: "idAPP_ID" becomes
        // "id100000001".
        for (size_t at; (at = text.find("APP_ID")) != std::string::npos;)
            text.replace(at, 6, id);
        return text;
    }();
    return address.c_str();
}

bool AppStoreRating::HasRatedApp()
{
    return GetPreferencesStore().GetInt(kHasRatedAppKey, 0) != 0;
}

void AppStoreRating::RateApp()
{
    PreferencesStore& store = GetPreferencesStore();
    store.SetBool(kHasRatedAppKey, true);
    // Written out before the address is opened, which may take the player out of the application.
    store.Sync();
    OpenURL(ReviewPageAddress());
}

extern "C"
{
    uint8_t AppRatingHasRatedApp()
    {
        return AppStoreRating::HasRatedApp() ? 1 : 0;
    }

    void AppRatingRateApp()
    {
        AppStoreRating::RateApp();
    }
}
