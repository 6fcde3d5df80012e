#pragma once
// Value nodes that read global state: the mouse position (Invert Y measures from the top of the
// screen), the screen size and resolutions, the local network player and the peer's state (one
// link per state, cleared on every call), the run time, the local date and time (every output
// reads the clock afresh, so parts may straddle a boundary), a string's length and part, the distance
// of two vectors (0 when both are zero under the engine's equality) and, under
// "Actions/Variables/Lists/<Type>", the length of a list of each element type (GAME_LIST_SIZE_KINDS:
// one definition over ListElementTypes.h). A null list, or a null Target of Get Sub-String, raises
// NullReferenceException; Get String Length reads null as empty.
#include "Game/VisualScripting/Nodes/ListElementTypes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace Game
{
// The value nodes: X(Class, the In parameters).
// clang-format off
#define GAME_GLOBAL_GET_NODES(X) \
    X(GetMousePositionNode, bool invertY, TarvoEngine::Vector2& position, float& xPosition, float& yPosition, \
      TarvoEngine::Vector3& position3) \
    X(GetScreenSizeNode, int32_t& width, int32_t& height, float& floatWidth, float& floatHeight, \
      TarvoEngine::Rect& screenRect, TarvoEngine::Vector2& screenCenter) \
    X(GetResolutionsNode, qv::Ref<qv::Array<TarvoEngine::Resolution>>& resolutions) \
    X(GetNetworkPlayerInfoNode, qv::Ref<System::String>& ipAddress, qv::Ref<System::String>& externalIP, \
      int32_t& port, int32_t& externalPort, qv::Ref<System::String>& guid) \
    X(GetRunTimeNode, float& runTime, float& fixedRunTime) \
    X(GetSystemDateNode, qv::Ref<System::String>& date, qv::Ref<System::String>& day, int32_t& dayOfMonth, \
      int32_t& month, int32_t& year) \
    X(GetSystemTimeNode, qv::Ref<System::String>& time, qv::Ref<System::String>& utcTime, int32_t& hour, \
      int32_t& minute, int32_t& second, int32_t& millisecond) \
    X(GetStringLengthNode, qv::Ref<System::String> target, int32_t& result, float& floatResult, \
      qv::Ref<System::String>& stringResult) \
    X(GetSubStringNode, qv::Ref<System::String> target, int32_t startPosition, int32_t length, \
      qv::Ref<System::String>& result) \
    X(GetVector2DistanceNode, TarvoEngine::Vector2 a, TarvoEngine::Vector2 b, float& distance) \
    X(GetVector3DistanceNode, TarvoEngine::Vector3 a, TarvoEngine::Vector3 b, float& distance) \
    X(GetVector4DistanceNode, TarvoEngine::Vector4 a, TarvoEngine::Vector4 b, float& distance)
// clang-format on
GAME_GLOBAL_GET_NODES(GAME_OUT_NODE)

// The formats of Get System Date's Date and Get System Time's two times.
inline constexpr char kSystemDateFormat[] = "yyyy-MM-dd";
inline constexpr char kSystemTimeFormat[] = "HH:mm:ss";

// Get String Length's String Result for a null or empty Target.
inline constexpr char kEmptyStringResult[] = "String Result";

// The peer types of the engine's network and the status text of each.
#define GAME_NETWORK_STATUS_FIELDS(F)                                                                                  \
    F(private, bool, m_NotConnected, )                                                                                 \
    F(private, bool, m_Connecting, )                                                                                   \
    F(private, bool, m_ConnectedHost, )                                                                                \
    F(private, bool, m_ConnectedClient, )
class GetNetworkStatusNode final : public OutNode
{
    QV_CLASS(GetNetworkStatusNode, OutNode)
    QV_FIELDS(GetNetworkStatusNode, GAME_NETWORK_STATUS_FIELDS)
  public:
    static constexpr const char kNotConnected[] = "Not Connected";
    static constexpr const char kConnecting[] = "Connecting";
    static constexpr const char kConnectedHost[] = "Connected (host)";
    static constexpr const char kConnectedClient[] = "Connected (client)";
    void In(qv::Ref<System::String>& networkStatus);
    bool get_NotConnected() const { return m_NotConnected; }
    bool get_Connecting() const { return m_Connecting; }
    bool get_ConnectedHost() const { return m_ConnectedHost; }
    bool get_ConnectedClient() const { return m_ConnectedClient; }
};
#undef GAME_NETWORK_STATUS_FIELDS

#define GAME_DECLARE_LIST_SIZE_NODE_(Name, Word, T)                                                                    \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void In(qv::Ref<qv::Array<T>> target, int32_t& size)                                                           \
        {                                                                                                              \
            if (target.IsNull())                                                                                       \
                qv::ThrowNullReference();                                                                              \
            size = target->Length();                                                                                   \
        }                                                                                                              \
    };
#define GAME_LIST_SIZE_KINDS(X) GAME_LIST_CLASSES(GetListSize, X)
GAME_LIST_SIZE_KINDS(GAME_DECLARE_LIST_SIZE_NODE_)
#undef GAME_DECLARE_LIST_SIZE_NODE_

// clang-format off
#define GAME_GLOBAL_GET_NODE_CLASSES(X) \
    X(GetMousePositionNode) X(GetScreenSizeNode) X(GetResolutionsNode) X(GetNetworkPlayerInfoNode) \
    X(GetNetworkStatusNode) X(GetRunTimeNode) X(GetSystemDateNode) X(GetSystemTimeNode) X(GetStringLengthNode) X(GetSubStringNode) X(GetVector2DistanceNode) \
    X(GetVector3DistanceNode) X(GetVector4DistanceNode)
// clang-format on
} // namespace Game
