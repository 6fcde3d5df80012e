// The global get nodes over stand-ins for the pointer, the screen and the peer: the pointer's y
// measured from the top, the screen's rectangle and centre, the network links cleared on every
// call, Get Sub-String's bounds (the end wrapping past the int range), the string length's texts,
// the date and time nodes under a fixed clock, the distances' zero rule and the seventeen list sizes with their names
// and paths.
#include "Game/VisualScripting/Nodes/GlobalGetNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Network.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedTimeZone.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cstdint>
#include <limits>
#include <string>

namespace GameTest
{
namespace
{
using System::String;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// The replaced engine calls are plain functions that cannot capture locals, so a test passes its
// values to them through these file-level variables and sets them before it runs a node.
Vector3 s_Mouse;
int32_t s_PeerType;
void MouseAt(Vector3& p)
{
    p = s_Mouse;
}
// The fixed 1024 by 768 size is what the expected inverted y, the rectangle and the centre are
// worked out from.
int32_t ScreenWidth()
{
    return 1024;
}
int32_t ScreenHeight()
{
    return 768;
}
int32_t PeerType()
{
    return s_PeerType;
}

// The time that the clock function below returns. It has to be assigned before a date or time node
// runs, since the nodes read it during the call.
System::DateTime s_Clock;
System::DateTime FixedClock()
{
    return s_Clock;
}

class GlobalGetNodesTest : public GameFixture
{
  protected:
    // Shows a null string as "<null>", so a node that leaves its output null cannot pass for one
    // that returns an empty text.
    static std::string Text(const qv::Ref<String>& s) { return s.IsNull() ? "<null>" : System::Utf8OrEmpty(s); }
};

TEST_F(GlobalGetNodesTest, TheMouseYIsMeasuredFromTheTopWhenInvertedAndTheScreenGivesItsRectAndCentre)
{
    // The calls must be replaced before the node runs, because it asks for the pointer position
    // and, to invert y, for the screen height.
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_get_mousePosition)> mouse(
        TarvoEngine::icall::Input_INTERNAL_get_mousePosition, &MouseAt);
    ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width(TarvoEngine::icall::Screen_get_width,
                                                                             &ScreenWidth);
    ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height(TarvoEngine::icall::Screen_get_height,
                                                                               &ScreenHeight);
    s_Mouse = Vector3{40, 100, 3};
    auto node = qv::New<Game::GetMousePositionNode>();
    // Inverted, y is 768 - 100 = 668; otherwise it stays 100. The same y has to appear in all
    // three outputs, while x and the z of 3 pass through unchanged.
    for (const auto& [invert, y] : {std::pair{true, 668.0f}, std::pair{false, 100.0f}})
    {
        Vector2 position;
        float x = 0, yOut = 0;
        Vector3 position3;
        node->In(invert, position, x, yOut, position3);
        EXPECT_EQ(position, (Vector2{40, y})) << invert;
        EXPECT_EQ(x, 40.0f);
        EXPECT_EQ(yOut, y) << invert;
        EXPECT_EQ(position3, (Vector3{40, y, 3})) << invert;
    }

    int32_t w = 0, h = 0;
    float fw = 0, fh = 0;
    TarvoEngine::Rect rect{};
    Vector2 centre;
    qv::New<Game::GetScreenSizeNode>()->In(w, h, fw, fh, rect, centre);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(fw, 1024.0f);
    EXPECT_EQ(fh, 768.0f);
    EXPECT_EQ(rect, (TarvoEngine::Rect{0, 0, 1024, 768}));
    // Half of each side: 1024 / 2 = 512 and 768 / 2 = 384.
    EXPECT_EQ(centre, (Vector2{512, 384}));
}

TEST_F(GlobalGetNodesTest, TheNetworkStatusSetsOneLinkPerPeerTypeAndClearsTheOthersOnEveryCall)
{
    ScopedInternalCall<decltype(TarvoEngine::icall::Network_get_peerType)> peer(
        TarvoEngine::icall::Network_get_peerType, &PeerType);
    using Node = Game::GetNetworkStatusNode;
    struct Case
    {
        int32_t peerType;
        const char* text;
        int link; // 0 not connected, 1 connecting, 2 host, 3 client, -1 none
    };
    // The types do not follow the order of the links: 1 is the host and 2 the client, while 3
    // means connecting. The last two rows lie outside the known types and must give an empty text
    // and no link at all.
    const Case cases[] = {{0, "Not Connected", 0},      {3, "Connecting", 1}, {1, "Connected (host)", 2},
                          {2, "Connected (client)", 3}, {7, "", -1},          {-1, "", -1}};
    auto node = qv::New<Node>();
    for (const Case& c : cases)
    {
        // Each case follows a connected call, so a stale link would show.
        s_PeerType = 1;
        qv::Ref<String> status;
        // This first call also fills the text with "Connected (host)", so an unknown type has to
        // overwrite it with an empty string.
        node->In(status);
        s_PeerType = c.peerType;
        node->In(status);
        EXPECT_EQ(Text(status), c.text) << c.peerType;
        const bool links[] = {node->get_NotConnected(), node->get_Connecting(), node->get_ConnectedHost(),
                              node->get_ConnectedClient()};
        // With a link of -1 the comparison is false for all four indices, so no link may be set.
        // For the other rows exactly one must be.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(links[i], i == c.link) << c.peerType << " link " << i;
        EXPECT_TRUE(node->get_Out());
    }
    // A node that has never run reports no link, not even the one for being disconnected.
    EXPECT_FALSE(qv::New<Node>()->get_NotConnected());
}

TEST_F(GlobalGetNodesTest, SubStringKeepsItsBoundsAndTheEndWrapsPastTheIntRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case
    {
        const char* target;
        int32_t start, length;
        const char* result;
    };
    // A length of zero or less takes the rest, so (1, 0) and (1, -1) both give "bc". A positive
    // length that runs past the end gives "" and is not cut short: (1, 3) ends at 4, beyond 3. A
    // start below zero counts as 0, so (-5, 1) gives "a". In the rows with kMax the sum leaves the
    // int range, as in 1 + 2147483647, which wraps to -2147483648; the result must still be empty.
    const Case cases[] = {
        {"abc", 1, 2, "bc"},    {"abc", 1, 3, ""},       {"abc", 1, 0, "bc"},  {"abc", -5, 1, "a"},
        {"abc", 3, 1, ""},      {"abc", 1, -1, "bc"},    {"abc", 3, 0, ""},    {"abc", 0, 3, "abc"},
        {"", 0, 1, ""},         {"abc", kMax, kMax, ""}, {"abc", 1, kMax, ""}, {"abc", kMax, 1, ""},
        {"abc", 2, -kMax, "c"},
    };
    auto node = qv::New<Game::GetSubStringNode>();
    for (const Case& c : cases)
    {
        qv::Ref<String> result;
        node->In(String::FromUtf8(c.target), c.start, c.length, result);
        EXPECT_EQ(Text(result), c.result) << c.target << " " << c.start << " " << c.length;
    }
    qv::Ref<String> kept = String::FromUtf8("kept");
    // The exception comes before the output is written, so the caller's string keeps its value.
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, 0, 1, kept); }), "NullReferenceException");
    EXPECT_EQ(Text(kept), "kept");
}

TEST_F(GlobalGetNodesTest, StringLengthCountsCodeUnitsAndGivesItsFixedTextWithoutAString)
{
    struct Case
    {
        qv::Ref<String> target;
        int32_t length;
        const char* text;
    };
    // Null and empty strings give length 0 with the fixed text and not "0". The fourth row has six
    // UTF-8 bytes but length 3: its two-byte character is one UTF-16 unit and its four-byte
    // character is a surrogate pair, 1 + 2.
    const Case cases[] = {{nullptr, 0, "String Result"},
                          {String::FromUtf8(""), 0, "String Result"},
                          {String::FromUtf8("abc"), 3, "3"},
                          {String::FromUtf8("\xC3\xA9\xF0\x9F\x98\x80"), 3, "3"},
                          {String::FromUtf8(std::string(12, 'x')), 12, "12"}};
    auto node = qv::New<Game::GetStringLengthNode>();
    for (const Case& c : cases)
    {
        // Both numbers start at -1, so a length of 0 has to be written by the node and cannot be
        // left over.
        int32_t result = -1;
        float floatResult = -1;
        qv::Ref<String> text;
        node->In(c.target, result, floatResult, text);
        EXPECT_EQ(result, c.length) << c.text;
        EXPECT_EQ(floatResult, float(c.length)) << c.text;
        EXPECT_EQ(Text(text), c.text);
    }
}

TEST_F(GlobalGetNodesTest, DistancesAreZeroOnlyWhenBothEndsAreZero)
{
    struct Case
    {
        Vector4 a, b;
        float distance;
    };
    // Only x and y are used, so one expected distance serves the two-, three- and four-component
    // nodes. The third row is the 3-4-5 triangle. In the last row the points lie just 1e-3 apart,
    // but neither is near zero, so the true distance must come back.
    const Case cases[] = {{{0, 0, 0, 0}, {1e-6f, 0, 0, 0}, 0.0f},
                          {{0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f},
                          {{3, 0, 0, 0}, {0, 4, 0, 0}, 5.0f},
                          {{1e-6f, 0, 0, 0}, {1e-6f, 0, 0, 0}, 0.0f},
                          {{1, 0, 0, 0}, {1, 1e-3f, 0, 0}, 1e-3f}};
    for (const Case& c : cases)
    {
        float d2 = -1, d3 = -1, d4 = -1;
        qv::New<Game::GetVector2DistanceNode>()->In(Vector2{c.a.x, c.a.y}, Vector2{c.b.x, c.b.y}, d2);
        qv::New<Game::GetVector3DistanceNode>()->In(Vector3{c.a.x, c.a.y, c.a.z}, Vector3{c.b.x, c.b.y, c.b.z}, d3);
        qv::New<Game::GetVector4DistanceNode>()->In(c.a, c.b, d4);
        // The tolerance is as large as the 1e-6 between the points of the first row, so this loop
        // cannot tell that length from zero. The exact comparison below does.
        for (float d : {d2, d3, d4})
            EXPECT_NEAR(d, c.distance, 1e-6f) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
    }
    float tiny = -1;
    // The points really are 1e-6 apart. Getting exactly 0 shows that the node takes the zero path
    // and does not return a computed length.
    qv::New<Game::GetVector3DistanceNode>()->In(Vector3{1e-6f, 0, 0}, Vector3{0, 0, 0}, tiny);
    EXPECT_EQ(tiny, 0.0f) << "both ends within the engine's equality of zero";
}

// One body checks all the list kinds through a macro, since the nodes differ just in class, label
// and element type.
TEST_F(GlobalGetNodesTest, EveryListSizeCountsItsListFailsOnNullAndHasItsNameAndPath){
// Name is the node class, Word its label in the friendly name and path, and T the element type.
// Lengths 0, 1 and 5 must come back as they are, with -1 as a start value that no list can have. A
// null list must throw before the size is written, so the 9 stays.
#define GAME_CHECK_LIST_SIZE_ROW_(Name, Word, T)                                                                       \
    {                                                                                                                  \
        auto node = qv::New<Game::Name>();                                                                             \
        for (int32_t length : {0, 1, 5})                                                                               \
        {                                                                                                              \
            int32_t size = -1;                                                                                         \
            node->In(qv::Array<T>::New(length), size);                                                                 \
            EXPECT_EQ(size, length) << #Word;                                                                          \
        }                                                                                                              \
        int32_t kept = 9;                                                                                              \
        EXPECT_EQ(FailureOf([&] { node->In(nullptr, kept); }), "NullReferenceException") << #Word;                     \
        EXPECT_EQ(kept, 9) << #Word;                                                                                   \
        EXPECT_EQ(DescribedClassAttribute(Game::Name::s_Type, Game::MetaFriendlyName::s_Type),                         \
                  "Get List Size (" #Word ")");                                                                        \
        EXPECT_EQ(DescribedClassAttribute(Game::Name::s_Type, Game::MetaNodePath::s_Type),                             \
                  "Actions/Variables/Lists/" #Word);                                                                   \
    }
    // Expands the block above once for each kind in the shared list, so a kind added there is
    // checked without a change here. The label is part of each message because all the failures
    // would otherwise point to this one line.
    GAME_LIST_SIZE_KINDS(GAME_CHECK_LIST_SIZE_ROW_)
#undef GAME_CHECK_LIST_SIZE_ROW_
} TEST_F(GlobalGetNodesTest, TheDateAndTimeNodesReadTheClockAsDayAndTimeTexts)
{
    // A zone with no offset makes the UTC text equal the local one, so a single expected time
    // serves for both and the result does not depend on the machine's zone.
    ScopedTimeZone utc("UTC0");
    ScopedGlobal<System::DateTimeNowSource> clock(&System::SetDateTimeNowSource, &FixedClock, nullptr);
    struct Case
    {
        int32_t year, month, day, hour, minute, second, millisecond;
        const char* date;
        const char* weekday;
        const char* time;
    };
    // The rows cover a 24-hour afternoon time, the leap day of 2000, the day after a leap day, and
    // year 1 with its zeros padded to four digits. The 999 milliseconds must not round 23:59:59
    // up.
    const Case cases[] = {
        {2026, 12, 31, 15, 4, 5, 678, "2026-12-31", "Thursday", "15:04:05"},
        {2000, 2, 29, 0, 0, 0, 0, "2000-02-29", "Tuesday", "00:00:00"},
        {2024, 3, 1, 23, 59, 59, 999, "2024-03-01", "Friday", "23:59:59"},
        {1, 1, 1, 9, 30, 7, 4, "0001-01-01", "Monday", "09:30:07"},
    };
    auto date = qv::New<Game::GetSystemDateNode>();
    auto time = qv::New<Game::GetSystemTimeNode>();
    for (const Case& c : cases)
    {
        // The time is created in whole seconds, so the milliseconds are added afterwards. The kind
        // is local, as the current time would be.
        s_Clock =
            System::DateTime::Create(c.year, c.month, c.day, c.hour, c.minute, c.second, System::DateTimeKind::Local)
                .AddMilliseconds(c.millisecond);
        qv::Ref<String> dateText, weekday;
        // -1 is not a valid value for any of these parts, so an output that the node leaves alone
        // shows up.
        int32_t dayOfMonth = -1, month = -1, year = -1;
        date->In(dateText, weekday, dayOfMonth, month, year);
        EXPECT_EQ(Text(dateText), c.date);
        EXPECT_EQ(Text(weekday), c.weekday) << c.date;
        EXPECT_EQ(dayOfMonth, c.day) << c.date;
        EXPECT_EQ(month, c.month) << c.date;
        EXPECT_EQ(year, c.year) << c.date;
        qv::Ref<String> timeText, utcText;
        int32_t hour = -1, minute = -1, second = -1, millisecond = -1;
        time->In(timeText, utcText, hour, minute, second, millisecond);
        EXPECT_EQ(Text(timeText), c.time) << c.date;
        EXPECT_EQ(Text(utcText), c.time) << c.date;
        EXPECT_EQ(hour, c.hour) << c.date;
        EXPECT_EQ(minute, c.minute) << c.date;
        EXPECT_EQ(second, c.second) << c.date;
        EXPECT_EQ(millisecond, c.millisecond) << c.date;
    }
}

TEST_F(GlobalGetNodesTest, TheNodesCarryTheirNamesAndPaths)
{
    struct Case
    {
        const qv::TypeInfo& type;
        const char* name;
        const char* path;
    };
    // The expected texts are spelled out in full, so renaming a node or moving it to another path
    // has to be matched here.
    const Case cases[] = {{Game::GetMousePositionNode::s_Type, "Get Mouse Position", "Actions/Screen"},
                          {Game::GetResolutionsNode::s_Type, "Get Resolutions", "Actions/Screen"},
                          {Game::GetNetworkStatusNode::s_Type, "Get Network Status", "Actions/Network"},
                          {Game::GetNetworkPlayerInfoNode::s_Type, "Get Network Player Info", "Actions/Network"},
                          {Game::GetRunTimeNode::s_Type, "Get Run Time", "Actions/Time"},
                          {Game::GetSystemDateNode::s_Type, "Get System Date", "Actions/Time"},
                          {Game::GetSystemTimeNode::s_Type, "Get System Time", "Actions/Time"},
                          {Game::GetSubStringNode::s_Type, "Get Sub-String", "Actions/Variables/String"},
                          {Game::GetVector4DistanceNode::s_Type, "Get Vector4 Distance", "Actions/Math/Vectors"}};
    for (const Case& c : cases)
    {
        // Both texts are read from the attributes on the node's class, so no node has to be
        // created.
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaFriendlyName::s_Type), c.name);
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaNodePath::s_Type), c.path);
    }
}
} // namespace
} // namespace GameTest
