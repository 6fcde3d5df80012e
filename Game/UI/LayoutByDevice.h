#pragma once
// Two layouts for a HUD or menu object: profile 0 for normal screens, profile 1 for small (phone-sized)
// ones, chosen at start by the device settings' small-screen flag. A profile sets the local scale,
// the screen anchor's offset and side (or, without an anchor, the local position) and the label's
// line width.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_LAYOUT_BY_DEVICE_PROFILE_FIELDS(F)                                                                        \
    F(public, TarvoEngine::Vector3, localPosition, )                                                                   \
    F(public, TarvoEngine::Vector3, localScale, (TarvoEngine::Vector3{1.0f, 1.0f, 1.0f}))                              \
    F(public, TarvoEngine::Vector2, anchorOffset, )                                                                    \
    F(public, int32_t, anchorSide, -1)                                                                                 \
    F(public, int32_t, labelSize, 0)
// Written as "LayoutByDevice+Profile". An anchor side of -1 keeps the anchor's; a label size of 0 or
// less keeps the label's.
class LayoutByDeviceProfile final : public System::Object
{
    QV_CLASS(LayoutByDeviceProfile, System::Object)
    QV_FIELDS(LayoutByDeviceProfile, GAME_LAYOUT_BY_DEVICE_PROFILE_FIELDS)
};
#undef GAME_LAYOUT_BY_DEVICE_PROFILE_FIELDS

using LayoutProfileArray = qv::Array<qv::Ref<LayoutByDeviceProfile>>;
qv::Ref<LayoutProfileArray> NewLayoutProfiles();

#define GAME_LAYOUT_BY_DEVICE_FIELDS(F) F(public, qv::Ref<LayoutProfileArray>, profiles, NewLayoutProfiles())
class LayoutByDevice final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LayoutByDevice, TarvoEngine::GameBehaviour)
    QV_FIELDS(LayoutByDevice, GAME_LAYOUT_BY_DEVICE_FIELDS)
  public:
    using Profile = LayoutByDeviceProfile;
    static constexpr int32_t kNormalScreen = 0;
    static constexpr int32_t kSmallScreen = 1;

    void Start() { ApplyForDevice(); }
    void ApplyForDevice();
    // A missing profile (null, or an index outside the array) leaves the object as it is.
    void Apply(int32_t index);
    // IndexOutOfRangeException outside the array.
    qv::Ref<Profile> GetProfile(int32_t index) { return (*profiles)[index]; }
};
#undef GAME_LAYOUT_BY_DEVICE_FIELDS
} // namespace Game
