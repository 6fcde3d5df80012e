#pragma once
// What a crossbow shot reports: the object the shot was aimed at (null when no target was in line),
// and the handler type of the crossbow's Fired event and of its Temple relay.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
#define GAME_TEMPLE_CROSSBOW_FIRED_EVENT_ARGS_FIELDS(F) F(private, qv::Ref<TarvoEngine::GameObject>, target, )
class TempleCrossbowFiredEventArgs final : public System::EventArgs
{
    QV_CLASS(TempleCrossbowFiredEventArgs, System::EventArgs)
    QV_FIELDS(TempleCrossbowFiredEventArgs, GAME_TEMPLE_CROSSBOW_FIRED_EVENT_ARGS_FIELDS)
  public:
    explicit TempleCrossbowFiredEventArgs(qv::Ref<TarvoEngine::GameObject> aimedAt) : TempleCrossbowFiredEventArgs()
    {
        target = aimedAt;
    }
    qv::Ref<TarvoEngine::GameObject> get_target() const { return target; }
    void set_target(qv::Ref<TarvoEngine::GameObject> value) { target = value; }
};
#undef GAME_TEMPLE_CROSSBOW_FIRED_EVENT_ARGS_FIELDS

struct TempleCrossbowFiredEventHandler final
    : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<TempleCrossbowFiredEventArgs>)>
{
    QV_DELEGATE(TempleCrossbowFiredEventHandler, void(qv::Ref<System::Object>, qv::Ref<TempleCrossbowFiredEventArgs>))
};
} // namespace Game
