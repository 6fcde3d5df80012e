// Remote calls through the network manager: relaying by mode, the server's buffer for later
// joiners, its removal (message 130) and the engine's four own calls.
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"

#include <cstdint>

namespace
{
// The call's parameters as a stream of exactly its bits.
RakNet::BitStream ParameterStream(const RakNet::RPCParameters& call)
{
    RakNet::BitStream stream;
    // Null or empty input gives an empty stream; a handler's first read then fails and takes its
    // error path. The false flag keeps the bits of a partial last byte left-aligned, as a
    // BitStream stores them.
    if (call.input != nullptr && call.numberOfBitsOfData > 0)
        stream.WriteBits(call.input, call.numberOfBitsOfData, false);
    return stream;
}

// The manager whose peer received the call (none for a peer of another).
NetworkManager* ManagerOf(const RakNet::RPCParameters& call)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && &manager->GetPeer() == call.recipient ? manager : nullptr;
}

// Taking the handler as a template argument makes a separate plain function for each one, which is
// what the peer's registration accepts. A call that arrived on a peer other than the manager's is
// dropped without a word.
template <void (NetworkManager::*Handler)(const RakNet::RPCParameters&)> void Dispatch(RakNet::RPCParameters* call)
{
    if (NetworkManager* manager = ManagerOf(*call))
        (manager->*Handler)(*call);
}
} // namespace

// Ties each name to its handler on this peer. The sending side must use the same name constants,
// as HandleRequestViewIDBatchRPC does when it answers through kRPCReceiveViewIDBatch.
void RegisterEngineRPCs(RakNet::RakPeer& peer)
{
    peer.RegisterAsRemoteProcedureCall(kRPCNetworkInstantiate, &Dispatch<&NetworkManager::HandleInstantiateRPC>);
    peer.RegisterAsRemoteProcedureCall(kRPCReceiveViewIDBatch, &Dispatch<&NetworkManager::HandleReceiveViewIDBatchRPC>);
    peer.RegisterAsRemoteProcedureCall(kRPCRequestViewIDBatch, &Dispatch<&NetworkManager::HandleRequestViewIDBatchRPC>);
    peer.RegisterAsRemoteProcedureCall(kRPCNetworkDestroy, &Dispatch<&NetworkManager::HandleDestroyRPC>);
}

// --- relaying and the buffer -------------------------------------------------------------------------

void NetworkManager::RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, uint32_t group,
                              RakNet::Time timestamp, const RakNet::SystemAddress& sender,
                              const RakNet::BitStream& parameters)
{
    // The low two bits choose the receivers; kRPCBuffered is tested on the whole mode further
    // down, so one value can ask for both.
    const int32_t receivers = mode & 3;
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, receivers, sender.ToString(true).c_str());
    if (m_PeerType != kNetworkServer)
        return;
    // The original sender is passed as the excluded address, so a call does not come back to the
    // player who made it. Other receiver modes send nothing here but can still be buffered.
    if (receivers == kRPCOthers || receivers == kRPCAll)
        BroadcastRPC(name, parameters, RakNet::HIGH_PRIORITY, sender, timestamp, group);
    // The entry is kept under the sender's player ID, the key by which RemoveRPCs later finds that
    // player's calls.
    if ((mode & kRPCBuffered) != 0)
        AddRPCToBuffer(name, FindPlayerID(sender), viewID, group, parameters);
}

// Returns whether the peer took the packet and logs nothing itself, since the callers word their
// own errors. Both routes use RELIABLE_ORDERED on channel 0, so a later call does not overtake an
// earlier one on the way to the address it is sent to.
bool NetworkManager::SendRPCToPlayer(const NetworkPlayerRecord& player, const char* name,
                                     const RakNet::BitStream& parameters, RakNet::PacketPriority priority,
                                     const RakNet::Time* timestamp)
{
    if (!player.relayed)
        return m_Peer->RPC(name, &parameters, priority, RakNet::RELIABLE_ORDERED, 0, player.address, false, timestamp);
    // A relayed player is reached through the proxy: the relay byte, then the final address, then
    // the complete RPC packet, all sent to the proxy's address.
    RakNet::BitStream wrapped;
    wrapped.Write(static_cast<uint8_t>(kMsgRelayToProxy));
    WriteEngineAddress(wrapped, player.address);
    RakNet::RakPeer::WriteRPCPacket(wrapped, name, &parameters, timestamp);
    return m_Peer->Send(&wrapped, priority, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false);
}

// Sends to the players that are connected, are not the excluded address and have the group enabled
// for sending. One failed send is logged and the loop goes on to the next player.
void NetworkManager::BroadcastRPC(const char* name, const RakNet::BitStream& parameters,
                                  RakNet::PacketPriority priority, const RakNet::SystemAddress& excluded,
                                  RakNet::Time timestamp, uint32_t group)
{
    // A timestamp of 0 stands for none and becomes a null pointer; HandleDestroyRPC relies on
    // this.
    const RakNet::Time* time = timestamp != 0 ? &timestamp : nullptr;
    // A script told of a leaving player may change the list: walk a copy.
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& player : players)
    {
        // The group is cut to 0-31 before it picks a bit of the mask. Group 35 becomes 3, so a
        // player with sendGroups 0x8 gets the call and one with 0x7 is passed over.
        if (player.address == excluded || player.disconnected || (player.sendGroups >> (group & 31u) & 1u) == 0)
            continue;
        if (SendRPCToPlayer(player, name, parameters, priority, time))
            continue;
        if (player.relayed)
            NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
        else
            NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
    }
}

// Appends without looking for an equal entry, so a call made twice is stored and replayed twice,
// in the order of arrival.
void NetworkManager::AddRPCToBuffer(const char* name, int32_t playerID, const NetworkViewID& viewID, uint32_t group,
                                    const RakNet::BitStream& parameters)
{
    RPCBufferEntry entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    // The bit count is stored beside the bytes because the bytes are rounded up: 13 bits take 2
    // bytes, and SendBufferedRPCs must write back 13 bits, not 16.
    entry.bitCount = parameters.GetNumberOfBitsUsed();
    entry.bytes.assign(parameters.GetData(), parameters.GetData() + parameters.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name);
}

// Replays the buffer to one player from oldest to newest, so a call that builds on an earlier one
// comes after it. A failed entry is logged and the rest are still tried.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    // One time for the whole buffer: the time of this re-send, not of the first.
    const RakNet::Time now = RakNet::GetTime();
    RakNet::BitStream parameters;
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        // The one stream is reused, so it must be emptied or each call would carry the parameters
        // of those before it.
        parameters.Reset();
        if (entry.bitCount > 0)
            parameters.WriteBits(entry.bytes.data(), entry.bitCount, false);
        if (SendRPCToPlayer(player, entry.name.c_str(), parameters, RakNet::HIGH_PRIORITY, &now))
            continue;
        NetworkError(nullptr, player.relayed ? "Couldn't send buffered RPCs to proxied client"
                                             : "Couldn't send buffered RPCs to client");
    }
}

// Drops buffered calls that match all three filters; a playerID of -1 matches any player and a
// default view ID any view. With player 2, a default view ID and mask 5 (bits 0 and 2), player 2's
// calls in groups 0 and 2 go and the rest stay.
void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kNetworkClient)
    {
        // A client leaves its own buffer alone and asks the server. The fields must be written in
        // the order in which HandleRemoveRPCs reads them: player ID, packed view ID, group mask.
        RakNet::BitStream command;
        command.Write(static_cast<uint8_t>(kMsgRemoveRPCs));
        command.WriteNetworkOrder(playerID);
        WritePackedViewID(command, viewID);
        command.WriteNetworkOrder(groupMask);
        if (m_Peer->Send(&command, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID{};
    int removed = 0;
    // The lambda counts and logs as it filters; the survivors keep their order, which the replay
    // depends on.
    std::erase_if(m_RPCBuffer,
                  [&](const RPCBufferEntry& entry)
                  {
                      if ((groupMask >> (entry.group & 31u) & 1u) == 0 || (!anyView && !(entry.viewID == viewID)) ||
                          (playerID != -1 && entry.playerID != playerID))
                          return false;
                      NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                                  entry.name.c_str(), entry.viewID.ToString().c_str(), entry.playerID,
                                  static_cast<int>(entry.group));
                      ++removed;
                      return true;
                  });
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

// The server's end of the command that RemoveRPCs sends from a client. Reading starts past the
// message's ID byte.
void NetworkManager::HandleRemoveRPCs()
{
    CopyPacketToStream(1);
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    // All three fields must be read before anything is removed; with a short packet the defaults
    // would stand in for them, and a default view ID means any view.
    if (!m_BitStream.ReadNetworkOrder(playerID) || !ReadPackedViewID(m_BitStream, viewID) ||
        !m_BitStream.ReadNetworkOrder(groupMask))
    {
        NetworkError(nullptr, "Received a short remove RPCs command; it was ignored.");
        return;
    }
    // On a client RemoveRPCs would send the command on to the server instead of filtering, so the
    // peer type is checked first.
    if (m_PeerType != kNetworkServer)
    {
        NetworkError(nullptr, "Received a remove RPCs command but not a server; it was ignored.");
        return;
    }
    RemoveRPCs(playerID, viewID, groupMask);
}

// --- the engine's own calls --------------------------------------------------------------------------

void NetworkManager::HandleInstantiateRPC(const RakNet::RPCParameters& call)
{
    RakNet::BitStream stream = ParameterStream(call);
    uint32_t group = 0;
    if (!stream.ReadNetworkOrder(group))
    {
        NetworkError(nullptr, "Network.Instantiate request without a group; it was ignored.");
        return;
    }
    const NetworkPlayerRecord* player = FindPlayer(call.sender);
    // An unknown sender is handled like one whose group is disabled: the request is neither
    // carried out here nor relayed or buffered.
    if (player == nullptr || (player->receiveGroups >> (group & 31u) & 1u) == 0)
    {
        NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // The group was read only to test it. Rewinding lets InstantiateFromRemote see the parameters
    // from their start, group included.
    stream.ResetReadPointer();
    InstantiateFromRemote(stream, call.sender, call.remoteTimestamp);
    stream.ResetReadPointer();
    // On a client this goes no further than a log line; on the server it passes the call to the
    // other players and buffers it, so that later joiners create the object too. The default view
    // ID means that the entry is not filed under a particular view.
    RelayRPC(kRPCNetworkInstantiate, kRPCAll | kRPCBuffered, NetworkViewID{}, group, call.remoteTimestamp, call.sender,
             stream);
}

void NetworkManager::HandleRequestViewIDBatchRPC(const RakNet::RPCParameters& call)
{
    // A peer that is not the server gets -1 as well, so one test covers both a wrong role and an
    // unknown sender.
    const int32_t playerID = m_PeerType == kNetworkServer ? FindPlayerID(call.sender) : -1;
    if (playerID == -1)
    {
        NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The batch is assigned before the answer is sent, and a failed send is logged without taking
    // the assignment back.
    const uint32_t batch = m_ViewIDAllocator.AssignBatch(playerID);
    RakNet::BitStream answer;
    answer.WriteNetworkOrder(batch);
    if (m_Peer->RPC(kRPCReceiveViewIDBatch, &answer, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, call.sender,
                    false))
        NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                   m_ViewIDAllocator.GetBatchSize(), playerID);
    else
        NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::HandleReceiveViewIDBatchRPC(const RakNet::RPCParameters& call)
{
    RakNet::BitStream stream = ParameterStream(call);
    uint32_t batch = 0;
    // Batches are taken from the server's address alone, since the server is the one that decides
    // which player owns which IDs.
    if (!stream.ReadNetworkOrder(batch) || !(call.sender == m_ServerAddress))
    {
        NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    // The batch is fed in before the request is marked as answered, so the allocator already holds
    // the new IDs when the request is closed.
    m_ViewIDAllocator.FeedBatch(batch);
    m_ViewIDAllocator.BatchRequestAnswered();
}

// Destroys the object that carries the view and, on the server, passes the call on. A readable ID
// that has no view here is still relayed, under group 0, because other players may have that view.
void NetworkManager::HandleDestroyRPC(const RakNet::RPCParameters& call)
{
    RakNet::BitStream stream = ParameterStream(call);
    NetworkViewID viewID;
    const bool read = ReadPackedViewID(stream, viewID);
    NetworkLog(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = read ? FindView(viewID) : nullptr;
    uint32_t group = 0;
    if (view == nullptr)
    {
        NetworkError(nullptr,
                     "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
        // An unreadable ID names nothing to pass on.
        if (!read)
            return;
    }
    else
    {
        // The group is taken from the view before its object is handed over for destruction; the
        // relay below needs it.
        group = view->GetGroup();
        DestroyObjectDelayed(&view->GetGameObject(), -1.0f);
    }
    if (m_PeerType != kNetworkServer)
        return;
    // Reading the ID moved the read pointer, so the stream is rewound before its parameters are
    // sent on unchanged. The call is not buffered.
    stream.ResetReadPointer();
    BroadcastRPC(kRPCNetworkDestroy, stream, RakNet::HIGH_PRIORITY, call.sender, 0, group);
}
