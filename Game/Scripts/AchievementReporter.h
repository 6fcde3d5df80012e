#pragma once
// Least form until its owner completes it: a completed achievement goes to the game service.
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/Reflection.h"

namespace Game
{
class AchievementReporter final : public System::Object
{
    QV_CLASS(AchievementReporter, System::Object)
  public:
    // False for an empty identifier (nothing is sent).
    static bool ReportAchievement(qv::Ref<System::String> id);
};
} // namespace Game
