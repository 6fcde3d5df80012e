// The digest, escape and form nodes: published digests of "abc", the UTF-8 bytes of a non-ASCII
// key, the empty and missing key, escaping as the engine escapes, and a form made once and filled.
#include "Game/VisualScripting/Nodes/HashFormNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Managed/TarvoEngine/WWWForm.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"

#include <string>

namespace GameTest
{
namespace
{
// The digest helpers make a fresh node for each key, so nothing carries over from one digest to
// the next.
class HashFormNodesTest : public GameFixture
{
  protected:
    // Returns the class name of the exception thrown, or "" if nothing was thrown, so an expected
    // failure that does not happen shows up as a mismatch.
    static std::string FailureOf(const std::function<void()>& act)
    {
        qv::Ref<System::Exception> e = qv::Catch(act);
        return e.IsNull() ? "" : e->GetClass()->name;
    }
    // The output starts as null and is read straight after the call, so the node must assign a
    // string even when it has no digest to give.
    static std::string Md5(qv::Ref<System::String> key)
    {
        qv::Ref<System::String> out;
        qv::New<Game::GenerateMD5HashNode>()->In(key, out);
        return out->ToUtf8();
    }
    static std::string Sha1(qv::Ref<System::String> key)
    {
        qv::Ref<System::String> out;
        qv::New<Game::GenerateSHA1HashNode>()->In(key, out);
        return out->ToUtf8();
    }
};

TEST_F(HashFormNodesTest, DigestsOfTheKeysUtf8BytesInLowercaseHex)
{
    // An MD5 digest is 32 hex digits and a SHA1 digest 40. The empty key gives no digest: each of
    // the two nodes returns "" and warns once, which makes 2.
    const struct
    {
        const char *key, *md5, *sha1;
        size_t warnings;
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d", 0},
        {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f", "bf15be717ac1b080b4f1c456692825891ff5073d", 0},
        {"", "", "", 2},
    };
    for (const auto& c : cases)
    {
        // Cleared for each row so that the count covers just the two calls below.
        LogLines().clear();
        EXPECT_EQ(Md5(Text(c.key)), c.md5) << c.key;
        EXPECT_EQ(Sha1(Text(c.key)), c.sha1) << c.key;
        EXPECT_EQ(WarningLines().size(), c.warnings) << c.key;
    }
    // A null key throws, unlike the empty one, which only warns.
    EXPECT_EQ(FailureOf([] { Md5(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(FailureOf([] { Sha1(nullptr); }), "ArgumentNullException");
}

TEST_F(HashFormNodesTest, EscapingAndAFormMadeOnceWithBothFields)
{
    qv::Ref<System::String> escaped;
    qv::Ref<Game::EscapeStringNode> escape = qv::New<Game::EscapeStringNode>();
    escape->In(Text("a b&c/\xC3\xA9"), escaped);
    EXPECT_EQ(escaped->ToUtf8(), TarvoEngine::WWW::EscapeURL(Text("a b&c/\xC3\xA9"))->ToUtf8());
    // The literal fixes the format apart from the engine's own function: a plus for the space,
    // lowercase hex, and one escape for each UTF-8 byte.
    EXPECT_EQ(escaped->ToUtf8(), "a+b%26c%2f%c3%a9");
    // Null is not an error here; the text of the call before must be replaced by an empty string.
    escape->In(nullptr, escaped);
    EXPECT_EQ(escaped->ToUtf8(), "");

    qv::Ref<TarvoEngine::WWWForm> form;
    qv::Ref<Game::FormUpdateFieldNode> field = qv::New<Game::FormUpdateFieldNode>();
    // The form is passed by reference: a null one is created and handed back, and the next call
    // adds to it.
    field->In(form, Text("room"), Text("lab"));
    ASSERT_FALSE(form.IsNull());
    qv::Ref<TarvoEngine::WWWForm> made = form;
    // A boxed int is accepted as the value and written as its decimal text, so the body ends in
    // moves=12.
    field->In(form, Text("moves"), qv::BoxOf(int32_t(12)));
    EXPECT_EQ(form.get(), made.get()) << "one form";
    const qv::Ref<qv::Array<uint8_t>> body = form->get_data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body->Data()), size_t(body->Length())), "room=lab&moves=12");

    qv::Ref<TarvoEngine::WWWForm> broken;
    EXPECT_EQ(FailureOf([&] { field->In(broken, Text("x"), nullptr); }), "NullReferenceException");
    EXPECT_FALSE(broken.IsNull()) << "the form was made before the value failed";
}

TEST_F(HashFormNodesTest, EachNodeHasItsNameAndPath)
{
    // The types are held by pointer to the static type records, which outlive the table.
    const struct
    {
        const qv::TypeInfo* type;
        const char *name, *path;
    } rows[] = {
        {&Game::GenerateMD5HashNode::s_Type, "Generate MD5 Hash", "Actions/Security"},
        {&Game::GenerateSHA1HashNode::s_Type, "Generate SHA1 Hash", "Actions/Security"},
        {&Game::EscapeStringNode::s_Type, "Escape String", "Actions/Web/String"},
        {&Game::FormUpdateFieldNode::s_Type, "Form Update Field", "Actions/Web/Form"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaFriendlyName::s_Type), row.name);
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaNodePath::s_Type), row.path);
    }
}
} // namespace
} // namespace GameTest
