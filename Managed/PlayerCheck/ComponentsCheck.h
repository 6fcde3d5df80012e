#pragma once
// ComponentsCheck, on a widget-items object whose script removes itself when done (the typewriter
// label): reports the classes of its object's components at its first update and whenever they
// change ("ComponentsCheck: <object> <class> <class> ..."), so a replay shows when a component went.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
#define TARVO_COMPONENTS_CHECK_FIELDS(F) F(private_nonserialized, qv::Ref<System::String>, reported, )
class ComponentsCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ComponentsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(ComponentsCheck, TARVO_COMPONENTS_CHECK_FIELDS)
  public:
    void Update();
};
#undef TARVO_COMPONENTS_CHECK_FIELDS
} // namespace PlayerCheck
