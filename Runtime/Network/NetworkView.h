#pragma once
// The network view: names a game object on the network by its view ID and synchronizes the state
// of one observed component (a rigid body, a transform, an animation or a script behaviour).
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Core/Containers/DynamicBitset.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

namespace RakNet
{
class BitStream;
}
class StatePacker;

// What a script's serializer is told about the state: the packet's time in seconds (-1 when
// packing or without a timestamp), the sender's player ID (-1 when packing) and the view.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};
static_assert(sizeof(NetworkMessageInfo) == 24, "scripts receive the message info as 24 bytes");

// The managed stream a script's OnSerializeNetworkView packs its state with: made by the bindings
// around the packer for one call, then cleared so that a kept stream reaches no packer.
struct NetworkScriptingHooks
{
    void* (*makeStream)(StatePacker& packer) = nullptr;
    void (*clearStream)(void* stream) = nullptr;
};
void SetNetworkScriptingHooks(const NetworkScriptingHooks& hooks);

enum NetworkStateSynchronization
{
    kNetworkStateOff = 0,
    kNetworkStateReliableDeltaCompressed = 1,
    kNetworkStateUnreliable = 2,
};

class NetworkView : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int32_t kClassID = 122;
    explicit NetworkView(MemLabel label);
    ~NetworkView() override;

    // An enabled view is one of the manager's sources.
    void AddToManager() override;
    void RemoveFromManager() override;

    static const char* GetTypeString() { return "NetworkView"; }
    // "m_StateSynchronization" (int), "m_Observed" (PPtr<Component>), "m_ViewID".
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // The ID and its owner's address (the allocator's owner: this peer's own address, on the
    // server that player's, on a client the IPv4 cleared); one scope bit per used index.
    void SetViewID(const NetworkViewID& viewID);
    Component* GetObserved() const;
    void SetObserved(Component* observed);
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode);
    bool IsDeltaCompressed() const { return m_StateSynchronization == kNetworkStateReliableDeltaCompressed; }
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group) { m_Group = group & 31u; }
    const RakNet::SystemAddress& GetOwner() const { return m_Owner; }
    void SetOwner(const RakNet::SystemAddress& owner) { m_Owner = owner; }
    void ClearOwnerAddress() { m_Owner.binaryAddress = 0; }

    // State synchronization: sends to one player (`broadcast` false) or every player but `target`.
    void SendState(const RakNet::SystemAddress& target, bool broadcast);
    // Clears the stream and writes the state packet; the result is whether any value changed.
    bool Pack(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base, uint32_t baseSize,
              uint8_t messageID);
    void Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);
    const std::vector<uint8_t>& GetLastState() const { return m_LastState; }
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }

    void SetScope(uint32_t index, bool inScope);
    uint32_t GetScopeSize() const { return static_cast<uint32_t>(m_Scope.size()); }
    bool CheckScope(uint32_t index);
    void SetInitialStateSent(uint32_t index, bool sent);
    bool IsInitialStateSent(uint32_t index) const { return m_InitialStateSent.test(index); }
    // A player's index given to a new player: the initial state goes out again, the view in scope.
    void ResetPlayerIndex(uint32_t index);
    void FreeInitialStateSent() { m_InitialStateSent.clear_storage(); }

  private:
    // The observed component's serializer, in both directions; false for an unsupported one.
    bool SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& supported);

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    // Owned by nobody on this peer until the view-ID assignment says otherwise.
    RakNet::SystemAddress m_Owner{0, 0};
    uint32_t m_Group = 0;
    int32_t m_StateSynchronization = kNetworkStateReliableDeltaCompressed;
    std::vector<uint8_t> m_LastState;
    dynamic_bitset m_InitialStateSent;
    dynamic_bitset m_Scope;
    bool m_HasReceivedInitialState = false;
    bool m_InManager = false;
};

void RegisterNetworkViewClass();
