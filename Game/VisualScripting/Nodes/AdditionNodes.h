/*
 * Declares calculation nodes that keep no fields of their own: In reads its inputs and writes the
 * outputs through reference parameters within the same call. Sums come in two forms, one over a
 * pair of lists and one over a pair of single values, as separate classes. The vector classes are
 * generated from a macro of kinds that the source file reuses for the list bodies, which keeps
 * declarations and definitions in step. The class list at the end is written by hand and has to
 * follow any change to the classes.
 */
#pragma once
// The addition nodes (each list's elements in array order, then the two sums; the "(OLD)" forms one
// value a side), Combine LayerMasks (the masks' bits ORed) and Cross (Vector3). Integer sums wrap
// in 32 bits; "Int Result" is Result rounded half to even (OverflowException beyond the 32-bit
// range, after Result was written). A null list raises NullReferenceException before any output.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
// A reference to an array, so null and empty are different inputs: null is refused, while empty
// counts as zero.
template <class T> using ValueList = qv::Ref<qv::Array<T>>;

// Lists {1.5} and {1} give a Result of 2.5 and an Int Result of 2.
class AddFloatNode final : public OutNode
{
    QV_CLASS(AddFloatNode, OutNode)
  public:
    AddFloatNode() = default;
    // Both outputs are overwritten, never added to, so values the caller left in them have no
    // effect.
    void In(ValueList<float> a, ValueList<float> b, float& result, int32_t& intResult);
};
// The inputs are plain values, so there is no null check; the integer output is rounded in the
// same way as in the list form.
class AddFloatOLDNode final : public OutNode
{
    QV_CLASS(AddFloatOLDNode, OutNode)
  public:
    AddFloatOLDNode() = default;
    void In(float a, float b, float& result, int32_t& intResult);
};
// Float Result is converted from the sum after wrapping: {2147483647} and {1} give a Result of
// -2147483648 and a Float Result of the same negative value.
class AddIntNode final : public OutNode
{
    QV_CLASS(AddIntNode, OutNode)
  public:
    AddIntNode() = default;
    // The float output loses low digits once the sum needs more than 24 significant bits.
    void In(ValueList<int32_t> a, ValueList<int32_t> b, int32_t& result, float& floatResult);
};
// Shares the wrapping add with the list form, so one-element lists and single values give equal
// results.
class AddIntOLDNode final : public OutNode
{
    QV_CLASS(AddIntOLDNode, OutNode)
  public:
    AddIntOLDNode() = default;
    void In(int32_t a, int32_t b, int32_t& result, float& floatResult);
};
// The accumulator's x minimum, x maximum, y minimum and y maximum each gain the element's, in that
// order: x and y sum, and so do the widths and heights.
class AddRectNode final : public OutNode
{
    QV_CLASS(AddRectNode, OutNode)
  public:
    AddRectNode() = default;
    // Two empty lists give a rectangle with all four values zero. The result is assigned once,
    // after both lists have been read.
    void In(ValueList<TarvoEngine::Rect> a, ValueList<TarvoEngine::Rect> b, TarvoEngine::Rect& result);
};
// Sums the minimum corner and the width and height, where the list form sums minimum and maximum
// edges.
class AddRectOLDNode final : public OutNode
{
    QV_CLASS(AddRectOLDNode, OutNode)
  public:
    AddRectOLDNode() = default;
    void In(TarvoEngine::Rect a, TarvoEngine::Rect b, TarvoEngine::Rect& result);
};

// Declares two classes per vector kind. The list form only declares In, so a matching body must be
// generated in the source file; the OLD form is complete here because its body is a single
// addition.
#define GAME_DECLARE_ADD_VECTOR_NODES_(Word)                                                                           \
    class Add##Word##Node final : public OutNode                                                                       \
    {                                                                                                                  \
        QV_CLASS(Add##Word##Node, OutNode)                                                                             \
      public:                                                                                                          \
        Add##Word##Node() = default;                                                                                   \
        void In(ValueList<TarvoEngine::Word> a, ValueList<TarvoEngine::Word> b, TarvoEngine::Word& result);            \
    };                                                                                                                 \
    class Add##Word##OLDNode final : public OutNode                                                                    \
    {                                                                                                                  \
        QV_CLASS(Add##Word##OLDNode, OutNode)                                                                          \
      public:                                                                                                          \
        Add##Word##OLDNode() = default;                                                                                \
        void In(TarvoEngine::Word a, TarvoEngine::Word b, TarvoEngine::Word& result) { result = a + b; }               \
    };
// Adding a kind here yields both classes and the list body, but the new names must still be put in
// the class list below and in the source file's table of names and paths. The macro stays defined
// after its use here because the source file expands it too.
#define GAME_ADD_VECTOR_KINDS(X) X(Vector2) X(Vector3) X(Vector4)
GAME_ADD_VECTOR_KINDS(GAME_DECLARE_ADD_VECTOR_NODES_)
#undef GAME_DECLARE_ADD_VECTOR_NODES_

class CombineLayerMasksNode final : public OutNode
{
    QV_CLASS(CombineLayerMasksNode, OutNode)
  public:
    CombineLayerMasksNode() = default;
    // The result contains each layer present in either input; a mask of 0 leaves the other input
    // unchanged.
    void In(TarvoEngine::LayerMask a, TarvoEngine::LayerMask b, TarvoEngine::LayerMask& result);
};

// The output is perpendicular to both inputs, and zero when they are parallel or when one of them
// is zero.
class CrossVector3Node final : public OutNode
{
    QV_CLASS(CrossVector3Node, OutNode)
  public:
    CrossVector3Node() = default;
    // Not symmetric: exchanging a and b reverses the direction of the result.
    void In(TarvoEngine::Vector3 a, TarvoEngine::Vector3 b, TarvoEngine::Vector3& result);
};
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_ADDITION_NODE_CLASSES(X)                                                                                  \
    X(AddFloatNode)                                                                                                    \
    X(AddFloatOLDNode)                                                                                                 \
    X(AddIntNode)                                                                                                      \
    X(AddIntOLDNode)                                                                                                   \
    X(AddRectNode)                                                                                                     \
    X(AddRectOLDNode)                                                                                                  \
    X(AddVector2Node)                                                                                                  \
    X(AddVector2OLDNode)                                                                                               \
    X(AddVector3Node)                                                                                                  \
    X(AddVector3OLDNode)                                                                                               \
    X(AddVector4Node)                                                                                                  \
    X(AddVector4OLDNode)                                                                                               \
    X(CombineLayerMasksNode)                                                                                           \
    X(CrossVector3Node)
