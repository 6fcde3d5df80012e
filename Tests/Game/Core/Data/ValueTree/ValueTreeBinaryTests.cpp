// The value tree's binary form: exact bytes, round trips through streams, Base64 and a file in the
// player's persistent-data folder (replaced whole), the compressed variants' refusal, and hostile
// bytes (huge counts and lengths, cuts at every offset, undefined tags, bad UTF-8 and Base64, deep
// nesting, mutations of real trees): one clear error each, never a crash.
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Managed/TarvoEngine/Application.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Tests/Game/Core/Data/ValueTree/ValueTreeFuzzing.h"
#include "Tests/Game/Core/Data/ValueTree/ValueTreeTestSupport.h"
#include "Tests/Game/Scripts/Saving/SaveTestFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace GameTest;
using Game::ValueNode;
using Bytes = std::vector<uint8_t>;

class ValueTreeBinaryTest : public GameTest::SaveFolderFixture
{
  protected:
    static Bytes Save(const qv::Ref<ValueNode>& node)
    {
        System::IO::MemoryStream stream;
        node->SaveBinary(stream);
        return stream.ToArray();
    }
    static qv::Ref<ValueNode> Load(const Bytes& bytes)
    {
        System::IO::MemoryStream stream(bytes);
        return ValueNode::LoadBinary(stream);
    }
    // The exception class loading raises ("" when it loads), with its message.
    static std::string LoadError(const Bytes& bytes, std::string* message = nullptr)
    {
        qv::Ref<ValueNode> result;
        std::string raised = VtRaised([&] { result = Load(bytes); }, message);
        if (!raised.empty())
        {
            EXPECT_TRUE(result.IsNull());
        }
        return raised;
    }
};

TEST_F(ValueTreeBinaryTest, NodesWriteTheirTagAndPayload)
{
    struct Case
    {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"[]", {1, 0, 0, 0, 0}},
        {"[true]", {1, 1, 0, 0, 0, 6, 1}},
        {"[false,null]", {1, 2, 0, 0, 0, 6, 0, 5}},
        {R"([""])", {1, 1, 0, 0, 0, 3, 0}},
        {"[\"\xC3\xA9\"]", {1, 1, 0, 0, 0, 3, 2, 0xC3, 0xA9}},
        {"[1.5]", {1, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {R"({"a":{}})", {2, 1, 0, 0, 0, 1, 'a', 2, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Save(ValueNode::Parse(VtText(c.text))), c.bytes) << c.text;
    EXPECT_EQ(Save(ValueNode::Of(true)), (Bytes{6, 1}));
    EXPECT_EQ(Save(ValueNode::Of(VtText(""))), (Bytes{3, 0}));
    // A text of 200 bytes takes a two-byte length, lowest group first.
    Bytes long200 = Save(ValueNode::Of(System::String::FromUtf8(std::string(200, 'x'))));
    ASSERT_EQ(long200.size(), 203u);
    EXPECT_EQ(long200[1], 0xC8);
    EXPECT_EQ(long200[2], 0x01);
    // A lone surrogate is written as U+FFFD, so the bytes stay readable.
    const char16_t lone[] = {u'a', char16_t(0xD800)};
    EXPECT_EQ(Save(ValueNode::Of(System::String::FromUtf16(lone, 2))), (Bytes{3, 4, 'a', 0xEF, 0xBF, 0xBD}));
    // A placeholder writes nothing at all.
    EXPECT_TRUE(Save(qv::New<Game::ObjectNode>()->Get(VtText("k"))).empty());
    // A count of -1 reads as an empty container.
    EXPECT_EQ(VtCompact(Load({1, 0xFF, 0xFF, 0xFF, 0xFF})), "[]");
    EXPECT_EQ(VtCompact(Load({2, 0xFF, 0xFF, 0xFF, 0xFF})), "{}");
    EXPECT_EQ(VtCompact(Load({6, 7})), "true");
}

TEST_F(ValueTreeBinaryTest, RoundTripsKeepShapeAndValues)
{
    qv::Ref<ValueNode> tree = ValueNode::Parse(
        VtText(R"({"name":"Temple \u00e9 \ud83d\ude00","n":[0,-1.25,1E+300,5E-324],"flags":[true,false],)"
               R"("none":null,"deep":[[[{"k":[]}]]]})"));
    tree->Set(System::String::Empty(), ValueNode::Of(VtText("unnamed")));
    tree->Get(VtText("n"))->Add(ValueNode::Of(NAN));
    tree->Get(VtText("n"))->Add(ValueNode::Of(-INFINITY));
    qv::Ref<ValueNode> back = Load(Save(tree));
    // The two differences: the empty key comes back as a random key, nulls as the shared null.
    EXPECT_TRUE(VtSameTree(tree, back, true)) << VtCompact(back);
    EXPECT_FALSE(VtSameTree(tree, back, false));
    EXPECT_EQ(back->Get(VtText("none")).get(), Game::NullNode::Get().get());
    EXPECT_TRUE(VtSameTree(back, ValueNode::FromBase64(back->ToBase64())));
    // Base64 is the standard alphabet with padding.
    EXPECT_EQ(VtUtf8(ValueNode::Parse(VtText("[]"))->ToBase64()), "AQAAAAA=");
    EXPECT_EQ(VtUtf8(ValueNode::Of(true)->ToBase64()), "BgE=");
    // Non-finite numbers survive the text form as well.
    EXPECT_TRUE(VtSameTree(back, ValueNode::Parse(back->ToText(2))));
}

TEST_F(ValueTreeBinaryTest, FileInThePersistentDataFolderHoldsExactlyTheNewTree)
{
    const std::string folder =
        System::IO::Path::Combine(System::Utf8OrEmpty(TarvoEngine::Application::get_persistentDataPath()), "trees/a");
    const std::string path = System::IO::Path::Combine(folder, "tree.bin");
    qv::Ref<ValueNode> large = ValueNode::Parse(VtText(R"({"list":[1,2,3,4,5,6,7,8,9,10],"text":"long enough"})"));
    large->SaveBinaryFile(path); // makes the missing folders
    EXPECT_TRUE(VtSameTree(large, ValueNode::LoadBinaryFile(path)));
    qv::Ref<ValueNode> small = ValueNode::Parse(VtText("[1]"));
    small->SaveBinaryFile(path);
    Bytes onDisk;
    std::string error;
    ASSERT_TRUE(System::IO::File::ReadAllBytes(path, onDisk, error)) << error;
    EXPECT_EQ(onDisk, Save(small)); // no stale bytes after the new tree
    qv::Ref<ValueNode> loaded = ValueNode::LoadBinaryFile(path);
    EXPECT_TRUE(VtSameTree(small, loaded));
    EXPECT_TRUE(VtSameTree(small, ValueNode::FromBase64(loaded->ToBase64())));

    // A tree that cannot be written leaves the old file whole.
    qv::Ref<ValueNode> loop = qv::New<Game::ArrayNode>();
    loop->Add(loop);
    EXPECT_EQ(VtRaised([&] { loop->SaveBinaryFile(path); }), "InvalidOperationException");
    ASSERT_TRUE(System::IO::File::ReadAllBytes(path, onDisk, error));
    EXPECT_EQ(onDisk, Save(small));
    // File errors come as IOException with the platform's text.
    std::string message;
    EXPECT_EQ(VtRaised([&] { ValueNode::LoadBinaryFile(folder + "/missing.bin"); }, &message), "IOException");
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(VtRaised([&] { small->SaveBinaryFile(path + "/under-a-file/x.bin"); }), "IOException");
}

TEST_F(ValueTreeBinaryTest, CompressedVariantsFailAtOnce)
{
    qv::Ref<ValueNode> tree = ValueNode::Parse(VtText("[1]"));
    System::IO::MemoryStream stream;
    const std::function<void()> calls[] = {
        [&] { tree->SaveBinaryCompressed(stream); },
        [&] { tree->SaveBinaryCompressedFile("/nonexistent/x"); },
        [&] { tree->ToCompressedBase64(); },
        [&] { ValueNode::LoadBinaryCompressed(stream); },
        [&] { ValueNode::LoadBinaryCompressedFile("/nonexistent/x"); },
        [&] { ValueNode::FromCompressedBase64(VtText("AQAAAAA=")); },
    };
    for (const auto& call : calls)
    {
        std::string message;
        EXPECT_EQ(VtRaised(call, &message), "NotSupportedException");
        EXPECT_NE(message.find("compression is not available"), std::string::npos) << message;
    }
    EXPECT_EQ(stream.get_Length(), 0);
}

TEST_F(ValueTreeBinaryTest, HostileBytesGiveOneClearError)
{
    Bytes hugeText = {3, 0x80, 0x80, 0x80, 0x80, 0x08}; // a length of 2^31
    Bytes hugeArray = {1, 0, 0, 0, 0x40};               // 2^30 children
    Bytes hugeObject = {2, 0, 0, 0, 0x40};
    for (Bytes* b : {&hugeText, &hugeArray, &hugeObject})
        b->insert(b->end(), 10, 5);
    Bytes deep;
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), {1, 1, 0, 0, 0});
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* error;
        const char* message;
    };
    const Case cases[] = {
        {"text length 2^31", hugeText, "EndOfStreamException", "runs past the end"},
        {"array count 2^30", hugeArray, "EndOfStreamException", "runs past the end"},
        {"object count 2^30", hugeObject, "EndOfStreamException", "runs past the end"},
        {"length of six groups", {3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "FormatException", "32 bits"},
        {"undefined tag", {9}, "FormatException", "undefined node tag 9"},
        {"tag zero", {0}, "FormatException", "undefined node tag 0"},
        {"bad UTF-8", {3, 2, 0xC3, 0x28}, "FormatException", "UTF-8"},
        {"overlong UTF-8", {3, 2, 0xC0, 0xAF}, "FormatException", "UTF-8"},
        {"surrogate in UTF-8", {3, 3, 0xED, 0xA0, 0x80}, "FormatException", "UTF-8"},
        {"cut UTF-8", {3, 1, 0xE2}, "FormatException", "UTF-8"},
        {"past U+10FFFF", {3, 4, 0xF4, 0x90, 0x80, 0x80}, "FormatException", "UTF-8"},
        {"bad key UTF-8", {2, 1, 0, 0, 0, 1, 0xFF, 5}, "FormatException", "UTF-8"},
        {"100000 nested arrays", deep, "FormatException", "512"},
        {"empty stream", {}, "EndOfStreamException", "ends inside a node"},
    };
    for (const Case& c : cases)
    {
        std::string message;
        EXPECT_EQ(LoadError(c.bytes, &message), c.error) << c.what;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // Base64 with characters outside the alphabet, a bad length or misplaced padding.
    for (const char* text : {"AQ$AAAA=", "AQAAAAA", "A=QAAAAA", "AQAAAAA==="})
        EXPECT_EQ(VtRaised([&] { ValueNode::FromBase64(VtText(text)); }), "FormatException") << text;
    EXPECT_EQ(VtCompact(ValueNode::FromBase64(VtText(" AQAA\nAAA= "))), "[]"); // white space is skipped

    // A small tree cut at every byte offset: the stream ends inside a node each time.
    const Bytes whole = Save(ValueNode::Parse(VtText(R"({"a":[1,true,"xy",null],"b":{"c":2.5}})")));
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_EQ(LoadError(Bytes(whole.begin(), whole.begin() + long(cut))), "EndOfStreamException") << cut;
    EXPECT_EQ(LoadError(whole), "");
}

// Mutated trees (bytes and text) through the readers and back through the writers: refusals only,
// never a crash or a sanitizer report.
TEST_F(ValueTreeBinaryTest, MutatedInputsAreRefusedCleanly)
{
    const std::vector<Bytes> seeds = ValueTreeFuzzSeeds();
    ASSERT_GE(seeds.size(), 4u);
    std::mt19937 rng(269);
    const int rounds = std::getenv("QV_GC_TORTURE") != nullptr ? 150 : 3000;
    for (int round = 0; round < rounds; ++round)
    {
        Bytes bytes = seeds[size_t(round) % seeds.size()];
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = rng() % bytes.size();
            switch (rng() % 4)
            {
            case 0:
                bytes[at] = uint8_t(rng());
                break;
            case 1:
                bytes.erase(bytes.begin() + long(at));
                break;
            case 2:
                bytes.insert(bytes.begin() + long(at), uint8_t("[]{}\",:\\\x01\x02\x80\xFF"[rng() % 12]));
                break;
            default:
                bytes.resize(at);
                break;
            }
        }
        EXPECT_TRUE(FuzzValueTreeOnce(bytes.data(), bytes.size())) << "round " << round;
    }
}
} // namespace
