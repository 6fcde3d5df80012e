#pragma once
// The natives of AppStoreRating (Game/Scripts/AppStoreRating.api) call the store-rating plugin's C
// entry points, which belong to the shell above this layer: it installs them at start-up. Without
// them the player counts as not having rated and rating does nothing. Main thread.
#include <cstdint>

struct RatingPluginEntryPoints
{
    uint8_t (*hasRatedApp)();
    void (*rateApp)();
};

// All null until set; Set replaces the whole set.
const RatingPluginEntryPoints& GetRatingPluginEntryPoints();
void SetRatingPluginEntryPoints(const RatingPluginEntryPoints& entryPoints);
