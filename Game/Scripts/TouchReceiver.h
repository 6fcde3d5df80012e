#pragma once
// Owns touches: the touch interface hands each new touch to the nearest receiver up the
// hierarchy; the receiver tells its object's scripts by message ("OnTouchAdded", "OnTouchUpdate",
// "OnTouchRemoved", none required) and can release a touch (no more messages) or pass it on.
#include "Game/Camera/TouchInterface.h"

namespace Game
{
#define GAME_TOUCH_RECEIVER_FIELDS(F)                                                                                  \
    F(private_nonserialized, qv::Ref<System::Collections::Generic::List<qv::Ref<TouchInfo>>>, touches,                 \
      qv::New<System::Collections::Generic::List<qv::Ref<TouchInfo>>>())
class TouchReceiver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TouchReceiver, TarvoEngine::GameBehaviour)
    QV_FIELDS(TouchReceiver, GAME_TOUCH_RECEIVER_FIELDS)
  public:
    static qv::Ref<System::String> AddedMessage() { return QV_STR(u"OnTouchAdded"); }
    static qv::Ref<System::String> UpdateMessage() { return QV_STR(u"OnTouchUpdate"); }
    static qv::Ref<System::String> RemovedMessage() { return QV_STR(u"OnTouchRemoved"); }

    // Appends, then sends OnTouchAdded.
    void AddTouch(qv::Ref<TouchInfo> touch);
    void UpdateTouch(qv::Ref<TouchInfo> touch);
    // Sends OnTouchRemoved, then removes the touch (if held).
    void RemoveTouch(qv::Ref<TouchInfo> touch);
    // Gives the touch up without a message; its lift is ignored.
    void ReleaseTouch(qv::Ref<TouchInfo> touch);
    void ReleaseAllTouches();
    // To another receiver (Added there, and at once Removed when the finger already lifted). A
    // null receiver raises NullReferenceException before the touch leaves this one.
    void TransferTouch(qv::Ref<TouchInfo> touch, qv::Ref<TouchReceiver> receiver);
    // Every held touch, in arrival order, without an ended test; this list is then emptied
    // silently. A null receiver raises first.
    void TransferAllTouches(qv::Ref<TouchReceiver> receiver);
    void MarkAllReleased();
    int32_t get_TouchCount() const { return touches->get_Count(); }
    // Asserts a held index, then raises ArgumentOutOfRangeException outside the list.
    qv::Ref<TouchInfo> GetTouch(int32_t index);
};
#undef GAME_TOUCH_RECEIVER_FIELDS
} // namespace Game
