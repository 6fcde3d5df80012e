/*
 * Records who binds to and unbinds from a scene event, so that a test can compare the order in the
 * shared `Calls()` list. Both accessors of the source write their note first and then change the
 * handler list, which raising and counting read.
 */
#include "Tests/Game/Graphs/Form/FormProbes.h"

#include "Platform/Qorvex/Delegate.h"

QV_DEFINE_TYPE(GameTest::MasterStepProbe, "GameTest", "MasterStepProbe") {}
QV_DEFINE_TYPE(GameTest::FirstStepProbe, "GameTest", "FirstStepProbe") {}
QV_DEFINE_TYPE(GameTest::SecondStepProbe, "GameTest", "SecondStepProbe") {}
QV_DEFINE_TYPE(GameTest::PlainStepProbe, "GameTest", "PlainStepProbe") {}
QV_DEFINE_TYPE(GameTest::InnerGuiProbe, "GameTest", "InnerGuiProbe") {}
QV_DEFINE_TYPE(GameTest::OuterGuiProbe, "GameTest", "OuterGuiProbe") {}
QV_DEFINE_TYPE(GameTest::StepSource, "GameTest", "StepSource") {}
QV_DEFINE_TYPE(GameTest::PickObjectNode, "GameTest", "PickObjectNode") {}
QV_DEFINE_TYPE(GameTest::BoolRecordNode, "GameTest", "BoolRecordNode") {}

namespace GameTest
{
namespace
{
// Example: a handler whose target is a FormFirst, added on the object "Step Source", gives
// "FormFirst bind Step Source". A null handler, or one without a target, gives "?" as the class.
void NoteBinding(const qv::Ref<SignalEvent::Handler>& h, const char* what, StepSource* source)
{
    qv::Ref<System::Object> target = h.IsNull() ? qv::Ref<System::Object>() : h->get_Target();
    // A destroyed source is noted as "(destroyed)", and its object's name is not asked for.
    qv::Ref<StepSource> live(source);
    Calls().push_back(std::string(target.IsNull() ? "?" : target->GetClass()->name) + " " + what + " " +
                      (live == nullptr ? std::string("(destroyed)") : source->get_gameObject()->get_name()->ToUtf8()));
}
} // namespace

void StepSource::add_OnStep(qv::Ref<SignalEvent::Handler> h)
{
    NoteBinding(h, "bind", this);
    qv::CasUpdate(OnStep, [&](qv::Ref<SignalEvent::Handler> c) { return qv::Combine<SignalEvent::Handler>(c, h); });
}
void StepSource::remove_OnStep(qv::Ref<SignalEvent::Handler> h)
{
    // Noted even when the list holds no such handler, so the note records the call, not a
    // successful removal.
    NoteBinding(h, "unbind", this);
    qv::CasUpdate(OnStep, [&](qv::Ref<SignalEvent::Handler> c) { return qv::Remove<SignalEvent::Handler>(c, h); });
}
void StepSource::Step()
{
    Game::RaiseEvent(OnStep, this);
}
int32_t StepSource::HandlerCount()
{
    // The field is null until a first handler is added, which counts as 0.
    return OnStep.IsNull() ? 0 : OnStep->InvocationCount();
}
} // namespace GameTest
