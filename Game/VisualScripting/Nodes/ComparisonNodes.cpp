/*
 * Evaluates the graph's conditions. Each In call tests its inputs and leaves the answer in flag
 * fields of the node, so the answer stays there until a later call overwrites it. Simple tests set
 * one flag, while the distance, tag and bool state nodes set several that are meant to be read
 * together. The first half of the code registers the node types with their display names and
 * socket labels; the rest does the tests.
 */
#include "Game/VisualScripting/Nodes/ComparisonNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

// Each condition's designer name; every one lies under "Conditions/Comparison".
#define GAME_COMPARISON_NODE_META_(X)                                                                                  \
    X(BetweenFloatsNode, "Between Floats")                                                                             \
    X(BetweenIntsNode, "Between Ints")                                                                                 \
    X(CompareBoolNode, "Compare Bool")                                                                                 \
    X(CompareBoolEqualityNode, "Compare Bool Equality")                                                                \
    X(CompareKeyCodesNode, "Compare KeyCodes")                                                                         \
    X(CompareStringNode, "Compare String")                                                                             \
    X(CompareVector2Node, "Compare Vector2")                                                                           \
    X(CompareVector3Node, "Compare Vector3")                                                                           \
    X(CompareVector4Node, "Compare Vector4")                                                                           \
    X(CompareGameObjectsNode, "Compare GameObjects")                                                                   \
    X(IsChildNode, "Is Child")                                                                                         \
    X(IsGameObjectNullNode, "Is GameObject Null")                                                                      \
    X(IsPlatformNode, "Is Platform")                                                                                   \
    X(IsPowerOfTwoNode, "Is Power of Two")                                                                             \
    X(PointInRectNode, "Point In Rect")                                                                                \
    X(StringContainsNode, "String Contains")                                                                           \
    X(CompareFloatNode, "Compare Float")                                                                               \
    X(CompareIntNode, "Compare Int")                                                                                   \
    X(CompareDistanceNode, "Check Distance")                                                                           \
    X(GameObjectHasTagNode, "GameObject Has Tag")
// Adding a condition to the list above is enough to register it under the common path; nodes
// needing field labels are defined by hand further down.
#define GAME_DEFINE_COMPARISON_NODE_(Class, Friendly)                                                                  \
    QV_DEFINE_TYPE(Game::Class, "", #Class)                                                                            \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Conditions/Comparison");                                                            \
    }
GAME_COMPARISON_NODE_META_(GAME_DEFINE_COMPARISON_NODE_)
#undef GAME_DEFINE_COMPARISON_NODE_
#undef GAME_COMPARISON_NODE_META_
QV_DEFINE_TYPE(Game::OneFlagNode, "", "OneFlagNode") {}
// The socket names of the ordered comparisons, shared by the counters.
QV_DEFINE_TYPE(Game::OrderFlagsNode, "", "OrderFlagsNode")
{
    // Labels are attached by field name as a string, so renaming a field means changing the string
    // too; the compiler does not tie them together.
    t.FieldAttr("m_GreaterThan", &MetaFriendlyName::s_Type, "(Greater Than)   >");
    t.FieldAttr("m_GreaterThanOrEqualTo", &MetaFriendlyName::s_Type, "(Greater Than or Equal To) >=");
    t.FieldAttr("m_EqualTo", &MetaFriendlyName::s_Type, "(Equal To)   =");
    t.FieldAttr("m_LessThanOrEqualTo", &MetaFriendlyName::s_Type, "(Less Than or Equal To) <=");
    t.FieldAttr("m_LessThan", &MetaFriendlyName::s_Type, "(Less Than)   <");
}
// Defined apart from the list because its four outputs need labels of their own.
QV_DEFINE_TYPE(Game::CompareBoolStateNode, "", "CompareBoolStateNode")
{
    DescribeNode(t, "Compare Bool State", "Conditions/Comparison");
    t.FieldAttr("m_IsTrue", &MetaFriendlyName::s_Type, "Is True");
    t.FieldAttr("m_IsFalse", &MetaFriendlyName::s_Type, "Is False");
    t.FieldAttr("m_WasTrue", &MetaFriendlyName::s_Type, "Was True");
    t.FieldAttr("m_WasFalse", &MetaFriendlyName::s_Type, "Was False");
}

namespace Game
{

void BetweenFloatsNode::In(float target, float min, float max)
{
    // Both ends are included, but the range must not be empty: 10 within 0..10 is true, while 5
    // within 5..5 is false, as are inverted bounds. A NaN in any input also gives false.
    m_Flag = !(min >= max) && min <= target && target <= max;
}

void BetweenIntsNode::In(int32_t target, int32_t min, int32_t max)
{
    // Same rule as for floats: inclusive ends, and equal or inverted bounds match nothing.
    m_Flag = min < max && min <= target && target <= max;
}

void CompareBoolNode::In(bool value)
{
    m_Flag = value;
}

void CompareBoolEqualityNode::In(bool a, bool b)
{
    m_Flag = a == b;
}

void CompareKeyCodesNode::In(TarvoEngine::KeyCode a, TarvoEngine::KeyCode b)
{
    m_Flag = a == b;
}

void CompareStringNode::In(qv::Ref<System::String> a, qv::Ref<System::String> b)
{
    // The static form accepts nulls: two null strings are equal, and a null never equals a real
    // string.
    m_Flag = System::String::Equals(a, b);
}

void CompareVector2Node::In(TarvoEngine::Vector2 a, TarvoEngine::Vector2 b)
{
    m_Flag = a == b;
}

void CompareVector3Node::In(TarvoEngine::Vector3 a, TarvoEngine::Vector3 b)
{
    m_Flag = a == b;
}

void CompareVector4Node::In(TarvoEngine::Vector4 a, TarvoEngine::Vector4 b)
{
    m_Flag = a == b;
}

void CompareGameObjectsNode::In(qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b,
                                bool compareByTag, bool compareByName, bool reportNull)
{
    // Cleared first, so the early return below answers false and not the result of an earlier
    // call.
    m_Flag = false;
    // Reporting only logs; it does not influence the comparison.
    if (reportNull)
    {
        if (a == nullptr)
            GraphRuntime::Log(QV_STR(u"Compare GameObjects: the first GameObject (A) is null"), 1);
        if (b == nullptr)
            GraphRuntime::Log(QV_STR(u"Compare GameObjects: the second GameObject (B) is null"), 1);
    }
    // With either switch on, identity is not considered: two different objects with the same tag
    // match by tag. With both on, tag and name must both match.
    if (compareByTag || compareByName)
    {
        // There is no tag or name to read on a null, so the answer is false even when both are
        // null, unlike in the identity comparison below.
        if (a == nullptr || b == nullptr)
            return;
        bool same = true;
        if (compareByTag)
            same = System::String::Equals(a->get_tag(), b->get_tag());
        if (compareByName)
            same = same && System::String::Equals(a->get_name(), b->get_name());
        m_Flag = same;
        return;
    }
    const bool aNull = a == nullptr;
    const bool bNull = b == nullptr;
    // Two nulls count as the same object, and one null never matches a real one.
    if (aNull || bNull)
        m_Flag = aNull && bNull;
    else
        m_Flag = a->GetInstanceID() == b->GetInstanceID();
}

void IsChildNode::In(qv::Ref<TarvoEngine::GameObject> child, qv::Ref<TarvoEngine::GameObject> parent)
{
    if (child == nullptr || parent == nullptr)
        return;
    m_Flag = child->get_transform()->IsChildOf(parent->get_transform());
}

void IsGameObjectNullNode::In(qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> target)
{
    const int32_t count = target->Length();
    bool anyNull = false;
    // One null entry is enough for true, and the search stops there. An empty array gives false.
    for (int32_t i = 0; i < count && !anyNull; ++i)
        anyNull = target->Data()[i] == nullptr;
    m_Flag = anyNull;
}

void IsPlatformNode::In(qv::Ref<qv::Array<int32_t>> validPlatforms)
{
    // Checked before the platform is read, so a null list throws, while an empty one simply gives
    // false.
    if (validPlatforms.IsNull())
        qv::ThrowArgumentNull("collection");
    const int32_t platform = TarvoEngine::Application::get_platform();
    bool found = false;
    for (int32_t i = 0; i < validPlatforms->Length() && !found; ++i)
        found = validPlatforms->Data()[i] == platform;
    m_Flag = found;
}

void IsPowerOfTwoNode::In(int32_t target)
{
    m_Flag = TarvoEngine::Mathf::IsPowerOfTwo(target);
}

void PointInRectNode::In(TarvoEngine::Vector2 target, TarvoEngine::Rect test)
{
    // Left and lower bounds are included, far ones are not: with x 0 and width 10, 0 is inside and
    // 10 is outside. Rectangles sharing an edge therefore do not both claim a point on it, and a
    // zero or negative size contains nothing.
    m_Flag = test.get_x() <= target.x && target.x < test.get_x() + test.get_width() && test.get_y() <= target.y &&
             target.y < test.get_y() + test.get_height();
}

void StringContainsNode::In(qv::Ref<System::String> target, qv::Ref<System::String> value)
{
    // A null target is tested before a null value, so if both are null the null reference
    // exception is the one thrown.
    if (target.IsNull())
        qv::ThrowNullReference();
    if (value.IsNull())
        qv::ThrowArgumentNull("value");
    m_Flag = target->Contains(value);
}

void CompareDistanceNode::In(qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b, float distance)
{
    // All three are cleared first, so at most one is set afterwards, and none when an object is
    // null.
    m_Closer = m_Farther = m_Equal = false;
    if (a == nullptr || b == nullptr)
        return;
    const float d2 =
        TarvoEngine::Vector3::SqrMagnitude(a->get_transform()->get_position() - b->get_transform()->get_position());
    // Squared values are compared to avoid a square root. Objects offset by (3, 4, 0) give 25,
    // which equals a distance of 5. Squaring drops the sign, so -5 acts like 5.
    const float limit = distance * distance;
    if (d2 < limit)
        m_Closer = true;
    else if (d2 != limit)
        m_Farther = true;
    else
        m_Equal = true;
}

void CompareBoolStateNode::In(bool value, bool& previousState)
{
    // The caller holds the previous value and must pass the same variable each time, since changes
    // are detected against it.
    m_Out = true;
    m_WasTrue = false;
    m_WasFalse = false;
    // The Was flags are set only on the call that sees a change. From false to true sets WasFalse
    // with IsTrue; a second true leaves both Was flags off.
    if (previousState != value)
    {
        if (previousState)
            m_WasTrue = true;
        else
            m_WasFalse = true;
        // Stored after the old value has been read above; storing it earlier would make WasTrue
        // and WasFalse report the new value.
        previousState = value;
    }
    m_IsTrue = value;
    m_IsFalse = !value;
}

void GameObjectHasTagNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<qv::Array<qv::Ref<System::String>>> tags)
{
    // Both answers start true and are disproved by the tags. For an object tagged A and the list
    // A, B, the first entry clears DoesNotHaveTags and the second clears HasAllTags, so both end
    // false. An empty list leaves both true.
    m_HasAllTags = true;
    m_DoesNotHaveTags = true;
    const int32_t count = tags->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        if (target->CompareTag(tags->Data()[i]))
            m_DoesNotHaveTags = false;
        else
            m_HasAllTags = false;
    }
}
} // namespace Game
