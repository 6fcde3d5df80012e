#pragma once
// TouchPickCheck, on the touch-pick data's objects: reports each touch its object's receiver takes
// ("TouchPickCheck: <object> OnTouchAdded"), so that a replay through the player shows which
// receiver a ray from the main camera picked. On the touch interface's object it first hands its
// raycastMask to the interface by message (0 leaves the interface's own mask, 0).
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
#define TARVO_TOUCH_PICK_CHECK_FIELDS(F) F(public, int32_t, raycastMask, )
class TouchPickCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TouchPickCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(TouchPickCheck, TARVO_TOUCH_PICK_CHECK_FIELDS)
  public:
    void Start();
    void OnTouchAdded(qv::Ref<System::Object> touch);
};
#undef TARVO_TOUCH_PICK_CHECK_FIELDS
} // namespace PlayerCheck
