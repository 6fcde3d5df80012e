/*
 * Keeps the list of touches a receiver holds and turns changes to it into messages for the scripts
 * on its object. Adding stores before sending and removing sends before dropping, so in both cases
 * a handler finds a held touch still listed. Transfers go through AddTouch of the other receiver,
 * while releases only set a flag and drop the touch silently.
 */
#include "Game/Scripts/TouchReceiver.h"

#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::TouchReceiver, "", "TouchReceiver") {}

namespace Game
{
namespace
{
constexpr auto kNoReceiverNeeded = TarvoEngine::SendMessageOptions::DontRequireReceiver;
} // namespace

void TouchReceiver::AddTouch(qv::Ref<TouchInfo> touch)
{
    touches->Add(touch);
    SendMessage(AddedMessage(), touch, kNoReceiverNeeded);
}

void TouchReceiver::UpdateTouch(qv::Ref<TouchInfo> touch)
{
    SendMessage(UpdateMessage(), touch, kNoReceiverNeeded);
}

void TouchReceiver::RemoveTouch(qv::Ref<TouchInfo> touch)
{
    SendMessage(RemovedMessage(), touch, kNoReceiverNeeded);
    touches->Remove(touch);
}

void TouchReceiver::ReleaseTouch(qv::Ref<TouchInfo> touch)
{
    touch->released = true;
    touches->Remove(touch);
}

void TouchReceiver::ReleaseAllTouches()
{
    // Runs from the end because RemoveAt shifts later items down; going forward would skip every
    // second touch.
    for (int32_t i = touches->get_Count() - 1; i >= 0; --i)
    {
        touches->get_Item(i)->released = true;
        touches->RemoveAt(i);
    }
}

void TouchReceiver::TransferTouch(qv::Ref<TouchInfo> touch, qv::Ref<TouchReceiver> receiver)
{
    // Checked first: a touch that left this receiver for nowhere would never be removed.
    if (receiver.IsNull() || touch.IsNull())
        qv::ThrowNullReference();
    touches->Remove(touch);
    // The new owner is set before AddTouch sends its message, so a handler there already reads the
    // right receiver.
    touch->receiver = receiver;
    receiver->AddTouch(touch);
    if (touch->ended)
        receiver->RemoveTouch(touch);
}

void TouchReceiver::TransferAllTouches(qv::Ref<TouchReceiver> receiver)
{
    if (receiver.IsNull())
        qv::ThrowNullReference();
    // A receiver handing its touches to itself keeps them.
    if (receiver.get() == this)
        return;
    // AddTouch runs scripts that may change this list, so the loop walks a copy.
    qv::Ref<qv::Array<qv::Ref<TouchInfo>>> held = touches->ToArray();
    for (int32_t i = 0; i < held->Length(); ++i)
    {
        qv::Ref<TouchInfo> touch = held->Data()[i];
        touch->receiver = receiver;
        receiver->AddTouch(touch);
    }
    touches->Clear();
}

void TouchReceiver::MarkAllReleased()
{
    // Only sets the flags; the touches stay in the list and no message goes out.
    for (int32_t i = 0; i < touches->get_Count(); ++i)
        touches->get_Item(i)->released = true;
}

qv::Ref<TouchInfo> TouchReceiver::GetTouch(int32_t index)
{
    GameDebug::Assert(index < get_TouchCount(), QV_STR(u"TouchReceiver.GetTouch: no touch at that index"));
    return touches->get_Item(index);
}
} // namespace Game
