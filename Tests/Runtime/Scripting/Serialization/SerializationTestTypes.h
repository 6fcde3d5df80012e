/*
 * Declares managed classes whose fields each set up a case for the serializer, and free functions
 * that push an instance through it. Most classes give their fields as a macro list of F(access,
 * type, name, initial value), which QV_FIELDS expands inside the class; RuleSubject and GenericBox
 * are registered by hand. A plain round trip goes from WriteManaged to bytes and from there
 * through ReadManaged into an instance. When the layout has changed, TreeOfManaged describes the
 * written instance and ReadManagedTolerant takes that tree along with the bytes. Classes with
 * callbacks append to the one shared HookLog, so its order spans nested and outer objects.
 */
#pragma once
// Script classes of the serialization suite ("SerializationTest.dll"), its scripting world and the
// helpers that run one transfer kind over a managed instance.
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Runtime.h"
#include "Platform/Qorvex/Statics.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SerTest
{
// One byte wide, with values 0, 1 and 2. It is used as a single field, as array elements and as
// list elements, so the width matters for element size as well as for field layout.
enum class ByteMode : uint8_t
{
    Off,
    On,
    Blink,
};
// Eight bytes wide, although its single enumerator is 0. What it adds over ByteMode is the
// underlying type: code that took every enum for a 32-bit int would handle neither of the two
// correctly.
enum class LongMode : int64_t
{
    Big,
};
} // namespace SerTest
// The registration macros are used at global scope with qualified names, which is why the
// namespace closes before them and opens again after. The strings repeat the namespace and the
// enum name, so a rename has to be made in both places.
QV_ENUM(SerTest::ByteMode, "SerTest", "ByteMode")
QV_ENUM(SerTest::LongMode, "SerTest", "LongMode")

namespace SerTest
{
// These short forms also keep the field lists workable. The preprocessor splits macro arguments at
// commas and does not treat angle brackets as grouping, so a type with two template arguments
// cannot be written directly inside F(...).
template <class T> using Ref = qv::Ref<T>;
// A reference to an array, so the array itself can be null as well as empty. With Arr<Ref<Item>>
// there are two levels of null, the array and each element; with Arr<Point> the elements are
// values and only the array can be null.
template <class T> using Arr = qv::Ref<qv::Array<T>>;
// A reference to a List<T> object, not to its backing array. It has the same two levels of null as
// Arr.
template <class T> using Lst = qv::Ref<System::Collections::Generic::List<T>>;
using Str = qv::Ref<System::String>;
using TarvoEngine::Bounds;
using TarvoEngine::Color;
using TarvoEngine::Color32;
using TarvoEngine::LayerMask;
using TarvoEngine::Matrix4x4;
using TarvoEngine::PropertyName;
using TarvoEngine::Quaternion;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// A delegate without arguments or result. RuleSubject::onHit uses it to put a delegate-typed field
// in front of the field walk.
struct Callback : qv::DelegateOf<void()>
{
    // The signature is written here and in the base's template argument; the two have to stay the
    // same.
    QV_DELEGATE(Callback, void())
};

// [Serializable] struct.
struct Point
{
    // A value type: a Point field lies inside its owner and can't be null, unlike a Ref<Item>
    // field, which points to a separate object.
    QV_STRUCT(Point)
    int32_t x;
    // Same size as x but another type. Mixing the two up would keep every offset right and still
    // give wrong values: the integer 1 has the bits 0x00000001, the float 1 has 0x3F800000.
    float y;
};

// What every hook call did, in order ("after Item", "before Subject" ...).
std::vector<std::string>& HookLog();

// [Serializable] class.
#define SERTEST_ITEM_FIELDS(F) F(public, float, x, ) F(public, Str, name, )
// The plain nested class, held by Example, AllTypes and ScriptSubject. It implements no callback
// interface, so it adds nothing to the hook log by itself. Its string field makes its data vary in
// length from one instance to the next.
class Item : public System::Object
{
    QV_CLASS(Item, System::Object)
    QV_FIELDS(Item, SERTEST_ITEM_FIELDS)
};

// [Serializable] class with hooks.
#define SERTEST_HOOKEDITEM_FIELDS(F) F(public, int32_t, value, )
// Nested as "inner" in both VtOld and VtNew. Its entries in the log show when the hooks of a
// nested object run in relation to those of the object that holds it.
class HookedItem : public System::Object, public TarvoEngine::ISerializationCallbackReceiver
{
    QV_CLASS(HookedItem, System::Object)
    QV_FIELDS(HookedItem, SERTEST_HOOKEDITEM_FIELDS)
  public:
    // Only appends; nothing in the hooks clears the log. A check on the exact sequence therefore
    // has to start from an empty log, or entries of an earlier transfer come first.
    void OnBeforeSerialize() override { HookLog().push_back("before HookedItem"); }
    // Logs a fixed text and not the value, so the log proves order and number of calls but not
    // which instance was called.
    void OnAfterDeserialize() override { HookLog().push_back("after HookedItem"); }
};

// [Serializable], refers to its own class (refused).
#define SERTEST_NODE_FIELDS(F) F(public, int32_t, value, ) F(public, Ref<Node>, next, )
// The shortest type cycle: the field type equals the owning class. Following types without a stop
// would never end, because each Node leads to another Node whatever the instances hold, even when
// next is null.
class Node : public System::Object
{
    QV_CLASS(Node, System::Object)
    QV_FIELDS(Node, SERTEST_NODE_FIELDS)
};

// A composition cycle: A holds B holds A ...
class CycleB;
// CycleB is only declared at this point. That is enough because the field is a Ref to it; holding
// a CycleB by value would need the full class, and two classes can't contain each other by value.
#define SERTEST_CYCLEA_FIELDS(F) F(public, Ref<CycleB>, b, )
// Neither class of this pair names itself, so comparing a field's type with its direct owner does
// not find the loop: b is a CycleB inside CycleA, and a is a CycleA inside CycleB. It shows up
// only when the whole chain of enclosing types is considered, as CycleA, CycleB, CycleA.
class CycleA : public System::Object
{
    QV_CLASS(CycleA, System::Object)
    QV_FIELDS(CycleA, SERTEST_CYCLEA_FIELDS)
};
#define SERTEST_CYCLEB_FIELDS(F) F(public, Ref<CycleA>, a, )
// Closes the loop back to CycleA. Dropping or retyping this field would turn the pair into
// ordinary nesting and take the case away.
class CycleB : public System::Object
{
    QV_CLASS(CycleB, System::Object)
    QV_FIELDS(CycleB, SERTEST_CYCLEB_FIELDS)
};
// clang-format off
#define SERTEST_CYCLEHOLDER_FIELDS(F)                                                                                  \
    F(public, int32_t, before, )                                                                                       \
    F(public, Ref<CycleA>, a, )                                                                                        \
    F(public, int32_t, after, )
// clang-format on
class CycleHolder : public System::Object
{
    // The cyclic field sits between two ints on purpose of position: "before" shows that the walk
    // starts normally, and "after" shows whether it goes on correctly past the field that leads
    // into the cycle.
    QV_CLASS(CycleHolder, System::Object)
    QV_FIELDS(CycleHolder, SERTEST_CYCLEHOLDER_FIELDS)
};

// [Serializable] but abstract; and a class without [Serializable].
class AbstractThing : public System::Object
{
    // Can serve as the declared type of a field but can't be instantiated.
    // RuleSubject::abstractThing holds a reference to it.
    QV_CLASS(AbstractThing, System::Object)
  public:
    // The pure virtual function is what makes the class abstract in C++; with a body here and a
    // public constructor it would become creatable.
    virtual void Do() = 0;

  protected:
    // Protected, so only a derived class can run it.
    AbstractThing() = default;
};
#define SERTEST_PLAIN_FIELDS(F) F(public, int32_t, x, )
// Declared with the same macros and the same kind of field as the serializable classes. The
// difference lies in the missing attribute, so adding [Serializable] to it would remove the case
// that RuleSubject::plain stands for.
class Plain : public System::Object
{
    QV_CLASS(Plain, System::Object)
    QV_FIELDS(Plain, SERTEST_PLAIN_FIELDS)
};

// A [Serializable] generic class other than List<T>: GenericBox<int>.
extern qv::TypeInfo g_GenericBoxDef;
// Spells out by hand the type info, the describe function and the constructors, where the other
// classes use QV_CLASS and QV_FIELDS. Every T gives a separate class with its own type info, and
// all of them point back to the one g_GenericBoxDef.
template <class T> class GenericBox final : public System::Object
{
  public:
    using Self = GenericBox;
    using Super = System::Object;
    // One object per instantiation, so GenericBox<int32_t> and GenericBox<float> have different
    // type infos. The definition below the class is a template too, which lets it stay in a header
    // included from several places.
    static qv::TypeInfo s_Type;
    // Reached through the DescribeThunk entry in s_Type. It adds what the static initializer can't
    // list there: the generic argument and the field.
    static void QvDescribe(qv::TypeBuilder<GenericBox>& t)
    {
        // The type name is "GenericBox`1" for every T, where the 1 counts the type parameters.
        // This entry is what tells one instantiation from another.
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
        // The string is the registered field name, and the member pointer supplies its type and
        // place. Renaming the member alone would leave the old name in the metadata.
        t.Field("value", &GenericBox::value);
    }
    // Passes the tag on to Object and leaves "value" out of the initializer list. For a type such
    // as int32_t the constructor then writes nothing to it, so the field holds whatever the memory
    // already held.
    explicit GenericBox(qv::Uninit u) : Object(u) {}
    // The ordinary constructor, needed by the ConstructDefault entry in s_Type, next to
    // ConstructUninit for the one above.
    GenericBox() = default;
    T value;
};
template <class T>
qv::TypeInfo GenericBox<T>::s_Type{"GenericBox`1",
                                   "SerTest",
                                   &System::Object::s_Type,
                                   uint32_t(sizeof(GenericBox<T>)),
                                   qv::kTypeInflated,
                                   qv::kTypeAttrPublic | qv::kTypeAttrSerializable,
                                   qv::kElemGenericInst,
                                   nullptr,
                                   nullptr,
                                   &qv::DescribeThunk<GenericBox<T>, &GenericBox<T>::QvDescribe>,
                                   &qv::ConstructDefault<GenericBox<T>>,
                                   &qv::ConstructUninit<GenericBox<T>>,
                                   nullptr,
                                   nullptr,
                                   &g_GenericBoxDef};

// One field per rule of the field walk (registered by hand for the flags the lists cannot say).
class RuleSubject : public System::Object
{
    // There is no QV_FIELDS list here, so the declarations below do not register themselves. A
    // member added to this class also needs an entry in the hand-written registration before the
    // field walk can see it.
    QV_CLASS(RuleSubject, System::Object)
  public:
    RuleSubject() = default;
    // This int and the five after it are identical to the C++ compiler: same type and all public.
    // What sets them apart is the flags given at registration, so the declarations alone do not
    // tell which rule each one covers.
    int32_t pub;
    int32_t priv;
    int32_t privSer;
    int32_t nonSer;
    int32_t readOnly;
    int32_t dotted;
    // A delegate is an object held by reference, like Item, so the walk has to recognize it by its
    // kind of type.
    Ref<Callback> onHit;
    // Written in full as a plain member. Inside a field list the comma between the two type
    // arguments would split it into two macro arguments.
    qv::Ref<System::Collections::Generic::Dictionary<int32_t, int32_t>> table;
    // Reaches the self-referring class from outside: the step from RuleSubject to Node is a new
    // type, and the repeat comes only one level deeper, at Node::next.
    Ref<Node> node;
    // The declared type decides here. Even if a concrete object were stored, the field's own type
    // could not be created.
    Ref<AbstractThing> abstractThing;
    Ref<Plain> plain;
    // The box's type info carries the serializable attribute and its content is an int, so neither
    // of these sets it apart from Item. What remains is that it is a generic class other than
    // List<T>.
    Ref<GenericBox<int32_t>> box;
    // The declared type says nothing about what the field holds, so no fixed layout can be derived
    // from it.
    Ref<System::Object> anything;
    // The single-level array, to compare with "jagged" below: same element type in the end, one
    // container less.
    Arr<int32_t> ints;
    // The single-level list, the counterpart of listOfLists.
    Lst<int32_t> intList;
    // Its elements are arrays themselves, so the element type is a container and not an entry
    // type. It differs from "ints" in that one respect.
    Arr<Arr<int32_t>> jagged;
    // The same nesting with List<T>. Arrays and lists are different types, so each needs its own
    // case.
    Lst<Lst<int32_t>> listOfLists;
    // A one-byte enum next to the eight-byte longMode below, so a rule that depends on the
    // underlying type sees both ends.
    ByteMode mode;
    Arr<ByteMode> modes;
    // The only field of type LongMode; AllTypes covers enums with ByteMode alone.
    LongMode longMode;
    // An engine object. Unlike Item, it is a separate object in its own right, so a reference to
    // it is a different case from nested data.
    Ref<TarvoEngine::GameObject> go;
    // The cycle at the top level: the field type is the class being walked, with no step in
    // between. Node covers the same loop one level down.
    Ref<RuleSubject> self;
    bool flag;
    char16_t letter;

// A static belongs to the type and has no storage in an instance. It gives the walk a field that
// has a public access flag and still isn't part of any instance's data.
#define SERTEST_RULE_STATICS(F) F(public, int32_t, counter, 0)
    QV_STATICS(RuleSubject, SERTEST_RULE_STATICS)
};

// Private fields of a class with [SerializePrivateVariables] are serialized.
#define SERTEST_PRIVATEALL_FIELDS(F) F(private, int32_t, hidden, ) F(private_nonserialized, int32_t, skipped, )
// The two fields differ in one mark only: both are private, and "skipped" is also nonserialized.
// That is where the class-wide attribute and the mark on a single field meet.
class PrivateAll : public System::Object
{
    QV_CLASS(PrivateAll, System::Object)
    QV_FIELDS(PrivateAll, SERTEST_PRIVATEALL_FIELDS)
};

// A base whose fields come first, and a derived class with hooks.
#define SERTEST_BASEPART_FIELDS(F) F(public, int32_t, baseValue, )
// A derived C++ object starts with its base part, so baseValue lies ahead of whatever a derived
// class adds, which matches the order base first.
class BasePart : public System::Object
{
    QV_CLASS(BasePart, System::Object)
    QV_FIELDS(BasePart, SERTEST_BASEPART_FIELDS)
};

// The worked example: a script with a hook pair, an int, a private list of items and a reference.
// clang-format off
#define SERTEST_EXAMPLE_FIELDS(F)                                                                                      \
    F(public, int32_t, a, )                                                                                            \
    F(private, Lst<Ref<Item>>, items, )                                                                                \
    F(public, Ref<TarvoEngine::GameObject>, tex, )
// clang-format on
class Example : public TarvoEngine::GameBehaviour, public TarvoEngine::ISerializationCallbackReceiver
{
    // The list lies between two simple fields and is the private one of the three. It has two
    // places for null, the list and each Item in it. Despite its name, tex refers to a GameObject.
    QV_CLASS(Example, TarvoEngine::GameBehaviour)
    QV_FIELDS(Example, SERTEST_EXAMPLE_FIELDS)
  public:
    // Example's items have no hooks, so a transfer of one Example logs entries for the script
    // object alone, however many items the list holds.
    void OnBeforeSerialize() override { HookLog().push_back("before Example"); }
    void OnAfterDeserialize() override { HookLog().push_back("after Example"); }
};

// Its constructor cannot run: its static constructor throws, so no instance can be created.
#define SERTEST_UNMAKEABLE_FIELDS(F) F(public, int32_t, x, ) F(public, Str, text, )
// Field types and layout are ordinary, so nothing in the fields hints at a problem; it appears
// only when an instance is to be created. Type-level work such as listing the fields is therefore
// a separate matter from making the object.
class Unmakeable : public System::Object
{
    QV_CLASS(Unmakeable, System::Object)
    QV_FIELDS(Unmakeable, SERTEST_UNMAKEABLE_FIELDS)
#define SERTEST_UNMAKEABLE_STATICS(F) F(public, int32_t, unused, 0)
    QV_STATICS(Unmakeable, SERTEST_UNMAKEABLE_STATICS)
  public:
    // Receives the block of static fields, which is why the class declares one with QV_STATICS.
    // The body belongs in a source file; only the declaration is needed here.
    static void StaticConstructorBody(Statics&);
};
// clang-format off
#define SERTEST_HOLDSUNMAKEABLE_FIELDS(F)                                                                              \
    F(public, int32_t, first, )                                                                                        \
    F(public, Ref<Unmakeable>, broken, )                                                                               \
    F(public, Arr<Ref<Unmakeable>>, brokenArray, )                                                                     \
    F(public, int32_t, last, )
// clang-format on
class HoldsUnmakeable : public System::Object
{
    // Covers the failure once for a single reference and once for array elements, with an int on
    // each side. "last" is the probe: if the bytes of a failed object were not consumed, say the
    // four of its x, everything after would be read four bytes too early and "last" would come out
    // wrong.
    QV_CLASS(HoldsUnmakeable, System::Object)
    QV_FIELDS(HoldsUnmakeable, SERTEST_HOLDSUNMAKEABLE_FIELDS)
};

// Every entry type, arrays and lists of each, nested classes and structs, references.
// clang-format off
#define SERTEST_ALL_FIELDS(F)                                                                                          \
    F(public, int32_t, i32, )                                                                                          \
    F(public, bool, b, )                                                                                               \
    F(public, float, f, )                                                                                              \
    F(public, Str, s, )                                                                                                \
    F(public, Vector3, v3, )                                                                                           \
    F(public, Vector2, v2, )                                                                                           \
    F(public, Quaternion, q, )                                                                                         \
    F(public, Color, c, )                                                                                              \
    F(public, Bounds, bounds, )                                                                                        \
    F(public, uint8_t, u8, )                                                                                           \
    F(public, int16_t, i16, )                                                                                          \
    F(public, int64_t, i64, )                                                                                          \
    F(public, char16_t, ch, )                                                                                          \
    F(public, Vector4, v4, )                                                                                           \
    F(public, Rect, rect, )                                                                                            \
    F(public, Matrix4x4, m, )                                                                                          \
    F(public, Color32, c32, )                                                                                          \
    F(public, LayerMask, mask, )                                                                                       \
    F(public, PropertyName, prop, )                                                                                    \
    F(public, int8_t, i8, )                                                                                            \
    F(public, uint16_t, u16, )                                                                                         \
    F(public, uint32_t, u32, )                                                                                         \
    F(public, uint64_t, u64, )                                                                                         \
    F(public, double, d, )                                                                                             \
    F(public, ByteMode, mode, )                                                                                        \
    F(public, Point, point, )                                                                                          \
    F(public, Ref<Item>, item, )                                                                                       \
    F(public, Ref<TarvoEngine::GameObject>, go, )                                                                      \
    F(public, Arr<int32_t>, ai32, )                                                                                    \
    F(public, Arr<bool>, ab, )                                                                                         \
    F(public, Arr<float>, af, )                                                                                        \
    F(public, Arr<Str>, as, )                                                                                          \
    F(public, Arr<Vector3>, av3, )                                                                                     \
    F(public, Arr<Vector2>, av2, )                                                                                     \
    F(public, Arr<Quaternion>, aq, )                                                                                   \
    F(public, Arr<Color>, ac, )                                                                                        \
    F(public, Arr<Bounds>, abounds, )                                                                                  \
    F(public, Arr<uint8_t>, au8, )                                                                                     \
    F(public, Arr<int16_t>, ai16, )                                                                                    \
    F(public, Arr<int64_t>, ai64, )                                                                                    \
    F(public, Arr<char16_t>, ach, )                                                                                    \
    F(public, Arr<Vector4>, av4, )                                                                                     \
    F(public, Arr<Rect>, arect, )                                                                                      \
    F(public, Arr<Matrix4x4>, am, )                                                                                    \
    F(public, Arr<Color32>, ac32, )                                                                                    \
    F(public, Arr<LayerMask>, amask, )                                                                                 \
    F(public, Arr<PropertyName>, aprop, )                                                                              \
    F(public, Arr<int8_t>, ai8, )                                                                                      \
    F(public, Arr<uint16_t>, au16, )                                                                                   \
    F(public, Arr<uint32_t>, au32, )                                                                                   \
    F(public, Arr<uint64_t>, au64, )                                                                                   \
    F(public, Arr<double>, ad, )                                                                                       \
    F(public, Arr<ByteMode>, amode, )                                                                                  \
    F(public, Arr<Point>, apoint, )                                                                                    \
    F(public, Arr<Ref<Item>>, aitem, )                                                                                 \
    F(public, Arr<Ref<TarvoEngine::GameObject>>, ago, )                                                                \
    F(public, Lst<int32_t>, li32, )                                                                                    \
    F(public, Lst<bool>, lb, )                                                                                         \
    F(public, Lst<float>, lf, )                                                                                        \
    F(public, Lst<Str>, ls, )                                                                                          \
    F(public, Lst<Vector3>, lv3, )                                                                                     \
    F(public, Lst<Vector2>, lv2, )                                                                                     \
    F(public, Lst<Quaternion>, lq, )                                                                                   \
    F(public, Lst<Color>, lc, )                                                                                        \
    F(public, Lst<Bounds>, lbounds, )                                                                                  \
    F(public, Lst<uint8_t>, lu8, )                                                                                     \
    F(public, Lst<int16_t>, li16, )                                                                                    \
    F(public, Lst<int64_t>, li64, )                                                                                    \
    F(public, Lst<char16_t>, lch, )                                                                                    \
    F(public, Lst<Vector4>, lv4, )                                                                                     \
    F(public, Lst<Rect>, lrect, )                                                                                      \
    F(public, Lst<Matrix4x4>, lm, )                                                                                    \
    F(public, Lst<Color32>, lc32, )                                                                                    \
    F(public, Lst<LayerMask>, lmask, )                                                                                 \
    F(public, Lst<PropertyName>, lprop, )                                                                              \
    F(public, Lst<int8_t>, li8, )                                                                                      \
    F(public, Lst<uint16_t>, lu16, )                                                                                   \
    F(public, Lst<uint32_t>, lu32, )                                                                                   \
    F(public, Lst<uint64_t>, lu64, )                                                                                   \
    F(public, Lst<double>, ld, )                                                                                       \
    F(public, Lst<ByteMode>, lmode, )                                                                                  \
    F(public, Lst<Point>, lpoint, )                                                                                    \
    F(public, Lst<Ref<Item>>, litem, )                                                                                 \
    F(public, Lst<Ref<TarvoEngine::GameObject>>, lgo, )
// clang-format on
class AllTypes : public System::Object, public TarvoEngine::ISerializationCallbackReceiver
{
    // The list has three blocks of 28 fields in the same order: the single values, then arrays of
    // each with the prefix a, then lists with the prefix l, 84 in all. A new entry type has to go
    // into all three to keep them parallel. Narrow fields stand before wide ones, such as u8, i16,
    // i64, so alignment gaps occur inside the object.
    QV_CLASS(AllTypes, System::Object)
    QV_FIELDS(AllTypes, SERTEST_ALL_FIELDS)
  public:
    // The class nests Item objects but no hooked ones, so the log of one transfer has entries from
    // this class only.
    void OnBeforeSerialize() override { HookLog().push_back("before AllTypes"); }
    void OnAfterDeserialize() override { HookLog().push_back("after AllTypes"); }
};

// A script component's class for the round trip through GameBehaviour.
// clang-format off
#define SERTEST_SCRIPTSUBJECT_FIELDS(F)                                                                                \
    F(public, int32_t, health, 100)                                                                                    \
    F(public, Str, title, )                                                                                            \
    F(public, Arr<float>, weights, )                                                                                   \
    F(public, Ref<Item>, item, )
// clang-format on
class ScriptSubject : public TarvoEngine::GameBehaviour
{
    // health is the one field in these lists with an initial value. A round trip should use
    // something other than 100, because with 100 a field that was never read would look as if it
    // had been restored.
    QV_CLASS(ScriptSubject, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScriptSubject, SERTEST_SCRIPTSUBJECT_FIELDS)
};

// Twenty mixed fields (the benchmark's and the stress test's class).
// clang-format off
#define SERTEST_TWENTY_FIELDS(F)                                                                                       \
    F(public, int32_t, f0, )                                                                                           \
    F(public, float, f1, )                                                                                             \
    F(public, bool, f2, )                                                                                              \
    F(public, Vector3, f3, )                                                                                           \
    F(public, int64_t, f4, )                                                                                           \
    F(public, double, f5, )                                                                                            \
    F(public, int16_t, f6, )                                                                                           \
    F(public, Quaternion, f7, )                                                                                        \
    F(public, Color, f8, )                                                                                             \
    F(public, uint32_t, f9, )                                                                                          \
    F(public, Str, f10, )                                                                                              \
    F(public, int32_t, f11, )                                                                                          \
    F(public, float, f12, )                                                                                            \
    F(public, uint8_t, f13, )                                                                                          \
    F(public, Vector2, f14, )                                                                                          \
    F(public, Arr<int32_t>, f15, )                                                                                     \
    F(public, int32_t, f16, )                                                                                          \
    F(public, float, f17, )                                                                                            \
    F(public, Rect, f18, )                                                                                             \
    F(public, uint64_t, f19, )
// clang-format on
class Twenty : public System::Object
{
    // The fields are numbered f0 to f19, and both the class name and the numbering depend on the
    // count. Only f10, a string, and f15, an array, are references with data outside the instance;
    // the other 18 are values stored in place. The narrow ones, f2, f6 and f13, are each followed
    // by a wider type.
    QV_CLASS(Twenty, System::Object)
    QV_FIELDS(Twenty, SERTEST_TWENTY_FIELDS)
};

// Golden bytes and nodes.
// clang-format off
#define SERTEST_GOLDEN_FIELDS(F)                                                                                       \
    F(public, bool, flag, )                                                                                            \
    F(public, int32_t, after, )                                                                                        \
    F(public, Arr<char16_t>, chars, )                                                                                  \
    F(public, Arr<bool>, bools, )                                                                                      \
    F(public, Matrix4x4, m, )                                                                                          \
    F(public, Ref<TarvoEngine::GameObject>, none, )                                                                    \
    F(public, Ref<TarvoEngine::GameObject>, some, )                                                                    \
    F(public, Lst<int32_t>, list, )                                                                                    \
    F(public, Arr<int8_t>, sbytes, )
// clang-format on
class Golden : public System::Object
{
    // Order, types and names are all part of the expected result: the first two shape the bytes,
    // and names appear in the nodes. Any edit to the list means new expected data. A bool followed
    // by an int, and arrays of one-byte and two-byte elements, are where padding shows: three
    // chars take 6 bytes, two short of a multiple of four. Two references of one type allow a null
    // and a set one side by side.
    QV_CLASS(Golden, System::Object)
    QV_FIELDS(Golden, SERTEST_GOLDEN_FIELDS)
};

// Values held by reference.
// clang-format off
#define SERTEST_HELD_FIELDS(F)                                                                                         \
    F(public, Ref<TarvoEngine::Gradient>, gradient, )                                                                  \
    F(public, Ref<TarvoEngine::AnimationCurve>, curve, )                                                               \
    F(public, Ref<TarvoEngine::RectOffset>, offset, )                                                                  \
    F(public, Arr<Ref<TarvoEngine::RectOffset>>, offsets, )                                                            \
    F(public, Lst<Ref<TarvoEngine::AnimationCurve>>, curves, )                                                         \
    F(public, int32_t, after, )
// clang-format on
class Held : public System::Object
{
    // Unlike Vector3 or Color in the other classes, these engine types are objects behind a Ref,
    // so a field or an element can be null. The list covers a single reference, an array and a
    // list, and the closing int shows whether the reader's position is still right after them.
    QV_CLASS(Held, System::Object)
    QV_FIELDS(Held, SERTEST_HELD_FIELDS)
};

// GUI styles held by fields: one, an array, then a plain value.
// clang-format off
#define SERTEST_STYLES_FIELDS(F)                                                                                       \
    F(public, Ref<TarvoEngine::GUIStyle>, style, )                                                                     \
    F(public, Arr<Ref<TarvoEngine::GUIStyle>>, styles, )                                                               \
    F(public, int32_t, after, )
// clang-format on
class StyleHolder : public System::Object
{
    // Follows the pattern of Held with a type of its own. "after" comes behind both the single
    // style and the array, so a style read with the wrong length anywhere shows up there.
    QV_CLASS(StyleHolder, System::Object)
    QV_FIELDS(StyleHolder, SERTEST_STYLES_FIELDS)
};

// The layouts of one class before and after a change, for the version-tolerant reader.
// clang-format off
#define SERTEST_VTOLD_FIELDS(F)                                                                                        \
    F(public, int16_t, count, )                                                                                        \
    F(public, float, ratio, )                                                                                          \
    F(public, int32_t, oldName, )                                                                                      \
    F(public, int32_t, text, )                                                                                         \
    F(public, Vector3, pos, )                                                                                          \
    F(public, Arr<int16_t>, shorts, )                                                                                  \
    F(public, Ref<HookedItem>, inner, )
// clang-format on
class VtOld : public System::Object
{
    // The written side of the pair. Compared with VtNew, count widens from 16 to 32 bits, ratio
    // goes from float to int, oldName has no field of that name, text changes from int to string,
    // and the elements of shorts widen. pos and inner keep name and type, as the cases where
    // nothing changes.
    QV_CLASS(VtOld, System::Object)
    QV_FIELDS(VtOld, SERTEST_VTOLD_FIELDS)
};
// clang-format off
#define SERTEST_VTNEW_FIELDS(F)                                                                                        \
    F(public, int32_t, count, )                                                                                        \
    F(public, int32_t, ratio, )                                                                                        \
    F(public, int32_t, newName, )                                                                                      \
    F(public, Str, text, )                                                                                             \
    F(public, int32_t, missing, )                                                                                      \
    F(public, Vector3, pos, )                                                                                          \
    F(public, Arr<int32_t>, shorts, )                                                                                  \
    F(public, Ref<HookedItem>, inner, )
// clang-format on
class VtNew : public System::Object, public TarvoEngine::ISerializationCallbackReceiver
{
    // The reading side. "missing" has no counterpart in VtOld and stands before pos, so reading by
    // position would go wrong from there on; fields have to be found by name. A count stored as 7
    // takes two bytes in the old data and has to end up as 7 in a four-byte field.
    QV_CLASS(VtNew, System::Object)
    QV_FIELDS(VtNew, SERTEST_VTNEW_FIELDS)
  public:
    // VtOld has no hooks of its own, so writing one logs nothing for the outer object, only what
    // its inner HookedItem adds.
    void OnBeforeSerialize() override { HookLog().push_back("before VtNew"); }
    // Together with the entry of inner, this shows the order of the callbacks when a nested and an
    // outer object are both read.
    void OnAfterDeserialize() override { HookLog().push_back("after VtNew"); }
};

// References only, for the remapper.
// clang-format off
#define SERTEST_REMAP_FIELDS(F)                                                                                        \
    F(public, int32_t, plain, )                                                                                        \
    F(public, Ref<TarvoEngine::GameObject>, go, )                                                                      \
    F(public, Arr<Ref<TarvoEngine::GameObject>>, gos, )                                                                \
    F(public, Lst<Ref<TarvoEngine::GameObject>>, goList, )
// clang-format on
class RemapSubject : public System::Object
{
    // Has the three shapes a reference can take: single, array and list. The int in front holds an
    // ordinary number, which a remapper has to leave alone even if it happens to equal an object's
    // id.
    QV_CLASS(RemapSubject, System::Object)
    QV_FIELDS(RemapSubject, SERTEST_REMAP_FIELDS)
};

// The scripting world of the suite (once per process).
void EnsureSerializationWorld();

// Runs one kind over an instance as an object's "Base" would.
LabelVector<uint8_t> WriteManaged(System::Object* instance, uint32_t flags = 0);
// Fills an instance that already exists; the caller creates it. The bytes are passed without any
// description of their layout, so the instance has to be of a class whose fields match what was
// written.
void ReadManaged(const LabelVector<uint8_t>& bytes, System::Object* instance, uint32_t flags = 0);
// Takes the same arguments for data in the opposite byte order. A 32-bit 1 is 01 00 00 00 in one
// order and 00 00 00 01 in the other, while single bytes such as bool are the same in both.
void ReadManagedSwapped(const LabelVector<uint8_t>& bytes, System::Object* instance, uint32_t flags = 0);
// Returns the layout as a tree of nodes, by value, so the caller owns it. It takes an instance as
// WriteManaged does, so one object can supply both the bytes and their description.
TypeTree TreeOfManaged(System::Object* instance);
// "stored" has to describe the bytes, not the instance. For the version pair, both come from a
// VtOld, through WriteManaged and TreeOfManaged, and the instance is a VtNew. Passing the tree of
// the VtNew instead would have the old bytes read with the wrong sizes, starting with the two-byte
// count.
void ReadManagedTolerant(const LabelVector<uint8_t>& bytes, const TypeTree& stored, System::Object* instance,
                         uint32_t flags = 0);
} // namespace SerTest
