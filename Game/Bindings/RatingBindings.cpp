// The natives of AppStoreRating (AppStoreRating.api) over the rating plugin's entry points the shell
// installs.
#include "Game/Bindings/RatingBindings.h"

#include "Game/Scripts/AppStoreRating.h"
#include "Runtime/Core/Callbacks/Seams.h"

namespace
{
RatingPluginEntryPoints g_RatingEntryPoints{};
} // namespace

const RatingPluginEntryPoints& GetRatingPluginEntryPoints()
{
    return g_RatingEntryPoints;
}

void SetRatingPluginEntryPoints(const RatingPluginEntryPoints& entryPoints)
{
    // Copying a default-constructed set here uninstalls both functions, and the two natives below
    // fall back to doing nothing.
    g_RatingEntryPoints = entryPoints;
    // Whether the seam counts as installed is judged by hasRatedApp alone.
    NoteSeamInstalled("SetRatingPluginEntryPoints", entryPoints.hasRatedApp != nullptr);
}

bool AppStoreRating_Plugin_HasRatedApp()
{
    // The null test must come first; after it, any nonzero byte from the plugin counts as true.
    return g_RatingEntryPoints.hasRatedApp != nullptr && g_RatingEntryPoints.hasRatedApp() != 0;
}

void AppStoreRating_Plugin_RateApp()
{
    if (g_RatingEntryPoints.rateApp != nullptr)
        g_RatingEntryPoints.rateApp();
}

#include "Game/Scripts/AppStoreRating.natives.inc"
