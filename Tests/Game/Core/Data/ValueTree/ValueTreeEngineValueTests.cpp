// Engine values in value trees: both container forms written and read back for every type, the
// default single-line array form, missing components attached as 0, placeholders and wrong nodes
// answering the default without changing the tree, and the array-only matrix.
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/Core/Data/ValueTree/ValueTreeTestSupport.h"
#include "Tests/Game/GameTestWorld.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace GameTest;
using Game::ContainerKind;
using Game::ValueNode;
using TarvoEngine::Quaternion;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// Fixture for the engine-value tests. It offers one setter so that a scoped guard can switch the
// container settings and put them back.
class ValueTreeEngineValueTest : public GameTest::GameFixture
{
  protected:
    // Every container setting switched together.
    static void SetContainers(ContainerKind kind)
    {
        // These settings sit in state shared through ValueNode::S(), so a value left behind would
        // change what later conversions write. RectOffset has no setting of its own here, yet the
        // both-forms test expects its shape to switch as well.
        ValueNode::S().VectorContainer = kind;
        ValueNode::S().QuaternionContainer = kind;
        ValueNode::S().RectContainer = kind;
    }
};

TEST_F(ValueTreeEngineValueTest, DefaultFormIsASingleLineArray)
{
    // Nothing is switched here, so the test depends on the settings being Array when it starts: a
    // test that leaves Object behind makes it fail.
    qv::Ref<ValueNode> v = ValueNode::Of(Vector3{1, 2, 3});
    EXPECT_TRUE(v->IsArray());
    EXPECT_TRUE(v->GetSingleLine());
    EXPECT_EQ(VtUtf8(v->ToText()), "[1,2,3]");
    // An indent would normally spread a container over several lines; the single-line mark on the
    // node overrides it for any indent tried here.
    EXPECT_EQ(VtUtf8(v->ToText(2)), "[1,2,3]");
    EXPECT_EQ(VtUtf8(v->ToText(4)), "[1,2,3]");
    qv::Ref<ValueNode> holder = qv::New<Game::ObjectNode>();
    holder->Set(VtText("p"), v);
    // The mark belongs to the array alone: the holder around it still breaks and indents by two
    // spaces, while its child stays on one line.
    EXPECT_EQ(VtUtf8(holder->ToText(2)), "{\n  \"p\": [1,2,3]\n}");
}

TEST_F(ValueTreeEngineValueTest, BothFormsWriteAndReadBackEveryType)
{
    struct Expected
    {
        ContainerKind kind;
        const char* vector2;
        const char* quaternion;
        const char* rect;
        const char* offset;
    };
    // Each row gives the exact text for one container kind. The values, such as 0.5 and -1, are
    // exact in float, so neither the text nor the comparisons after reading back need a tolerance.
    const Expected forms[] = {
        {ContainerKind::Array, "[0.5,-1]", "[0,0,0.5,1]", "[1,2,30,40]", "[1,2,3,4]"},
        {ContainerKind::Object, R"({"x":0.5,"y":-1})", R"({"x":0,"y":0,"z":0.5,"w":1})",
         R"({"x":1,"y":2,"width":30,"height":40})", R"({"left":1,"right":2,"top":3,"bottom":4})"},
    };
    for (const Expected& f : forms)
    {
        // The guard applies this row's kind and is given Array, the default, to go back to at the
        // end of each turn.
        ScopedGlobal<ContainerKind> containers(SetContainers, f.kind, ContainerKind::Array);
        const std::string form = f.kind == ContainerKind::Array ? "array" : "object";
        // Written, then read back from the text of what was written.
        auto reread = [](const qv::Ref<ValueNode>& n) { return ValueNode::Parse(n->ToText(2)); };
        qv::Ref<ValueNode> v2 = ValueNode::Of(Vector2{0.5f, -1});
        EXPECT_EQ(VtCompact(v2), f.vector2) << form;
        EXPECT_TRUE(ValueNode::Vector2Of(reread(v2)) == (Vector2{0.5f, -1})) << form;
        // Three- and four-component vectors have no expected text in the table; just their way
        // through the text and back is checked.
        qv::Ref<ValueNode> v3 = ValueNode::Of(Vector3{1, 2, 3});
        EXPECT_TRUE(ValueNode::Vector3Of(reread(v3)) == (Vector3{1, 2, 3})) << form;
        qv::Ref<ValueNode> v4 = ValueNode::Of(Vector4{1, 2, 3, 4});
        const Vector4 back4 = ValueNode::Vector4Of(reread(v4));
        EXPECT_EQ(back4.w, 4) << form;
        EXPECT_EQ(back4.x, 1) << form;
        qv::Ref<ValueNode> q = ValueNode::Of(Quaternion{0, 0, 0.5f, 1});
        EXPECT_EQ(VtCompact(q), f.quaternion) << form;
        const Quaternion backQ = ValueNode::QuaternionOf(reread(q));
        // z and w are the components that are not 0, so a reader that mixed up the order or
        // dropped w would show here.
        EXPECT_EQ(backQ.z, 0.5f) << form;
        EXPECT_EQ(backQ.w, 1) << form;
        qv::Ref<ValueNode> r = ValueNode::Of(Rect{1, 2, 30, 40});
        EXPECT_EQ(VtCompact(r), f.rect) << form;
        const Rect backR = ValueNode::RectOf(reread(r));
        // Position and size are stored, not two corners: with x 1 and width 30, taking the third
        // number for a right edge would give a width of 29.
        EXPECT_EQ(backR.get_width(), 30) << form;
        EXPECT_EQ(backR.get_height(), 40) << form;
        // The order is left, right, top, bottom. Four different numbers make a swapped pair
        // visible in the text, and the first and last are checked again after reading.
        qv::Ref<ValueNode> o = ValueNode::Of(qv::New<TarvoEngine::RectOffset>(1, 2, 3, 4));
        EXPECT_EQ(VtCompact(o), f.offset) << form;
        qv::Ref<TarvoEngine::RectOffset> backO = ValueNode::RectOffsetOf(reread(o));
        EXPECT_EQ(backO->get_left(), 1) << form;
        EXPECT_EQ(backO->get_bottom(), 4) << form;
    }
    // Custom keys for two- and three-component vectors; the keyed reading takes objects only.
    qv::Ref<ValueNode> custom = qv::New<Game::ObjectNode>();
    // An object takes each component under the given key, creating the entries it lacks.
    custom->PutVector2(Vector2{3, 4}, VtText("u"), VtText("v"));
    EXPECT_EQ(VtCompact(custom), R"({"u":3,"v":4})");
    EXPECT_TRUE(custom->GetVector2(VtText("u"), VtText("v")) == (Vector2{3, 4}));
    custom->PutVector3(Vector3{5, 6, 7}, VtText("a"), VtText("b"), VtText("c"));
    EXPECT_TRUE(custom->GetVector3(VtText("a"), VtText("b"), VtText("c")) == (Vector3{5, 6, 7}));
    qv::Ref<ValueNode> array = ValueNode::Of(Vector2{3, 4});
    // The array does hold 3 and 4, but the reading by key does not fall back to positions: it
    // answers zeros.
    EXPECT_TRUE(array->GetVector2(VtText("x"), VtText("y")) == (Vector2{0, 0}));
    EXPECT_TRUE(array->GetVector3(VtText("x"), VtText("y"), VtText("z")) == (Vector3{0, 0, 0}));
    // A put on a container with children overwrites them in place (a text child takes the text).
    qv::Ref<ValueNode> filled = ValueNode::Parse(VtText(R"(["a",9,9,9,9])"));
    // The keys can be null because an array is filled by position. The first child stays a text
    // node and so prints "1" in quotes, and the two elements past the third keep their 9.
    filled->PutVector3(Vector3{1, 2, 3}, nullptr, nullptr, nullptr);
    EXPECT_EQ(VtCompact(filled), R"(["1",2,3,9,9])");
}

TEST_F(ValueTreeEngineValueTest, MissingComponentsAttachZeroAndWrongNodesAnswerTheDefault)
{
    qv::Ref<ValueNode> shortArray = ValueNode::Parse(VtText("[1]"));
    // This read changes the tree: the array has no elements 1 and 2, so each is added as 0, and
    // [1] grows to three elements.
    EXPECT_TRUE(shortArray->GetVector3() == (Vector3{1, 0, 0}));
    EXPECT_EQ(VtCompact(shortArray), "[1,0,0]");
    qv::Ref<ValueNode> partial = ValueNode::Parse(VtText("{y:2}"));
    EXPECT_TRUE(partial->GetVector3() == (Vector3{0, 2, 0}));
    // The existing y keeps its place and the missing keys follow in the order x, z, so the entries
    // end up as y, x, z.
    EXPECT_EQ(VtCompact(partial), R"({"y":2,"x":0,"z":0})");
    qv::Ref<ValueNode> offset = ValueNode::Parse(VtText("{left:5}"));
    // Asking for the offset fills in all three missing sides, not just the right one checked here.
    EXPECT_EQ(offset->GetRectOffset()->get_right(), 0);
    EXPECT_EQ(VtCompact(offset), R"({"left":5,"right":0,"top":0,"bottom":0})");

    // A placeholder is neither object nor array: the default, and the tree stays as it was.
    qv::Ref<ValueNode> root = qv::New<Game::ObjectNode>();
    // Get on a missing key hands out a placeholder that knows its parent. A plain number read
    // through it would attach a 0 under "p", so the vector reads must check the node's kind before
    // they touch any component.
    qv::Ref<ValueNode> missing = root->Get(VtText("p"));
    EXPECT_TRUE(missing->GetVector3(Vector3{5, 5, 5}) == (Vector3{5, 5, 5}));
    EXPECT_TRUE(missing->GetVector2() == (Vector2{0, 0}));
    const Quaternion identity = missing->GetQuaternion();
    // The quaternion's default is the identity, with w 1, and not four zeros as for the vectors.
    EXPECT_EQ(identity.w, 1);
    EXPECT_EQ(missing->GetRect().get_width(), 0);
    EXPECT_EQ(missing->GetRectOffset()->get_top(), 0);
    EXPECT_EQ(ValueNode::Vector3Of(missing).x, 0);
    // After all these reads the object must still be empty.
    EXPECT_EQ(VtCompact(root), "{}");
    // Puts on a scalar write nothing.
    qv::Ref<ValueNode> scalar = ValueNode::Of(7);
    // A number has no place for components, so the put is dropped without an exception and the 7
    // stays.
    scalar->PutVector4(Vector4{1, 2, 3, 4});
    EXPECT_EQ(VtCompact(scalar), "7");
    // The static conversions refuse a null node with an exception, whereas a placeholder, as shown
    // above, gets the default answer.
    EXPECT_EQ(VtRaised([] { ValueNode::Vector3Of(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(VtRaised([] { ValueNode::RectOffsetOf(nullptr); }), "ArgumentNullException");
}

TEST_F(ValueTreeEngineValueTest, MatricesGoIntoArraysOnly)
{
    // The elements run from 0 to 7.5 in steps of 0.5. All differ and are exact in float, so an
    // element lost or moved on the way through the text breaks the comparison.
    TarvoEngine::Matrix4x4 m{};
    for (int32_t i = 0; i < 16; ++i)
        m.set_Item(i, float(i) * 0.5f);
    qv::Ref<ValueNode> object = qv::New<Game::ObjectNode>();
    object->PutMatrix(m);
    // The put left the object empty, and reading a matrix from it answers the identity.
    EXPECT_EQ(VtCompact(object), "{}");
    EXPECT_TRUE(object->GetMatrix().Equals(TarvoEngine::Matrix4x4::get_identity()));
    qv::Ref<ValueNode> array = qv::New<Game::ArrayNode>();
    array->PutMatrix(m);
    EXPECT_EQ(array->Count(), 16);
    // PutMatrix itself sets the single-line mark: the array was made by hand, without a conversion
    // that could have set it.
    EXPECT_TRUE(array->GetSingleLine());
    EXPECT_TRUE(ValueNode::Parse(array->ToText(2))->GetMatrix().Equals(m));
    // A short array fills what it lacks with 0 (appended), not from the identity.
    qv::Ref<ValueNode> shortArray = ValueNode::Parse(VtText("[2]"));
    const TarvoEngine::Matrix4x4 partial = shortArray->GetMatrix();
    EXPECT_EQ(partial.get_Item(0), 2);
    // Element 5 lies on the diagonal (row 1, column 1, since 5 = 4 + 1), where the identity has 1.
    // The 0 shows that the gaps were not filled from the identity.
    EXPECT_EQ(partial.get_Item(5), 0);
    // One element was there and 15 were appended by the read.
    EXPECT_EQ(shortArray->Count(), 16);
}
} // namespace
