#pragma once
// The visibility message ("OnVisibilityChanged", the literal table): sent to a renderer's object
// with this record when its visibility changes; a receiver that takes over the renderer sets
// handled.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"

namespace Game
{
#define GAME_VISIBILITY_MESSAGE_FIELDS(F)                                                                              \
    F(public, bool, visible, )                                                                                         \
    F(public, bool, handled, )
class VisibilityMessage final : public System::Object
{
    QV_CLASS(VisibilityMessage, System::Object)
    QV_FIELDS(VisibilityMessage, GAME_VISIBILITY_MESSAGE_FIELDS)
  public:
    static qv::Ref<System::String> MessageName() { return GraphRuntimeLiterals::VisibilityMessage(); }
};
#undef GAME_VISIBILITY_MESSAGE_FIELDS
} // namespace Game
