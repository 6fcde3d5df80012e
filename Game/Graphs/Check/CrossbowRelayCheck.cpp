/*
 * Start subscribes to the relay's event, and the handler builds one log line from the event's
 * arguments, its sender and the current frame number. Nothing is kept between shots.
 */
#include "Game/Graphs/Check/CrossbowRelayCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CrossbowRelayCheck, "", "CrossbowRelayCheck")
{
    t.Method<&CrossbowRelayCheck::Start>("Start", qv::kMethodAttrPrivate);
}

namespace Game
{
void CrossbowRelayCheck::Start()
{
    if (qv::IsLive(relay.get()))
        relay->add_Fired(qv::MakeDelegate<TempleCrossbowFiredEventHandler, &CrossbowRelayCheck::OnRelayed>(this));
}

void CrossbowRelayCheck::OnRelayed(qv::Ref<System::Object> sender, qv::Ref<TempleCrossbowFiredEventArgs> args)
{
    // Null arguments are treated like a shot without a target, so both end up as "nothing" below.
    qv::Ref<TarvoEngine::GameObject> target = args.IsNull() ? nullptr : args->get_target();
    qv::Ref<System::String> name = qv::IsLive(target.get()) ? target->get_name() : QV_STR(u"nothing");
    // The sender is compared by identity with the relay subscribed to in Start, which shows
    // whether the relay passes itself as the sender.
    GraphRuntime::LogInfo(System::String::Concat(
        QV_STR(u"crossbow relay: a shot at "), name,
        sender.get() == relay.get() ? QV_STR(u" at frame ") : QV_STR(u" from another sender at frame "),
        System::Convert::ToString(TarvoEngine::Time::get_frameCount())));
}
} // namespace Game
