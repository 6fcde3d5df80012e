#pragma once
// The avatar variant's character: a humanoid of the fifteen bones every humanoid has (hips, spine,
// head, both legs and arms) below a root, identity pre and post rotations, positive axis signs and
// the joint limits the character scenes use, built in the avatar's own allocator with the
// runtime's create functions. A fault makes a hostile avatar of the broken preset.
#include "Runtime/Core/Math/AnimationCurve.h"

#include <cstdint>
#include <vector>

class Avatar;
class AnimationClip;

namespace HumanoidAvatar
{
enum class Fault : int32_t
{
    kNone,
    kParentAfterChild,
    kBoneIndex999,
    kNaNPoseLane,
};
// Names the avatar and gives it its constant; false when a record cannot be made.
bool Build(Avatar& avatar, const char* name, Fault fault = Fault::kNone);

// The looping one-second walk of the humanoid at `speed` metres per second: the root moving along z,
// both feet planted (their goals moving back in the body's space), the upper legs swinging forward
// and back and the knees bending. Each curve with the humanoid curve it drives, in clip order.
struct WalkCurve
{
    int32_t humanCurve;
    AnimationCurve curve;
};
std::vector<WalkCurve> WalkCurves(float speed);
// A clip named `name` whose muscle clip holds the walk's curves as streamed curves (built by the
// runtime's clip builder in the clip's allocator); false when it cannot be made. `badKey` makes the
// broken preset's hostile clip: one key names a curve past the streamed curves.
bool BuildWalkClip(AnimationClip& clip, const char* name, float speed, bool badKey = false);
} // namespace HumanoidAvatar
