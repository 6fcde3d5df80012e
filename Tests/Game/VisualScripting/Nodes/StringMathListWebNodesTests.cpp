// The string, number and list nodes: splitting, trimming, key-code names, unescaping, the
// typewriter over a moving clock (one character per delay, Finished the update after, a skip), the
// subtractions with their rounding and wrapping, Wrap's bounded stepping and its guards, the
// rotation's axes and a seeded shuffle; the web nodes against a loopback server (a text, a form
// post, failures, a picture, a stalled server that never holds a frame, a refused scheme).
#include "Game/VisualScripting/Nodes/HashFormNodes.h"
#include "Game/VisualScripting/Nodes/RandomValueNodes.h"
#include "Game/VisualScripting/Nodes/StringMathListWebNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Runtime/Core/Utilities/PngEncoder.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/ListNodeSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace GameTest
{
namespace
{
using System::StringSplitOptions;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// Shared by the text, number and list tests, which need the game fixture but no graphics device or
// server.
class StringMathListNodesTest : public GameFixture
{
  protected:
    // Copies the array into plain strings, so that a vector comparison checks the number, order
    // and content of the pieces at once.
    static std::vector<std::string> Texts(const qv::Ref<qv::Array<qv::Ref<System::String>>>& list)
    {
        std::vector<std::string> texts;
        for (const qv::Ref<System::String>& s : *list)
            texts.push_back(s->ToUtf8());
        return texts;
    }
};

TEST_F(StringMathListNodesTest, SplitTrimKeyCodeAndUnescape)
{
    // A separator that does not occur gives the whole text as one piece. "<>" is matched as a unit
    // and not as two characters, and at the end of the text it leaves a last empty piece. An empty
    // separator splits nothing, not even at the space in "a b".
    const struct
    {
        const char *target, *separator;
        StringSplitOptions options;
        std::vector<std::string> pieces;
    } splits[] = {
        {"a,,b", ",", StringSplitOptions::None, {"a", "", "b"}},
        {"a,,b", ",", StringSplitOptions::RemoveEmptyEntries, {"a", "b"}},
        {"a,,b", ";", StringSplitOptions::None, {"a,,b"}},
        {"a<>b<>", "<>", StringSplitOptions::None, {"a", "b", ""}},
        {"a b", "", StringSplitOptions::None, {"a b"}},
    };
    for (const auto& c : splits)
    {
        qv::Ref<qv::Array<qv::Ref<System::String>>> pieces;
        // Starts at -1, which no split can give, so the comparison shows that the node wrote the
        // count.
        int32_t count = -1;
        qv::New<Game::SplitStringNode>()->In(Text(c.target), Text(c.separator), c.options, pieces, count);
        EXPECT_EQ(Texts(pieces), c.pieces) << c.target << " at " << c.separator;
        EXPECT_EQ(count, int32_t(c.pieces.size()));
    }

    // A type outside the enumeration, 7 here, trims the end. With no characters given, white space
    // is trimmed. Several characters form a set and not a word: "yxhixy" loses its final y and
    // then its x, and stops at the i.
    const struct
    {
        const char* target;
        Game::TrimType type;
        const char *characters, *trimmed;
    } trims[] = {
        {"xxhixx", Game::TrimType::Start, "x", "hixx"}, {"xxhixx", Game::TrimType::Both, "x", "hi"},
        {"xxhixx", Game::TrimType(7), "x", "xxhi"},     {" \thi\n ", Game::TrimType::Both, "", "hi"},
        {"yxhixy", Game::TrimType::End, "xy", "yxhi"},
    };
    for (const auto& c : trims)
    {
        qv::Ref<System::String> result;
        qv::New<Game::TrimStringNode>()->In(Text(c.target), c.type, Text(c.characters), result);
        EXPECT_EQ(result->ToUtf8(), c.trimmed) << c.target << " type " << int(c.type);
    }
    qv::Ref<System::String> result;
    // An empty set of characters means white space, but a null one throws.
    EXPECT_EQ(FailureOf([&] { qv::New<Game::TrimStringNode>()->In(Text("x"), Game::TrimType::Both, nullptr, result); }),
              "NullReferenceException");

    using TarvoEngine::KeyCode;
    // The names are matched by exact case: "space" and the empty text both give the default passed
    // in, F1. Starting at None tells the default from a key that was not written.
    KeyCode key = KeyCode::None;
    for (const auto& [name, expected] : {std::pair{"Space", KeyCode::Space}, std::pair{"space", KeyCode::F1},
                                         std::pair{"Mouse6", KeyCode::Mouse6}, std::pair{"", KeyCode::F1}})
    {
        qv::New<Game::StringToKeyCodeNode>()->In(Text(name), KeyCode::F1, key);
        EXPECT_EQ(key, expected) << name;
    }

    // The two escaped bytes C3 A9 are one UTF-8 character, so the escapes must be decoded as bytes
    // first and read as text afterwards. A null input gives an empty text.
    qv::New<Game::UnEscapeStringNode>()->In(Text("%C3%A9t%C3%A9"), result);
    EXPECT_EQ(result->ToUtf8(), "\xC3\xA9t\xC3\xA9");
    qv::New<Game::UnEscapeStringNode>()->In(nullptr, result);
    EXPECT_EQ(result->ToUtf8(), "");
}

// Drives the node by hand, one Update per step of the clock, through a full run, a skip and an
// empty text.
TEST_F(StringMathListNodesTest, TheTypewriterTypesOneCharacterPerDelayAndFinishesTheUpdateAfter)
{
    FrameClock clock;
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::TypewriterNode> node = qv::New<Game::TypewriterNode>();
    // The probe notes each call in Calls(), so the list shows both that Finished was raised and
    // how often.
    node->add_Finished(qv::MakeDelegate<Game::TypewriterNode::Handler, &NodeEventProbe::Finished>(probe.get()));
    Calls().clear();
    qv::Ref<System::String> output, current;
    // In only arms the typewriter: the text is empty until the first Update.
    node->In(Text("abc"), 0.5f, 0.5f, output, current);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(output->ToUtf8(), "");
    // The update (1-based) at which each text first shows, and the one Finished is raised in.
    std::vector<std::pair<std::string, int>> firstSeen;
    int finishedAt = 0;
    // 90 updates at 60 a second make 1.5 s, enough for two delays of 0.5 s and the finish. The
    // loop ends early once Finished has been raised.
    for (int update = 1; update <= 90 && finishedAt == 0; ++update)
    {
        clock.Step(1.0 / 60);
        const bool running = node->Update(output, current);
        // Notes a text just when it differs from the last one seen, which leaves one entry per
        // character typed.
        if (firstSeen.empty() || firstSeen.back().first != output->ToUtf8())
            firstSeen.emplace_back(output->ToUtf8(), update);
        if (!Calls().empty())
        {
            finishedAt = update;
            // The update that raises Finished is also the one that returns false.
            EXPECT_FALSE(running);
        }
    }
    ASSERT_EQ(firstSeen.size(), 3u);
    EXPECT_EQ(firstSeen[0], (std::pair<std::string, int>{"a", 1}));
    EXPECT_EQ(firstSeen[1].first, "ab");
    // 0.5 s is 30 steps of 1/60 s, so "ab" is due at update 1 + 30 = 31. Rounding in the clock can
    // move it by one update, and by two for the next character, whose delay adds to the first.
    EXPECT_NEAR(firstSeen[1].second, 31, 1) << "0.5 s after the first";
    EXPECT_EQ(firstSeen[2].first, "abc");
    EXPECT_NEAR(firstSeen[2].second, 61, 2);
    // Measured from the update actually seen, so no tolerance is needed: typing the last character
    // and finishing are two separate updates.
    EXPECT_EQ(finishedAt, firstSeen[2].second + 1);
    EXPECT_EQ(current->ToUtf8(), "c");

    // A skip with no skip delay shows the whole text at once.
    Calls().clear();
    node->In(Text("abc"), 0.5f, 0.0f, output, current);
    // Skip writes the outputs itself, without waiting for an Update. The next Update still returns
    // true with the full text, and the one after it raises Finished and returns false, so the
    // event comes once even though the typing was cut short.
    node->Skip(Text("abc"), 0.5f, 0.0f, output, current);
    EXPECT_EQ(output->ToUtf8(), "abc");
    EXPECT_TRUE(node->get_Skipped());
    clock.Step(1.0 / 60);
    EXPECT_TRUE(node->Update(output, current));
    EXPECT_EQ(output->ToUtf8(), "abc");
    clock.Step(1.0 / 60);
    EXPECT_FALSE(node->Update(output, current));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Finished"});

    // An empty text finishes in In; a skip while idle with an empty text fails.
    Calls().clear();
    // With nothing to type there is no Update to wait for. The run is then over, which is the idle
    // state the Skip below needs in order to fail.
    node->In(Text(""), 0.5f, 0.0f, output, current);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Finished"});
    EXPECT_EQ(FailureOf([&] { node->Skip(Text(""), 0.5f, 0.0f, output, current); }), "ArgumentOutOfRangeException");
}

// Covers the integer result beside the float one: how halves round, what happens when the value
// doesn't fit, and which lists are accepted.
TEST_F(StringMathListNodesTest, SubtractionsRoundAndWrap)
{
    float f = 0;
    int32_t i = 0;
    // Halves go to the even neighbour: 5.5 gives 6, 4.5 gives 4 and -2.5 gives -2.
    for (const auto& [a, b, result, rounded] :
         {std::tuple{7.5f, 2.0f, 5.5f, 6}, std::tuple{6.5f, 2.0f, 4.5f, 4}, std::tuple{-1.5f, 1.0f, -2.5f, -2}})
    {
        qv::New<Game::SubtractFloatNode>()->In(a, b, f, i);
        EXPECT_EQ(f, result);
        EXPECT_EQ(i, rounded) << a << " - " << b;
    }
    // 3e9 is above the largest 32-bit integer, 2147483647, so the integer result fails and does
    // not wrap. The integer node in the next step does wrap.
    EXPECT_EQ(FailureOf([&] { qv::New<Game::SubtractFloatNode>()->In(3e9f, 0, f, i); }), "OverflowException");
    qv::New<Game::SubtractIntNode>()->In(INT_MIN, 1, i, f);
    EXPECT_EQ(i, INT_MAX);
    // The float is made from the wrapped integer, and so has its sign.
    EXPECT_EQ(f, float(INT_MAX));

    Vector4 v{};
    qv::New<Game::SubtractVector4OldNode>()->In(ListOf({Vector4{1, 1, 1, 1}}), ListOf({Vector4{3, 3, 3, 3}}), v);
    EXPECT_EQ(v, (Vector4{2, 2, 2, 2}));
    // An empty list is accepted and adds nothing to the result, whereas a null list throws.
    qv::New<Game::SubtractVector4OldNode>()->In(ListOf<Vector4>({}), ListOf({Vector4{1, 2, 3, 4}}), v);
    EXPECT_EQ(v, (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(FailureOf([&] { qv::New<Game::SubtractVector4OldNode>()->In(nullptr, ListOf<Vector4>({}), v); }),
              "NullReferenceException");

    TarvoEngine::Rect r{};
    // Position and size are subtracted separately: 5 - 1, 6 - 1, 7 - 2 and 8 - 2.
    qv::New<Game::SubtractRectNode>()->In({5, 6, 7, 8}, {1, 1, 2, 2}, r);
    EXPECT_EQ(r, (TarvoEngine::Rect{4, 5, 5, 6}));
    // Edge by edge: [10..20] minus [1..4] is [9..16]; then minus b's [2..3] gives [7..13].
    qv::New<Game::SubtractRectOldNode>()->In(ListOf({TarvoEngine::Rect{10, 10, 10, 10}, TarvoEngine::Rect{1, 1, 3, 3}}),
                                             ListOf({TarvoEngine::Rect{2, 2, 1, 1}}), r);
    EXPECT_EQ(r, (TarvoEngine::Rect{7, 7, 6, 6}));
}

// The integer and the float node follow the same rules: a target in the range, either end
// included, stays, and one outside moves by whole widths of the range until it is inside.
TEST_F(StringMathListNodesTest, WrapStepsIntoTheRangeAndGuardsWhatCannotBeWrapped)
{
    // 25 in 0..10 takes two steps, 25 - 20 = 5. An empty range such as 5..5 or a reversed one such
    // as 9..1 returns the target as it is. The last two rows need more than 32 bits: the width of
    // INT_MIN..0 is 2147483648, and INT_MAX less that is -1. INT_MIN in 0..INT_MAX needs two steps
    // up, first to -1 and then to INT_MAX - 1.
    const struct
    {
        int32_t target, min, max, wrapped;
    } ints[] = {
        {11, 0, 10, 1},
        {-1, 0, 10, 9},
        {10, 0, 10, 10},
        {0, 0, 10, 0},
        {25, 0, 10, 5},
        {7, 5, 5, 7},
        {3, 9, 1, 3},
        {INT_MAX, INT_MIN, 0, -1},
        {INT_MIN, 0, INT_MAX, INT_MAX - 1},
    };
    for (const auto& c : ints)
    {
        int32_t result = 0;
        float asFloat = 0;
        qv::New<Game::WrapIntNode>()->In(c.target, c.min, c.max, result, asFloat);
        EXPECT_EQ(result, c.wrapped) << c.target << " in " << c.min << ".." << c.max;
        EXPECT_EQ(asFloat, float(c.wrapped));
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first four rows wrap as the integers do, 2.5 in 0..1 giving 0.5. The other four can't be
    // wrapped, because the range is empty, reversed, or has an end that is NaN or infinite, and
    // they give the target back.
    const struct
    {
        float target, min, max, wrapped;
    } floats[] = {
        {11, 0, 10, 1}, {-1, 0, 10, 9}, {10, 0, 10, 10}, {2.5f, 0, 1, 0.5f},
        {4, 3, 3, 4},   {4, nan, 3, 4}, {4, 0, inf, 4},  {-5, 1, 0, -5},
    };
    for (const auto& c : floats)
    {
        float result = 0;
        int32_t rounded = 0;
        qv::New<Game::WrapFloatNode>()->In(c.target, c.min, c.max, result, rounded);
        EXPECT_EQ(result, c.wrapped) << c.target << " in " << c.min << ".." << c.max;
    }
    float result = 0;
    int32_t rounded = 0;
    // Near 1e10 neighbouring floats are 1024 apart, so subtracting 1 changes nothing and a plain
    // loop of single steps would not end. The exact remainder carries no meaning at that size, so
    // the test asks just for a value in the range.
    qv::New<Game::WrapFloatNode>()->In(1e10f, 0, 1, result, rounded);
    EXPECT_GE(result, 0.0f) << "a far target comes back at once";
    EXPECT_LE(result, 1.0f);
    // One width of 2e9 brings -3e9 to -1e9, right on the lower end. The integer result fits as
    // well, so this call must not throw.
    qv::New<Game::WrapFloatNode>()->In(-3e9f, -1e9f, 1e9f, result, rounded);
    EXPECT_GE(result, -1e9f);
    EXPECT_LE(result, 1e9f);
    // The range is fine here and the target is not. The float output is written before the integer
    // conversion throws, so `result` can be read after the failure.
    EXPECT_EQ(FailureOf([&] { qv::New<Game::WrapFloatNode>()->In(nan, 0, 1, result, rounded); }), "OverflowException");
    EXPECT_TRUE(std::isnan(result)) << "NaN comes back as it is, before Int Result fails";
}

TEST_F(StringMathListNodesTest, RotationAxesTrigonometryAndASeededShuffle)
{
    Vector3 forward, up, right;
    // A turn of 90 degrees about y takes forward from +z to +x and right from +x to -z, and leaves
    // up alone. The tolerance allows for the rounding in the angle's sine and cosine.
    qv::New<Game::VectorsFromQuaternionNode>()->In(TarvoEngine::Quaternion::Euler(0, 90, 0), forward, up, right);
    EXPECT_NEAR(forward.x, 1, 1e-6);
    EXPECT_NEAR(forward.z, 0, 1e-6);
    EXPECT_NEAR(up.y, 1, 1e-6);
    EXPECT_NEAR(right.z, -1, 1e-6);

    float out = 0;
    qv::Ref<Game::TrigonometryNode> trig = qv::New<Game::TrigonometryNode>();
    // Angles are in radians: the arc tangent of 1 is a quarter of pi. The arc sine of 2 doesn't
    // exist and comes back as NaN, not as an exception.
    trig->Cos(0, out);
    EXPECT_EQ(out, 1.0f);
    trig->Atan(1, out);
    EXPECT_FLOAT_EQ(out, 0.785398163f);
    trig->Asin(2, out);
    EXPECT_TRUE(std::isnan(out));

    qv::Ref<qv::Array<qv::Ref<System::Object>>> list =
        ListOf<qv::Ref<System::Object>>({Text("a"), Text("b"), Text("c")});
    // Taken before any shuffle, so that the last loop can tell whether the node reordered its
    // input.
    const std::vector<qv::Ref<System::Object>> before = Contents(list);
    std::vector<std::vector<System::Object*>> runs;
    for (int run = 0; run < 2; ++run)
    {
        // The seed is set again before each shuffle. Without it the second run would go on from
        // where the first left the random sequence, and the two orders could differ.
        qv::New<Game::SetRandomSeedNode>()->In(7);
        qv::Ref<qv::Array<qv::Ref<System::Object>>> shuffled;
        qv::New<Game::ShuffleListNode>()->In(list, shuffled);
        ASSERT_EQ(shuffled->Length(), 3);
        std::vector<System::Object*> order;
        for (const auto& o : *shuffled)
            order.push_back(o.get());
        runs.push_back(order);
        // Both lists are sorted by address, so equality means that the same three objects are
        // there, once each, whatever their order.
        std::vector<System::Object*> sorted = order, original;
        for (const auto& o : before)
            original.push_back(o.get());
        std::sort(sorted.begin(), sorted.end());
        std::sort(original.begin(), original.end());
        EXPECT_EQ(sorted, original) << "a permutation";
    }
    EXPECT_EQ(runs[0], runs[1]) << "the same seed, the same order";
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(list->Data()[k].get(), before[size_t(k)].get()) << "the input unchanged";
}

// Runs the web nodes against a server on this machine. The base members keep what the nodes
// reported, because a node shows its outcome for a single update and then clears it.
class WebNodesTest : public GameFixture
{
  protected:
    // Stands in for a graphics device while textures are made. It is declared before the two
    // scopes, so it is destroyed after they have put the former devices back.
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    // Updates (a millisecond apart) until the node stops; the number that returned true, -1 when it
    // still runs after ten seconds.
    template <class Node, class R> int Drive(Node& node, R& result, qv::Ref<System::String>& error)
    {
        // The steady clock is unaffected by changes to the system time. The limit turns a node
        // that hangs into a -1 instead of a test that never ends.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int active = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            // The update that returns false is not counted or noted. It may already have cleared
            // `result` and `error`, which is why they are saved below while the success or error
            // flag is up.
            if (!node.Update(result, error))
                return active;
            ++active;
            m_Seen.push_back(node.get_Success() ? "success" : node.get_Error() ? "error" : "waiting");
            if (node.get_Success() || node.get_Error())
                m_Finished = {result, error};
            // The transfer needs real time to go on. Without the pause the loop would spin through
            // a great many updates.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    // One entry per update that returned true. Drive() appends and does not clear, so a test that
    // makes several requests clears it itself or looks at the last entry alone.
    std::vector<std::string> m_Seen;
    // Held as a plain Object, since one node gives a text and the other a texture; the tests cast
    // it back. It keeps its old value when a later request reports nothing.
    std::pair<qv::Ref<System::Object>, qv::Ref<System::String>> m_Finished;
};

// Makes a picture the server can send. Red grows by 16 per pixel from 0 to 240, while green is
// full, blue is 0 and the picture is opaque. Green and blue are thus the same in every pixel and
// can be checked without knowing which row comes first.
std::string PngOf4x4()
{
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = uint8_t(i * 4);
        pixels[i + 1] = 255;
        pixels[i + 2] = 0;
        pixels[i + 3] = 255;
    }
    dynamic_array<uint8_t> png;
    // The 16 is the length of a row in bytes, 4 pixels of 4 bytes.
    EncodePNGToMemory(pixels.data(), 4, 4, 16, kPngRGBA32, png);
    return std::string(png.begin(), png.end());
}

TEST_F(WebNodesTest, ATextArrivesInTheUpdateThatSeesItDoneAndAFormIsPosted)
{
    // The handler echoes the body of a POST and answers other methods with "hello", so the text
    // received also shows how the request was sent.
    LoopbackServer server(
        [](const LoopbackRequest& r)
        {
            if (r.path == "/missing")
                return HttpResponse(404, "Not Found", "gone");
            return HttpResponse(200, "OK", r.method == "POST" ? r.body : "hello");
        });
    qv::Ref<Game::WebTextNode> node = qv::New<Game::WebTextNode>();
    qv::Ref<System::String> result, error;
    // With no form the request is not a POST. The outputs are emptied at once, and the answer
    // comes through Update.
    node->In(Text(server.URL("/hello").c_str()), nullptr, result, error);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(result->ToUtf8(), "");
    // Above 0 rules out both the time-out, -1, and a node that stopped before reporting anything.
    EXPECT_GT(Drive(*node, result, error), 0);
    ASSERT_FALSE(m_Seen.empty());
    EXPECT_EQ(m_Seen.back(), "success") << "reported once, in the last update that ran";
    EXPECT_EQ(System::Utf8OrEmpty(qv::As<System::String>(m_Finished.first)), "hello");
    EXPECT_EQ(m_Finished.second->ToUtf8(), "");
    // The final Update cleared the output. The answer is still in `m_Finished`, which Drive()
    // filled one update earlier.
    EXPECT_EQ(result->ToUtf8(), "") << "later updates give nothing";
    EXPECT_FALSE(node->get_Out());

    qv::Ref<TarvoEngine::WWWForm> form = qv::New<TarvoEngine::WWWForm>();
    form->AddField(Text("room"), Text("lab"));
    form->AddField(Text("moves"), Text("12"));
    // The same node is used again after it has finished; a new In starts over with the new address
    // and form.
    node->In(Text(server.URL("/form").c_str()), form, result, error);
    Drive(*node, result, error);
    const std::string posted = System::Utf8OrEmpty(qv::As<System::String>(m_Finished.first));
    EXPECT_NE(posted.find("room=lab"), std::string::npos) << posted;
    EXPECT_NE(posted.find("moves=12"), std::string::npos) << posted;
    EXPECT_EQ(server.Requests().back().method, "POST");

    // Emptied so that the last entry must come from this request and not from the successes before
    // it.
    m_Seen.clear();
    node->In(Text(server.URL("/missing").c_str()), nullptr, result, error);
    Drive(*node, result, error);
    EXPECT_EQ(m_Seen.back(), "error");
    // A 404 counts as a failure even though the server sent a body. The message is lowered first,
    // so its capitals don't matter.
    EXPECT_NE(m_Finished.second->ToLower()->ToUtf8().find("not found"), std::string::npos)
        << m_Finished.second->ToUtf8();
}

TEST_F(WebNodesTest, AFormFilledByTheFormNodeIsPostedWithBothFields)
{
    LoopbackServer server([](const LoopbackRequest& r) { return HttpResponse(200, "OK", r.body); });
    // Starts out null: the field node makes the form in its first call and adds to the same one in
    // the second.
    qv::Ref<TarvoEngine::WWWForm> form;
    qv::Ref<Game::FormUpdateFieldNode> field = qv::New<Game::FormUpdateFieldNode>();
    field->In(form, Text("room"), Text("seance"));
    // A boxed integer is posted as its digits, so 7 becomes "7". The whole body is compared below,
    // which also fixes the order of the fields.
    field->In(form, Text("moves"), qv::BoxOf(int32_t(7)));
    qv::Ref<Game::WebTextNode> node = qv::New<Game::WebTextNode>();
    qv::Ref<System::String> result, error;
    node->In(Text(server.URL("/form").c_str()), form, result, error);
    Drive(*node, result, error);
    EXPECT_EQ(server.Requests().back().method, "POST");
    EXPECT_EQ(server.Requests().back().body, "room=seance&moves=7");
}

TEST_F(WebNodesTest, ARefusedPortAndAnotherSchemeEndInErrorQuickly)
{
    std::string closed;
    {
        // The server lives just long enough to be given a port. Once the block ends nothing
        // listens there, so the address is well formed but refuses connections.
        LoopbackServer gone([](const LoopbackRequest&) { return HttpResponse(200, "OK", ""); });
        closed = gone.URL("/x");
    }
    qv::Ref<Game::WebTextNode> node = qv::New<Game::WebTextNode>();
    qv::Ref<System::String> result, error;
    const auto start = std::chrono::steady_clock::now();
    node->In(Text(closed.c_str()), nullptr, result, error);
    EXPECT_GT(Drive(*node, result, error), 0);
    // Half of Drive()'s own limit, so a refusal that had to wait for a time-out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(m_Seen.back(), "error");
    EXPECT_FALSE(m_Finished.second->ToUtf8().empty());

    // These are refused by the node itself, whatever the network does: one update reports the
    // error and the next returns false, so Drive() gives exactly 1. The empty address goes the
    // same way.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", ""})
    {
        m_Seen.clear();
        node->In(Text(url), nullptr, result, error);
        EXPECT_EQ(Drive(*node, result, error), 1) << url;
        EXPECT_EQ(m_Seen, std::vector<std::string>{"error"}) << url;
        EXPECT_NE(m_Finished.second->ToUtf8().find("Only http and https"), std::string::npos);
    }
    qv::Ref<Game::WebTextNode> idle = qv::New<Game::WebTextNode>();
    // Update before any In has no request to look at, and throws.
    EXPECT_EQ(FailureOf([&] { idle->Update(result, error); }), "NullReferenceException");
}

// Three answers for one node in turn: a picture, a body that is no picture, and one that does not
// come to an end.
TEST_F(WebNodesTest, APictureBecomesATextureAndAStalledServerNeverHoldsAFrame)
{
    const std::string png = PngOf4x4();
    // The handler refers to `png`, which is declared first and so outlives the server that reads
    // it.
    LoopbackServer server([&](const LoopbackRequest& r)
                          { return HttpResponse(200, "OK", r.path == "/text" ? std::string("not a picture") : png); });
    qv::Ref<Game::WebTextureNode> node = qv::New<Game::WebTextureNode>();
    qv::Ref<TarvoEngine::Texture2D> texture;
    qv::Ref<System::String> error;
    node->In(Text(server.URL("/picture.png").c_str()), nullptr, texture, error);
    // The output is null, not an empty texture, while the download runs.
    EXPECT_TRUE(texture.IsNull());
    Drive(*node, texture, error);
    ASSERT_EQ(m_Seen.back(), "success");
    qv::Ref<TarvoEngine::Texture2D> made = qv::As<TarvoEngine::Texture2D>(m_Finished.first);
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made->get_width(), 4);
    EXPECT_EQ(made->get_height(), 4);
    qv::Ref<qv::Array<TarvoEngine::Color>> pixels = made->GetPixels(0, 0, 4, 4, 0);
    // Channels are stored in 8 bits and read as floats, hence the small tolerance.
    EXPECT_NEAR(pixels->Data()[0].g, 1.0f, 1e-3);
    EXPECT_NEAR(pixels->Data()[0].b, 0.0f, 1e-3);

    node->In(Text(server.URL("/text").c_str()), nullptr, texture, error);
    Drive(*node, texture, error);
    // The transfer itself worked, so a texture comes back even though the text could not be
    // decoded.
    EXPECT_FALSE(m_Finished.first.IsNull()) << "the engine's outcome for a body that is no picture";

    // The handler captures the server it belongs to by reference. That works because it uses the
    // server when a request comes in, by which time the object is complete.
    LoopbackServer stalled(
        [&stalled](const LoopbackRequest&, const std::function<bool(const std::string&)>& send)
        {
            // Promises 100 bytes and sends 2, so the client has to go on waiting for the rest.
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab");
            // Holds the connection open until the server shuts down, and ends then so that the
            // shutdown isn't kept waiting.
            while (!stalled.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    node->In(Text(stalled.URL("/slow").c_str()), nullptr, texture, error);
    // Two seconds with a pause of 16 ms allow at most about 125 updates. Asking for more than 60
    // leaves room for a slow machine, yet fails if updates block.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int frames = 0;
    auto slowest = std::chrono::steady_clock::duration::zero();
    while (std::chrono::steady_clock::now() < end)
    {
        // The time is taken around Update alone, without the pause, so `slowest` is the longest a
        // frame would have been held.
        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(node->Update(texture, error));
        slowest = std::max(slowest, std::chrono::steady_clock::now() - before);
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_GT(frames, 60);
    EXPECT_LT(slowest, std::chrono::milliseconds(100)) << "an update never waits for the download";
    EXPECT_FALSE(node->get_Success() || node->get_Error()) << "still waiting";
    // A new request drops the stalled one.
    node->In(Text(""), nullptr, texture, error);
}

TEST_F(StringMathListNodesTest, EachNodeHasItsNameAndPath)
{
    // At least one node from each family, since the path decides where a node is listed. Names are
    // compared exactly, with their own spelling such as "UnEscape" and the "(OLD)" suffix.
    const struct
    {
        const qv::TypeInfo* type;
        const char *name, *path;
    } rows[] = {
        {&Game::SplitStringNode::s_Type, "Split String", "Actions/Variables/String"},
        {&Game::TypewriterNode::s_Type, "Typewriter", "Actions/Variables/String"},
        {&Game::StringToKeyCodeNode::s_Type, "String To KeyCode", "Actions/Variables/KeyCode"},
        {&Game::UnEscapeStringNode::s_Type, "UnEscape String", "Actions/Web/String"},
        {&Game::ShuffleListNode::s_Type, "Shuffle List", "Actions/Variables/Lists"},
        {&Game::SubtractRectOldNode::s_Type, "Subtract Rect (OLD)", "Actions/Math/Rect"},
        {&Game::WrapIntNode::s_Type, "Wrap Int", "Actions/Math/Int"},
        {&Game::VectorsFromQuaternionNode::s_Type, "Vectors From Quaternion", "Actions/Math/Conversions"},
        {&Game::WebTextureNode::s_Type, "Web Texture", "Actions/Web/Download"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaFriendlyName::s_Type), row.name);
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaNodePath::s_Type), row.path);
    }
}
} // namespace
} // namespace GameTest
