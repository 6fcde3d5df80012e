// Value-tree nodes on managed objects: the placeholders that attach on the first write (and only
// then), index and key access at the edges, random keys, the shared null, node equality and the
// lenient readings, removal, and cursors that allocate nothing per step.
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/Core/Data/ValueTree/ValueTreeTestSupport.h"
#include "Tests/Game/GameTestWorld.h"

#include <functional>
#include <gc/gc.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace GameTest;
using Game::ArrayNode;
using Game::BoolNode;
using Game::NullNode;
using Game::NumberNode;
using Game::ObjectNode;
using Game::PendingNode;
using Game::StringNode;
using Game::ValueNode;

class ValueTreeNodeTest : public GameTest::GameFixture
{
};

// What reading through the placeholder for a missing key answers, and what it leaves in the object.
TEST_F(ValueTreeNodeTest, ReadingThroughAPlaceholderAttachesOnlyValueReads)
{
    // Each read is wrapped to answer a string, so reads of different types fit one table. The last
    // column is the parent object afterwards, which shows whether the read attached anything.
    struct Case
    {
        const char* read;
        std::function<std::string(qv::Ref<ValueNode>)> op;
        const char* answer;
        const char* tree;
    };
    // The typed getters and the As...Node calls attach a default of their type, while Text, Count,
    // IsNull and the static readings leave the object empty. GetInt and IntOf both answer 0, but
    // just GetInt adds "k", so IntOf is the one for looking without changing the tree.
    const Case cases[] = {
        {"GetInt", [](qv::Ref<ValueNode> p) { return std::to_string(p->GetInt()); }, "0", R"({"k":0})"},
        {"GetDouble", [](qv::Ref<ValueNode> p) { return std::to_string(int(p->GetDouble())); }, "0", R"({"k":0})"},
        {"GetFloat", [](qv::Ref<ValueNode> p) { return std::to_string(int(p->GetFloat())); }, "0", R"({"k":0})"},
        {"GetBool", [](qv::Ref<ValueNode> p) { return std::string(p->GetBool() ? "true" : "false"); }, "false",
         R"({"k":false})"},
        {"AsArrayNode", [](qv::Ref<ValueNode> p) { return VtCompact(p->AsArrayNode()); }, "[]", R"({"k":[]})"},
        {"AsObjectNode", [](qv::Ref<ValueNode> p) { return VtCompact(p->AsObjectNode()); }, "{}", R"({"k":{}})"},
        {"Text", [](qv::Ref<ValueNode> p) { return VtUtf8(p->Text()); }, "", "{}"},
        {"Count", [](qv::Ref<ValueNode> p) { return std::to_string(p->Count()); }, "0", "{}"},
        {"IsNull", [](qv::Ref<ValueNode> p) { return std::string(p->IsNull() ? "true" : "false"); }, "false", "{}"},
        {"TextOf", [](qv::Ref<ValueNode> p) { return VtUtf8(ValueNode::TextOf(p)); }, "(absent)", "{}"},
        {"IntOf", [](qv::Ref<ValueNode> p) { return std::to_string(ValueNode::IntOf(p)); }, "0", "{}"},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each row, since an attached "k" would make the next Get return a real
        // node.
        qv::Ref<ValueNode> r = qv::New<ObjectNode>();
        qv::Ref<ValueNode> p = r->Get(VtText("k"));
        // Confirms that the key is still missing; otherwise the row would test an ordinary node.
        ASSERT_EQ(p->Kind(), Game::NodeKind::Pending) << c.read;
        EXPECT_EQ(c.op(p), c.answer) << c.read;
        EXPECT_EQ(VtCompact(r), c.tree) << c.read;
    }
}

TEST_F(ValueTreeNodeTest, IndexAndKeyAccessAtTheEdges)
{
    // Arrays: past the end (any index) appends, and so does Set past the end or below 0.
    qv::Ref<ValueNode> a = ValueNode::Parse(VtText("[1]"));
    // Positions past the end are not kept and no gap is filled. Starting from [1], the writes give
    // [1,7], then [1,7,8], then [1,7,8,9], and Set at 0 replaces the 1.
    a->Get(40)->SetInt(7);
    a->Set(99, ValueNode::Of(8));
    a->Set(-1, ValueNode::Of(9));
    a->Set(0, ValueNode::Of(VtText("first")));
    EXPECT_EQ(VtCompact(a), R"(["first",7,8,9])");
    // A key on an array makes a placeholder that appends (the key is not kept).
    a->Get(VtText("ignored"))->SetBool(true);
    EXPECT_EQ(VtCompact(a), R"(["first",7,8,9,true])");
    // Removing outside the range answers null and changes nothing. Removing inside it answers the
    // removed node, and the later elements move down by one.
    EXPECT_TRUE(a->Remove(17).IsNull());
    EXPECT_EQ(VtCompact(a->Remove(0)), R"("first")");
    EXPECT_EQ(VtCompact(a), "[7,8,9,true]");

    // Objects: by index only within the entries, in insertion order, never a placeholder.
    qv::Ref<ValueNode> o = ValueNode::Parse(VtText(R"({"b":1,"a":2})"));
    // Outside its entries an object answers null, so a chained write through a wrong index has
    // nothing to attach to.
    EXPECT_TRUE(o->Get(2).IsNull());
    EXPECT_TRUE(o->Get(-1).IsNull());
    // There is no key to store the value under, so this Set is ignored where an array would
    // append.
    o->Set(2, ValueNode::Of(5));
    EXPECT_EQ(VtCompact(o), R"({"b":1,"a":2})");
    EXPECT_EQ(VtCompact(o->Get(1)), "2");
    // Replacing by index keeps the entry's key: "b" now holds "x".
    o->Set(0, ValueNode::Of(VtText("x")));
    o->Set(VtText("a"), ValueNode::Of(3)); // replacing keeps the entry's place
    EXPECT_EQ(VtCompact(o), R"({"b":"x","a":3})");
    EXPECT_EQ(VtCompact(o->Remove(VtText("b"))), R"("x")");
    EXPECT_TRUE(o->Remove(VtText("b")).IsNull());
    // With "b" gone, "a" has moved to index 0.
    EXPECT_EQ(VtCompact(o->Remove(0)), "3");
    EXPECT_EQ(o->Count(), 0);
    // The typed null picks the overload that takes a key. A null key is refused, while an empty
    // key is accepted.
    EXPECT_EQ(VtRaised([&] { o->Get(qv::Ref<System::String>()); }), "ArgumentNullException");

    // Scalars answer the base behaviour.
    qv::Ref<ValueNode> s = ValueNode::Of(VtText("t"));
    // A scalar answers null and not a placeholder, for an index as for a key.
    EXPECT_TRUE(s->Get(0).IsNull());
    EXPECT_TRUE(s->Get(VtText("k")).IsNull());
    EXPECT_EQ(s->Count(), 0);
    EXPECT_FALSE(s->IsArray());
    EXPECT_TRUE(s->AsArrayNode().IsNull());
}

TEST_F(ValueTreeNodeTest, EmptyKeysAddUnderRandomKeysAndSetUsesThem)
{
    qv::Ref<ValueNode> o = qv::New<ObjectNode>();
    // The three ways to an empty key: given outright, left out, and asked for through a
    // placeholder. Each must make its own entry and not overwrite the one before.
    o->Add(System::String::Empty(), ValueNode::Of(1));
    o->Add(ValueNode::Of(2));
    o->Get(System::String::Empty())->SetInt(3); // attaches through Add: a random key too
    ASSERT_EQ(o->Count(), 3);
    std::vector<std::string> keys;
    for (qv::Ref<ValueNode> key : o->Keys())
        keys.push_back(VtUtf8(key->Text()));
    for (const std::string& k : keys)
        EXPECT_TRUE(VtIsGuid(k)) << k;
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
    // Set differs from Add: it stores under the empty key itself. That is why the next Get finds
    // the 4 and not a placeholder, and the count goes from 3 to 4.
    o->Set(System::String::Empty(), ValueNode::Of(4));
    EXPECT_EQ(VtCompact(o->Get(System::String::Empty())), "4");
    EXPECT_EQ(o->Count(), 4);
}

TEST_F(ValueTreeNodeTest, NullLikeNodesAreStoredAsTheSharedNull)
{
    qv::Ref<ValueNode> shared = NullNode::Get();
    EXPECT_EQ(shared.get(), NullNode::Get().get());
    // The three forms of "nothing": an absent reference, a null node made separately, and a
    // placeholder for a missing key. The factories take the object because a placeholder needs a
    // parent.
    const std::function<qv::Ref<ValueNode>(qv::Ref<ValueNode>)> nullLike[] = {
        [](qv::Ref<ValueNode>) { return qv::Ref<ValueNode>(); },
        [](qv::Ref<ValueNode>) { return qv::Ref<ValueNode>(qv::New<NullNode>()); },
        [](qv::Ref<ValueNode> c) { return c->Get(VtText("missing")); },
    };
    for (const auto& make : nullLike)
    {
        qv::Ref<ValueNode> a = qv::New<ArrayNode>();
        qv::Ref<ValueNode> o = qv::New<ObjectNode>();
        // The array ends with two elements: Add makes the first, Set at 0 replaces it, and Set at
        // 5 lies past the end and so appends.
        a->Add(make(o));
        a->Set(0, make(o));
        a->Set(5, make(o));
        o->Set(VtText("k"), make(o));
        o->Add(VtText("j"), make(o));
        for (qv::Ref<ValueNode> child : a->ChildNodes())
            EXPECT_EQ(child.get(), shared.get());
        // Compared by address, because a separate null node would print the same "null".
        for (qv::Ref<ValueNode> child : o->ChildNodes())
            EXPECT_EQ(child.get(), shared.get());
        EXPECT_EQ(VtCompact(a), "[null,null]");
        // The key "missing" is absent: storing a placeholder elsewhere does not attach it to its
        // own parent.
        EXPECT_EQ(VtCompact(o), R"({"k":null,"j":null})");
    }
    // With sharing off every request makes a new null node.
    ScopedGlobal<bool> unshared([](bool v) { NullNode::S().ShareNullNode = v; }, false, true);
    // Both nodes are alive during the comparison, so different addresses do mean different nodes.
    EXPECT_NE(NullNode::Get().get(), NullNode::Get().get());
}

TEST_F(ValueTreeNodeTest, DeepAssignmentBuildsEveryMissingContainerInOneExpression)
{
    qv::Ref<ValueNode> a = qv::New<ObjectNode>();
    // Neither Get creates anything. The final write builds the containers from the inside out, and
    // the kind of access picks the type: a key asks for an object, an index for an array. The
    // index 2 is not kept, so the new array has one element.
    a->Get(VtText("x"))->Get(VtText("y"))->Set(2, ValueNode::Of(5));
    EXPECT_EQ(VtCompact(a), R"({"x":{"y":[5]}})");

    qv::Ref<ValueNode> r = qv::New<ObjectNode>();
    r->Get(VtText("a"))->Get(VtText("b"))->SetInt(5);
    r->Get(VtText("list"))->Get(0)->SetInt(1);
    // Mixed access in one chain: the index 3 makes "deep" an array with a single element, and the
    // key after it makes that element an object.
    r->Get(VtText("deep"))->Get(3)->Get(VtText("k"))->Get(VtText("m"))->SetBool(true);
    EXPECT_EQ(VtCompact(r), R"({"a":{"b":5},"list":[1],"deep":[{"k":{"m":true}}]})");

    // A placeholder attaches once; a second write through it has no parent left.
    qv::Ref<ValueNode> p = r->Get(VtText("once"));
    // The write puts a new number node into the object; the placeholder does not turn into that
    // node. Code that wants to write again must fetch the entry anew.
    p->SetInt(1);
    std::string message;
    EXPECT_EQ(VtRaised([&] { p->SetInt(2); }, &message), "InvalidOperationException");
    EXPECT_NE(message.find("already attached"), std::string::npos) << message;
    EXPECT_EQ(VtUtf8(p->Text()), ""); // reading it still works
    // The refused write left the first value in place.
    EXPECT_EQ(VtCompact(r->Get(VtText("once"))), "1");
}

TEST_F(ValueTreeNodeTest, EqualityOfEveryKind)
{
    // These nodes serve as left-hand sides in the table and again in the tree comparison below,
    // which makes the differences between the two visible.
    qv::Ref<ValueNode> one = ValueNode::Of(1);
    qv::Ref<ValueNode> text = ValueNode::Of(VtText("a"));
    qv::Ref<ValueNode> yes = ValueNode::Of(true);
    qv::Ref<ValueNode> pending = qv::New<ObjectNode>()->Get(VtText("k"));
    struct Case
    {
        const char* what;
        qv::Ref<ValueNode> node;
        qv::Ref<System::Object> other;
        bool equal;
    };
    // A number matches a boxed number of each type listed if the value is the same, but not a text
    // that reads the same. A boolean node matches a plain boolean and no node, not even itself. A
    // placeholder equals absent, yet not the null node. Two arrays with the same content are not
    // equal.
    const Case cases[] = {
        {"number, number node", one, ValueNode::Of(1.0), true},
        {"number, int", one, qv::BoxOf(int32_t(1)), true},
        {"number, byte", one, qv::BoxOf(uint8_t(1)), true},
        {"number, ulong", one, qv::BoxOf(uint64_t(1)), true},
        {"number, float", one, qv::BoxOf(1.0f), true},
        {"number, other double", one, qv::BoxOf(1.5), false},
        {"number, text node", one, ValueNode::Of(VtText("1")), false},
        {"number, absent", one, nullptr, false},
        {"text, same text", text, VtText("a"), true},
        {"text, text node", text, ValueNode::Of(VtText("a")), true},
        {"text, other text", text, VtText("b"), false},
        {"bool, plain true", yes, qv::BoxOf(true), true},
        {"bool, bool node", yes, ValueNode::Of(true), false},
        {"bool, itself", yes, yes, false},
        {"null, other null node", NullNode::Get(), qv::New<NullNode>(), true},
        {"null, absent", NullNode::Get(), nullptr, false},
        {"placeholder, absent", pending, nullptr, true},
        {"placeholder, null node", pending, NullNode::Get(), false},
        {"array, equal array", ValueNode::Parse(VtText("[1]")), ValueNode::Parse(VtText("[1]")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->Equals(c.other), c.equal) << c.what;
    // The tree comparison: null-like on the left matches null-like on the right, else Equals.
    EXPECT_TRUE(ValueNode::TreeEquals(nullptr, NullNode::Get()));
    // Equals answers false for a placeholder and the null node; TreeEquals counts both as
    // null-like and answers true.
    EXPECT_TRUE(ValueNode::TreeEquals(NullNode::Get(), pending));
    EXPECT_TRUE(ValueNode::TreeEquals(pending, nullptr));
    EXPECT_FALSE(ValueNode::TreeEquals(pending, one));
    // True although yes->Equals(yes) is false above, so TreeEquals cannot be replaced by a bare
    // call to Equals.
    EXPECT_TRUE(ValueNode::TreeEquals(yes, yes));
    EXPECT_TRUE(ValueNode::TreeEquals(one, qv::BoxOf(1.0)));
    // Hashes follow the values.
    EXPECT_EQ(one->GetHashCode(), ValueNode::Of(1.0)->GetHashCode());
    // A text node hashes like its string, which keeps the hash in line with the equality between
    // the two.
    EXPECT_EQ(text->GetHashCode(), VtText("a")->GetHashCode());
}

TEST_F(ValueTreeNodeTest, LenientReadingsOfEveryKind)
{
    struct Case
    {
        const char* what;
        qv::Ref<ValueNode> node;
        bool asBool;
        double asDouble;
        int32_t asInt;
    };
    // Among these rows GetBool is false just for the null node, the empty text and "false" in any
    // case with spaces around it; the number 0 and the text "0" are true. Conversion to int cuts
    // toward zero (-2.7 gives -2) and stops at the largest int (3e10). Parentheses or a trailing
    // minus make a number negative. A boolean reads as 0 even when true.
    const Case cases[] = {
        {"number 0", ValueNode::Of(0), true, 0, 0},
        {"number -2.7", ValueNode::Of(-2.7), true, -2.7, -2},
        {"text 0", ValueNode::Of(VtText("0")), true, 0, 0},
        {"text false", ValueNode::Of(VtText(" FaLsE ")), false, 0, 0},
        {"text true", ValueNode::Of(VtText("true")), true, 0, 0},
        {"empty text", ValueNode::Of(VtText("")), false, 0, 0},
        {"text 12", ValueNode::Of(VtText("12")), true, 12, 12},
        {"text 1e3", ValueNode::Of(VtText("1e3")), true, 1000, 1000},
        {"text abc", ValueNode::Of(VtText("abc")), true, 0, 0},
        {"text (5)", ValueNode::Of(VtText(" (5) ")), true, -5, -5},
        {"text 5-", ValueNode::Of(VtText("5-")), true, -5, -5},
        {"text 1,000", ValueNode::Of(VtText("1,000")), true, 0, 0}, // no group separators
        {"text 3e10", ValueNode::Of(VtText("3e10")), true, 3e10, INT32_MAX},
        {"bool true", ValueNode::Of(true), true, 0, 0},
        {"null", NullNode::Get(), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.node->GetBool(), c.asBool) << c.what;
        EXPECT_DOUBLE_EQ(c.node->GetDouble(), c.asDouble) << c.what;
        EXPECT_EQ(c.node->GetInt(), c.asInt) << c.what;
    }
    // NaN has no integer value and a plain C++ cast of it is undefined, so the fixed answer 0
    // matters.
    EXPECT_EQ(ValueNode::Of(VtText("NaN"))->GetInt(), 0);
    // Writes through the text: a text node takes the number's text; a number and a boolean keep
    // their value when the text is not theirs; null ignores every write.
    qv::Ref<ValueNode> s = ValueNode::Of(VtText("x"));
    // The node stays a text: the number is stored as its characters.
    s->SetDouble(0.25);
    EXPECT_EQ(VtUtf8(s->Text()), "0.25");
    s->SetBool(true);
    EXPECT_EQ(VtUtf8(s->Text()), "true");
    qv::Ref<ValueNode> n = ValueNode::Of(4);
    // Text that is no number is ignored without an exception. Spaces and an exponent are accepted,
    // so " 1E2 " gives 100.
    n->SetText(VtText("nope"));
    EXPECT_EQ(n->GetDouble(), 4);
    n->SetText(VtText(" 1E2 "));
    EXPECT_EQ(n->GetDouble(), 100);
    // The boolean arrives as the text "true", which is no number, so the 100 stays.
    n->SetBool(true);
    EXPECT_EQ(n->GetDouble(), 100);
    qv::Ref<ValueNode> b = ValueNode::Of(false);
    b->SetText(VtText("TRUE"));
    EXPECT_TRUE(b->GetBool());
    // The text "0" is no boolean, so this does not set the node to false.
    b->SetDouble(0);
    EXPECT_TRUE(b->GetBool());
    // Text() gives "True" with a capital, while the tree's written form has "true". The two are
    // not interchangeable.
    EXPECT_EQ(VtUtf8(b->Text()), "True");
    // A null node of its own, so that a write that did take effect would not spread through the
    // shared one.
    qv::Ref<ValueNode> z = qv::New<NullNode>();
    z->SetBool(true);
    z->SetText(VtText("x"));
    EXPECT_EQ(VtUtf8(z->Text()), "null");
}

TEST_F(ValueTreeNodeTest, RemoveByNodeFollowsEachKindsEquality)
{
    qv::Ref<ValueNode> a = ValueNode::Parse(VtText(R"([true,1,"s",1])"));
    qv::Ref<ValueNode> given = ValueNode::Of(true);
    // A boolean node equals no other boolean node, so the true in the array stays. The returned
    // node is the argument and does not prove a removal.
    EXPECT_EQ(a->Remove(given).get(), given.get()); // answered, though nothing matched
    EXPECT_EQ(VtCompact(a), R"([true,1,"s",1])");
    // Number and text nodes match by value. Each call takes out one element, so one of the two 1s
    // is left.
    a->Remove(ValueNode::Of(1));
    a->Remove(ValueNode::Of(VtText("s")));
    EXPECT_EQ(VtCompact(a), "[true,1]");

    qv::Ref<ValueNode> o = ValueNode::Parse(VtText(R"({"a":1,"b":null,"c":2})"));
    // Without a match an object answers null, unlike the array above.
    EXPECT_TRUE(o->Remove(ValueNode::Of(7)).IsNull());
    qv::Ref<ValueNode> absent;
    // The entry "b" is removed here even though the answer is null, so a null answer does not
    // prove that nothing changed. Compare the count if it matters.
    EXPECT_TRUE(o->Remove(absent).IsNull()); // absent matches the null entry, but answers the given node
    EXPECT_EQ(VtCompact(o), R"({"a":1,"c":2})");
    // The match is by value, and the answer is the node passed in, not the one the object held.
    qv::Ref<ValueNode> two = ValueNode::Of(2);
    EXPECT_EQ(o->Remove(two).get(), two.get());
    EXPECT_EQ(VtCompact(o), R"({"a":1})");
}

TEST_F(ValueTreeNodeTest, CursorsWalkWithoutAllocatingAndRefuseAChangedContainer)
{
    qv::Ref<ValueNode> o = ValueNode::Parse(VtText(R"({"a":1,"b":[2,3],"c":"x"})"));
    // Made before the measurement, so that this string's own allocation is not counted.
    qv::Ref<System::String> keyB = VtText("b");
    std::string walked;
    for (qv::Ref<ValueNode> key : o->Keys())
        walked += VtUtf8(key->Text());
    for (qv::Ref<ValueNode> value : o->Values())
        walked += VtCompact(value);
    EXPECT_EQ(walked, R"(abc1[2,3]"x")");
    // Reading an existing entry and walking the children allocate nothing on the managed heap.
    GC_gcollect();
    // The collector's running total does not go down when memory is freed, so a difference of 0
    // means that nothing was allocated in between, not that it was cleaned up again.
    const size_t before = GC_get_total_bytes();
    double sum = 0;
    // Each turn adds 7: the children of "b" give 2 + 3, and the counts of the three entries give 0
    // + 2 + 0. The sum shows that the loops did visit everything while the heap was being
    // measured.
    for (int i = 0; i < 100; ++i)
    {
        qv::Ref<ValueNode> b = o->Get(keyB);
        for (qv::Ref<ValueNode> child : b->ChildNodes())
            sum += child->GetDouble();
        Game::Enumerator e = o->GetEnumerator();
        while (e.MoveNext())
            sum += e.get_Current().value->Count();
    }
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    EXPECT_EQ(sum, 100 * 7.0);
    // Scalars have a cursor of kind none.
    Game::Enumerator none = ValueNode::Of(1)->GetEnumerator();
    // The cursor of a scalar can still be used without a check: it has no step to take and its
    // current pair is empty.
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.MoveNext());
    EXPECT_TRUE(none.get_Current().value.IsNull());
    // Arrays give pairs with the empty key.
    Game::Enumerator items = o->Get(keyB)->GetEnumerator();
    ASSERT_TRUE(items.MoveNext());
    EXPECT_EQ(VtUtf8(items.get_Current().key), "");
    // A change during the walk fails at the next step.
    EXPECT_EQ(VtRaised(
                  [&]
                  {
                      // The first step adds "d", holding the same node as "a", and the step after
                      // it raises the exception. The object therefore keeps this fourth entry,
                      // which the checks below count on.
                      for (qv::Ref<ValueNode> child : o->ChildNodes())
                          o->Set(VtText("d"), child);
                  }),
              "InvalidOperationException");

    // The pair sequence: pairs, reset, a new sequence as its enumerator, disposal ends it.
    qv::Ref<Game::PairSequence> pairs = o->Pairs();
    int n = 0;
    while (pairs->MoveNext())
        ++n;
    // a, b, c and the "d" left by the interrupted walk.
    EXPECT_EQ(n, 4);
    pairs->Reset();
    EXPECT_TRUE(pairs->MoveNext());
    EXPECT_EQ(VtUtf8(pairs->get_Current().key), "a");
    // The new sequence has its own position: it starts at the beginning although the first one has
    // already moved.
    qv::Ref<Game::PairSequence> again = pairs->GetEnumerator();
    EXPECT_NE(again.get(), pairs.get());
    EXPECT_TRUE(again->MoveNext());
    pairs->Dispose();
    EXPECT_FALSE(pairs->MoveNext());
    // Disposal is final: Reset does not bring the sequence back.
    pairs->Reset();
    EXPECT_FALSE(pairs->MoveNext());
    // A sequence over an absent node is simply empty.
    EXPECT_FALSE(qv::New<Game::PairSequence>(qv::Ref<ValueNode>())->MoveNext());

    // Descendants: each child, then its own.
    std::string all;
    qv::Ref<Game::ValueNodeList> d = o->Descendants();
    for (int32_t i = 0; i < d->get_Count(); ++i)
        all += VtCompact((*d)[i]) + " ";
    // The root itself is not listed. The array comes before its elements 2 and 3, and the last 1
    // is the value of "d".
    EXPECT_EQ(all, R"(1 [2,3] 2 3 "x" 1 )");
}
} // namespace
