/*
 * Implements the in-memory half of the value tree: cursors, the do-nothing defaults of the base
 * node, the two containers, the leaf nodes and the placeholders. Reads on a container give the
 * stored child or, for most misses, a `PendingNode` that remembers its parent; a later write
 * through that placeholder climbs the parent chain and builds the missing levels. Set and Add on
 * both containers pass nodes through `Storable`, so absent references and placeholders are stored
 * as null nodes. Typed getters and setters on the base go through the node's text unless a kind
 * overrides them. A placeholder can attach only once, and its typed getters change the tree too.
 */
#include "Game/Core/Data/ValueTree/ValueNode.h"

#include "Game/Core/Data/ValueTree/ValueTreeLiterals.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstring>

// The numbers repeat the enum in the header and also tag the binary form, so both lists have to
// change together.
QV_DEFINE_ENUM(Game::NodeKind, "", "NodeKind", qv::g_Int32Type,
               {{1, "Array"}, {2, "Object"}, {3, "String"}, {4, "Number"}, {5, "Null"}, {6, "Bool"}, {7, "Pending"}})
QV_DEFINE_ENUM(Game::TextLayout, "", "TextLayout", qv::g_Int32Type, {{0, "Compact"}, {1, "Indented"}})
QV_DEFINE_ENUM(Game::ContainerKind, "", "ContainerKind", qv::g_Int32Type, {{0, "Array"}, {1, "Object"}})
QV_DEFINE_ABSTRACT_TYPE(Game::ValueNode, "", "ValueNode") {}
QV_DEFINE_TYPE(Game::ArrayNode, "", "ArrayNode") {}
QV_DEFINE_TYPE(Game::ObjectNode, "", "ObjectNode") {}
QV_DEFINE_TYPE(Game::StringNode, "", "StringNode") {}
QV_DEFINE_TYPE(Game::NumberNode, "", "NumberNode") {}
QV_DEFINE_TYPE(Game::BoolNode, "", "BoolNode") {}
QV_DEFINE_TYPE(Game::NullNode, "", "NullNode") {}
QV_DEFINE_TYPE(Game::PendingNode, "", "PendingNode") {}
// The cursor is a native value inside the object, scanned with it.
QV_DEFINE_TYPE_FULL(Game::PairSequence, "", "PairSequence", nullptr, qv::kTypeRuntimeLayout, qv::kTypeAttrPublic) {}
QV_DEFINE_TYPE(Game::ValueTree, "", "ValueTree") {}

namespace Game
{
using System::String;

// ---- cursors ------------------------------------------------------------------------------------
Enumerator::Enumerator() : m_Kind(kNone), m_Object(ValueNode::S().s_NoEntries), m_Items(ValueNode::S().s_NoItems) {}
// The cursor that is not in use is parked on the shared empty list or map, so both members are
// constructed over a real collection whatever the kind.
Enumerator::Enumerator(qv::Ref<ValueNodeList> items)
    : m_Kind(kArray), m_Object(ValueNode::S().s_NoEntries), m_Items(items)
{
}
Enumerator::Enumerator(qv::Ref<ValueNodeMap> entries)
    : m_Kind(kObject), m_Object(entries), m_Items(ValueNode::S().s_NoItems)
{
}

bool Enumerator::MoveNext()
{
    switch (m_Kind)
    {
    case kArray:
        return m_Items.MoveNext();
    case kObject:
        return m_Object.MoveNext();
    default:
        return false;
    }
}

ValuePair Enumerator::get_Current() const
{
    switch (m_Kind)
    {
    case kArray:
        return ValuePair{String::Empty(), m_Items.get_Current()};
    case kObject:
        return m_Object.get_Current();
    default:
        return ValuePair{String::Empty(), nullptr};
    }
}

qv::Ref<ValueNode> KeyEnumerator::get_Current() const
{
    return qv::New<StringNode>(m_Enumerator.get_Current().key);
}

PairSequence::PairSequence(qv::Ref<ValueNode> source) : m_Source(source)
{
    // A null-like source leaves the default cursor of kind 0, so the sequence is simply empty.
    if (!ValueNode::IsNullLike(source))
        m_Cursor = source->GetEnumerator();
}

void PairSequence::Reset()
{
    // A fresh cursor is taken from the source, so a walk that broke because the container changed
    // can start again over the present children.
    if (!ValueNode::IsNullLike(m_Source))
        m_Cursor = m_Source->GetEnumerator();
}

void PairSequence::Dispose()
{
    // With the source gone, a later `Reset` does nothing and `MoveNext` keeps answering false.
    m_Source = nullptr;
    m_Cursor = Enumerator();
}

// ---- base behaviour -----------------------------------------------------------------------------
qv::Ref<ValueNode> ValueNode::Get(int32_t)
{
    // Leaves inherit this and answer an absent reference, not a placeholder, so a further call
    // cannot be chained on the result.
    return nullptr;
}
void ValueNode::Set(int32_t, qv::Ref<ValueNode>) {}
qv::Ref<ValueNode> ValueNode::Get(qv::Ref<String>)
{
    return nullptr;
}
void ValueNode::Set(qv::Ref<String>, qv::Ref<ValueNode>) {}
qv::Ref<String> ValueNode::Text()
{
    return String::Empty();
}
void ValueNode::SetText(qv::Ref<String>) {}
int32_t ValueNode::Count()
{
    return 0;
}
bool ValueNode::IsNumber()
{
    return false;
}
bool ValueNode::IsString()
{
    return false;
}
bool ValueNode::IsBool()
{
    return false;
}
bool ValueNode::IsNull()
{
    return false;
}
bool ValueNode::IsArray()
{
    return false;
}
bool ValueNode::IsObject()
{
    return false;
}
bool ValueNode::GetSingleLine()
{
    return false;
}
void ValueNode::SetSingleLine(bool) {}
void ValueNode::Add(qv::Ref<String>, qv::Ref<ValueNode>) {}
void ValueNode::Add(qv::Ref<ValueNode> node)
{
    // An array ignores the empty key and appends; an object replaces it with a random key.
    // Placeholders override this overload, because there it decides between making an array and
    // making an object.
    Add(String::Empty(), node);
}
qv::Ref<ValueNode> ValueNode::Remove(qv::Ref<String>)
{
    return nullptr;
}
qv::Ref<ValueNode> ValueNode::Remove(int32_t)
{
    return nullptr;
}
qv::Ref<ValueNode> ValueNode::Remove(qv::Ref<ValueNode> node)
{
    // The argument comes back although nothing was removed, so the result is no sign of a removal.
    return node;
}

// Goes through the virtual `Text()`, so a StringNode holding "12.5" gives 12.5; text that does not
// read as a number gives 0.
double ValueNode::GetDouble()
{
    qv::Ref<String> text = Text();
    double value = 0;
    if (text.IsNull() || !ReadNumber(text->View(), value))
        return 0;
    return value;
}
void ValueNode::SetDouble(double value)
{
    SetText(NumberText(value));
}
int32_t ValueNode::GetInt()
{
    return qv::FloatToInt32(GetDouble());
}
void ValueNode::SetInt(int32_t value)
{
    // Each 32-bit integer fits a double exactly, so nothing is lost on this way.
    SetDouble(double(value));
}
float ValueNode::GetFloat()
{
    return float(GetDouble());
}
void ValueNode::SetFloat(float value)
{
    SetDouble(double(value));
}
// The boolean words are tried first; any other text counts as true unless it is empty. So "false"
// gives false, "no" gives true and "" gives false.
bool ValueNode::GetBool()
{
    qv::Ref<String> text = Text();
    if (text.IsNull())
        return false;
    bool value = false;
    if (ReadBoolWord(text->View(), value))
        return value;
    return text->Length() > 0;
}
void ValueNode::SetBool(bool value)
{
    SetText(value ? QV_STR(u"true") : QV_STR(u"false"));
}
// Absent for a node of another kind, while a placeholder's override creates the array and attaches
// it.
qv::Ref<ArrayNode> ValueNode::AsArrayNode()
{
    return nullptr;
}
qv::Ref<ObjectNode> ValueNode::AsObjectNode()
{
    return nullptr;
}
bool ValueNode::Equals(qv::Ref<System::Object> other)
{
    // The containers keep this identity comparison: two arrays with the same children are not
    // equal. `HashCode` below is the identity hash to match.
    return other.get() == this;
}
int32_t ValueNode::HashCode()
{
    return qv::IdentityHash(this);
}

qv::Ref<PairSequence> ValueNode::Pairs()
{
    return qv::New<PairSequence>(this);
}

namespace
{
// Adds each child and then recurses into it, so [1, [2], 3] yields 1, [2], 2, 3. The root counts
// as depth 0, and the bound also ends the recursion when a container is its own descendant.
void TreeCollectDescendants(qv::Ref<ValueNode> node, const qv::Ref<ValueNodeList>& all, int32_t depth)
{
    if (depth > ValueTreeLiterals::kMaxDepth)
        qv::ThrowInvalidOperation(ValueTreeLiterals::kTooDeep); // a tree that holds itself, too
    for (qv::Ref<ValueNode> child : node->ChildNodes())
    {
        all->Add(child);
        TreeCollectDescendants(child, all, depth + 1);
    }
}
} // namespace

qv::Ref<ValueNodeList> ValueNode::Descendants()
{
    qv::Ref<ValueNodeList> all = qv::New<ValueNodeList>();
    TreeCollectDescendants(this, all, 0);
    return all;
}

qv::Ref<ValueNode> ValueNode::Of(qv::Ref<String> text)
{
    return qv::New<StringNode>(text);
}
qv::Ref<ValueNode> ValueNode::Of(double value)
{
    return qv::New<NumberNode>(value);
}
qv::Ref<ValueNode> ValueNode::Of(bool value)
{
    return qv::New<BoolNode>(value);
}
qv::Ref<String> ValueNode::TextOf(qv::Ref<ValueNode> node)
{
    return IsNullLike(node) ? nullptr : node->Text();
}
// The null-like test has to come before the read: `GetDouble` on a placeholder attaches a 0 to the
// parent. `DoubleOf(r.Get("x"))` therefore gives 0 and leaves the tree alone, while
// `r.Get("x")->GetDouble()` adds "x". The same holds for the float, int and bool forms below.
double ValueNode::DoubleOf(qv::Ref<ValueNode> node)
{
    return IsNullLike(node) ? 0 : node->GetDouble();
}
float ValueNode::FloatOf(qv::Ref<ValueNode> node)
{
    return IsNullLike(node) ? 0 : node->GetFloat();
}
int32_t ValueNode::IntOf(qv::Ref<ValueNode> node)
{
    return IsNullLike(node) ? 0 : node->GetInt();
}
bool ValueNode::BoolOf(qv::Ref<ValueNode> node)
{
    return IsNullLike(node) ? false : node->GetBool();
}

// The class is compared exactly, which suffices because both classes are final. A placeholder
// stays null-like after it has attached; it does not turn into the node it added.
bool ValueNode::IsNullLike(qv::Ref<System::Object> o)
{
    if (o.IsNull())
        return true;
    const qv::TypeInfo* c = o->GetClass();
    return c == &NullNode::s_Type || c == &PendingNode::s_Type;
}

// Not symmetric: past the first two tests the left node's `Equals` decides. Testing the left side
// for null-like first also keeps an absent left from being dereferenced.
bool ValueNode::TreeEquals(qv::Ref<ValueNode> left, qv::Ref<System::Object> right)
{
    if (static_cast<System::Object*>(left.get()) == right.get())
        return true;
    if (IsNullLike(left))
        return IsNullLike(right);
    return left->Equals(right);
}

// Keeps absent references and placeholders out of the containers. While sharing is on, the same
// null node can sit in many places, which works because it holds no state of its own.
qv::Ref<ValueNode> ValueNode::Storable(qv::Ref<ValueNode> node)
{
    if (IsNullLike(node))
        return NullNode::Get();
    return node;
}

// ---- arrays -------------------------------------------------------------------------------------
qv::Ref<ValueNode> ArrayNode::Get(int32_t index)
{
    if (index >= 0 && index < m_Nodes->get_Count())
        return (*m_Nodes)[index];
    // The index is not remembered. On an array of two, `Get(10)->SetInt(5)` appends, so the 5
    // lands at index 2.
    return qv::New<PendingNode>(this, nullptr);
}
// Any index outside the list, negative ones included, appends instead of failing.
void ArrayNode::Set(int32_t index, qv::Ref<ValueNode> node)
{
    node = Storable(node);
    if (index >= 0 && index < m_Nodes->get_Count())
        m_Nodes->set_Item(index, node);
    else
        m_Nodes->Add(node);
}
qv::Ref<ValueNode> ArrayNode::Get(qv::Ref<String>)
{
    // The key is dropped, since an array has no names: a write through this placeholder appends.
    return qv::New<PendingNode>(this, nullptr);
}
void ArrayNode::Set(qv::Ref<String>, qv::Ref<ValueNode> node)
{
    m_Nodes->Add(Storable(node));
}
void ArrayNode::Add(qv::Ref<String>, qv::Ref<ValueNode> node)
{
    m_Nodes->Add(Storable(node));
}
qv::Ref<ValueNode> ArrayNode::Remove(int32_t index)
{
    if (index < 0 || index >= m_Nodes->get_Count())
        return nullptr;
    qv::Ref<ValueNode> child = (*m_Nodes)[index];
    m_Nodes->RemoveAt(index);
    return child;
}
// Removes the first match only; the loop must stop there because `n` no longer fits the shortened
// list. The child's own `Equals` decides, so a null child matches a NullNode but not an absent
// reference.
qv::Ref<ValueNode> ArrayNode::Remove(qv::Ref<ValueNode> node)
{
    const int32_t n = m_Nodes->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<ValueNode> child = (*m_Nodes)[i];
        if (!child.IsNull() && child->Equals(node))
        {
            m_Nodes->RemoveAt(i);
            break;
        }
    }
    // Returned whether or not a match was found, unlike the object's version, which answers absent
    // on a miss.
    return node;
}

// ---- objects ------------------------------------------------------------------------------------
qv::Ref<ValueNode> ObjectNode::Get(qv::Ref<String> key)
{
    if (key.IsNull())
        qv::ThrowArgumentNull("key");
    qv::Ref<ValueNode> node;
    if (m_Entries->TryGetValue(key, node))
        return node;
    // The placeholder keeps the key, so the first write through it stores under this name.
    return qv::New<PendingNode>(this, key);
}
void ObjectNode::Set(qv::Ref<String> key, qv::Ref<ValueNode> node)
{
    if (key.IsNull())
        qv::ThrowArgumentNull("key");
    m_Entries->set_Item(key, Storable(node));
}
// The map has no access by position, so this walks from the start. Each index-based call on an
// object costs a walk, and a loop over all indexes grows with the square of the count; prefer the
// enumerator there.
qv::Ref<String> ObjectNode::KeyAt(int32_t index)
{
    if (index < 0 || index >= m_Entries->get_Count())
        return nullptr;
    int32_t i = 0;
    qv::Ref<String> found;
    ValueNodeMap::Enumerator e(m_Entries);
    while (e.MoveNext())
        if (i++ == index)
        {
            found = e.get_Current().key;
            break;
        }
    return found;
}
qv::Ref<ValueNode> ObjectNode::Get(int32_t index)
{
    qv::Ref<String> key = KeyAt(index);
    // No placeholder here: a position outside the range has no key to attach under.
    return key.IsNull() ? nullptr : m_Entries->get_Item(key);
}
void ObjectNode::Set(int32_t index, qv::Ref<ValueNode> node)
{
    node = Storable(node);
    qv::Ref<String> key = KeyAt(index);
    // An index out of range drops the node, where an array would append it.
    if (!key.IsNull())
        m_Entries->set_Item(key, node);
}
qv::Ref<String> ObjectNode::NewRandomKey()
{
    return String::FromUtf8(NewUuidV4());
}
void ObjectNode::Add(qv::Ref<String> key, qv::Ref<ValueNode> node)
{
    node = Storable(node);
    // Keyless nodes get a fresh key each, so they do not overwrite one another. An existing key
    // has its value replaced; adding a duplicate does not raise.
    if (String::IsNullOrEmpty(key))
        m_Entries->set_Item(NewRandomKey(), node);
    else
        m_Entries->set_Item(key, node);
}
qv::Ref<ValueNode> ObjectNode::Remove(qv::Ref<String> key)
{
    qv::Ref<ValueNode> node;
    if (key.IsNull() || !m_Entries->TryGetValue(key, node))
        return nullptr;
    m_Entries->Remove(key);
    return node;
}
qv::Ref<ValueNode> ObjectNode::Remove(int32_t index)
{
    qv::Ref<String> key = KeyAt(index);
    return key.IsNull() ? nullptr : Remove(key);
}
// Compares with `TreeEquals`, so an absent argument removes the first null-like entry: on {"a": 1,
// "b": null} it takes out "b".
qv::Ref<ValueNode> ObjectNode::Remove(qv::Ref<ValueNode> node)
{
    // Every failure of the search answers absent.
    qv::Ref<String> found;
    qv::Ref<System::Exception> failure = qv::Catch(
        [&]
        {
            ValueNodeMap::Enumerator e(m_Entries);
            while (e.MoveNext())
                if (TreeEquals(e.get_Current().value, node))
                {
                    found = e.get_Current().key;
                    break;
                }
        });
    if (!failure.IsNull() || found.IsNull())
        return nullptr;
    // The removal waits until the walk is over, because changing the map during it would make the
    // next step raise.
    m_Entries->Remove(found);
    return node;
}

// ---- texts, numbers, booleans, null -------------------------------------------------------------
bool StringNode::Equals(qv::Ref<System::Object> other)
{
    if (other.get() == this)
        return true;
    if (other.IsNull())
        return false;
    // A node equals a plain string of the same text as well as another StringNode. `HashCode`
    // returns the string's own hash, so equal values hash alike.
    if (other->GetClass() == &String::s_Type)
        return String::Equals(m_Text, qv::Ref<String>(static_cast<String*>(other.get())));
    if (other->GetClass() == &StringNode::s_Type)
        return String::Equals(m_Text, static_cast<StringNode*>(other.get())->m_Text);
    return false;
}
int32_t StringNode::HashCode()
{
    return m_Text.IsNull() ? 0 : m_Text->GetHashCode();
}

void NumberNode::SetText(qv::Ref<String> text)
{
    // Read into a local, so a failed read cannot disturb the stored number.
    double value = 0;
    if (!text.IsNull() && ReadNumber(text->View(), value))
        m_Number = value;
}

namespace
{
// A boxed number of the ten numeric classes, as a double.
bool TreePlainNumberOf(const qv::Ref<System::Object>& o, double& value)
{
    const qv::TypeInfo* c = o->GetClass();
    // The boxed value is read from 16 bytes into the object.
    const char* payload = reinterpret_cast<const char*>(o.get()) + 16;
    // The pointer argument is always null and only carries the type to read; the copy by `memcpy`
    // avoids reading the bytes through a mistyped pointer.
    auto read = [&]<class T>(T*)
    {
        T v;
        std::memcpy(&v, payload, sizeof v);
        // 64-bit integers beyond 2^53 may round here: 9007199254740993 becomes 9007199254740992.
        value = double(v);
        return true;
    };
    if (c == qv::TypeOf<int8_t>())
        return read((int8_t*)nullptr);
    if (c == qv::TypeOf<uint8_t>())
        return read((uint8_t*)nullptr);
    if (c == qv::TypeOf<int16_t>())
        return read((int16_t*)nullptr);
    if (c == qv::TypeOf<uint16_t>())
        return read((uint16_t*)nullptr);
    if (c == qv::TypeOf<int32_t>())
        return read((int32_t*)nullptr);
    if (c == qv::TypeOf<uint32_t>())
        return read((uint32_t*)nullptr);
    if (c == qv::TypeOf<int64_t>())
        return read((int64_t*)nullptr);
    if (c == qv::TypeOf<uint64_t>())
        return read((uint64_t*)nullptr);
    if (c == qv::TypeOf<float>())
        return read((float*)nullptr);
    if (c == qv::TypeOf<double>())
        return read((double*)nullptr);
    return false;
}
} // namespace

bool NumberNode::Equals(qv::Ref<System::Object> other)
{
    if (other.IsNull())
        return false;
    if (other.get() == this)
        return true;
    if (other->GetClass() == &NumberNode::s_Type)
        return static_cast<NumberNode*>(other.get())->m_Number == m_Number;
    double plain = 0;
    // The comparison is exact, after widening to double: a boxed float 0.1f does not equal a node
    // holding the double 0.1. NaN is equal only by the same-reference test above.
    return TreePlainNumberOf(other, plain) && plain == m_Number;
}
int32_t NumberNode::HashCode()
{
    // The class library's double hash: the two halves of the bits (both zeros alike).
    double v = m_Number == 0 ? 0.0 : m_Number;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    // For 1.0 the low half is 0 and the high half 0x3FF00000, so the hash is 1072693248.
    return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
}

qv::Ref<String> BoolNode::Text()
{
    return m_Flag ? QV_STR(u"True") : QV_STR(u"False");
}
void BoolNode::SetText(qv::Ref<String> text)
{
    bool value = false;
    if (!text.IsNull() && ReadBoolWord(text->View(), value))
        m_Flag = value;
}
bool BoolNode::Equals(qv::Ref<System::Object> other)
{
    // The class test must precede the unboxing, since `other` may be an object of any class.
    return !other.IsNull() && other->GetClass() == qv::TypeOf<bool>() && qv::Unbox<bool>(other) == m_Flag;
}

qv::Ref<NullNode> NullNode::Get()
{
    Statics& s = S();
    return s.ShareNullNode ? s.s_Shared : qv::New<NullNode>();
}
qv::Ref<String> NullNode::Text()
{
    // This text is not empty, so the inherited `GetBool` would read it as true; that is why the
    // class overrides `GetBool` to answer false.
    return QV_STR(u"null");
}
bool NullNode::Equals(qv::Ref<System::Object> other)
{
    return !other.IsNull() && (other.get() == this || other->GetClass() == &NullNode::s_Type);
}

// ---- placeholders -------------------------------------------------------------------------------
void PendingNode::Attach(qv::Ref<ValueNode> node)
{
    // An absent parent marks a placeholder that is already spent. After `p = r.Get("a")`, writing
    // through `p.Get("x")` attaches `p`; a second write through `p.Get("y")` raises, so fetch "a"
    // from `r` again.
    qv::Ref<ValueNode> parent = m_Parent;
    if (parent.IsNull())
        qv::ThrowInvalidOperation(ValueTreeLiterals::kAlreadyAttached);
    // The parent may itself be a placeholder, whose `Add` makes a container and attaches in turn.
    // For `r.Get("a").Get("b").SetInt(5)`, the "b" placeholder adds 5 to the "a" placeholder,
    // which builds {"b": 5} and adds that to `r` under "a".
    if (m_Key.IsNull())
        parent->Add(node);
    else
        parent->Add(m_Key, node);
    // Cleared only after the add has succeeded, so a failed add leaves the placeholder usable.
    m_Parent = nullptr;
}
qv::Ref<ValueNode> PendingNode::Get(int32_t)
{
    // Going deeper only links another placeholder to this one; the tree stays unchanged until
    // something is written or a typed getter is called.
    return qv::New<PendingNode>(this, nullptr);
}
qv::Ref<ValueNode> PendingNode::Get(qv::Ref<String> key)
{
    return qv::New<PendingNode>(this, key);
}
void PendingNode::Set(int32_t, qv::Ref<ValueNode> node)
{
    // The index is ignored: `Set(3, node)` makes an array with one element.
    Add(node);
}
void PendingNode::Add(qv::Ref<ValueNode> node)
{
    // An add without a key settles that the missing node is an array; the keyed form below settles
    // on an object. The container is filled before it is attached, so the parent receives it
    // complete.
    qv::Ref<ArrayNode> array = qv::New<ArrayNode>();
    array->Add(node);
    Attach(array);
}
void PendingNode::Set(qv::Ref<String> key, qv::Ref<ValueNode> node)
{
    Add(key, node);
}
void PendingNode::Add(qv::Ref<String> key, qv::Ref<ValueNode> node)
{
    qv::Ref<ObjectNode> object = qv::New<ObjectNode>();
    object->Add(key, node);
    Attach(object);
}
// Reading a missing number stores it: `r.Get("hp")->GetDouble()` answers 0 and leaves "hp" as 0 in
// an object `r`. That also changes the container, so it breaks a walk in progress, and a second
// read through the same placeholder raises. The other typed getters do likewise; `DoubleOf` and
// its kin read without storing.
double PendingNode::GetDouble()
{
    Attach(qv::New<NumberNode>(0.0));
    return 0;
}
void PendingNode::SetDouble(double value)
{
    Attach(qv::New<NumberNode>(value));
}
int32_t PendingNode::GetInt()
{
    Attach(qv::New<NumberNode>(0.0));
    return 0;
}
void PendingNode::SetInt(int32_t value)
{
    Attach(qv::New<NumberNode>(double(value)));
}
float PendingNode::GetFloat()
{
    Attach(qv::New<NumberNode>(0.0));
    return 0;
}
void PendingNode::SetFloat(float value)
{
    Attach(qv::New<NumberNode>(double(value)));
}
bool PendingNode::GetBool()
{
    Attach(qv::New<BoolNode>(false));
    return false;
}
void PendingNode::SetBool(bool value)
{
    Attach(qv::New<BoolNode>(value));
}
qv::Ref<ArrayNode> PendingNode::AsArrayNode()
{
    qv::Ref<ArrayNode> array = qv::New<ArrayNode>();
    Attach(array);
    // Go on with the returned array, not with this placeholder, which is spent after attaching.
    // `AsObjectNode` works the same way.
    return array;
}
qv::Ref<ObjectNode> PendingNode::AsObjectNode()
{
    qv::Ref<ObjectNode> object = qv::New<ObjectNode>();
    Attach(object);
    return object;
}
bool PendingNode::Equals(qv::Ref<System::Object> other)
{
    return other.IsNull() || other.get() == this;
}
} // namespace Game
