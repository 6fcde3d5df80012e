#pragma once
// The comparison conditions: In computes the node's flags from the compared values and the graph
// follows the true outputs. A flag keeps its value until the next In; each two-way node keeps one
// flag and answers its negation as the second output.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
// A node whose only state is one flag: the positive output, and its negation.
#define GAME_ONE_FLAG_FIELDS(F) F(protected, bool, m_Flag, )
class OneFlagNode : public LogicNode
{
    QV_CLASS(OneFlagNode, LogicNode)
    QV_FIELDS(OneFlagNode, GAME_ONE_FLAG_FIELDS)
};
#undef GAME_ONE_FLAG_FIELDS

// Declares a one-flag node: its In and its two outputs.
#define GAME_ONE_FLAG_NODE(Class, Yes, No, ...)                                                                        \
    class Class final : public OneFlagNode                                                                             \
    {                                                                                                                  \
        QV_CLASS(Class, OneFlagNode)                                                                                   \
      public:                                                                                                          \
        Class() = default;                                                                                             \
        void In(__VA_ARGS__);                                                                                          \
        bool get_##Yes() const { return m_Flag; }                                                                      \
        bool get_##No() const { return !m_Flag; }                                                                      \
    };

// Min <= Target <= Max; never in range when Min >= Max.
GAME_ONE_FLAG_NODE(BetweenFloatsNode, InRange, OutOfRange, float target, float min, float max)
GAME_ONE_FLAG_NODE(BetweenIntsNode, InRange, OutOfRange, int32_t target, int32_t min, int32_t max)
GAME_ONE_FLAG_NODE(CompareBoolNode, True, False, bool value)
GAME_ONE_FLAG_NODE(CompareBoolEqualityNode, EqualTo, NotEqualTo, bool a, bool b)
GAME_ONE_FLAG_NODE(CompareKeyCodesNode, EqualTo, NotEqualTo, TarvoEngine::KeyCode a, TarvoEngine::KeyCode b)
// Ordinal; two nulls are equal, a null and an empty string are not.
GAME_ONE_FLAG_NODE(CompareStringNode, Same, Different, qv::Ref<System::String> a, qv::Ref<System::String> b)
// The engine's approximate vector equality.
GAME_ONE_FLAG_NODE(CompareVector2Node, Same, Different, TarvoEngine::Vector2 a, TarvoEngine::Vector2 b)
GAME_ONE_FLAG_NODE(CompareVector3Node, Same, Different, TarvoEngine::Vector3 a, TarvoEngine::Vector3 b)
GAME_ONE_FLAG_NODE(CompareVector4Node, Same, Different, TarvoEngine::Vector4 a, TarvoEngine::Vector4 b)
// Tag or name (both must match when both are asked; a null input never matches), else identity
// (two nulls are the same). Report Null warns once per null input.
GAME_ONE_FLAG_NODE(CompareGameObjectsNode, Same, Different, qv::Ref<TarvoEngine::GameObject> a,
                   qv::Ref<TarvoEngine::GameObject> b, bool compareByTag, bool compareByName, bool reportNull)
// With a null input the flag keeps its earlier answer.
GAME_ONE_FLAG_NODE(IsChildNode, IsChild, IsNotChild, qv::Ref<TarvoEngine::GameObject> child,
                   qv::Ref<TarvoEngine::GameObject> parent)
// True when any element is null (a destroyed object counts); an empty array gives false.
GAME_ONE_FLAG_NODE(IsGameObjectNullNode, IsNull, IsNotNull, qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> target)
// Whether the application's platform (Application.platform) is in the list.
GAME_ONE_FLAG_NODE(IsPlatformNode, IsPlatform, IsNotPlatform, qv::Ref<qv::Array<int32_t>> validPlatforms)
GAME_ONE_FLAG_NODE(IsPowerOfTwoNode, True, False, int32_t target)
// Left and top edges inside, right and bottom edges outside.
GAME_ONE_FLAG_NODE(PointInRectNode, Inside, Outside, TarvoEngine::Vector2 target, TarvoEngine::Rect test)
// Ordinal substring; an empty Value is in every string.
GAME_ONE_FLAG_NODE(StringContainsNode, True, False, qv::Ref<System::String> target, qv::Ref<System::String> value)
#undef GAME_ONE_FLAG_NODE

// The five ordered comparisons; not-equal is the negation of equal.
#define GAME_ORDER_FLAGS_FIELDS(F)                                                                                     \
    F(protected, bool, m_GreaterThan, )                                                                                \
    F(protected, bool, m_GreaterThanOrEqualTo, )                                                                       \
    F(protected, bool, m_EqualTo, )                                                                                    \
    F(protected, bool, m_LessThanOrEqualTo, )                                                                          \
    F(protected, bool, m_LessThan, )
class OrderFlagsNode : public LogicNode
{
    QV_CLASS(OrderFlagsNode, LogicNode)
    QV_FIELDS(OrderFlagsNode, GAME_ORDER_FLAGS_FIELDS)
  public:
    bool get_GreaterThan() const { return m_GreaterThan; }
    bool get_GreaterThanOrEqualTo() const { return m_GreaterThanOrEqualTo; }
    bool get_EqualTo() const { return m_EqualTo; }
    bool get_LessThanOrEqualTo() const { return m_LessThanOrEqualTo; }
    bool get_LessThan() const { return m_LessThan; }

  protected:
    template <class T> void Order(T a, T b)
    {
        m_GreaterThan = a > b;
        m_GreaterThanOrEqualTo = a >= b;
        m_EqualTo = a == b;
        m_LessThanOrEqualTo = a <= b;
        m_LessThan = a < b;
    }
    void ClearOrder() { m_GreaterThan = m_GreaterThanOrEqualTo = m_EqualTo = m_LessThanOrEqualTo = m_LessThan = false; }
};
#undef GAME_ORDER_FLAGS_FIELDS

// Exact comparison: with a NaN operand only NotEqualTo is true.
class CompareFloatNode final : public OrderFlagsNode
{
    QV_CLASS(CompareFloatNode, OrderFlagsNode)
  public:
    CompareFloatNode() = default;
    void In(float a, float b) { Order(a, b); }
    bool get_NotEqualTo() const { return !m_EqualTo; }
};
class CompareIntNode final : public OrderFlagsNode
{
    QV_CLASS(CompareIntNode, OrderFlagsNode)
  public:
    CompareIntNode() = default;
    void In(int32_t a, int32_t b) { Order(a, b); }
    bool get_NotEqualTo() const { return !m_EqualTo; }
};

// Exactly one flag after a comparison of two objects, none when either is null. Squared lengths
// are compared, so a negative Distance behaves as its magnitude.
#define GAME_COMPARE_DISTANCE_FIELDS(F)                                                                                \
    F(private, bool, m_Closer, )                                                                                       \
    F(private, bool, m_Farther, )                                                                                      \
    F(private, bool, m_Equal, )
class CompareDistanceNode final : public LogicNode
{
    QV_CLASS(CompareDistanceNode, LogicNode)
    QV_FIELDS(CompareDistanceNode, GAME_COMPARE_DISTANCE_FIELDS)
  public:
    void In(qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b, float distance);
    bool get_Closer() const { return m_Closer; }
    bool get_Farther() const { return m_Farther; }
    bool get_Equal() const { return m_Equal; }
};
#undef GAME_COMPARE_DISTANCE_FIELDS

// The history lives in the graph variable passed as Previous State; the flags are read-write.
#define GAME_COMPARE_BOOL_STATE_FIELDS(F)                                                                              \
    F(private, bool, m_Out, )                                                                                          \
    F(private, bool, m_IsTrue, )                                                                                       \
    F(private, bool, m_IsFalse, )                                                                                      \
    F(private, bool, m_WasTrue, )                                                                                      \
    F(private, bool, m_WasFalse, )
class CompareBoolStateNode final : public LogicNode
{
    QV_CLASS(CompareBoolStateNode, LogicNode)
    QV_FIELDS(CompareBoolStateNode, GAME_COMPARE_BOOL_STATE_FIELDS)
  public:
    void In(bool value, bool& previousState);
    bool get_Out() const { return m_Out; }
    void set_Out(bool v) { m_Out = v; }
    bool get_IsTrue() const { return m_IsTrue; }
    void set_IsTrue(bool v) { m_IsTrue = v; }
    bool get_IsFalse() const { return m_IsFalse; }
    void set_IsFalse(bool v) { m_IsFalse = v; }
    bool get_WasTrue() const { return m_WasTrue; }
    void set_WasTrue(bool v) { m_WasTrue = v; }
    bool get_WasFalse() const { return m_WasFalse; }
    void set_WasFalse(bool v) { m_WasFalse = v; }
};
#undef GAME_COMPARE_BOOL_STATE_FIELDS

// Built with DoesNotHaveTags true; an empty list leaves HasAllTags and DoesNotHaveTags both true.
#define GAME_GAME_OBJECT_HAS_TAG_FIELDS(F)                                                                             \
    F(private, bool, m_HasAllTags, )                                                                                   \
    F(private, bool, m_DoesNotHaveTags, true)
class GameObjectHasTagNode final : public LogicNode
{
    QV_CLASS(GameObjectHasTagNode, LogicNode)
    QV_FIELDS(GameObjectHasTagNode, GAME_GAME_OBJECT_HAS_TAG_FIELDS)
  public:
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<qv::Array<qv::Ref<System::String>>> tags);
    bool get_HasAllTags() const { return m_HasAllTags; }
    bool get_HasAtLeastOneTag() const { return !m_DoesNotHaveTags; }
    bool get_DoesNotHaveTags() const { return m_DoesNotHaveTags; }
};
#undef GAME_GAME_OBJECT_HAS_TAG_FIELDS
} // namespace Game

// Every comparison node class, for the assembly's registration.
#define GAME_COMPARISON_NODE_CLASSES(X)                                                                                \
    X(OneFlagNode)                                                                                                     \
    X(OrderFlagsNode)                                                                                                  \
    X(BetweenFloatsNode)                                                                                               \
    X(BetweenIntsNode)                                                                                                 \
    X(CompareBoolNode)                                                                                                 \
    X(CompareBoolEqualityNode)                                                                                         \
    X(CompareKeyCodesNode)                                                                                             \
    X(CompareStringNode)                                                                                               \
    X(CompareVector2Node)                                                                                              \
    X(CompareVector3Node)                                                                                              \
    X(CompareVector4Node)                                                                                              \
    X(CompareGameObjectsNode)                                                                                          \
    X(IsChildNode)                                                                                                     \
    X(IsGameObjectNullNode)                                                                                            \
    X(IsPlatformNode)                                                                                                  \
    X(IsPowerOfTwoNode)                                                                                                \
    X(PointInRectNode)                                                                                                 \
    X(StringContainsNode)                                                                                              \
    X(CompareFloatNode)                                                                                                \
    X(CompareIntNode)                                                                                                  \
    X(CompareDistanceNode)                                                                                             \
    X(CompareBoolStateNode)                                                                                            \
    X(GameObjectHasTagNode)
