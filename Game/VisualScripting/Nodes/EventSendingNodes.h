/*
 * Lets a graph broadcast a named event or hand a signal to one object, each from a single In call.
 * SetParent stores the graph's object, and In passes it on beside the sockets so that delivery has
 * a fallback when the wired object is not live; SetParent therefore has to come before an In that
 * relies on it. The event nodes all end in SendCustomEventByScope and differ just in the value
 * they supply, which CustomEventValue turns into an object reference. The typed classes are
 * generated from one list of name and type pairs.
 */
#pragma once
// Event sending nodes: "Send Custom Event" (no value, or one of ten value types) and "Send Signal".
// Each keeps the object that owns its graph (SetParent) as the default sender or target.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
// Delivers by scope: 1 the sender and its descendants, 2 every root object and its descendants,
// anything else the sender and its ancestors. The sender is `sender` when live, else `owner`.
void SendCustomEventByScope(qv::Ref<System::String> name, qv::Ref<System::Object> value, int32_t sendTo,
                            qv::Ref<TarvoEngine::GameObject> sender, qv::Ref<TarvoEngine::GameObject> owner);

// The one field list behind all twelve node classes here, so a field added to it appears in each
// of them. It is undefined at the end of the classes to keep the helper name out of including
// files.
#define GAME_EVENT_SENDING_NODE_FIELDS(F) F(private, qv::Ref<TarvoEngine::GameObject>, owner, )

// Written out by hand because its In has no value socket, which the generated classes place
// second.
class SendCustomEventNode final : public LogicNode
{
    QV_CLASS(SendCustomEventNode, LogicNode)
    QV_FIELDS(SendCustomEventNode, GAME_EVENT_SENDING_NODE_FIELDS)
  public:
    // A later call replaces the earlier owner, and the next In uses the new one.
    void SetParent(qv::Ref<TarvoEngine::GameObject> parent) override { owner = parent; }
    // Keeps nothing between calls: each In sends once with the sockets it was given. sendTo is
    // passed on unchecked, so 0, 3 or -1 all end in the ancestor scope, since delivery singles out
    // just 1 and 2.
    void In(qv::Ref<System::String> eventName, int32_t sendTo, qv::Ref<TarvoEngine::GameObject> eventSender)
    {
        // The null stands for "no value". SendCustomEventObjectNode sends the same null when its
        // value socket is empty, so a receiver cannot tell the two apart.
        SendCustomEventByScope(eventName, nullptr, sendTo, eventSender, owner);
    }
    // Constant, so the graph goes on after In whether or not anything received the event.
    bool get_Out() const { return true; }
};

// The typed nodes: (class, value type); value types arrive boxed as their own type, references as
// themselves.
#define GAME_TYPED_SEND_CUSTOM_EVENT_NODES(X)                                                                          \
    X(SendCustomEventBoolNode, bool)                                                                                   \
    X(SendCustomEventColorNode, TarvoEngine::Color)                                                                    \
    X(SendCustomEventFloatNode, float)                                                                                 \
    X(SendCustomEventGameObjectNode, qv::Ref<TarvoEngine::GameObject>)                                                 \
    X(SendCustomEventIntNode, int32_t)                                                                                 \
    X(SendCustomEventObjectNode, qv::Ref<System::Object>)                                                              \
    X(SendCustomEventStringNode, qv::Ref<System::String>)                                                              \
    X(SendCustomEventVector2Node, TarvoEngine::Vector2)                                                                \
    X(SendCustomEventVector3Node, TarvoEngine::Vector3)                                                                \
    X(SendCustomEventVector4Node, TarvoEngine::Vector4)

// Gives delivery one parameter type for all ten value types. An int32_t of 3 leaves as a boxed
// int32_t, while a string reference leaves as the same object with no box around it.
template <class V> qv::Ref<System::Object> CustomEventValue(const V& value)
{
    // The choice has to be made at compile time: the branch not taken is not instantiated, so
    // value types need no conversion to an object reference and references never reach BoxOf.
    if constexpr (qv::kIsRefType<V>)
        return value;
    else
        return qv::BoxOf(value);
}

// Value is one macro argument, so a type with a comma outside parentheses, such as a template with
// two arguments, would be split in two and needs an alias first.
#define GAME_DECLARE_SEND_CUSTOM_EVENT_NODE_(Name, Value)                                                              \
    class Name final : public LogicNode                                                                                \
    {                                                                                                                  \
        QV_CLASS(Name, LogicNode)                                                                                      \
        QV_FIELDS(Name, GAME_EVENT_SENDING_NODE_FIELDS)                                                                \
      public:                                                                                                          \
        void SetParent(qv::Ref<TarvoEngine::GameObject> parent) override { owner = parent; }                           \
        void In(qv::Ref<System::String> eventName, Value eventValue, int32_t sendTo,                                   \
                qv::Ref<TarvoEngine::GameObject> eventSender)                                                          \
        {                                                                                                              \
            SendCustomEventByScope(eventName, CustomEventValue(eventValue), sendTo, eventSender, owner);               \
        }                                                                                                              \
        bool get_Out() const { return true; }                                                                          \
    };
// Expands to the ten typed classes. A new value type needs an entry in this list and its class
// name in GAME_EVENT_SENDING_NODE_CLASSES below, as neither list is built from the other.
GAME_TYPED_SEND_CUSTOM_EVENT_NODES(GAME_DECLARE_SEND_CUSTOM_EVENT_NODE_)
#undef GAME_DECLARE_SEND_CUSTOM_EVENT_NODE_

// Hands the signal to the target's "Receive Signal" component (the target is `target` when live,
// else `owner`); an object without one is left alone.
class SendSignalNode final : public LogicNode
{
    QV_CLASS(SendSignalNode, LogicNode)
    QV_FIELDS(SendSignalNode, GAME_EVENT_SENDING_NODE_FIELDS)
  public:
    void SetParent(qv::Ref<TarvoEngine::GameObject> parent) override { owner = parent; }
    // The object comes first here and the name second, the reverse of the event nodes, where the
    // name leads and the sender is last.
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> signalName);
    // Stays true even when the target has no receiving component, so a graph cannot use this link
    // to learn whether the signal arrived.
    bool get_Out() const { return true; }
};
#undef GAME_EVENT_SENDING_NODE_FIELDS

// Every class of this file, for the assembly.
#define GAME_EVENT_SENDING_NODE_CLASSES(X)                                                                             \
    X(SendCustomEventNode)                                                                                             \
    X(SendCustomEventBoolNode)                                                                                         \
    X(SendCustomEventColorNode)                                                                                        \
    X(SendCustomEventFloatNode)                                                                                        \
    X(SendCustomEventGameObjectNode)                                                                                   \
    X(SendCustomEventIntNode)                                                                                          \
    X(SendCustomEventObjectNode)                                                                                       \
    X(SendCustomEventStringNode)                                                                                       \
    X(SendCustomEventVector2Node)                                                                                      \
    X(SendCustomEventVector3Node)                                                                                      \
    X(SendCustomEventVector4Node)                                                                                      \
    X(SendSignalNode)
} // namespace Game
