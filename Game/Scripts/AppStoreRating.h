#pragma once
// Least form until its owner completes it: whether the player was sent to rate the application
// (the preference "kHasRatedApp" the rating plugin keeps); rating itself waits for the bridge.
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/Reflection.h"

namespace Game
{
class AppStoreRating final : public System::Object
{
    QV_CLASS(AppStoreRating, System::Object)
  public:
    static bool HasRatedApp();
    static void RateApp() {}
};
} // namespace Game
