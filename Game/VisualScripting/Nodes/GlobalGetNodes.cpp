/*
 * Registers the value nodes with the reflection system and implements their In methods, which fill
 * reference outputs from the engine, the clock or the node's own inputs. Macro tables at the top
 * give the classes their friendly names and menu paths; the list size nodes need only that step
 * here, since their In is written in the class itself. Apart from the network status node, which
 * keeps four flags for its getters to report until the next call, no In here stores anything in
 * its node, so calls may come in any order.
 */
#include "Game/VisualScripting/Nodes/GlobalGetNodes.h"

#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Network.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <string>

// clang-format off
#define GAME_GLOBAL_GET_NODE_META_(X) \
    X(GetMousePositionNode, "Get Mouse Position", "Actions/Screen") \
    X(GetScreenSizeNode, "Get Screen Size", "Actions/Screen") \
    X(GetResolutionsNode, "Get Resolutions", "Actions/Screen") \
    X(GetNetworkPlayerInfoNode, "Get Network Player Info", "Actions/Network") \
    X(GetRunTimeNode, "Get Run Time", "Actions/Time") \
    X(GetSystemDateNode, "Get System Date", "Actions/Time") \
    X(GetSystemTimeNode, "Get System Time", "Actions/Time") \
    X(GetStringLengthNode, "Get String Length", "Actions/Variables/String") \
    X(GetSubStringNode, "Get Sub-String", "Actions/Variables/String") \
    X(GetVector2DistanceNode, "Get Vector2 Distance", "Actions/Math/Vectors") \
    X(GetVector3DistanceNode, "Get Vector3 Distance", "Actions/Math/Vectors") \
    X(GetVector4DistanceNode, "Get Vector4 Distance", "Actions/Math/Vectors")
// clang-format on
#define GAME_DEFINE_GLOBAL_GET_NODE_(Name, Friendly, Path)                                                             \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// One type definition per table row. The class name is also stringized into the registered type
// name, so renaming a class changes the name reflection knows it by. GetNetworkStatusNode is not a
// row because its definition attaches attributes to methods as well.
GAME_GLOBAL_GET_NODE_META_(GAME_DEFINE_GLOBAL_GET_NODE_)
#undef GAME_DEFINE_GLOBAL_GET_NODE_
#undef GAME_GLOBAL_GET_NODE_META_

QV_DEFINE_TYPE(Game::GetNetworkStatusNode, "", "GetNetworkStatusNode")
{
    DescribeNode(t, "Get Network Status", "Actions/Network");
    // The getters are registered by name so that each can carry its own friendly name, separate
    // from the name of the node.
    t.Method<&Game::GetNetworkStatusNode::get_NotConnected>("get_NotConnected")
        .Attr(&MetaFriendlyName::s_Type, "Not Connected");
    t.Method<&Game::GetNetworkStatusNode::get_ConnectedHost>("get_ConnectedHost")
        .Attr(&MetaFriendlyName::s_Type, "Connected Host");
    t.Method<&Game::GetNetworkStatusNode::get_ConnectedClient>("get_ConnectedClient")
        .Attr(&MetaFriendlyName::s_Type, "Connected Client");
}

// Adjacent string literals join at compile time, so a Word of W gives the name "Get List Size (W)"
// and a path ending in "/W". T is not used here but must stay, since the same rows also feed the
// class declarations in the header.
#define GAME_DEFINE_LIST_SIZE_NODE_(Name, Word, T)                                                                     \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, "Get List Size (" #Word ")", "Actions/Variables/Lists/" #Word);                                \
    }
GAME_LIST_SIZE_KINDS(GAME_DEFINE_LIST_SIZE_NODE_)
#undef GAME_DEFINE_LIST_SIZE_NODE_

namespace Game
{
using System::String;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

void GetMousePositionNode::In(bool invertY, Vector2& position, float& xPosition, float& yPosition, Vector3& position3)
{
    const Vector3 m = TarvoEngine::Input::get_mousePosition();
    // Inverting subtracts from the screen height: with a height of 1080 and a mouse y of 200 the
    // result is 880. The flipped y goes to all three outputs that carry a y, so they agree with
    // each other.
    const float y = invertY ? float(TarvoEngine::Screen::get_height()) - m.y : m.y;
    position = Vector2{m.x, y};
    xPosition = m.x;
    yPosition = y;
    // The z of the engine's position passes through untouched; only y depends on invertY.
    position3 = Vector3{m.x, y, m.z};
}

void GetScreenSizeNode::In(int32_t& width, int32_t& height, float& floatWidth, float& floatHeight,
                           TarvoEngine::Rect& screenRect, Vector2& screenCenter)
{
    // Width and height are read once into locals, so the integer, float, rectangle and centre
    // outputs all describe the same size.
    const int32_t w = TarvoEngine::Screen::get_width();
    const int32_t h = TarvoEngine::Screen::get_height();
    width = w;
    height = h;
    floatWidth = float(w);
    floatHeight = float(h);
    screenRect = TarvoEngine::Rect{0, 0, float(w), float(h)};
    // Halving happens in float, so an odd size keeps its half: a width of 1366 and a height of 767
    // give (683, 383.5).
    screenCenter = Vector2{float(w) * 0.5f, float(h) * 0.5f};
}

void GetResolutionsNode::In(qv::Ref<qv::Array<TarvoEngine::Resolution>>& resolutions)
{
    resolutions = TarvoEngine::Screen::get_resolutions();
}

void GetNetworkPlayerInfoNode::In(qv::Ref<String>& ipAddress, qv::Ref<String>& externalIP, int32_t& port,
                                  int32_t& externalPort, qv::Ref<String>& guid)
{
    using TarvoEngine::Network;
    ipAddress = Network::get_player().get_ipAddress();
    externalIP = Network::get_player().get_externalIP();
    port = Network::get_player().get_port();
    externalPort = Network::get_player().get_externalPort();
    guid = Network::get_player().get_guid();
}

void GetNetworkStatusNode::In(qv::Ref<String>& networkStatus)
{
    // All four flags drop before the test, so a state left from the previous call cannot stay set
    // beside the new one.
    m_NotConnected = m_Connecting = m_ConnectedHost = m_ConnectedClient = false;
    // (peer type, flag, text) in the order the peer type is tested.
    struct State
    {
        int32_t peerType;
        bool GetNetworkStatusNode::*flag;
        const char* text;
    };
    // The member pointer ties each peer type to the flag it raises, so flag and text come from the
    // same row and cannot drift apart. A new state needs a field, a text and a row here.
    static constexpr State kStates[] = {{0, &GetNetworkStatusNode::m_NotConnected, kNotConnected},
                                        {3, &GetNetworkStatusNode::m_Connecting, kConnecting},
                                        {1, &GetNetworkStatusNode::m_ConnectedHost, kConnectedHost},
                                        {2, &GetNetworkStatusNode::m_ConnectedClient, kConnectedClient}};
    // The first matching row ends the method, which leaves at most one flag set. For peer type 1,
    // the rows for 0 and 3 fail first and the third raises m_ConnectedHost.
    for (const State& state : kStates)
        if (TarvoEngine::Network::get_peerType() == state.peerType)
        {
            this->*state.flag = true;
            networkStatus = String::FromUtf8(state.text);
            return;
        }
    // Reached when no row matched: every flag is false and the text is empty, so an old status
    // text does not linger in the output.
    networkStatus = String::Empty();
}

void GetRunTimeNode::In(float& runTime, float& fixedRunTime)
{
    runTime = TarvoEngine::Time::get_time();
    fixedRunTime = TarvoEngine::Time::get_fixedTime();
}

void GetSystemDateNode::In(qv::Ref<String>& date, qv::Ref<String>& day, int32_t& dayOfMonth, int32_t& month,
                           int32_t& year)
{
    using System::DateTime;
    // The format pads month and day to two digits, while the integer outputs are plain: month 3
    // appears as "03" in the text and as 3 in the output.
    date = DateTime::get_Today().ToString(kSystemDateFormat);
    day = String::FromUtf8(System::DayOfWeekName(DateTime::get_Today().get_DayOfWeek()));
    dayOfMonth = DateTime::get_Today().get_Day();
    month = DateTime::get_Today().get_Month();
    year = DateTime::get_Today().get_Year();
}

void GetSystemTimeNode::In(qv::Ref<String>& time, qv::Ref<String>& utcTime, int32_t& hour, int32_t& minute,
                           int32_t& second, int32_t& millisecond)
{
    using System::DateTime;
    // Hours run from 00 to 23 and each part is padded, as in "09:05:03". Both texts share one
    // format, so they differ only in local time against UTC; the integer parts below are local.
    time = DateTime::get_Now().ToString(kSystemTimeFormat);
    utcTime = DateTime::get_UtcNow().ToString(kSystemTimeFormat);
    hour = DateTime::get_Now().get_Hour();
    minute = DateTime::get_Now().get_Minute();
    second = DateTime::get_Now().get_Second();
    millisecond = DateTime::get_Now().get_Millisecond();
}

void GetStringLengthNode::In(qv::Ref<String> target, int32_t& result, float& floatResult, qv::Ref<String>& stringResult)
{
    // Tested before any dereference, which is what lets a null target count as length 0. The text
    // output then gets a fixed placeholder and not "0", so it should not be parsed as a number.
    if (String::IsNullOrEmpty(target))
    {
        result = 0;
        floatResult = 0;
        stringResult = String::FromUtf8(kEmptyStringResult);
        return;
    }
    // One length feeds all three outputs: "abc" gives 3, 3.0 and "3".
    result = target->Length();
    floatResult = float(result);
    stringResult = String::FromUtf8(std::to_string(result));
}

void GetSubStringNode::In(qv::Ref<String> target, int32_t startPosition, int32_t length, qv::Ref<String>& result)
{
    // An empty target gives the empty text whatever the start and length are. The null test comes
    // first because Length dereferences the target.
    if (!target.IsNull() && target->Length() == 0)
    {
        result = String::Empty();
        return;
    }
    if (target.IsNull())
        qv::ThrowNullReference();
    // A negative start counts as 0 and the length is not shortened to match: start -2 with length
    // 3 on "hello" gives "hel". A length of 0 or less means everything from the start on, so start
    // 1 with length 0 gives "ello". A range running past the end is refused, not trimmed: start 3
    // with length 3 needs 6 characters of 5 and gives the empty text.
    const int32_t s = std::max(0, startPosition);
    const int32_t n = length;
    const int32_t l = target->Length();
    // The end wraps as 32-bit arithmetic would: a sum past the int range is negative, so the test
    // against L holds and the later ones refuse it.
    if (l >= NodeMath::WrapAdd(s, n) && s <= l - 1 && l >= n)
        result = n <= 0 ? target->Substring(s) : target->Substring(s, n);
    else
        result = String::Empty();
}

namespace
{
template <class V> float DistanceOf(V a, V b)
{
    // V{} is the zero vector of the given type. Distance is called unless both inputs compare
    // equal to it; one zero vector alone still takes the normal path.
    return a == V{} && b == V{} ? 0.0f : V::Distance(a, b);
}
} // namespace

void GetVector2DistanceNode::In(Vector2 a, Vector2 b, float& distance)
{
    distance = DistanceOf(a, b);
}
void GetVector3DistanceNode::In(Vector3 a, Vector3 b, float& distance)
{
    distance = DistanceOf(a, b);
}
void GetVector4DistanceNode::In(Vector4 a, Vector4 b, float& distance)
{
    distance = DistanceOf(a, b);
}
} // namespace Game
