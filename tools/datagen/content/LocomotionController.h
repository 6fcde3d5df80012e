#pragma once
// The avatar variant's controller: one layer whose state "Idle" plays the walk clip and whose state
// "Move" blends walk and run on the float "Speed" (thresholds 0 and 1, default 0.25). "Idle" goes
// to "Move" at exit time 0.5 over a fixed 0.25 s; "Move" returns to "Idle" on the trigger "Stop".
// Built in the controller's own allocator with the runtime's create functions; the names are the
// ones its users look up.
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class AnimatorController;

namespace LocomotionController
{
inline constexpr const char* kName = "HumanoidLocomotion";
inline constexpr const char* kLayer = "Base";
inline constexpr const char* kIdle = "Idle";
inline constexpr const char* kMove = "Move";
inline constexpr const char* kSpeed = "Speed";
inline constexpr const char* kStop = "Stop";
inline constexpr const char* kMoveBehaviour = "MoveEntryCheck";

// The broken preset's hostile controller: "Idle" leaves for state 12 of 2.
inline constexpr const char* kBrokenName = "HumanoidLocomotionBroken";

// Names the controller and gives it its constant, clips, behaviour on "Move" (with its lookup) and
// name table; false when a record cannot be made or the constant is refused. The broken one is
// spoilt after its check: its reader refuses it.
bool Build(AnimatorController& controller, AnimationClip* walk, AnimationClip* run, PPtr<Object> moveBehaviour,
           bool broken = false);
} // namespace LocomotionController
