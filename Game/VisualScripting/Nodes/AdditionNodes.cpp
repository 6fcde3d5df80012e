/*
 * Registers the addition nodes with their display names and paths, and computes their outputs. The
 * list forms refuse a null array first, then reduce the elements to a sum, so an empty list
 * contributes zero. Float, integer and vector lists share one summing helper and differ only in
 * the add function they hand it; rectangles are summed edge by edge in a loop of their own.
 */
#include "Game/VisualScripting/Nodes/AdditionNodes.h"

#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// clang-format off
#define GAME_ADDITION_NODE_META_(X) \
    X(AddFloatNode, "Add Float", "Actions/Math/Float") \
    X(AddFloatOLDNode, "Add Float (OLD)", "Actions/Math/Float") \
    X(AddIntNode, "Add Int", "Actions/Math/Int") \
    X(AddIntOLDNode, "Add Int (OLD)", "Actions/Math/Int") \
    X(AddRectNode, "Add Rect", "Actions/Math/Rect") \
    X(AddRectOLDNode, "Add Rect (OLD)", "Actions/Math/Rect") \
    X(AddVector2Node, "Add Vector2", "Actions/Math/Vectors") \
    X(AddVector2OLDNode, "Add Vector2 (OLD)", "Actions/Math/Vectors") \
    X(AddVector3Node, "Add Vector3", "Actions/Math/Vectors") \
    X(AddVector3OLDNode, "Add Vector3 (OLD)", "Actions/Math/Vectors") \
    X(AddVector4Node, "Add Vector4", "Actions/Math/Vectors") \
    X(AddVector4OLDNode, "Add Vector4 (OLD)", "Actions/Math/Vectors") \
    X(CombineLayerMasksNode, "Combine LayerMasks", "Actions/Math/LayerMasks") \
    X(CrossVector3Node, "Cross (Vector3)", "Actions/Math/Vectors")
// clang-format on
#define GAME_DEFINE_ADDITION_NODE_(Name, Friendly, Path)                                                               \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// Expands one type definition per row of the table above, so a new node class needs a row here as
// well as in the header's class list.
GAME_ADDITION_NODE_META_(GAME_DEFINE_ADDITION_NODE_)
#undef GAME_DEFINE_ADDITION_NODE_
#undef GAME_ADDITION_NODE_META_

namespace Game
{
namespace
{
// Tests both references before either list is read, so a null second list fails before the first
// is summed.
template <class T> void RequireLists(const ValueList<T>& a, const ValueList<T>& b)
{
    if (a.IsNull() || b.IsNull())
        qv::ThrowNullReference();
}
// The elements of the list added one after another to zero, with add(sum, element).
template <class T, class Add> T SumOf(const ValueList<T>& list, Add add)
{
    T sum{};
    const int32_t n = list->Length();
    // Left-to-right order matters for floats: {1e8, 1, -1e8} gives 0 because the 1 is lost in
    // rounding, while {1e8, -1e8, 1} gives 1.
    for (int32_t i = 0; i < n; ++i)
        sum = add(sum, list->Data()[i]);
    return sum;
}
} // namespace

void AddFloatNode::In(ValueList<float> a, ValueList<float> b, float& result, int32_t& intResult)
{
    RequireLists(a, b);
    const auto add = [](float s, float e) { return s + e; };
    // Two subtotals are added, not one running total: {1e8} and {-1e8, 1} give 0, where a running
    // total would give 1.
    result = SumOf(a, add) + SumOf(b, add);
    // Rounds the sum just stored, so 2.5 yields 2 and 3.5 yields 4.
    intResult = NodeMath::RoundToInt(result);
}

void AddFloatOLDNode::In(float a, float b, float& result, int32_t& intResult)
{
    result = a + b;
    intResult = NodeMath::RoundToInt(result);
}

void AddIntNode::In(ValueList<int32_t> a, ValueList<int32_t> b, int32_t& result, float& floatResult)
{
    RequireLists(a, b);
    // Wrapping addition gives the same answer however it is grouped, so the split into two
    // subtotals cannot change the result.
    result = NodeMath::WrapAdd(SumOf(a, NodeMath::WrapAdd), SumOf(b, NodeMath::WrapAdd));
    // A float holds integers exactly up to 16777216; 16777217 becomes 16777216.
    floatResult = float(result);
}

void AddIntOLDNode::In(int32_t a, int32_t b, int32_t& result, float& floatResult)
{
    // Plain + on int32_t is undefined on overflow; the helper makes 2147483647 + 1 come out as
    // -2147483648.
    result = NodeMath::WrapAdd(a, b);
    floatResult = float(result);
}

void AddRectNode::In(ValueList<TarvoEngine::Rect> a, ValueList<TarvoEngine::Rect> b, TarvoEngine::Rect& result)
{
    RequireLists(a, b);
    TarvoEngine::Rect sum{0, 0, 0, 0};
    // One running sum crosses both lists, a before b, unlike the subtotals of SumOf.
    for (const auto& list : {a, b})
    {
        const int32_t n = list->Length();
        for (int32_t i = 0; i < n; ++i)
        {
            const TarvoEngine::Rect& e = list->Data()[i];
            // Edges are summed, not sizes: x spans 1 to 3 and 2 to 6 give 3 to 9, a width of 6,
            // which is 2 + 4.
            sum.set_xMin(sum.get_xMin() + e.get_xMin());
            sum.set_xMax(sum.get_xMax() + e.get_xMax());
            sum.set_yMin(sum.get_yMin() + e.get_yMin());
            sum.set_yMax(sum.get_yMax() + e.get_yMax());
        }
    }
    result = sum;
}

void AddRectOLDNode::In(TarvoEngine::Rect a, TarvoEngine::Rect b, TarvoEngine::Rect& result)
{
    // Adds position and size directly; in floats this can round differently from summing the edges
    // as the list form does.
    result = TarvoEngine::Rect{a.get_xMin() + b.get_xMin(), a.get_yMin() + b.get_yMin(), a.get_width() + b.get_width(),
                               a.get_height() + b.get_height()};
}

#define GAME_DEFINE_ADD_VECTOR_NODE_(Word)                                                                             \
    void Add##Word##Node::In(ValueList<TarvoEngine::Word> a, ValueList<TarvoEngine::Word> b,                           \
                             TarvoEngine::Word& result)                                                                \
    {                                                                                                                  \
        RequireLists(a, b);                                                                                            \
        const auto add = [](TarvoEngine::Word s, TarvoEngine::Word e) { return s + e; };                               \
        result = SumOf(a, add) + SumOf(b, add);                                                                        \
    }
// Defines only the list forms; the single-value forms have their bodies in the header.
GAME_ADD_VECTOR_KINDS(GAME_DEFINE_ADD_VECTOR_NODE_)
#undef GAME_DEFINE_ADD_VECTOR_NODE_

void CombineLayerMasksNode::In(TarvoEngine::LayerMask a, TarvoEngine::LayerMask b, TarvoEngine::LayerMask& result)
{
    // ORs the bits as unsigned values, so masks 5 and 3 give 7 and a layer set in both inputs is
    // kept once.
    result.m_Mask = int32_t(uint32_t(a.m_Mask) | uint32_t(b.m_Mask));
}

void CrossVector3Node::In(TarvoEngine::Vector3 a, TarvoEngine::Vector3 b, TarvoEngine::Vector3& result)
{
    // The order of the inputs matters: swapping a and b negates the vector.
    result = TarvoEngine::Vector3::Cross(a, b);
}
} // namespace Game
