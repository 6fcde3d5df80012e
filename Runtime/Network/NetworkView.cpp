/*
 * Sends and receives the state of the one component a network view observes. SendState sorts the
 * players into those who need a first full state and those who need an update, packs each kind
 * once through Pack and sends the result to each player directly or through the proxy. On arrival
 * NetworkManager::ReceiveState finds the view, checks the sender and calls Unpack. Both directions
 * go through SerializeObserved, so a single sequence of packer calls defines the format for
 * writing and reading. In delta mode m_LastState is the shared base and has to advance in step on
 * both ends.
 */
#include "Runtime/Network/NetworkView.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Modules/AnimationInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstring>

namespace
{
// Tolerances of the observed values.
constexpr float kPositionTolerance = 0.00001f;
// Applied to the components of a quaternion, not to an angle in degrees.
constexpr float kRotationTolerance = 0.0001f;
// Coarser than the others; it serves both the weight and the time of an animation state.
constexpr float kAnimationTolerance = 0.01f;
// Animation records up to this many live on the stack.
constexpr int kStackAnimationRecords = 166;

// Looks the class up by name, so the caller needs no definition of it. Derived classes count as
// well, and a name with no registered type gives false.
bool IsOfClass(const Component& component, const char* className)
{
    const TypeRecord* type = FindTypeByName(className);
    return type != nullptr && component.GetTypeRecord()->IsDerivedFrom(type);
}

// Runs in both directions: writing, the state is fetched first and then packed; reading, it is
// unpacked and then applied. The order of the four Serialize calls is the wire format, so sender
// and receiver must agree on it.
bool SerializeRigidbodyState(Component& body, StatePacker& packer)
{
    // Without a physics module nothing is packed or read, and the result is that of the untouched
    // packer.
    IPhysics* physics = GetPhysicsModule();
    if (physics == nullptr)
        return packer.HasChanged();
    Rigidbody& rigidbody = reinterpret_cast<Rigidbody&>(body);
    RigidbodyState state;
    if (!packer.IsReading())
        physics->GetRigidbodyState(rigidbody, state);
    packer.Serialize(state.position, kPositionTolerance);
    packer.Serialize(state.rotation, kRotationTolerance);
    packer.Serialize(state.velocity, kPositionTolerance);
    packer.Serialize(state.angularVelocity, kPositionTolerance);
    if (packer.IsReading())
        physics->SetRigidbodyState(rigidbody, state);
    return packer.HasChanged();
}

// Reading, the base holds the last values received; without one they start from the transform's own.
bool SerializeTransformState(Transform& transform, StatePacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionTolerance);
    packer.Serialize(rotation, kRotationTolerance);
    packer.Serialize(scale, kPositionTolerance);
    // Applied in one call after all three values have been read, so the transform is not left with
    // a new position and an old rotation in between.
    if (packer.IsReading())
        transform.SetLocalPositionRotationAndScale(position, rotation, scale);
    return packer.HasChanged();
}

// Shared by all views and filled in by SetNetworkScriptingHooks. While makeStream is null, script
// state is skipped.
NetworkScriptingHooks g_ScriptingHooks;

// The script's own state through its OnSerializeNetworkView (stream[, info]); an exception is
// logged and what it packed before stays.
bool SerializeScriptState(GameBehaviour& behaviour, StatePacker& packer, const NetworkMessageInfo& info)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method = behaviour.GetMethod(kScriptMessageOnSerializeNetworkView);
    // The script cache took the method only as (stream) or (stream, info).
    const int parameters = method.IsNull() ? 0 : ScriptingMethodGetParameterCount(method);
    // Any of these leaves the packer untouched: an inactive object, no managed instance, a method
    // that is absent or has the wrong number of parameters, or hooks not yet installed.
    if (!behaviour.GetGameObject().IsActive() || instance == nullptr || parameters < 1 || parameters > 2 ||
        g_ScriptingHooks.makeStream == nullptr)
        return packer.HasChanged();
    // Taken before the call because the script may destroy its own behaviour; the exception log
    // below then needs only the number.
    const int32_t id = behaviour.GetInstanceID();
    // The managed message info has this layout: passed by value, as its address.
    NetworkMessageInfo value = info;
    void* stream = g_ScriptingHooks.makeStream(packer);
    // Both arguments are always supplied; a method that takes only the stream has no use for the
    // second.
    void* args[2] = {stream, &value};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(method, instance, args, &exception);
    // An exception comes back through the pointer and does not unwind, so this line runs in either
    // case. It has to, because the packer is a local of Pack or Unpack and ends soon after.
    g_ScriptingHooks.clearStream(stream);
    if (exception != nullptr)
        LogScriptingException(exception, id, nullptr);
    return packer.HasChanged();
}

// Packs enabled, weight and time for each state. The number of states is not sent, so both ends
// need the same states in the same order for the records to line up.
bool SerializeAnimationStates(Behaviour& animation, StatePacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    const int count = provider->GetNetworkStateCount(animation);
    if (count <= 0)
        return packer.HasChanged();
    AnimationStateNetworkRecord inlineRecords[kStackAnimationRecords];
    std::vector<AnimationStateNetworkRecord> heap;
    AnimationStateNetworkRecord* records = inlineRecords;
    // 166 records still fit the stack array; 167 move to the vector, which must outlive every use
    // of the pointer.
    if (count > kStackAnimationRecords)
    {
        heap.resize(static_cast<size_t>(count));
        records = heap.data();
    }
    // Reading starts from defined values (disabled, weight 0, time 0) rather than from whatever
    // the array held.
    if (!packer.IsReading())
        provider->GetNetworkStates(animation, records, count);
    else
        for (int i = 0; i < count; ++i)
            records[i] = {false, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
    {
        packer.Serialize(records[i].enabled);
        packer.Serialize(records[i].weight, kAnimationTolerance);
        packer.Serialize(records[i].time, kAnimationTolerance);
    }
    // The records are applied together once the last one has been read.
    if (packer.IsReading())
        provider->SetNetworkStates(animation, records, count);
    return packer.HasChanged();
}
} // namespace

// Copies the hooks, so the caller's struct need not live on. Passing a null makeStream switches
// script state off again.
void SetNetworkScriptingHooks(const NetworkScriptingHooks& hooks)
{
    NoteSeamInstalled("SetNetworkScriptingHooks", hooks.makeStream != nullptr);
    g_ScriptingHooks = hooks;
}

NetworkView::NetworkView(MemLabel label) : Behaviour(label) {}

NetworkView::~NetworkView() = default;

// Besides the base's data, only the mode, the observed component and the view ID are stored.
// Owner, scope bits and the kept states are run-time data and are not transferred.
template <typename TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID");
}

TARVO_IMPLEMENT_TRANSFERS(NetworkView)

void NetworkView::AddToManager()
{
    // The flag is set only if a manager took the view, so RemoveFromManager does nothing for a
    // view that was not added.
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->AddView(*this);
        m_InManager = true;
    }
}

void NetworkView::RemoveFromManager()
{
    if (!m_InManager)
        return;
    // Cleared before the manager is looked up, so a manager that has already gone does not leave
    // the view marked as registered.
    m_InManager = false;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveView(*this);
}

// Stores the ID and works out the owner from the allocator's record of who holds it. Without a
// manager there is nobody to ask, so the owner and the scopes stay as they were.
void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
    {
        m_ViewID = viewID;
        return;
    }
    manager->NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                        viewID.ToString().c_str());
    const int32_t owner = manager->GetViewIDAllocator().FindOwner(viewID);
    // The owner's address doubles as a flag on clients: ReceiveState refuses updates for a view
    // whose owner address is not 0. If this client is player 2, an ID held by 2 gets the peer's
    // own address and one held by player 1 gets 0, so updates for the latter are let in.
    if (owner == manager->GetPlayerID())
        m_Owner = manager->GetPeer().GetInternalID();
    else if (manager->GetPeerType() == kNetworkServer)
    {
        const NetworkPlayerRecord* player = manager->FindPlayerByID(owner);
        m_Owner = player != nullptr ? player->address : RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    }
    else
        // Another player's: the port of the previous owner stays.
        m_Owner.binaryAddress = 0;
    // Only bits added by the growth start in scope; those already there keep what SetScope gave
    // them.
    m_Scope.resize(manager->GetInitIndexCount(), true);
    m_ViewID = viewID;
}

// Gives null once the observed component no longer exists, so callers must test the result.
Component* NetworkView::GetObserved() const
{
    return m_Observed.Dereference();
}

void NetworkView::SetObserved(Component* observed)
{
    m_Observed = PPtr<Component>(observed);
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    // A registered view is taken out and added again around the change, so the manager takes it in
    // with the new mode already set. An unregistered view just stores the mode.
    const bool inManager = m_InManager;
    if (inManager)
        RemoveFromManager();
    m_StateSynchronization = mode;
    if (inManager)
        AddToManager();
}

// --- scopes ------------------------------------------------------------------------------------------

void NetworkView::SetScope(uint32_t index, bool inScope)
{
    const bool known = index < m_Scope.size();
    // Growing fills with false, then the one bit is set. From size 2, index 5 makes the size 6,
    // with 2 to 4 out of scope.
    if (!known)
        m_Scope.resize(index + 1, false);
    m_Scope.set(index, inScope);
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(
            this, known ? "Scope index %d is now %s scope for %s" : "New scope index %d is now %s scope for %s",
            static_cast<int>(index), inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

// Not a pure query: an index past the end is recorded as in scope, so a player the view has not
// met yet receives its state by default.
bool NetworkView::CheckScope(uint32_t index)
{
    if (index < m_Scope.size())
        return m_Scope.test(index);
    SetScope(index, true);
    return true;
}

void NetworkView::SetInitialStateSent(uint32_t index, bool sent)
{
    if (index < m_InitialStateSent.size())
    {
        m_InitialStateSent.set(index, sent);
        if (const NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkInfo(this, "Initial state being sent to index %d", static_cast<int>(index));
        return;
    }
    // An index past the end already counts as not sent, so clearing it needs no growth.
    if (!sent)
        return;
    m_InitialStateSent.resize(index + 1, false);
    m_InitialStateSent.set(index);
}

// Returns an index to the state of a player the view has not met: in scope, and due a full initial
// state before any update. Without it, a newcomer given a used index would inherit the previous
// player's flags.
void NetworkView::ResetPlayerIndex(uint32_t index)
{
    SetInitialStateSent(index, false);
    SetScope(index, true);
}

// --- packing -----------------------------------------------------------------------------------------

bool NetworkView::SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& supported)
{
    // Tells the two meanings of a false result apart: nothing changed, or a class that cannot be
    // synchronized. It is cleared only when no case below matches.
    supported = true;
    Component* observed = GetObserved();
    // The observed pointer is used without a test, so callers make sure it is not null first; Pack
    // and Unpack both do.
    if (IsOfClass(*observed, "Rigidbody"))
        return SerializeRigidbodyState(*observed, packer);
    if (observed->IsDerivedFrom<Transform>())
    {
        Transform& transform = static_cast<Transform&>(*observed);
        return SerializeTransformState(transform, packer);
    }
    if (IsOfClass(*observed, "Animation"))
        return SerializeAnimationStates(static_cast<Behaviour&>(*observed), packer);
    if (observed->IsDerivedFrom<GameBehaviour>())
        return SerializeScriptState(static_cast<GameBehaviour&>(*observed), packer, info);
    supported = false;
    return false;
}

// Builds a whole packet: an optional proxy byte, the timestamp ID, the time, the message ID, the
// view ID and then the state. The return value says whether the state changed. The stream is reset
// and the header written before the checks, so after a false result it may hold just a header.
bool NetworkView::Pack(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base,
                       uint32_t baseSize, uint8_t messageID)
{
    stream.Reset();
    NetworkManager* manager = GetNetworkManagerPtr();
    // A client behind a proxy marks the packet with a leading byte; everything after that byte is
    // the same as on the direct route.
    if (manager != nullptr && manager->GetPeerType() == kNetworkClient && manager->UsesProxy())
        stream.Write(static_cast<uint8_t>(kMsgProxiedState));
    stream.Write(static_cast<uint8_t>(RakNet::ID_TIMESTAMP));
    // Milliseconds as 64 bits in network order; ReceiveState turns them into seconds.
    stream.WriteNetworkOrder(static_cast<uint64_t>(RakNet::GetTime()));
    stream.Write(messageID);
    WritePackedViewID(stream, m_ViewID);
    if (GetObserved() == nullptr)
        return false;
    StatePacker packer = StatePacker::ForWriting(stream, newState, base, baseSize);
    // Only the view ID is filled in when writing; sender and timestamp have a meaning on the
    // receiving side.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    bool supported = false;
    const bool changed = SerializeObserved(packer, info, supported);
    if (!supported)
    {
        if (manager != nullptr)
            manager->NetworkError(this,
                                  "Network View synchronization of  %s is not supported. Pack the state manually from "
                                  "a script.",
                                  GetName());
        return false;
    }
    return changed;
}

// With broadcast set, target is the one address left out; otherwise it is the only one served.
// That selection and the group test apply on the server, while a client considers every connected
// entry in its list.
void NetworkView::SendState(const RakNet::SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    const bool server = manager->GetPeerType() == kNetworkServer;
    std::vector<NetworkPlayerRecord> updates;
    std::vector<NetworkPlayerRecord> initials;
    // A copy: a script's serializer may change the list.
    const std::vector<NetworkPlayerRecord> players = manager->GetPlayers();
    for (const NetworkPlayerRecord& player : players)
    {
        if (player.disconnected)
            continue;
        if (server)
        {
            const bool selected = broadcast ? !(player.address == target) : player.address == target;
            if (!selected || !manager->IsSendingEnabled(player.address, m_Group))
                continue;
        }
        const uint32_t index = static_cast<uint32_t>(player.initIndex);
        // An out-of-scope player is passed over before the initial-state flag is touched, so on
        // coming into scope for the first time it still gets the full state.
        if (!CheckScope(index))
            continue;
        if (m_InitialStateSent.test(index))
            updates.push_back(player);
        else
        {
            initials.push_back(player);
            // Marked while sorting, so the next SendState already puts this player among the
            // updates.
            SetInitialStateSent(index, true);
        }
    }
    // This is the manager's shared stream. Each Pack resets it, so one kind must be sent to all
    // its players before the other is packed.
    RakNet::BitStream& stream = manager->GetScratchStream();
    RakNet::RakPeer& peer = manager->GetPeer();
    const bool delta = IsDeltaCompressed();
    std::vector<uint8_t> newState;
    // Sends the packet now in the stream to one player. Failures are logged and do not stop the
    // loop over the others.
    auto sendTo = [&](const NetworkPlayerRecord& player, RakNet::PacketReliability reliability, const char* failed,
                      const char* relayFailed, const char* relayLog)
    {
        if (!player.relayed)
        {
            if (!peer.Send(&stream, RakNet::HIGH_PRIORITY, reliability, 0, player.address, false))
                manager->NetworkError(this, "%s", failed);
            return;
        }
        RakNet::BitStream relayed;
        relayed.Write(static_cast<uint8_t>(kMsgRelayToProxy));
        // The address travels with its bits inverted and the port in network order, so the reader
        // has to invert it back: 0x0A000001 is sent as 0xF5FFFFFE.
        relayed.Write(~player.address.binaryAddress);
        relayed.WriteNetworkOrder(player.address.port);
        relayed.Write(stream);
        manager->NetworkLog(this, relayLog, player.address.ToString(true).c_str());
        if (!peer.Send(&relayed, RakNet::HIGH_PRIORITY, reliability, 0, manager->GetProxyAddress(), false))
            manager->NetworkError(this, "%s", relayFailed);
    };
    // Updates go before initial states because a delta is packed against m_LastState, which the
    // initial branch replaces.
    if (!updates.empty())
    {
        const bool changed = delta ? Pack(stream, &newState, m_LastState.data(),
                                          static_cast<uint32_t>(m_LastState.size()), kMsgStateUpdate)
                                   : Pack(stream, nullptr, nullptr, 0, kMsgStateUpdate);
        if (changed)
        {
            // A delta makes sense only on top of the one before it, so none may be lost or
            // reordered. Full updates stand alone, so a lost or late one can be dropped in favour
            // of the next.
            for (const NetworkPlayerRecord& player : updates)
                sendTo(player, delta ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED,
                       "Failed to send state update", "Failed to send relayed state update",
                       "Sending state update relay message through proxy, destination is %s");
            manager->NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n",
                                broadcast ? "on" : "off", m_ViewID.ToString().c_str());
            // The base advances only when an update was actually packed as changed, so it keeps
            // matching what the receivers were sent.
            m_LastState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        // Packed with no base, since these players have nothing to take a difference from.
        if (delta)
            Pack(stream, &newState, nullptr, 0, kMsgInitialState);
        else
            Pack(stream, nullptr, nullptr, 0, kMsgInitialState);
        // Reliable and ordered in both modes: the player is already marked as served, so no later
        // call would repeat a lost initial state.
        for (const NetworkPlayerRecord& player : initials)
            sendTo(player, RakNet::RELIABLE_ORDERED, "Failed to send initial update",
                   "Failed to send relayed initial update",
                   "Sending initial state relay message through proxy, destination is %s");
        manager->NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                            broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        // The state just sent becomes the base of the next delta.
        if (delta)
            m_LastState.swap(newState);
    }
}

// Applies one received state to the observed component. An initial state starts a new chain of
// deltas; an update in delta mode is refused until one has arrived, as there is no base to decode
// it against.
void NetworkView::Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool delta = IsDeltaCompressed();
    if (messageID == kMsgInitialState)
    {
        m_HasReceivedInitialState = true;
        // The sender packed the initial state with no base, so an old one must not be used to read
        // it.
        m_LastState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        if (manager != nullptr)
            manager->NetworkError(this,
                                  "Received state update for view ID %s but no initial state has ever been sent. "
                                  "Ignoring message.\n",
                                  m_ViewID.ToString().c_str());
        return;
    }
    if (GetObserved() == nullptr)
    {
        LogString("Receiving state for an object whose network view exists but the observed object no longer exists");
        return;
    }
    std::vector<uint8_t> newState;
    bool supported = false;
    {
        // The kept state is whole once its packer ends.
        StatePacker packer = delta ? StatePacker::ForReading(stream, &newState, m_LastState.data(),
                                                             static_cast<uint32_t>(m_LastState.size()))
                                   : StatePacker::ForReading(stream, nullptr, nullptr, 0);
        // The inner block ends the packer before newState is used below; taking the state any
        // earlier could miss its tail.
        SerializeObserved(packer, info, supported);
    }
    if (!supported)
    {
        ErrorStringObject("Network View synchronization error. Received packet but the observed class is not supported "
                          "as a synchronization type",
                          GetInstanceID());
        return;
    }
    if (manager != nullptr)
        manager->NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // What was read becomes the base for the next delta. Without delta, newState is empty and the
    // swap leaves no base behind.
    m_LastState.swap(newState);
}

// Reads the header that Pack wrote, finds the view and decides whether this sender may update it
// before any state is read. Every refusal returns with the view unchanged.
void NetworkManager::ReceiveState(const RakNet::SystemAddress& sender)
{
    uint8_t id = 0;
    double timestamp = -1.0;
    if (!m_BitStream.Read(id))
        return;
    // The timestamp is optional: its ID is followed by the time and then the real message ID,
    // which replaces the first one read. Without it the time stays -1.
    if (id == RakNet::ID_TIMESTAMP)
    {
        uint64_t ms = 0;
        if (!m_BitStream.ReadNetworkOrder(ms) || !m_BitStream.Read(id))
            return;
        // Milliseconds to seconds: 2500 becomes 2.5.
        timestamp = static_cast<double>(ms) / 1000.0;
    }
    NetworkMessageInfo info;
    if (!ReadPackedViewID(m_BitStream, info.viewID))
    {
        NetworkError(nullptr, "Received state update without a readable view ID; it was ignored.");
        return;
    }
    info.timestamp = timestamp;
    info.sender = FindPlayerID(sender);
    NetworkView* view = FindView(info.viewID);
    const core::string text = info.viewID.ToString();
    if (view == nullptr)
    {
        ErrorFormat("View ID %s not found during lookup. Strange behaviour may occur", text.c_str());
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", text.c_str());
        return;
    }
    const NetworkPlayerRecord* player = FindPlayer(sender);
    // A sender who is not in the player list is refused in the same way as one whose group is
    // switched off for receiving.
    if (player == nullptr || (player->receiveGroups >> view->GetGroup() & 1u) == 0)
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    text.c_str(), static_cast<int>(view->GetGroup()));
        return;
    }
    if (m_PeerType == kNetworkClient)
    {
        // On a client SetViewID leaves a non-zero address only for views this player owns; their
        // state is produced here, so incoming updates must not overwrite it.
        if (view->GetOwner().binaryAddress != 0)
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy the server's packets arrive from the proxy's address, so that is the
        // sender to compare with.
        const RakNet::SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (!(sender == server))
        {
            char from[32];
            std::snprintf(from, sizeof from, "%s", sender.ToString(true).c_str());
            NetworkError(view,
                         "State update was received from someone else than the server. Packet was ignored. Sender "
                         "was %s",
                         from);
            return;
        }
    }
    // The stream now stands just past the view ID, where the packed state begins, and id tells
    // Unpack whether it is an initial state or an update.
    view->Unpack(m_BitStream, info, id);
}

void RegisterNetworkViewClass()
{
    // Behaviour is given as the base type, along with the instance size and the function that
    // creates a view.
    RegisterNativeClass({&TypeContainer<NetworkView>::rtti, TypeOf<Behaviour>(), "NetworkView", "",
                         NetworkView::kClassID, sizeof(NetworkView), &ProduceObjectOfClass<NetworkView>, false, false,
                         nullptr, nullptr, nullptr});
}
