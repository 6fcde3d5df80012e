#pragma once
// The legacy network: the local peer (Network, whole from Network.api), and its value types: the
// player handle (its player ID), the view ID (level prefix, ID, type) and the message info handed to
// remote calls and state serializers (time in seconds, the sender, the view). Plain values, laid out
// as the engine's own so they cross as bytes; compared, hashed and printed by their own members.
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
class Network;
struct NetworkPlayer;
struct NetworkViewID;
struct NetworkMessageInfo;
} // namespace TarvoEngine

// The members of the types below, from Network.api.
#include "Managed/TarvoEngine/Network.api.h"

namespace TarvoEngine
{
struct NetworkPlayer
{
    QV_STRUCT(NetworkPlayer)
    QV_API_TarvoEngine_NetworkPlayer int32_t index;
};
static_assert(sizeof(NetworkPlayer) == 4);

struct NetworkViewID
{
    QV_STRUCT(NetworkViewID)
    QV_API_TarvoEngine_NetworkViewID int32_t m_LevelPrefix;
    int32_t m_ID;
    int32_t m_Type;
};
static_assert(sizeof(NetworkViewID) == 12);

struct NetworkMessageInfo
{
    QV_STRUCT(NetworkMessageInfo)
    QV_API_TarvoEngine_NetworkMessageInfo double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;
};
static_assert(sizeof(NetworkMessageInfo) == 24);
} // namespace TarvoEngine
