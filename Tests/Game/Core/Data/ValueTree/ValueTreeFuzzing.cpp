/*
 * Gives one input to the text, binary and Base64 readers in turn and judges each result. A refusal
 * passes; an accepted tree must also be written and read again without an exception. One flag
 * gathers the verdicts. The seed builder supplies real trees in all three forms, so mutations
 * start close to valid input for each reader.
 */
#include "Tests/Game/Core/Data/ValueTree/ValueTreeFuzzing.h"

#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Exception.h"

#include <string>

namespace GameTest
{
namespace
{
// No exception also passes. Classes are compared exactly, so even a subclass of these two counts
// as a failure.
bool IsRefusal(const qv::Ref<System::Exception>& e)
{
    if (e.IsNull())
        return true;
    const qv::TypeInfo* c = e->GetClass();
    return c == &System::FormatException::s_Type || c == &System::IO::EndOfStreamException::s_Type;
}

// Writers must take whatever a reader accepted; the text must read back.
bool WritesBack(const qv::Ref<Game::ValueNode>& tree)
{
    if (tree.IsNull())
        return true;
    qv::Ref<System::Exception> e = qv::Catch(
        [&]
        {
            Game::ValueNode::Parse(tree->ToText());
            Game::ValueNode::Parse(tree->ToText(2));
            Game::ValueNode::FromBase64(tree->ToBase64());
        });
    return e.IsNull();
}
} // namespace

bool FuzzValueTreeOnce(const uint8_t* data, size_t size)
{
    bool ok = true;
    qv::Ref<Game::ValueNode> tree;
    qv::Ref<System::String> text = System::String::FromUtf8(reinterpret_cast<const char*>(data), size);
    qv::Ref<System::Exception> e = qv::Catch([&] { tree = Game::ValueNode::Parse(text); });
    ok = ok && IsRefusal(e) && WritesBack(tree);
    // Cleared before each reader, or a refused input would leave the previous tree to be judged
    // again.
    tree = nullptr;
    e = qv::Catch(
        [&]
        {
            System::IO::MemoryStream stream(std::vector<uint8_t>(data, data + size));
            tree = Game::ValueNode::LoadBinary(stream);
        });
    ok = ok && IsRefusal(e) && WritesBack(tree);
    tree = nullptr;
    e = qv::Catch([&] { tree = Game::ValueNode::FromBase64(text); });
    ok = ok && IsRefusal(e) && WritesBack(tree);
    return ok;
}

std::vector<std::vector<uint8_t>> ValueTreeFuzzSeeds()
{
    // The second text uses the lenient syntax: bare words, NaN, a number in parentheses.
    const char* texts[] = {
        R"({"name":"Lab \"one\" \u00e9","items":[1,2.5,-3E-07,true,false,null,[],{}],"nested":{"a":[{"b":[1,[2]]}]}})",
        "{a:b, 1, [x y, \"q\\n\"], NaN, -Infinity, 1E+15, (5)}",
    };
    // Two texts in three forms give six seeds.
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* t : texts)
    {
        seeds.emplace_back(t, t + std::char_traits<char>::length(t));
        qv::Ref<Game::ValueNode> tree = Game::ValueNode::Parse(System::String::FromUtf8(t));
        System::IO::MemoryStream stream;
        tree->SaveBinary(stream);
        seeds.push_back(stream.ToArray());
        const std::string base64 = tree->ToBase64()->ToUtf8();
        seeds.emplace_back(base64.begin(), base64.end());
    }
    return seeds;
}
} // namespace GameTest
